// MIDI program changes play the program-change slots: the audio thread only posts the number, the
// message thread loads the slot's patch through the patch manager, with no editor open.
#include "processor/VordaAudioProcessor.h"

#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "patches/ProgramChangeSlots.h"
#include "processor/ProcessorTestHost.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

    // A processor of the given build with the patches Bell and Organ in its library; slot 5 (MIDI
    // program 4, as the protocol counts) holds Bell. The current patch is Organ.
    void open (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        processor = makeProcessor (48000.0, 512);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        const juce::File folder (getUserPresetsDirectory());
        auto& library = processor->getPatchManager().getLibrary();
        ASSERT_EQ (library.addPatchFiles (
                       {writePatch (folder, "Bell.xml", "Bell"), writePatch (folder, "Organ.xml", "Organ")}),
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

    int loads = 0;
    auto last = currentPatch();
    for (int turn = 0; turn < 6000 && loads < 6; ++turn)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (const auto now = currentPatch(); now != last)
        {
            last = now;
            ++loads;
        }
    }
    stop = true;
    audio.join();

    EXPECT_GE (loads, 6) << "the program changes load their patches";
    if (AllocationGuard::isActive())
        EXPECT_EQ (heapUse.load(), 0u);
}
} // namespace
