/*
 * Drives a VordaAudioProcessor with MIDI messages the way a host does, block by block, and checks
 * which modules sound, at which sample, on which channel and with which parameter values. Most
 * tests take a prepared processor from makeProcessor, send events with play, let time pass with
 * playBlocks, and then read either the module states or the rendered left channel. Tests that
 * compare two renderings sample by sample rely on equally seeded processors that receive the same
 * number of blocks. The last two tests run processBlock on its own thread while another thread
 * changes controllers or holds the keyboard state.
 */
#include "processor/VordaAudioProcessor.h"

#include "engine/ParameterStateSync.h"
#include "processor/ProcessorTestHost.h"

#include "engine/vordavoice.h"
#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

using namespace vorda::test;

namespace
{
using Message = juce::MidiMessage;

// Processors fed MIDI buffers through processBlock, as a host does.
class MidiInputTest : public ::testing::Test
{
protected:
    // At this rate a block of 512 samples lasts about 10.7 ms, which gives the block counts in the
    // tests their meaning: 20 blocks are about 0.2 s, 60 about 0.64 s and 400 about 4.3 s.
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    static std::unique_ptr<VordaAudioProcessor> makeProcessor()
    {
        auto processor = std::make_unique<VordaAudioProcessor>();
        // Every processor gets the same seed, and the rings are filled after it, so that two
        // processors given the same input can be compared sample for sample. Without this the
        // exact comparisons through firstDifference would not hold.
        processor->getNoiseSource().seed (99);
        processor->getNoiseSource().fillRings();
        // Set before the preparation, as a restored state is: the first note hears them in full
        // rather than on their way from the defaults.
        makeAudible (*processor);
        setParameter (*processor, "KeyboardVoiceMode", 0.0f); // polyphonic
        // Calling prepareToPlay directly does not store the rate and block size in the JUCE base
        // class; a host's wrapper does that first, so the test does it here.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        // One empty block runs before the processor is handed out, so a test's own events never
        // fall into the very first block after preparation.
        play (*processor, {});
        return processor;
    }

