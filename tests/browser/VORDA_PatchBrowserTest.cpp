#include "browser/VORDA_PatchBrowser.h"

#include "BrowserTestRig.h"
#include "browser/QVJuce_UPB_ScanReport.h"
#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/PatchTree.h"
#include "patches/StartNotes.h"
#include "support/CaseNames.h"
#include "support/ComponentSearch.h"
#include "support/FileSizeLimit.h"
#include "support/FolderTimes.h"
#include "support/SmallFileSystem.h"
#include "support/WaitLimits.h"

#include <array>
#include <unistd.h>

namespace
{
using vorda::test::runMessageLoop;

juce::StringArray rowTextsOf (const juce::ValueTree& rows)
{
    juce::StringArray texts;
    for (const auto& row : rows)
        texts.add (row.getType().toString());
    return texts;
}

juce::StringArray selectedTextsOf (QVJuce_UPB_List& list)
{
    juce::StringArray texts;
    for (const int row : list.getSelectedRowIndices())
        texts.add (list.getRowTree().getChild (row).getType().toString());
    return texts;
}

// Notes as the audition keyboard hears them: +note for on, -note for off.
struct NoteLog : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override { events.add (note); }
    void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override { events.add (-note); }
    juce::Array<int> events;
};

// Thirty factory patches and two of the user's own collection, a design-size browser over them.
class PatchBrowserTest : public ::testing::Test
{
protected:
    PatchBrowserTest()
    {
        for (int i = 0; i < 30; ++i)
            writePatchFile (rig.factory, "Patch " + juce::String (i).paddedLeft ('0', 2), "Factory");
        writePatchFile (rig.user, "Pad D", "User");
        writePatchFile (rig.user, "Pad E", "User");
        rescanNow (32);
        rig.manager->getPatchSortState().setProperty (BrowserIds::sortModeId, 1, nullptr);
        rig.manager->selectPatchByName ("Patch 05");
    }

    ~PatchBrowserTest() override { browserFontScale = 1.0f; }

    static juce::File writePatchFile (const juce::File& folder, const juce::String& name,
                                      const juce::String& collection)
    {
        return vorda::test::writeTextFile (folder.getChildFile (name + ".xml"),
                                           vorda::test::patchText (vorda::test::standardMetadata (name, collection)));
    }

    void rescanNow (int expectedRecords)
    {
        rig.manager->rescanDirectories (nullptr);
        ASSERT_TRUE (vorda::test::pumpMessagesUntil (
            [this, expectedRecords] { return rig.library().getLibrary().getNumChildren() == expectedRecords; }));
    }

    std::unique_ptr<VORDA_PatchBrowser> open()
    {
        auto browser = std::make_unique<VORDA_PatchBrowser> (*rig.manager, std::make_unique<VORDA_UPB_StyleSheet>());
        rig.owner.addAndMakeVisible (*browser);
        browser->setBounds (0, 0, 1456, 623);
        browser->setVisible (true);
        runMessageLoop();
        return browser;
    }

    static bool tasksIdle (VORDA_PatchBrowser& browser)
    {
        const auto& collections = browser.directoryMenu.collectionPanel;
        for (const ThreadTasks::Task* task : {static_cast<const ThreadTasks::Task*> (&browser.library.refreshTask),
                                              static_cast<const ThreadTasks::Task*> (&browser.renameTask),
                                              static_cast<const ThreadTasks::Task*> (&collections.exportTask),
                                              static_cast<const ThreadTasks::Task*> (&collections.importTask)})
            if (task->isThreadRunning() || task->isTimerRunning())
                return false;
        return true;
    }

    // Waits for the running job and its completion (the tasks' own check ends them).
    static bool waitForTasks (VORDA_PatchBrowser& browser)
    {
        const bool idle = vorda::test::pumpMessagesUntil ([&browser] { return tasksIdle (browser); }, 6000);
        runMessageLoop (20);
        return idle;
    }

    static bool showsAlertTitled (VORDA_PatchBrowser& browser, const juce::String& title)
    {
        for (const auto& alert : browser.alertManager.getAlerts())
            if (!alert->isDismissed() && alert->getTitle() == title)
                return true;
        return false;
    }

    static void select (QVJuce_UPB_List& list, const juce::String& text)
    {
        list.selectRowAndMark (list.getRowTree().indexOf (list.getRowTree().getChildWithName (text)), true);
        runMessageLoop();
    }

    vorda::test::BrowserTestRig rig{{}};
};

// The concurrency suite: the rescans and renames run on the tasks' workers (ThreadSanitizer pass).
class PatchBrowserConcurrency : public PatchBrowserTest
{
};

TEST_F (PatchBrowserTest, ViewsSwitchAndTheDirectoryMenuReturnsToTheViewItWasOpenedFrom)
{
    auto browser = open();
    auto& bar = browser->bottomBar;
    struct Step
    {
        const char* action;
        bool saveForm, directoryMenu, saveButtons, libraryButtons;
    };
    const Step steps[] = {{"save", true, false, true, false},       {"directory", true, true, false, false},
                          {"close menu", true, false, true, false}, {"library", false, false, false, true},
                          {"directory", false, true, false, false}, {"close menu", false, false, false, true},
                          {"directory", false, true, false, false}, {"save", true, false, true, false},
                          {"directory", true, true, false, false},  {"library", false, false, false, true}};
    EXPECT_TRUE (browser->library.isVisible());
    EXPECT_FALSE (browser->saveForm.isVisible());
    for (const auto& step : steps)
    {
        const juce::String action (step.action);
        if (action == "save")
            browser->showSaveView();
        else if (action == "library")
            browser->showLibraryView();
        else if (action == "directory")
            browser->library.directoryButton.onClick();
        else
            browser->directoryMenu.closeButton.onClick();
        runMessageLoop();

        SCOPED_TRACE (action);
        EXPECT_TRUE (browser->library.isVisible()) << "the library lies underneath every view";
        EXPECT_EQ (browser->saveForm.isVisible(), step.saveForm);
        EXPECT_EQ (browser->directoryMenu.isVisible(), step.directoryMenu);
        EXPECT_EQ (browser->isSaveMenuVisible(), step.saveForm);
        EXPECT_EQ (browser->isAddCollectionVisible(), step.directoryMenu);
        EXPECT_EQ (bar.saveButton.isVisible(), step.saveButtons);
        EXPECT_EQ (bar.clearBoxesButton.isVisible(), step.saveButtons);
        EXPECT_EQ (bar.randomButton.isVisible(), step.libraryButtons);
        EXPECT_EQ (bar.auditionButton.isVisible(), step.libraryButtons);
        EXPECT_EQ (bar.prevButton.isVisible(), !step.directoryMenu);
        EXPECT_TRUE (bar.closeButton.isVisible());
    }
    EXPECT_TRUE (tasksIdle (*browser)) << "an unchanged folder list is not rescanned";

    // Close hides the browser and keeps the view for the next showing.
    browser->showSaveView();
    bar.closeButton.onClick();
    EXPECT_FALSE (browser->isVisible());
    EXPECT_TRUE (browser->isSaveMenuVisible());
    browser->setVisible (true);
    EXPECT_TRUE (browser->saveForm.isVisible());
}

TEST_F (PatchBrowserTest, ClosingAndOpeningTheEditorBringsTheBrowserBackAsItWasLeft)
{
    double scroll = 0.0;
    {
        auto browser = open();
        EXPECT_FALSE (browser->isSaveMenuVisible()) << "a fresh instance opens on the library";
        EXPECT_EQ (selectedTextsOf (browser->library.collectionList), juce::StringArray ({"ALL"}));
        EXPECT_EQ (selectedTextsOf (browser->patchList), juce::StringArray ({"Patch 05"}))
            << "the current patch is shown";
        EXPECT_EQ (browser->saveForm.formTree[PatchIds::name].toString(), "Patch 05")
            << "the form starts from the current patch";

        browser->library.setSortMode (2);
        select (browser->library.collectionList, "Factory");
        browser->library.patchHeader.searchBar.setText ("Patch 1", true);
        browser->saveForm.nameField.setText ("My Pad", true);
        browser->toggleProgramChangeColumn();
        browser->showSaveView();
        runMessageLoop();
        browser->library.patchHeader.searchBar.setText ("Patch", true);
        runMessageLoop();
        browser->patchList.setVerticalPosition (0.75);
        scroll = browser->patchList.getVerticalPosition();
        ASSERT_GT (scroll, 0.5);
    }
    // The next editor's browser, with a patch loaded meanwhile (host automation, the strip).
    rig.manager->selectPatchByName ("Patch 07");

    auto browser = open();
    EXPECT_TRUE (browser->saveForm.isVisible());
    EXPECT_TRUE (browser->bottomBar.saveButton.isVisible());
    EXPECT_EQ (selectedTextsOf (browser->library.collectionList), juce::StringArray ({"Factory"}));
    EXPECT_EQ (browser->library.patchHeader.searchBar.getText(), "Patch");
    EXPECT_EQ (browser->saveForm.formTree[PatchIds::name].toString(), "My Pad");
    EXPECT_EQ (browser->saveForm.nameField.getText(), "My Pad");
    EXPECT_EQ (browser->patchList.sortMode, 2);
    EXPECT_EQ (rowTextsOf (browser->patchList.getRowTree())[0], "Patch 29") << "Z to A";
    EXPECT_TRUE (browser->isProgramChangeColumnShown());
    EXPECT_TRUE (browser->programChangeList.isVisible());
    EXPECT_TRUE (browser->bottomBar.programChangeButton.getToggleState());
    EXPECT_NEAR (browser->patchList.getVerticalPosition(), scroll, 0.01);
}

TEST_F (PatchBrowserTest, ADirectoryMenuLeftOpenComesBackUnlessItWasOpenedOverTheSaveForm)
{
    {
        auto browser = open();
        browser->showDirectoryView();
    }
    {
        auto browser = open();
        EXPECT_TRUE (browser->directoryMenu.isVisible());
        EXPECT_FALSE (browser->bottomBar.prevButton.isVisible());
        browser->directoryMenu.closeButton.onClick();
        EXPECT_TRUE (tasksIdle (*browser)) << "the menu's snapshot was taken when it came back";
        browser->showSaveView();
        browser->showDirectoryView();
    }
    auto browser = open();
    EXPECT_FALSE (browser->directoryMenu.isVisible());
    EXPECT_TRUE (browser->saveForm.isVisible());
    EXPECT_TRUE (browser->bottomBar.saveButton.isVisible());
}

TEST_F (PatchBrowserConcurrency, SelectionsFollowTheirTextsThroughRescansDeletionsAndCollectionChanges)
{
    auto browser = open();
    auto& collections = browser->library.collectionList;
    select (collections, "User");
    EXPECT_EQ (rowTextsOf (browser->patchList.getRowTree()), juce::StringArray ({"Pad D", "Pad E"}));

    // A collection that sorts first moves the chosen one down a row; it stays chosen.
    writePatchFile (rig.factory, "Arp", "Archive");
    browser->library.refreshButton.onClick();
    EXPECT_TRUE (showsAlertTitled (*browser, "REFRESHING..."));
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_EQ (rowTextsOf (collections.getRowTree()), juce::StringArray ({"ALL", "Archive", "Factory", "User"}));
    EXPECT_EQ (selectedTextsOf (collections), juce::StringArray ({"User"}));
    EXPECT_EQ (rowTextsOf (browser->patchList.getRowTree()), juce::StringArray ({"Pad D", "Pad E"}));

    // The selected patch deleted: the collection stays.
    ASSERT_TRUE (rig.library().selectPatch ("Pad D", true));
    runMessageLoop();
    ASSERT_TRUE (rig.library().deletePatch ("Pad D").wasOk());
    runMessageLoop();
    EXPECT_EQ (selectedTextsOf (collections), juce::StringArray ({"User"}));
    EXPECT_EQ (rowTextsOf (browser->patchList.getRowTree()), juce::StringArray ({"Pad E"}));

    // The chosen collection gone: no other collection takes its row.
    ASSERT_TRUE (rig.user.getChildFile ("Pad E.xml").deleteFile());
    browser->startRescan();
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_EQ (rowTextsOf (collections.getRowTree()), juce::StringArray ({"ALL", "Archive", "Factory"}));
    EXPECT_EQ (selectedTextsOf (collections), juce::StringArray ({"ALL"}));
}

