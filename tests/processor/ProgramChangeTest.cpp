// MIDI program changes play the program-change slots: the audio thread only posts the number, the
// message thread loads the slot's patch through the patch manager, with no editor open.
#include "processor/VordaAudioProcessor.h"

#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "patches/ProgramChangeSlots.h"
#include "patches/SectionLockTree.h"
#include "processor/ProcessorTestHost.h"
#include "support/AllocationGuard.h"
#include "support/BusyCores.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace vorda::test;

namespace
{
class ProgramChangeTest : public ::testing::Test
{
protected:
    // The framework shut down once and started afresh: a timer made while no message loop existed (by
    // an earlier test without one) leaves the framework's timer thread unstarted until a shutdown.
    ProgramChangeTest()
    {
        {
            juce::ScopedJuceInitialiser_GUI restart;
        }
        framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    // The sequencer steps of the two patches: every velocity and gate alike, none at its default. The
    // rhythm is there too, as in every patch the instrument writes (a patch without it sets the
    // rhythm to its default, whose preset then writes the velocities).
    struct StepValues
    {
        float velocity, gate;
    };
    static constexpr StepValues bellSteps{100.0f, 0.9f}, organSteps{110.0f, 0.8f};

    static juce::String stepElements (StepValues values)
    {
        juce::String elements ("<PARAM id=\"SequencerRhythm\" value=\"0\"/>");
        for (int step = 1; step <= 8; ++step)
            elements << "<PARAM id=\"Sequencer" << step << "Velo\" value=\"" << values.velocity << "\"/>"
                     << "<PARAM id=\"Sequencer" << step << "Gate\" value=\"" << values.gate << "\"/>";
        return elements;
    }

    // A processor of the given build with the patches Bell and Organ in its library; slot 5 (MIDI
    // program 4, as the protocol counts) holds Bell. The current patch is Organ.
    void open (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        processor = makeProcessor (48000.0, 512);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        const juce::File folder (getUserPresetsDirectory());
        auto& library = processor->getPatchManager().getLibrary();
        ASSERT_EQ (library.addPatchFiles ({writePatch (folder, "Bell.xml", "Bell", stepElements (bellSteps)),
                                           writePatch (folder, "Organ.xml", "Organ", stepElements (organSteps))}),
                   2);
        ASSERT_TRUE (processor->getPatchManager().selectPatchByName ("Organ"));

        auto slot = processor->getPatchManager().getProgramChangeSlots().getChild (4);
        slot.setProperty (ProgramChangeSlotIds::assignedPatch, "Bell", nullptr);
        slot.setProperty (ProgramChangeSlotIds::path, folder.getChildFile ("Bell.xml").getFullPathName(), nullptr);
    }

    juce::String currentPatch() { return processor->getPatchManager().getCurrentPatchName(); }

    // Blocks with the message loop turning between them, as a host plays while its window is idle,
    // until the current patch is `name` or a generous number of blocks has passed.
    bool playUntilCurrentIs (const juce::String& name, juce::MidiBuffer first)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        processor->processBlock (buffer, first);
        for (int block = 0; block < 400 && currentPatch() != name; ++block)
        {
            juce::MidiBuffer none;
            processor->processBlock (buffer, none);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        return currentPatch() == name;
    }

    // A fixed number of blocks and message-loop turns, past the processor's check of the queue.
    void play (juce::MidiBuffer first)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        processor->processBlock (buffer, first);
        for (int block = 0; block < 10; ++block)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        processor->playProgramChanges();
    }

