// The directory menu and its collection panel as the user meets them: rows, choosers, warnings,
// questions, and the scan report's list of every file.
#include "browser/QVJuce_UPB_AddCollectionMenu.h"
#include "browser/QVJuce_UPB_ScanReport.h"

#include "BrowserTestRig.h"
#include "browser/ListedTags.h"
#include "editor/EditorShellRig.h"
#include "patches/DataFileTexts.h"
#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "support/TextShapes.h"
#include "support/WindowEvents.h"
#include "widgets/DesktopDialogueRig.h"

namespace
{
using vorda::test::patchText;
using vorda::test::standardMetadata;
using vorda::test::writeTextFile;

class DirectoryMenuTest : public ::testing::Test
{
protected:
    DirectoryMenuTest()
    {
        writeTextFile (rig.factory.getChildFile ("A.xml"), patchText (standardMetadata ("A", "Pads")));
        writeTextFile (rig.factory.getChildFile ("B.xml"), patchText (standardMetadata ("B", "Leads")));
        writeTextFile (rig.factory.getChildFile ("C.xml"), patchText (standardMetadata ("C", "Pads")));
        rig.user.createDirectory();
        rig.manager->rescanDirectories (nullptr);
        rig.owner.addAndMakeVisible (menu);
        menu.setBounds (rig.owner.getLocalBounds());
        menu.showMenu();
        vorda::test::runMessageLoop (20);
    }
    ~DirectoryMenuTest() override { rig.owner.alerts.clear(); }

    vorda::test::BrowserTestRig rig{{}};
    vorda::test::FakeChoosers choosers;
    QVJuce_UPB_AddCollectionMenu menu{*rig.manager, *rig.guiProperties, rig.owner.alerts, choosers};
};

TEST_F (DirectoryMenuTest, TheListShowsEveryFolderAndACoveredFolderIsRefusedWithAWarning)
{
    EXPECT_EQ (menu.listBox.getNumRows(), 2);
    EXPECT_TRUE (static_cast<bool> ((*rig.guiProperties)["addCollectionVisible"]));

    menu.listBox.selectRow (2);
    menu.addButton.onClick();
    ASSERT_FALSE (choosers.dialogues.empty());
    EXPECT_EQ (choosers.dialogues.back()->request.title, "Select a directory to add to the browser");
    choosers.answer (rig.factory.getChildFile ("Inner"));
    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (rig.openAlert()->getMessage(), DirectoryListEditor::coveredWarning);
    rig.answer (0);

    menu.listBox.deselectAllRows();
    menu.addButton.onClick();
    ASSERT_TRUE (rig.folders.root.getChildFile ("Extra").createDirectory());
    choosers.answer (rig.folders.root.getChildFile ("Extra"));
    vorda::test::runMessageLoop (20);
    EXPECT_EQ (menu.listBox.getNumRows(), 3);
    EXPECT_TRUE (menu.hideMenu());
    EXPECT_FALSE (static_cast<bool> ((*rig.guiProperties)["addCollectionVisible"]));
}

// The folder dialogue's answer does what + was pressed on: a row clicked while it waits changes
// nothing of it, and a folder removed meanwhile is not listed, with a message that says so.
TEST_F (DirectoryMenuTest, TheFolderChosenGoesWherePlusWasPressedAndOneGoneMeanwhileIsNotListed)
{
    const auto listed = rig.manager->getDirectoryList();
    const auto extra = rig.folders.root.getChildFile ("Extra");
    ASSERT_TRUE (extra.createDirectory());

    menu.listBox.deselectAllRows();
    menu.addButton.onClick();
    menu.listBox.selectRow (0);
    choosers.answer (extra);
    EXPECT_EQ (rig.openAlert(), nullptr);
    EXPECT_EQ (rig.manager->getDirectoryList(), juce::Array<juce::File> ({listed[0], listed[1], extra}))
        << "the factory folder was replaced";

    const auto gone = rig.folders.root.getChildFile ("Gone");
    ASSERT_TRUE (gone.createDirectory());
    menu.addButton.onClick();
    ASSERT_TRUE (gone.deleteRecursively());
    choosers.answer (gone);
    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (rig.openAlert()->getMessage(), "The folder " + MessageNames::quotedPath (gone) +
                                                  " is not there any more.\nThe Directory list was not changed.");
    rig.answer (0);
    EXPECT_EQ (rig.manager->getDirectoryList(), juce::Array<juce::File> ({listed[0], listed[1], extra}));
}

// Where nothing shows the folder, the row menu's "Show Folder" says so and where the folder is; an
// opener that shows it is not reported.
TEST_F (DirectoryMenuTest, ShowFolderSaysWhereTheFolderIsWhenNoProgramCanShowIt)
{
    vorda::test::ScopedEnvironmentVariable path ("PATH");
    for (const auto& desktop : vorda::test::desktopOpeners)
    {
        path.set (vorda::test::pathWithOpener (rig.folders.root, desktop));
        menu.listBox.selectRow (0);
        menu.showSelectedFolder();
        ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([this] { return !menu.folderOpener.isWatching(); }))
            << desktop.what;
        vorda::test::runMessageLoop (20);

        auto* alert = rig.openAlert();
        ASSERT_EQ (alert == nullptr, desktop.showsFolders) << desktop.what;
        if (alert == nullptr)
            continue;
        EXPECT_EQ (alert->getTitle(), "SHOW FOLDER") << desktop.what;
        EXPECT_EQ (alert->getMessage(),
                   QVJuce_UPB_AddCollectionMenu::folderNotShownMessage + "\n\n" + rig.factory.getFullPathName())
            << desktop.what;
        rig.answer (0);
    }
}

