// The step sequencer as a host drives it: through processBlock, with the processor's parameters and
// a play head, measuring when steps start (the editor's step events, taken block by block) and which
// modules play them.
#include "processor/VordaAudioProcessor.h"

#include "engine/SimpleVoice.h"
#include "engine/vordavoice.h"
#include "processor/ProcessorTestHost.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace vorda::test;

namespace
{
constexpr double sequencerSampleRate = 44100.0;
constexpr double eighthNoteSamples = 11025.0; // "1/8" at 120 beats per minute
constexpr int stepEvent = static_cast<int> (UiEventCode::sequencerStepChanged);
constexpr int stopEvent = static_cast<int> (UiEventCode::transportStoppedWhileFollowing);

// One step the editor heard of: the block it came in, and the step and module-8 note at its end.
struct StepStart
{
    long blockStart;
    int blockLength;
    int step;
    int module8Note;
};

class SequencerProcessorTest : public ::testing::Test
{
protected:
    std::unique_ptr<VordaAudioProcessor> processor = makeProcessor (sequencerSampleRate);
    ManualPlayHead playHead;
    long samplesRun = 0;
    int stopEvents = 0;

    void SetUp() override
    {
        processor->editorActive = true;
        setParameter (*processor, "voice8vco1mix", 0.0f);
        setParameter (*processor, "SequencerRate", 12.0f); // "1/8"
        for (int step = 1; step <= 8; ++step)
            setParameter (*processor, "Sequencer" + juce::String (step), 59.0f + step);
        run (*processor, 512, 512);
        takeUiEvents (*processor);
    }

    void useHostTransport()
    {
        playHead.sampleRate = sequencerSampleRate;
        processor->setPlayHead (&playHead);
    }

    void TearDown() override { processor->setPlayHead (nullptr); }

    // Renders in blocks and returns every step start the editor was told of, in order.
    std::vector<StepStart> runCollectingSteps (int numSamples, int blockSize)
    {
        std::vector<StepStart> starts;
        auto* module8 = processor->getVoiceModules()[7];
        run (*processor, numSamples, blockSize, processor->getPlayHead() != nullptr ? &playHead : nullptr,
             [&] (int start, int length)
             {
                 for (const auto code : takeUiEvents (*processor))
                 {
                     if (code == stepEvent)
                         starts.push_back ({samplesRun + start, length, processor->getSequencer().getCurrentStep(),
                                            module8->getNote()});
                     else if (code == stopEvent)
                         ++stopEvents;
                 }
             });
        samplesRun += numSamples;
        return starts;
    }

    static std::vector<long> gaps (const std::vector<StepStart>& starts)
    {
        std::vector<long> result;
        for (std::size_t i = 1; i < starts.size(); ++i)
            result.push_back (starts[i].blockStart - starts[i - 1].blockStart);
        return result;
    }
};

TEST_F (SequencerProcessorTest, StepsAreAnEighthNoteApartInEveryOrder)
{
    struct Case
    {
        int mode;
        std::vector<int> firstSteps; // empty: any order
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 0}},    {1, {7, 6, 5, 4, 3, 2, 1, 0, 7}},
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 7, 6}}, {3, {}},
        {4, {0, 1, 2, 3, 4, 5, 6, 7, 0}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (testCase.mode));
        processor = makeProcessor (sequencerSampleRate);
        SetUp();
        setParameter (*processor, "SequencerMode", static_cast<float> (testCase.mode));
        setParameter (*processor, "SequencerOn", 1.0f);

        // Blocks of one sample tell each step's start to the sample.
        const auto starts = runCollectingSteps (static_cast<int> (10.5 * eighthNoteSamples), 1);
        ASSERT_GE (starts.size(), 10u);
        for (const long gap : gaps (starts))
            EXPECT_NEAR (static_cast<double> (gap), eighthNoteSamples, 1.0);

        std::vector<int> steps;
        for (const auto& start : starts)
            steps.push_back (start.step);
        if (testCase.firstSteps.empty())
            EXPECT_GT (std::set<int> (steps.begin(), steps.end()).size(), 3u) << "random order plays varied steps";
        else
            EXPECT_TRUE (std::equal (testCase.firstSteps.begin(), testCase.firstSteps.end(), steps.begin()));
    }
}

