#include "processor/TempoTiming.h"

#include "engine/ModDelayLine.h"
#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace vorda::test;

namespace
{
// The four lines of the delay section, prepared and set to pass a clean echo (no wobble, no
// feedback) so the echo's arrival shows the delay time.
class DelaySection : public ::testing::Test
{
protected:
    // Call this before using lines, whose pointers are null until then. Calling it again replaces
    // the line objects and refreshes the pointers.
    void prepare (double rate)
    {
        sampleRate = rate;
        for (auto& line : storage)
        {
            line = std::make_unique<ModDelayLine>();
            line->setSampleRate (rate);
            line->setDamping (0.0);
            // Fully wet, so the impulse itself does not show at sample 0, where echoTime would
            // take it for the echo.
            line->setMix (1.0);
            line->setModDepth (0.0);
        }
        for (std::size_t i = 0; i < lines.size(); ++i)
            lines[i] = storage[i].get();
    }

    // Samples from an impulse into the line to its echo's arrival.
    long echoTime (int lineIndex, long length)
    {
        auto& line = *lines[static_cast<std::size_t> (lineIndex)];
        // Drops what an earlier measurement left in the line, which could otherwise arrive first.
        line.clear();
        // The length has to exceed the expected delay, or the echo falls outside the recording.
        Signal output (static_cast<std::size_t> (length), 0.0);
        for (std::size_t n = 0; n < output.size(); ++n)
            line.processSample (n == 0 ? 1.0 : 0.0, output[n]);
        return firstSampleAbove (output, 0.5);
    }

    double sampleRate = 48000.0;
    std::array<std::unique_ptr<ModDelayLine>, 4> storage;
    // Borrowed pointers into storage, which owns the lines.
    TempoTiming::DelayLines lines{};
};
} // namespace

TEST_F (DelaySection, SyncedTimesFollowTheTempoOnEveryLine)
{
    prepare (48000.0);
    TempoTiming::DelayTimeSettings settings;
    settings.sync = 1;
    settings.leftSyncedChoice = 6;  // "1/8d"
    settings.rightSyncedChoice = 8; // "1/4"

    // At 90 BPM and 48 kHz a beat lasts 60 / 90 x 48000 = 32000 samples.
    TempoTiming::tempoChanged (lines, settings, 0.0f, 90.0, sampleRate);
    EXPECT_EQ (echoTime (0, 30000), 24000); // 0.75 x 32000
    EXPECT_EQ (echoTime (2, 30000), 24000);
    EXPECT_EQ (echoTime (1, 40000), 32000);
    EXPECT_EQ (echoTime (3, 40000), 32000);

    // A beat is now 24000 samples, so the dotted eighth gives 0.75 x 24000 = 18000.
    TempoTiming::tempoChanged (lines, settings, 0.0f, 120.0, sampleRate);
    EXPECT_EQ (echoTime (0, 30000), 18000);
    EXPECT_EQ (echoTime (1, 30000), 24000);
}

TEST_F (DelaySection, SyncedChoicesSpanAThirtySecondToAWholeBar)
{
    struct Choice
    {
        int index;
        double beats;
    };
    // At 120 BPM a beat is 24000 samples: choice 4 gives 8000, choice 13 gives 96000. Thirds have
    // no exact binary value, hence the tolerance.
    for (const auto& choice : {Choice{0, 0.125}, Choice{1, 1.0 / 6.0}, Choice{4, 1.0 / 3.0}, Choice{5, 0.5},
                               Choice{10, 4.0 / 3.0}, Choice{13, 4.0}})
        EXPECT_NEAR (TempoTiming::syncedDelaySamples (choice.index, 120.0, 48000.0), choice.beats * 24000.0, 0.01)
            << "choice " << choice.index;
    // Valid choices end at 13; an index past either end yields zero beats.
    EXPECT_EQ (TempoTiming::syncedDelayBeats (14), 0.0f);
    EXPECT_EQ (TempoTiming::syncedDelayBeats (-1), 0.0f);
}

TEST_F (DelaySection, FreeTimesIgnoreTheTempo)
{
    prepare (44100.0);
    TempoTiming::DelayTimeSettings settings;
    settings.leftSeconds = 0.2f;
    settings.rightSeconds = 0.5f;

    for (const double tempo : {60.0, 180.0})
    {
        // With sync left at its default the seconds count: 0.2 x 44100 = 8820 and 0.5 x 44100 =
        // 22050.
        TempoTiming::updateDelayTimes (lines, settings, tempo, sampleRate);
        EXPECT_EQ (echoTime (0, 30000), 8820) << tempo;
        EXPECT_EQ (echoTime (2, 30000), 8820) << tempo;
        EXPECT_EQ (echoTime (1, 30000), 22050) << tempo;
        EXPECT_EQ (echoTime (3, 30000), 22050) << tempo;
    }
}

