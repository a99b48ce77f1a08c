/*
 * Holds MatrixReverb's block path to the output of its per-sample path. For each case and rate,
 * one reverb renders the reference through processStereo, and a fresh one per block size renders
 * the same input through processBlock. The two must agree within blockPathTolerance and start
 * sounding at the same sample after the held stretch. Polling isSteady between blocks also shows
 * whether the reverb reached the state in which it can skip work, which has to match what the case
 * expects.
 */
#include "engine/MatrixReverb.h"

#include "engine/BlockPathComparison.h"
#include "support/AllocationGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace vorda::test;

namespace
{
struct ReverbCase
{
    std::string name;
    MatrixReverb::Settings settings;
    // The level the input holds between bursts, and whether the reverb must reach its steady state
    // (and skip) while it holds.
    double heldValue;
    bool reachesSteadyState;
    // Settings taken from about 2 s on (late in the held stretch, on a block boundary), if any.
    std::optional<MatrixReverb::Settings> laterSettings = std::nullopt;
};

// A boundary of every block size, about 2 s in.
std::size_t settingsChangeAt (double rate)
{
    // The integer division drops the partial block: at 48 kHz, 96000 / 4096 gives 23, so the
    // change falls at sample 94208. The block path picks its settings once per block, so a change
    // inside a block would reach the two renderings at different samples.
    return static_cast<std::size_t> (2.0 * rate) / 4096 * 4096;
}

std::string reverbCaseName (const ::testing::TestParamInfo<ReverbCase>& info)
{
    // GoogleTest accepts only letters, digits and underscores here, and each name must be unique
    // within the suite.
    return info.param.name;
}

// 0.2 s of noise, 2.2 s held, a second burst (the onset after the held stretch), 0.3 s held.
std::vector<Segment> reverbSegments (double held)
{
    // The test computes the second burst's start, 0.2 + 2.2 = 2.4 s, on its own, so a change to
    // these lengths must be made there too.
    return {{0.2, 0.5, 0.0}, {2.2, 0.0, held}, {0.1, 0.5, 0.0}, {0.3, 0.0, held}};
}

struct StereoRendering
{
    Signal left, right;
    // Set by the block rendering alone; the per-sample rendering leaves it false.
    bool wasSteady = false;
};

StereoRendering renderStepByStep (MatrixReverb& reverb, const Signal& left, const Signal& right, const ReverbCase& c,
                                  double rate)
{
    // Both outputs take the left input's length, so the right input must be at least as long.
    StereoRendering out{Signal (left.size()), Signal (left.size())};
    for (std::size_t n = 0; n < left.size(); ++n)
    {
        const auto& s = c.laterSettings && n >= settingsChangeAt (rate) ? *c.laterSettings : c.settings;
        const auto wet = reverb.processStereo (static_cast<float> (left[n]), static_cast<float> (right[n]), s.preDelay,
                                               s.size, s.decay, s.modFrequency, s.modDepth, s.tilt);
        out.left[n] = wet.left;
        out.right[n] = wet.right;
    }
    return out;
}

StereoRendering renderInBlocks (MatrixReverb& reverb, const Signal& left, const Signal& right, const ReverbCase& c,
                                double rate, int blockSize)
{
    StereoRendering out{Signal (left.size()), Signal (left.size())};
    // All buffers exist before the heap check begins, so only the copying and the reverb itself
    // are measured.
    std::vector<float> inLeft (static_cast<std::size_t> (blockSize)), inRight (inLeft.size());
    std::vector<float> wetLeft (inLeft.size()), wetRight (inLeft.size());

    EXPECT_NO_HEAP_USE ({
        for (std::size_t start = 0; start < left.size(); start += static_cast<std::size_t> (blockSize))
        {
            // The last block is usually shorter: about 123480 samples at 44.1 kHz make 30 blocks
            // of 4096 and one of about 600.
            const int count = static_cast<int> (std::min (left.size() - start, static_cast<std::size_t> (blockSize)));
            for (int n = 0; n < count; ++n)
            {
                inLeft[static_cast<std::size_t> (n)] = static_cast<float> (left[start + static_cast<std::size_t> (n)]);
                inRight[static_cast<std::size_t> (n)] =
                    static_cast<float> (right[start + static_cast<std::size_t> (n)]);
            }
            const auto& s = c.laterSettings && start >= settingsChangeAt (rate) ? *c.laterSettings : c.settings;
            // Read before the block is processed, and kept once seen, because the reverb may leave
            // the steady state again when the second burst or new settings arrive.
            out.wasSteady = out.wasSteady || reverb.isSteady();
            reverb.processBlock (inLeft.data(), inRight.data(), wetLeft.data(), wetRight.data(), count, s);
            for (int n = 0; n < count; ++n)
            {
                out.left[start + static_cast<std::size_t> (n)] = wetLeft[static_cast<std::size_t> (n)];
                out.right[start + static_cast<std::size_t> (n)] = wetRight[static_cast<std::size_t> (n)];
            }
        }
    });
    return out;
}
} // namespace