TEST_F (SequencerProcessorTest, SwingLengthensOddStepsAndTheGateIsAShareOfTheStep)
{
    setParameter (*processor, "Sequencer2Swing", 0.75f); // odd steps 1.45, even steps 0.55
    setParameter (*processor, "Sequencer1Gate", 0.25f);
    setParameter (*processor, "Sequencer2Gate", 0.5f);
    run (*processor, 64 * 64, 64); // the gates glide to their new values, one ramp step a block
    setParameter (*processor, "SequencerOn", 1.0f);

    std::vector<long> noteStarts, noteEnds;
    auto* module8 = processor->getVoiceModules()[7];
    int lastNote = -1;
    long sample = 0;
    std::vector<StepStart> starts;
    // Switched on from rest, the first step starts once a step's time has passed.
    run (*processor, static_cast<int> (5.2 * eighthNoteSamples), 1, nullptr,
         [&] (int, int)
         {
             for (const auto code : takeUiEvents (*processor))
                 if (code == stepEvent)
                     starts.push_back ({sample, 1, processor->getSequencer().getCurrentStep(), module8->getNote()});
             const int note = module8->getNote();
             if (note != lastNote)
                 (note >= 0 ? noteStarts : noteEnds).push_back (sample);
             lastNote = note;
             ++sample;
         });

    ASSERT_GE (starts.size(), 4u);
    EXPECT_EQ (starts[0].step, 0);
    const auto stepGaps = gaps (starts);
    EXPECT_NEAR (stepGaps[0], 1.45 * eighthNoteSamples, 1.0);
    EXPECT_NEAR (stepGaps[1], 0.55 * eighthNoteSamples, 1.0);
    EXPECT_NEAR (stepGaps[2], 1.45 * eighthNoteSamples, 1.0);

    ASSERT_GE (noteEnds.size(), 2u);
    EXPECT_NEAR (noteEnds[0] - starts[0].blockStart, 0.25 * 1.45 * eighthNoteSamples, 1.5);
    EXPECT_NEAR (noteEnds[1] - starts[1].blockStart, 0.5 * 0.55 * eighthNoteSamples, 1.5);
}

TEST_F (SequencerProcessorTest, FollowsTheHostTransportThroughStartJumpAndStop)
{
    useHostTransport();
    setParameter (*processor, "SequencerDawSync", 1.0f);
    setParameter (*processor, "SequencerOn", 1.0f);
    run (*processor, 256, 256, &playHead); // stopped host: the sequencer waits
    takeUiEvents (*processor);

    for (const int blockSize : {1, 100, 512})
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        // Start from the song's beginning: each step starts in the block holding its eighth note.
        playHead.ppq = 0.0;
        playHead.playing = true;
        const long origin = samplesRun;
        auto starts = runCollectingSteps (static_cast<int> (4.5 * eighthNoteSamples), blockSize);
        ASSERT_EQ (starts.size(), 5u);
        for (std::size_t k = 0; k < starts.size(); ++k)
        {
            const double due = origin + static_cast<double> (k) * eighthNoteSamples;
            EXPECT_GE (due, starts[k].blockStart - 1.0) << "step " << k;
            EXPECT_LT (due, starts[k].blockStart + starts[k].blockLength + 1.0) << "step " << k;
            EXPECT_EQ (starts[k].step, static_cast<int> (k));
        }

        // A jump to the middle of step 5 of the third pass: nothing starts until step 6 is due.
        playHead.ppq = 10.25;
        const long jumped = samplesRun;
        starts = runCollectingSteps (static_cast<int> (1.2 * eighthNoteSamples), blockSize);
        ASSERT_EQ (starts.size(), 1u);
        EXPECT_EQ (starts[0].step, 5);
        const double due = jumped + 0.5 * eighthNoteSamples;
        EXPECT_GE (due, starts[0].blockStart - 1.0);
        EXPECT_LT (due, starts[0].blockStart + starts[0].blockLength + 1.0);

        // Stop: the editor hears it once, the notes end and no step starts.
        playHead.playing = false;
        stopEvents = 0;
        starts = runCollectingSteps (static_cast<int> (3.0 * eighthNoteSamples), blockSize);
        EXPECT_TRUE (starts.empty());
        EXPECT_EQ (stopEvents, 1);
        EXPECT_EQ (processor->getVoiceModules()[7]->getNote(), -1);
    }
}