TEST_F (DelaySection, SyncedTimesHoldToTheSlowestTempoTheLinesCanHold)
{
    prepare (48000.0);
    TempoTiming::DelayTimeSettings settings;
    settings.sync = 1;
    settings.leftSyncedChoice = 13; // "4/4"
    settings.rightSyncedChoice = 13;

    // Four beats at the slowest tempo. At 1 BPM a bar would need 11,520,000 samples, but the delay
    // stays at this length.
    const long longest = static_cast<long> (4.0 * 60.0 / ModDelayLine::slowestSyncedTempo * 48000.0);
    for (const double tempo : {20.0, 10.0, 1.0})
    {
        TempoTiming::updateDelayTimes (lines, settings, tempo, sampleRate);
        EXPECT_EQ (echoTime (0, longest + 100), longest) << "tempo " << tempo;
    }
}

TEST_F (DelaySection, AStoppedTempoOrAnUnknownSyncModeLeavesTheTimesAlone)
{
    prepare (48000.0);
    TempoTiming::DelayTimeSettings settings;
    settings.leftSeconds = 0.1f;
    TempoTiming::updateDelayTimes (lines, settings, 120.0, sampleRate);

    settings.leftSeconds = 0.3f;
    TempoTiming::updateDelayTimes (lines, settings, 0.0, sampleRate);
    // Still 0.1 s. The new 0.3 s would arrive at 14400, inside the recording, so a wrongly applied
    // change would be seen.
    EXPECT_EQ (echoTime (0, 20000), 4800);

    settings.sync = 2;
    TempoTiming::updateDelayTimes (lines, settings, 120.0, sampleRate);
    EXPECT_EQ (echoTime (0, 20000), 4800);
}

TEST_F (DelaySection, FeedbackSetsEveryLineAndDampingRisesAboveHalf)
{
    prepare (48000.0);
    struct FeedbackCase
    {
        float feedback;
        double damping;
    };
    // The order matters, because the last case reads the damping set by the one before it.
    for (const auto& c : {FeedbackCase{0.9f, 0.38}, FeedbackCase{1.0f, 0.4}, FeedbackCase{0.2f, 0.3},
                          FeedbackCase{0.5f, 0.3}}) // 0.5 keeps the 0.3 left by the case before
    {
        TempoTiming::updateDelayFeedback (lines, c.feedback);
        for (auto* line : lines)
        {
            EXPECT_NEAR (line->getDamping(), c.damping, 1.0e-6) << "feedback " << c.feedback;
            // Feedback is capped at 0.97, so a request for 1.0 still gives echoes that die away.
            EXPECT_NEAR (line->getFeedback(), std::min (c.feedback, 0.97f), 1.0e-6);
        }
    }

    TempoTiming::updateDelayFeedback (lines, 0.9f);
    TempoTiming::updateDelayFeedback (lines, 0.5f);
    EXPECT_NEAR (lines[0]->getDamping(), 0.38, 1.0e-6) << "exactly half leaves the damping as it was";
}

TEST_F (DelaySection, EchoesFallByTheFeedbackAmount)
{
    prepare (48000.0);
    TempoTiming::DelayTimeSettings settings;
    settings.leftSeconds = 0.1f;
    TempoTiming::updateDelayTimes (lines, settings, 120.0, sampleRate);
    TempoTiming::updateDelayFeedback (lines, 0.4f);
    // Must follow updateDelayFeedback, which sets the damping too and would soften the repeats.
    lines[0]->setDamping (0.0);

    auto& line = *lines[0];
    Signal output (20000, 0.0);
    for (std::size_t n = 0; n < output.size(); ++n)
        line.processSample (n == 0 ? 1.0 : 0.0, output[n]);
    EXPECT_NEAR (output[4800], 1.0, 1.0e-9);
    // The feedback flips the sign on each pass: 1, then -0.4, then 0.4 x 0.4 = 0.16.
    EXPECT_NEAR (output[9600], -0.4, 1.0e-6);
    EXPECT_NEAR (output[14400], 0.16, 1.0e-6);
}

TEST_F (DelaySection, ATempoChangeMakesTheNextTimeChangeJump)
{
    prepare (48000.0);
    TempoTiming::DelayTimeSettings settings;
    // Turned off first, so that a jump can only come from tempoChanged.
    for (auto* line : lines)
        line->setJumpOnDelayChange (false);

    TempoTiming::tempoChanged (lines, settings, 0.7f, 100.0, sampleRate);
    settings.leftSeconds = 0.21f; // a small change that would otherwise glide
    TempoTiming::updateDelayTimes (lines, settings, 100.0, sampleRate);
    // An increment of 1 means normal reading speed, with no glide under way; 0.21 x 48000 = 10080.
    EXPECT_EQ (lines[0]->getReadIncrement(), 1.0);
    EXPECT_EQ (echoTime (0, 20000), 10080);
}

TEST_F (DelaySection, TimingUpdatesNeverTouchTheHeap)
{
    prepare (48000.0);
    TempoTiming::DelayTimeSettings settings;
    settings.sync = 1;
    // Runs the synced and the free path. The lines are built beforehand because make_unique
    // allocates.
    EXPECT_NO_HEAP_USE ({
        TempoTiming::tempoChanged (lines, settings, 0.8f, 133.0, sampleRate);
        settings.sync = 0;
        TempoTiming::updateDelayTimes (lines, settings, 133.0, sampleRate);
        TempoTiming::updateDelayFeedback (lines, 0.3f);
    });
}