    // One block with the given events at their positions; returns the left channel.
    static Signal play (VordaAudioProcessor& processor, std::initializer_list<std::pair<Message, int>> events)
    {
        // A MidiBuffer sorts its events by position and keeps those at the same position in the
        // order they were added, so the order inside the list matters for events that share a
        // position.
        juce::MidiBuffer midi;
        for (const auto& [message, position] : events)
            midi.addEvent (message, position);

        juce::AudioBuffer<float> buffer (2, blockSize);
        processor.processBlock (buffer, midi);
        return Signal (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    // Renders consecutive blocks without events and joins them into one signal of blocks times 512
    // samples. Tests use it both to record sound and simply to let releases and gliding parameters
    // finish.
    static Signal playBlocks (VordaAudioProcessor& processor, int blocks)
    {
        Signal out;
        for (int i = 0; i < blocks; ++i)
        {
            const auto block = play (processor, {});
            out.insert (out.end(), block.begin(), block.end());
        }
        return out;
    }

    // A module counts until it reports itself idle, whether or not its key is still down. Tests
    // that expect zero after a normal release therefore render many blocks before asking.
    static int soundingModules (VordaAudioProcessor& processor)
    {
        int sounding = 0;
        for (auto* module : processor.getVoiceModules())
            sounding += module->isIdle() ? 0 : 1;
        return sounding;
    }

    // The velocity is fixed at 100, and the step recording test expects exactly this number back
    // in the first step's velocity.
    static Message noteOn (int channel, int note)
    {
        return Message::noteOn (channel, note, static_cast<juce::uint8> (100));
    }
    static Message noteOff (int channel, int note) { return Message::noteOff (channel, note); }
};

// Returns the index of the first sample that is not bit-for-bit equal, or -1 when there is none.
// Only the common length is compared, so a mere difference in length also gives -1.
long firstDifference (const Signal& a, const Signal& b)
{
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return static_cast<long> (i);
    return -1;
}

// The absolute sample at which a release becomes audible is not known, only that it comes after
// the note-off. Moving the earlier note-off by 50 samples must move the point of difference by
// exactly 50, because any fixed delay cancels out in the subtraction.
TEST_F (MidiInputTest, NoteOffsTakeEffectAtTheirSamplePosition)
{
    // Two identical processors play the same note; their outputs part where the earlier release starts.
    auto releaseStart = [] (int offPosition, int laterOffPosition)
    {
        auto early = makeProcessor();
        auto late = makeProcessor();
        auto a = play (*early, {{noteOn (1, 60), 10}, {noteOff (1, 60), offPosition}});
        auto b = play (*late, {{noteOn (1, 60), 10}, {noteOff (1, 60), laterOffPosition}});
        // Four more blocks extend both signals to 2560 samples, so the difference is still found
        // if it first shows after the block that holds the note-offs.
        const auto restA = playBlocks (*early, 4);
        const auto restB = playBlocks (*late, 4);
        a.insert (a.end(), restA.begin(), restA.end());
        b.insert (b.end(), restB.begin(), restB.end());
        return firstDifference (a, b);
    };

    // Both calls use 400 as the later release, so only the earlier one decides where the signals
    // part. If note-offs were moved to a block boundary, each pair would be identical and the
    // result would be -1, which the assertion below catches.
    const long first = releaseStart (200, 400);
    const long second = releaseStart (250, 400);
    ASSERT_GT (first, 200);
    EXPECT_EQ (second - first, 50);
}

TEST_F (MidiInputTest, ANoteThatStartsAndEndsInsideOneBlockStillSounds)
{
    // The key is down for only 295 samples, about 6 ms, and both of its events are in the buffer
    // before rendering starts. Handling them all at once, instead of at their positions, could
    // lose the note.
    auto processor = makeProcessor();
    auto out = play (*processor, {{noteOn (1, 64), 5}, {noteOff (1, 64), 300}});
    const auto rest = playBlocks (*processor, 8);
    out.insert (out.end(), rest.begin(), rest.end());

    EXPECT_GT (peak (out), 0.01);
}

// Mono with "Continuous": each note moves on to the next module and the previous one is cut short
// (the fast release), so a mono line never rings on like a chord, whatever the release time.
TEST_F (MidiInputTest, MonoContinuousCutsThePreviousNoteShort)
{
    for (const bool previousKeyStillHeld : {true, false})
    {
        SCOPED_TRACE (previousKeyStillHeld ? "overlapping keys" : "detached keys");
        auto processor = makeProcessor();
        setParameter (*processor, "KeyboardVoiceMode", 1.0f); // mono
        setParameter (*processor, "KeyboardPolyCycle", 1.0f); // continuous
        for (int n = 1; n <= 8; ++n)
            setParameter (*processor, "voice" + juce::String (n) + "env1decay", 4.5f); // a release of seconds
        playBlocks (*processor, 60);

        play (*processor, {{noteOn (1, 60), 0}});
        // The first note sounds for about 0.2 s before the second arrives, so it is well under way
        // when it has to be cut.
        playBlocks (*processor, 20);
        if (previousKeyStillHeld)
            play (*processor, {{noteOn (1, 64), 0}});
        else
            play (*processor, {{noteOff (1, 60), 0}, {noteOn (1, 64), 100}});
        playBlocks (*processor, 20); // about 0.2 s

        // In this mode the first note lands on index 0 and the second on index 1. With a release
        // set to seconds, index 0 can only be idle after 0.2 s if the fast release was used.
        const auto modules = processor->getVoiceModules();
        EXPECT_TRUE (modules[0]->isIdle()) << "the previous note still sounds";
        EXPECT_FALSE (modules[1]->isIdle());
    }
}

// Note events at sample positions inside a block must come out as they would across blocks: the
// same MIDI at two block sizes gives every module the same sequence of starts and ends.
TEST_F (MidiInputTest, TheBlockSizeDoesNotChangeWhichModulePlaysWhat)
{
    struct Event
    {
        // Counted in samples from the start of the script, not of a block; the rendering loop
        // turns it into a position inside whichever block contains it.
        int time;
        Message message;
    };
    struct Script
    {
        const char* what;
        float keyboardMode;
        std::vector<Event> events;
    };

    // The times are chosen so that related events share a large block but not a small one. Samples
    // 1100 and 1200 both lie in the 512-sample block that starts at 1024, while with 32 samples
    // they fall into the blocks starting at 1088 and 1184.
    const std::vector<Script> scripts{
        {"poly: a key struck again in the block that released it",
         0.0f,
         {{0, noteOn (1, 60)}, {1100, noteOff (1, 60)}, {1200, noteOn (1, 60)}, {3000, noteOff (1, 60)}}},
        {"mono legato: a key released and another struck later in the same block",
         2.0f,
         {{0, noteOn (1, 60)}, {1100, noteOff (1, 60)}, {1200, noteOn (1, 64)}, {3000, noteOff (1, 64)}}},
        {"poly: chords with releases and new notes inside blocks",
         0.0f,
         {{0, noteOn (1, 48)},
          {10, noteOn (1, 52)},
          {1030, noteOff (1, 48)},
          {1090, noteOn (1, 55)},
          {1100, noteOff (1, 52)},
          {1130, noteOn (1, 48)},
          {2600, noteOff (1, 55)},
          {2610, noteOff (1, 48)}}},
    };

    // Each module's activity, start (true) and end (false), in the order it happened.
    auto activities = [] (const Script& script, int blockSize)
    {
        // The preparation is for 512 samples whatever size this lambda is given, so the run with
        // 32 renders blocks smaller than the prepared size.
        auto processor = makeProcessor();
        setParameter (*processor, "KeyboardVoiceMode", script.keyboardMode);
        playBlocks (*processor, 4);
        processor->editorActive = true;
        // The array is as large as the queue's capacity because popAll receives only a pointer and
        // cannot be told about a smaller limit.
        std::array<ModuleActivityEvent, LockFreeQueue<ModuleActivityEvent>::capacity> taken;
        // Empties the queue before the script starts, so nothing left from the warm-up blocks
        // enters the recorded sequences.
        processor->moduleActivityQueue.popAll (taken.data());

        std::array<std::vector<bool>, 8> perModule;
        juce::AudioBuffer<float> buffer (2, blockSize);
        // One second is rendered although the last event comes at sample 3000, which leaves the
        // released notes time to end and report it.
        for (int start = 0; start < 48000; start += blockSize)
        {
            juce::MidiBuffer midi;
            // The range includes its start and excludes its end, so an event on a boundary is sent
            // exactly once. An event at 1100 goes to position 76 of the block starting at 1024, or
            // to position 12 of the one starting at 1088.
            for (const auto& event : script.events)
                if (event.time >= start && event.time < start + blockSize)
                    midi.addEvent (event.message, event.time - start);
            processor->processBlock (buffer, midi);

            // The queue is drained after every block and only the order per module is kept. Block
            // numbers are left out on purpose, since they differ between the two sizes being
            // compared.
            const int count = processor->moduleActivityQueue.popAll (taken.data());
            for (int i = 0; i < count; ++i)
                perModule[(std::size_t)taken[(std::size_t)i].moduleIndex].push_back (taken[(std::size_t)i].active);
        }
        return perModule;
    };

    for (const auto& script : scripts)
    {
        SCOPED_TRACE (script.what);
        const auto small = activities (script, 32);
        const auto large = activities (script, 512);
        for (std::size_t module = 0; module < small.size(); ++module)
            EXPECT_EQ (small[module], large[module]) << "module " << module + 1;
    }
}

// The host's notes show on the on-screen keyboard (the message thread applies them) and do not
// come back from it as keys pressed a second time.
TEST_F (MidiInputTest, HostNotesShowOnTheOnScreenKeyboardAndPlayOnce)
{
    auto processor = makeProcessor();
    auto& keyboard = processor->getKeyboardState();

    play (*processor, {{noteOn (1, 60), 0}});
    EXPECT_FALSE (keyboard.isNoteOn (1, 60)) << "only the message thread touches the keyboard state";
    processor->getOnScreenKeyboard().showHostNotes();
    EXPECT_TRUE (keyboard.isNoteOn (1, 60));

    // If showing the note had sent it back as a pressed key, this block would start it on a second
    // module and the count would be 2.
    play (*processor, {});
    EXPECT_EQ (soundingModules (*processor), 1);

    play (*processor, {{noteOff (1, 60), 0}});
    processor->getOnScreenKeyboard().showHostNotes();
    EXPECT_FALSE (keyboard.isNoteOn (1, 60));

    // This note takes the opposite way from the ones above: it starts in the keyboard state and
    // has to reach a module, without any event in the host's buffer.
    keyboard.noteOn (1, 67, 0.5f); // a key clicked on the keyboard
    play (*processor, {});
    EXPECT_EQ (processor->getVoiceModules()[0]->getNote(), 67);
}

// The patch browser's audition note plays from the next block and ends with its note-off.
TEST_F (MidiInputTest, TheBrowsersAuditionNotePlaysUntilItsNoteOff)
{
    auto processor = makeProcessor();
    auto& audition = processor->getPatchManager().getAuditionKeyboard();
    audition.noteOn (1, 64, 0.5f);
    play (*processor, {});
    EXPECT_EQ (processor->getVoiceModules()[0]->getNote(), 64);
    EXPECT_EQ (soundingModules (*processor), 1);

    audition.noteOff (1, 64, 0.5f);
    // About 4.3 s, enough for the release after the note-off to end so that the module becomes
    // idle.
    playBlocks (*processor, 400);
    EXPECT_EQ (soundingModules (*processor), 0);
}

// Controller 64 is the sustain pedal, with 127 for down and 0 for up. The pedal goes down before
// the keys, both keys are let go, and a second later both modules must still sound.
TEST_F (MidiInputTest, SustainHoldsReleasedKeysUntilThePedalLifts)
{
    auto processor = makeProcessor();
    play (*processor, {{Message::controllerEvent (1, 64, 127), 0}, {noteOn (1, 60), 0}, {noteOn (1, 64), 0}});
    play (*processor, {{noteOff (1, 60), 0}, {noteOff (1, 64), 0}});
    playBlocks (*processor, 100);
    EXPECT_EQ (soundingModules (*processor), 2);

    // A third key is struck while the pedal is still down and stays held when the pedal lifts ten
    // samples later. Lifting must therefore end the two released notes and leave this one.
    play (*processor, {{noteOn (1, 67), 0}, {Message::controllerEvent (1, 64, 0), 10}});
    playBlocks (*processor, 400);
    EXPECT_EQ (soundingModules (*processor), 1) << "the held key keeps sounding, the released ones end";
}

// The bend range is set to 7 semitones, so full travel either way is 700 cents. Pitch wheel values
// run from 0 to 16383 with the centre at 8192, which makes the upward travel one step shorter;
// that is less than 0.1 cent here, far inside the tolerance.
TEST_F (MidiInputTest, PitchBendMovesByTheBendRange)
{
    auto frequencyWithBend = [] (int bend)
    {
        auto processor = makeProcessor();
        setParameter (*processor, "GlobalBendRange", 7.0f);
        play (*processor, {{noteOn (1, 57), 0}});
        play (*processor, {{Message::pitchWheel (1, bend), 0}});
        playBlocks (*processor, 20); // the bend glides to its target
        // Measures over 32768 samples, about 0.68 s. Note 57 is 220 Hz, and the bent pitches are
        // near 147 and 330 Hz, all inside the 50 to 2000 Hz passed here.
        return frequencyBySpectrum (playBlocks (*processor, 64), sampleRate, 50.0, 2000.0);
    };

    const double centre = frequencyWithBend (8192);
    EXPECT_NEAR (centsBetween (centre, 220.0), 0.0, 10.0);
    EXPECT_NEAR (centsBetween (frequencyWithBend (16383), centre), 700.0, 5.0);
    EXPECT_NEAR (centsBetween (frequencyWithBend (0), centre), -700.0, 5.0);
}

TEST_F (MidiInputTest, PressureReachesOnlyModulesOnItsChannel)
{
    auto renderWithPressure = [] (int pressureChannel)
    {
        auto processor = makeProcessor();
        setParameter (*processor, "voice1AmpPressureTrim", 1.0f);
        setParameter (*processor, "voice1PRESSUREDEST", 1.0f); // amplitude
        playBlocks (*processor, 60);
        // The first note goes to the first module even on channel 2, which is why the pressure
        // settings above are made for voice1.
        play (*processor, {{noteOn (2, 60), 0}});
        play (*processor, {{Message::channelPressureChange (pressureChannel, 127), 0}});
        return playBlocks (*processor, 20);
    };

    // The first rendering sends pressure on a channel where no module plays, the second on the
    // note's own channel. Their levels must differ, which proves that pressure is audible at all
    // with these settings.
    const auto untouched = renderWithPressure (3);
    const auto pressed = renderWithPressure (2);
    EXPECT_GT (std::abs (rms (pressed) - rms (untouched)), 1.0e-4);

    // The module played on channel 2; pressure on channel 3 must leave it exactly as it was.
    auto processor = makeProcessor();
    setParameter (*processor, "voice1AmpPressureTrim", 1.0f);
    setParameter (*processor, "voice1PRESSUREDEST", 1.0f);
    playBlocks (*processor, 60);
    play (*processor, {{noteOn (2, 60), 0}});
    // An empty block stands in for the one that carried the pressure message, so both renderings
    // have the same length of history and can be compared exactly.
    play (*processor, {});
    EXPECT_EQ (firstDifference (playBlocks (*processor, 20), untouched), -1);
}

TEST_F (MidiInputTest, TheStandaloneProgramListensToItsChosenChannelOnly)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        int noteChannel;
        bool sounds;
    };
    const Case cases[] = {{juce::AudioProcessor::wrapperType_Standalone, 1, false},
                          {juce::AudioProcessor::wrapperType_Standalone, 2, true},
                          {juce::AudioProcessor::wrapperType_VST3, 1, true}};

