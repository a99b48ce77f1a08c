/*
 * Sends text messages and command numbers to the editor's root view and checks what they set off:
 * a file dialogue, a preset call, an alert, a changed parameter or a moved panel. A typical test
 * sends a message, reads the newest dialogue's request, answers it with a file and then takes the
 * calls recorded by the rig's preset files. Dialogues and alerts pile up in lists during a test,
 * so the checks read the last entry or count them. Two tests replace the recording preset files
 * with the processor's own to check real files and folders. The commands are performed on the root
 * view directly, and parameters are read back after the rig has settled where a view follows them.
 */
#include "EditorShellRig.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterIdTables.h"
#include "patches/FolderScheme.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/UPB_StyleSheet.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::EditorShellRig;

// Opens the rig's editor before each test body runs, so the helpers below can use the root view at
// once.
class ActionDispatchTest : public ::testing::Test
{
protected:
    ActionDispatchTest() { rig.open(); }
    // The callback is handed to the rig before open() is called, so a derived fixture can prepare
    // the processor for the editor that opens on it.
    explicit ActionDispatchTest (const std::function<void (VordaAudioProcessor&)>& beforeOpening) : rig (beforeOpening)
    {
        rig.open();
    }

    // Calls the listener directly instead of posting, so the effects of a message can be checked
    // on the next line without settling.
    void send (const juce::String& message) { rig.root().actionListenerCallback (message); }
    // Needs at least one dialogue, since back() on an empty list is undefined; the list also keeps
    // dialogues that have been answered or replaced.
    const PresetChooserRequest& lastDialogue() { return rig.choosers.dialogues.back()->request; }
    // Counts the alerts raised so far in the test; one whose button was clicked is still counted.
    std::size_t alerts() { return rig.root().alertManager.getAlerts().size(); }

    EditorShellRig rig;
};

TEST_F (ActionDispatchTest, PresetMessagesOpenTheirDialoguesAndPassTheChosenFile)
{
    const juce::File chosen ("/tmp/chosen.kvo");
    struct Case
    {
        // The number after the comma is read leniently: " 3x" arrives as module 3. The sequencer
        // messages end at the comma because they have no module to name.
        const char* message;
        const char* title;
        const char* patterns;
        int flags;
        juce::String folder;
        // What the user picks. A save appends the extension when the name lacks it and never swaps
        // one out: "Bass v1.2" becomes "Bass v1.2.kvo" and "chosen.kvo" saved as a sequencer
        // preset becomes "chosen.kvo.seq". "Walk.SEQ" stays as it is, because the comparison
        // ignores case.
        juce::File answer;
        // The one call expected in the record: the function, the file's name without its folder
        // and, for module presets, the module number.
        const char* call;
    };
    const int open = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    const int save = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting;
    // Saves start where loads do, proposing a file named after the playing patch; a name typed
    // without the preset's extension gets it. Each dialogue belongs to the editor's window.
    const Case cases[] = {
        {"loadKvoPreset,7", "Select a KVO preset to load", "*.kvo;*.xml", open, getModulePresetsDirectory(), chosen,
         "loadKvoPreset chosen.kvo 7"},
        {"loadKvoPreset, 3x", "Select a KVO preset to load", "*.kvo;*.xml", open, getModulePresetsDirectory(), chosen,
         "loadKvoPreset chosen.kvo 3"},
        {"loadSeqPreset,", "Select a sequencer preset to load", "*.seq", open, getSequencerPresetsDirectory(), chosen,
         "loadSequencerPreset chosen.kvo"},
        {"saveKvoPreset,2", "Save your kvo preset", "*.kvo", save, getModulePresetsDirectory(), chosen,
         "saveKvoPreset chosen.kvo 2"},
        {"saveKvoPreset,5", "Save your kvo preset", "*.kvo", save, getModulePresetsDirectory(),
         juce::File ("/tmp/Bass v1.2"), "saveKvoPreset Bass v1.2.kvo 5"},
        {"saveSeqPreset,", "Save your sequencer preset", "*.seq", save, getSequencerPresetsDirectory(),
         juce::File ("/tmp/Walk.SEQ"), "saveSequencerPreset Walk.SEQ"},
        {"saveSeqPreset,", "Save your sequencer preset", "*.seq", save, getSequencerPresetsDirectory(), chosen,
         "saveSequencerPreset chosen.kvo.seq"},
    };
    // No patch plays in a first editor: the name proposed is "Untitled".
    const auto playing = rig.processor->getPatchManager().getCurrentPatchName();
    // Must match what the editor proposes in either state, so the check does not depend on whether
    // a patch is loaded.
    const auto proposed = playing.isNotEmpty() ? playing : juce::String ("Untitled");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        send (c.message);
        // Stops the test here if no dialogue opened, because lastDialogue() would read from an
        // empty list.
        ASSERT_FALSE (rig.choosers.dialogues.empty());
        EXPECT_EQ (lastDialogue().title, c.title);
        EXPECT_EQ (lastDialogue().patterns, c.patterns);
        EXPECT_EQ (lastDialogue().flags, c.flags);
        EXPECT_EQ (lastDialogue().owner, &rig.root());
        // For a load this is a folder; for a save it is a file inside the folder, so the two
        // branches take it apart differently.
        const auto start = lastDialogue().startFolder;
        if (c.flags == save)
        {
            EXPECT_EQ (start.getParentDirectory().getFullPathName(), c.folder);
            EXPECT_EQ (start.getFileNameWithoutExtension(), proposed);
            // A save has a single pattern, and the text after its star is the extension: "*.kvo"
            // gives ".kvo".
            EXPECT_EQ (start.getFileExtension(), juce::String (c.patterns).fromLastOccurrenceOf ("*", false, false));
        }
        else
        {
            EXPECT_EQ (start.getFullPathName(), c.folder);
        }
        EXPECT_TRUE (rig.choosers.answer (c.answer));
        // take() also empties the record, so each round sees its own call alone.
        EXPECT_EQ (rig.presetFiles.take(), juce::StringArray (c.call));
    }
    // Alerts would have gathered over all the rounds, so one check after the loop covers every
    // case.
    EXPECT_EQ (alerts(), 0u);
}

