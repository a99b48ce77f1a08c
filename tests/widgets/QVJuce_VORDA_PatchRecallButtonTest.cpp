// The quick-slot keys and the SVG icon button, in the temporary user folders every test gets.
#include "widgets/QVJuce_VORDA_PatchRecallButton.h"

#include "engine/ModuleParameterId.h"
#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/PatchParameterAccess.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "processor/ProcessorTestHost.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/SVG_Button.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::mouseEvent;

// A slot key whose menu is kept for the test instead of being shown.
class SlotKeyWithMenu : public QVJuce_VORDA_PatchRecallButton
{
public:
    using QVJuce_VORDA_PatchRecallButton::QVJuce_VORDA_PatchRecallButton;

    // A Ctrl-click reaches this override before mouseDown and mouseUp have returned, so a test can
    // read the menu straight after the click, with no window opened and no message loop run.
    void showSlotMenu (juce::PopupMenu menu) override
    {
        ++menusShown;
        // Each Ctrl-click replaces the menu kept here, so an item pointer taken from the previous
        // one must not be used after the next click.
        shownMenu = std::move (menu);
    }

    // The first item of the shown menu whose text starts so (nullptr when there is none).
    const juce::PopupMenu::Item* findItem (const juce::String& start)
    {
        // The iterator stays on the top level and does not enter submenus. It hands out references
        // to items that live in shownMenu, so the returned pointer outlives the iterator but not
        // the menu.
        for (juce::PopupMenu::MenuItemIterator items (shownMenu); items.next();)
            if (items.getItem().text.startsWith (start))
                return &items.getItem();
        return nullptr;
    }

    // Counts over the key's whole life and is never reset, so a test that expects 1 needs a new
    // key for each pass.
    int menusShown = 0;
    juce::PopupMenu shownMenu;
};

// What a slot key says to the root view, as the texts of its notices.
struct SlotNotices : juce::ActionListener
{
    // Only a reference to the key is kept and the destructor unregisters from it, so a SlotNotices
    // has to be declared after its key and so be destroyed first.
    explicit SlotNotices (QVJuce_View& key) : speaker (key) { speaker.addActionListener (this); }
    ~SlotNotices() override { speaker.removeActionListener (this); }

    void actionListenerCallback (const juce::String& message) override
    {
        // Other action messages are ignored. Only the text up to the first comma is cut:
        // "slotNotice,Patch Not Stored,Nothing was stored" is kept as "Patch Not Stored,Nothing
        // was stored", with the title still before its own comma.
        if (message.startsWith ("slotNotice,"))
            texts.add (message.fromFirstOccurrenceOf (",", false, false));
    }

    // The notices sent so far, once the message loop has handed them over.
    const juce::StringArray& heard (int atLeast = 1)
    {
        // Action messages arrive through the message loop, not during the click, so reading texts
        // at once would find it empty. The wait asks for at least this many; a caller that needs
        // an exact number checks the size itself.
        vorda::test::pumpMessagesUntil ([this, atLeast] { return texts.size() >= atLeast; });
        return texts;
    }

    QVJuce_View& speaker;
    juce::StringArray texts;
};

// Runs the quick-slot keys against a real processor. The click helpers send whole press and
// release pairs to a key, and the tests then look at the patch manager, the "PresetBrowser" branch
// of the parameter state and the slots file on disk. Keys are built inside the tests, so they go
// before the processor whose state they use.
class QuickSlotTest : public ::testing::Test
{
protected:
    // A patch file named as the library and the slots know it.
    juce::File writePatch (const juce::File& folder, const juce::String& name)
    {
        // The file name and the name inside the patch agree here: "Bass One" is written to "Bass
        // One.xml". That lets a slot, which takes its name from the path, and the library, which
        // searches by patch name, mean the same patch.
        return vorda::test::writePatch (folder, name + ".xml", name);
    }

    void altClick (QVJuce_View& key)
    {
        // The modifier is given to the press and the release alike, so the outcome does not depend
        // on which of the two the key acts on.
        const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        key.mouseDown (mouseEvent (key, {5.0f, 5.0f}, alt));
        key.mouseUp (mouseEvent (key, {5.0f, 5.0f}, alt));
    }

