// The keyboard's way to the voice modules through the processor, as a host drives it: the
// sequencer's reserved module 8 in every keyboard mode, the sustain pedal, a MIDI fuzz of notes,
// pedal and keyboard settings, and edit-mode switching while the audio thread renders.
#include "processor/VordaAudioProcessor.h"

#include "processor/ProcessorTestHost.h"

#include "engine/SimpleVoice.h"
#include "engine/vordavoice.h"
#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace vorda::test;

namespace
{
constexpr double processorSampleRate = 48000.0;
constexpr int blockSize = 256;

// The noise source is seeded before its rings are filled, so the rings hold the same noise in each
// run. The rate and block size are set before prepareToPlay, as a JUCE host does.
std::unique_ptr<VordaAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<VordaAudioProcessor>();
    processor->getNoiseSource().seed (99);
    processor->getNoiseSource().fillRings();
    processor->setRateAndBufferSizeDetails (processorSampleRate, blockSize);
    processor->prepareToPlay (processorSampleRate, blockSize);
    return processor;
}

juce::MidiMessage noteOn (int note)
{
    return juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100));
}
juce::MidiMessage noteOff (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}
// Controller 64 is the MIDI sustain pedal, where values from 64 up mean down and lower ones mean
// up.
juce::MidiMessage pedal (bool down)
{
    return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0);
}

// One block with the given events at the given positions; returns the left channel's peak.
float playBlock (VordaAudioProcessor& processor, const std::vector<std::pair<juce::MidiMessage, int>>& events = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Positions count samples from the start of this one block, so they run from 0 to 255.
    for (const auto& [message, position] : events)
        midi.addEvent (message, position);
    processor.processBlock (buffer, midi);
    return buffer.getMagnitude (0, 0, blockSize);
}

void playBlocks (VordaAudioProcessor& processor, int count)
{
    for (int i = 0; i < count; ++i)
        playBlock (processor);
}

// Modules are numbered from 1 as in the parameter names, so number 8 is index 7. The number is not
// checked and must lie between 1 and 8.
vordavoice& module (VordaAudioProcessor& processor, int number)
{
    return *processor.getVoiceModules()[static_cast<std::size_t> (number - 1)];
}
} // namespace

//==================================================================================================
// The sequencer's module 8

struct ReservedModuleCase
{
    // Becomes the test's name suffix, so it has to be unique and made of characters GoogleTest
    // accepts in names.
    const char* name;
    // The cases use 0 for polyphonic, 1 for mono and 2 for mono legato.
    float keyboardMode;
    float unison;
    float rotation;
    float split;
};

class ReservedModuleTest : public ::testing::TestWithParam<ReservedModuleCase>
{
};

// Plays overlapping key pairs, one block per step, and looks at the modules after each pair is
// released. Module 8 may hold the sequencer's own low notes, so the test tells the two sources
// apart by pitch: the lowest key is 84, and a note at or above it can only come from the keyboard.
TEST_P (ReservedModuleTest, KeyboardNotesNeverReachTheSequencersModule8)
{
    const auto& c = GetParam();
    auto processor = makeProcessor();
    makeAudible (*processor);
    setParameter (*processor, "KeyboardVoiceMode", c.keyboardMode);
    setParameter (*processor, "KeyboardUnison", c.unison);
    setParameter (*processor, "KeyboardPolyCycle", c.rotation);
    setParameter (*processor, "KeyboardSplit", c.split);
    setParameter (*processor, "SequencerOutput", 0.0f); // the sequencer plays module 8 itself
    setParameter (*processor, "SequencerOn", 1.0f);
    // Rendering a block lets the processor take up the settings, so the reservation can be checked
    // before the first key.
    playBlock (*processor);
    ASSERT_TRUE (processor->getAllocator().isLastVoiceReserved());

    // Keys far above the sequencer's steps (note 60), in both halves of a split, overlapping and
    // released in turn, with the pedal for part of the run.
    const int keys[] = {84, 88, 91, 96, 100, 103, 86, 93};
    // Guards against an empty pass: if the keyboard reached no module at all, module 8 would stay
    // clear of its notes too.
    bool keyboardReachedAModule = false;
    for (int round = 0; round < 3; ++round)
        for (int k : keys)
        {
            playBlock (*processor, {{noteOn (k), 17}});
            // The second key goes down while the first is still held. The pedal message is sent in
            // each pass, with the pedal down only in the middle round; the first pair of the last
            // round lifts it again.
            playBlock (*processor, {{noteOn (k + 1), 5}, {pedal (round == 1), 9}});
            playBlock (*processor, {{noteOff (k), 40}});
            playBlock (*processor, {{noteOff (k + 1), 3}});

            for (int n = 1; n <= 7; ++n)
                keyboardReachedAModule = keyboardReachedAModule || module (*processor, n).getNote() >= 84;
            ASSERT_LT (module (*processor, 8).getNote(), 84) << c.name << ", key " << k;
            // The pedal belongs to the keyboard, so it must not mark the sequencer's module as
            // held either.
            ASSERT_FALSE (module (*processor, 8).isSustainHeld()) << c.name;
        }
    EXPECT_TRUE (keyboardReachedAModule) << c.name;
}