// A list as long as the next start reads back takes no other folder: the menu says why.
TEST_F (DirectoryMenuTest, AFolderBeyondTheMostTheListKeepsIsRefusedWithAWarning)
{
    auto folders = rig.manager->getDirectoryList();
    while (folders.size() < mostListedFolders)
        folders.add (rig.folders.root.getChildFile ("Extra " + juce::String (folders.size())));
    rig.manager->setDirectoryList (folders);
    menu.listBox.triggerAsyncUpdate();
    vorda::test::runMessageLoop (20);
    ASSERT_EQ (menu.listBox.getNumRows(), mostListedFolders);

    menu.listBox.deselectAllRows();
    menu.addButton.onClick();
    choosers.answer (rig.folders.root.getChildFile ("One More"));
    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (rig.openAlert()->getTitle(), "WARNING");
    EXPECT_EQ (rig.openAlert()->getMessage(), "At most 64 folders can be listed.\nRemove a folder from the "
                                              "Directory list before adding another.");
    rig.answer (0);
    vorda::test::runMessageLoop (20);
    EXPECT_EQ (menu.listBox.getNumRows(), mostListedFolders);
    EXPECT_EQ (rig.manager->getDirectoryList(), folders);
}

// A folder's path is at most 4,096 bytes, as a path the system takes: one of that length is listed
// and read back whole at the next start, a longer one is refused with a warning where it is chosen.
TEST_F (DirectoryMenuTest, AFolderOfAPathLongerThanThePathsTheSystemTakesIsRefusedWithAWarning)
{
    const auto folderOfBytes = [this] (int bytes)
    {
        const auto stem = rig.folders.root.getFullPathName() + "/";
        return juce::File (stem + vorda::test::textOfBytes (vorda::test::TextShape::nonAscii,
                                                            bytes - static_cast<int> (stem.getNumBytesAsUTF8())));
    };
    const auto listed = rig.manager->getDirectoryList();

    menu.listBox.deselectAllRows();
    menu.addButton.onClick();
    choosers.answer (folderOfBytes (DataFileTexts::longestPathBytes + 1));
    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (rig.openAlert()->getTitle(), "WARNING");
    EXPECT_EQ (rig.openAlert()->getMessage(),
               "This directory's path is longer than 4,096 bytes.\nCannot add it to the Directory list.");
    rig.answer (0);
    EXPECT_EQ (rig.manager->getDirectoryList(), listed);

    // No folder of that path can be there for a dialogue to choose (the system's paths end a byte
    // sooner, their closing zero counted): it is listed as a list restored from a backup holds it.
    EXPECT_EQ (menu.directories.applyChosenFolder (-1, folderOfBytes (DataFileTexts::longestPathBytes)),
               DirectoryListEditor::Change::done);
    ASSERT_EQ (rig.manager->getDirectoryList().size(), listed.size() + 1);

    juce::ValueTree props ("props"), browserProps ("UPB_Props");
    browserProps.appendChild (rig.manager->createDirectoryListTree(), nullptr);
    props.appendChild (browserProps, nullptr);
    EXPECT_EQ (loadPresetDirectoryList (props), rig.manager->getDirectoryList());
}