    for (const auto& c : cases)
    {
        // The wrapper type is taken over when a processor is constructed, so it has to be set
        // before makeProcessor and put back afterwards, or processors made later on this thread
        // would inherit it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        auto processor = makeProcessor();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        processor->getUserSettings().setProperty ("activeMidiChannel", 2, nullptr);
        // The new channel gets a block of its own before the note, because a change of channel
        // also silences the voices.
        play (*processor, {});
        // The clock message carries no channel, so the channel filter also meets a message that it
        // cannot match against a number.
        play (*processor, {{noteOn (c.noteChannel, 60), 0}, {Message::midiClock(), 3}});
        EXPECT_EQ (soundingModules (*processor) > 0, c.sounds)
            << "wrapper " << c.wrapper << ", channel " << c.noteChannel;
    }
}

TEST_F (MidiInputTest, AStoredChannelOutsideOneToSixteenListensToEveryChannel)
{
    // These values lie on both sides of the valid range, and none equals the note's channel 5. The
    // standalone wrapper is used because it is the one that filters by the stored channel.
    for (const int stored : {-1, 17, 23})
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto processor = makeProcessor();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        processor->getUserSettings().setProperty ("activeMidiChannel", stored, nullptr);
        play (*processor, {});
        play (*processor, {{noteOn (5, 60), 0}});
        EXPECT_GT (soundingModules (*processor), 0) << "stored channel " << stored;
    }
}