    void ctrlClick (QVJuce_View& key)
    {
        const auto ctrl =
            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
        key.mouseDown (mouseEvent (key, {5.0f, 5.0f}, ctrl));
        key.mouseUp (mouseEvent (key, {5.0f, 5.0f}, ctrl));
    }

    void click (QVJuce_View& key)
    {
        key.mouseDown (mouseEvent (key, {5.0f, 5.0f}));
        key.mouseUp (mouseEvent (key, {5.0f, 5.0f}));
    }

    QVJuce_UniversalPatchManager& manager() { return processor->getPatchManager(); }

    // Declared first so that it is built first and destroyed last: the processor and its
    // parameters need JUCE's message manager for as long as they live.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = vorda::test::makeProcessor (48000.0, 256);
    // These paths do not depend on the processor object, so they stay valid when a test replaces
    // it to play a later start.
    const juce::File patches = juce::File (getUserPresetsDirectory());
    const juce::File quickSlotsFile = juce::File (getQuickSlotsFile());
};

// Follows one store through all the places it has to reach: the key itself, the slot's child in
// the parameter state, and the file.
TEST_F (QuickSlotTest, AltClickStoresTheCurrentPatchAndWritesTheFourSlots)
{
    const auto bassOne = writePatch (patches, "Bass One");
    ASSERT_TRUE (manager().loadPatchFile (bassOne.getFullPathName()));

    QVJuce_VORDA_PatchRecallButton key (processor->getParameterState(), "m2");
    altClick (key);

    EXPECT_EQ (key.getPatchPath(), bassOne.getFullPathName());
    EXPECT_EQ (key.getPatchName(), "Bass One");
    const auto slots = processor->getParameterState().state.getChildWithName ("PresetBrowser");
    EXPECT_EQ (slots.getChildWithProperty ("name", "m2")["path"].toString(), bassOne.getFullPathName());
    EXPECT_EQ (key.getValue(), 0.0f) << "a store changes no value";

    ASSERT_TRUE (quickSlotsFile.existsAsFile());
    juce::MemoryBlock bytes;
    // Read as raw bytes because the declaration and the line ends are part of what is checked.
    quickSlotsFile.loadFileAsData (bytes);
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With every CR LF pair taken out, a line feed that is left had no carriage return before it:
    // "a\r\nb\n" becomes "ab\n" and fails.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

    const auto written = juce::ValueTree::fromXml (text);
    ASSERT_TRUE (written.hasType ("PresetBrowser"));
    // Only m2 was stored, yet all four slots are in the file: a store writes the whole set, not
    // just the slot that changed.
    EXPECT_EQ (written.getNumChildren(), 4);
    EXPECT_EQ (written.getChildWithProperty ("name", "m2")["path"].toString(), bassOne.getFullPathName());
}