// After a rescan the browser shows its report over itself, one part after another: every duplicate
// by its full path right after the file that kept its patch name (two files of one name in
// different folders can be told apart), then the files that could not be read, apart from the
// invalid ones and never offered to the trash.
TEST_F (PatchBrowserConcurrency, TheRescanReportNamesEveryDuplicateBesideItsKeeperAndUnreadableFilesApart)
{
    for (int i = 0; i < 15; ++i)
        writePatchFile (rig.user.getChildFile ("Copies"), "Patch " + juce::String (i).paddedLeft ('0', 2), "User");
    const auto huge = writePatchFile (rig.user, "Huge", "User");
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), largestDataFileBytes + 1), 0);
    auto browser = open();

    browser->library.refreshButton.onClick();
    ASSERT_TRUE (waitForTasks (*browser));

    EXPECT_FALSE (showsAlertTitled (*browser, "WARNING")) << "the report is no alert of eleven names";
    auto* report = vorda::test::findFirstOfClass<QVJuce_UPB_ScanReport> (*browser, true);
    ASSERT_NE (report, nullptr);
    ASSERT_NE (report->getShownEntry(), nullptr);
    const auto& duplicates = *report->getShownEntry();
    EXPECT_TRUE (duplicates.message.startsWith ("15 duplicate patches detected."));
    ASSERT_EQ (duplicates.files.size(), 30);
    for (int i = 0; i < 15; ++i)
    {
        const auto name = "Patch " + juce::String (i).paddedLeft ('0', 2) + ".xml";
        EXPECT_EQ (duplicates.files[2 * i], rig.factory.getChildFile (name));
        EXPECT_EQ (duplicates.files[2 * i + 1], rig.user.getChildFile ("Copies/" + name));
    }

    report->answer (0);
    ASSERT_NE (report->getShownEntry(), nullptr);
    const auto& unreadable = *report->getShownEntry();
    EXPECT_TRUE (unreadable.message.startsWith ("1 patch file could not be read.")) << unreadable.message;
    EXPECT_EQ (unreadable.files, juce::Array<juce::File> ({huge}));
    EXPECT_TRUE (unreadable.toTrash.isEmpty());
    EXPECT_EQ (unreadable.buttons[1], juce::String());

    report->answer (0);
    EXPECT_EQ (report->getShownEntry(), nullptr);
    EXPECT_FALSE (report->isVisible());
    EXPECT_TRUE (huge.existsAsFile());
}

// The rescan button lists what the listed folders hold: a patch saved into a folder the musician
// chose not to list leaves the list, and the rescan's report says which and how to list it again.
TEST_F (PatchBrowserConcurrency, TheRescanButtonSaysWhichPatchesLeftTheListAndHowToListThemAgain)
{
    auto outside = createDefaultMetadata();
    outside.setProperty (PatchIds::name, "Outside Save", nullptr);
    outside.setProperty (PatchIds::collection, "Mine", nullptr);
    const auto elsewhere = rig.folders.root.getChildFile ("Elsewhere");
    ASSERT_TRUE (rig.manager->savePatch (outside, elsewhere.getFullPathName()).wasOk());
    auto browser = open();

    browser->library.refreshButton.onClick();
    ASSERT_TRUE (waitForTasks (*browser));

    EXPECT_FALSE (rig.library().findRecord ("Outside Save").isValid());
    auto* report = vorda::test::findFirstOfClass<QVJuce_UPB_ScanReport> (*browser, true);
    ASSERT_NE (report, nullptr);
    ASSERT_NE (report->getShownEntry(), nullptr);
    const auto& entry = *report->getShownEntry();
    EXPECT_EQ (entry.message,
               "1 patch left the list: its folder is not among the library's folders, and a rescan lists only "
               "those.\nThe file stays where it is. To list it again, add its folder in the directory menu (the "
               "folder button left of \"Collection\").\n\nOutside Save, ");
    EXPECT_EQ (entry.files, juce::Array<juce::File> ({elsewhere.getChildFile ("Outside Save.xml")}));
    EXPECT_TRUE (entry.toTrash.isEmpty());
    report->answer (0);
    EXPECT_TRUE (elsewhere.getChildFile ("Outside Save.xml").existsAsFile());
}

TEST_F (PatchBrowserConcurrency, AFolderAddedInTheDirectoryMenuIsScannedWhenTheMenuCloses)
{
    auto browser = open();
    const auto extra = rig.folders.root.getChildFile ("Extra");
    writePatchFile (extra, "Drone", "Extra");

    browser->showDirectoryView();
    ASSERT_EQ (browser->directoryMenu.directories.addBrowserDirectory (extra), DirectoryListEditor::Change::done);
    browser->directoryMenu.closeButton.onClick();
    EXPECT_TRUE (showsAlertTitled (*browser, "REFRESHING..."));
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_TRUE (rowTextsOf (browser->library.collectionList.getRowTree()).contains ("Extra"));
}

TEST_F (PatchBrowserConcurrency, ARenamedCollectionStaysSelectedUnderItsNewName)
{
    auto browser = open();
    select (browser->library.collectionList, "User");
    browser->library.collectionList.onRename ("Mine", "User");
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_EQ (selectedTextsOf (browser->library.collectionList), juce::StringArray ({"Mine"}));
    EXPECT_EQ (rowTextsOf (browser->patchList.getRowTree()), juce::StringArray ({"Pad D", "Pad E"}));
    EXPECT_TRUE (rig.user.getChildFile ("Pad D.xml").loadFileAsString().contains ("collection=\"Mine\""));
}

// Closing the editor while "RENAMING..." runs stops the job between files. The files it rewrote
// and their records agree on the new name, and so does the saved library, as after a rename that
// ran to its end; the files it never reached stay in the old collection.
TEST_F (PatchBrowserConcurrency, ARenameStoppedByClosingTheEditorKeepsWhatItRewrote)
{
    for (int i = 0; i < 6; ++i)
        writePatchFile (rig.user, "Many " + juce::String (i), "Many");
    rescanNow (38);
    auto browser = open();

    struct ReleaseOnStop : juce::Thread::Listener
    {
        void exitSignalSent() override { released.signal(); }
        juce::WaitableEvent released{true};
    } release;
    browser->renameTask.addListener (&release);
    juce::WaitableEvent twoFilesDone;
    browser->renameTask.afterEachFile = [&] (int filesDone)
    {
        if (filesDone == 2)
        {
            twoFilesDone.signal();
            release.released.wait (vorda::test::waitLimitMilliseconds);
        }
    };
    browser->library.collectionList.onRename ("Renamed", "Many");
    ASSERT_TRUE (twoFilesDone.wait (vorda::test::waitLimitMilliseconds)) << "the rename never rewrote two files";
    browser.reset();

    const auto saved = readLibraryFile (rig.library().getLibraryFile());
    int renamed = 0;
    for (int i = 0; i < 6; ++i)
    {
        const auto name = "Many " + juce::String (i);
        SCOPED_TRACE (name);
        const auto inFile = readPatchFile (rig.user.getChildFile (name + ".xml"))
                                .getChildWithName (PatchIds::metadata)[PatchIds::collection]
                                .toString();
        EXPECT_EQ (rig.library().findRecord (name)[PatchIds::collection].toString(), inFile);
        EXPECT_EQ (saved.getChildWithProperty (PatchIds::name, name)[PatchIds::collection].toString(), inFile);
        renamed += inFile == "Renamed" ? 1 : 0;
    }
    EXPECT_EQ (renamed, 2);
}

// A file the rename cannot rewrite keeps the old collection, and the user is told which.
TEST_F (PatchBrowserConcurrency, ARenameSaysWhichFilesKeptTheOldName)
{
    auto browser = open();
    const auto padE = vorda::test::writeTextFile (rig.user.getChildFile ("Pad E.xml"), "<notes>not a patch</notes>");
    browser->library.collectionList.onRename ("Mine", "User");
    ASSERT_TRUE (waitForTasks (*browser));

    QVJuce_UPB_Alert* alert = nullptr;
    for (const auto& shown : browser->alertManager.getAlerts())
        if (!shown->isDismissed())
            alert = shown.get();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getTitle(), "WARNING");
    EXPECT_EQ (alert->getMessage(), "1 patch file could not be rewritten and stays in \"User\":\n" +
                                        MessageNames::quotedPath (padE.getFullPathName()) +
                                        ": it no longer reads as a patch");
    EXPECT_TRUE (rig.user.getChildFile ("Pad D.xml").loadFileAsString().contains ("collection=\"Mine\""));
}

TEST_F (PatchBrowserConcurrency, TheRescanMarkerAsksForOneRescanAtTheFirstShowing)
{
    const auto marker = VORDA_PatchBrowser::getRescanMarkerFile();
    ASSERT_EQ (marker.getFileName(), ".scan");
    ASSERT_EQ (marker.getParentDirectory().getFullPathName(), getDataDirectory());

    {
        auto browser = open();
        EXPECT_TRUE (browser->rescanChecked);
        EXPECT_TRUE (tasksIdle (*browser)) << "no marker, no rescan";
    }

    // A patch saved into a folder the musician chose not to list: the rescan nobody asked for keeps it.
    auto outside = createDefaultMetadata();
    outside.setProperty (PatchIds::name, "Outside Save", nullptr);
    outside.setProperty (PatchIds::collection, "Mine", nullptr);
    ASSERT_TRUE (
        rig.manager->savePatch (outside, rig.folders.root.getChildFile ("Elsewhere").getFullPathName()).wasOk());
    // One whose file is gone meanwhile is not kept.
    outside.setProperty (PatchIds::name, "Outside Gone", nullptr);
    ASSERT_TRUE (
        rig.manager->savePatch (outside, rig.folders.root.getChildFile ("Elsewhere").getFullPathName()).wasOk());
    ASSERT_TRUE (rig.folders.root.getChildFile ("Elsewhere/Outside Gone.xml").deleteFile());

    ASSERT_TRUE (marker.getParentDirectory().createDirectory());
    ASSERT_TRUE (marker.create());
    auto browser = std::make_unique<VORDA_PatchBrowser> (*rig.manager, std::make_unique<VORDA_UPB_StyleSheet>());
    rig.owner.addChildComponent (*browser);
    browser->setBounds (0, 0, 1456, 623);
    EXPECT_TRUE (marker.existsAsFile()) << "nothing happens before the browser shows";
    browser->setVisible (true);
    EXPECT_TRUE (showsAlertTitled (*browser, "REFRESHING..."));
    EXPECT_TRUE (marker.existsAsFile()) << "the marker stands until the rescanned library is saved";
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_FALSE (marker.existsAsFile());
    EXPECT_TRUE (rig.library().findRecord ("Outside Save").isValid());
    EXPECT_FALSE (rig.library().findRecord ("Outside Gone").isValid());

    // Shown again: the check ran once.
    ASSERT_TRUE (marker.create());
    browser->setVisible (false);
    browser->setVisible (true);
    EXPECT_TRUE (marker.existsAsFile());
    EXPECT_TRUE (tasksIdle (*browser));
}

TEST_F (PatchBrowserTest, AuditionHoldsTheNoteUntilReleaseAndNeverLeavesItHanging)
{
    NoteLog log;
    auto& keyboard = rig.manager->getAuditionKeyboard();
    keyboard.addListener (&log);
    auto browser = open();
    auto& button = browser->bottomBar.auditionButton;
    const auto event = vorda::test::mouseEvent (button, {5.0f, 5.0f});

    browser->bottomBar.noteSlider.setValue (64, juce::sendNotificationSync);
    EXPECT_EQ (rig.manager->getAuditionNote(), 64);
    browser->auditionPress.mouseDown (event);
    EXPECT_EQ (log.events, juce::Array<int> ({64}));
    // The pointer leaves the held button: the button looks released, the note sounds on.
    browser->auditionPress.mouseExit (event);
    button.setState (juce::Button::buttonNormal);
    browser->bottomBar.noteSlider.setValue (67, juce::sendNotificationSync);
    EXPECT_EQ (log.events, juce::Array<int> ({64}));
    browser->auditionPress.mouseUp (event);
    EXPECT_EQ (log.events, juce::Array<int> ({64, -64})) << "the note that sounds ends, whatever the slider says";

    // Hovering sends nothing; hiding or closing the browser mid-note ends the note.
    button.setState (juce::Button::buttonOver);
    browser->auditionPress.mouseDown (event);
    browser->setVisible (false);
    EXPECT_EQ (log.events, juce::Array<int> ({64, -64, 67, -67}));
    browser->setVisible (true);
    browser->auditionPress.mouseDown (event);
    browser.reset();
    EXPECT_EQ (log.events, juce::Array<int> ({64, -64, 67, -67, 67, -67}));
    EXPECT_FALSE (keyboard.isNoteOnForChannels (0xffff, 67));
    keyboard.removeListener (&log);

    // The note chosen last comes back with the next editor.
    auto reopened = open();
    EXPECT_EQ (static_cast<int> (reopened->bottomBar.noteSlider.getValue()), 67);
}

