#include "browser/DirectoryListEditor.h"

#include "BrowserTestRig.h"
#include "patches/FolderScheme.h"

namespace
{
using Change = DirectoryListEditor::Change;
using vorda::test::writeTextFile;

juce::StringArray pathList (std::initializer_list<juce::String> paths)
{
    juce::StringArray list;
    for (const auto& path : paths)
        list.add (path);
    return list;
}

class DirectoryListEditorTest : public ::testing::Test
{
protected:
    juce::StringArray paths() const
    {
        juce::StringArray result;
        for (const auto& folder : rig.manager->getDirectoryList())
            result.add (folder.getFullPathName());
        return result;
    }

    vorda::test::BrowserTestRig rig{{}};
    DirectoryListEditor editor{*rig.manager};
    const juce::String factory = rig.factory.getFullPathName();
    const juce::String user = rig.user.getFullPathName();
    const juce::File elsewhere = rig.folders.root.getChildFile ("Elsewhere");
};

TEST_F (DirectoryListEditorTest, AddingRefusesCoveredFoldersAndIgnoresTheSameFolderInAnotherCase)
{
    EXPECT_EQ (editor.addBrowserDirectory (rig.factory.getChildFile ("Pads")), Change::covered);
    EXPECT_EQ (editor.addBrowserDirectory (juce::File (factory.toUpperCase())), Change::alreadyListed);
    EXPECT_EQ (editor.addBrowserDirectory (juce::File (factory.toUpperCase() + "/Pads")), Change::covered);
    EXPECT_EQ (paths(), pathList ({factory, user}));

    EXPECT_EQ (editor.addBrowserDirectory (elsewhere), Change::done);
    EXPECT_EQ (paths(), pathList ({factory, user, elsewhere.getFullPathName()}));
    // A folder whose name merely starts like a listed one's is not inside it.
    EXPECT_EQ (editor.addBrowserDirectory (juce::File (factory + "Two")), Change::done);
    // The list the global data file gets follows.
    EXPECT_EQ (rig.manager->createDirectoryListTree()["Dir2"].toString(), elsewhere.getFullPathName());
}

TEST_F (DirectoryListEditorTest, TheChosenFolderReplacesTheFirstTwoRowsAndIsAddedFromTheOthers)
{
    editor.addBrowserDirectory (elsewhere);
    const auto chosen = rig.folders.root.getChildFile ("MyUser");
    EXPECT_EQ (editor.applyChosenFolder (1, chosen), Change::done);
    EXPECT_EQ (paths(), pathList ({factory, chosen.getFullPathName(), elsewhere.getFullPathName()}));

    const auto more = rig.folders.root.getChildFile ("More");
    EXPECT_EQ (editor.applyChosenFolder (2, more), Change::done);
    EXPECT_EQ (paths().size(), 4);
    EXPECT_EQ (paths()[2], elsewhere.getFullPathName());

    // No row selected: appended.
    const auto last = rig.folders.root.getChildFile ("Last");
    EXPECT_EQ (editor.applyChosenFolder (-1, last), Change::done);
    EXPECT_EQ (paths()[4], last.getFullPathName());
    // Replacing by a folder inside a listed one (the one to be replaced included) is refused.
    EXPECT_EQ (editor.applyChosenFolder (0, rig.factory.getChildFile ("Sub")), Change::covered);
}

TEST_F (DirectoryListEditorTest, RemovingEmptiesTheFirstTwoRowsAndResetBringsBackTheDefaults)
{
    editor.addBrowserDirectory (elsewhere);
    editor.snapshotDirectories();

    EXPECT_EQ (editor.removeSelectedDirectory (-1), Change::nothing);
    EXPECT_EQ (editor.removeSelectedDirectory (0), Change::done);
    EXPECT_EQ (paths(), pathList ({"", user, elsewhere.getFullPathName()}));
    EXPECT_EQ (DirectoryListEditor::rowText (0, rig.manager->getDirectoryList()[0], false), "Factory Directory   |  ");
    EXPECT_FALSE (editor.directoriesUnchanged());

    editor.resetDirectories();
    EXPECT_EQ (paths(), pathList ({factory, user, elsewhere.getFullPathName()}));
    // Back to what was shown: closing the menu starts no rescan.
    EXPECT_TRUE (editor.directoriesUnchanged());

    EXPECT_EQ (editor.removeSelectedDirectory (2), Change::done);
    EXPECT_EQ (paths(), pathList ({factory, user}));
}

TEST_F (DirectoryListEditorTest, RowTextsAndFileCounts)
{
    EXPECT_EQ (DirectoryListEditor::rowText (1, juce::File ("/p/User"), true),
               "User Directory       |  /p/User   [EDIT]");
    EXPECT_EQ (DirectoryListEditor::rowText (3, juce::File ("/p/X"), false), "Extra Directory 2   |  /p/X");

    for (const auto* name : {"a.xml", "b.xml", "c.xml", "Sub/d.xml", "Sub/Deeper/e.xml", "notes.txt"})
        writeTextFile (elsewhere.getChildFile (name), "<patch/>");
    EXPECT_EQ (DirectoryListEditor::countCompatibleFiles (elsewhere), 5);
    EXPECT_EQ (DirectoryListEditor::countCompatibleFiles (rig.folders.root.getChildFile ("Missing")), 0);
    EXPECT_EQ (DirectoryListEditor::countCompatibleFiles ({}), 0);
}
} // namespace

