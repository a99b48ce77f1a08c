/*
 * Checks the state variable filter through its tuning coefficient and its measured gain at the
 * cutoff. The gain tests run a sine at the cutoff frequency through a fresh filter and compare the
 * settled amplitude of the three outputs with the inverse of the damping. The sample rate is set
 * before the coefficients, which depend on it.
 */
#include "engine/OversampledStateVariableFilter.h"

#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

using vorda::voice::OversampledStateVariableFilter;

namespace
{
struct ResponseAtCutoff
{
    double highPass, bandPass, lowPass;
};

// Feeds 48000 samples and keeps only the second half, because a resonant filter needs time to
// build up to its steady amplitude.
ResponseAtCutoff responseAtCutoff (double cutoffHz, double resonance, double rate = 48000.0, double control = 1.0)
{
    OversampledStateVariableFilter filter;
    filter.setSampleRate (rate);
    filter.setCoefficients (cutoffHz, resonance, control);
    const auto input = vorda::test::sine (cutoffHz, rate, 48000);
    vorda::test::Signal hp, bp, lp;
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        const auto out = filter.process (input[i]);
        if (i >= 24000)
        {
            hp.push_back (out.highPass);
            bp.push_back (out.bandPass);
            lp.push_back (out.lowPass);
        }
    }
    return {vorda::test::amplitudeAt (hp, rate, cutoffHz), vorda::test::amplitudeAt (bp, rate, cutoffHz),
            vorda::test::amplitudeAt (lp, rate, cutoffHz)};
}
} // namespace

TEST (OversampledStateVariableFilterTest, AllOutputsPassOneOverDampingAtTheCutoff)
{
    // Without resonance the damping is 1 / 0.45; at full resonance and control 1 it is 1 / 22.
    for (const auto& [resonance, gain] : {std::pair{0.0, 0.45}, std::pair{1.0, 22.0}})
    {
        const auto response = responseAtCutoff (1000.0, resonance);
        EXPECT_NEAR (response.lowPass, gain, 0.03 * gain) << resonance;
        EXPECT_NEAR (response.highPass, gain, 0.03 * gain) << resonance;
        EXPECT_NEAR (response.bandPass, gain, 0.03 * gain) << resonance;
    }
}

// The resonance softens as the cutoff control falls: the damping is
// 1 / (resonance x (0.7 x control + 0.3) x 21.55 + 0.45).
TEST (OversampledStateVariableFilterTest, ResonanceSoftensTowardsLowCutoffControls)
{
    // For a control of 0.25 the factor is 0.7 x 0.25 + 0.3 = 0.475, and 0.475 x 21.55 + 0.45 gives
    // 10.68625.
    for (const auto& [control, gain] : {std::pair{0.0, 6.915}, std::pair{0.25, 10.68625}, std::pair{0.5, 14.4575}})
    {
        const auto response = responseAtCutoff (1000.0, 1.0, 48000.0, control);
        EXPECT_NEAR (response.lowPass, gain, 0.03 * gain) << "control " << control;
        EXPECT_NEAR (response.bandPass, gain, 0.03 * gain) << "control " << control;
    }
}

TEST (OversampledStateVariableFilterTest, CoefficientRunsAtTwiceTheSampleRate)
{
    OversampledStateVariableFilter filter;
    filter.setSampleRate (44100.0);
    filter.setCoefficients (22000.0, 0.0, 1.0);
    // The value is tan(pi x 22000 / 88200). With the plain rate of 44100 the argument would lie
    // almost at pi / 2 and the result would be huge.
    EXPECT_NEAR (filter.coefficientG(), 0.9964, 1.0e-4);
    filter.setCoefficients (40.0, 0.0, 1.0);
    EXPECT_NEAR (filter.coefficientG(), 0.001425, 1.0e-6);
    filter.setCoefficients (5.0, 0.0, 1.0); // clamped up to 40 Hz
    EXPECT_NEAR (filter.coefficientG(), 0.001425, 1.0e-6);
}

TEST (OversampledStateVariableFilterTest, CutoffCeilingFollowsLowSampleRates)
{
    OversampledStateVariableFilter filter;
    filter.setSampleRate (16000.0);
    EXPECT_LT (filter.cutoffCeilingHz(), 16000.0);
    // At 16000 Hz the doubled rate is 32000, so an unlimited 22000 Hz would lie past its half and
    // make the tangent negative. The ceiling is what keeps the coefficient positive and finite.
    filter.setCoefficients (22000.0, 1.0, 1.0);
    EXPECT_GT (filter.coefficientG(), 0.0);
    EXPECT_TRUE (std::isfinite (filter.coefficientG()));
}