TEST_F (ActionDispatchTest, ADialogueStartsWhereTheLastLoadWasWhileThatFolderExists)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vorda-kvo-start");
    // The folder has to exist on disk, as a remembered folder that is missing is passed over.
    folder.createDirectory();
    rig.presetFiles.lastKvoFolder = folder.getFullPathName();
    // "gone" is never created, so the sequencer dialogues must fall back to their standard folder
    // while the module ones use the remembered one.
    rig.presetFiles.lastSequencerFolder = folder.getChildFile ("gone").getFullPathName();

    // A save proposes a file in that folder.
    const auto folderOf = [this] (const juce::String& message)
    {
        const auto start = lastDialogue().startFolder;
        return message.startsWith ("save") ? start.getParentDirectory() : start;
    };
    for (const auto* message : {"loadKvoPreset,1", "saveKvoPreset,1"})
    {
        send (message);
        EXPECT_EQ (folderOf (message), folder) << message;
    }
    for (const auto* message : {"loadSeqPreset,", "saveSeqPreset,"})
    {
        send (message);
        EXPECT_EQ (folderOf (message).getFullPathName(), getSequencerPresetsDirectory()) << message;
    }
    // The checks above do not end the test when they fail, so the folder is removed in that case
    // too.
    folder.deleteRecursively();
}