TEST_F (PatchBrowserTest, RandomNeedsTwoRowsAndNeverPicksTheSelectedOne)
{
    auto browser = open();
    auto& search = browser->library.patchHeader.searchBar;
    struct Case
    {
        const char* search;
        const char* before;
        const char* after;
    };
    const Case cases[] = {{"nothing like it", "Patch 05", "Patch 05"},
                          {"Patch 05", "Patch 05", "Patch 05"},
                          {"Pad", "Pad D", "Pad E"},
                          {"Pad", "Pad E", "Pad D"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.search);
        search.setText ("~" + juce::String (c.search), true);
        rig.manager->selectPatchByName (c.before);
        runMessageLoop();
        for (int i = 0; i < 5; ++i)
        {
            rig.manager->selectPatchByName (c.before);
            runMessageLoop();
            browser->bottomBar.randomButton.onClick();
            runMessageLoop();
            EXPECT_EQ (rig.manager->getCurrentPatchName(), juce::String (c.after));
        }
    }
}

TEST_F (PatchBrowserTest, ADoubleClickClosesTheBrowserExceptWhileRowsAreMarkedForProgramChanges)
{
    auto browser = open();
    const auto event = vorda::test::mouseEvent (browser->patchList, {5.0f, 5.0f});
    browser->patchList.listBoxItemDoubleClicked (2, event);
    runMessageLoop();
    EXPECT_FALSE (browser->isVisible());

    browser->setVisible (true);
    browser->bottomBar.programChangeButton.onClick();
    browser->patchList.listBoxItemDoubleClicked (2, event);
    runMessageLoop();
    EXPECT_TRUE (browser->isVisible());
    browser->bottomBar.programChangeButton.onClick();
    EXPECT_FALSE (browser->isProgramChangeColumnShown());
    EXPECT_EQ (browser->library.columnFraction, 0.2f) << "five columns again";
}

TEST_F (PatchBrowserTest, FontScaleAndDisplayTransformSetTheListTextHeights)
{
    auto browser = open();
    browser->setDisplayTransform (juce::AffineTransform::scale (0.8f));
    const float textHeight = browser->getListTextHeight();
    const int rowHeight = browser->patchList.getRowHeight();
    const float slotTextHeight = browser->programChangeList.getTextHeight();
    EXPECT_FLOAT_EQ (textHeight, 40.0f);

    browser->setFontScale (1.5f);
    runMessageLoop();
    EXPECT_FLOAT_EQ (browser->getListTextHeight(), 1.5f * textHeight);
    EXPECT_FLOAT_EQ (browser->programChangeList.getTextHeight(), 1.5f * slotTextHeight);
    EXPECT_EQ (browser->patchList.getRowHeight(), static_cast<int> (1.5f * static_cast<float> (rowHeight)));
    EXPECT_EQ (browser->library.collectionList.getRowHeight(), browser->patchList.getRowHeight());
    EXPECT_FLOAT_EQ (getBrowserTextFont().getHeight(), 1.5f * 29.0f);

    browser->setDisplayTransform (juce::AffineTransform::scale (0.4f));
    EXPECT_FLOAT_EQ (browser->getListTextHeight(), 0.75f * textHeight) << "half the scale";
}

TEST_F (PatchBrowserTest, TheInstrumentsBrowserHasNoMacroSectionNorInitPatchButton)
{
    auto browser = open();
    EXPECT_EQ (browser->macroSection.getParentComponent(), nullptr);
    EXPECT_TRUE (browser->macroSection.getBounds().isEmpty());
    EXPECT_EQ (browser->bottomBar.initPatchButton.getParentComponent(), nullptr);

    // The header: the logo, and the info panel from the logo to the right edge above the views.
    EXPECT_EQ (browser->infoPanel.getX(), browser->logo.getRight());
    EXPECT_EQ (browser->infoPanel.getRight(), browser->getWidth());
    EXPECT_EQ (browser->infoPanel.getBottom(), browser->library.getY());
    EXPECT_EQ (browser->infoPanel.nameLabel.getText(), "Patch 05");

    // Notes too long for their label show whole while the pointer rests on them; the tags stay.
    auto& info = browser->infoPanel;
    info.notesLabel.setText (juce::String::repeatedString ("a long note ", 40), juce::dontSendNotification);
    info.notesLabel.onMouseEnter();
    EXPECT_TRUE (info.notesOverlay.isVisible());
    EXPECT_TRUE (info.tagsHeading.isVisible());
    info.notesLabel.onMouseExit();
    EXPECT_FALSE (info.notesOverlay.isVisible());
    info.notesLabel.setText ("short", juce::dontSendNotification);
    info.notesLabel.onMouseEnter();
    EXPECT_FALSE (info.notesOverlay.isVisible());
}

// Hands the request back to the test, which answers as the user would.
class ScriptedBrowserChoosers : public PresetChooserFactory
{
public:
    std::unique_ptr<PresetChooser> launch (const PresetChooserRequest& request,
                                           std::function<void (const juce::File&)> onClosed) override
    {
        titles.add (request.title);
        requests.push_back (request);
        answer = std::move (onClosed);
        return std::make_unique<PresetChooser>();
    }
    juce::StringArray titles;
    std::vector<PresetChooserRequest> requests;
    std::function<void (const juce::File&)> answer;
};

TEST_F (PatchBrowserTest, MarksExportAndTheSaveLocationGoThroughTheShell)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);

    // A heart clicked in the Patch column: the file, the library and the form take the mark.
    auto row = browser->patchList.getRowTree().getChildWithName ("Patch 05");
    row.setProperty (BrowserIds::favourite, "1", nullptr);
    runMessageLoop();
    EXPECT_TRUE (rig.factory.getChildFile ("Patch 05.xml").loadFileAsString().contains ("favourite=\"1\""));
    EXPECT_EQ (rig.library().findRecord ("Patch 05")[PatchIds::favourite].toString(), "1");
    EXPECT_TRUE (static_cast<bool> (browser->saveForm.formTree[PatchIds::favourite]));

    // "Export" in the Collection column's menu goes to the directory menu's collection panel.
    browser->library.collectionList.onExport ("User");
    EXPECT_EQ (choosers.titles, juce::StringArray ({"Export your collection: User"}));

    // The directory menu's folder button chooses the save form's save location; the menu shows it.
    browser->showDirectoryView();
    browser->directoryMenu.saveLocationButton.onClick();
    ASSERT_EQ (choosers.titles.size(), 2);
    choosers.answer (rig.folders.root);
    EXPECT_EQ (browser->saveForm.lastDirectorySaved, rig.folders.root.getFullPathName());
    EXPECT_EQ (browser->directoryMenu.saveLocationLabel.getText(),
               "Save Location: " + rig.folders.root.getFullPathName());
}

// A heart on a patch whose file cannot be written: the row shows what the file says, and the
// failure is said.
TEST_F (PatchBrowserTest, AFavouriteThatCannotBeWrittenShowsWhatTheFileHoldsAndSaysSo)
{
    auto browser = open();
    const auto file = rig.factory.getChildFile ("Patch 05.xml");
    const auto before = file.loadFileAsString();
    auto row = browser->patchList.getRowTree().getChildWithName ("Patch 05");
    {
        vorda::test::FileSizeLimit diskFull (64);
        ASSERT_TRUE (diskFull.isActive());
        row.setProperty (BrowserIds::favourite, true, nullptr);
    }
    runMessageLoop();

    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (static_cast<int> (row[BrowserIds::favourite]), 0);
    EXPECT_EQ (rig.library().findRecord ("Patch 05")[PatchIds::favourite].toString(), "0");
    bool said = false;
    for (const auto& alert : browser->alertManager.getAlerts())
        said =
            said || (!alert->isDismissed() && alert->getMessage().startsWith ("The favourite mark could not be saved"));
    EXPECT_TRUE (said);
}

TEST_F (PatchBrowserTest, SavesGoThroughTheSaveFlowsAndKeepTheColumnSelections)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    select (browser->library.collectionList, "User");

    // "Save" without Ctrl opens the save-as dialogue.
    browser->showSaveView();
    browser->bottomBar.saveButton.onClick();
    EXPECT_EQ (choosers.titles, juce::StringArray ({"Save Patch"}));

    // The one save both flows end in: the file is written, the lists rebuilt with "User" still chosen.
    browser->saveForm.nameField.setText ("New Pad", true);
    runMessageLoop();
    browser->saveToFile (rig.user);
    runMessageLoop();
    EXPECT_TRUE (rig.user.getChildFile ("New Pad.xml").existsAsFile());
    EXPECT_TRUE (rig.library().findRecord ("New Pad").isValid());
    EXPECT_EQ (selectedTextsOf (browser->library.collectionList), juce::StringArray ({"User"}));

    // A quick save the browser cannot do now says why on the strip's display.
    juce::StringArray reasons;
    browser->onNotSaved = [&reasons] (const juce::String& reason) { reasons.add (reason); };
    browser->alertManager.presentAlert ([] (int) {}, "WARNING", "A question", "OK", {}, {}, false, false);
    browser->quickSave();
    EXPECT_EQ (reasons.size(), 1);
    browser->alertManager.clear();
}

// The browser's newest alert still waiting for an answer, or null.
QVJuce_UPB_Alert* openAlertOf (VORDA_PatchBrowser& browser)
{
    for (auto it = browser.alertManager.getAlerts().rbegin(); it != browser.alertManager.getAlerts().rend(); ++it)
        if (!(*it)->isDismissed())
            return it->get();
    return nullptr;
}

juce::StringArray alertButtonTexts (QVJuce_UPB_Alert& alert)
{
    juce::StringArray texts;
    for (int i = 0; i < 3; ++i)
        if (alert.getButton (i).getButtonText().isNotEmpty())
            texts.add (alert.getButton (i).getButtonText());
    return texts;
}

// The question a save asks before it writes over a file the dialogue did not ask about: it names
// the file and offers Replace and Cancel. Answered as a click would.
void expectReplaceQuestionAndAnswer (VORDA_PatchBrowser& browser, const juce::String& fileName, int answer)
{
    auto* alert = openAlertOf (browser);
    ASSERT_NE (alert, nullptr) << "nothing asked before writing over " << fileName;
    EXPECT_EQ (alert->getTitle(), "WARNING");
    EXPECT_EQ (alert->getMessage(), "\"" + fileName + "\" already exists.\nDo you want to replace it?");
    EXPECT_EQ (alertButtonTexts (*alert), juce::StringArray ("Replace", "Cancel"));
    alert->getButton (answer).onClick();
    runMessageLoop();
}

// The dialogue asks about the name as typed ("Test B"); the file written is "Test B.xml". Whatever
// the dialogue did, the browser asks before it writes over that file, and Cancel leaves it whole.
TEST_F (PatchBrowserTest, SavingAsTheNameOfAnExistingPatchFileAsksBeforeReplacingIt)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    const auto file = rig.user.getChildFile ("Test B.xml");
    const auto savedLevel = [&file]
    {
        const auto data = readPatchFile (file).getChildWithName (PatchIds::parameterData);
        return static_cast<double> (data.getChildWithProperty (PatchIds::id, "level")[PatchIds::value]);
    };
    // The strip's SAVE, the name typed into the form, the bar's "Save", the name in the dialogue.
    const auto saveAs = [&] (const juce::String& typedInDialogue, float level)
    {
        rig.host.state.getParameter ("level")->setValueNotifyingHost (level);
        browser->showSaveView();
        browser->saveForm.nameField.setText ("Test B", true);
        browser->bottomBar.saveButton.onClick();
        ASSERT_TRUE (static_cast<bool> (choosers.answer));
        choosers.answer (rig.user.getChildFile (typedInDialogue));
        runMessageLoop();
    };

    saveAs ("Test B", 0.2f);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (openAlertOf (*browser), nullptr) << "a new file needs no question";
    juce::MemoryBlock first;
    ASSERT_TRUE (file.loadFileAsData (first));

    rig.manager->selectPatchByName ("Patch 07");
    runMessageLoop();
    for (const auto* typed : {"Test B", "Test B.syx"})
    {
        SCOPED_TRACE (typed);
        saveAs (typed, 0.8f);
        expectReplaceQuestionAndAnswer (*browser, "Test B.xml", 1);
        juce::MemoryBlock now;
        ASSERT_TRUE (file.loadFileAsData (now));
        EXPECT_EQ (now, first) << "Cancel writes nothing";
        EXPECT_EQ (openAlertOf (*browser), nullptr);
    }

    saveAs ("Test B", 0.8f);
    expectReplaceQuestionAndAnswer (*browser, "Test B.xml", 0);
    EXPECT_NEAR (savedLevel(), 0.8, 1e-6) << "Replace writes the sound of now";
    EXPECT_EQ (rig.manager->getCurrentPatchFile(), file.getFullPathName());
}

