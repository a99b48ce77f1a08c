/*
 * Moves files into the trash under a temporary data folder and reads the outcome back from disk:
 * the content under "files", and a ".trashinfo" record of the same name under "info". Each test
 * sets up its own folders before the first move, since a name already in the trash changes the one
 * a later file gets.
 */
#include "patches/XdgTrash.h"

#include "patches/PatchTestHost.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

namespace
{
TEST (XdgTrash, AFileMovesWithARestoreRecordAndTheFoldersAreMadeWhenMissing)
{
    vorda::test::TemporaryXdgFolders folders;
    const auto trash = folders.data.getChildFile ("Trash");
    ASSERT_FALSE (trash.exists());

    // Two files of one name from different folders: moved in this order, the first keeps "My
    // Bass.xml" and the second becomes "My Bass.2.xml", numbered before the extension.
    const auto first = vorda::test::writeTextFile (folders.root.getChildFile ("User/My Bass.xml"), "first");
    const auto second = vorda::test::writeTextFile (folders.root.getChildFile ("Other/My Bass.xml"), "second");

    ASSERT_TRUE (XdgTrash::moveToTrash (first).wasOk());
    ASSERT_TRUE (XdgTrash::moveToTrash (second).wasOk());

    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (trash.getChildFile ("files/My Bass.xml").loadFileAsString(), "first");
    EXPECT_EQ (trash.getChildFile ("files/My Bass.2.xml").loadFileAsString(), "second");

    const auto record = trash.getChildFile ("info/My Bass.xml.trashinfo").loadFileAsString();
    EXPECT_TRUE (record.startsWith ("[Trash Info]\nPath="));
    // The path is percent-encoded, a space as %20, but its slashes stay.
    EXPECT_TRUE (record.contains ("Path=" + folders.root.getFullPathName() + "/User/My%20Bass.xml\n"));
    // Compared only up to the "T", as the seconds may have moved on since the move.
    EXPECT_TRUE (record.contains ("\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT")));
    EXPECT_TRUE (trash.getChildFile ("info/My Bass.2.xml.trashinfo").existsAsFile());
}

// Another program may leave a file in the trash without a restore record: its name is taken all
// the same, and what it holds stays.
TEST (XdgTrash, ATrashedFileWithoutARestoreRecordKeepsItsNameAndContent)
{
    vorda::test::TemporaryXdgFolders folders;
    const auto trash = folders.data.getChildFile ("Trash");
    const auto older = vorda::test::writeTextFile (trash.getChildFile ("files/My Bass.xml"), "older");
    ASSERT_FALSE (trash.getChildFile ("info/My Bass.xml.trashinfo").exists());

    const auto file = vorda::test::writeTextFile (folders.root.getChildFile ("User/My Bass.xml"), "newer");
    ASSERT_TRUE (XdgTrash::moveToTrash (file).wasOk());

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (older.loadFileAsString(), "older");
    EXPECT_EQ (trash.getChildFile ("files/My Bass.2.xml").loadFileAsString(), "newer");
    EXPECT_TRUE (trash.getChildFile ("info/My Bass.2.xml.trashinfo").existsAsFile());
    // A record under this name would give the older file the newer one's origin.
    EXPECT_FALSE (trash.getChildFile ("info/My Bass.xml.trashinfo").exists());
}

TEST (XdgTrash, AMissingFileOrAFolderIsReportedAndNothingIsRecorded)
{
    vorda::test::TemporaryXdgFolders folders;
    EXPECT_TRUE (XdgTrash::moveToTrash (folders.root.getChildFile ("gone.xml")).failed());
    EXPECT_TRUE (XdgTrash::moveToTrash (folders.root).failed());
    EXPECT_TRUE (folders.root.isDirectory());
    // Neither refused move may leave even the record folder behind.
    EXPECT_FALSE (folders.data.getChildFile ("Trash/info").exists());
}
} // namespace