// The dialogue warned about the name as typed; the preset the added extension names is asked about.
TEST_F (ActionDispatchTest, AnExistingPresetNamedByTheAddedExtensionIsReplacedOnlyWhenTheUserSaysSo)
{
    const auto folder = juce::File (getModulePresetsDirectory());
    // The question depends on a real file: the user picks "Bass", and "Bass.kvo" is found only
    // once the extension has been added.
    ASSERT_TRUE (vorda::test::writeTextFile (folder.getChildFile ("Bass.kvo"), "1,").existsAsFile());

    // The numbers are button positions: 1 declines and 0 replaces. The recording preset files
    // write nothing, so "Bass.kvo" is still there for the second round.
    for (const int answer : {1, 0})
    {
        send ("saveKvoPreset,3");
        ASSERT_TRUE (rig.choosers.answer (folder.getChildFile ("Bass")));
        EXPECT_TRUE (rig.presetFiles.take().isEmpty()) << "nothing before the answer";
        // The first round's alert remains in the list after its button is clicked, so the second
        // round finds two.
        ASSERT_EQ (alerts(), answer == 1 ? 1u : 2u);
        auto& question = *rig.root().alertManager.getAlerts().back();
        EXPECT_EQ (question.getMessage(), "\"Bass.kvo\" already exists.\nDo you want to replace it?");
        question.getButton (answer).onClick();
        // Declining must leave the record empty; replacing passes on the name with its extension,
        // not the "Bass" that was picked.
        EXPECT_EQ (rig.presetFiles.take(),
                   answer == 0 ? juce::StringArray ("saveKvoPreset Bass.kvo 3") : juce::StringArray());
    }
}

TEST_F (ActionDispatchTest, ACancelledModulePresetDialogueLeavesTheEditModeAndLoadsNothing)
{
    // Starts from 0 so that the step to 1, which comes with a chosen file, can be seen.
    rig.set ("EditMode", 0.0f);
    send ("loadKvoPreset,7");
    EXPECT_EQ (rig.plain ("EditMode"), 0.0f) << "not before a file is chosen";
    // An empty file stands for a cancelled dialogue.
    rig.choosers.answer ({});
    EXPECT_EQ (rig.plain ("EditMode"), 0.0f);
    EXPECT_TRUE (rig.presetFiles.take().isEmpty());

    send ("loadKvoPreset,7");
    rig.choosers.answer (juce::File ("/tmp/bass.kvo"));
    EXPECT_EQ (rig.plain ("EditMode"), 1.0f);

    send ("saveKvoPreset,4");
    rig.choosers.answer ({});
    send ("saveSeqPreset,");
    rig.choosers.answer ({});
    // The record was last taken before the second load, so this single entry also shows that the
    // two cancelled saves called nothing.
    EXPECT_EQ (rig.presetFiles.take(), juce::StringArray ("loadKvoPreset bass.kvo 7"));
}

TEST_F (ActionDispatchTest, AFailedSaveOrLoadIsReportedInTheEditor)
{
    // Every call to the preset files now returns this failure, and its text is what the alert must
    // show.
    rig.presetFiles.result = juce::Result::fail ("The folder cannot be written.");
    const char* messages[] = {"saveKvoPreset,1", "saveSeqPreset,", "loadKvoPreset,1", "loadSeqPreset,"};
    std::size_t expected = 0;
    for (const auto* message : messages)
    {
        send (message);
        rig.choosers.answer (juce::File ("/tmp/x.kvo"));
        // No alert is dismissed, so the count rises by exactly one for each message, from 1 to 4.
        ASSERT_EQ (alerts(), ++expected) << message;
        EXPECT_EQ (rig.root().alertManager.getAlerts().back()->getMessage(), "The folder cannot be written.");
    }
    // The first alert came from the first message, a save, so its title speaks of saving.
    EXPECT_TRUE (rig.root().alertManager.getAlerts().front()->getTitle().contains ("Not Saved"));
}

TEST_F (ActionDispatchTest, ASecondDialogueReplacesTheFirst)
{
    send ("saveSeqPreset,");
    send ("saveSeqPreset,");
    // The replaced dialogue stays in the list, marked as closed, which is why both can be examined
    // by position.
    ASSERT_EQ (rig.choosers.dialogues.size(), 2u);
    EXPECT_FALSE (rig.choosers.dialogues[0]->open);
    EXPECT_TRUE (rig.choosers.dialogues[1]->open);
}

