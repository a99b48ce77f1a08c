// A new user's first sessions with the standalone program, on a fresh home (HOME and the XDG folders
// empty, as every test here starts): the real holder, processor and editor, the file dialogues
// answered as the user would. Only the factory patches are put in place first, as the bank the
// program ships would be (this test program carries none); no other folder is made by hand. Saving
// as, importing a collection, module and sequencer presets saved and loaded again, then a restart:
// the patch left current is the browser's current patch, and NEXT goes on from it.
#include "browser/CollectionFiles.h"
#include "browser/VORDA_PatchBrowser.h"
#include "editor/EditorShellRig.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "program/PluginStandalone.h"
#include "program/StandalonePluginHolder.h"

#include <gtest/gtest.h>

namespace
{
using tavrin::StandalonePluginHolder;
using vorda::test::FakeChoosers;
using vorda::test::runMessageLoop;

const juce::StringArray factoryPatches{"Alpha Pad", "Bravo Bass", "Charlie Lead"};

class NewUserSession : public ::testing::Test
{
protected:
    NewUserSession()
    {
        for (const auto& name : factoryPatches)
            vorda::test::writeTextFile (
                factory.getChildFile ("Factory/" + name + ".xml"),
                vorda::test::patchText (vorda::test::standardMetadata (name, "Factory"),
                                        "<PARAM id=\"voice1vcfcutoff\" value=\"" +
                                            juce::String (0.2 + 0.3 * factoryPatches.indexOf (name)) + "\"/>"));
    }

    // The program as it starts: the holder restores the last run's sound, the window shows the editor.
    void start()
    {
        holder = std::make_unique<StandalonePluginHolder> (settings.get(), false);
        EditorServices services;
        services.choosers = &choosers;
        editor = std::make_unique<VordaAudioProcessorEditor> (*holder->processor, services);
        runMessageLoop (20);
    }

    // As the window's close button: the sound is kept, the editor goes, then the holder.
    void quit()
    {
        holder->savePluginState();
        editor.reset();
        holder.reset();
        ASSERT_TRUE (settings->saveIfNeeded());
    }

    QVJuce_VORDA_GUI& root() { return editor->getRootView(); }
    VORDA_PatchBrowser& browser() { return root().patchBrowser; }
    QVJuce_UniversalPatchManager& manager() { return holder->processor->getPatchManager(); }
    float plain (const juce::String& id) { return vorda::test::plainValue (*holder->processor, id); }
    void set (const juce::String& id, float value) { vorda::test::setParameter (*holder->processor, id, value); }

    const PresetChooserRequest& lastDialogue() { return choosers.dialogues.back()->request; }