// The way to fill a slot where the window manager keeps Alt-click for itself: in learn mode too,
// as an Alt-click stores there.
TEST_F (QuickSlotTest, ACtrlClickOpensAMenuWhoseStoreFillsTheSlotAndWritesTheFourSlots)
{
    const auto bassOne = writePatch (patches, "Bass One");
    const auto other = writePatch (patches, "Glass Choir");

    for (const bool learning : {false, true})
    {
        // Without this the second pass could find the first pass's file and succeed although learn
        // mode had written nothing.
        quickSlotsFile.deleteFile();
        SlotKeyWithMenu key (processor->getParameterState(), "m2");
        // The slot holds a different patch from the one playing, so a mistaken recall would show
        // as a changed current file and a store as a changed path.
        key.setPatchPath (other.getFullPathName());
        key.setMidiLearnMode (learning, processor->getParameterState());
        manager().loadPatchFile (bassOne.getFullPathName());

        ctrlClick (key);
        ASSERT_EQ (key.menusShown, 1) << learning;
        EXPECT_EQ (manager().getCurrentPatchFile(), bassOne.getFullPathName()) << "the click recalled nothing";
        EXPECT_FALSE (key.isPressed());
        EXPECT_NE (key.findItem ("M-2 holds \"Glass Choir\""), nullptr) << "the heading names what the slot holds";

        const auto* store = key.findItem ("Store Playing Patch \"Bass One\" in M-2");
        ASSERT_NE (store, nullptr);
        ASSERT_TRUE (store->isEnabled);
        EXPECT_EQ (key.getPatchPath(), other.getFullPathName()) << "nothing is stored before the item is chosen";
        // Calls what JUCE would call when the item is chosen. The pointer is still good because no
        // other menu has been opened since it was found.
        store->action();

        EXPECT_EQ (key.getPatchPath(), bassOne.getFullPathName());
        const auto slots = processor->getParameterState().state.getChildWithName ("PresetBrowser");
        EXPECT_EQ (slots.getChildWithProperty ("name", "m2")["path"].toString(), bassOne.getFullPathName());
        const auto written = juce::ValueTree::fromXml (quickSlotsFile.loadFileAsString());
        ASSERT_TRUE (written.hasType ("PresetBrowser")) << learning;
        EXPECT_EQ (written.getNumChildren(), 4);
        EXPECT_EQ (written.getChildWithProperty ("name", "m2")["path"].toString(), bassOne.getFullPathName());

        // The menu is made afresh for each click, so its heading must now name the patch that was
        // just stored.
        ctrlClick (key);
        EXPECT_NE (key.findItem ("M-2 holds \"Bass One\""), nullptr);
    }
}

// A slot keeps a file: a sound that has none offers no store, and says why.
TEST_F (QuickSlotTest, TheSlotMenuOffersNoStoreWhileThePlayingSoundHasNoFile)
{
    // The condition the test rests on: a new processor plays a sound that came from no file.
    ASSERT_TRUE (manager().getCurrentPatchFile().isEmpty());
    SlotKeyWithMenu key (processor->getParameterState(), "m3");
    // Slots start with a factory patch, so this one has to be emptied before the menu can call it
    // empty.
    key.setPatchPath ({});

    ctrlClick (key);
    EXPECT_NE (key.findItem ("M-3 is empty"), nullptr);
    const auto* store = key.findItem ("Store Playing Patch in M-3");
    ASSERT_NE (store, nullptr);
    // The item stays in the menu but disabled, because its text is where the user reads the
    // reason.
    EXPECT_FALSE (store->isEnabled);
    EXPECT_TRUE (store->text.contains ("save the sound first"));
    EXPECT_FALSE (quickSlotsFile.exists());
}