TEST_F (ActionDispatchTest, ReverbPatchZoomAndDisplayMessages)
{
    struct Case
    {
        const char* message;
        const char* call; // "" when the preset files hear nothing
    };
    // The text up to the first comma must match a whole message name, so "lrpx" is not "lrp". A
    // missing number reads as 0 and a negative one is passed on unchanged. For "lp" everything
    // after the first comma is the path, so "/tmp/a,b.xml" keeps its own comma.
    const Case cases[] = {
        {"lrp,3", "loadReverbPreset 3"},
        {"lrp,", "loadReverbPreset 0"},
        {"lrp,-2", "loadReverbPreset -2"},
        {"lp,/tmp/a,b.xml", "loadPatchFromPath /tmp/a,b.xml"},
        {"bg,412", ""},
        {"eg,412", ""},
        {"cg,1,412", ""},
        {"0.5,412", ""},
        {"", ""},
        {"all kvos are flipped,1", ""},
        {"lrpx,1", ""},
    };
    for (const auto& c : cases)
    {
        send (c.message);
        // Joining turns an empty record into "", and an unexpected second call would show up after
        // a semicolon.
        EXPECT_EQ (rig.presetFiles.take().joinIntoString (";"), c.call) << c.message;
    }
    // The messages that reached no preset file must not have changed the editor either: the edit
    // mode is still 1, and "all kvos are flipped,1" did not set the flip key because of its extra
    // text.
    EXPECT_EQ (rig.plain ("EditMode"), 1.0f);
    EXPECT_EQ (rig.root().globalView.flipButton.getValue(), 0.0f);

    send ("zoomToKvo,5");
    EXPECT_TRUE (rig.root().mainView.isZoomed());
    EXPECT_EQ (rig.root().mainView.zoomView.getShownModule(), 5);
    send ("zoomOut");
    EXPECT_FALSE (rig.root().mainView.isZoomed());

    auto& strip = rig.root().keyPatchView;
    send ("updateParamDisplayWithPresetName,Warm Pad");
    EXPECT_EQ (strip.parameterDisplay.getPatchNameText(), "Warm Pad");
    // The preset name is shown with a timer started on the strip.
    EXPECT_TRUE (strip.isTimerRunning());
}

TEST_F (ActionDispatchTest, GlobalFlipTurnsEveryModuleAndTheFlipTextsSetTheFlipKey)
{
    // Writes the tab index of modules 1 to 8 as one digit each, so "11111111" means that all eight
    // are on their second tab.
    const auto sides = [this]
    {
        juce::String shown;
        for (int n = 1; n <= 8; ++n)
            shown << rig.module (n).getCurrentTabIndex();
        return shown;
    };

    // Text after the second comma is ignored.
    send ("global flip,1,anything");
    EXPECT_EQ (sides(), "11111111");
    EXPECT_EQ (rig.module (4).flipButton.getValue(), 1.0f);
    // Only 1 and 0 turn the modules; with 2 they stay as they were.
    send ("global flip,2");
    EXPECT_EQ (sides(), "11111111");
    send ("global flip,0");
    EXPECT_EQ (sides(), "00000000");

    // These texts report a state, so they set the key's value and leave the modules where they
    // are.
    send ("all kvos are flipped");
    EXPECT_EQ (rig.root().globalView.flipButton.getValue(), 1.0f);
    EXPECT_EQ (sides(), "00000000");
    send ("not all kvos are flipped");
    EXPECT_EQ (rig.root().globalView.flipButton.getValue(), 0.0f);

    // While zoomed the zoom view keeps the zoomed module's panels through a flip.
    rig.set ("GlobalZoomState", 2.0f);
    // The zoom view follows the parameter only after settling; a flip sent earlier would meet a
    // module that is not zoomed yet.
    EditorShellRig::settle();
    send ("global flip,1");
    auto& zoom = rig.root().mainView.zoomView;
    EXPECT_EQ (rig.module (2).frontPanel.getParentComponent(), &zoom.frontTabs);
    send ("global flip,0");
    EXPECT_EQ (rig.module (2).rearPanel.getParentComponent(), &zoom.rearTabs);
}

TEST_F (ActionDispatchTest, MessagesFromThePanelsReachTheDispatcher)
{
    // Here the buttons are clicked rather than the dispatcher called, which tests the connection
    // between the panels and the root view.
    rig.module (4).rearPanel.saveButton.onClick (1.0f);
    rig.root().getSequencerView().loadButton.onClick (1.0f);
    EditorShellRig::settle();
    juce::StringArray titles;
    for (const auto& dialogue : rig.choosers.dialogues)
        titles.add (dialogue->request.title);
    // Sorting makes the check independent of the order in which the messages arrive; "Save" comes
    // before "Select" because "a" precedes "e".
    titles.sort (false);
    EXPECT_EQ (titles, juce::StringArray ({"Save your kvo preset", "Select a sequencer preset to load"}));
}