TEST_F (DirectoryMenuTest, ResetAsksFirstAndTheCollectionPanelListsEachCollectionOnce)
{
    menu.listBox.selectRow (0);
    menu.removeButton.onClick();
    EXPECT_EQ (rig.manager->getDirectoryList()[0], juce::File());
    menu.resetButton.onClick();
    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (rig.openAlert()->getMessage(), DirectoryListEditor::resetQuestion);
    rig.answer (0);
    EXPECT_EQ (rig.manager->getDirectoryList()[0], rig.factory);
    EXPECT_FALSE (menu.hideMenu());

    auto& panel = menu.collectionPanel;
    ASSERT_EQ (panel.collectionRows.getNumChildren(), 2);
    EXPECT_EQ (panel.collectionRows.getChild (0).getType().toString(), "Pads");
    EXPECT_EQ (panel.collectionRows.getChild (1).getType().toString(), "Leads");
}

// A library of thousands of collections lists as many as the other lists show, the largest first
// (equal ones A to Z), and the collection the buttons act on beside them.
TEST_F (DirectoryMenuTest, TheCollectionPanelListsABoundedNumberOfCollections)
{
    auto& library = rig.library().getLibrary();
    for (int i = 0; i < 3000; ++i)
        library.appendChild (vorda::test::libraryRecord ("P" + juce::String (i), "Col " + juce::String (i), {}, {}, {}),
                             nullptr);
    auto& panel = menu.collectionPanel;
    panel.selectedCollection = "Col 2999";
    panel.refreshCollectionList();

    ASSERT_EQ (panel.collectionRows.getNumChildren(), mostListedTags + 1);
    EXPECT_EQ (panel.collectionRows.getChild (0).getType().toString(), "Pads");
    EXPECT_TRUE (panel.collectionRows.getChildWithName ("Col 998").isValid());
    EXPECT_FALSE (panel.collectionRows.getChildWithName ("Col 999").isValid());
    EXPECT_EQ (panel.listBox.getSelectedRow(), mostListedTags);
}

TEST_F (DirectoryMenuTest, ExportNeedsARowUnlessForcedAndImportReportsItsResult)
{
    auto& panel = menu.collectionPanel;
    panel.selectedCollection = "Pads";
    panel.exportButton.onClick();
    EXPECT_TRUE (choosers.dialogues.empty());

    panel.exportCollection (true);
    ASSERT_EQ (choosers.dialogues.size(), 1u);
    EXPECT_EQ (choosers.dialogues.back()->request.title, "Export your collection: Pads");
    // The export and the import write on their tasks' workers behind progress alerts.
    const auto tasksDone = [&panel]
    {
        return vorda::test::pumpMessagesUntil (
            [&panel]
            {
                return !panel.exportTask.isThreadRunning() && !panel.exportTask.isTimerRunning() &&
                       !panel.importTask.isThreadRunning() && !panel.importTask.isTimerRunning();
            });
    };
    const auto chosen = rig.folders.root.getChildFile ("Desktop/MyPads.xml");
    choosers.answer (chosen);
    ASSERT_TRUE (tasksDone());
    const auto written = rig.folders.root.getChildFile ("Desktop/MyPads.tvrdCol");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (loadCompressedTree (written).getNumChildren(), 2);

    // Importing it again finds both names taken: nothing is written, the summary warns.
    bool summaryClosed = false;
    panel.onSummaryClosed = [&] { summaryClosed = true; };
    panel.importButton.onClick();
    EXPECT_EQ (choosers.dialogues.back()->request.patterns, "*.tvrdCol");
    EXPECT_EQ (choosers.dialogues.back()->request.owner, &panel) << "the dialogue belongs to the panel's window";
    choosers.answer (written);
    ASSERT_TRUE (tasksDone());
    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (rig.openAlert()->getTitle(), "WARNING");
    EXPECT_EQ (rig.openAlert()->getMessage(), "No valid patches found.\n0 invalid patches found.\n2 duplicate patches "
                                              "found.\nInvalid and Duplicate patches have not been imported.");
    rig.answer (0);
    EXPECT_TRUE (summaryClosed);
    EXPECT_TRUE (rig.user.findChildFiles (juce::File::findFiles, true).isEmpty());
}