TEST_F (MidiInputTest, ChangingTheMidiChannelSilencesEveryVoice)
{
    auto processor = makeProcessor();
    play (*processor, {{noteOn (1, 60), 0}, {noteOn (1, 63), 0}});
    ASSERT_EQ (soundingModules (*processor), 2);

    processor->getUserSettings().setProperty ("activeMidiChannel", 5, nullptr);
    // A single block of about 10.7 ms is all the voices get, so they have to be cut off rather
    // than released normally.
    play (*processor, {});
    EXPECT_EQ (soundingModules (*processor), 0);
}

// A host opens another instance while this one plays, and an editor announces every setting again
// when it opens: neither is a change of setting, and the held note plays on exactly as in a twin
// instance that saw neither.
TEST_F (MidiInputTest, ANewInstanceOrASettingAnnouncedAgainLeavesHeldNotesAlone)
{
    auto subject = makeProcessor();
    auto twin = makeProcessor();
    for (auto* processor : {subject.get(), twin.get()})
    {
        // Setting the same properties on both keeps the twins alike and makes sure that the
        // announcement loop below has at least these two to repeat.
        processor->getUserSettings().setProperty ("filterTracking", true, nullptr);
        processor->getUserSettings().setProperty ("legatoPortamentoState", true, nullptr);
        play (*processor, {{noteOn (1, 60), 0}});
        playBlocks (*processor, 10);
    }

    {
        // The other instance is created, plays a note and is destroyed within this scope, so the
        // comparison that follows covers the effect of its whole life on the subject.
        auto other = makeProcessor();
        play (*other, {{noteOn (1, 64), 0}});
    }
    const auto afterNewInstance = playBlocks (*subject, 4);
    const auto twinFirst = playBlocks (*twin, 4);

    auto& settings = subject->getUserSettings();
    // Calls the tree's listeners as if each property had changed, while the values stay the same.
    // A listener that reacts without comparing old and new would disturb the held note.
    for (int i = 0; i < settings.getNumProperties(); ++i)
        settings.sendPropertyChangeMessage (settings.getPropertyName (i));
    const auto afterAnnouncement = playBlocks (*subject, 4);
    const auto twinSecond = playBlocks (*twin, 4);

    // Two silent signals would also be equal, so the note must be shown to sound before the
    // comparisons mean anything.
    ASSERT_GT (rms (twinFirst), 1.0e-3);
    EXPECT_EQ (soundingModules (*subject), 1);
    EXPECT_EQ (firstDifference (afterNewInstance, twinFirst), -1);
    EXPECT_EQ (firstDifference (afterAnnouncement, twinSecond), -1);
}