// The playing patch's file gone by "Delete Patch", by another program, with its folder, or a sound
// that came in without its file after one was loaded: a slot would point at nothing.
TEST_F (QuickSlotTest, APlayingPatchWithoutItsFileIsNeverStoredAndAnAltClickSaysWhy)
{
    const auto kept = writePatch (patches, "Glass Choir");
    enum class Gone
    {
        deletedInTheBrowser,
        trashedByAnotherProgram,
        folderRemoved,
        soundCameWithoutFile
    };
    for (const auto gone :
         {Gone::deletedInTheBrowser, Gone::trashedByAnotherProgram, Gone::folderRemoved, Gone::soundCameWithoutFile})
    {
        SCOPED_TRACE (static_cast<int> (gone));
        // Only the folder case gets a folder of its own. Removing the shared one would also delete
        // "Glass Choir", which the slot must go on holding.
        const auto folder = gone == Gone::folderRemoved ? patches.getChildFile ("Added") : patches;
        const auto fay = writePatch (folder, "Fay Pulse");
        // The library deletes by patch name, so it has to know the file before deletePatch can
        // find it.
        manager().getLibrary().addOrUpdatePatchFile (fay.getFullPathName());
        ASSERT_TRUE (manager().loadPatchFile (fay.getFullPathName()));

        switch (gone)
        {
        case Gone::deletedInTheBrowser:
            ASSERT_TRUE (manager().getLibrary().deletePatch ("Fay Pulse").wasOk());
            break;
        case Gone::trashedByAnotherProgram:
            ASSERT_TRUE (fay.deleteFile());
            break;
        case Gone::folderRemoved:
            ASSERT_TRUE (folder.deleteRecursively());
            break;
        case Gone::soundCameWithoutFile:
            // A project restored over the loaded patch: the sound is the project's, not the file's.
            ASSERT_TRUE (manager().loadPatch (manager().getCurrentPatchTree()));
            break;
        }
        // The first three cases must really have removed the file. In the last one it may still be
        // there: what is missing is the link between the playing sound and a file.
        ASSERT_FALSE (fay.existsAsFile() && gone != Gone::soundCameWithoutFile);

        quickSlotsFile.deleteFile();
        SlotKeyWithMenu key (processor->getParameterState(), "m4");
        key.setPatchPath (kept.getFullPathName());
        SlotNotices notices (key);

        ctrlClick (key);
        // The short prefix finds the item whether or not a quoted patch name follows it, as the
        // menu words it both ways.
        const auto* store = key.findItem ("Store Playing Patch");
        ASSERT_NE (store, nullptr);
        EXPECT_FALSE (store->isEnabled) << store->text;
        EXPECT_TRUE (store->text.endsWith ("(save the sound first)")) << store->text;

        // The Alt-click keeps the same rule as the menu item, but having no text to show it
        // refuses with a notice.
        altClick (key);
        EXPECT_EQ (key.getPatchPath(), kept.getFullPathName()) << "the slot keeps what it held";
        EXPECT_FALSE (quickSlotsFile.exists());
        const auto& said = notices.heard();
        // The listener was already there for the Ctrl-click, so a single notice also means that
        // opening the menu sent none.
        ASSERT_EQ (said.size(), 1);
        EXPECT_TRUE (said[0].startsWith ("Patch Not Stored,Nothing was stored in M-4: ")) << said[0];
        // The reason depends on the case: a sound without a file is told so, while a file that has
        // vanished is named, here "Fay Pulse.xml".
        EXPECT_TRUE (said[0].contains (gone == Gone::soundCameWithoutFile ? "has no patch file" : fay.getFileName()))
            << said[0];
        EXPECT_TRUE (said[0].endsWith ("Save the sound first.")) << said[0];
        // Clears what the pass left in the library. The result is ignored because in the first
        // case the patch has already been deleted.
        manager().getLibrary().deletePatch ("Fay Pulse");
    }
}

// A slot filled before its file went, by "Delete Patch", by another program or with its folder,
// also as a later start finds it: its menu says so and a click says so instead of doing nothing.
TEST_F (QuickSlotTest, ASlotWhoseFileIsGoneSaysSoInItsMenuAndWhenClicked)
{
    const auto playing = writePatch (patches, "Glass Choir");
    for (const auto* how : {"deleted in the browser", "trashed by another program", "folder removed", "next start"})
    {
        SCOPED_TRACE (how);
        const juce::String gone (how);
        const auto folder = gone == "folder removed" ? patches.getChildFile ("Added") : patches;
        const auto fay = writePatch (folder, "Fay Pulse");
        manager().getLibrary().addOrUpdatePatchFile (fay.getFullPathName());
        ASSERT_TRUE (manager().loadPatchFile (fay.getFullPathName()));
        {
            // The slot is filled while the file still exists, and this key is gone before the file
            // is. The key built further down therefore has to get the path from the stored slots.
            QVJuce_VORDA_PatchRecallButton key (processor->getParameterState(), "m3");
            altClick (key);
        }

        // "next start" deletes through the library too, and differs only in the new processor that
        // follows.
        if (gone == "deleted in the browser" || gone == "next start")
            ASSERT_TRUE (manager().getLibrary().deletePatch ("Fay Pulse").wasOk());
        else if (gone == "trashed by another program")
            ASSERT_TRUE (fay.deleteFile()) << "the library still lists it";
        else
            ASSERT_TRUE (folder.deleteRecursively());
        if (gone == "next start")
        {
            // The old processor is destroyed before the new one is made, so the two never exist
            // side by side, as with a real restart. No key may be alive here, since it would refer
            // to the old parameter state.
            processor.reset();
            processor = vorda::test::makeProcessor (48000.0, 256);
        }
        ASSERT_TRUE (manager().loadPatchFile (playing.getFullPathName()));

        SlotKeyWithMenu key (processor->getParameterState(), "m3");
        // The path is kept although nothing is there any more. In the "next start" pass it has
        // also come through to a new processor.
        ASSERT_EQ (key.getPatchPath(), fay.getFullPathName());
        EXPECT_TRUE (key.isSlotFileGone());
        ctrlClick (key);
        EXPECT_NE (key.findItem ("M-3 holds \"Fay Pulse\", whose file is gone"), nullptr);
        const auto* where = key.findItem ("Not there: ");
        ASSERT_NE (where, nullptr);
        EXPECT_TRUE (where->text.contains (fay.getFileName()));
        // This line only informs: it tells where the file was and cannot be chosen.
        EXPECT_FALSE (where->isEnabled);

        // Created after the Ctrl-click, so only what the plain click says is counted.
        SlotNotices notices (key);
        click (key);
        EXPECT_EQ (manager().getCurrentPatchFile(), playing.getFullPathName()) << "the sound stays";
        const auto& said = notices.heard();
        ASSERT_EQ (said.size(), 1);
        EXPECT_TRUE (said[0].startsWith ("Patch Not Loaded,M-3 holds \"Fay Pulse\", whose file is gone: ")) << said[0];
        // The notice names the highest thing that is missing: the folder when that has gone,
        // otherwise the file itself.
        EXPECT_TRUE (said[0].contains (gone == "folder removed" ? "its folder " + MessageNames::quotedPath (folder)
                                                                : MessageNames::quotedPath (fay)))
            << said[0];
        EXPECT_TRUE (said[0].endsWith ("Ctrl+click M-3 to store another patch in it.")) << said[0];
        manager().getLibrary().deletePatch ("Fay Pulse");
    }
}