// Delete acts on the collection last clicked. The highlight goes with that collection through
// every refresh of the list (nowhere once it has gone), so the row shown is the one acted on, and
// the question names it.
TEST_F (DirectoryMenuTest, TheHighlightFollowsTheCollectionTheButtonsActOn)
{
    auto& panel = menu.collectionPanel;
    const auto highlighted = [&panel]
    {
        const int row = panel.listBox.getSelectedRow();
        return row >= 0 ? panel.collectionRows.getChild (row).getType().toString() : juce::String();
    };
    panel.listBox.selectRow (0);
    panel.listBox.onRowClicked ("Pads");

    // A "Leads" record now comes first: the rows change places.
    rig.library().getLibrary().moveChild (1, 0, nullptr);
    panel.refreshCollectionList();
    vorda::test::runMessageLoop (20);
    ASSERT_EQ (panel.collectionRows.getChild (0).getType().toString(), "Leads");
    EXPECT_EQ (highlighted(), "Pads");

    panel.deleteButton.onClick();
    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (rig.openAlert()->getMessage(),
               "Move the collection \"Pads\" to the trash?\nIts 2 patch files go to the trash; a file manager can "
               "restore them from there.");
    rig.answer (0);
    EXPECT_FALSE (rig.factory.getChildFile ("A.xml").exists());
    EXPECT_FALSE (rig.factory.getChildFile ("C.xml").exists());
    EXPECT_EQ (highlighted(), juce::String()) << "the collection has gone";

    // Pressed again: nothing is left to delete, nothing is asked, nothing is trashed.
    panel.deleteButton.onClick();
    EXPECT_EQ (rig.openAlert(), nullptr);
    EXPECT_TRUE (rig.factory.getChildFile ("B.xml").existsAsFile());
}

