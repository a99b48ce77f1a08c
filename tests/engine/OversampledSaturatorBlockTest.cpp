/*
 * Checks that the saturator's stereo block path gives the same output as feeding it one sample at
 * a time. For a drive level and sample rate, a per-sample rendering serves as the reference, and
 * the block path then renders the same input at a series of block sizes. The input alternates
 * bursts with held values, so the units come to rest in between and must wake correctly for the
 * second burst. Both paths overwrite their input, so they work on copies of the test signal.
 */
#include "engine/OversampledSaturator.h"

#include "engine/BlockPathComparison.h"
#include "support/AllocationGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <string>

using namespace vorda::test;

namespace
{
struct SaturatorCase
{
    std::string name;
    // Loudness of the bursts (how hard the tanh is driven) and the value held between them.
    double burstLevel;
    double heldValue;
};

std::string saturatorCaseName (const ::testing::TestParamInfo<SaturatorCase>& info)
{
    return info.param.name;
}

// Burst, hold, shorter burst, hold. The long first hold gives the filters time to settle, and the
// second burst then tests leaving the rest state.
std::vector<Segment> saturatorSegments (const SaturatorCase& c)
{
    return {{0.05, c.burstLevel, 0.0}, {0.1, 0.0, c.heldValue}, {0.02, c.burstLevel, 0.0}, {0.05, 0.0, c.heldValue}};
}
} // namespace

class OversampledSaturatorBlockPath : public ::testing::TestWithParam<SaturatorCase>
{
};

TEST_P (OversampledSaturatorBlockPath, GivesThePerSampleOutputAtEveryRateAndBlockSize)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& c = GetParam();

    for (const double rate : blockPathRates)
    {
        const auto segments = saturatorSegments (c);
        const Signal left = makeTestSignal (segments, rate, 3u);
        // A different seed from the left channel, so that swapped or shared channels would show up
        // as a difference.
        const Signal right = makeTestSignal (segments, rate, 4u);
        // The second burst starts after the first two segments, 0.05 + 0.1 seconds, which is
        // sample 7200 at 48000 Hz. Change this together with the segment lengths.
        const auto secondBurst = static_cast<std::size_t> (0.15 * rate);

        Signal expectedLeft = left, expectedRight = right;
        OversampledSaturator referenceLeft, referenceRight;
        for (std::size_t n = 0; n < left.size(); ++n)
        {
            referenceLeft.processSample (expectedLeft[n]);
            referenceRight.processSample (expectedRight[n]);
        }

        for (const int blockSize : blockPathBlockSizes)
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + ", blocks of " + std::to_string (blockSize));
            Signal actualLeft = left, actualRight = right;
            // Fresh units for each block size, since filter state left over from the previous run
            // would break the match with the reference.
            OversampledSaturator fastLeft, fastRight;
            bool wasAtRest = false;
            EXPECT_NO_HEAP_USE ({
                for (std::size_t start = 0; start < left.size(); start += static_cast<std::size_t> (blockSize))
                {
                    // The last block may be shorter: 1000 samples in blocks of 512 end with one of
                    // 488.
                    const auto count = std::min (left.size() - start, static_cast<std::size_t> (blockSize));
                    // Only after the first burst: a fresh unit is at rest.
                    if (start > static_cast<std::size_t> (0.05 * rate))
                        wasAtRest = wasAtRest || (fastLeft.isAtRest() && fastRight.isAtRest());
                    OversampledSaturator::processStereoBlock (fastLeft, fastRight, actualLeft.data() + start,
                                                              actualRight.data() + start, static_cast<int> (count));
                }
            });

            for (const auto& [want, got] : {std::pair{&expectedLeft, &actualLeft}, {&expectedRight, &actualRight}})
            {
                // The onset comparison complements the tolerance: a block path that wakes late
                // could differ by little in level yet start the second burst at another sample.
                const auto comparison = compareRenderings (*want, *got, secondBurst);
                EXPECT_LT (comparison.largestDifference, blockPathTolerance);
                EXPECT_EQ (comparison.blockOnset, comparison.referenceOnset);
            }
            // Without this check the comparison could pass although the rest state was never
            // reached, leaving the skipping untested.
            EXPECT_TRUE (wasAtRest) << "a held input brings the units to rest, and the block path skips them";
        }
    }
}

// The last two cases hold a tiny and a large non-zero value, so rest has to mean a settled output
// and not merely a silent input.
INSTANTIATE_TEST_SUITE_P (DriveLevels, OversampledSaturatorBlockPath,
                          ::testing::Values (SaturatorCase{"Quiet", 0.01, 0.0}, SaturatorCase{"Moderate", 0.5, 0.0},
                                             SaturatorCase{"Hard", 1.5, 0.0}, SaturatorCase{"Extreme", 10.0, 0.0},
                                             SaturatorCase{"HoldingTheIdleOffset", 0.5, 1.0e-17},
                                             SaturatorCase{"HoldingALargeOffset", 1.5, 0.8}),
                          saturatorCaseName);