// The slot takes the file, not the sound: edits since the file was loaded or saved stay out, and
// the menu says so while there are any.
TEST_F (QuickSlotTest, TheMenuSaysItStoresTheFileAsLastSavedWhileTheSoundDiffersFromIt)
{
    const auto bass = writePatch (patches, "Bass One");
    const auto other = writePatch (patches, "Glass Choir");
    manager().getLibrary().addOrUpdatePatchFile (bass.getFullPathName());
    ASSERT_TRUE (manager().loadPatchFile (bass.getFullPathName()));
    auto* cutoff = processor->getParameterState().getParameter ("voice1vcfcutoff");
    ASSERT_NE (cutoff, nullptr);
    const float asLoaded = cutoff->getValue();
    // Parameter values run from 0 to 1 here. The edit lands at least 0.3 away from the loaded
    // value: 0.3 becomes 0.8, and 0.7 becomes 0.2. So it can't be taken for rounding.
    const float edited = asLoaded < 0.5f ? 0.8f : 0.2f;

    SlotKeyWithMenu key (processor->getParameterState(), "m1");
    const juce::String plain ("Store Playing Patch \"Bass One\" in M-1");
    const auto lastSaved = plain + " (its file as last saved: save your edits first)";
    // Opens a new menu on each call, since the text is settled when the menu is made. A missing
    // and a disabled item both give "(none)", so one comparison checks the wording and that the
    // item can be chosen.
    const auto offered = [this, &key]
    {
        ctrlClick (key);
        const auto* store = key.findItem ("Store Playing Patch");
        return store != nullptr && store->isEnabled ? store->text : juce::String ("(none)");
    };

    EXPECT_EQ (offered(), plain);
    cutoff->setValueNotifyingHost (edited);
    EXPECT_EQ (offered(), lastSaved);
    // Going back to the loaded value must clear the remark, so the sound has to be compared with
    // the file; a flag set by the first edit would still be up.
    cutoff->setValueNotifyingHost (asLoaded);
    EXPECT_EQ (offered(), plain) << "moved back";

    // What no patch sets is no edit: the global tuning, a module's lock.
    for (const auto& id :
         {juce::String (PatchParameterAccess::idOf (PatchParameterAccess::SpecialParameter::globalTune)),
          ModuleParameterId::compose (1, "lock")})
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        const float before = parameter->getValue();
        // Moves the parameter to the far end of its range, a change that would certainly count if
        // this parameter were compared. It is put back below so that the next one is tested alone.
        parameter->setValueNotifyingHost (before < 0.5f ? 1.0f : 0.0f);
        EXPECT_EQ (offered(), plain) << id;
        parameter->setValueNotifyingHost (before);
    }

    cutoff->setValueNotifyingHost (edited);
    // From here on the file holds the edited cutoff, so the edited value is the one that counts as
    // unchanged and asLoaded is the one that differs.
    ASSERT_TRUE (manager().savePatch (manager().getCurrentMetadata(), patches.getFullPathName()).wasOk());
    EXPECT_EQ (offered(), plain) << "saved";

    // Another patch chosen and taken back: the saved sound is back with its file.
    ASSERT_TRUE (manager().loadPatchFile (other.getFullPathName()));
    // Undo has to bring back the file along with the sound. With the sound alone there would be
    // nothing to store.
    ASSERT_TRUE (processor->getPatchManager().undo());
    ASSERT_EQ (manager().getCurrentPatchFile(), bass.getFullPathName());
    EXPECT_EQ (offered(), plain) << "undone";

    // A project restored with this patch, as saved and edited: it takes the file of its record, and
    // its sound is the file's only when unedited.
    for (const bool editedInTheProject : {false, true})
    {
        auto project = manager().getCurrentPatchTree();
        // The saved file holds the edited value, so the project is made to differ by putting
        // asLoaded into it: with 0.3 loaded and 0.8 saved, the project gets 0.3. The tree keeps
        // values in the parameter's own units, hence the conversion from the 0 to 1 range.
        if (editedInTheProject)
            project.getChildWithName (PatchIds::parameterData)
                .getChildWithProperty (PatchIds::id, "voice1vcfcutoff")
                .setProperty (PatchIds::value, cutoff->convertFrom0to1 (asLoaded), nullptr);
        ASSERT_TRUE (manager().loadPatch (project));
        EXPECT_EQ (offered(), "(none)") << "no file yet";
        // Links the restored sound to the record's file without loading that file. The sound stays
        // the project's, which is why it can still differ from the file.
        manager().takeFileOfRecord (manager().getLibrary().findRecord ("Bass One"));
        EXPECT_EQ (offered(), editedInTheProject ? lastSaved : plain) << editedInTheProject;
    }
}