// Export through the desktop's own dialogue (a stand-in zenity that stays open until answered), the
// collection deleted with its question while the dialogue waits, then the dialogue's answer: the
// file holds the collection's two patches as they were at the press.
TEST_F (DirectoryMenuTest, ACollectionDeletedWhileTheDesktopsExportDialogueWaitsIsWrittenAsItWas)
{
    vorda::test::DesktopDialogueRig dialogues;
    dialogues.use (vorda::test::DialogueProgram::zenity);
    const auto desktopChoosers = PresetChooserFactory::createNative();
    QVJuce_UPB_ImpExp_Collection panel (*rig.manager, rig.owner.alerts, *desktopChoosers);
    rig.owner.addAndMakeVisible (panel);
    const juce::ValueTree pressed[] = {readPatchFile (rig.factory.getChildFile ("A.xml")),
                                       readPatchFile (rig.factory.getChildFile ("C.xml"))};

    panel.selectedCollection = "Pads";
    panel.exportCollection (true);
    ASSERT_TRUE (dialogues.waitUntilStarted()) << "the dialogue program never started";
    const auto idle = [&panel] { return !panel.exportTask.isThreadRunning() && !panel.exportTask.isTimerRunning(); };
    ASSERT_TRUE (vorda::test::loopMessagesUntil (idle));
    panel.confirmDelete();
    ASSERT_TRUE (rig.answer (0));
    ASSERT_FALSE (rig.factory.getChildFile ("A.xml").exists());

    const auto target = dialogues.collections.getChildFile ("Pads backup.tvrdCol");
    dialogues.answer (target.getFullPathName());
    ASSERT_TRUE (vorda::test::loopMessagesUntil ([&] { return target.existsAsFile() && idle(); }))
        << "nothing was written";
    const auto written = loadCompressedTree (target);
    ASSERT_EQ (written.getNumChildren(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (written.getChild (i).isEquivalentTo (pressed[i])) << written.getChild (i).toXmlString();
    EXPECT_EQ (rig.openAlert(), nullptr) << rig.openAlert()->getMessage();
}

// A file chosen in the import dialogue while a task of the browser runs (a rescan, a rename of a
// collection, an export) is not imported against a library that is changing: nothing is written,
// and a message says so and what to do.
TEST_F (DirectoryMenuTest, AnImportChosenWhileATaskRunsImportsNothingAndSaysSo)
{
    juce::ValueTree collection (CollectionFileIds::collection);
    collection.setProperty (CollectionFileIds::name, "Brought", nullptr);
    collection.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);
    collection.appendChild (juce::ValueTree::fromXml (patchText (standardMetadata ("New One", "Brought"))), nullptr);
    const auto file = rig.folders.root.getChildFile ("Desktop/Brought.tvrdCol");
    ASSERT_TRUE (saveCompressedTree (collection, file));

    double progress = 0.5;
    rig.owner.alerts.presentAlert ([] (int) {}, "RENAMING...", {}, {}, {}, {}, true, false);
    rig.owner.alerts.getAlerts().back()->setProgressBar (std::make_unique<juce::ProgressBar> (progress));
    auto& panel = menu.collectionPanel;
    panel.importFrom (file);
    ASSERT_TRUE (vorda::test::pumpMessagesUntil (
        [&panel] { return !panel.importTask.isThreadRunning() && !panel.importTask.isTimerRunning(); }));

    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (rig.openAlert()->getMessage(),
               "Nothing was imported from \"Brought.tvrdCol\": the browser was busy with "
               "another task. Import the file again once it has finished.");
    EXPECT_TRUE (rig.user.findChildFiles (juce::File::findFiles, true).isEmpty());
}

// The name an export is written under becomes the collection's name where it is imported: the
// rules of a collection name hold for it.
TEST_F (DirectoryMenuTest, AnExportUnderANameNoCollectionMayHaveIsRefused)
{
    auto& panel = menu.collectionPanel;
    panel.selectedCollection = "Pads";
    // A name of 250 letters is a file name, but not with the extension after it: the reason says so.
    const auto tooLong = juce::String::repeatedString ("x", 250);
    for (const auto& chosen :
         {juce::String (".hidden"), juce::String ("ALL.xml"), juce::String ("Init"), juce::String ("..xml"), tooLong})
    {
        SCOPED_TRACE (chosen);
        EXPECT_TRUE (panel.exportTo (rig.folders.root.getChildFile ("Desktop").getChildFile (chosen)).failed());
        ASSERT_NE (rig.openAlert(), nullptr);
        EXPECT_EQ (rig.openAlert()->getTitle(), "WARNING");
        if (chosen == tooLong)
        {
            EXPECT_TRUE (rig.openAlert()->getMessage().contains ("is too long for a file name with the extension"))
                << rig.openAlert()->getMessage();
        }
        rig.answer (0);
    }
    EXPECT_TRUE (rig.folders.root.getChildFile ("Desktop").findChildFiles (juce::File::findFiles, true).isEmpty());
}

// Keys that reach the report: Escape answers "No" to its question (to move files to the trash) and
// "OK" to a notice; Return answers the notice, never the question.
TEST (ScanReportView, EscapeAnswersNoAndReturnNeverAnswersYes)
{
    vorda::test::BrowserOwner owner;
    QVJuce_UPB_ScanReport report;
    owner.addAndMakeVisible (report);
    report.setBounds (owner.getLocalBounds());
    const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);

    std::vector<int> answers;
    const auto present = [&] (const juce::Array<juce::File>& duplicates, const juce::Array<juce::File>& invalid)
    {
        for (const auto& entry : buildScanReport (duplicates, invalid, juce::File ("/presets")))
            report.present (entry, [&answers] (int answer) { answers.push_back (answer); });
    };
    present ({}, {juce::File ("/presets/Bad.xml")});
    ASSERT_EQ (report.buttons[0].getButtonText(), "Yes");
    EXPECT_TRUE (report.keyPressed (enter));
    EXPECT_TRUE (answers.empty()) << "Return moved the files to the trash";
    EXPECT_TRUE (report.keyPressed (escape));
    EXPECT_EQ (answers, std::vector<int>{1});

    present ({juce::File ("/presets/Dup.xml")}, {});
    ASSERT_FALSE (report.buttons[1].isVisible());
    EXPECT_TRUE (report.keyPressed (enter));
    EXPECT_EQ (answers, (std::vector<int>{1, 0}));
    present ({juce::File ("/presets/Dup.xml")}, {});
    EXPECT_TRUE (report.keyPressed (escape));
    EXPECT_EQ (answers, (std::vector<int>{1, 0, 0}));
    EXPECT_FALSE (report.isVisible());
}

