/*
 * Checks that processPairBlock gives the same output as processSample for two delay lines that
 * feed each other. A DelayCase configures a fresh LinePair, renderStepByStep produces the
 * reference, and renderInBlocks renders the same inputs with another fresh pair. Both renderers
 * apply the case's change just before sample changeAt, so the runs differ in the processing call
 * alone. The test then compares outputs and onsets, and whether the pair was seen steady.
 */
#include "engine/ModDelayLine.h"

#include "engine/BlockPathComparison.h"
#include "support/AllocationGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace vorda::test;

namespace
{
// Two partner lines as the processor's delay section runs them: each takes its cross feedback from
// the other, and the first runs before the second in every sample.
struct LinePair
{
    // Held on the heap, so the lines stay at the same address even if a LinePair is moved, and the
    // cross sources exchanged below stay valid.
    std::unique_ptr<ModDelayLine> first = std::make_unique<ModDelayLine>();
    std::unique_ptr<ModDelayLine> second = std::make_unique<ModDelayLine>();

    LinePair()
    {
        first->setCrossSource (second->getLastOutputAddress());
        second->setCrossSource (first->getLastOutputAddress());
    }
};

using Configure = std::function<void (ModDelayLine& line, int index, double rate)>;

// Filled by position in the table at the end, so the order of the fields matters; fields left out
// there take the defaults given here.
struct DelayCase
{
    // Becomes part of the GoogleTest name, so it must be unique and made of letters, digits and
    // underscores.
    std::string name;
    Configure configure;
    // Applied to both lines at changeAt samples (a block boundary at every block size), or nothing.
    Configure change;
    // Third entry of the second and fourth segments. One case uses 4.0e-8, which asks for a steady
    // state on an input that is constant but not zero.
    double heldValue = 0.0;
    // The two cases that expect a steady state use 12.5 s, longer than the limit of 576001 samples
    // at 48000 Hz (just over 12 s) that ModDelayLineTest checks.
    double heldSeconds = 1.2;
    // Compared for equality, so false also demands that the pair is not found steady at the start
    // of a block.
    bool reachesSteadyState = false;
};

std::string caseName (const ::testing::TestParamInfo<DelayCase>& info)
{
    return info.param.name;
}

// A power of two, because renderInBlocks tests for a block starting exactly here: a block size
// that does not divide 8192 would skip the change. At 48000 Hz the first 0.2 s segment has 9600
// samples, so the change falls inside it.
constexpr std::size_t changeAt = 8192;

// The delay section's setting with the given feedback; damping as the processor sets it for that feedback.
void sectionLine (ModDelayLine& line, int index, double rate, double feedback, double damping)
{
    line.setSampleRate (rate);
    line.setFeedback (feedback);
    line.setDamping (damping);
    line.setMix (0.45);
    line.setModDepth (0.2);
    line.setModRate (0.1);
    line.enableFeedbackHighPass();
    // Delays are in samples: at 48000 Hz about 9600 for the first line and 12000 for the second.
    // Cases that need another time call setDelay afterwards, which replaces this one.
    line.setDelayWithGlide (static_cast<int> ((index == 0 ? 0.2 : 0.25) * rate));
}

struct PairRendering
{
    Signal first, second;
    // Set by renderInBlocks; the step-by-step reference leaves it false.
    bool wasSteady = false;
};

void applyChange (const DelayCase& c, LinePair& pair, double rate)
{
    // Most cases pass nullptr, and calling an empty std::function would throw.
    if (c.change)
    {
        c.change (*pair.first, 0, rate);
        c.change (*pair.second, 1, rate);
    }
}

PairRendering renderStepByStep (const DelayCase& c, LinePair& pair, const Signal& a, const Signal& b, double rate)
{
    // Starts from copies of the inputs, as renderInBlocks does, so the output slots hold the same
    // values before processing in both runs. The loop length comes from a, so b must be at least
    // as long.
    PairRendering out{a, b};
    for (std::size_t n = 0; n < a.size(); ++n)
    {
        if (n == changeAt)
            applyChange (c, pair, rate);
        // The order sets the timing of the cross feedback: second takes the output first has just
        // made, while first takes the one second made a sample earlier.
        pair.first->processSample (a[n], out.first[n]);
        pair.second->processSample (b[n], out.second[n]);
    }
    return out;
}

PairRendering renderInBlocks (const DelayCase& c, LinePair& pair, const Signal& a, const Signal& b, double rate,
                              int blockSize)
{
    // Copied before the heap check begins, since building the two signals allocates. The setters
    // called by applyChange do run inside the check.
    PairRendering out{a, b};
    EXPECT_NO_HEAP_USE ({
        for (std::size_t start = 0; start < a.size(); start += static_cast<std::size_t> (blockSize))
        {
            if (start == changeAt)
                applyChange (c, pair, rate);
            // The last block may be short: 1000 samples in blocks of 300 end with a block of 100.
            const auto count = std::min (a.size() - start, static_cast<std::size_t> (blockSize));
            // Asked before the block runs and then kept, because the burst after the held stretch
            // can end a steady state that was reached earlier.
            out.wasSteady = out.wasSteady || (pair.first->isSteady() && pair.second->isSteady());
            // In place, as the processor's slots would run: each output starts as a copy of its input.
            ModDelayLine::processPairBlock (*pair.first, *pair.second, out.first.data() + start,
                                            out.second.data() + start, out.first.data() + start,
                                            out.second.data() + start, static_cast<int> (count));
        }
    });
    return out;
}
} // namespace