    static juce::MidiBuffer programChange (int channel, int program)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (channel, program), 17);
        return midi;
    }

    // The two reset switches learned to controllers 20 (velocities) and 21 (gates); slot 10 (MIDI
    // program 9) holds Organ.
    void learnResetControllers()
    {
        auto& handler = processor->getMidiCCHandler();
        auto& state = processor->getParameterState();
        handler.assignController (velocitiesReset, {velocitiesController, state.getParameter (velocitiesReset)});
        handler.assignController (gatesReset, {gatesController, state.getParameter (gatesReset)});
        processor->getPatchManager().getProgramChangeSlots().getChild (9).setProperty (
            ProgramChangeSlotIds::assignedPatch, "Organ", nullptr);
    }

    // Whether every step's velocity and gate hold what a reset of `button` on `patch` leaves.
    ::testing::AssertionResult resetOnto (const char* button, StepValues patch)
    {
        const bool velocities = juce::String (button) == velocitiesReset;
        for (int step = 1; step <= 8; ++step)
        {
            const auto velocity = plainValue (*processor, "Sequencer" + juce::String (step) + "Velo");
            const auto gate = plainValue (*processor, "Sequencer" + juce::String (step) + "Gate");
            const float wantedVelocity = velocities ? 64.0f : patch.velocity;
            const float wantedGate = velocities ? patch.gate : 0.5f;
            if (std::abs (velocity - wantedVelocity) > 1.0e-4f || std::abs (gate - wantedGate) > 1.0e-4f)
                return ::testing::AssertionFailure()
                       << "step " << step << ": velocity " << velocity << ", gate " << gate << " (wanted "
                       << wantedVelocity << ", " << wantedGate << ")";
        }
        return ::testing::AssertionSuccess();
    }

    static constexpr const char* velocitiesReset = "SequencerVelosReset";
    static constexpr const char* gatesReset = "SequencerGatesReset";
    static constexpr int velocitiesController = 20, gatesController = 21;

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
    std::unique_ptr<VordaAudioProcessor> processor;
};

TEST_F (ProgramChangeTest, AProgramChangeLoadsItsSlotsPatchWithTheEditorClosed)
{
    open();
    ASSERT_EQ (currentPatch(), "Organ");
    EXPECT_TRUE (playUntilCurrentIs ("Bell", programChange (1, 4)));
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchFile(),
               juce::File (getUserPresetsDirectory()).getChildFile ("Bell.xml").getFullPathName());
}

TEST_F (ProgramChangeTest, TheFirstCheckAfterItsBlockLoadsThePatch)
{
    open();
    juce::AudioBuffer<float> buffer (2, 512);
    auto midi = programChange (1, 4);
    processor->processBlock (buffer, midi);
    EXPECT_EQ (currentPatch(), "Organ") << "the audio thread only posts the number";

    // What the processor's next check on the message thread does; the checks come often enough that
    // the patch plays within a few blocks.
    processor->playProgramChanges();
    EXPECT_EQ (currentPatch(), "Bell");
    EXPECT_LT (VordaAudioProcessor::messageThreadCheckMs * 48000 / 1000, 5 * 512);
}

TEST_F (ProgramChangeTest, EmptySlotsAndPatchesGoneFromTheLibraryChangeNothing)
{
    open();
    for (const int program : {0, 5, 127})
    {
        play (programChange (1, program));
        EXPECT_EQ (currentPatch(), "Organ") << "program " << program;
    }

    // A slot whose patch has left the library keeps the current patch and its library selection.
    auto slot = processor->getPatchManager().getProgramChangeSlots().getChild (6);
    slot.setProperty (ProgramChangeSlotIds::assignedPatch, "Gone", nullptr);
    play (programChange (1, 6));
    EXPECT_EQ (currentPatch(), "Organ");
    EXPECT_TRUE (static_cast<bool> (processor->getPatchManager().getLibrary().findRecord ("Organ")["selected"]));
}

TEST_F (ProgramChangeTest, TheStandaloneProgramTakesProgramChangesOnItsChannelOnly)
{
    open (juce::AudioProcessor::wrapperType_Standalone);
    processor->getUserSettings().setProperty ("activeMidiChannel", 2, nullptr);

    play (programChange (1, 4));
    EXPECT_EQ (currentPatch(), "Organ") << "another channel";
    EXPECT_TRUE (playUntilCurrentIs ("Bell", programChange (2, 4)));
}

TEST_F (ProgramChangeTest, TheLastOfSeveralProgramChangesWins)
{
    open();
    auto slot = processor->getPatchManager().getProgramChangeSlots().getChild (9);
    slot.setProperty (ProgramChangeSlotIds::assignedPatch, "Organ", nullptr);
    ASSERT_TRUE (processor->getPatchManager().selectPatchByName ("Bell"));

    juce::MidiBuffer burst;
    burst.addEvent (juce::MidiMessage::programChange (1, 9), 0);
    burst.addEvent (juce::MidiMessage::programChange (1, 4), 100);
    burst.addEvent (juce::MidiMessage::programChange (1, 9), 200);
    EXPECT_TRUE (playUntilCurrentIs ("Organ", burst));
}

