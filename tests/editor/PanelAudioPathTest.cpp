/*
 * Clicks module lamps in the editor and checks what the processor's note allocator and audio
 * callback make of it. A click yields two UI MIDI messages and, in cycling mono mode, a start
 * position for the allocator that shows once a later block has run. The tests therefore set the
 * keyboard mode, click, and play a key before they read the start. The last two tests run blocks
 * under a heap guard between panel edits, and on a second thread while lamps are clicked.
 */
#include "EditorTestRig.h"

#include "engine/SimpleVoice.h"
#include "engine/vordavoice.h"
#include "support/AllocationGuard.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using vorda::test::EditorTestRig;
using vorda::test::mouseEvent;

class LampAllocatorTest : public ::testing::Test
{
protected:
    EditorTestRig rig;
    juce::AudioBuffer<float> buffer{2, 256};

    void render (juce::MidiBuffer& midi) { rig.processor->processBlock (buffer, midi); }
    void render()
    {
        juce::MidiBuffer none;
        render (none);
    }

    void keyboardMode (int polyCycle, int voiceMode, bool split = false)
    {
        rig.set ("KeyboardPolyCycle", static_cast<float> (polyCycle));
        rig.set ("KeyboardVoiceMode", static_cast<float> (voiceMode));
        rig.set ("KeyboardSplit", split ? 1.0f : 0.0f);
        render(); // the allocator takes its settings at the next block
    }

    // Renders no block, so a caller can look at what the click left behind before the audio side
    // has run.
    void clickLamp (int moduleNumber)
    {
        auto& lamp = rig.front (moduleNumber).activityLed;
        lamp.mouseDown (mouseEvent (lamp, {5.0f, 5.0f}));
        lamp.mouseUp (mouseEvent (lamp, {5.0f, 5.0f}));
    }

    void playKey (int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
        render (midi);
    }

    // Module numbers count from 1 and the container from 0, so module 8 is element 7. Passing 0
    // would turn into a huge unsigned index.
    vordavoice& voiceModule (int moduleNumber)
    {
        return *rig.processor->getVoiceModules()[static_cast<std::size_t> (moduleNumber - 1)];
    }
};

TEST_F (LampAllocatorTest, LampPressMakesTheNextKeyStartAtItsModuleInCyclingMonoMode)
{
    keyboardMode (0, 1);
    rig.set ("Sequencer2", 64.0f);
    clickLamp (2);

    // The lamp's note comes from Sequencer2, set to 64 above, and differs from key 50 played
    // below, so the two cannot be confused.
    const auto notes = vorda::test::takeUiMidi (*rig.processor);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].moduleNumber, 2);
    EXPECT_TRUE (notes[0].message.isNoteOn());
    EXPECT_EQ (notes[0].message.getNoteNumber(), 64);

    playKey (50);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ (voiceModule (n).hasNote(), n == 2) << "module " << n;
}

TEST_F (LampAllocatorTest, WithTheSplitTheLampPlacesTheStartOfItsOwnHalf)
{
    keyboardMode (0, 1, true);
    clickLamp (6);
    playKey (40);
    // A start counts from 0 within its half: lamp 6 gives 6 - 5 = 1 in modules 5 to 8, and lamp 3
    // below gives 3 - 1 = 2 in modules 1 to 4.
    EXPECT_EQ (rig.processor->getAllocator().getUpperStart(), 1);

    clickLamp (3);
    playKey (40);
    EXPECT_EQ (rig.processor->getAllocator().getLowerStart(), 2);
}

TEST_F (LampAllocatorTest, InAnyOtherKeyboardModeTheLampOnlySoundsItsNote)
{
    for (auto [polyCycle, voiceMode] : {std::pair{1, 1}, {0, 0}, {0, 2}})
    {
        keyboardMode (polyCycle, voiceMode);
        clickLamp (4);
        // -1 stands for no request. No block runs between the click and this check, so a request
        // left by the click would still be visible.
        EXPECT_EQ (rig.processor->getAllocator().getRequestedCyclePosition(), -1);
        EXPECT_EQ (vorda::test::takeUiMidi (*rig.processor).size(), 2u);
    }
}

TEST_F (LampAllocatorTest, ProcessBlockAllocatesNothingWhilePanelsAreEditedLockedFlippedAndAuditioned)
{
    keyboardMode (0, 1);
    rig.setEditMode (0);
    juce::MidiBuffer midi;
    render (midi); // warm-up

    // The order matters: module 7 is locked between the press and release of its lamp, and module
    // 4 stays locked until the last action, so blocks also run in those in-between states.
    const std::function<void()> actions[] = {
        [this] { EditorTestRig::turn (rig.front (3).vcfCutoffKnob, 0.3f); },
        [this] { EditorTestRig::turn (rig.rear (5).pressureAmountKnob, -0.4f); },
        [this] { rig.module (4).setModuleLocked (1.0f); },
        [this] { EditorTestRig::turn (rig.front (1).vcfResonanceKnob, 0.8f); },
        [this]
        {
            auto& corner = rig.module (6).flipButton;
            corner.mouseDown (mouseEvent (corner, {30.0f, 30.0f}));
            corner.mouseUp (mouseEvent (corner, {30.0f, 30.0f}));
            vorda::test::runMessageLoop (20);
        },
        [this] {
            rig.front (2).activityLed.mouseDown (mouseEvent (rig.front (2).activityLed, {5.0f, 5.0f}));
        },
        [this] {
            rig.front (2).activityLed.mouseUp (mouseEvent (rig.front (2).activityLed, {5.0f, 5.0f}));
        },
        [this] {
            rig.rear (7).activityLed.mouseDown (mouseEvent (rig.rear (7).activityLed, {5.0f, 5.0f}));
        },
        [this] { rig.module (7).setModuleLocked (1.0f); },
        [this] {
            rig.rear (7).activityLed.mouseUp (mouseEvent (rig.rear (7).activityLed, {5.0f, 5.0f}));
        },
        [this] { rig.module (4).setModuleLocked (0.0f); },
    };

    for (const auto& action : actions)
    {
        action();
        // The guard covers just the audio callback; the edit before it runs outside and may
        // allocate freely.
        EXPECT_NO_HEAP_USE (render (midi));
    }
    // Shows that the corner click really flipped the module, so the flip was part of what the
    // guard measured.
    EXPECT_TRUE (rig.module (6).isFlipped());
}

// The lamp's start request crosses from the message thread to the audio thread.
class LampAllocatorConcurrencyTest : public LampAllocatorTest
{
};

TEST_F (LampAllocatorConcurrencyTest, StartRequestsReachTheAudioThreadWhileItPlays)
{
    keyboardMode (0, 1, true);
    std::atomic<bool> playing{true};
    // Until the join, processBlock belongs to this thread alone, so the test thread must not
    // render. Nor may it return early, because destroying a joinable std::thread ends the program.
    std::thread audio (
        [this, &playing]
        {
            juce::AudioBuffer<float> audioBuffer (2, 64);
            int note = 30;
            while (playing.load())
            {
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (90)), 0);
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 32);
                rig.processor->processBlock (audioBuffer, midi);
                note = note == 90 ? 30 : note + 1;
            }
        });

    for (int round = 0; round < 200; ++round)
        clickLamp (1 + round % 8);

    playing.store (false);
    vorda::test::joinWithinLimit (audio, "the audio thread");

    // After the last lamp (module 8, upper half) and one more key, the upper half starts at module 8.
    clickLamp (8);
    playKey (40);
    EXPECT_EQ (rig.processor->getAllocator().getUpperStart(), 3);
}
} // namespace