// A save dialogue started in the folder alone proposed the folder's own name, and OK wrote
// "KVOPresets.kvo": it proposes the playing patch's name as a file name, "Untitled" where that
// name makes none.
TEST_F (ActionDispatchTest, APresetSaveProposesAFileNamedAfterThePlayingPatchNeverItsFolder)
{
    const auto patches = juce::File (getUserPresetsDirectory());
    struct Case
    {
        const char* patch;
        const char* proposedKvo;
        const char* proposedSeq;
    };
    // Characters that a file name cannot hold are dropped, so "Pads: A/B" becomes "Pads AB".
    // Nothing usable is left of "..", which gives "Untitled".
    const Case cases[] = {{"Eight Steps", "Eight Steps.kvo", "Eight Steps.seq"},
                          {"Pads: A/B", "Pads AB.kvo", "Pads AB.seq"},
                          {"..", "Untitled.kvo", "Untitled.seq"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.patch);
        // The file is called "Proposal.xml" in every round, so the proposed name can only come
        // from the patch name stored inside it.
        const auto file = vorda::test::writePatch (patches, "Proposal.xml", c.patch);
        ASSERT_TRUE (rig.processor->getPatchManager().loadPatchFile (file.getFullPathName()));
        ASSERT_EQ (rig.processor->getPatchManager().getCurrentPatchName(), c.patch);

        send ("saveKvoPreset,3");
        EXPECT_EQ (lastDialogue().startFolder, juce::File (getModulePresetsDirectory()).getChildFile (c.proposedKvo));
        // Sent while the module dialogue is still unanswered; the new dialogue takes its place and
        // is the one read next.
        send ("saveSeqPreset,");
        EXPECT_EQ (lastDialogue().startFolder,
                   juce::File (getSequencerPresetsDirectory()).getChildFile (c.proposedSeq));
    }
}

// With the processor's own preset files: a preset saved into another folder moves neither dialogue;
// once one is loaded from there, LOAD and SAVE both open there, the module's and the sequencer's
// each after its own loads.
TEST_F (ActionDispatchTest, AfterALoadFromAnotherFolderLoadAndSaveBothOpenThere)
{
    // The old editor has to go first: the assignment below builds the new editor before it would
    // destroy the one still held.
    rig.close();
    auto services = rig.services();
    // Without preset files from the rig the editor uses the processor's own. The rest of the
    // copied services stay, so dialogues still go to the rig's choosers.
    services.presetFiles = nullptr;
    rig.editor = std::make_unique<VordaAudioProcessorEditor> (*rig.processor, services);

    const auto elsewhere = juce::File (getUserPresetsDirectory()).getSiblingFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    struct Case
    {
        const char* load;
        const char* save;
        const char* file;
        juce::File home;
    };
    const Case cases[] = {
        {"loadKvoPreset,2", "saveKvoPreset,2", "Bass.kvo", juce::File (getModulePresetsDirectory())},
        {"loadSeqPreset,", "saveSeqPreset,", "Steps.seq", juce::File (getSequencerPresetsDirectory())},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.load);
        const auto preset = elsewhere.getChildFile (c.file);
        // The steps build on each other: this save writes the preset into the other folder, the
        // first load reads that same file, and only then may the start folder move.
        send (c.save);
        EXPECT_EQ (lastDialogue().startFolder.getParentDirectory().getFullPathName(), c.home.getFullPathName());
        ASSERT_TRUE (rig.choosers.answer (preset));
        ASSERT_TRUE (preset.existsAsFile());
        send (c.load);
        EXPECT_EQ (lastDialogue().startFolder.getFullPathName(), c.home.getFullPathName())
            << "a save moves neither dialogue";
        ASSERT_TRUE (rig.choosers.answer (preset));
        // The text after << is evaluated only when the check fails, so back() is not called on an
        // empty list.
        ASSERT_EQ (alerts(), 0u) << rig.root().alertManager.getAlerts().back()->getMessage();

        send (c.load);
        EXPECT_EQ (lastDialogue().startFolder.getFullPathName(), elsewhere.getFullPathName());
        // Cancelling leaves the remembered folder alone, as the save that follows still starts
        // there.
        ASSERT_TRUE (rig.choosers.answer ({}));
        send (c.save);
        EXPECT_EQ (lastDialogue().startFolder.getParentDirectory().getFullPathName(), elsewhere.getFullPathName());
        ASSERT_TRUE (rig.choosers.answer ({}));
    }
}