TEST (ScanReportView, EveryFileIsListedAndTheEntriesComeOneAfterAnother)
{
    vorda::test::BrowserOwner owner;
    QVJuce_UPB_ScanReport report;
    owner.addAndMakeVisible (report);
    report.setBounds (owner.getLocalBounds());

    juce::Array<juce::File> many;
    for (int i = 0; i < 40; ++i)
        many.add (juce::File ("/presets/Dup " + juce::String (i) + ".xml"));
    const auto entries = buildScanReport (many, {juce::File ("/presets/Bad.xml")}, juce::File ("/presets"));
    std::vector<int> answers;
    for (const auto& entry : entries)
        report.present (entry, [&answers] (int answer) { answers.push_back (answer); });

    EXPECT_TRUE (report.isVisible());
    EXPECT_EQ (report.fileList.getModel()->getNumRows(), 40);
    EXPECT_FALSE (report.buttons[1].isVisible());
    report.buttons[0].onClick();
    ASSERT_NE (report.getShownEntry(), nullptr);
    EXPECT_EQ (report.fileList.getModel()->getNumRows(), 1);
    EXPECT_EQ (report.buttons[1].getButtonText(), "No");
    report.buttons[1].onClick();
    EXPECT_EQ (answers, (std::vector<int>{0, 1}));
    EXPECT_FALSE (report.isVisible());
}

// The longest message a report has (patches that left the list, names other files took, names the
// library could not remember) at the largest font scale, over the browser (its own coordinates, at
// every size of the editor): the whole message is shown between the title and the list, which keeps
// room for its rows.
TEST (ScanReportView, ALongMessageAtTheLargestFontScaleIsShownWholeBetweenTheTitleAndTheList)
{
    struct FontScale
    {
        FontScale() { browserFontScale = 1.5f; }
        ~FontScale() { browserFontScale = 1.0f; }
    } largest;
    vorda::test::BrowserOwner owner;
    QVJuce_UPB_ScanReport report;
    owner.addAndMakeVisible (report);
    owner.setSize (2551, 1091);
    report.setBounds (owner.getLocalBounds());

    using Record = QVJuce_UPB_MDL_Manager::RecordNotListed;
    std::vector<Record> records;
    for (int i = 1; i <= 15; ++i)
        records.push_back (
            {"Sketch " + juce::String (i),
             "/home/musician/Sketches/Sketch " + juce::String (i) + ".xml",
             Record::Reason::folderNotListed,
             i % 5 == 0 ? "/presets/User/Downloaded Sketch " + juce::String (i) + ".xml" : juce::String(),
             {}});
    for (const auto bound : {NamesLeftTheList::Bound::names, NamesLeftTheList::Bound::bytes})
    {
        const auto entry = describePatchesOutsideListedFolders (records, 209, bound);
        report.present (entry, [] (int) {});
        const auto title = report.getTitleArea(), message = report.getMessageArea();
        EXPECT_LE (title.getBottom(), message.getY());
        EXPECT_LE (message.getBottom(), report.fileList.getY());
        EXPECT_GE (report.fileList.getHeight(), 3 * report.fileList.getRowHeight());

        juce::AttributedString text;
        text.setWordWrap (juce::AttributedString::byWord);
        text.append (QVJuce_UPB_ScanReport::messageShown (entry), report.getMessageFont());
        juce::TextLayout layout;
        layout.createLayout (text, static_cast<float> (message.getWidth()));
        EXPECT_LE (layout.getHeight(), static_cast<float> (message.getHeight())) << "the message runs out of its area";
        report.answer (0);
    }
}
} // namespace