TEST_F (MidiInputTest, ControllerOneTwentyThreeReleasesEverything)
{
    auto processor = makeProcessor();
    play (*processor, {{noteOn (1, 60), 0}, {noteOn (3, 64), 0}});
    // The message goes out on channel 4 while the notes were played on 1 and 3, so it has to
    // release modules on channels other than its own.
    play (*processor, {{Message::allNotesOff (4), 0}});
    playBlocks (*processor, 400);
    EXPECT_EQ (soundingModules (*processor), 0);
}

TEST_F (MidiInputTest, AMappedControllerMovesItsModuleParameterOnlyFromThatModulesChannel)
{
    auto processor = makeProcessor();
    auto& handler = processor->getMidiCCHandler();
    // Ties controller 74 to the parameter; the module that the parameter belongs to decides which
    // channel is listened to.
    handler.assignController ("voice3vcfcutoff", {74, processor->getParameterState().getParameter ("voice3vcfcutoff")});
    setParameter (*processor, "voice3vcfcutoff", 0.2f);

    // Three notes on channel 1 reach modules 1 to 3.
    play (*processor, {{noteOn (1, 60), 0}, {noteOn (1, 64), 0}, {noteOn (1, 67), 0}});

    play (*processor, {{Message::controllerEvent (2, 74, 127), 0}});
    EXPECT_NEAR (plainValue (*processor, "voice3vcfcutoff"), 0.2f, 1.0e-3) << "wrong channel";

    // Module 3 last played on channel 1, so the same message now gets through, and the
    // controller's top value 127 becomes the parameter's 1.0.
    play (*processor, {{Message::controllerEvent (1, 74, 127), 0}});
    EXPECT_NEAR (plainValue (*processor, "voice3vcfcutoff"), 1.0f, 1.0e-3);
}

