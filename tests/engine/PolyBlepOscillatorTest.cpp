/*
 * Checks the oscillator's phase arithmetic and step correction: an exact comparison of the
 * one-step cycle split with a loop, bounds on hard sync at very large ratios, and spectral
 * amplitudes at two folded harmonics. The tests share no state, and each one feeds in its own
 * phases.
 */
#include "engine/PolyBlepOscillator.h"

#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vorda::voice;

namespace
{
// Counting whole slave cycles off one at a time, as a reference for the one-step computation.
SlaveCyclePosition countedCyclePosition (double scaled)
{
    double whole = 0.0;
    // The strict comparison leaves an exact whole number at fraction 1, not 0: 2.0 ends as
    // fraction 1.0 with one whole cycle.
    while (scaled > 1.0)
    {
        scaled -= 1.0;
        whole += 1.0;
    }
    return {scaled, whole};
}
} // namespace

TEST (PolyBlepOscillatorTest, SlaveCyclePositionMatchesCountingCyclesOff)
{
    std::mt19937 generator (3);
    std::uniform_real_distribution<double> phase (0.0, 1.0);

    for (double ratio : {0.5, 1.0, 2.0, 2.5, 32.0, 1000.0})
        for (int i = 0; i < 2000; ++i)
        {
            // The first round uses phase 1.0, so the scaled value is the ratio itself: 32.0 must
            // split into 1.0 and 31.
            const double scaled = (i == 0 ? 1.0 : phase (generator)) * ratio;
            const auto direct = slaveCyclePosition (scaled);
            const auto counted = countedCyclePosition (scaled);
            // Taking 1.0 off a double above 1 is exact here, so the loop gathers no rounding error
            // and plain equality is fair.
            ASSERT_EQ (direct.fraction, counted.fraction) << scaled;
            ASSERT_EQ (direct.wholeCycles, counted.wholeCycles) << scaled;
        }
}

TEST (PolyBlepOscillatorTest, HardSyncAtHugeRatiosStaysBoundedAndFinite)
{
    double slavePhase = 0.0;
    for (double ratio : {2.5, 1000.0, 1.0e7})
    {
        const auto wave = hardSyncedSawAndPulse (0.73, ratio, 0.4, 0.5, slavePhase);
        EXPECT_TRUE (std::isfinite (wave.saw) && std::isfinite (wave.pulse)) << ratio;
        EXPECT_LE (std::abs (wave.saw), 2.0) << ratio;
        EXPECT_GT (slavePhase, 0.0);
        EXPECT_LE (slavePhase, 1.0);
    }
}

TEST (PolyBlepOscillatorTest, CorrectedSawtoothAliasesLessThanANaiveOne)
{
    constexpr double rate = 48000.0, frequency = 3100.0;
    const double dt = frequency / rate;
    vorda::test::Signal corrected (48000), naive (48000);
    double phase = 0.0;

    for (std::size_t i = 0; i < corrected.size(); ++i)
    {
        corrected[i] = risingSawAndPulse (phase, dt, 0.5).saw;
        naive[i] = -(2.0 * phase - 1.0);
        phase += dt;
        if (phase > 1.0)
            phase -= 1.0;
    }

    // Harmonics 10 and 9 fold back to 17000 Hz and 20100 Hz, between the true harmonics.
    for (double alias : {17000.0, 20100.0})
        EXPECT_LT (vorda::test::amplitudeAt (corrected, rate, alias),
                   0.5 * vorda::test::amplitudeAt (naive, rate, alias))
            << alias;
    // Guards against a correction that lowers the aliases merely by making the whole signal
    // quieter.
    EXPECT_NEAR (vorda::test::amplitudeAt (corrected, rate, frequency),
                 vorda::test::amplitudeAt (naive, rate, frequency), 0.05);
}