// With the processor's own preset files: a patch loaded while the save dialogue waits (here the
// values it brings) is not what the preset holds.
TEST_F (ActionDispatchTest, APresetSaveWritesTheValuesOfTheMomentSaveWasPressed)
{
    rig.close();
    auto services = rig.services();
    services.presetFiles = nullptr;
    rig.editor = std::make_unique<VordaAudioProcessorEditor> (*rig.processor, services);

    const auto folder = juce::File (getModulePresetsDirectory()).getChildFile ("User");
    struct Case
    {
        const char* message;
        juce::String id;
        const char* file;
    };
    // Each case uses the first id of its table, whose value is the first field of the written
    // file.
    const Case cases[] = {
        {"saveKvoPreset,3", ModuleParameterId::compose (3, ParameterIdTables::modulePresetTable[0]), "Pressed.kvo"},
        {"saveSeqPreset,", ParameterIdTables::sequencerPresetTable[0], "Pressed.seq"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        auto* parameter = rig.state().getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        // The host's scale runs from 0 to 1, while rig.plain() reads the parameter in its own
        // range; the file is compared with the latter.
        parameter->setValueNotifyingHost (0.25f);
        const auto pressed = rig.plain (c.id);
        send (c.message);
        parameter->setValueNotifyingHost (0.75f);
        // If both settings gave the same plain value, the file could not show which moment it was
        // written from.
        ASSERT_NE (rig.plain (c.id), pressed);

        ASSERT_TRUE (rig.choosers.answer (folder.getChildFile (c.file)));
        const auto fields = juce::StringArray::fromTokens (folder.getChildFile (c.file).loadFileAsString(), ",", {});
        ASSERT_FALSE (fields.isEmpty());
        // The tolerance grows with the value because the file holds text: it is 0.00001 up to a
        // size of 1 and, for example, 0.002 at 200.
        EXPECT_NEAR (fields[0].getDoubleValue(), pressed, 1.0e-5 * std::max (1.0, std::abs (double (pressed))));
    }
}

//==============================================================================
TEST_F (ActionDispatchTest, TheElevenCommandsAndTheirDefaultKeys)
{
    auto& root = rig.root();
    juce::Array<juce::CommandID> ids;
    root.getAllCommands (ids);
    ASSERT_EQ (ids.size(), 11);

    struct Case
    {
        const char* name;
        const char* category;
        int key;
        juce::ModifierKeys modifiers;
    };
    const auto alt = juce::ModifierKeys::altModifier;
    const Case cases[] = {
        {"Grouped Amp Edit", "Edit", 'a', alt},
        {"Offset Mode", "Edit", 'o', alt},
        {"Group Mode", "Edit", 'g', alt},
        {"Midi Learn Mode", "MIDI", 'm', alt},
        {"Flip", "Flip", 'f', alt},
        {"Zoom", "Zoom", 'z', alt},
        {"Next Patch", "Patch", '.', alt},
        {"Prev Patch", "Patch", ',', alt},
        {"Open Patch Browser", "Patch", 'l', alt},
        {"Drum Mode", "Keyboard", 'd', alt},
        {"Open Settings Window", "Settings", ',', juce::ModifierKeys::ctrlModifier},
    };
    // Command numbers start at 1 and the arrays at 0, so command 6, "Zoom", is found at position 5
    // in both.
    for (int id = 1; id <= 11; ++id)
    {
        EXPECT_EQ (ids[id - 1], id);
        juce::ApplicationCommandInfo info (id);
        root.getCommandInfo (id, info);
        const auto& c = cases[id - 1];
        EXPECT_EQ (info.shortName, c.name);
        EXPECT_EQ (info.categoryName, c.category);
        // No flags means the command is neither disabled nor ticked.
        EXPECT_EQ (info.flags, 0);
        ASSERT_EQ (info.defaultKeypresses.size(), 1);
        EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress (c.key, c.modifiers, 0)) << c.name;
    }

    // 12 is one past the last command, and its info must come back unfilled.
    juce::ApplicationCommandInfo untouched (12);
    root.getCommandInfo (12, untouched);
    EXPECT_TRUE (untouched.shortName.isEmpty());

    // The editor registered them: a key press finds its command.
    auto& manager = rig.editor->getCommandManager();
    EXPECT_EQ (manager.getKeyMappings()->findCommandForKeyPress (juce::KeyPress ('z', alt, 0)), 6);
}