TEST_F (MidiInputTest, ALockedModuleKeepsItsSettingsWhileTheGroupFollowsAChange)
{
    auto processor = makeProcessor();
    auto& locks = processor->getPerInstanceState();
    ASSERT_EQ (locks.getNumChildren(), 8);
    // The tree has one child per module in order, with ids written as the text "1" to "8" and all
    // unlocked at first. Index 2 is therefore module 3, as in the lookups below.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (locks.getChild (i).getProperty ("id").toString(), juce::String (i + 1));
        EXPECT_EQ (static_cast<int> (locks.getChild (i).getProperty ("lock")), 0);
    }

    locks.getChildWithProperty ("id", "3").setProperty ("lock", 1, nullptr);
    // The lock is set in the tree on this thread, and a block is rendered before the module is
    // asked about it.
    play (*processor, {});
    ASSERT_TRUE (processor->getVoiceModules()[2]->isLocked());

    setParameter (*processor, "EditMode", 0.0f); // group editing
    setParameter (*processor, "voice1vcfcutoff", 0.3f);
    // The cutoff needs these blocks to reach its new value, since the check allows a difference of
    // only 0.0001.
    playBlocks (*processor, 60);

    for (auto* module : processor->getVoiceModules())
    {
        const float cutoff = module->getParameter (vordavoice::filterCutoff).getValue();
        if (module->getModuleNumber() == 3)
            EXPECT_NEAR (cutoff, 1.0f, 1.0e-4);
        else
            EXPECT_NEAR (cutoff, 0.3f, 1.0e-4) << "module " << module->getModuleNumber();
    }
}

TEST_F (MidiInputTest, ARestoredLockTreeLocksItsModulesAgain)
{
    auto processor = makeProcessor();
    // createCopy makes an independent tree, so setting locks in it does not touch the processor.
    // They can only reach the modules through setPerInstanceState.
    auto restored = processor->getPerInstanceState().createCopy();
    restored.getChildWithProperty ("id", "2").setProperty ("lock", 1, nullptr);
    restored.getChildWithProperty ("id", "5").setProperty ("lock", 1, nullptr);

    processor->setPerInstanceState (restored);
    play (*processor, {});

    for (auto* module : processor->getVoiceModules())
        EXPECT_EQ (module->isLocked(), module->getModuleNumber() == 2 || module->getModuleNumber() == 5);
}

// The module's "Lock" host parameter drives the same engine lock and is queued again by every
// prepareToPlay: it follows the lock tree, undo included, and never holds an undo step of its own.
TEST_F (MidiInputTest, TheLockParameterFollowsTheLockTreeThroughPreparationAndUndo)
{
    auto processor = makeProcessor();
    auto* undo = processor->getParameterState().undoManager;
    ASSERT_NE (undo, nullptr);
    auto& lockParameter = hostParameter (*processor, "voice3lock");
    auto module3 = [&processor] { return processor->getVoiceModules()[2]->isLocked(); };

    // The lock becomes an undo step of its own, separate from the cutoff change later, so each
    // undo call takes back exactly one of them.
    undo->beginNewTransaction();
    processor->getPerInstanceState().getChildWithProperty ("id", "3").setProperty ("lock", 1, undo);
    EXPECT_EQ (lockParameter.getValue(), 1.0f);
    // Preparing queues the lock parameter's value again. If that value had stayed at 0 while the
    // tree said 1, the module would be unlocked here.
    processor->prepareToPlay (sampleRate, blockSize);
    play (*processor, {});
    EXPECT_TRUE (module3());

    // A later step, undone, leaves the lock where it is.
    undo->beginNewTransaction();
    ParameterStateSync::setPlainValue (processor->getParameterState(), "voice1vcfcutoff", 0.2f, undo);
    ASSERT_TRUE (undo->undo());
    play (*processor, {});
    EXPECT_TRUE (module3());
    EXPECT_EQ (lockParameter.getValue(), 1.0f);

    // The second undo must reach the lock step itself. Had the lock parameter recorded a step of
    // its own, this call could take that back instead and the tree would stay locked.
    ASSERT_TRUE (undo->undo());
    processor->prepareToPlay (sampleRate, blockSize);
    play (*processor, {});
    EXPECT_FALSE (module3());
    EXPECT_EQ (lockParameter.getValue(), 0.0f);
}

