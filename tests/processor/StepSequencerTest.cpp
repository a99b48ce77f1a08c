/*
 * Drives a StepSequencer one sample at a time against recording fakes and checks its clock, step
 * order, notes, scale quantiser, host sync and heap use. SequencerRig owns the sequencer and all
 * it is connected to, and its sample counter is the clock both note recorders stamp their events
 * with. A test makes its settings, calls switchOn, renders with run or playHost, then reads the
 * recorded events. Times are in samples, and at the rig's settings one unswung step lasts 11025 of
 * them.
 */
#include "processor/StepSequencer.h"

#include "engine/SimpleObject.h"
#include "processor/QueueItems.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace
{
// One recorded call. A note-off carries velocity 0, and a note-off for note -1 is the release of
// everything.
struct NoteEvent
{
    long time;
    bool on;
    int note;
    int velocity;
};

// A note entry point that writes down what reaches it and when (the rig's sample clock).
class RecordingTarget : public SimpleObject
{
public:
    // Keeps a reference to the clock, not its value, so each event gets the time at which it
    // arrives. The storage is reserved up front so that recording does not allocate inside the
    // heap test.
    explicit RecordingTarget (const long& clock) : now (clock) { events.reserve (20000); }

    void noteOn (int noteNumber, int noteVelocity, int) override
    {
        events.push_back ({now, true, noteNumber, noteVelocity});
    }
    void noteOff (int noteNumber, int) override { events.push_back ({now, false, noteNumber, 0}); }

    // Builds a new vector, so it must be called outside a block that forbids heap use.
    std::vector<NoteEvent> onsets() const
    {
        std::vector<NoteEvent> result;
        for (const auto& event : events)
            if (event.on)
                result.push_back (event);
        return result;
    }

    // Times of distinct note-on instants (a chord counts once).
    std::vector<long> onsetTimes() const
    {
        // Events arrive in clock order, so comparing with the last time kept is enough to merge a
        // chord: three notes at 0 and three at 11025 give {0, 11025}.
        std::vector<long> times;
        for (const auto& event : events)
            if (event.on && (times.empty() || times.back() != event.time))
                times.push_back (event.time);
        return times;
    }

    std::vector<NoteEvent> events;

private:
    const long& now;
};

// Stands in for the voice allocator's cycling: it logs each position it is given, keeps just the
// latest reservation, and lets a test choose whether cycling is continuous.
class FakeVoiceCycle : public StepSequencer::VoiceCycle
{
public:
    void setCyclePosition (int moduleIndex) override { positions.push_back (moduleIndex); }
    bool cyclesContinuously() const override { return continuous; }
    void setLastVoiceReserved (bool reserved) override { lastReserved = reserved; }

    std::vector<int> positions;
    bool continuous = false;
    bool lastReserved = false;
};

// What the host's play head reports at a block start.
struct PlayHeadPosition
{
    double bpm = 120.0;
    // In quarter notes, so an eighth-note step is 0.5 long.
    double ppqPosition = 0.0;
    bool isPlaying = false;
};

// The sequencer wired as the processor wires it, with fake note targets and a sample clock.
class SequencerRig
{
public:
    // At 120 BPM a quarter note lasts 22050 samples and an eighth 11025, the number the tests
    // count in.
    static constexpr double sampleRate = 44100.0;

    SequencerRig() : module8 (now), allocator (now), uiEvents (std::make_unique<LockFreeQueue<int>>())
    {
        // Reserved for the same reason as the recorders' events: the heap test turns continuous
        // cycling on, and logging a position must not allocate there.
        cycle.positions.reserve (20000);
        // The sequencer gets raw pointers to members of the rig, which therefore have to outlive
        // it.
        sequencer = std::make_unique<StepSequencer> (
            StepSequencer::Connections{&module8, &allocator, &cycle, uiEvents.get(), &editorActive});
        sequencer->setSampleRate (sampleRate);
        sequencer->setTempo (120.0);
        sequencer->setRate (12.0f); // "1/8"
        for (int k = 0; k < StepSequencer::numSteps; ++k)
            sequencer->setStepNote (k, static_cast<float> (60 + k)); // the note names the step
    }

    // Switching on lets the step in progress end first (from rest, a whole step); the rig lets that
    // pass before its clock starts, so its times count from the first step's start.
    void switchOn (bool throughAllocator = false)
    {
        // 1 sends the notes through the allocator, 0 to module 8 alone.
        sequencer->setOutput (throughAllocator ? 1.0f : 0.0f);
        sequencer->setSequencerOn (1.0f);
        finishRunningStep();
    }

    // Ticks, without counting time, up to the sample on which the next step starts.
    void finishRunningStep()
    {
        // A default transport stands for a host that is stopped at position 0 and has not changed.
        sequencer->beginBlock ({});
        const double increment = sequencer->getPhaseIncrement();
        // With a zero increment the phase would never reach the step's end, and the division below
        // needs a positive one. Written as a negated comparison, the test also catches NaN.
        if (!(increment > 0.0) || !sequencer->mayRun())
            return;

        // The tick count is only an upper bound that keeps the loop finite: a step of length 1 at
        // 1/11025 per sample allows about 11027 ticks.
        for (long tick = static_cast<long> (sequencer->getRunningStepLength() / increment) + 2; tick > 0; --tick)
        {
            // Stops one tick short of the boundary, so that the first sample rendered afterwards
            // starts the step. That is why tests can expect the first onset at time 0.
            if (sequencer->getPhase() + increment >= sequencer->getRunningStepLength())
                break;
            sequencer->processSample();
        }
    }

    // Free running, as the processor runs it without a play head (stopped at position 0).
    void run (long samples, int blockSize = 512)
    {
        // The last block takes what is left: 1000 samples become blocks of 512 and 488.
        for (long done = 0; done < samples; done += blockSize)
        {
            sequencer->beginBlock ({});
            renderSamples (std::min<long> (blockSize, samples - done));
        }
    }

    // One block under a host play head, with the edge detection of the processor's block start.
    void runHostBlock (const PlayHeadPosition& position, int blockSize)
    {
        StepSequencer::HostTransport transport;
        transport.ppqPosition = position.ppqPosition;
        transport.isPlaying = position.isPlaying;
        // Both edges compare with the block before. A first playing block at position 0 sets
        // transportChanged but not positionMoved, since the rig starts out stopped at 0; a loop
        // jump sets positionMoved alone.
        transport.positionMoved = position.ppqPosition != lastPpqPosition;
        transport.transportChanged = position.isPlaying != lastIsPlaying;
        // Stored only after both comparisons, which would otherwise never see a change.
        lastPpqPosition = position.ppqPosition;
        lastIsPlaying = position.isPlaying;
        sequencer->beginBlock (transport);
        renderSamples (blockSize);
    }

    // A playing host: blocks of blockSize from startPpq on, the position advancing with time.
    void playHost (double startPpq, long samples, int blockSize)
    {
        // Two beats a second over 44100 samples, or 1/22050 beat per sample. It has to agree with
        // the 120 BPM given to the sequencer, or the host position and the sequencer's own clock
        // would drift apart.
        const double beatsPerSample = 120.0 / 60.0 / sampleRate;
        // Each position is worked out from the samples done, not added up block by block, so
        // rounding errors do not build up. A second call with another startPpq jumps the host
        // while the rig's clock runs on, which is how the loop test makes its jump.
        for (long done = 0; done < samples; done += blockSize)
            runHostBlock ({120.0, startPpq + static_cast<double> (done) * beatsPerSample, true},
                          static_cast<int> (std::min<long> (blockSize, samples - done)));
    }

    void renderSamples (long count)
    {
        // The clock moves after the tick, so an event carries the index of the sample that caused
        // it.
        for (long i = 0; i < count; ++i, ++now)
            sequencer->processSample();
    }

    // Step index of each note-on (steps play notes 60 + step, one octave, no transpose).
    static std::vector<int> stepsOf (const std::vector<NoteEvent>& onsets)
    {
        // Holds only while the rig's own step notes are in use and neither octave, key nor scale
        // moves them: note 64 is then step index 4.
        std::vector<int> steps;
        for (const auto& event : onsets)
            steps.push_back (event.note - 60);
        return steps;
    }

    // Takes everything that is waiting, whatever its code, so a call counts only what arrived
    // since the call before.
    int countEvents (int code)
    {
        // As large as the queue's capacity, so even a full queue fits.
        std::array<int, LockFreeQueue<int>::capacity> items{};
        const int count = uiEvents->popAll (items.data());
        // Only the first count entries were filled; the zeros behind them must not be counted as
        // events.
        return static_cast<int> (std::count (items.begin(), items.begin() + count, code));
    }

    long now = 0;
    RecordingTarget module8;
    RecordingTarget allocator;
    FakeVoiceCycle cycle;
    std::unique_ptr<LockFreeQueue<int>> uiEvents;
    std::atomic<bool> editorActive{true};
    // Declared after the members it points to, so it is destroyed before them.
    std::unique_ptr<StepSequencer> sequencer;
    double lastPpqPosition = 0.0;
    bool lastIsPlaying = false;
};

// The queue carries plain ints, so the codes are converted once here for comparison.
constexpr int stepCode = static_cast<int> (UiEventCode::sequencerStepChanged);
constexpr int stoppedCode = static_cast<int> (UiEventCode::transportStoppedWhileFollowing);

// Allows one sample either way, since a boundary between two samples has to land on one of them.
void expectSpacing (const std::vector<long>& times, long spacing, const char* what)
{
    // Too few onsets would let the loop pass with little or nothing checked. A failed assert
    // leaves only this helper, and the calling test goes on.
    ASSERT_GE (times.size(), 4u) << what;
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR (times[i] - times[i - 1], spacing, 1) << what << ", onset " << i;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Clock

TEST (StepSequencerRate, StepsPerSampleFollowRateTempoAndSampleRate)
{
    SequencerRig rig;
    auto& sequencer = *rig.sequencer;

    sequencer.setSampleRate (48000.0);
    sequencer.setRate (10.0f); // "1/4"
    // At 48000 Hz and 120 BPM a quarter note is 24000 samples, and a "1/4" step lasts one quarter.
    EXPECT_DOUBLE_EQ (sequencer.getPhaseIncrement(), 1.0 / 24000.0);
    EXPECT_EQ (sequencer.getRateIndex(), 10);

    sequencer.setRate (13.0f); // "1/8T" keeps its four-digit third
    // EXPECT_FLOAT_EQ tolerates only a few units in the last place, so an exact third would fail
    // here.
    EXPECT_FLOAT_EQ (sequencer.getBeatsPerStep(), 0.3333f);

    // This rate has no step length, and the increment must come out as 0 instead of a division by
    // zero.
    sequencer.setRate (16.0f);
    EXPECT_EQ (sequencer.getBeatsPerStep(), 0.0f);
    EXPECT_EQ (sequencer.getPhaseIncrement(), 0.0);

    sequencer.setRate (0.0f);
    sequencer.setTempo (0.0);
    EXPECT_EQ (sequencer.getPhaseIncrement(), 0.0);
}

// The parameter is the mode's value, and the tests below run once for each of 0 to 4.
class StepSequencerModes : public ::testing::TestWithParam<int>
{
};

TEST_P (StepSequencerModes, EighthNotesAt120BpmAre11025SamplesApart)
{
    SequencerRig rig;
    rig.sequencer->setMode (static_cast<float> (GetParam()));
    rig.switchOn (true);
    // Onsets fall at 0, 11025 and so on up to 132300, which makes thirteen. The extra 100 samples
    // keep the last one inside the run even if it comes a sample late.
    rig.run (11025 * 12 + 100);

    // Chords are merged into single times, so the same count holds in chord mode.
    const auto times = rig.allocator.onsetTimes();
    EXPECT_EQ (times.front(), 0) << "switching on starts the start step at once";
    expectSpacing (times, 11025, "allocator");
    EXPECT_EQ (times.size(), 13u);
}

TEST_P (StepSequencerModes, FollowingTheHostPlacesEveryStepOnTheHostsTimeline)
{
    // Swing makes the pass uneven, so a backwards pass must meet its steps' lengths reversed.
    const bool swung = GetParam() != StepSequencer::random;
    SequencerRig freeRunning;
    SequencerRig following;
    following.sequencer->setFollowHostTransport (1.0f);
    for (auto* rig : {&freeRunning, &following})
    {
        rig->sequencer->setMode (static_cast<float> (GetParam()));
        // Five swung steps last 1.45 + 0.55 + 1.45 + 0.55 + 1.45 = 5.45 plain steps, so passes
        // start at uneven places on the host's timeline.
        rig->sequencer->setLength (5.0f);
        rig->sequencer->setSwing (swung ? 0.75f : 0.5f);
        rig->switchOn (true);
    }
    // Both rigs use the same block size, and 25 blocks of 441 make one unswung step.
    freeRunning.run (11025 * 24, 441);
    following.playHost (0.0, 11025 * 24, 441);

    const auto onsets = following.allocator.onsets();
    const auto times = following.allocator.onsetTimes();
    const auto steps = SequencerRig::stepsOf (onsets);
    // Two random sequences need not match, so in that mode only the timing is compared.
    if (GetParam() != StepSequencer::random)
    {
        EXPECT_EQ (steps, SequencerRig::stepsOf (freeRunning.allocator.onsets()));
    }

    // Each step starts on the first sample at or after the host reaches it. A chord is one onset
    // and always sounds the window from its first step; its clock walks the window forwards.
    const bool chord = GetParam() == StepSequencer::chord;
    double stepStart = 0.0;
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        // After a first step of 1.45 the next is due at 15986.25, so on sample 15987. Subtracting
        // 1.0e-6 keeps a rounding error from pushing an exact boundary up to the next sample.
        EXPECT_NEAR (static_cast<double> (times[i]), std::ceil (stepStart * 11025.0 - 1.0e-6), 1.0) << "onset " << i;
        // Added after the check, so stepStart is the start of the step being checked. A chord has
        // several entries in steps for one onset, hence the separate index in that mode.
        stepStart += following.sequencer->getStepLength (chord ? static_cast<int> (i % 5) : steps[i]);
    }
    // Swung steps average 1.09, so 24 eighths hold about 22 of them; the bound makes sure the loop
    // above had enough to check.
    EXPECT_GE (times.size(), 20u);
}

INSTANTIATE_TEST_SUITE_P (EveryMode, StepSequencerModes, ::testing::Values (0, 1, 2, 3, 4));

TEST (StepSequencerTiming, GateEndsTheNoteInsideItsStep)
{
    SequencerRig rig;
    rig.sequencer->setStepGate (0, 0.5f);
    rig.sequencer->setStepGate (1, 0.25f);
    rig.switchOn();
    rig.run (11025 * 2 + 10);

    const auto& events = rig.module8.events;
    // The checks below index the first four events: on and off of step 1, then on and off of step
    // 2.
    ASSERT_GE (events.size(), 4u);
    EXPECT_TRUE (events[0].on);
    EXPECT_FALSE (events[1].on);
    EXPECT_EQ (events[1].note, events[0].note);
    // The integer quotients 5512 and 2756 stand for 5512.5 and 2756.25, which the tolerance of one
    // sample absorbs.
    EXPECT_NEAR (events[1].time - events[0].time, 11025 / 2, 1);
    EXPECT_NEAR (events[3].time - events[2].time, 11025 / 4, 1);
}

TEST (StepSequencerTiming, SwingLengthensOddStepsAndShortensEvenOnes)
{
    SequencerRig rig;
    rig.sequencer->setSwing (0.75f);
    // The two lengths add up to 2, so this swing moves the second step of a pair but not the next
    // pair.
    EXPECT_FLOAT_EQ (rig.sequencer->getStepLength (0), 1.45f);
    EXPECT_FLOAT_EQ (rig.sequencer->getStepLength (1), 0.55f);

    rig.switchOn();
    rig.run (11025 * 8);
    const auto times = rig.module8.onsetTimes();
    ASSERT_GE (times.size(), 5u);
    // The gap before onset i is the length of the step before it, so odd i measures the long
    // steps, 15986.25 samples, and even i the short ones, 6063.75.
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR (times[i] - times[i - 1], (i % 2 == 1 ? 1.45 : 0.55) * 11025.0, 1.0) << "step " << i;

    // The gate is a share of the step's own length.
    const auto& events = rig.module8.events;
    // The gate is left at its default of 0.5: the long step's note ends after about 7993 samples
    // and the short one's after about 3032.
    EXPECT_NEAR (events[1].time - events[0].time, 0.5 * 1.45 * 11025.0, 1.0);
    EXPECT_NEAR (events[3].time - events[2].time, 0.5 * 0.55 * 11025.0, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Step order

struct OrderCase
{
    int mode;
    float start; // 1-based, as the parameter
    float length;
    std::vector<int> steps; // 0-based step indices in play order
};

class StepSequencerOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P (StepSequencerOrder, PlaysTheWindowInTheModesOrder)
{
    const auto& order = GetParam();
    SequencerRig rig;
    rig.sequencer->setMode (static_cast<float> (order.mode));
    rig.sequencer->setStart (order.start);
    rig.sequencer->setLength (order.length);
    rig.switchOn();
    // Ends 100 samples before one more step would start, so exactly as many steps play as the case
    // lists.
    rig.run (11025 * static_cast<long> (order.steps.size()) - 100);

    EXPECT_EQ (SequencerRig::stepsOf (rig.module8.onsets()), order.steps);
}

// A window starting at step 7 with length 4 wraps past step 8 to steps 1 and 2. Backwards begins
// at the window's far end, so start 3 with length 4 opens on index 5, and ping-pong plays each end
// step twice when it turns.
INSTANTIATE_TEST_SUITE_P (Directions, StepSequencerOrder,
                          ::testing::Values (OrderCase{StepSequencer::forwards, 7.0f, 4.0f, {6, 7, 0, 1, 6, 7}},
                                             OrderCase{StepSequencer::backwards, 3.0f, 4.0f, {5, 4, 3, 2, 5, 4}},
                                             OrderCase{StepSequencer::backwards, 7.0f, 4.0f, {1, 0, 7, 6, 1}},
                                             OrderCase{
                                                 StepSequencer::pingPong, 1.0f, 4.0f, {0, 1, 2, 3, 3, 2, 1, 0, 0, 1}}));

TEST (StepSequencerOrder, RandomModeStaysInsideTheWindow)
{
    SequencerRig rig;
    rig.sequencer->setMode (static_cast<float> (StepSequencer::random));
    rig.sequencer->setStart (7.0f);
    rig.sequencer->setLength (3.0f);
    rig.switchOn();
    rig.run (11025 * 60);

    const auto steps = SequencerRig::stepsOf (rig.module8.onsets());
    // Comparing the sets checks both directions: no step outside the window plays, and in 60 steps
    // each one inside it turns up.
    EXPECT_EQ (std::set<int> (steps.begin(), steps.end()), (std::set<int>{6, 7, 0}));
}

TEST (StepSequencerOrder, ChordSoundsTheWholeWindowAndClimbsAnOctaveAtEachGateEnd)
{
    SequencerRig rig;
    rig.sequencer->setMode (static_cast<float> (StepSequencer::chord));
    rig.sequencer->setLength (3.0f);
    rig.sequencer->setOctaves (2.0f);
    rig.switchOn (true);
    rig.run (11025 * 3 - 100);

    std::vector<int> notes;
    for (const auto& event : rig.allocator.onsets())
        notes.push_back (event.note);
    // Three steps strike three notes each. The octave moves on between chords, from 60 to 72, and
    // after the second of two octaves it returns to the first.
    EXPECT_EQ (notes, (std::vector<int>{60, 61, 62, 72, 73, 74, 60, 61, 62}));
    EXPECT_TRUE (rig.module8.events.empty());
}

// ---------------------------------------------------------------------------------------------
// Notes

TEST (StepSequencerNotes, ARestPlaysNothingAndLeavesNothingToRelease)
{
    SequencerRig rig;
    rig.sequencer->setStepVelocity (1, 0.0f);
    rig.sequencer->setLength (2.0f);
    rig.switchOn();
    rig.run (11025 * 2 - 100);

    // Exactly two events in two steps: the first step's note and its release. The second step,
    // with velocity 0, must add neither a note-on nor a stray note-off.
    ASSERT_EQ (rig.module8.events.size(), 2u);
    EXPECT_EQ (rig.module8.events[0].note, 60);
    EXPECT_EQ (rig.module8.events[0].velocity, 64);
    EXPECT_FALSE (rig.module8.events[1].on);
}

TEST (StepSequencerNotes, HoldModeTwoPlaysOnlyWithAKeyTransposedByItsDistanceFromStepOne)
{
    SequencerRig rig;
    rig.sequencer->setHold (2.0f);
    rig.switchOn();
    rig.run (11025 * 3);
    EXPECT_TRUE (rig.module8.events.empty());

    rig.sequencer->setTransposeKey (65);
    // Goes back to step 1, so that the first note heard is step 1's wherever the silent run ended.
    rig.sequencer->restartFromStart();
    rig.run (11025 * 2 - 100);
    const auto steps = rig.module8.onsets();
    ASSERT_EQ (steps.size(), 2u);
    EXPECT_EQ (steps[0].note, 65); // step 1 (60) moved to the key
    EXPECT_EQ (steps[1].note, 66);
}

TEST (StepSequencerNotes, EveryNoteSentStaysInsideTheMidiRange)
{
    struct RangeCase
    {
        int stepNote;
        int octaves;
        int transposeKey;
    };
    // Extremes that leave the range if merely added up: 127 raised five octaves would be 187, and
    // a key of 0 lies 127 below a first step of 127.
    for (const auto& range : {RangeCase{127, 6, 127}, RangeCase{120, 6, -1}, RangeCase{127, 1, 0}, RangeCase{0, 3, 0}})
    {
        SequencerRig rig;
        for (int k = 0; k < StepSequencer::numSteps; ++k)
            rig.sequencer->setStepNote (k, static_cast<float> (k == 0 ? range.stepNote : 127 - k));
        rig.sequencer->setOctaves (static_cast<float> (range.octaves));
        rig.sequencer->setHold (1.0f);
        rig.sequencer->setScale (1.0f);
        rig.sequencer->setTransposeKey (range.transposeKey);
        rig.switchOn();
        // Long enough for one pass of eight steps per octave, so the highest octave is reached
        // too.
        rig.run (11025 * 8 * range.octaves);

        // Without any events the loop below would pass unchecked.
        ASSERT_FALSE (rig.module8.events.empty());
        // Note-offs are checked as well. The release of everything, note -1, would fail the lower
        // bound, so the rig is not switched off before this loop.
        for (const auto& event : rig.module8.events)
        {
            EXPECT_GE (event.note, 0) << "step note " << range.stepNote << ", key " << range.transposeKey;
            EXPECT_LE (event.note, 127) << "step note " << range.stepNote << ", key " << range.transposeKey;
        }
    }
}

TEST (StepSequencerNotes, OutputGoesToModuleEightAloneOrThroughTheAllocator)
{
    SequencerRig toModule8;
    toModule8.switchOn (false);
    EXPECT_TRUE (toModule8.cycle.lastReserved);
    EXPECT_FALSE (toModule8.sequencer->takesKeyboard());
    toModule8.run (11025 * 3);
    // Steps start at 0, 11025 and 22050; a fourth would start on sample 33075, the first one after
    // the run.
    EXPECT_EQ (toModule8.module8.onsets().size(), 3u);
    EXPECT_TRUE (toModule8.allocator.events.empty());

    SequencerRig throughAllocator;
    // Set before switching on, because that is when the allocator is placed at the start module.
    // The parameter counts from 1, so 6 becomes position 5.
    throughAllocator.sequencer->setStartModule (6.0f);
    throughAllocator.cycle.continuous = true;
    throughAllocator.switchOn (true);
    EXPECT_FALSE (throughAllocator.cycle.lastReserved);
    EXPECT_TRUE (throughAllocator.sequencer->takesKeyboard());
    throughAllocator.run (11025 * 3);
    EXPECT_EQ (throughAllocator.allocator.onsets().size(), 3u);
    EXPECT_TRUE (throughAllocator.module8.events.empty());
    // Switching on puts the allocator at the start module; continuous cycling then follows the steps.
    EXPECT_EQ (throughAllocator.cycle.positions, (std::vector<int>{5, 5, 6, 7}));

    throughAllocator.sequencer->setSequencerOn (0.0f);
    EXPECT_FALSE (throughAllocator.cycle.lastReserved);
    EXPECT_EQ (throughAllocator.allocator.events.back().note, -1) << "switching off releases everything";
}

// ---------------------------------------------------------------------------------------------
// Scale quantiser

struct ScaleCase
{
    int scale; // "SEQ Scale" 1..48
    // Pitch class of the held key, 0 for C up to 11, or -1 without a key.
    int keyClass;
    int note;
    int expected;
};

class StepSequencerScale : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P (StepSequencerScale, MovesOffScaleNotesOntoTheScale)
{
    const auto& c = GetParam();
    SequencerRig rig;
    rig.sequencer->setScale (static_cast<float> (c.scale));
    EXPECT_EQ (rig.sequencer->quantiseToScale (c.note, c.keyClass), c.expected);
}

// The direction depends on the key and not just on the note: in C major 61 goes down to 60 without
// a key but up to 62 with key C.
INSTANTIATE_TEST_SUITE_P (ScalesAndKeys, StepSequencerScale,
                          ::testing::Values (ScaleCase{0, -1, 61, 61},  // off
                                             ScaleCase{1, -1, 61, 60},  // C major, no key: down
                                             ScaleCase{1, 0, 61, 62},   // C major, key C: up
                                             ScaleCase{1, 2, 66, 65},   // key D: down
                                             ScaleCase{1, 6, 71, 72},   // key F#: B goes up to C
                                             ScaleCase{1, 6, 64, 64},   // in-scale note stays
                                             ScaleCase{3, -1, 63, 62},  // D major: F goes down to E
                                             ScaleCase{13, 1, 64, 65},  // C harmonic minor, key C#: E up to F
                                             ScaleCase{13, -1, 69, 68}, // no key: A down to Ab
                                             ScaleCase{13, -1, 70, 71}, // no key: Bb up to B
                                             ScaleCase{25, -1, 64, 63}, // C natural minor: E down to Eb
                                             ScaleCase{25, -1, 71, 70}, // B down to Bb
                                             ScaleCase{37, -1, 68, 69}, // C melodic minor: Ab up to A
                                             ScaleCase{38, -1, 65, 64}, // C# melodic minor: F down to E
                                             ScaleCase{1, -1, -11, -12} // negative notes keep their pitch class
                                             ));

TEST (StepSequencerScale, EveryScaleAndKeyLandsInsideTheScale)
{
    // Pitch classes (from the root) of major, harmonic, natural and melodic minor.
    const std::array<std::set<int>, 4> scaleClasses{
        {{0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 11}, {0, 2, 3, 5, 7, 8, 10}, {0, 2, 3, 5, 7, 9, 11}}};
    SequencerRig rig;
    for (int scale = 1; scale <= StepSequencer::numScales; ++scale)
    {
        rig.sequencer->setScale (static_cast<float> (scale));
        // The 48 scales are four types of twelve roots each: scale 38 gives type 3, melodic minor,
        // and root 1, C sharp.
        const int type = (scale - 1) / 12;
        const int root = (scale - 1) % 12;
        for (int keyClass = -1; keyClass < 12; ++keyClass)
            for (int note = 48; note < 72; ++note)
            {
                const int result = rig.sequencer->quantiseToScale (note, keyClass);
                // An off-scale note may move by one semitone at most, whichever way the key sends
                // it.
                EXPECT_LE (std::abs (result - note), 1);
                // Measures the result from the root before looking it up: in scale 3, with root 2,
                // a result of 62 gives class 0, which the major set contains.
                EXPECT_EQ (scaleClasses[static_cast<std::size_t> (type)].count (((result - root) % 12 + 12) % 12), 1u)
                    << "scale " << scale << " key " << keyClass << " note " << note << " -> " << result;
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Host sync

class StepSequencerHostSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Following is on before the sequencer is switched on, so each test starts with a
        // sequencer that waits for the host.
        rig.sequencer->setFollowHostTransport (1.0f);
        rig.switchOn();
    }

    // Sample at which the host reaches quarter-note position ppq, counted from the start of play.
    static double sampleAt (double ppq) { return ppq * SequencerRig::sampleRate / 2.0; }

    SequencerRig rig;
};

TEST_F (StepSequencerHostSync, StartsOnTheHostsFirstBlockAndStepsWithItsPosition)
{
    rig.runHostBlock ({120.0, 0.0, false}, 512); // stopped: still
    // The stopped block has moved the clock by 512 samples, so the onsets are measured from here.
    const long start = rig.now;
    EXPECT_TRUE (rig.module8.events.empty());

    // The stopped block already reported position 0, so only the change to playing marks the
    // start.
    rig.playHost (0.0, 11025 * 16, 441);
    const auto times = rig.module8.onsetTimes();
    ASSERT_EQ (times.size(), 16u);
    for (std::size_t k = 0; k < times.size(); ++k)
        EXPECT_NEAR (static_cast<double> (times[k] - start), sampleAt (0.5 * static_cast<double> (k)), 1.0);
    EXPECT_EQ (SequencerRig::stepsOf (rig.module8.onsets()),
               (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F (StepSequencerHostSync, StepBoundariesOnBlockStartsAreNeitherSkippedNorRepeated)
{
    // At 44100 Hz an eighth note is 11025 samples: blocks of 525 put every boundary on a block start,
    // and blocks of 11025 put each step on its own block.
    for (const int blockSize : {525, 11025, 256})
    {
        // A new rig for each block size, since the clock, the last host position and the current
        // step would otherwise carry over.
        SequencerRig fresh;
        fresh.sequencer->setFollowHostTransport (1.0f);
        fresh.sequencer->setSwing (0.5f);
        fresh.switchOn();
        fresh.playHost (0.0, 11025 * 40, blockSize);

        const auto steps = SequencerRig::stepsOf (fresh.module8.onsets());
        // A skipped boundary would give 39 onsets and a repeated one 41.
        ASSERT_EQ (steps.size(), 40u) << "block size " << blockSize;
        for (std::size_t k = 0; k < steps.size(); ++k)
            EXPECT_EQ (steps[k], static_cast<int> (k % 8)) << "block size " << blockSize << ", onset " << k;
        expectSpacing (fresh.module8.onsetTimes(), 11025, "synced");
    }
}

TEST_F (StepSequencerHostSync, SwungStartOfAPassStartsTheFirstStepAtOnce)
{
    rig.sequencer->setSwing (0.25f); // odd steps short, even steps long
    rig.playHost (0.0, 11025 * 2, 512);

    const auto times = rig.module8.onsetTimes();
    ASSERT_GE (times.size(), 2u);
    // The pass opens on a short step, 6063.75 samples long, and must still begin on the very first
    // sample.
    EXPECT_EQ (times[0], 0);
    EXPECT_NEAR (times[1] - times[0], 0.55 * 11025.0, 1.0);
}

TEST_F (StepSequencerHostSync, StopSendsOneStopEventReleasesAndHoldsStill)
{
    rig.playHost (0.0, 11025 * 3, 512);
    // Also empties the queue, so the counts after the stop see only later events.
    EXPECT_EQ (rig.countEvents (stepCode), 3);

    // The steps play on module 8, but the release on stopping goes to the allocator, so both
    // counts are kept.
    const auto released = rig.allocator.events.size();
    const auto played = rig.module8.onsets().size();
    // Only the first of these blocks differs from the one before: playing ends and the position
    // moves from about 1.486 to 1.5. The repeats must add no event, note or release.
    for (int block = 0; block < 200; ++block)
        rig.runHostBlock ({120.0, 1.5, false}, 512);

    EXPECT_EQ (rig.countEvents (stoppedCode), 1);
    EXPECT_EQ (rig.countEvents (stepCode), 0);
    EXPECT_EQ (rig.module8.onsets().size(), played) << "no step while stopped";
    ASSERT_EQ (rig.allocator.events.size(), released + 1);
    EXPECT_EQ (rig.allocator.events.back().note, -1);

    // Playing again from the middle of step 4 waits for step 5.
    const long restart = rig.now;
    // Step 4 spans 1.5 to 2.0, so step 5, note 64, is due 0.25 quarter or 5512.5 samples after the
    // restart. The run ends at 2.25, before step 6.
    rig.playHost (1.75, 11025, 512);
    const auto onsets = rig.module8.onsets();
    ASSERT_EQ (onsets.size(), played + 1);
    EXPECT_EQ (onsets.back().note, 64);
    EXPECT_NEAR (static_cast<double> (onsets.back().time - restart), sampleAt (0.25), 1.0);
}

TEST_F (StepSequencerHostSync, LoopingBackToTheStartPlaysStepOneAgain)
{
    rig.playHost (0.0, 11025 * 2 + 5000, 500);
    const long loop = rig.now;
    // The first run played steps at 0, 11025 and 22050 and stopped within the third. The host
    // never stops playing here, so the jump shows only in the position, and step 1 must sound on
    // the block's first sample.
    rig.playHost (0.0, 11025, 500);

    const auto onsets = rig.module8.onsets();
    ASSERT_EQ (onsets.size(), 4u);
    EXPECT_EQ (onsets[3].time, loop);
    EXPECT_EQ (onsets[3].note, 60);
}

TEST_F (StepSequencerHostSync, PreRollBeforeZeroIsSilentAndTheSongStartsOnStepOne)
{
    // With several octaves a negative position could produce a negative octave index, which the
    // bounds below rule out.
    rig.sequencer->setOctaves (3.0f);
    const double preRoll = -0.75;
    const long start = rig.now;
    // Runs from -0.75 to 1.0 quarter notes, which covers the steps at 0 and 0.5.
    rig.playHost (preRoll, static_cast<long> (sampleAt (0.75 + 1.0)), 441);

    EXPECT_GE (rig.sequencer->getOctaveIndex(), 0);
    EXPECT_LT (rig.sequencer->getOctaveIndex(), 3);
    const auto onsets = rig.module8.onsets();
    ASSERT_GE (onsets.size(), 2u);
    EXPECT_NEAR (static_cast<double> (onsets[0].time - start), sampleAt (0.75), 1.0);
    EXPECT_EQ (onsets[0].note, 60);
    EXPECT_EQ (onsets[1].note, 61);
}

TEST_F (StepSequencerHostSync, PlacementFarIntoASongStaysSampleAccurate)
{
    // The next eighth starts at 100000.5, so 5512.5 samples on. At this size neighbouring floats
    // lie 1/128 quarter apart, about 172 samples, so the placement must be computed in double.
    const double far = 100000.25; // a quarter note into a step, 50000 bars in
    const long start = rig.now;
    rig.playHost (far, 11025 * 2, 512);

    const auto times = rig.module8.onsetTimes();
    ASSERT_GE (times.size(), 1u);
    EXPECT_NEAR (static_cast<double> (times[0] - start), sampleAt (0.25), 1.0);
}

// ---------------------------------------------------------------------------------------------
// Real time

TEST (StepSequencerRealTime, TicksAndBlockStepsNeverTouchTheHeap)
{
    SequencerRig rig;
    // Chords, octaves, a scale, host following and continuous cycling are switched on together, so
    // the guarded block below covers many paths at once.
    rig.sequencer->setMode (static_cast<float> (StepSequencer::chord));
    rig.sequencer->setOctaves (3.0f);
    rig.sequencer->setScale (5.0f);
    rig.sequencer->setFollowHostTransport (1.0f);
    rig.cycle.continuous = true;
    rig.switchOn (true);

    // Plays, stops and then runs blocks with a default transport. The fakes reserved their storage
    // earlier, so their recording does not count as heap use.
    EXPECT_NO_HEAP_USE ({
        rig.playHost (0.0, 11025 * 10, 512);
        rig.runHostBlock ({120.0, 5.0, false}, 512);
        rig.run (11025 * 4);
    });
    // Shows that notes were really played, and is read outside the guard because onsets allocates.
    EXPECT_GT (rig.allocator.onsets().size(), 20u);
}