TEST_F (QuickSlotTest, APlainOrRightClickRecallsTheStoredPatch)
{
    const auto bassOne = writePatch (patches, "Bass One");
    const auto other = writePatch (patches, "Glass Choir");
    manager().getLibrary().addOrUpdatePatchFile (bassOne.getFullPathName());
    manager().loadPatchFile (bassOne.getFullPathName());

    QVJuce_VORDA_PatchRecallButton key (processor->getParameterState(), "m2");
    altClick (key);

    for (const auto buttons : {juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier})
    {
        // Loaded again before each click; otherwise the second button would find "Bass One"
        // already playing and prove nothing.
        manager().loadPatchFile (other.getFullPathName());
        key.mouseDown (mouseEvent (key, {5.0f, 5.0f}, buttons));
        key.mouseUp (mouseEvent (key, {5.0f, 5.0f}, buttons));
        EXPECT_EQ (manager().getCurrentPatchFile(), bassOne.getFullPathName());
        EXPECT_EQ (manager().getCurrentPatchName(), "Bass One");
    }
}

// Two files share the name "Bass One" and only one is in the library, so a recall that searched by
// name first would load the wrong one.
TEST_F (QuickSlotTest, RecallLoadsTheSlotsOwnFileNotAnotherOfTheSameName)
{
    const auto inLibrary = writePatch (patches, "Bass One");
    const auto stored = writePatch (patches.getChildFile ("Elsewhere"), "Bass One");
    manager().getLibrary().addOrUpdatePatchFile (inLibrary.getFullPathName());

    QVJuce_VORDA_PatchRecallButton key (processor->getParameterState(), "m1");
    key.setPatchPath (stored.getFullPathName());
    click (key);
    EXPECT_EQ (manager().getCurrentPatchFile(), stored.getFullPathName());

    // A file that has gone is looked for by name.
    stored.deleteFile();
    // The path now leads nowhere, so the name taken from it, "Bass One", is searched in the
    // library and finds the other file.
    click (key);
    EXPECT_EQ (manager().getCurrentPatchFile(), inLibrary.getFullPathName());
}