TEST_F (MidiInputTest, KeysGoToTheSequencerWhileItPlaysThroughTheAllocator)
{
    auto processor = makeProcessor();
    setParameter (*processor, "SequencerOutput", 1.0f); // through the allocator
    setParameter (*processor, "SequencerHold", 1.0f);   // the last key transposes
    setParameter (*processor, "SequencerOn", 1.0f);
    playBlocks (*processor, 2);

    // Press and release come in separate blocks, so the key is really up when the transposing key
    // is read.
    play (*processor, {{noteOn (1, 65), 0}});
    play (*processor, {{noteOff (1, 65), 0}});
    EXPECT_EQ (processor->getTransposeKey(), 65) << "hold mode 1 keeps the key after release";

    setParameter (*processor, "SequencerHold", 2.0f); // play only while a key is held
    playBlocks (*processor, 2);
    play (*processor, {{noteOn (1, 62), 0}});
    EXPECT_EQ (processor->getTransposeKey(), 62);
    play (*processor, {{noteOff (1, 62), 0}});
    // With hold mode 2 the release clears the key, and -1 stands for no key.
    EXPECT_EQ (processor->getTransposeKey(), -1);
}

TEST_F (MidiInputTest, StepRecordingWithLengthWritesHeldKeysIntoConsecutiveSteps)
{
    auto processor = makeProcessor();
    setParameter (*processor, "SequencerOutput", 1.0f);
    setParameter (*processor, "SequencerOn", 1.0f);
    setParameter (*processor, "SequencerSet", 2.0f); // record, the held keys set the length
    playBlocks (*processor, 2);

    // The keys are struck one sample apart and all stay held. Three held keys give a length of 3,
    // and they fill steps 1 to 3 in the order they were pressed: 50, 55, 59.
    play (*processor, {{noteOn (1, 50), 0}, {noteOn (1, 55), 1}, {noteOn (1, 59), 2}});
    playBlocks (*processor, 2);

    EXPECT_EQ (processor->getSequencer().getLength(), 3);
    EXPECT_NEAR (plainValue (*processor, "Sequencer1"), 50.0f, 0.5f);
    EXPECT_NEAR (plainValue (*processor, "Sequencer2"), 55.0f, 0.5f);
    EXPECT_NEAR (plainValue (*processor, "Sequencer3"), 59.0f, 0.5f);
    EXPECT_NEAR (plainValue (*processor, "Sequencer1Velo"), 100.0f, 0.5f);
}

TEST_F (MidiInputTest, NothingOnTheMidiPathTouchesTheHeap)
{
    if (!AllocationGuard::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    auto processor = makeProcessor();
    processor->getMidiCCHandler().assignController (
        "voice2vcfcutoff", {21, processor->getParameterState().getParameter ("voice2vcfcutoff")});

    // The events cover notes, the pedal, bend, both kinds of pressure, a mapped controller and the
    // release of all notes. Controller 21 comes on channel 2, where note 62 has just started on
    // the second module, so the mapping to voice2 is really used.
    juce::MidiBuffer events;
    events.addEvent (noteOn (1, 60), 0);
    events.addEvent (noteOn (2, 62), 3);
    events.addEvent (Message::controllerEvent (1, 64, 127), 5);
    events.addEvent (Message::pitchWheel (1, 12000), 7);
    events.addEvent (Message::channelPressureChange (2, 90), 9);
    events.addEvent (Message::aftertouchChange (1, 60, 70), 11);
    events.addEvent (Message::controllerEvent (2, 21, 40), 13);
    events.addEvent (noteOff (1, 60), 100);
    events.addEvent (Message::controllerEvent (1, 64, 0), 200);
    events.addEvent (Message::allNotesOff (1), 400);

    juce::AudioBuffer<float> buffer (2, blockSize);
    // processBlock may change the MidiBuffer it is given, so each of the eight blocks gets its own
    // copy, made before the guard starts.
    std::vector<juce::MidiBuffer> blocks (8, events);
    processor->setMidiLearnActive (true);
    juce::MidiBuffer learning;
    learning.addEvent (Message::controllerEvent (1, 30, 10), 0);

    // Declared last for two reasons: everything that allocates is built above it, and it is
    // destroyed first, before the buffers and the processor give their memory back.
    AllocationGuard guard;
    for (auto& block : blocks)
        processor->processBlock (buffer, block);
    processor->processBlock (buffer, learning);
}
} // namespace

