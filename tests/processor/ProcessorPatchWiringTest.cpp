// The processor's side of patch management: the settings it keeps in the global data file, and
// what it does when the patch manager loads a patch.
#include "processor/VordaAudioProcessor.h"

#include "patches/FolderScheme.h"
#include "patches/GlobalDataFile.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "processor/ProcessorTestHost.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using vorda::test::makeProcessor;
using vorda::test::plainValue;

// Builds processors with makeProcessor, changes them through their settings, their patch manager
// or a separate thread, and reads the outcome back from the parameters, the data file or a second
// instance. The patches are trees built in memory by patchWith, so no patch file is involved. The
// fixture holds the JUCE message framework for the whole test, and since each processor is local
// to the test body, it is destroyed before the framework. Where a test expects an asynchronous
// message, it has to turn the message loop itself.
class ProcessorPatchWiring : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
};

// A patch as the manager's own apply reads it: normalised values.
juce::ValueTree patchWith (const juce::String& id, double normalisedValue)
{
    auto patch = createEmptyPatchTree();
    // A ValueTree is a handle to a shared node, so writing through this copy changes the patch
    // itself.
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    metadata.setProperty (PatchIds::name, "Test", nullptr);
    juce::ValueTree param (PatchIds::param);
    param.setProperty (PatchIds::id, id, nullptr);
    param.setProperty (PatchIds::value, normalisedValue, nullptr);
    patch.getChildWithName (PatchIds::parameterData).appendChild (param, nullptr);
    return patch;
}

TEST_F (ProcessorPatchWiring, WithoutADataFileTheSettingsAreTheDefaults)
{
    auto processor = makeProcessor (48000.0);
    EXPECT_TRUE (processor->getUserSettings().isEquivalentTo (VordaAudioProcessor::createDefaultUserSettings()));
}

TEST_F (ProcessorPatchWiring, SettingsAndBrowserStateLastFromOneInstanceToTheNext)
{
    {
        // The inner scope ends this instance's life before the second is made. No state is
        // requested here, so the settings must have reached the file by the time its destructor is
        // done.
        auto first = makeProcessor (48000.0);
        first->getUserSettings().setProperty ("activeMidiChannel", 3, nullptr);
        first->getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
        first->getUserSettings().setProperty ("themeName", "Night", nullptr);
        first->getPatchManager().getPatchSortState().setProperty ("id", 2, nullptr);
    }

    ASSERT_TRUE (juce::File (getGlobalDataFile()).existsAsFile());
    auto second = makeProcessor (48000.0);
    EXPECT_EQ (second->getActiveMidiChannel(), 3);
    EXPECT_EQ (second->getUserSettings()["themeName"].toString(), "Night");
    // Set to true above, yet expected back as false: browser visibility is the one value here that
    // does not carry over.
    EXPECT_FALSE (static_cast<bool> (second->getUserSettings()["isBrowserVisible"]));
    EXPECT_EQ (static_cast<int> (second->getPatchManager().getPatchSortState()["id"]), 2);
}

TEST_F (ProcessorPatchWiring, AStateRequestWritesTheGlobalDataFile)
{
    auto processor = makeProcessor (48000.0);
    processor->getUserSettings().setProperty ("width", 1200, nullptr);

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    // Read while the processor is still alive, so the write can't have come from its destruction.
    EXPECT_EQ (static_cast<int> (GlobalDataFile::readUserSettings (juce::File (getGlobalDataFile()))["width"]), 1200);
}

TEST_F (ProcessorPatchWiring, APatchLoadLeavesTheTransposeKeyToTheAudioThread)
{
    auto processor = makeProcessor (48000.0);
    processor->getSequencer().setTransposeKey (64);

    processor->patchAboutToLoad (processor->getPatchManager());
    EXPECT_EQ (processor->getTransposeKey(), 64); // not touched from the loading thread

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // The block carries no MIDI, so no note is behind the key's change from 64 to -1.
    processor->processBlock (buffer, midi);
    EXPECT_EQ (processor->getTransposeKey(), -1);
}

// Threaded: run by the ThreadSanitizer pass too.
class ProcessorPatchWiringConcurrency : public ProcessorPatchWiring
{
};

TEST_F (ProcessorPatchWiringConcurrency, ALoadOnAHostThreadFinishesThereWithItsTempoMended)
{
    auto processor = makeProcessor (48000.0);
    auto& manager = processor->getPatchManager();

    std::thread hostThread ([&manager] { manager.loadPatch (patchWith ("GlobalTempo", 0.0)); });
    // No messages are pumped before the checks, so a load that deferred work to the message loop
    // would fail them.
    vorda::test::joinWithinLimit (hostThread, "the host's thread");

    // The patch's tempo of 0 becomes 120, and the audio thread may apply the changes at once.
    EXPECT_FALSE (processor->patchLoading.load());
    EXPECT_TRUE (processor->stateLoading.load());
    EXPECT_FLOAT_EQ (plainValue (*processor, "GlobalTempo"), 120.0f);
    EXPECT_EQ (manager.getCurrentPatchName(), "Test");
}

// An ActionBroadcaster delivers through the message loop, so received fills only while a test
// pumps it.
struct ActionMessages : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { received.add (message); }
    juce::StringArray received;
};

TEST_F (ProcessorPatchWiring, APatchChangeWhileLearningTurnsTheEditorsLearnDisplayBackOn)
{
    auto processor = makeProcessor (48000.0);
    ActionMessages editor;
    processor->addActionListener (&editor);

    processor->getPatchManager().loadPatch (patchWith ("GlobalTempo", 0.5));
    // Gives a wrongly sent message time to arrive; without this the list would be empty whatever
    // the load did.
    vorda::test::pumpMessages();
    EXPECT_TRUE (editor.received.isEmpty());

    processor->setMidiLearnActive (true);
    processor->getPatchManager().loadPatch (patchWith ("GlobalTempo", 0.6));
    EXPECT_TRUE (vorda::test::pumpMessagesUntil ([&editor] { return !editor.received.isEmpty(); }));
    EXPECT_EQ (editor.received, juce::StringArray ("setLearnMode"));

    processor->setMidiLearnActive (false);
    // The listener is declared after the processor and so destroyed first; it must be unregistered
    // before that.
    processor->removeActionListener (&editor);
}
} // namespace