TEST_F (QuickSlotTest, AnEmptySlotRecallsNothing)
{
    // A library record with an empty name must not be what an empty slot loads.
    const auto nameless = vorda::test::writePatch (patches, "Nameless.xml", "");
    // An empty path gives an empty patch name, and a search by that name would match this record.
    // The click must stop before it gets as far as the search.
    manager().getLibrary().addOrUpdatePatchFile (nameless.getFullPathName());

    const auto current = writePatch (patches, "Glass Choir");
    manager().loadPatchFile (current.getFullPathName());

    // The slot starts with a factory patch; this one has been emptied.
    processor->getParameterState()
        .state.getChildWithName ("PresetBrowser")
        .getChildWithProperty ("name", "m3")
        .setProperty ("path", "", nullptr);
    // Built after the path was emptied, because a key takes its path from the stored slots when it
    // is constructed.
    QVJuce_VORDA_PatchRecallButton key (processor->getParameterState(), "m3");
    ASSERT_TRUE (key.getPatchPath().isEmpty());
    click (key);
    EXPECT_EQ (manager().getCurrentPatchFile(), current.getFullPathName());
}

TEST_F (QuickSlotTest, InLearnModeAClickDoesNothingButAnAltClickStillStores)
{
    const auto bassOne = writePatch (patches, "Bass One");
    const auto other = writePatch (patches, "Glass Choir");
    manager().loadPatchFile (bassOne.getFullPathName());

    QVJuce_VORDA_PatchRecallButton key (processor->getParameterState(), "m4");
    key.setMidiLearnMode (true, processor->getParameterState());
    int clicks = 0;
    // Counts clicks passed on to the owner, which learn mode has to hold back as well as the
    // recall.
    key.onClick = [&clicks] (float) { ++clicks; };

    altClick (key);
    EXPECT_EQ (key.getPatchPath(), bassOne.getFullPathName());

    // The slot now holds "Bass One" and another patch plays, so a recall that slipped through
    // would change the current file.
    manager().loadPatchFile (other.getFullPathName());
    click (key);
    EXPECT_EQ (manager().getCurrentPatchFile(), other.getFullPathName());
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (key.isPressed());
}

TEST_F (QuickSlotTest, PatchNamesComeFromEitherKindOfPath)
{
    QVJuce_VORDA_PatchRecallButton key (processor->getParameterState(), "m1");
    // Both separators count on every platform, and the extension is found in either case. The name
    // ends at ".xml", not at the last dot: "Solo.xml.bak" gives "Solo", where cutting the last
    // extension would give "Solo.xml". Without an extension the last part is kept whole.
    const std::pair<const char*, const char*> cases[] = {{"C:\\Patches\\Pad.XML", "Pad"},
                                                         {"C:/Patches/Bass One.xml", "Bass One"},
                                                         {"/home/user/Lead", "Lead"},
                                                         {"Solo.xml.bak", "Solo"},
                                                         {"", ""}};
    for (const auto& [path, name] : cases)
    {
        key.setPatchPath (path);
        EXPECT_EQ (key.getPatchName(), name) << path;
    }
}

TEST_F (QuickSlotTest, ASlotKeyBuiltLaterShowsTheStoredPath)
{
    const auto bassOne = writePatch (patches, "Bass One");
    manager().loadPatchFile (bassOne.getFullPathName());
    {
        // This key is destroyed before the next one is built, so the path can only pass between
        // them through the parameter state.
        QVJuce_VORDA_PatchRecallButton key (processor->getParameterState(), "m3");
        altClick (key);
    }
    QVJuce_VORDA_PatchRecallButton again (processor->getParameterState(), "m3");
    EXPECT_EQ (again.getPatchName(), "Bass One");
}

