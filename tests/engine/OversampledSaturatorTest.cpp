/*
 * Measures the saturator's per-sample behaviour from outside: its settled level, step and impulse
 * responses, gain for quiet tones, bounds under rough input and freedom from heap use. Most tests
 * push a whole signal through one instance and examine the result, so filter state carries on from
 * sample to sample. Expected levels follow from a gain of 0.6 ahead of a tanh. The denormal guards
 * matter where a decaying tail must reach exact zero.
 */
#include "engine/OversampledSaturator.h"

#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

using namespace vorda::test;

namespace
{
// Takes the signal by value and returns the processed copy, while the saturator is a reference and
// keeps its state for whatever the caller feeds it next.
Signal saturate (OversampledSaturator& saturator, Signal signal)
{
    for (auto& sample : signal)
        saturator.processSample (sample);
    return signal;
}

Signal constant (std::size_t length, double value)
{
    return Signal (length, value);
}
} // namespace

class OversampledSaturatorSteadyState : public ::testing::TestWithParam<double>
{
};

TEST_P (OversampledSaturatorSteadyState, SettlesAtTanhOfSixTenthsOfAConstant)
{
    const double input = GetParam();
    OversampledSaturator saturator;
    const auto output = saturate (saturator, constant (2000, input));

    // An input of 0.5 settles at tanh(0.3), about 0.2913. The 2000 samples leave time for the
    // filters to settle before the last one is read.
    EXPECT_NEAR (output.back(), std::tanh (0.6 * input), 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (Levels, OversampledSaturatorSteadyState,
                          ::testing::Values (0.5, -0.5, 0.01, 1.0, 2.0, -3.0, 10.0));

TEST (OversampledSaturator, ALargeStepOvershootsBrieflyThenSettlesJustBelowOne)
{
    OversampledSaturator saturator;
    const auto output = saturate (saturator, constant (2000, 10.0));

    // The overshoot comes from the filtering around the tanh, whose own output cannot exceed 1.
    EXPECT_NEAR (peak (output), 1.13, 0.02);
    EXPECT_LT (peak (output, 100), 1.0);
    // The settled value is tanh(6), about 0.999988, which lies inside this tolerance.
    EXPECT_NEAR (output.back(), 0.99999, 1.0e-5);
}

TEST (OversampledSaturator, AnImpulseRingsBrieflyAndDiesAway)
{
    juce::ScopedNoDenormals noDenormals;
    OversampledSaturator saturator;
    Signal input (4000, 0.0);
    input[0] = 1.0;
    const auto output = saturate (saturator, input);

    EXPECT_NEAR (peak (output), 0.383, 0.002);
    EXPECT_LT (peak (output, 40), 1.0e-3);
    // The tolerance is zero: with denormals flushed, the decaying tail ends in true zeros instead
    // of lingering at tiny values.
    EXPECT_TRUE (isSilent (Signal (output.end() - 500, output.end()), 0.0));
}

TEST (OversampledSaturator, SilenceStaysExactlyZero)
{
    OversampledSaturator saturator;
    EXPECT_TRUE (isSilent (saturate (saturator, constant (1000, 0.0)), 0.0));
}

struct BandCase
{
    double sampleRate;
    double frequency;
};

class OversampledSaturatorBand : public ::testing::TestWithParam<BandCase>
{
};

// Quiet signals pass the whole audio band at 0.6 of their level, the filters' ripple aside.
TEST_P (OversampledSaturatorBand, PassesQuietSignalsAtSixTenthsAcrossTheAudioBand)
{
    const auto c = GetParam();
    OversampledSaturator saturator;
    // Half a second of signal, of which the first quarter is dropped below so that the filters'
    // onset does not colour the measured amplitude. At 44100 Hz that is 22050 samples with 5512
    // dropped.
    const auto length = static_cast<std::size_t> (c.sampleRate / 2.0);
    // At an amplitude of 0.001 the tanh is practically linear, so the measurement shows the gain
    // and the filters alone.
    const auto output = saturate (saturator, sine (c.frequency, c.sampleRate, length, 0.001));
    const Signal settled (output.begin() + static_cast<long> (length / 4), output.end());

    const double gainInDecibels = 20.0 * std::log10 (amplitudeAt (settled, c.sampleRate, c.frequency) / 0.001);
    // 0.6 is about -4.44 dB, and 0.1 dB either way allows gains from roughly 0.593 to 0.607.
    EXPECT_NEAR (gainInDecibels, 20.0 * std::log10 (0.6), 0.1) << c.frequency << " Hz at " << c.sampleRate;
}

INSTANTIATE_TEST_SUITE_P (Frequencies, OversampledSaturatorBand,
                          ::testing::Values (BandCase{44100.0, 20.0}, BandCase{44100.0, 1000.0},
                                             BandCase{44100.0, 8000.0}, BandCase{44100.0, 15000.0},
                                             BandCase{44100.0, 18000.0}, BandCase{44100.0, 20000.0},
                                             BandCase{48000.0, 20000.0}, BandCase{96000.0, 20000.0},
                                             BandCase{192000.0, 20000.0}));

TEST (OversampledSaturator, StaysBoundedForAnyInputAndFallsSilentAfterIt)
{
    // tanh keeps the doubled-rate signal within +-1, so the decimation filter can at most reach
    // the sum of its impulse response's magnitudes (about 2.23).
    juce::ScopedNoDenormals noDenormals;
    // The fixed seed makes the sequence of levels, offsets and tones repeatable from run to run.
    std::mt19937 random (3u);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    constexpr std::array<double, 4> sampleRates{44100.0, 48000.0, 96000.0, 192000.0};

    for (const double rate : sampleRates)
    {
        OversampledSaturator saturator;
        AllocationGuard guard;
        double loudest = 0.0;
        bool finite = true;

        // One second of noise, tones and steps whose level and offset jump every 10 ms.
        const auto blockLength = static_cast<int> (rate / 100.0);
        for (int block = 0; block < 100; ++block)
        {
            // Spreads the level evenly in decades from 0.01 up to 100; a draw of 0.5 gives 1.
            const double level = std::pow (10.0, 4.0 * unit (random) - 2.0);
            const double offset = (2.0 * unit (random) - 1.0) * level;
            const bool tone = unit (random) < 0.5;
            const double step = 2.0 * 3.14159265358979 * (20.0 + 20000.0 * unit (random)) / rate;
            for (int n = 0; n < blockLength; ++n)
            {
                // The tone's phase starts again at zero in each block, which adds to the jumps
                // between blocks. Noise takes a new draw per sample, whereas a tone takes none
                // here.
                double sample = offset + level * (tone ? std::sin (step * n) : 2.0 * unit (random) - 1.0);
                saturator.processSample (sample);
                finite = finite && std::isfinite (sample);
                loudest = std::max (loudest, std::abs (sample));
            }
        }
        EXPECT_TRUE (finite) << rate;
        // The limit is above 1 because the filter after the tanh can overshoot.
        EXPECT_LT (loudest, 2.23) << rate;

        // The filters' tails fall below the smallest normal float well within 4000 samples.
        bool tailSilent = true;
        for (int n = 0; n < 5000; ++n)
        {
            double sample = 0.0;
            saturator.processSample (sample);
            // The first 4000 samples may still ring; the last 1000 must be exactly zero.
            if (n >= 4000 && sample != 0.0)
                tailSilent = false;
        }
        EXPECT_TRUE (tailSilent) << rate;
    }
}

TEST (OversampledSaturator, ProcessingTouchesNoHeap)
{
    OversampledSaturator saturator;
    EXPECT_NO_HEAP_USE ({
        for (int n = 0; n < 48000; ++n)
        {
            double sample = 3.0 * std::sin (n * 0.05);
            saturator.processSample (sample);
        }
    });
}