class MatrixReverbBlockPath : public ::testing::TestWithParam<ReverbCase>
{
};

TEST_P (MatrixReverbBlockPath, GivesThePerSampleOutputAtEveryRateAndBlockSize)
{
    // Flushes denormal values to zero on this thread, so both paths decay under the same
    // arithmetic.
    juce::ScopedNoDenormals noDenormals;
    const auto& c = GetParam();

    for (const double rate : blockPathRates)
    {
        const auto segments = reverbSegments (c.heldValue);
        const Signal left = makeTestSignal (segments, rate, 1u);
        // The other seed gives the right channel different noise of equal length, so swapped
        // channels would show up as a large difference.
        const Signal right = makeTestSignal (segments, rate, 2u);
        const std::size_t secondBurst = static_cast<std::size_t> (2.4 * rate);

        auto reference = std::make_unique<MatrixReverb> (static_cast<float> (rate));
        const auto expected = renderStepByStep (*reference, left, right, c, rate);

        for (const int blockSize : blockPathBlockSizes)
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + ", blocks of " + std::to_string (blockSize));
            // A reverb carries its tail from call to call, so each block size starts with a new
            // one.
            auto fast = std::make_unique<MatrixReverb> (static_cast<float> (rate));
            const auto actual = renderInBlocks (*fast, left, right, c, rate, blockSize);

            for (const auto& [want, got] : {std::pair{&expected.left, &actual.left}, {&expected.right, &actual.right}})
            {
                // The largest difference is taken over the whole signal; only the onset search
                // starts at the second burst.
                const auto comparison = compareRenderings (*want, *got, secondBurst);
                EXPECT_LT (comparison.largestDifference, blockPathTolerance);
                EXPECT_EQ (comparison.blockOnset, comparison.referenceOnset);
            }
            // Works both ways: a case that expects no steady state fails if the reverb reports one
            // before any block.
            EXPECT_EQ (actual.wasSteady, c.reachesSteadyState);
        }
    }
}

// The last case holds 0.01, a thousand times the tolerance, so a block path that went on skipping
// after the settings change would be noticed.
INSTANTIATE_TEST_SUITE_P (
    Settings, MatrixReverbBlockPath,
    ::testing::Values (
        ReverbCase{"Defaults", {0.1f, 0.2f, 0.5f, 1.0f, 0.3f, 0.0f}, 0.0, false},
        ReverbCase{
            "SmallestSizeFullDecayDeepFastSwayDarkNoPreDelay", {0.0f, 0.0f, 1.0f, 5.0f, 1.0f, -1.0f}, 0.0, false},
        ReverbCase{"LargestSizeFullDecayStillBrightLongestPreDelay", {1.0f, 1.0f, 1.0f, 0.05f, 0.0f, 1.0f}, 0.0, false},
        ReverbCase{"MiddleSettingsSlowSway", {0.03f, 0.5f, 0.8f, 0.05f, 0.7f, -0.4f}, 0.0, false},
        ReverbCase{"NoRecirculationFallsSilentAndSkips", {0.1f, 0.2f, 0.0f, 1.0f, 0.3f, 0.5f}, 0.0, true},
        ReverbCase{"NoRecirculationHoldsTheIdleOffsetAndSkips", {0.1f, 0.2f, 0.0f, 1.0f, 0.3f, 0.0f}, 4.0e-8, true},
        ReverbCase{"DecayRaisedWhileHoldingAnOffsetEndsTheSkip",
                   {0.1f, 0.2f, 0.0f, 1.0f, 0.3f, 0.0f},
                   0.01,
                   true,
                   MatrixReverb::Settings{0.1f, 0.2f, 0.9f, 1.0f, 0.3f, 0.0f}}),
    reverbCaseName);