// Something in the way of the file: the store still holds for this session, and says so in the log.
TEST_F (QuickSlotTest, AFailedWriteIsLoggedAndKeepsTheSlotsInMemory)
{
    struct Capture : juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    } log;
    // JUCE keeps just the pointer and does not own the logger, so it has to be taken off again
    // while log still exists.
    juce::Logger::setCurrentLogger (&log);

    // A folder with the file's name makes the write fail on every platform, without relying on
    // access rights.
    ASSERT_TRUE (quickSlotsFile.createDirectory());
    const auto bassOne = writePatch (patches, "Bass One");
    manager().loadPatchFile (bassOne.getFullPathName());
    QVJuce_VORDA_PatchRecallButton key (processor->getParameterState(), "m1");
    altClick (key);
    // Taken off before the checks, so that a failed ASSERT further down, which leaves the function
    // at once, cannot leave JUCE pointing at a destroyed local.
    juce::Logger::setCurrentLogger (nullptr);

    EXPECT_EQ (key.getPatchPath(), bassOne.getFullPathName());
    EXPECT_EQ (processor->getParameterState()
                   .state.getChildWithName ("PresetBrowser")
                   .getChildWithProperty ("name", "m1")["path"]
                   .toString(),
               bassOne.getFullPathName());
    EXPECT_TRUE (quickSlotsFile.isDirectory());
    // One line for one failed write. Loading the patch happened under the same logger, so it must
    // have logged nothing.
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains (quickSlotsFile.getFullPathName()));
}

TEST_F (QuickSlotTest, AStoreLeavesThePatchesInitMarkOutOfTheFile)
{
    // A ValueTree is a handle to shared data, so the child appended below goes into the
    // processor's live state and is there when the key stores.
    auto slots = processor->getParameterState().state.getChildWithName ("PresetBrowser");
    juce::ValueTree patch ("Patch");
    patch.setProperty ("init", true, nullptr);
    patch.setProperty ("name", "Bass One", nullptr);
    slots.appendChild (patch, nullptr);
    manager().loadPatchFile (writePatch (patches, "Bass One").getFullPathName());

    QVJuce_VORDA_PatchRecallButton key (processor->getParameterState(), "m1");
    altClick (key);

    const auto written = juce::ValueTree::fromXml (quickSlotsFile.loadFileAsString());
    // The child itself is still written, with its name; only the one property is dropped. The
    // check on the live tree then shows that the writer worked on a copy.
    EXPECT_FALSE (written.getChildWithName ("Patch").hasProperty ("init"));
    EXPECT_EQ (written.getChildWithName ("Patch")["name"].toString(), "Bass One");
    EXPECT_TRUE (slots.getChildWithName ("Patch").hasProperty ("init")) << "the live tree keeps it";
}

//==============================================================================
TEST_F (QuickSlotTest, TheIconIsRecolouredOnceAndDrawnOnlyWithBothPictures)
{
    tavrin::gui::SVG_Button icon;
    EXPECT_EQ (icon.getName(), "button");
    ASSERT_TRUE (icon.setPicturesFromSvg (EmbeddedPictures::settingsIconSvg()));

    const juce::Colour grey (0xFFB5B5B1), red (0xFFFF0000);
    icon.setColours (grey, grey);
    // The first call turns the black parts grey. This one finds no black left, so it must change
    // nothing.
    icon.setColours (red, red);
    for (auto* picture : {icon.getDownPicture(), icon.getUpPicture()})
    {
        // Replacing a colour with itself alters nothing, but the result tells whether the picture
        // contains it. That makes the call a test for the colour's presence.
        EXPECT_FALSE (picture->replaceColour (juce::Colours::black, juce::Colours::black));
        EXPECT_FALSE (picture->replaceColour (red, red)) << "no black was left for the second call";
        EXPECT_TRUE (picture->replaceColour (grey, grey));
    }

    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    icon.setSize (40, 40);
    icon.paintButton (g, false, true);
    // With both pictures taken away the next paint has nothing to draw. Neither paint has its
    // pixels checked: the point is that they return normally.
    icon.setPictures (nullptr, nullptr);
    icon.paintButton (g, false, false);
    // Text that can't be parsed is reported through the result, so a caller can tell that no
    // picture was set.
    EXPECT_FALSE (icon.setPicturesFromSvg ("not svg"));
}
} // namespace