namespace
{
// "No. of Files" runs on the message thread: a link back up the tree is counted through once, as the
// library's scan lists it, never followed round and round.
TEST_F (DirectoryListEditorTest, FileCountsFollowALinkBackUpTheTreeOnce)
{
    for (const auto* name : {"a.xml", "Sub/b.xml", "Sub/Deeper/c.xml"})
        writeTextFile (elsewhere.getChildFile (name), "<patch/>");
    ASSERT_TRUE (elsewhere.getChildFile ("Sub").createSymbolicLink (elsewhere.getChildFile ("Sub/Deeper/loop"), true));

    EXPECT_EQ (DirectoryListEditor::countCompatibleFiles (elsewhere), 3);
    EXPECT_EQ (DirectoryListEditor::countCompatibleFiles (elsewhere.getChildFile ("Sub/Deeper")), 2)
        << "the folder the link leads to is counted, once";
}
} // namespace

namespace
{
// The next start reads back at most mostListedFolders folders: a folder beyond them would vanish
// then, so the list takes no more, by any of the menu's ways of adding; an entry is still replaced,
// and once one has gone another is taken. Whatever the list holds, the next start reads it all back.
TEST_F (DirectoryListEditorTest, TheListTakesNoMoreFoldersThanTheNextStartReadsBack)
{
    for (int i = 2; i < mostListedFolders; ++i)
        ASSERT_EQ (editor.addBrowserDirectory (elsewhere.getChildFile ("F" + juce::String (i))), Change::done);
    const auto full = paths();
    ASSERT_EQ (full.size(), mostListedFolders);
    const auto more = rig.folders.root.getChildFile ("More");

    struct Case
    {
        const char* what;
        int selectedRow;
        Change change;
    };
    for (const auto& c :
         {Case{"added from an extra row", 5, Change::full}, Case{"appended with no row", -1, Change::full},
          Case{"replacing the user folder", 1, Change::done}})
    {
        EXPECT_EQ (editor.applyChosenFolder (c.selectedRow, more), c.change) << c.what;
        EXPECT_EQ (paths().size(), mostListedFolders) << c.what;
    }
    EXPECT_EQ (editor.addBrowserDirectory (rig.folders.root.getChildFile ("Other")), Change::full);

    juce::ValueTree props ("props"), browserProps ("UPB_Props");
    browserProps.appendChild (rig.manager->createDirectoryListTree(), nullptr);
    props.appendChild (browserProps, nullptr);
    EXPECT_EQ (loadPresetDirectoryList (props), rig.manager->getDirectoryList());

    EXPECT_EQ (editor.removeSelectedDirectory (10), Change::done);
    EXPECT_EQ (editor.addBrowserDirectory (rig.folders.root.getChildFile ("Other")), Change::done);
}
} // namespace