// Covers polyphonic, mono and legato play, combined with unison, rotation and split in those cases
// where they change which modules a key is given.
INSTANTIATE_TEST_SUITE_P (KeyboardModes, ReservedModuleTest,
                          ::testing::Values (ReservedModuleCase{"poly", 0.0f, 0.0f, 0.0f, 0.0f},
                                             ReservedModuleCase{"polyUnison", 0.0f, 1.0f, 0.0f, 0.0f},
                                             ReservedModuleCase{"mono", 1.0f, 0.0f, 0.0f, 0.0f},
                                             ReservedModuleCase{"monoUnison", 1.0f, 1.0f, 0.0f, 0.0f},
                                             ReservedModuleCase{"monoRotating", 1.0f, 0.0f, 1.0f, 0.0f},
                                             ReservedModuleCase{"monoSplitRotating", 1.0f, 0.0f, 1.0f, 1.0f},
                                             ReservedModuleCase{"monoLegatoUnison", 2.0f, 1.0f, 0.0f, 0.0f},
                                             ReservedModuleCase{"monoLegatoSplitUnison", 2.0f, 1.0f, 0.0f, 1.0f}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ReservedModule, MonoUnisonPlaysTheOtherSevenModules)
{
    auto processor = makeProcessor();
    makeAudible (*processor);
    setParameter (*processor, "KeyboardVoiceMode", 1.0f);
    setParameter (*processor, "KeyboardUnison", 1.0f);
    setParameter (*processor, "SequencerOutput", 0.0f);
    setParameter (*processor, "SequencerOn", 1.0f);
    playBlock (*processor);

    // One key in unison has to land on all seven free modules within the block that carries it.
    playBlock (*processor, {{noteOn (90), 0}});
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ (module (*processor, n).getNote(), 90) << "module " << n;
    // The sequencer may be playing any step here, so the test only rules out the keyboard's note.
    EXPECT_NE (module (*processor, 8).getNote(), 90);
}

//==================================================================================================
// Sustain pedal

TEST (SustainPedal, LiftingThePedalFreesOnlyTheModulesWhoseKeysAreUp)
{
    auto processor = makeProcessor();
    makeAudible (*processor);
    setParameter (*processor, "KeyboardVoiceMode", 0.0f);
    playBlock (*processor);

    // The pedal goes down ahead of the notes. The three keys then take modules 1, 2 and 3 in the
    // order they are struck, which the checks below count on.
    playBlock (*processor, {{pedal (true), 0}, {noteOn (60), 10}, {noteOn (64), 20}, {noteOn (67), 30}});
    playBlock (*processor, {{noteOff (60), 5}, {noteOff (64), 6}});
    // Eight blocks are 2048 samples, about 43 ms, in which a wrongly released note would lose its
    // module.
    playBlocks (*processor, 8);
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE (module (*processor, n).hasNote()) << "held by the pedal: module " << n;

    playBlock (*processor, {{pedal (false), 0}});
    // Forty blocks, about 213 ms, leave time for the release to run out. A module gives up its
    // note first and turns idle once it has finished sounding, so both states are checked.
    playBlocks (*processor, 40);
    EXPECT_FALSE (module (*processor, 1).hasNote());
    EXPECT_FALSE (module (*processor, 2).hasNote());
    EXPECT_TRUE (module (*processor, 1).isIdle());
    EXPECT_TRUE (module (*processor, 2).isIdle());
    EXPECT_EQ (module (*processor, 3).getNote(), 67); // its key is still down
    EXPECT_FALSE (module (*processor, 3).isIdle());
    // Shows that the remaining note can still be heard, beyond what the module reports about
    // itself.
    EXPECT_GT (playBlock (*processor), 0.01f);

    // With the pedal up, a key release frees its module without any further event.
    playBlock (*processor, {{noteOff (67), 0}});
    playBlocks (*processor, 40);
    EXPECT_TRUE (module (*processor, 3).isIdle());
}

//==================================================================================================
// MIDI fuzz

class KeyboardFuzz : public ::testing::TestWithParam<unsigned int>
{
};

// Random notes, pedal moves and setting changes run for 1500 blocks, which is 8 seconds of sound.
// Then the note sources are shut off one after another and the modules get about a second to fall
// idle. Each block is also checked for heap use and for samples that are not finite.
TEST_P (KeyboardFuzz, EveryModuleIsIdleWithinASecondOfPedalUpAndAllNotesOffAndNothingAllocates)
{
    // The seed is the test parameter, so a failing run can be repeated by its number.
    std::mt19937 random (GetParam());
    auto chance = [&random] (double p) { return std::uniform_real_distribution<double> (0.0, 1.0) (random) < p; };
    auto pick = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };

    auto processor = makeProcessor();
    makeAudible (*processor);
    for (int n = 1; n <= 8; ++n)
    {
        // LFO on pitch and cutoff, so modulation runs through the whole fuzz.
        const auto voice = "voice" + juce::String (n);
        setParameter (*processor, voice + "vco1modsource", 2.0f);
        setParameter (*processor, voice + "vco1mod", 0.3f);
        setParameter (*processor, voice + "vcfmodsource", 2.0f);
        setParameter (*processor, voice + "vcfmoddepth", 0.8f);
        setParameter (*processor, voice + "lforate", 6.0f);
    }
    setParameter (*processor, "SequencerRate", 14.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    // Where allocation counting is off, the counts mean nothing and only the sound is checked.
    const bool guarded = AllocationGuard::isActive();

    // The ASSERT macros return from this lambda alone, not from the test, so the main loop has to
    // ask HasFatalFailure after each call.
    auto play = [&] (juce::MidiBuffer& midi)
    {
        {
            // The guard covers processBlock only. Setting parameters and filling the MIDI buffer
            // happen outside it and may allocate.
            AllocationGuard guard;
            processor->processBlock (buffer, midi);
            if (guarded)
            {
                ASSERT_EQ (guard.allocations() + guard.deallocations(), 0u);
            }
            guard.dismiss();
        }
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
    };

    for (int block = 0; block < 1500; ++block)
    {
        // The host's setting changes arrive between blocks.
        if (chance (0.01))
            setParameter (*processor, "KeyboardVoiceMode", static_cast<float> (pick (0, 2)));
        if (chance (0.01))
            setParameter (*processor, "KeyboardSplit", static_cast<float> (pick (0, 1)));
        // The split point stays between 48 and 72, inside the 36 to 96 range of the keys, so both
        // halves can receive notes.
        if (chance (0.005))
            setParameter (*processor, "KeyboardSplitPosition", static_cast<float> (pick (48, 72)));
        if (chance (0.005))
            setParameter (*processor, "KeyboardUnison", static_cast<float> (pick (0, 1)));
        if (chance (0.005))
            setParameter (*processor, "KeyboardPolyCycle", static_cast<float> (pick (0, 1)));
        if (chance (0.01))
            setParameter (*processor, "SequencerOn", static_cast<float> (pick (0, 1)));
        if (chance (0.01))
            setParameter (*processor, "SequencerOutput", static_cast<float> (pick (0, 1)));

        juce::MidiBuffer midi;
        const int events = pick (0, 4);
        for (int e = 0; e < events; ++e)
        {
            const int position = pick (0, blockSize - 1);
            // Out of 100 rolls, 45 strike a key, 45 release one, 8 move the pedal and 2 send
            // all-notes-off. Releases are drawn without regard to what is held, so keys are also
            // struck twice or released when they were not down.
            const int roll = pick (0, 99);
            if (roll < 45)
                midi.addEvent (noteOn (pick (36, 96)), position);
            else if (roll < 90)
                midi.addEvent (noteOff (pick (36, 96)), position);
            else if (roll < 98)
                midi.addEvent (pedal (chance (0.5)), position);
            else
                midi.addEvent (juce::MidiMessage::allNotesOff (1), position);
        }
        play (midi);
        if (HasFatalFailure())
            return;
    }

    // The sequencer is a note source of its own: stop it, then lift the pedal and send all-notes-off.
    setParameter (*processor, "SequencerOn", 0.0f);
    juce::MidiBuffer ending;
    // The pedal is lifted before all-notes-off, because a pedal still down could keep released
    // notes sounding.
    ending.addEvent (pedal (false), 3);
    ending.addEvent (juce::MidiMessage::allNotesOff (1), 7);
    play (ending);

    juce::MidiBuffer empty;
    // Whole-number division gives 48000 / 256 = 187 blocks, or 47872 samples, just under one
    // second.
    for (int block = 0; block < static_cast<int> (processorSampleRate) / blockSize; ++block)
        play (empty);

    for (int n = 1; n <= 8; ++n)
    {
        EXPECT_FALSE (module (*processor, n).hasNote()) << "module " << n;
        EXPECT_TRUE (module (*processor, n).isIdle()) << "module " << n;
    }
    // The buffer is shared by all the calls to play, so it now holds the last block rendered.
    EXPECT_LT (buffer.getMagnitude (0, 0, blockSize), 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Seeds, KeyboardFuzz, ::testing::Values (1u, 2u, 3u, 4u));

//==================================================================================================
// Edit mode from another thread

TEST (VoiceModulationConcurrency, EditModeSwitchesWhileTheAudioThreadRendersAndParametersMove)
{
    auto processor = makeProcessor();
    makeAudible (*processor);
    setParameter (*processor, "KeyboardVoiceMode", 0.0f);
    playBlock (*processor);

    // The only signal between the two threads besides the processor itself; the audio loop reads
    // it once per block.
    std::atomic<bool> stop{false};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer notes, none;
            notes.addEvent (noteOn (60), 0);
            notes.addEvent (noteOn (67), 10);
            notes.addEvent (noteOff (60), 200);
            notes.addEvent (noteOff (67), 250);
            // The four events are sent in one block out of eight, so notes start and end about
            // every 43 ms while the settings move.
            for (int block = 0; !stop.load(); ++block)
            {
                // A fresh copy for each block, since processBlock takes the buffer by reference
                // and may change it.
                juce::MidiBuffer midi (block % 8 == 0 ? notes : none);
                processor->processBlock (buffer, midi);
            }
        });

    // The message thread: edit mode, and module parameters that propagate through the link groups
    // in whatever mode is current.
    for (int i = 0; i < 600; ++i)
    {
        // Steps through modes 0, 1 and 2 while the two writes below aim at different modules: for
        // i = 0 the cutoff goes to module 1 and the LFO rate to module 4.
        setParameter (*processor, "EditMode", static_cast<float> (i % 3));
        setParameter (*processor, "voice" + juce::String (1 + i % 8) + "vcfcutoff",
                      0.3f + 0.001f * static_cast<float> (i % 500));
        setParameter (*processor, "voice" + juce::String (1 + (i + 3) % 8) + "lforate",
                      1.0f + static_cast<float> (i % 10));
    }

    stop.store (true);
    // The thread has to be finished before the checks read the modules, and a std::thread
    // destroyed while still joinable would end the program.
    joinWithinLimit (audio, "the audio thread");

    // The last pass, i = 599, already chose mode 2; setting it here keeps the checks independent
    // of the loop count.
    setParameter (*processor, "EditMode", 2.0f);
    for (auto* voice : processor->getVoiceModules())
    {
        EXPECT_EQ (voice->getEditMode(), 2);
        EXPECT_EQ (voice->getParameter (vordavoice::filterCutoff).getGroupMode(), 2);
        EXPECT_EQ (voice->getParameter (vordavoice::amplitude).getGroupMode(), 1); // levels never move together
    }
}