TEST_F (SequencerProcessorTest, PlaysModuleEightAloneOrThroughTheAllocator)
{
    setParameter (*processor, "KeyboardVoiceMode", 0.0f); // polyphonic
    for (int n = 1; n <= 8; ++n)
        setParameter (*processor, "voice" + juce::String (n) + "vco1mix", 0.0f);

    // Module 8 alone: the keyboard keeps the other seven.
    setParameter (*processor, "SequencerOn", 1.0f);
    run (*processor, 512, 512);
    EXPECT_TRUE (processor->getAllocator().isLastVoiceReserved());
    const auto starts = runCollectingSteps (static_cast<int> (2.5 * eighthNoteSamples), 64);
    ASSERT_FALSE (starts.empty());
    for (int m = 0; m < 7; ++m)
        EXPECT_EQ (processor->getVoiceModules()[static_cast<std::size_t> (m)]->getNote(), -1) << "module " << m + 1;
    EXPECT_EQ (starts.back().module8Note, 59 + starts.back().step + 1);

    // Through the allocator: all eight modules are the allocator's again; cycling continuously, the
    // steps walk through the modules from the start module on.
    setParameter (*processor, "SequencerOn", 0.0f);
    setParameter (*processor, "KeyboardPolyCycle", 1.0f);
    setParameter (*processor, "SequencerOutput", 1.0f);
    setParameter (*processor, "SequencerStartKvo", 6.0f);
    run (*processor, 512, 512);
    setParameter (*processor, "SequencerOn", 1.0f);
    run (*processor, 1, 1);
    EXPECT_FALSE (processor->getAllocator().isLastVoiceReserved());

    std::vector<int> modulesInOrder;
    run (*processor, static_cast<int> (4.5 * eighthNoteSamples), 64, nullptr,
         [&] (int, int)
         {
             for (int m = 1; m <= 8; ++m)
                 if (processor->getVoiceModules()[static_cast<std::size_t> (m - 1)]->getNote() >= 0 &&
                     std::find (modulesInOrder.begin(), modulesInOrder.end(), m) == modulesInOrder.end())
                     modulesInOrder.push_back (m);
         });
    EXPECT_EQ (modulesInOrder, (std::vector<int>{6, 7, 8, 1, 2}));
}

TEST_F (SequencerProcessorTest, StepNotesStayInsideTheMidiRange)
{
    for (int step = 1; step <= 8; ++step)
        setParameter (*processor, "Sequencer" + juce::String (step), 127.0f - step);
    setParameter (*processor, "SequencerOctaves", 6.0f);
    setParameter (*processor, "SequencerScale", 1.0f); // C major, which rounds up for some notes
    setParameter (*processor, "SequencerRate", 15.0f); // "1/32": six passes in little time
    setParameter (*processor, "SequencerOn", 1.0f);

    const auto starts = runCollectingSteps (static_cast<int> (6 * 8 * eighthNoteSamples / 4) + 100, 32);
    ASSERT_GE (starts.size(), 48u);
    std::set<int> notes;
    for (const auto& start : starts)
    {
        EXPECT_GE (start.module8Note, 0);
        EXPECT_LE (start.module8Note, 127);
        notes.insert (start.module8Note);
    }
    EXPECT_GT (notes.size(), 4u);
}

TEST_F (SequencerProcessorTest, TransposedNotesStayInsideTheMidiRange)
{
    // Through the allocator the keys transpose the sequence by key - "SEQ Note 1": a low key with a
    // high first step pulls the notes below 0, a high key with a low first step pushes them past 127.
    struct Case
    {
        int key;
        float firstStep, otherSteps;
    };
    for (const auto& testCase : {Case{0, 127.0f, 10.0f}, Case{127, 0.0f, 120.0f}})
    {
        SCOPED_TRACE ("key " + std::to_string (testCase.key));
        processor = makeProcessor (sequencerSampleRate);
        SetUp();
        setParameter (*processor, "KeyboardVoiceMode", 0.0f);
        setParameter (*processor, "Sequencer1", testCase.firstStep);
        for (int step = 2; step <= 8; ++step)
            setParameter (*processor, "Sequencer" + juce::String (step), testCase.otherSteps);
        setParameter (*processor, "SequencerOctaves", 6.0f);
        setParameter (*processor, "SequencerRate", 15.0f);
        setParameter (*processor, "SequencerOutput", 1.0f);
        setParameter (*processor, "SequencerHold", 1.0f);
        setParameter (*processor, "SequencerOn", 1.0f);
        run (*processor, 512, 512);

        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer key;
        key.addEvent (juce::MidiMessage::noteOn (1, testCase.key, static_cast<juce::uint8> (100)), 0);
        processor->processBlock (buffer, key);

        std::set<int> notes;
        run (*processor, static_cast<int> (6 * 8 * eighthNoteSamples / 4), 32, nullptr,
             [&] (int, int)
             {
                 for (auto* module : processor->getVoiceModules())
                     if (module->getNote() != -1)
                         notes.insert (module->getNote());
             });
        ASSERT_FALSE (notes.empty());
        EXPECT_GE (*notes.begin(), 0);
        EXPECT_LE (*notes.rbegin(), 127);
    }
}