    // The dialogue open now shows this file: it lies in its start folder and matches its patterns.
    ::testing::AssertionResult dialogueLists (const juce::File& file)
    {
        const auto& request = lastDialogue();
        if (file.getParentDirectory() != request.startFolder)
            return ::testing::AssertionFailure() << "the dialogue opens in " << request.startFolder.getFullPathName()
                                                 << ", not in " << file.getParentDirectory().getFullPathName();
        for (const auto& found : request.startFolder.findChildFiles (juce::File::findFiles, false, request.patterns))
            if (found == file)
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << request.patterns << " does not list " << file.getFileName();
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File factory{getFactoryPresetsDirectory()};
    const juce::File user{getUserPresetsDirectory()};
    std::unique_ptr<juce::PropertiesFile> settings =
        std::make_unique<juce::PropertiesFile> (tavrin::PluginStandalone::settingsOptions());
    FakeChoosers choosers;
    std::unique_ptr<StandalonePluginHolder> holder;
    std::unique_ptr<VordaAudioProcessorEditor> editor;
};

TEST_F (NewUserSession, SaveAsAndImportWorkOnAFreshHome)
{
    ASSERT_FALSE (user.exists()) << "a fresh home has no user folder";
    start();

    // Save-as of a new name, typed in the form and kept in the folder the dialogue offers.
    browser().saveForm.nameField.setText ("My First Patch", true);
    runMessageLoop (20);
    browser().saveAs();
    ASSERT_EQ (browser().alertManager.getAlerts().size(), 0u) << "no \"Invalid save location!\"";
    ASSERT_FALSE (choosers.dialogues.empty());
    EXPECT_EQ (lastDialogue().startFolder, user.getChildFile ("My First Patch"));
    ASSERT_TRUE (choosers.answer (lastDialogue().startFolder));
    runMessageLoop (20);
    EXPECT_TRUE (user.getChildFile ("My First Patch.xml").existsAsFile());
    EXPECT_TRUE (manager().getLibrary().findRecord ("My First Patch").isValid());
    EXPECT_TRUE (browser().patchList.getRowTree().getChildWithName ("My First Patch").isValid()) << "listed";

    // A friend's collection, imported into the user folder.
    const auto friends = juce::File (getPresetsRootDirectory()).getSiblingFile ("Downloads");
    juce::Array<juce::File> theirs;
    for (const auto* name : {"Friend Organ", "Friend Pluck"})
        theirs.add (
            vorda::test::writeTextFile (friends.getChildFile (juce::String (name) + ".xml"),
                                        vorda::test::patchText (vorda::test::standardMetadata (name, "Friends"))));
    const auto collectionFile = friends.getChildFile ("Friends" + makeCollectionFileExtension());
    ASSERT_TRUE (writeCollectionFile (theirs, collectionFile).written);

    auto& panel = browser().directoryMenu.collectionPanel;
    panel.chooseImportFile();
    ASSERT_TRUE (choosers.answer (collectionFile));
    // The import writes on its task's worker; its summary follows.
    ASSERT_TRUE (vorda::test::pumpMessagesUntil (
        [&panel] { return !panel.importTask.isThreadRunning() && !panel.importTask.isTimerRunning(); }, 1000));
    runMessageLoop (20);
    for (const auto* name : {"Friend Organ", "Friend Pluck"})
        EXPECT_TRUE (user.getChildFile (juce::String (name) + ".xml").existsAsFile()) << name;
    auto* summary =
        browser().alertManager.getAlerts().empty() ? nullptr : browser().alertManager.getAlerts().back().get();
    ASSERT_NE (summary, nullptr);
    EXPECT_EQ (summary->getTitle(), "SUCCESS") << summary->getMessage();
    browser().alertManager.clear();
}

TEST_F (NewUserSession, ModuleAndSequencerPresetsSavedAreFoundAndLoadedByLoad)
{
    start();

    // Module 3's settings saved under a name typed without extension, then loaded into module 5. A
    // save dialogue proposes a file in the folder it opens in.
    set ("voice3vcfcutoff", 0.25f);
    set ("voice3env1attack", 1.5f);
    root().actionListenerCallback ("saveKvoPreset,3");
    ASSERT_TRUE (choosers.answer (lastDialogue().startFolder.getSiblingFile ("My Module")));
    const auto modulePreset = lastDialogue().startFolder.getSiblingFile ("My Module.kvo");
    EXPECT_TRUE (modulePreset.existsAsFile());

    root().actionListenerCallback ("loadKvoPreset,5");
    EXPECT_TRUE (dialogueLists (modulePreset));
    ASSERT_TRUE (choosers.answer (modulePreset));
    EXPECT_NEAR (plain ("voice5vcfcutoff"), 0.25f, 1.0e-4f);
    EXPECT_NEAR (plain ("voice5env1attack"), plain ("voice3env1attack"), 1.0e-4f);

    // The sequencer's settings likewise; a second save opens where the first went.
    const float firstStep = plain ("Sequencer1");
    set ("Sequencer1", firstStep + 3.0f);
    root().actionListenerCallback ("saveSeqPreset,");
    ASSERT_TRUE (choosers.answer (lastDialogue().startFolder.getSiblingFile ("Walking")));
    const auto sequencerPreset = lastDialogue().startFolder.getSiblingFile ("Walking.seq");
    EXPECT_TRUE (sequencerPreset.existsAsFile());

    set ("Sequencer1", firstStep);
    root().actionListenerCallback ("loadSeqPreset,");
    EXPECT_TRUE (dialogueLists (sequencerPreset));
    ASSERT_TRUE (choosers.answer (sequencerPreset));
    EXPECT_NEAR (plain ("Sequencer1"), firstStep + 3.0f, 1.0e-4f);

    root().actionListenerCallback ("saveSeqPreset,");
    EXPECT_EQ (lastDialogue().startFolder.getParentDirectory(), sequencerPreset.getParentDirectory());
    EXPECT_TRUE (choosers.answer ({}));
    EXPECT_EQ (root().alertManager.getAlerts().size(), 0u) << "nothing went wrong";

    // A preset that cannot be written (a file stands where its folder would be) says so.
    const auto blocker = vorda::test::writeTextFile (modulePreset.getSiblingFile ("Blocker"), "not a folder");
    root().actionListenerCallback ("saveKvoPreset,3");
    ASSERT_TRUE (choosers.answer (blocker.getChildFile ("Lost")));
    ASSERT_EQ (root().alertManager.getAlerts().size(), 1u);
    EXPECT_EQ (root().alertManager.getAlerts().back()->getTitle(), "Module Preset Not Saved");
    root().alertManager.getAlerts().back()->dismiss();

    // A preset handed over from elsewhere, one line of a million fields, is refused at once and
    // the musician is told why; the sequencer keeps its steps.
    const auto crafted = vorda::test::writeTextFile (sequencerPreset.getSiblingFile ("Crafted.seq"),
                                                     juce::String::repeatedString ("0.5,", 1000000));
    const auto alertsBefore = root().alertManager.getAlerts().size();
    root().actionListenerCallback ("loadSeqPreset,");
    ASSERT_TRUE (choosers.answer (crafted));
    ASSERT_EQ (root().alertManager.getAlerts().size(), alertsBefore + 1);
    EXPECT_EQ (root().alertManager.getAlerts().back()->getTitle(), "Sequencer Preset Not Loaded");
    EXPECT_TRUE (
        root().alertManager.getAlerts().back()->getMessage().startsWith ("\"Crafted.seq\" is not a sequencer preset"));
    EXPECT_NEAR (plain ("Sequencer1"), firstStep + 3.0f, 1.0e-4f);
    root().alertManager.getAlerts().back()->dismiss();
}

TEST_F (NewUserSession, AfterARestartThePatchLeftCurrentIsTheBrowsersCurrentPatch)
{
    start();
    ASSERT_TRUE (manager().selectPatchByName ("Bravo Bass"));
    runMessageLoop (20);
    quit();

    start();
    ASSERT_EQ (manager().getCurrentPatchName(), "Bravo Bass");
    auto& list = browser().patchList;
    ASSERT_GE (list.getSelectedRow(), 0) << "the current patch's row is highlighted";
    EXPECT_EQ (list.getRowTree().getChild (list.getSelectedRow()).getType().toString(), "Bravo Bass");
    EXPECT_TRUE (static_cast<bool> (manager().getLibrary().findRecord ("Bravo Bass")["selected"]));
    EXPECT_EQ (browser().infoPanel.nameLabel.getText(), "Bravo Bass");
    EXPECT_EQ (browser().saveForm.formTree["name"].toString(), "Bravo Bass");

    // A quick save asks before overwriting (it does not complain that the names differ).
    browser().quickSave();
    ASSERT_EQ (browser().alertManager.getAlerts().size(), 1u);
    EXPECT_TRUE (browser().alertManager.getAlerts().back()->getMessage().startsWith ("This action will overwrite"));
    browser().alertManager.clear();

    // NEXT on the strip, then Alt+. and PREV, go on from there.
    root().keyPatchView.nextButton.onClick (1.0f);
    runMessageLoop (20);
    EXPECT_EQ (manager().getCurrentPatchName(), "Charlie Lead");
    EXPECT_NEAR (plain ("voice1vcfcutoff"), 0.8f, 1.0e-3f) << "the file's sound";
    root().keyPatchView.prevButton.onClick (1.0f);
    runMessageLoop (20);
    EXPECT_EQ (manager().getCurrentPatchName(), "Bravo Bass");
    browser().bottomBar.prevButton.onClick();
    runMessageLoop (20);
    EXPECT_EQ (manager().getCurrentPatchName(), "Alpha Pad");
    quit();
}

// The last run's sound is where a run's history begins: UNDO right after the start (and again once
// the parameter state's timer has had its turn) keeps the patch and the tuning the program came
// back with, though this run started on the start-up patch and the browser then showed the
// restored one.
TEST_F (NewUserSession, UndoAfterARestartKeepsTheLastRunsPatchAndTuning)
{
    vorda::test::writeTextFile (
        factory.getChildFile ("Factory/" + getDefaultPatchName() + ".xml"),
        vorda::test::patchText (vorda::test::standardMetadata (getDefaultPatchName(), "Factory"),
                                "<PARAM id=\"voice1vcfcutoff\" value=\"0.95\"/>"));
    start();
    ASSERT_EQ (manager().getCurrentPatchName(), getDefaultPatchName());
    ASSERT_TRUE (manager().selectPatchByName ("Bravo Bass"));
    set ("GlobalTune", 443.0f);
    runMessageLoop (20);
    quit();

    start();
    ASSERT_EQ (manager().getCurrentPatchName(), "Bravo Bass");
    auto& state = holder->processor->getParameterState();
    for (int press = 0; press < 2; ++press)
    {
        root().globalView.undoButton.onClick (1.0f);
        runMessageLoop (20);
        state.copyState(); // what the state's timer does
        state.undoManager->beginNewTransaction();
    }
    EXPECT_EQ (manager().getCurrentPatchName(), "Bravo Bass");
    EXPECT_NEAR (plain ("voice1vcfcutoff"), 0.5f, 1.0e-3f) << "the restored patch's sound";
    EXPECT_EQ (plain ("GlobalTune"), 443.0f);
    quit();
}
} // namespace