class ModDelayLineBlockPath : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P (ModDelayLineBlockPath, GivesThePerSampleOutputAtEveryRateAndBlockSize)
{
    juce::ScopedNoDenormals noDenormals;
    const auto& c = GetParam();

    for (const double rate : blockPathRates)
    {
        // Lengths are in seconds: a driven stretch, a held one, a second burst that must bring the
        // lines back from any steady state, and a short held end.
        const std::vector<Segment> segments{
            {0.2, 0.5, 0.0}, {c.heldSeconds, 0.0, c.heldValue}, {0.1, 0.5, 0.0}, {0.2, 0.0, c.heldValue}};
        const Signal a = makeTestSignal (segments, rate, 5u);
        const Signal b = makeTestSignal (segments, rate, 6u);
        // Sample where the third segment begins, about 67200 at 48000 Hz with the default hold of
        // 1.2 s.
        const auto secondBurst = static_cast<std::size_t> ((0.2 + c.heldSeconds) * rate);

        // A run leaves audio and filter state behind in the lines, so the reference and each block
        // size get a newly configured pair.
        const auto makePair = [&]
        {
            auto pair = std::make_unique<LinePair>();
            c.configure (*pair->first, 0, rate);
            c.configure (*pair->second, 1, rate);
            return pair;
        };
        auto reference = makePair();
        const auto expected = renderStepByStep (c, *reference, a, b, rate);

        for (const int blockSize : blockPathBlockSizes)
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + ", blocks of " + std::to_string (blockSize));
            auto fast = makePair();
            const auto actual = renderInBlocks (c, *fast, a, b, rate, blockSize);
            // Pairs of pointers, so the long signals are not copied for the comparison.
            for (const auto& [want, got] :
                 {std::pair{&expected.first, &actual.first}, {&expected.second, &actual.second}})
            {
                const auto comparison = compareRenderings (*want, *got, secondBurst);
                // Levels may differ by less than the tolerance, but the onsets must match exactly.
                EXPECT_LT (comparison.largestDifference, blockPathTolerance);
                EXPECT_EQ (comparison.blockOnset, comparison.referenceOnset);
            }
            EXPECT_EQ (actual.wasSteady, c.reachesSteadyState);
        }
    }
}