// Switching the sequencer on, a new key in hold mode 2 and a record press that sets the length all
// restart the sequence: the start step begins when the step running at that moment ends, not at once.
TEST_F (SequencerProcessorTest, ARestartBeginsTheStartStepWhenTheRunningStepEnds)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        bool restartBySwitchingOn; // otherwise by a key
    };
    const Case cases[] = {
        {"SEQ On switched off and on again", {}, true},
        {"a new key in hold mode 2", {{"SequencerOutput", 1.0f}, {"SequencerHold", 2.0f}}, false},
        {"a record press that sets the length", {{"SequencerOutput", 1.0f}, {"SequencerSet", 2.0f}}, false},
    };
    constexpr int blockSize = 32;

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        processor = makeProcessor (sequencerSampleRate);
        SetUp();
        setParameter (*processor, "SequencerStart", 3.0f);
        for (const auto& [id, value] : testCase.settings)
            setParameter (*processor, id, value);
        setParameter (*processor, "SequencerOn", 1.0f);

        // Well into a step: half a step after the latest step start.
        const auto running = runCollectingSteps (static_cast<int> (3 * eighthNoteSamples), blockSize);
        ASSERT_FALSE (running.empty());
        const long runningStepEnd = running.back().blockStart + static_cast<long> (eighthNoteSamples);
        const long halfWay = running.back().blockStart + static_cast<long> (eighthNoteSamples / 2);
        const int toHalfWay = static_cast<int> ((halfWay - samplesRun) / blockSize * blockSize);
        runCollectingSteps (toHalfWay, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        if (testCase.restartBySwitchingOn)
        {
            setParameter (*processor, "SequencerOn", 0.0f);
            processor->processBlock (buffer, midi);
            setParameter (*processor, "SequencerOn", 1.0f);
        }
        else
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 63, static_cast<juce::uint8> (100)), 0);
        }
        processor->processBlock (buffer, midi);
        auto restartBlockEvents = takeUiEvents (*processor);
        samplesRun += blockSize * (testCase.restartBySwitchingOn ? 2 : 1);
        EXPECT_EQ (std::count (restartBlockEvents.begin(), restartBlockEvents.end(), stepEvent), 0)
            << "the start step began at once";

        const auto after = runCollectingSteps (static_cast<int> (eighthNoteSamples), blockSize);
        ASSERT_FALSE (after.empty());
        EXPECT_EQ (after.front().step, 2) << "the start step";
        EXPECT_NEAR (static_cast<double> (after.front().blockStart), static_cast<double> (runningStepEnd),
                     2.0 * blockSize);
    }
}

TEST_F (SequencerProcessorTest, RunsWithoutTouchingTheHeap)
{
    if (!AllocationGuard::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    useHostTransport();
    setParameter (*processor, "KeyboardVoiceMode", 0.0f);
    setParameter (*processor, "SequencerOutput", 1.0f);
    setParameter (*processor, "SequencerMode", 4.0f); // chord: every step of the pass at once
    setParameter (*processor, "SequencerDawSync", 1.0f);
    setParameter (*processor, "SequencerOn", 1.0f);
    setParameter (*processor, "DelayBypass", 1.0f);
    setParameter (*processor, "DelaySync", 1.0f);
    playHead.playing = true;

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer keys;
    keys.addEvent (juce::MidiMessage::noteOn (1, 64, static_cast<juce::uint8> (100)), 10);
    juce::MidiBuffer empty;

    AllocationGuard guard;
    for (int block = 0; block < 200; ++block)
    {
        if (block == 60)
            playHead.ppq = 7.75; // a jump
        if (block == 90)
            playHead.bpm = 97.0; // a tempo change
        if (block == 120)
            playHead.playing = false;
        if (block == 150)
            playHead.playing = true;
        processor->processBlock (buffer, block == 30 ? keys : empty);
        playHead.advance (512);
    }
    EXPECT_EQ (guard.allocations(), 0u);
    guard.dismiss();
    EXPECT_GT (processor->uiEventQueue.size(), 0);
}
} // namespace