// A reset switch learned to a controller and moved right after a program change, in the same block
// or the next, resets the patch that program change chose: the program change's patch loads on the
// message thread's next turn, which also writes the reset after it. So does a controller button let
// go again within the block.
TEST_F (ProgramChangeTest, AResetControllerRightAfterAProgramChangeResetsThePatchItChose)
{
    open();
    learnResetControllers();

    struct Case
    {
        const char* button;
        bool inTheNextBlock;
        bool letGoInTheBlock;
    };
    const Case cases[] = {
        {velocitiesReset, false, false},
        {gatesReset, true, false},
        {velocitiesReset, true, true},
        {gatesReset, false, true},
    };

    for (const auto& c : cases)
    {
        const bool toBell = currentPatch() == "Organ";
        const juce::String target = toBell ? "Bell" : "Organ";
        SCOPED_TRACE (juce::String (c.button) + " to " + target + (c.inTheNextBlock ? " in the next block" : "") +
                      (c.letGoInTheBlock ? ", let go" : ""));

        auto first = programChange (1, toBell ? 4 : 9);
        juce::MidiBuffer second, none;
        auto& pressBlock = c.inTheNextBlock ? second : first;
        const int controller = juce::String (c.button) == velocitiesReset ? velocitiesController : gatesController;
        pressBlock.addEvent (juce::MidiMessage::controllerEvent (1, controller, 127), 40);
        if (c.letGoInTheBlock)
            pressBlock.addEvent (juce::MidiMessage::controllerEvent (1, controller, 0), 300);

        // Three blocks before the message thread's turn: the audio thread has seen the program change
        // and the controller, and has had a block to take the switch's change in.
        juce::AudioBuffer<float> buffer (2, 512);
        for (auto* midi : {&first, &second, &none})
            processor->processBlock (buffer, *midi);

        auto& button = hostParameter (*processor, c.button);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return currentPatch() == target && button.getValue() == 0.0f; }))
            << "current " << currentPatch();
        EXPECT_TRUE (resetOnto (c.button, toBell ? bellSteps : organSteps));
    }
}

// A reset pressed on the editor, then a MIDI program change taken before the message thread's next
// turn: the program change came after the press, so the patch it chooses comes out as it was saved,
// and the pressed button springs back all the same (a button left lit would turn the next click on
// it into a release that asks for nothing).
TEST_F (ProgramChangeTest, AResetPressedBeforeAProgramChangeLeavesThePatchItChoseAsSaved)
{
    open();
    learnResetControllers();

    for (const char* button : {gatesReset, velocitiesReset})
    {
        const bool toBell = currentPatch() == "Organ";
        const juce::String target = toBell ? "Bell" : "Organ";
        const auto saved = toBell ? bellSteps : organSteps;
        SCOPED_TRACE (juce::String (button) + " before choosing " + target);

        auto& parameter = hostParameter (*processor, button);
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (1.0f);
        parameter.endChangeGesture();

        juce::AudioBuffer<float> buffer (2, 512);
        auto midi = programChange (1, toBell ? 4 : 9);
        processor->processBlock (buffer, midi);
        processor->applyRequestedParameterWrites();

        ASSERT_EQ (currentPatch(), target);
        for (int step = 1; step <= 8; ++step)
        {
            EXPECT_FLOAT_EQ (plainValue (*processor, "Sequencer" + juce::String (step) + "Velo"), saved.velocity)
                << "step " << step;
            EXPECT_FLOAT_EQ (plainValue (*processor, "Sequencer" + juce::String (step) + "Gate"), saved.gate)
                << "step " << step;
        }
        EXPECT_EQ (parameter.getValue(), 0.0f) << "the button is lit";
    }
}