// Each configuration starts from sectionLine and then overrides what its case is about, so the
// later calls win.
INSTANTIATE_TEST_SUITE_P (
    Settings, ModDelayLineBlockPath,
    ::testing::Values (DelayCase{"FreeTimesAtTheSectionDefaults",
                                 [] (ModDelayLine& l, int i, double r) { sectionLine (l, i, r, 0.7, 0.34); }, nullptr},
                       DelayCase{"SyncedFractionalTimes",
                                 [] (ModDelayLine& l, int i, double r)
                                 {
                                     sectionLine (l, i, r, 0.5, 0.3);
                                     l.setDelay ((i == 0 ? 0.3751234 : 0.1876543) * r);
                                 },
                                 nullptr},
                       DelayCase{"GlidesToAShorterAndALongerTime",
                                 [] (ModDelayLine& l, int i, double r)
                                 {
                                     sectionLine (l, i, r, 0.6, 0.32);
                                     // Switched off after the starting delay is set, so that the
                                     // change at changeAt glides: from 0.2 to 0.18 s on the first
                                     // line and from 0.25 to 0.28 s on the second.
                                     l.setJumpOnDelayChange (false);
                                 },
                                 [] (ModDelayLine& l, int i, double r)
                                 { l.setDelayWithGlide (static_cast<int> ((i == 0 ? 0.18 : 0.28) * r)); }},
                       DelayCase{"FullFeedbackFastDeepWobble",
                                 [] (ModDelayLine& l, int i, double r)
                                 {
                                     sectionLine (l, i, r, 0.97, 0.4);
                                     l.setModDepth (0.25);
                                     l.setModRate (7.0);
                                 },
                                 nullptr},
                       DelayCase{"CrossedFeedbackChangedMidway",
                                 [] (ModDelayLine& l, int i, double r)
                                 {
                                     sectionLine (l, i, r, 0.0, 0.36);
                                     // sectionLine has already set the line's own feedback to 0.0.
                                     // With cross mode on, setFeedback acts on the cross amount,
                                     // so 0.8 here and 0.4 midway both reach the partner path.
                                     l.setCrossMode (true);
                                     l.setFeedback (0.8);
                                 },
                                 [] (ModDelayLine& l, int, double) { l.setFeedback (0.4); }},
                       DelayCase{"FeedbackHighPassHalfAndFull",
                                 [] (ModDelayLine& l, int i, double r)
                                 {
                                     sectionLine (l, i, r, 0.7, 0.34);
                                     l.setFeedbackHighPass (i == 0 ? 0.5 : 1.0);
                                 },
                                 nullptr},
                       DelayCase{"ShortestDelayHeldByTheReadGuard",
                                 [] (ModDelayLine& l, int i, double r)
                                 {
                                     sectionLine (l, i, r, 0.5, 0.3);
                                     // In samples, not seconds, so the delay is equally short at
                                     // each rate.
                                     l.setDelay (i == 0 ? 3.0 : 4.5);
                                 },
                                 nullptr},
                       DelayCase{"ShortDelaysRunInShortChunks",
                                 [] (ModDelayLine& l, int i, double r)
                                 {
                                     sectionLine (l, i, r, 0.6, 0.32);
                                     l.setModDepth (0.25);
                                     l.setModRate (7.0);
                                     // In a block longer than 24 samples, the first line has to
                                     // read back samples written earlier in that same block.
                                     l.setDelay (i == 0 ? 24.0 : 70.5);
                                 },
                                 nullptr},
                       DelayCase{"NoFeedbackFallsSilentAndSkips",
                                 [] (ModDelayLine& l, int i, double r) { sectionLine (l, i, r, 0.0, 0.3); }, nullptr,
                                 0.0, 12.5, true},
                       DelayCase{"NoFeedbackHoldsTheIdleOffsetAndSkips",
                                 [] (ModDelayLine& l, int i, double r) { sectionLine (l, i, r, 0.0, 0.3); }, nullptr,
                                 4.0e-8, 12.5, true}),
    caseName);