// Save pressed on one patch, another chosen while the dialogue waits (NEXT: it plays, and the form
// shows it), then the dialogue's OK: the file holds the patch Save was pressed on, its sound and the
// form as it was filled in, under the name given in the dialogue.
TEST_F (PatchBrowserTest, ASaveWritesThePatchSaveWasPressedOnWhateverIsChosenWhileTheDialogueWaits)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    rig.manager->selectPatchByName ("Pad E");
    runMessageLoop();
    auto& form = browser->saveForm;
    browser->showSaveView();
    form.authorField.setText ("Me", true);
    form.notesField.setText ("Pressed on Pad E", true);
    rig.host.state.getParameter ("level")->setValueNotifyingHost (0.2f);
    runMessageLoop();

    browser->bottomBar.saveButton.onClick();
    ASSERT_EQ (choosers.requests.size(), 1u);
    EXPECT_EQ (choosers.requests[0].owner, browser.get()) << "the dialogue belongs to the browser's window";

    browser->bottomBar.nextButton.onClick();
    runMessageLoop();
    ASSERT_EQ (rig.manager->getCurrentPatchName(), "Patch 00");
    ASSERT_EQ (form.nameField.getText(), "Patch 00");
    rig.host.state.getParameter ("level")->setValueNotifyingHost (0.9f);
    runMessageLoop();

    choosers.answer (rig.user.getChildFile ("Stack Test"));
    runMessageLoop();
    const auto saved = readPatchFile (rig.user.getChildFile ("Stack Test.xml"));
    ASSERT_TRUE (saved.isValid()) << "nothing was written";
    const auto metadata = saved.getChildWithName (PatchIds::metadata);
    EXPECT_EQ (metadata[PatchIds::name].toString(), "Stack Test");
    EXPECT_EQ (metadata[PatchIds::author].toString(), "Me");
    EXPECT_EQ (metadata[PatchIds::notes].toString(), "Pressed on Pad E");
    EXPECT_EQ (metadata[PatchIds::collection].toString(), "User");
    const auto level = saved.getChildWithName (PatchIds::parameterData).getChildWithProperty (PatchIds::id, "level");
    EXPECT_NEAR (static_cast<double> (level[PatchIds::value]), 0.2, 1e-6);
}

// The same for an export: what is written is the collection Export was pressed on.
TEST_F (PatchBrowserTest, AnExportWritesTheCollectionExportWasPressedOn)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    const auto desktop = rig.folders.root.getChildFile ("Desktop");
    auto& collections = browser->directoryMenu.collectionPanel;

    browser->library.collectionList.onExport ("User");
    ASSERT_EQ (choosers.requests.size(), 1u);
    EXPECT_EQ (choosers.requests[0].owner, &collections);
    collections.selectedCollection = "Factory";
    choosers.answer (desktop.getChildFile ("Mine"));
    runMessageLoop();
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_EQ (loadCompressedTree (desktop.getChildFile ("Mine.tvrdCol")).getNumChildren(), 2)
        << "the two patches of User, not the thirty of Factory";
}

// "Save Location:" and its folder button: the dialogue opens in the save location it changes, and
// belongs to the browser's window.
TEST_F (PatchBrowserTest, TheSaveLocationDialogueOpensInTheSaveLocationItChanges)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    browser->showDirectoryView();
    auto& button = browser->directoryMenu.saveLocationButton;

    for (const auto& folder : {rig.user, rig.folders.root})
    {
        SCOPED_TRACE (folder.getFullPathName());
        browser->saveForm.lastDirectorySaved = folder.getFullPathName();
        button.onClick();
        ASSERT_FALSE (choosers.requests.empty());
        EXPECT_EQ (choosers.requests.back().startFolder, folder);
        ASSERT_NE (choosers.requests.back().owner, nullptr);
        EXPECT_EQ (choosers.requests.back().owner->getTopLevelComponent(), browser->getTopLevelComponent());
    }
}

// The export writes the chosen name with the collection extension: over an existing collection
// file it asks first, the same way.
TEST_F (PatchBrowserTest, ExportingOverAnExistingCollectionFileAsksBeforeReplacingIt)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    const auto desktop = rig.folders.root.getChildFile ("Desktop");
    const auto target = desktop.getChildFile ("Mine.tvrdCol");
    const auto exportAs = [&] (const juce::String& collection)
    {
        browser->library.collectionList.onExport (collection);
        ASSERT_TRUE (static_cast<bool> (choosers.answer));
        choosers.answer (desktop.getChildFile ("Mine"));
        runMessageLoop();
        ASSERT_TRUE (waitForTasks (*browser));
    };

    exportAs ("User");
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (openAlertOf (*browser), nullptr) << "a new file needs no question";
    juce::MemoryBlock first;
    ASSERT_TRUE (target.loadFileAsData (first));

    exportAs ("Factory");
    expectReplaceQuestionAndAnswer (*browser, "Mine.tvrdCol", 1);
    juce::MemoryBlock now;
    ASSERT_TRUE (target.loadFileAsData (now));
    EXPECT_EQ (now, first) << "Cancel writes nothing";

    exportAs ("Factory");
    expectReplaceQuestionAndAnswer (*browser, "Mine.tvrdCol", 0);
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_EQ (loadCompressedTree (target).getNumChildren(), 30);
}

// A file chosen in the dialogue as it is written ("Test B.xml", "Mine.tvrdCol") was asked about there
// already: the save-as and the export write over it without asking a second time.
TEST_F (PatchBrowserTest, TheFileTheDialogueChoseIsWrittenOverWithoutAskingAgain)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    const auto patchFile = rig.user.getChildFile ("Test B.xml");
    const auto collectionFile = rig.folders.root.getChildFile ("Desktop").getChildFile ("Mine.tvrdCol");
    const auto answerDialogue = [&] (const juce::File& chosen)
    {
        ASSERT_TRUE (static_cast<bool> (choosers.answer));
        choosers.answer (chosen);
        runMessageLoop();
    };
    const auto saveAs = [&] (float level)
    {
        rig.manager->selectPatchByName ("Patch 07");
        runMessageLoop();
        rig.host.state.getParameter ("level")->setValueNotifyingHost (level);
        browser->showSaveView();
        browser->saveForm.nameField.setText ("Test B", true);
        browser->bottomBar.saveButton.onClick();
        answerDialogue (patchFile);
    };
    const auto exportCollection = [&] (const juce::String& collection)
    {
        browser->library.collectionList.onExport (collection);
        answerDialogue (collectionFile);
        ASSERT_TRUE (waitForTasks (*browser));
    };

    exportCollection ("User");
    ASSERT_TRUE (collectionFile.existsAsFile());
    exportCollection ("Factory");
    EXPECT_EQ (openAlertOf (*browser), nullptr) << "asked about \"Mine.tvrdCol\" twice";
    EXPECT_EQ (loadCompressedTree (collectionFile).getNumChildren(), 30);

    saveAs (0.2f);
    ASSERT_TRUE (patchFile.existsAsFile());
    saveAs (0.8f);
    EXPECT_EQ (openAlertOf (*browser), nullptr) << "asked about \"Test B.xml\" twice";
    const auto saved = readPatchFile (patchFile).getChildWithName (PatchIds::parameterData);
    EXPECT_NEAR (static_cast<double> (saved.getChildWithProperty (PatchIds::id, "level")[PatchIds::value]), 0.8, 1e-6);
}

// The collection panel of the directory menu: a row clicked with the mouse, then "Delete" and its
// question answered "Delete".
void deleteCollectionOnRow (VORDA_PatchBrowser& browser, int row)
{
    browser.showDirectoryView();
    runMessageLoop (20);
    auto& panel = browser.directoryMenu.collectionPanel;
    // The row as the pointer finds it in the list's content.
    auto* content = panel.listBox.getViewport()->getViewedComponent();
    const auto rowHeight = panel.listBox.getRowHeight();
    auto* rowComponent = content->getComponentAt (juce::Point<int> (10, row * rowHeight + rowHeight / 2));
    ASSERT_TRUE (rowComponent != nullptr && rowComponent != content);
    const auto centre = rowComponent->getLocalBounds().getCentre().toFloat();
    rowComponent->mouseDown (vorda::test::mouseEvent (*rowComponent, centre));
    rowComponent->mouseUp (vorda::test::mouseEvent (*rowComponent, centre));
    ASSERT_EQ (panel.listBox.getSelectedRow(), row);
    panel.deleteButton.onClick();
    auto* question = openAlertOf (browser);
    ASSERT_NE (question, nullptr);
    question->getButton (0).onClick();
    runMessageLoop (20);
}

// Export pressed on "User" (Pad D and Pad E), something done to the collection while its dialogue
// waits, then the dialogue's OK: the file holds the two patches as they were at the press, as a
// backup must. Each case fails when the export gathers or reads its patches at OK. The snapshot is
// taken on the export task's worker while the browser goes on (the ThreadSanitizer pass runs it).
struct ExportWhileWaitingCase
{
    const char* meanwhile;
    void (*act) (VORDA_PatchBrowser& browser, vorda::test::BrowserTestRig& rig);
};

class ExportWhileItsDialogueWaitsConcurrency : public PatchBrowserTest,
                                               public ::testing::WithParamInterface<ExportWhileWaitingCase>
{
};

TEST_P (ExportWhileItsDialogueWaitsConcurrency, TheFileHoldsTheCollectionAsItWasWhenExportWasPressed)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    const auto file = rig.folders.root.getChildFile ("Desktop/Mine.tvrdCol");
    const std::array<juce::ValueTree, 2> pressed{readPatchFile (rig.user.getChildFile ("Pad D.xml")),
                                                 readPatchFile (rig.user.getChildFile ("Pad E.xml"))};

    browser->library.collectionList.onExport ("User");
    ASSERT_TRUE (waitForTasks (*browser));
    ASSERT_TRUE (static_cast<bool> (choosers.answer)) << "the dialogue never opened";
    GetParam().act (*browser, rig);
    ASSERT_TRUE (waitForTasks (*browser));
    choosers.answer (file);
    ASSERT_TRUE (waitForTasks (*browser));

    const auto written = loadCompressedTree (file);
    ASSERT_EQ (written.getNumChildren(), 2) << "the file holds " << written.getNumChildren() << " patches";
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (written.getChild (i).isEquivalentTo (pressed[static_cast<size_t> (i)]))
            << written.getChild (i).toXmlString();
    EXPECT_EQ (openAlertOf (*browser), nullptr) << openAlertOf (*browser)->getMessage();
}

INSTANTIATE_TEST_SUITE_P (
    PatchBrowser, ExportWhileItsDialogueWaitsConcurrency,
    ::testing::Values (
        ExportWhileWaitingCase{
            "the collection deleted",
            [] (VORDA_PatchBrowser& browser, vorda::test::BrowserTestRig&)
            {
                deleteCollectionOnRow (browser, 1);
                ASSERT_FALSE (browser.directoryMenu.collectionPanel.collectionRows.getChildWithName ("User").isValid());
            }},
        ExportWhileWaitingCase{
            "the collection renamed", [] (VORDA_PatchBrowser& browser, vorda::test::BrowserTestRig&)
            { browser.library.collectionList.onRename (juce::Identifier ("Live Set"), juce::Identifier ("User")); }},
        ExportWhileWaitingCase{"a heart set on one of its patches",
                               [] (VORDA_PatchBrowser& browser, vorda::test::BrowserTestRig&)
                               {
                                   browser.patchList.getRowTree().getChildWithName ("Pad D").setProperty (
                                       BrowserIds::favourite, "1", nullptr);
                                   runMessageLoop();
                               }},
        ExportWhileWaitingCase{"one of its files rewritten by another program",
                               [] (VORDA_PatchBrowser&, vorda::test::BrowserTestRig& rig)
                               {
                                   vorda::test::writeTextFile (
                                       rig.user.getChildFile ("Pad E.xml"),
                                       vorda::test::patchText (vorda::test::standardMetadata ("Pad E", "Other")));
                               }}),
    [] (const auto& testInfo) { return vorda::test::caseNameOf (testInfo.param.meanwhile); });