// The audio thread plays and learns controllers while the message thread switches learning and
// reassigns controllers.
TEST (MidiInputConcurrency, LearningWhilePlayingKeepsBothThreadsApart)
{
    auto processor = std::make_unique<VordaAudioProcessor>();
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    auto* cutoff = processor->getParameterState().getParameter ("voice1vcfcutoff");

    std::atomic<bool> running{true};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            // Runs as fast as it can for 400 blocks and then ends the other thread's loop through
            // running. The number of rounds over there depends on how long this takes.
            for (int block = 0; block < 400; ++block)
            {
                midi.clear();
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + block % 8, block % 128), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, static_cast<juce::uint8> (90)), 1);
                // Releases the note struck twelve blocks earlier: block 12 starts note 60 and ends
                // note 48 from block 0. About twelve keys are thus down at a time, more than the
                // eight modules can play.
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block + 12) % 24), 2);
                processor->processBlock (buffer, midi);
            }
            running = false;
        });

    auto& handler = processor->getMidiCCHandler();
    // Learning is switched on and off by turns while the mapping moves through controllers 20 to
    // 27, the same ones the audio thread is sending, so both threads keep meeting at the same
    // entries.
    for (int round = 0; running; ++round)
    {
        processor->setMidiLearnActive (round % 2 == 0);
        processor->setMidiLearnTarget (cutoff, nullptr);
        handler.learnController (20 + round % 8);
        handler.assignController ("voice1vcfcutoff", {20 + (round + 3) % 8, cutoff});
    }

    // The loop above ends only when the audio thread has finished its blocks, so this wait is
    // short. The join has to come before the processor is destroyed.
    joinWithinLimit (audio, "the audio thread");
    processor->setMidiLearnActive (false);
    // No value is checked, because the outcome depends on timing; the test passes when both
    // threads get through.
    SUCCEED();
}

namespace
{
// Holds the on-screen keyboard's state busy from another thread, the way a slow drawing of the
// keyboard would: its listener is called with the state's own lock held.
struct KeyboardHeldBusy : juce::MidiKeyboardState::Listener
{
    // The first event tells the test that the state's lock is now held, the second lets the
    // callback return and so gives the lock back.
    juce::WaitableEvent inside, release;
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override
    {
        inside.signal();
        // Held until the test lets go, however long the audio thread would wait (the limit only ends a
        // test that failed before letting go).
        release.wait (vorda::test::waitLimitMilliseconds);
    }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}
};
} // namespace

// The on-screen keyboard's keys reach the audio thread through a lock-free queue: a block is
// rendered while the keyboard state is busy, and the key plays in the next block.
TEST (OnScreenKeyboardConcurrency, TheAudioThreadNeverWaitsForTheKeyboardState)
{
    auto processor = std::make_unique<VordaAudioProcessor>();
    processor->setRateAndBufferSizeDetails (48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    makeAudible (*processor);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    KeyboardHeldBusy busy;
    auto& keyboard = processor->getKeyboardState();
    keyboard.addListener (&busy);
    // The call blocks inside the listener until release is signalled, so it needs a thread of its
    // own.
    std::thread editor ([&] { keyboard.noteOn (1, 60, 0.8f); });
    // Rendering may only start once the lock is certainly held; otherwise the block could be done
    // before the state is busy and the test would prove nothing.
    ASSERT_TRUE (busy.inside.wait (vorda::test::waitLimitMilliseconds)) << "the keyboard state never became busy";

    juce::WaitableEvent rendered;
    std::thread audio (
        [&]
        {
            // This thread has its own buffers, so the keyboard state is the only thing it could be
            // made to wait for here.
            juce::AudioBuffer<float> audioBuffer (2, 256);
            juce::MidiBuffer audioMidi;
            processor->processBlock (audioBuffer, audioMidi);
            rendered.signal();
        });

    // The keyboard state stays busy until the block is done: an audio thread that waited for it
    // would never finish, and the limit only turns that hang into a failure.
    EXPECT_TRUE (rendered.wait (vorda::test::waitLimitMilliseconds))
        << "the audio thread waited for the keyboard state";

    // The editor's thread can only finish after this signal, so it has to come before the joins.
    busy.release.signal();
    joinWithinLimit (editor, "the editor's thread");
    joinWithinLimit (audio, "the audio thread");
    // The listener is destroyed before the processor, as it was declared later, so the keyboard
    // must forget it first.
    keyboard.removeListener (&busy);

    processor->processBlock (buffer, midi);
    int sounding = 0;
    for (auto* module : processor->getVoiceModules())
        sounding += module->getNote() == 60 ? 1 : 0;
    // The voice mode is not set in this test, so it asks for at least one module on note 60 rather
    // than exactly one.
    EXPECT_GE (sounding, 1) << "the key pressed on the on-screen keyboard plays";
}