// The same with the sequencer section locked: the program change's load keeps the sequencer as it
// was, the button's lit value included, so only the overtaken press itself can put the button back.
// It does, the steps stay as they were, and the next press resets them.
TEST_F (ProgramChangeTest, AResetOvertakenByAProgramChangeWhileTheSequencerIsLockedSpringsBackForTheNextPress)
{
    open();
    learnResetControllers();
    auto tree = processor->getParameterState().state;
    SectionLockTree::setLocked (tree, SectionLockTree::sequencer, true, nullptr);

    for (const char* button : {gatesReset, velocitiesReset})
    {
        const bool toBell = currentPatch() == "Organ";
        SCOPED_TRACE (juce::String (button) + " before choosing " + (toBell ? "Bell" : "Organ"));

        auto& parameter = hostParameter (*processor, button);
        const auto press = [&parameter]
        {
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (1.0f);
            parameter.endChangeGesture();
        };
        press();
        juce::AudioBuffer<float> buffer (2, 512);
        auto midi = programChange (1, toBell ? 4 : 9);
        processor->processBlock (buffer, midi);
        processor->applyRequestedParameterWrites();

        ASSERT_EQ (currentPatch(), toBell ? "Bell" : "Organ");
        for (int step = 1; step <= 8; ++step)
        {
            EXPECT_FLOAT_EQ (plainValue (*processor, "Sequencer" + juce::String (step) + "Velo"), organSteps.velocity)
                << "step " << step << " (the locked sequencer keeps its steps)";
            EXPECT_FLOAT_EQ (plainValue (*processor, "Sequencer" + juce::String (step) + "Gate"), organSteps.gate)
                << "step " << step << " (the locked sequencer keeps its steps)";
        }
        EXPECT_EQ (parameter.getValue(), 0.0f) << "the button is lit";

        press();
        processor->applyRequestedParameterWrites();
        EXPECT_TRUE (resetOnto (button, organSteps)) << "the next press resets";
        EXPECT_EQ (parameter.getValue(), 0.0f) << "the button is lit after the next press";

        // Back to the patch's own steps for the next button.
        for (int step = 1; step <= 8; ++step)
        {
            setParameter (*processor, "Sequencer" + juce::String (step) + "Velo", organSteps.velocity);
            setParameter (*processor, "Sequencer" + juce::String (step) + "Gate", organSteps.gate);
        }
    }
}

TEST_F (ProgramChangeTest, ProgramChangesOnTheAudioThreadTouchNeitherTheHeapNorTheSlots)
{
    if (!AllocationGuard::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    open();
    std::vector<juce::MidiBuffer> blocks;
    for (int program = 0; program < 16; ++program)
        blocks.push_back (programChange (1 + program % 2, program * 8));
    juce::AudioBuffer<float> buffer (2, 512);

    {
        AllocationGuard guard;
        for (auto& block : blocks)
            processor->processBlock (buffer, block);
    }
    EXPECT_EQ (currentPatch(), "Organ") << "nothing loads before the message thread takes the numbers";
}
// The audio thread renders on a thread of its own, as a host's does, posting program changes 5 and 10
// by turns, while the message thread's checks load Bell and Organ: the audio thread never touches the
// heap, whatever the loads do beside it.
using ProgramChangeConcurrency = ProgramChangeTest;

TEST_F (ProgramChangeConcurrency, BlocksRenderedWhileProgramChangesLoadPatchesTouchNoHeap)
{
    open();
    auto slot = processor->getPatchManager().getProgramChangeSlots().getChild (9);
    slot.setProperty (ProgramChangeSlotIds::assignedPatch, "Organ", nullptr);

    std::atomic<bool> stop{false};
    std::atomic<std::size_t> heapUse{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            AllocationGuard guard;
            for (int block = 0; !stop.load(); ++block)
            {
                if (block % 4 == 0)
                {
                    const juce::uint8 change[] = {0xc0, static_cast<juce::uint8> ((block / 4) % 2 == 0 ? 4 : 9)};
                    midi.addEvent (change, 2, 0);
                }
                processor->processBlock (buffer, midi);
            }
            heapUse = guard.allocations() + guard.deallocations();
            guard.dismiss();
        });

    // The message loop turns until six loads have been seen, however long a loaded machine takes.
    int loads = 0;
    auto last = currentPatch();
    loopMessagesUntil (
        [&]
        {
            if (const auto now = currentPatch(); now != last)
            {
                last = now;
                ++loads;
            }
            return loads >= 6;
        });
    stop = true;
    joinWithinLimit (audio, "the audio thread");

    EXPECT_GE (loads, 6) << "the program changes load their patches";
    if (AllocationGuard::isActive())
        EXPECT_EQ (heapUse.load(), 0u);
}