// Export pressed on a collection none of whose files can be read (deleted by another program since
// the library listed them): nothing is written, no dialogue asks where, and the message names each
// patch with its reason.
TEST_F (PatchBrowserTest, AnExportOfWhichNoPatchCanBeReadWritesNothingAndSaysWhy)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    for (const auto* name : {"Pad D.xml", "Pad E.xml"})
        ASSERT_TRUE (rig.user.getChildFile (name).deleteFile());

    browser->library.collectionList.onExport ("User");
    ASSERT_TRUE (waitForTasks (*browser));

    EXPECT_TRUE (choosers.requests.empty()) << "a dialogue asked where to write nothing";
    auto* said = openAlertOf (*browser);
    ASSERT_NE (said, nullptr);
    EXPECT_EQ (said->getTitle(), "WARNING");
    // Each patch's line holds 200 characters at most (a long path may need more).
    const auto gone = [this] (const juce::String& name)
    {
        return MessageNames::nameWithReason (
            name,
            "its file " + MessageNames::quotedPath (rig.user.getChildFile (name + ".xml")) +
                " is not there any more (deleted or moved since the library listed it).",
            200);
    };
    EXPECT_EQ (said->getMessage(), "Nothing was exported: no patch of the collection \"User\" could be read.\n" +
                                       gone ("Pad D") + "\n" + gone ("Pad E"));
    EXPECT_TRUE (rig.folders.root.getChildFile ("Desktop").findChildFiles (juce::File::findFiles, true).isEmpty());
}

// Export pressed on a collection whose files are all there but none holds a patch (another program
// wrote over them): the dialogue, opened while the files are read, is taken away once none reads,
// nothing is written, also where the dialogue was answered before the reading ended, and the message
// names each patch with its reason.
TEST_F (PatchBrowserTest, AnExportOfFilesThatHoldNoPatchWritesNothingAndSaysWhy)
{
    // The dialogue knows when it is taken away.
    struct WatchedChoosers : PresetChooserFactory
    {
        struct Watched : PresetChooser
        {
            explicit Watched (bool& flag) : closed (flag) {}
            ~Watched() override { closed = true; }
            bool& closed;
        };
        std::unique_ptr<PresetChooser> launch (const PresetChooserRequest&,
                                               std::function<void (const juce::File&)> onClosed) override
        {
            closed = false;
            answer = std::move (onClosed);
            return std::make_unique<Watched> (closed);
        }
        bool closed = true;
        std::function<void (const juce::File&)> answer;
    };

    for (const bool answeredAtOnce : {false, true})
    {
        SCOPED_TRACE (answeredAtOnce ? "answered before the files were read" : "the files read first");
        auto browser = open();
        WatchedChoosers choosers;
        browser->setChooserFactory (&choosers);
        for (const auto* name : {"Pad D", "Pad E"})
            vorda::test::writeTextFile (rig.user.getChildFile (juce::String (name) + ".xml"), "no patch here");
        const auto desktop = rig.folders.root.getChildFile ("Desktop");

        browser->library.collectionList.onExport ("User");
        ASSERT_TRUE (static_cast<bool> (choosers.answer)) << "the dialogue opens while the files are read";
        if (answeredAtOnce)
            choosers.answer (desktop.getChildFile ("User.tvrdCol"));
        ASSERT_TRUE (waitForTasks (*browser));

        EXPECT_TRUE (choosers.closed) << "a dialogue still asks where to write nothing";
        auto* said = openAlertOf (*browser);
        ASSERT_NE (said, nullptr);
        EXPECT_EQ (said->getTitle(), "WARNING");
        const auto lines = juce::StringArray::fromLines (said->getMessage());
        ASSERT_EQ (lines.size(), 3) << said->getMessage();
        EXPECT_EQ (lines[0], "Nothing was exported: no patch of the collection \"User\" could be read.");
        EXPECT_TRUE (lines[1].startsWith ("\"Pad D\": ") && lines[1].contains ("Pad D.xml")) << lines[1];
        EXPECT_TRUE (lines[2].startsWith ("\"Pad E\": ") && lines[2].contains ("Pad E.xml")) << lines[2];
        said->getButton (0).onClick();
        runMessageLoop();
        EXPECT_TRUE (desktop.findChildFiles (juce::File::findFiles, true).isEmpty()) << "an empty collection file";
        EXPECT_EQ (openAlertOf (*browser), nullptr) << openAlertOf (*browser)->getMessage();
    }
}

// Deleting the collection on the first row: the row under it moves up, but no row stays
// highlighted, and "Export" and "Delete" have nothing to act on.
TEST_F (PatchBrowserTest, DeletingTheFirstCollectionLeavesNoRowHighlightedForTheButtons)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    auto& panel = browser->directoryMenu.collectionPanel;
    browser->showDirectoryView();
    ASSERT_EQ (rowTextsOf (panel.collectionRows), juce::StringArray ({"Factory", "User"}));

    deleteCollectionOnRow (*browser, 0);
    ASSERT_FALSE (rig.factory.getChildFile ("Patch 00.xml").exists());
    ASSERT_EQ (rowTextsOf (panel.collectionRows), juce::StringArray ({"User"}));
    EXPECT_EQ (panel.listBox.getNumSelectedRows(), 0) << "\"User\" looks chosen";

    panel.exportButton.onClick();
    EXPECT_TRUE (choosers.titles.isEmpty()) << "an export of nothing";
    panel.deleteButton.onClick();
    EXPECT_EQ (openAlertOf (*browser), nullptr) << "a question about nothing";
    EXPECT_TRUE (rig.user.getChildFile ("Pad D.xml").existsAsFile());
}

// The info panel shows the current patch through a deletion of another collection.
TEST_F (PatchBrowserTest, AfterACollectionIsDeletedTheInfoPanelShowsTheCurrentPatch)
{
    auto browser = open();
    rig.manager->selectPatchByName ("Pad D");
    runMessageLoop();
    ASSERT_EQ (browser->infoPanel.nameLabel.getText(), "Pad D");
    const auto author = browser->infoPanel.authorLabel.getText();

    deleteCollectionOnRow (*browser, 0);
    ASSERT_FALSE (rig.factory.getChildFile ("Patch 00.xml").exists());
    EXPECT_EQ (rig.manager->getCurrentPatchName(), "Pad D");
    EXPECT_EQ (selectedTextsOf (browser->patchList), juce::StringArray ({"Pad D"}));
    EXPECT_EQ (browser->infoPanel.nameLabel.getText(), "Pad D");
    EXPECT_EQ (browser->infoPanel.authorLabel.getText(), author);

    // Its own collection deleted, the current patch has no record left to show.
    deleteCollectionOnRow (*browser, 0);
    EXPECT_TRUE (browser->infoPanel.nameLabel.getText().isEmpty());
}

// "ALL" and "Init" are the Collection column's own: whatever their case and the spaces around them,
// no collection the user names takes them, be it typed into the save form or given in a rename. Any
// other name is kept without the spaces around it, as a patch name is.
TEST_F (PatchBrowserConcurrency, ReservedCollectionNamesAreRefusedWhateverTheirCaseAndSpaces)
{
    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    const juce::String initRefusal{"A collection cannot be called \"Init\": patches saved with NO TAG as their "
                                   "collection are kept under that name, and the Collection column never lists "
                                   "it. Please choose another name."};
    const auto expectRefusal = [&browser, &initRefusal] (const juce::String& typed)
    {
        auto* alert = openAlertOf (*browser);
        ASSERT_NE (alert, nullptr) << typed << " was taken";
        EXPECT_EQ (alert->getTitle(), "WARNING");
        if (typed.trim().equalsIgnoreCase ("Init"))
            EXPECT_EQ (alert->getMessage(), initRefusal);
        else
            EXPECT_TRUE (alert->getMessage().contains ("\"ALL\"")) << alert->getMessage();
        alert->getButton (0).onClick();
        runMessageLoop();
    };
    const juce::StringArray reserved{"all", " ALL ", "All", " Init ", "init", "INIT "};

    // The save form's collection field and its add button.
    browser->showSaveView();
    auto& form = browser->saveForm;
    for (const auto& typed : reserved)
    {
        SCOPED_TRACE (typed);
        form.collectionAdder.field.setText (typed, true);
        form.collectionAdder.addButton.onClick();
        expectRefusal (typed);
        EXPECT_LT (form.collectionList.indexOfRow (typed), 0);
        EXPECT_LT (form.collectionList.indexOfRow (typed.trim()), 0);
    }
    form.collectionAdder.field.setText ("  Night Pads ", true);
    form.collectionAdder.addButton.onClick();
    EXPECT_EQ (openAlertOf (*browser), nullptr);
    EXPECT_GE (form.collectionList.indexOfRow ("Night Pads"), 0);
    EXPECT_EQ (form.formTree[PatchIds::collection].toString(), "Night Pads");

    // The Collection column's rename, typed into its question.
    browser->showLibraryView();
    const auto rename = [&browser] (const juce::String& typed)
    {
        select (browser->library.collectionList, "User");
        browser->library.collectionList.showRenameDialog();
        auto* question = openAlertOf (*browser);
        ASSERT_NE (question, nullptr);
        ASSERT_NE (question->getTextEntry(), nullptr);
        question->getTextEntry()->setText (typed, true);
        question->getButton (0).onClick();
        runMessageLoop();
    };
    for (const auto& typed : reserved)
    {
        SCOPED_TRACE (typed);
        rename (typed);
        ASSERT_TRUE (waitForTasks (*browser));
        expectRefusal (typed);
        EXPECT_TRUE (rig.user.getChildFile ("Pad D.xml").loadFileAsString().contains ("collection=\"User\""));
    }
    rename ("  Mine ");
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_TRUE (rig.user.getChildFile ("Pad D.xml").loadFileAsString().contains ("collection=\"Mine\""));
    EXPECT_EQ (selectedTextsOf (browser->library.collectionList), juce::StringArray ({"Mine"}));

    // An import is no name the user gives: each patch keeps the collection its file holds, as a scan
    // of the same file would (an export of a library holding these brings them back whole).
    juce::ValueTree collection (CollectionFileIds::collection);
    collection.setProperty (CollectionFileIds::name, "Brought", nullptr);
    collection.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);
    int number = 0;
    for (const auto& name : reserved)
    {
        ++number;
        collection.appendChild (
            readPatchFile (vorda::test::writeTextFile (
                rig.folders.root.getChildFile ("Source/" + juce::String (number) + ".xml"),
                vorda::test::patchText (vorda::test::standardMetadata ("Brought " + juce::String (number), name)))),
            nullptr);
    }
    collection.appendChild (readPatchFile (vorda::test::writeTextFile (
                                rig.folders.root.getChildFile ("Source/Spaced.xml"),
                                vorda::test::patchText (vorda::test::standardMetadata ("Spaced", " Far Pads  ")))),
                            nullptr);
    const auto file = rig.folders.root.getChildFile ("Desktop/Brought.tvrdCol");
    ASSERT_TRUE (saveCompressedTree (collection, file));

    browser->showDirectoryView();
    browser->directoryMenu.collectionPanel.importButton.onClick();
    ASSERT_TRUE (static_cast<bool> (choosers.answer));
    choosers.answer (file);
    runMessageLoop();
    ASSERT_TRUE (waitForTasks (*browser));
    auto* summary = openAlertOf (*browser);
    ASSERT_NE (summary, nullptr);
    EXPECT_EQ (summary->getMessage(), "Imported " + juce::String (reserved.size() + 1) + " patches.\n");
    const auto collectionOf = [] (const juce::File& patchFile)
    { return readPatchFile (patchFile).getChildWithName (PatchIds::metadata)[PatchIds::collection].toString(); };
    EXPECT_EQ (collectionOf (rig.user.getChildFile ("Spaced.xml")), " Far Pads  ");
    for (int i = 1; i <= reserved.size(); ++i)
        EXPECT_EQ (collectionOf (rig.user.getChildFile ("Brought " + juce::String (i) + ".xml")), reserved[i - 1]);
    summary->getButton (0).onClick();
    ASSERT_TRUE (waitForTasks (*browser));
}