TEST_F (ActionDispatchTest, CommandsSwitchModesZoomFlipAndTheBrowser)
{
    auto& root = rig.root();
    // Skips the command manager and its key mappings, so the result is the root view's own answer.
    const auto perform = [&root] (int id)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (id);
        return root.perform (info);
    };

    struct ModeCase
    {
        int command;
        float before, after;
    };
    // Command 2 switches to mode 2 from either other mode, and from 2 back to 1. Command 3
    // switches to 1 from mode 0, and to 0 from the other two.
    for (const auto& c : {ModeCase{2, 2, 1}, ModeCase{2, 0, 2}, ModeCase{2, 1, 2}, ModeCase{3, 0, 1}, ModeCase{3, 2, 0},
                          ModeCase{3, 1, 0}})
    {
        rig.set ("EditMode", c.before);
        EXPECT_TRUE (perform (c.command));
        EXPECT_EQ (rig.plain ("EditMode"), c.after) << c.command << " from " << c.before;
    }
    rig.set ("EditMode", 1.0f);

    // Nothing is zoomed yet, and the command picks module 4.
    EXPECT_TRUE (perform (6));
    EditorShellRig::settle();
    EXPECT_EQ (rig.plain ("GlobalZoomState"), 4.0f);
    EXPECT_TRUE (root.mainView.isZoomed());

    // No flip while a module is zoomed.
    EXPECT_TRUE (perform (5));
    EXPECT_EQ (rig.module (1).getCurrentTabIndex(), 0);
    EXPECT_TRUE (perform (6));
    EditorShellRig::settle();
    EXPECT_EQ (rig.plain ("GlobalZoomState"), 0.0f);
    // Leaving the zoom does not depend on which module is shown: 6 goes back to 0 just as 4 did.
    rig.set ("GlobalZoomState", 6.0f);
    EditorShellRig::settle();
    EXPECT_TRUE (perform (6));
    EditorShellRig::settle();
    EXPECT_EQ (rig.plain ("GlobalZoomState"), 0.0f);

    EXPECT_TRUE (perform (5));
    EXPECT_EQ (rig.module (1).getCurrentTabIndex(), 1);
    EXPECT_EQ (root.globalView.flipButton.getValue(), 1.0f);
    EXPECT_TRUE (perform (5));
    // Module 1 was checked on the way there and module 8 on the way back, the two ends of the row.
    EXPECT_EQ (rig.module (8).getCurrentTabIndex(), 0);

    EXPECT_TRUE (perform (10));
    EXPECT_EQ (rig.plain ("DrumMode"), 1.0f);
    EXPECT_TRUE (perform (10));
    EXPECT_EQ (rig.plain ("DrumMode"), 0.0f);

    EXPECT_TRUE (perform (9));
    EXPECT_TRUE (root.patchBrowser.isVisible());
    // The stored setting has to change together with the view, in both directions.
    EXPECT_TRUE (static_cast<bool> (rig.processor->getUserSettings().getProperty ("isBrowserVisible")));
    EXPECT_TRUE (perform (9));
    EXPECT_FALSE (root.patchBrowser.isVisible());
    EXPECT_FALSE (static_cast<bool> (rig.processor->getUserSettings().getProperty ("isBrowserVisible")));

    EXPECT_TRUE (perform (4));
    EXPECT_TRUE (rig.processor->getMidiCCHandler().isLearnActive());
    EXPECT_EQ (root.keyPatchView.learnButton.getValue(), 1.0f);
    EXPECT_TRUE (perform (4));
    EXPECT_FALSE (rig.processor->getMidiCCHandler().isLearnActive());

    // Command 1 and the unknown number 99 are answered with true as well, so the result does not
    // tell whether a command exists.
    EXPECT_TRUE (perform (1));
    EXPECT_TRUE (perform (99));
}