// A musician on a loaded machine: the audio thread renders blocks on a thread of its own at a
// device's pace, threads as many as the machine has cores keep it busy, and the message loop turns
// with the processor's timer. Each round chooses the patch that is not playing: through the
// library's selection, as a click in the browser's Patch column does, with a reset pressed 50 ms
// later as the editor's button presses it; or by a MIDI program change with the learned reset
// controller in the same block or the next. Every reset lands on the patch just chosen. (Eighteen
// rounds of a few blocks each: the program-change rounds went wrong most of the time before the
// message thread played the program changes ahead of the writes asked for after them.)
TEST_F (ProgramChangeConcurrency, ResetsPressedRightAfterChoosingAPatchResetThatPatchOnALoadedMachine)
{
    open();
    learnResetControllers();

    // What the audio thread's next block carries: a program change with the controller in the same
    // block or in the next.
    enum Script
    {
        nothing,
        controllerInTheSameBlock,
        controllerInTheNextBlock
    };
    std::atomic<int> script{nothing}, program{0}, controller{0};
    std::atomic<int> controllersSent{0};
    std::atomic<bool> stop{false};

    const BusyCores busy;

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            int controllerDue = 0;
            while (!stop.load())
            {
                midi.clear();
                bool sendsController = controllerDue != 0;
                const int cc = controllerDue != 0 ? controllerDue : controller.load();
                controllerDue = 0;
                if (const int step = script.exchange (nothing); step != nothing)
                {
                    midi.addEvent (juce::MidiMessage::programChange (1, program.load()), 17);
                    if (step == controllerInTheSameBlock)
                        sendsController = true;
                    else
                        controllerDue = cc;
                }
                if (sendsController)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 127), 40);
                processor->processBlock (buffer, midi);
                if (sendsController)
                    ++controllersSent;
                // About the period of a 512-sample block at 48 kHz.
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });

    constexpr int rounds = 18;
    constexpr juce::uint32 roundWaitMilliseconds = 20000;
    int resetOntoTheChosenPatch = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const bool toBell = currentPatch() == "Organ";
        const juce::String target = toBell ? "Bell" : "Organ";
        const char* const button = round % 2 == 0 ? velocitiesReset : gatesReset;
        const int kind = round % 3;
        SCOPED_TRACE ("round " + juce::String (round) + ": " + button + " after choosing " + target);
        auto& buttonParameter = hostParameter (*processor, button);
        const int sentBefore = controllersSent.load();

        if (kind == 0)
        {
            processor->getPatchManager().getLibrary().selectPatch (target, true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            buttonParameter.beginChangeGesture();
            buttonParameter.setValueNotifyingHost (1.0f);
            buttonParameter.endChangeGesture();
        }
        else
        {
            program = toBell ? 4 : 9;
            controller = juce::String (button) == velocitiesReset ? velocitiesController : gatesController;
            script = kind == 1 ? controllerInTheSameBlock : controllerInTheNextBlock;
        }

        // The press has been made once the patch is current and the switch is back (its write, or the
        // load after it, put it back); the message thread's next turn writes what is still asked for.
        // A round that goes wrong ends the test within its own short wait.
        const bool answered = pumpMessagesUntil (
            [&]
            {
                return (kind == 0 || controllersSent.load() > sentBefore) && currentPatch() == target &&
                       buttonParameter.getValue() == 0.0f;
            },
            400, roundWaitMilliseconds);
        EXPECT_TRUE (answered) << "current " << currentPatch();
        processor->applyRequestedParameterWrites();
        const auto onto = resetOnto (button, toBell ? bellSteps : organSteps);
        EXPECT_TRUE (onto);
        if (!answered || !onto)
            break;
        ++resetOntoTheChosenPatch;
    }

    stop = true;
    joinWithinLimit (audio, "the audio thread");
    EXPECT_EQ (resetOntoTheChosenPatch, rounds);
}
} // namespace