TEST_F (PatchBrowserTest, TheVst3BrowserOffersNoProgramChangeColumn)
{
    VORDA_PatchBrowser browser (*rig.manager, std::make_unique<VORDA_UPB_StyleSheet>(), false);
    rig.owner.addAndMakeVisible (browser);
    browser.setBounds (0, 0, 1456, 623);
    browser.setVisible (true);
    EXPECT_EQ (browser.bottomBar.programChangeButton.getParentComponent(), nullptr);
    EXPECT_TRUE (browser.bottomBar.programChangeButton.getBounds().isEmpty());
    browser.showSaveView();
    browser.showLibraryView();
    EXPECT_FALSE (browser.bottomBar.programChangeButton.isVisible());
}

TEST_F (PatchBrowserTest, TheBarsButtonsGoThroughThePatchList)
{
    auto browser = open();
    browser->bottomBar.nextButton.onClick();
    EXPECT_EQ (rig.manager->getCurrentPatchName(), "Patch 06");
    browser->bottomBar.prevButton.onClick();
    browser->bottomBar.prevButton.onClick();
    EXPECT_EQ (rig.manager->getCurrentPatchName(), "Patch 04");

    browser->showSaveView();
    browser->saveForm.nameField.setText ("Typed", true);
    browser->bottomBar.clearBoxesButton.onClick();
    EXPECT_TRUE (browser->saveForm.nameField.getText().isEmpty());
}

// A project restored while the browser is open (or before it opens, the program's last sound
// restored at its start) brings its patch in without the library: the patch's record becomes the
// current one all the same, as after a click on its row.
TEST_F (PatchBrowserTest, APatchRestoredAroundTheLibraryBecomesTheBrowsersCurrentPatch)
{
    const auto restore = [this] (const juce::String& name)
    {
        // The restored sound is the user's own, not the file's: a quick save would write it there.
        auto patch = readPatchFile (rig.factory.getChildFile (name + ".xml"));
        ASSERT_TRUE (rig.manager->loadPatch (patch));
        runMessageLoop();
    };
    const auto expectCurrent = [this] (VORDA_PatchBrowser& browser, const juce::String& name)
    {
        EXPECT_EQ (selectedTextsOf (browser.patchList), juce::StringArray (name));
        EXPECT_TRUE (static_cast<bool> (rig.library().findRecord (name)[PatchIds::selected]));
        EXPECT_EQ (rig.library().getSelectedRecord(), rig.library().findRecord (name));
        EXPECT_EQ (browser.infoPanel.nameLabel.getText(), name);
        EXPECT_EQ (browser.saveForm.formTree[PatchIds::name].toString(), name);
        EXPECT_EQ (rig.manager->getCurrentPatchFile(), rig.factory.getChildFile (name + ".xml").getFullPathName());
    };

    {
        auto browser = open();
        restore ("Patch 09");
        expectCurrent (*browser, "Patch 09");
        const int loadsBefore = rig.loads.loads;
        browser->bottomBar.nextButton.onClick();
        EXPECT_EQ (rig.manager->getCurrentPatchName(), "Patch 10");
        EXPECT_EQ (rig.loads.loads - loadsBefore, 1);
    }

    // Restored with no editor open, into a manager whose browser state is new.
    rig.manager->setBrowserViewState (nullptr);
    restore ("Patch 20");
    auto browser = open();
    expectCurrent (*browser, "Patch 20");
    browser->patchList.selectPreviousRow (false);
    EXPECT_EQ (rig.manager->getCurrentPatchName(), "Patch 19");
}

// A patch the library does not list (the program's own copy of a factory patch whose file is gone,
// a project's patch from another computer) is what the browser describes while it plays: its name
// and tags in the header and the save form, no row chosen, so a save never offers the file of the
// patch that played before. NEXT steps on from the row that was chosen.
TEST_F (PatchBrowserTest, APatchTheLibraryDoesNotListIsDescribedAsItPlaysWithNoRowChosen)
{
    auto patch = readPatchFile (rig.factory.getChildFile ("Patch 05.xml"));
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    metadata.setProperty (PatchIds::name, "Unlisted", nullptr);
    metadata.setProperty (PatchIds::collection, "Elsewhere", nullptr);
    const auto expectDescribed = [this] (VORDA_PatchBrowser& browser)
    {
        EXPECT_EQ (browser.infoPanel.nameLabel.getText(), "Unlisted");
        EXPECT_EQ (browser.saveForm.formTree[PatchIds::name].toString(), "Unlisted");
        EXPECT_EQ (browser.saveForm.formTree[PatchIds::collection].toString(), "Elsewhere");
        EXPECT_EQ (browser.saveForm.nameField.getText(), "Unlisted");
        EXPECT_EQ (selectedTextsOf (browser.patchList), juce::StringArray());
        EXPECT_FALSE (rig.library().getSelectedRecord().isValid());
    };

    {
        auto browser = open();
        ASSERT_TRUE (rig.manager->loadPatch (patch));
        runMessageLoop();
        expectDescribed (*browser);
        browser->patchList.showPatch ({});
        EXPECT_EQ (selectedTextsOf (browser->patchList), juce::StringArray()) << "shown again after a sort";
        browser->bottomBar.nextButton.onClick();
        EXPECT_EQ (rig.manager->getCurrentPatchName(), "Patch 06");
        EXPECT_EQ (selectedTextsOf (browser->patchList), juce::StringArray ("Patch 06"));
    }

    // Loaded with no editor open, into a manager whose browser state is new.
    rig.manager->setBrowserViewState (nullptr);
    ASSERT_TRUE (rig.manager->loadPatch (patch));
    runMessageLoop();
    auto browser = open();
    expectDescribed (*browser);
}

// A patch the library does not list plays while another patch is deleted: the header and the save
// form still describe it, its name, author, notes and tags, so Save proposes its name, and no row
// is chosen.
TEST_F (PatchBrowserTest, APatchTheLibraryDoesNotListStaysDescribedWhenAnotherPatchIsDeleted)
{
    auto patch = readPatchFile (rig.factory.getChildFile ("Patch 05.xml"));
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    metadata.setProperty (PatchIds::name, "Unlisted", nullptr);
    metadata.setProperty (PatchIds::author, "Someone Else", nullptr);
    metadata.setProperty (PatchIds::notes, "Its own notes", nullptr);
    auto browser = open();
    ASSERT_TRUE (rig.manager->loadPatch (patch));
    runMessageLoop();
    ASSERT_EQ (browser->infoPanel.nameLabel.getText(), "Unlisted");

    ASSERT_TRUE (rig.library().deletePatch ("Patch 07").wasOk());
    runMessageLoop();
    const auto& info = browser->infoPanel;
    const auto& form = browser->saveForm;
    const std::pair<juce::String, juce::String> shown[]{{info.nameLabel.getText(), "Unlisted"},
                                                        {info.authorLabel.getText(), "Someone Else"},
                                                        {info.notesLabel.getText(), "Its own notes"},
                                                        {info.tagLabels[0].getText(), "Basses"},
                                                        {info.tagLabels[1].getText(), "Bass"},
                                                        {form.nameField.getText(), "Unlisted"},
                                                        {form.authorField.getText(), "Someone Else"},
                                                        {form.notesField.getText(), "Its own notes"},
                                                        {form.formTree[PatchIds::name].toString(), "Unlisted"},
                                                        {form.formTree[PatchIds::category].toString(), "Basses"}};
    for (const auto& [text, expected] : shown)
        EXPECT_EQ (text, expected);
    EXPECT_EQ (selectedTextsOf (browser->patchList), juce::StringArray());
}

// A patch plays that shares its name with a listed patch of another file (the program's copy of a
// factory patch standing in for its gone file, or a file the library does not list, beside the
// musician's own patch saved under that name): the browser describes the patch that plays, chooses
// no row, and a quick save never writes the listed patch's file.
TEST_F (PatchBrowserTest, APatchSharingItsNameWithAListedPatchOfAnotherFileIsNeverSavedOverIt)
{
    const auto padD = rig.user.getChildFile ("Pad D.xml");
    const auto padDText = padD.loadFileAsString();
    const auto outside = writePatchFile (rig.user.getParentDirectory().getChildFile ("Elsewhere"), "Pad D", "Other");
    const auto gone = rig.factory.getChildFile ("Init/Pad D.xml");
    auto copy = readPatchFile (outside);
    rig.manager->getQuickSaveConfirmationState().setProperty ("state", false, nullptr);

    const std::pair<const char*, std::function<bool()>> loads[]{
        {"a copy standing in for a file that is gone",
         [&] { return rig.manager->loadPatchInPlaceOfFile (copy, gone.getFullPathName()); }},
        {"a file the library does not list", [&] { return rig.manager->loadPatchFile (outside.getFullPathName()); }}};
    auto browser = open();
    for (const auto& [name, load] : loads)
    {
        SCOPED_TRACE (name);
        rig.manager->selectPatchByName ("Patch 05");
        runMessageLoop();
        ASSERT_TRUE (load());
        const auto playsFrom = rig.manager->getCurrentPatchFile();
        runMessageLoop();

        EXPECT_EQ (rig.manager->getCurrentPatchFile(), playsFrom) << "took the listed patch's file";
        EXPECT_EQ (selectedTextsOf (browser->patchList), juce::StringArray());
        EXPECT_FALSE (rig.library().getSelectedRecord().isValid());
        EXPECT_EQ (browser->infoPanel.nameLabel.getText(), "Pad D");
        EXPECT_EQ (browser->saveForm.formTree[PatchIds::collection].toString(), "Other");

        browser->quickSave();
        runMessageLoop();
        if (auto* alert = openAlertOf (*browser))
            alert->getButton (0).onClick();
        runMessageLoop();
        EXPECT_EQ (padD.loadFileAsString(), padDText) << "the listed patch's file was written";
    }
}

// A collection of 10,000 ordinary patches (657 parameters each, some 30 KB) that one profile's
// browser exports imports whole into a fresh profile through that profile's browser: every patch,
// under its own name, as it was, and the library lists them all after the summary's rescan. Long,
// and linear in the patches: each is read, parsed and checked by writing and parsing its text again
// on the export's worker (3 ms of one core here); read twice from the collection file, written,
// parsed back and synced to the disk with its folder on the import's worker (4.5 ms, more where
// each sync waits for a disk). Two minutes on a quiet core, many times that where a loaded machine
// leaves the test a small share of one (25 minutes were seen). The only such test.
TEST_F (PatchBrowserTest, TenThousandOrdinaryPatchesExportedImportWholeIntoAFreshProfile)
{
    // However long the jobs take, they are waited for while they move: only a job whose progress
    // stands still for the wait limit fails the test.
    const auto waitForTheJobs = [] (VORDA_PatchBrowser& shown)
    {
        const auto& collections = shown.directoryMenu.collectionPanel;
        const auto progress = [&shown, &collections]
        {
            return std::array<double, 3>{shown.library.refreshTask.getProgress(), collections.exportTask.getProgress(),
                                         collections.importTask.getProgress()};
        };
        const bool idle = vorda::test::loopMessagesWhileProgressing ([&shown] { return tasksIdle (shown); }, progress);
        runMessageLoop (20);
        return idle && tasksIdle (shown);
    };
    constexpr int patches = 10000;
    juce::String parameters;
    for (int i = 0; i < 657; ++i)
        parameters << "<PARAM id=\"parameter" << i << "\" value=\"" << (i % 100) * 0.01 << "\"/>";
    const auto nameOf = [] (int i) { return "Ordinary " + juce::String (i).paddedLeft ('0', 5); };
    const auto big = rig.user.getChildFile ("Big");
    for (int i = 0; i < patches; ++i)
        vorda::test::writeTextFile (
            big.getChildFile (nameOf (i) + ".xml"),
            vorda::test::patchText (vorda::test::standardMetadata (nameOf (i), "Big"), parameters));
    rescanNow (32 + patches);

    const auto collectionFile = rig.folders.root.getChildFile ("Desktop/Big.tvrdCol");
    {
        auto browser = open();
        ScriptedBrowserChoosers choosers;
        browser->setChooserFactory (&choosers);
        browser->library.collectionList.onExport ("Big");
        ASSERT_TRUE (static_cast<bool> (choosers.answer));
        choosers.answer (collectionFile);
        ASSERT_TRUE (waitForTheJobs (*browser));
        EXPECT_EQ (openAlertOf (*browser), nullptr) << "written without a word";
    }
    ASSERT_TRUE (collectionFile.existsAsFile());

    vorda::test::BrowserTestRig fresh{{}};
    fresh.user.createDirectory();
    auto browser = std::make_unique<VORDA_PatchBrowser> (*fresh.manager, std::make_unique<VORDA_UPB_StyleSheet>());
    fresh.owner.addAndMakeVisible (*browser);
    browser->setBounds (0, 0, 1456, 623);
    runMessageLoop();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    browser->showDirectoryView();
    browser->directoryMenu.collectionPanel.importButton.onClick();
    ASSERT_TRUE (static_cast<bool> (choosers.answer));
    choosers.answer (collectionFile);
    ASSERT_TRUE (waitForTheJobs (*browser));

    auto* summary = openAlertOf (*browser);
    ASSERT_NE (summary, nullptr);
    EXPECT_EQ (summary->getTitle(), "SUCCESS");
    EXPECT_EQ (summary->getMessage(), "Imported 10000 patches.\n");
    summary->getButton (0).onClick();
    runMessageLoop();
    ASSERT_TRUE (waitForTheJobs (*browser));

    EXPECT_EQ (fresh.library().getLibrary().getNumChildren(), patches);
    for (int i = 0; i < patches; i += 499)
    {
        SCOPED_TRACE (nameOf (i));
        const auto imported = readPatchFile (fresh.user.getChildFile (nameOf (i) + ".xml"));
        EXPECT_TRUE (imported.isEquivalentTo (readPatchFile (big.getChildFile (nameOf (i) + ".xml"))));
        EXPECT_TRUE (fresh.library().findRecord (nameOf (i)).isValid());
    }
    EXPECT_EQ (fresh.user.findChildFiles (juce::File::findFiles, false, "*.xml").size(), patches);
}