// Adds a library of three patches before the editor opens, so its browser lists them from the
// start.
class PatchCommandTest : public ActionDispatchTest
{
protected:
    PatchCommandTest() : ActionDispatchTest (vorda::test::addLibraryPatches ({"Charlie", "alpha", "Bravo"})) {}
};

TEST_F (PatchCommandTest, NextAndPreviousPatchWalkThePatchListAndStopAtItsEnds)
{
    auto& root = rig.root();
    auto& manager = rig.processor->getPatchManager();
    auto& rows = root.patchBrowser.patchList.getRowTree();
    ASSERT_EQ (rows.getNumChildren(), 3);
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row.getType().toString());
    // The patches were added as Charlie, alpha, Bravo. The list sorts without regard to case; a
    // plain character sort would put the lower-case "alpha" last.
    ASSERT_EQ (names, juce::StringArray ({"alpha", "Bravo", "Charlie"})) << "in the stored sort order";

    juce::ApplicationCommandTarget::InvocationInfo next (7), previous (8);
    // Gives the walk a known start at the top of the list.
    ASSERT_TRUE (manager.selectPatchByName ("alpha"));
    root.perform (next);
    EXPECT_EQ (manager.getCurrentPatchName(), "Bravo");
    root.perform (next);
    // From "Bravo" the first of these two steps reaches "Charlie" and the second has nowhere to
    // go.
    root.perform (next);
    EXPECT_EQ (manager.getCurrentPatchName(), "Charlie") << "the last stays the last";
    root.perform (previous);
    root.perform (previous);
    // The first two steps lead over "Bravo" to "alpha"; this third one must not wrap round to
    // "Charlie".
    root.perform (previous);
    EXPECT_EQ (manager.getCurrentPatchName(), "alpha") << "the first stays the first";
    EXPECT_EQ (root.patchBrowser.patchList.getSelectedRow(), 0) << "the list follows the loaded patch";
}
} // namespace

namespace
{
// The editor drives its browser: the settings' font scale, the editor's dialogues, and an audition
// note that the closing editor ends.
TEST_F (PatchCommandTest, TheEditorsBrowserTakesTheFontScaleAndDialoguesAndEndsAnAuditionWhenItCloses)
{
    auto& browser = rig.root().patchBrowser;
    auto& settings = rig.processor->getUserSettings();
    // The scale must follow the setting as soon as it changes, with the browser still closed. It
    // belongs to no single browser, so going back to 0 also restores 1.0 for whatever runs next.
    settings.setProperty ("upbFontSize", 5, nullptr);
    EXPECT_FLOAT_EQ (browserFontScale, 1.5f);
    settings.setProperty ("upbFontSize", 0, nullptr);
    EXPECT_FLOAT_EQ (browserFontScale, 1.0f);

    juce::ApplicationCommandTarget::InvocationInfo openBrowser (9);
    rig.root().perform (openBrowser);
    browser.showDirectoryView();
    browser.directoryMenu.saveLocationButton.onClick();
    ASSERT_FALSE (rig.choosers.dialogues.empty());
    EXPECT_EQ (lastDialogue().title, "Select a directory to save your patch...");

    // The keyboard belongs to the processor, which outlives the editor, so this reference can
    // still be read after rig.close().
    auto& keyboard = rig.processor->getPatchManager().getAuditionKeyboard();
    // The press is never released, so the note sounds until something else ends it, and here only
    // the closing editor can.
    browser.auditionPress.mouseDown (vorda::test::mouseEvent (browser.bottomBar.auditionButton, {2.0f, 2.0f}));
    EXPECT_TRUE (keyboard.isNoteOn (1, 60));
    rig.close();
    EXPECT_FALSE (keyboard.isNoteOn (1, 60));
}
} // namespace