// An export beyond the bounds (more patches than a collection file takes, or patch files of more
// bytes) says so when Export is pressed, before anything is read or written: no dialogue asks where.
TEST_F (PatchBrowserTest, AnExportBeyondItsBoundsSaysSoAndWritesNothing)
{
    // Records of patches that would each stand for a file: one small one for many, or sparse files
    // of 600 MB each (nothing of them is read before the bounds are checked).
    const auto small = rig.user.getChildFile ("Pad D.xml").getFullPathName();
    const auto sparse = [this] (int i)
    {
        const auto file = rig.user.getChildFile ("Huge " + juce::String (i) + ".xml");
        juce::FileOutputStream (file).flush();
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 600 * 1024 * 1024), 0);
        return file.getFullPathName();
    };
    struct Case
    {
        const char* collection;
        int records;
        std::function<juce::String (int)> path;
        const char* message;
    };
    const Case cases[] = {
        {"Many", largestExportedPatchCount + 1, [&small] (int) { return small; },
         "The collection holds 20001 patches in 5 MB of patch files.\nOne collection file takes at most 20000 "
         "patches in 1024 MB: nothing was written."},
        {"Heavy", 2, sparse,
         "The collection holds 2 patches in 1200 MB of patch files.\nOne collection file takes at most 20000 "
         "patches in 1024 MB: nothing was written."},
    };
    for (const auto& c : cases)
    {
        for (int i = 0; i < c.records; ++i)
            rig.library().getLibrary().appendChild (
                vorda::test::libraryRecord (c.collection + juce::String (i), c.collection, {}, {}, {})
                    .setProperty (PatchIds::path, c.path (i), nullptr),
                nullptr);
    }
    ASSERT_TRUE (rig.library().saveLibrary());

    auto browser = open();
    ScriptedBrowserChoosers choosers;
    browser->setChooserFactory (&choosers);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.collection);
        const auto target =
            rig.folders.root.getChildFile ("Desktop").getChildFile (c.collection + juce::String (".tvrdCol"));
        browser->library.collectionList.onExport (c.collection);
        EXPECT_TRUE (choosers.requests.empty()) << "a dialogue asked where to write nothing";
        runMessageLoop();
        EXPECT_TRUE (waitForTasks (*browser));
        auto* alert = openAlertOf (*browser);
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getTitle(), "WARNING");
        EXPECT_TRUE (alert->getMessage().startsWith (c.message)) << alert->getMessage();
        alert->getButton (0).onClick();
        runMessageLoop();
        EXPECT_FALSE (target.exists());
        EXPECT_TRUE (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").isEmpty());
    }
}
// A library change made while the library file's folder cannot be written (here it lies on a file
// system turned read-only): the flow says what it wrote, that the library file could not be written
// and why, and how the library catches up; after a restart with the folder writable again, the
// library lists what the patch files hold.
enum class LibraryChange
{
    import,
    rename,
    favourite,
    rescan
};

struct UnwritableLibraryCase
{
    const char* change;
    LibraryChange kind;
    const char* written; // how the message begins
};

class UnwritableLibraryFile : public PatchBrowserConcurrency,
                              public ::testing::WithParamInterface<UnwritableLibraryCase>
{
};

TEST_P (UnwritableLibraryFile, TheChangeSaysSoAndTheNextStartListsWhatTheFilesHold)
{
    const auto& c = GetParam();
    const auto collectionFile = rig.folders.root.getChildFile ("Desktop/Duo.tvrdCol");
    if (c.kind == LibraryChange::import)
    {
        juce::ValueTree collection (CollectionFileIds::collection);
        collection.setProperty (CollectionFileIds::name, "Duo", nullptr);
        collection.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);
        for (const auto* name : {"Duo One", "Duo Two"})
            collection.appendChild (
                juce::ValueTree::fromXml (vorda::test::patchText (vorda::test::standardMetadata (name, "Duo"))),
                nullptr);
        ASSERT_TRUE (saveCompressedTree (collection, collectionFile));
    }
    if (c.kind == LibraryChange::rescan)
        writePatchFile (rig.user, "Late", "User");

    vorda::test::SmallFileSystem dataFolder (rig.libraryFile.getParentDirectory(), 4096, true);
    ASSERT_TRUE (dataFolder.isMounted()) << "a tmpfs stands for the read-only data folder: the tests run as root";
    auto browser = open();
    ASSERT_TRUE (dataFolder.makeReadOnly());
    switch (c.kind)
    {
    case LibraryChange::import:
        browser->showDirectoryView();
        browser->directoryMenu.collectionPanel.importFrom (collectionFile);
        break;
    case LibraryChange::rename:
        browser->library.collectionList.onRename ("Mine", "User");
        break;
    case LibraryChange::favourite:
        browser->patchList.getRowTree().getChildWithName ("Pad D").setProperty (BrowserIds::favourite, "1", nullptr);
        break;
    case LibraryChange::rescan:
        browser->library.refreshButton.onClick();
        break;
    }
    EXPECT_TRUE (waitForTasks (*browser));
    ASSERT_TRUE (dataFolder.makeWritable());

    auto* alert = openAlertOf (*browser);
    ASSERT_NE (alert, nullptr) << "nothing was said";
    EXPECT_EQ (alert->getTitle(), "WARNING");
    const auto message = alert->getMessage();
    EXPECT_TRUE (message.contains (c.written)) << message;
    EXPECT_TRUE (message.contains (", but the library file " + MessageNames::quotedPath (rig.libraryFile) +
                                   " could not be written: its file system is read-only."))
        << message;
    EXPECT_TRUE (message.contains ("At the next start the library rescans the patch folders that changed since its "
                                   "file was written"))
        << message;
    alert->getButton (0).onClick();
    EXPECT_TRUE (waitForTasks (*browser));
    if (c.kind == LibraryChange::import)
    {
        EXPECT_TRUE (browser->library.collectionList.getRowTree().getChildWithName ("Duo").isValid())
            << "the lists show the imported collection";
    }
    browser.reset();

    // The next start, the folder writable again.
    QVJuce_UniversalPatchManager restarted (rig.host.state, juce::Array<juce::File>{rig.factory, rig.user},
                                            juce::Array<juce::File>{rig.factory, rig.user}, rig.dataFile,
                                            rig.libraryFile);
    const auto& library = restarted.getLibrary();
    switch (c.kind)
    {
    case LibraryChange::import:
        EXPECT_TRUE (library.findRecord ("Duo One").isValid());
        EXPECT_TRUE (library.findRecord ("Duo Two").isValid());
        break;
    case LibraryChange::rename:
        EXPECT_EQ (library.findRecord ("Pad D")[PatchIds::collection].toString(), "Mine");
        EXPECT_EQ (library.findRecord ("Pad E")[PatchIds::collection].toString(), "Mine");
        break;
    case LibraryChange::favourite:
        EXPECT_TRUE (static_cast<bool> (library.findRecord ("Pad D")[PatchIds::favourite]));
        break;
    case LibraryChange::rescan:
        EXPECT_TRUE (library.findRecord ("Late").isValid());
        break;
    }
    EXPECT_EQ (readLibraryFile (rig.libraryFile).getNumChildren(), library.getLibrary().getNumChildren())
        << "and its file holds them";
}

INSTANTIATE_TEST_SUITE_P (
    PatchBrowserConcurrency, UnwritableLibraryFile,
    ::testing::Values (
        UnwritableLibraryCase{"an import", LibraryChange::import, "The imported patches were written to \""},
        UnwritableLibraryCase{"a collection rename", LibraryChange::rename, "2 patch files were moved to \"Mine\""},
        UnwritableLibraryCase{"a favourite mark", LibraryChange::favourite, "The favourite mark was written to"},
        UnwritableLibraryCase{"a rescan", LibraryChange::rescan, "The library was rebuilt from its folders"}),
    [] (const auto& testInfo) { return vorda::test::caseNameOf (testInfo.param.change); });

// An instance started while its library file could not be written (the data folder on a read-only
// file system, no library file yet): its start scanned the folders and lists the patches, and the
// first browser shown says that the library file was not written, once.
TEST_F (PatchBrowserTest, TheFirstBrowserShownSaysWhatTheStartCouldNotWrite)
{
    vorda::test::SmallFileSystem dataFolder (rig.libraryFile.getParentDirectory(), 1024);
    ASSERT_TRUE (dataFolder.isMounted()) << "a tmpfs stands for the read-only data folder: the tests run as root";
    ASSERT_TRUE (dataFolder.makeReadOnly());
    QVJuce_UniversalPatchManager started (rig.host.state, juce::Array<juce::File>{rig.factory, rig.user},
                                          juce::Array<juce::File>{rig.factory, rig.user}, rig.dataFile,
                                          rig.libraryFile);
    ASSERT_EQ (started.getLibrary().getLibrary().getNumChildren(), 32);

    const auto show = [this, &started]
    {
        auto browser = std::make_unique<VORDA_PatchBrowser> (started, std::make_unique<VORDA_UPB_StyleSheet>());
        rig.owner.addAndMakeVisible (*browser);
        browser->setBounds (0, 0, 1456, 623);
        runMessageLoop();
        auto* alert = openAlertOf (*browser);
        return alert != nullptr ? alert->getMessage() : juce::String();
    };
    EXPECT_EQ (show(), "When the program started, the library file " + MessageNames::quotedPath (rig.libraryFile) +
                           " could not be written: its file system is read-only. The browser lists what the patch "
                           "folders hold until the program closes; the library file does not.\nWithout a library "
                           "file, the next start scans the patch folders again, so the library shows the patches "
                           "from then on.");
    EXPECT_EQ (show(), "") << "said once";
}

// What a start did that the musician must hear of (its rescan no longer lists a patch, the factory
// bank's note went elsewhere) is said by every browser shown, each note with the time of its start,
// until the musician takes it in with OK: a browser closed before that says it again.
TEST_F (PatchBrowserTest, TheFirstBrowserShownSaysWhatTheStartLeftForTheMusicianToHear)
{
    rig.manager->addStartNote ("When the program started, one thing.");
    rig.manager->addStartNote ("When the program started, another.");
    const auto kept = StartNotes::read (rig.manager->getStartNotesFile());
    ASSERT_EQ (kept.notes.size(), 2u);
    const auto expected = StartNotes::withTimeOfStart ("When the program started, one thing.", kept.notes[0].madeAt) +
                          "\n\n" +
                          StartNotes::withTimeOfStart ("When the program started, another.", kept.notes[1].madeAt);
    {
        auto browser = open();
        auto* alert = openAlertOf (*browser);
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getTitle(), "WARNING");
        EXPECT_EQ (alert->getMessage(), expected);
    }
    {
        auto browser = open();
        auto* alert = openAlertOf (*browser);
        ASSERT_NE (alert, nullptr) << "closed unanswered, said again";
        EXPECT_EQ (alert->getMessage(), expected);
        alert->getButton (0).onClick();
    }
    auto browser = open();
    EXPECT_EQ (openAlertOf (*browser), nullptr) << "said until taken in";
    EXPECT_FALSE (rig.manager->getStartNotesFile().exists());
}

// Older notes that made room for newer ones are counted in what the browser says, and OK takes the
// count in with the notes: the next browser says nothing, and the data folder keeps nothing.
TEST_F (PatchBrowserTest, TheCountOfOlderNotesThatMadeRoomGoesWithOK)
{
    const auto notesFile = rig.manager->getStartNotesFile();
    for (int i = 0; i <= StartNotes::mostNotes; ++i)
        ASSERT_TRUE (StartNotes::add (notesFile, "When the program started, " + juce::String (i) + ".",
                                      juce::Time::getCurrentTime()));
    ASSERT_EQ (StartNotes::read (notesFile).dropped, 1);
    {
        auto browser = open();
        auto* alert = openAlertOf (*browser);
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (alert->getMessage().endsWith ("\n\n1 older note of an earlier start could not be kept, as "
                                                   "there were more than the data folder keeps."))
            << alert->getMessage();
        alert->getButton (0).onClick();
    }
    auto browser = open();
    EXPECT_EQ (openAlertOf (*browser), nullptr) << "the count was taken in with the notes";
    EXPECT_FALSE (notesFile.exists());
}

// A notes file that can be neither read (damaged) nor moved aside (the data folder on a read-only
// file system) is said by the browser, and stays as it was for a later look.
TEST_F (PatchBrowserTest, ANotesFileThatCanBeNeitherReadNorMovedAsideIsSaid)
{
    const auto notesFile = rig.manager->getStartNotesFile();
    vorda::test::SmallFileSystem dataFolder (notesFile.getParentDirectory(), 1024, true);
    ASSERT_TRUE (dataFolder.isMounted()) << "a tmpfs stands for the read-only data folder: the tests run as root";
    ASSERT_TRUE (notesFile.replaceWithText ("damaged"));
    ASSERT_TRUE (dataFolder.makeReadOnly());

    auto browser = open();
    auto* alert = openAlertOf (*browser);
    ASSERT_NE (alert, nullptr) << "the browser said nothing";
    EXPECT_TRUE (alert->getMessage().endsWith ("The notes that earlier starts left in " +
                                               MessageNames::quotedPath (notesFile) + " could not be read."))
        << alert->getMessage();
    alert->getButton (0).onClick();
    EXPECT_EQ (notesFile.loadFileAsString(), "damaged");
    EXPECT_EQ (notesFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".start-notes*"), 1);
}

// A start that rescans in a run where no browser is shown (a host creating the plug-in only to scan
// it, the standalone played from the strip and closed) leaves its note for the first browser shown
// in a later run.
TEST_F (PatchBrowserTest, AStartsNoteReachesTheFirstBrowserShownInALaterRun)
{
    vorda::test::writeTextFile (rig.user.getChildFile ("Pad D.xml"), "shortened by an editor");
    {
        QVJuce_UniversalPatchManager run (rig.host.state, juce::Array<juce::File>{rig.factory, rig.user},
                                          juce::Array<juce::File>{rig.factory, rig.user}, rig.dataFile,
                                          rig.libraryFile);
        ASSERT_EQ (run.getStartNotes().size(), 1);
    }

    QVJuce_UniversalPatchManager later (rig.host.state, juce::Array<juce::File>{rig.factory, rig.user},
                                        juce::Array<juce::File>{rig.factory, rig.user}, rig.dataFile, rig.libraryFile);
    EXPECT_TRUE (later.getStartNotes().isEmpty()) << "this start had nothing to say";
    const auto show = [this, &later]
    {
        auto browser = std::make_unique<VORDA_PatchBrowser> (later, std::make_unique<VORDA_UPB_StyleSheet>());
        rig.owner.addAndMakeVisible (*browser);
        browser->setBounds (0, 0, 1456, 623);
        runMessageLoop();
        auto* alert = openAlertOf (*browser);
        const auto message = alert != nullptr ? alert->getMessage() : juce::String();
        if (alert != nullptr)
            alert->getButton (0).onClick();
        return message;
    };
    const auto said = show();
    EXPECT_TRUE (said.contains ("When the program started, the patch folders had changed since the library file was "
                                "written, so the library rescanned them. This patch is no longer listed, though "
                                "its file is still there:\n\"Pad D\" in " +
                                MessageNames::quotedPath (rig.user.getChildFile ("Pad D.xml"))))
        << said;
    EXPECT_EQ (show(), "") << "said once taken in";
}

// The musician's "Pad" saved outside the listed folders, a download holding a patch of that name
// copied into User: the next start keeps the musician's. The rescan button then lists only the
// listed folders: its report says that "Pad" left the list and which file the name now lists, and
// adding the folder in the directory menu, as it advises, gives the name back to the musician's
// file; that rescan's report names the download as left out, with how to list both.
TEST_F (PatchBrowserConcurrency, TheRescanButtonSaysWhoTookAPatchsNameAndItsAdviceGivesTheNameBack)
{
    auto pad = createDefaultMetadata();
    pad.setProperty (PatchIds::name, "Pad", nullptr);
    pad.setProperty (PatchIds::collection, "Mine", nullptr);
    const auto elsewhere = rig.folders.root.getChildFile ("Elsewhere");
    ASSERT_TRUE (rig.manager->savePatch (pad, elsewhere.getFullPathName()).wasOk());
    const auto own = elsewhere.getChildFile ("Pad.xml"), download = rig.user.getChildFile ("A Pad.xml");
    vorda::test::writeAsAnotherProgram (download,
                                        vorda::test::patchText (vorda::test::standardMetadata ("Pad", "Downloads")));

    QVJuce_UniversalPatchManager started (rig.host.state, juce::Array<juce::File>{rig.factory, rig.user},
                                          juce::Array<juce::File>{rig.factory, rig.user}, rig.dataFile,
                                          rig.libraryFile);
    const auto pathOfPad = [&started] { return started.getLibrary().findRecord ("Pad")[PatchIds::path].toString(); };
    ASSERT_EQ (pathOfPad(), own.getFullPathName()) << "the start keeps the musician's";
    auto browser = std::make_unique<VORDA_PatchBrowser> (started, std::make_unique<VORDA_UPB_StyleSheet>());
    rig.owner.addAndMakeVisible (*browser);
    browser->setBounds (0, 0, 1456, 623);
    runMessageLoop();
    auto* startsNote = openAlertOf (*browser);
    ASSERT_NE (startsNote, nullptr) << "the start names the download";
    startsNote->getButton (0).onClick();
    auto* report = vorda::test::findFirstOfClass<QVJuce_UPB_ScanReport> (*browser);
    ASSERT_NE (report, nullptr);

    browser->library.refreshButton.onClick();
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_EQ (pathOfPad(), download.getFullPathName());
    ASSERT_NE (report->getShownEntry(), nullptr) << "the rescan says what it did with the name";
    {
        const auto& left = *report->getShownEntry();
        EXPECT_TRUE (left.message.startsWith ("1 patch left the list: ")) << left.message;
        EXPECT_TRUE (left.message.contains ("\nIts name now lists another file, shown below it; adding its folder "
                                            "gives the name back."))
            << left.message;
        EXPECT_EQ (left.files, juce::Array<juce::File> ({own, download}));
        EXPECT_EQ (left.listed, juce::Array<juce::File> ({download}));
        ASSERT_EQ (left.reasons.size(), 2);
        EXPECT_EQ (left.reasons[1], "now listed as \"Pad\" in place of the file above");
    }
    report->answer (0);
    EXPECT_EQ (report->getShownEntry(), nullptr);

    browser->showDirectoryView();
    ASSERT_EQ (browser->directoryMenu.directories.addBrowserDirectory (elsewhere), DirectoryListEditor::Change::done);
    browser->directoryMenu.closeButton.onClick();
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_EQ (pathOfPad(), own.getFullPathName()) << "the advice gives the name back";
    ASSERT_NE (report->getShownEntry(), nullptr);
    const auto& duplicates = *report->getShownEntry();
    EXPECT_TRUE (duplicates.message.startsWith ("1 duplicate patch detected.\nOnly one version of these patches "
                                                "will be available; rename the patch in one of them to list both."))
        << duplicates.message;
    EXPECT_TRUE (duplicates.message.contains (
        "\n1 of them was listed until this rescan: its name went back to the file that had it first."))
        << duplicates.message;
    EXPECT_EQ (duplicates.files, juce::Array<juce::File> ({own, download}));
    EXPECT_EQ (duplicates.listed, juce::Array<juce::File> ({own}));
    ASSERT_EQ (duplicates.reasons.size(), 2);
    EXPECT_EQ (duplicates.reasons[1],
               "listed as \"Pad\" until this rescan; the file that had the name first has it back");
    report->answer (0);
}

// The editor closed while an import writes: the job stops between two patches, every file it wrote
// is whole, and the rescan marker it left has the next browser's first showing list them all.
TEST_F (PatchBrowserConcurrency, AnImportStoppedByClosingTheEditorLeavesWholeFilesAndARescan)
{
    constexpr int patches = 300;
    juce::ValueTree collection (CollectionFileIds::collection);
    collection.setProperty (CollectionFileIds::name, "Brought", nullptr);
    collection.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);
    for (int i = 0; i < patches; ++i)
        collection.appendChild (juce::ValueTree::fromXml (vorda::test::patchText (
                                    vorda::test::standardMetadata ("Brought " + juce::String (i), "Brought"),
                                    "<PARAM id=\"level\" value=\"0.5\"/>")),
                                nullptr);
    const auto file = rig.folders.root.getChildFile ("Desktop/Brought.tvrdCol");
    ASSERT_TRUE (saveCompressedTree (collection, file));
    const auto brought = [this] { return rig.user.findChildFiles (juce::File::findFiles, false, "Brought *.xml"); };

    {
        auto browser = open();
        ScriptedBrowserChoosers choosers;
        browser->setChooserFactory (&choosers);
        browser->showDirectoryView();
        browser->directoryMenu.collectionPanel.importButton.onClick();
        ASSERT_TRUE (static_cast<bool> (choosers.answer));
        choosers.answer (file);
        ASSERT_TRUE (vorda::test::pumpMessagesUntil ([&brought] { return brought().size() >= 5; }));
    }

    const auto written = brought();
    EXPECT_LT (written.size(), patches);
    for (const auto& patchFile : written)
        EXPECT_TRUE (hasPatchStructure (readPatchFile (patchFile))) << patchFile.getFileName();
    EXPECT_TRUE (VORDA_PatchBrowser::getRescanMarkerFile().existsAsFile());

    auto browser = open();
    ASSERT_TRUE (waitForTasks (*browser));
    EXPECT_EQ (rig.library().getLibrary().getNumChildren(), 32 + written.size());
    EXPECT_FALSE (VORDA_PatchBrowser::getRescanMarkerFile().exists());
}

// A patch file changed after the library listed it, so that the loader refuses it (notes past their
// bound): choosing its row says which file and why, the sound stays as it was, and the browser shows
// the current patch's record again rather than the refused one's name and tags.
TEST_F (PatchBrowserTest, ChoosingAPatchWhoseFileNoLongerLoadsSaysSoAndShowsTheCurrentPatch)
{
    auto browser = open();
    ASSERT_EQ (rig.manager->getCurrentPatchName(), "Patch 05");
    const auto changed = rig.user.getChildFile ("Pad E.xml");
    vorda::test::writeTextFile (
        changed, vorda::test::patchText (
                     vorda::test::standardMetadata ("Pad E", "User")
                         .replace ("notes=\"\"", "notes=\"" + juce::String::repeatedString ("x", 32769) + "\"")));
    const int loadsBefore = rig.loads.loads;

    browser->patchList.rowChosen (
        browser->patchList.getRowTree().indexOf (browser->patchList.getRowTree().getChildWithName ("Pad E")));
    runMessageLoop (10);

    EXPECT_EQ (rig.loads.loads, loadsBefore);
    EXPECT_EQ (rig.manager->getCurrentPatchName(), "Patch 05");
    juce::String said;
    for (const auto& alert : browser->alertManager.getAlerts())
        if (!alert->isDismissed() && alert->getTitle() == "WARNING")
            said = alert->getMessage();
    EXPECT_EQ (said, "\"Pad E.xml\" cannot be loaded: the patch's notes hold more than 32,768 characters.\n"
                     "The sound stays as it was.");
    EXPECT_EQ (selectedTextsOf (browser->patchList), juce::StringArray ("Patch 05"));
    EXPECT_EQ (browser->infoPanel.nameLabel.getText(), "Patch 05");
}
} // namespace
