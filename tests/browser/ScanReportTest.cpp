#include "browser/ScanReport.h"

#include "patches/LibraryBounds.h"
#include "patches/PatchTestHost.h"
#include "patches/XdgTrash.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

namespace
{
juce::Array<juce::File> filesIn (const juce::File& folder, const juce::StringArray& names)
{
    juce::Array<juce::File> files;
    for (const auto& name : names)
        files.add (folder.getChildFile (name));
    return files;
}

TEST (ScanReport, InvalidFilesAreNamedWithoutTheirExtensions)
{
    const juce::File presets ("/home/u/.local/share/Tavrin/Vorda/Presets");
    const auto invalid = filesIn (presets.getChildFile ("User"), {"Pad One.xml", "Bass.xml", "readme"});
    const auto entry = describeInvalidPatches (invalid, presets);

    EXPECT_EQ (entry.title, "WARNING");
    EXPECT_EQ (entry.message, "3 invalid patch(es) detected.\nWould you like to move these files to trash?\n\n"
                              "Pad One, Bass, readme, ");
    EXPECT_EQ (entry.buttons, juce::StringArray ({"Yes", "No"}));
    EXPECT_EQ (entry.toTrash, invalid);
}

TEST (ScanReport, AlertTextsShowElevenNamesButTheListHoldsEveryFile)
{
    juce::StringArray names;
    for (int i = 1; i <= 15; ++i)
        names.add ("Dup" + juce::String (i) + ".xml");
    const auto duplicates = filesIn (juce::File ("/patches"), names);
    const auto report = buildScanReport (duplicates, filesIn (juce::File ("/patches"), {"Bad.xml"}), {});

    ASSERT_EQ (report.size(), 2);
    EXPECT_EQ (report[0].message,
               "15 duplicate patch(es) detected.\nOnly one version of these patches will be available; rename the "
               "patch in one of them to list both.\n\n"
               "Dup1, Dup2, Dup3, Dup4, Dup5, Dup6, Dup7, Dup8, Dup9, Dup10, Dup11, ...");
    EXPECT_EQ (report[0].buttons, juce::StringArray ({"OK"}));
    EXPECT_EQ (report[0].files.size(), 15);
    EXPECT_TRUE (report[1].message.startsWith ("1 invalid patch(es) detected.\n"));
    EXPECT_TRUE (report[1].message.endsWith ("Bad, "));

    EXPECT_TRUE (buildScanReport ({}, {}, {}).isEmpty());
}

// The patches a full library had no room for come last, with what the library holds; they are the
// user's patches, never offered to the trash.
TEST (ScanReport, PatchesTheLibraryHadNoRoomForAreNamedAndKept)
{
    const juce::File presets ("/home/u/.local/share/Tavrin/Vorda/Presets");
    const auto leftOut = filesIn (presets.getChildFile ("User"), {"Late One.xml", "Late Two.xml"});
    const auto report = buildScanReport (filesIn (presets, {"Dup.xml"}), {}, presets, {}, {}, {}, leftOut);

    ASSERT_EQ (report.size(), 2);
    const auto& entry = report[1];
    EXPECT_EQ (entry.title, "WARNING");
    EXPECT_EQ (entry.message, "2 patch file(s) were left out of the library.\n" + LibraryBudget::describeBounds() +
                                  "\nThese files stay where they are.\n\nLate One, Late Two, ");
    EXPECT_EQ (entry.buttons, juce::StringArray ({"OK"}));
    EXPECT_EQ (entry.files, leftOut);
    EXPECT_TRUE (entry.toTrash.isEmpty());
}

// Of the records a rescan no longer lists, only those of folders the library does not list left the
// list for their folders; each other reason (its name taken, no room, no patch in its file, not found)
// is said elsewhere or not at all, and a record kept unseen has its own warning.
TEST (ScanReport, OnlyPatchesOfUnlistedFoldersAreSaidToHaveLeftTheList)
{
    using Reason = QVJuce_UPB_MDL_Manager::RecordNotListed::Reason;
    const Reason reasons[] = {Reason::notAPatch, Reason::unreadable,      Reason::earlierVersion, Reason::nameTaken,
                              Reason::noRoom,    Reason::folderNotListed, Reason::notFound,       Reason::keptUnseen};
    std::vector<QVJuce_UPB_MDL_Manager::RecordNotListed> records;
    for (const auto reason : reasons)
    {
        const auto number = juce::String (static_cast<int> (reason));
        QVJuce_UPB_MDL_Manager::RecordNotListed record;
        record.name = "Patch " + number;
        record.path = "/patches/Folder " + number + "/Patch " + number + ".xml";
        record.reason = reason;
        records.push_back (record);
    }
    const auto pathOf = [&records] (Reason reason)
    {
        for (const auto& record : records)
            if (record.reason == reason)
                return juce::File (record.path);
        return juce::File();
    };

    const auto report = buildScanReport ({}, {}, {}, {}, {}, {}, {}, records);
    ASSERT_EQ (report.size(), 2);
    EXPECT_TRUE (report[0].message.startsWith ("1 patch(es) left the list: ")) << report[0].message;
    EXPECT_EQ (report[0].files, juce::Array<juce::File> ({pathOf (Reason::folderNotListed)}));
    EXPECT_TRUE (report[1].message.startsWith ("1 patch(es) stay listed")) << report[1].message;
    EXPECT_EQ (report[1].files, juce::Array<juce::File> ({pathOf (Reason::keptUnseen)}));
}

TEST (ScanReport, EachDuplicateIsListedAfterTheFileThatKeptItsName)
{
    const juce::File kept ("/patches/Factory/Bright v1.xml"), copy ("/patches/Factory/Bright.xml"),
        secondCopy ("/patches/User/Bright.xml"), orphan ("/patches/User/Gone.xml");
    const auto entry = describeDuplicatePatches ({copy, secondCopy, orphan}, {kept, kept, juce::File()});

    EXPECT_TRUE (entry.message.startsWith ("3 duplicate patch(es) detected.\n"));
    EXPECT_EQ (entry.files, juce::Array<juce::File> ({kept, copy, secondCopy, orphan}));
    EXPECT_EQ (entry.listed, juce::Array<juce::File> ({kept}));
}

// The patches that left the list for their folders: each file with its folder, and where another
// file's patch now has the name, that file right after it, as listed in its place. The message says
// how many names other files now have, that adding the folders gives them back, and how many names
// the library had no room to remember.
TEST (ScanReport, APatchThatLeftTheListIsFollowedByTheFileNowListedUnderItsName)
{
    using Record = QVJuce_UPB_MDL_Manager::RecordNotListed;
    const juce::File pad ("/home/u/Mine/Pad.xml"), bell ("/home/u/Old/Bell.xml"), lead ("/home/u/Old/Lead.xml"),
        downloadedPad ("/presets/User/A Pad.xml"), downloadedLead ("/presets/User/Lead copy.xml");
    const std::vector<Record> records{
        {"Pad", pad.getFullPathName(), Record::Reason::folderNotListed, downloadedPad.getFullPathName(), {}},
        {"Bell", bell.getFullPathName(), Record::Reason::folderNotListed, {}, {}},
        {"Lead", lead.getFullPathName(), Record::Reason::folderNotListed, downloadedLead.getFullPathName(), {}},
    };
    const auto report = buildScanReport ({}, {}, {}, {}, {}, {}, {}, records, 2);
    ASSERT_EQ (report.size(), 1);
    const auto& entry = report[0];
    EXPECT_EQ (entry.message,
               "3 patch(es) left the list: their folders are not among the library's folders, and a rescan lists "
               "only those.\nThe files stay where they are. To list them again, add their folders in the directory "
               "menu (the folder button left of \"Collection\").\n2 of their names now list other files, each "
               "shown below its patch; adding their folders gives the names back.\nThe library remembers at most "
               "1000 such names and could not keep 2: those go to whichever file has them first.\n\nPad, Bell, "
               "Lead, ");
    EXPECT_EQ (entry.files, juce::Array<juce::File> ({pad, downloadedPad, bell, lead, downloadedLead}));
    EXPECT_EQ (entry.listed, juce::Array<juce::File> ({downloadedPad, downloadedLead}));
    EXPECT_EQ (entry.reasons, juce::StringArray ({"folder not listed: /home/u/Mine",
                                                  "now listed as \"Pad\" in place of the file above",
                                                  "folder not listed: /home/u/Old", "folder not listed: /home/u/Old",
                                                  "now listed as \"Lead\" in place of the file above"}));
    EXPECT_TRUE (entry.toTrash.isEmpty());
}

// The report says why each invalid file of a scan is one, beside its path: a file past what a patch
// may hold among files that are no patches at all.
TEST (ScanReport, EachInvalidFileIsListedWithWhyTheScanRefusedIt)
{
    vorda::test::TemporaryXdgFolders folders;
    const auto folder = folders.root.getChildFile ("User");
    const auto longNotes = vorda::test::writeTextFile (
        folder.getChildFile ("Long Notes.xml"),
        vorda::test::patchText (
            vorda::test::standardMetadata ("Long Notes")
                .replace ("notes=\"\"", "notes=\"" + juce::String::repeatedString ("x", 32769) + "\"")));
    const auto broken = vorda::test::writeTextFile (folder.getChildFile ("Broken.xml"), "not XML");
    vorda::test::writePatch (folder, "Fine.xml", "Fine");

    QVJuce_UPB_MDL_Manager library (folders.root.getChildFile ("Data/UPB_md_lib.xml"), nullptr);
    library.setFileWildcard ("*.xml");
    juce::Array<juce::File> workingList;
    library.scanDirectories (nullptr, {folder}, workingList, {});

    const auto invalid = library.getInvalidFiles();
    ASSERT_EQ (invalid.size(), 2);
    const auto report = buildScanReport ({}, invalid, folders.root, {}, {}, findInvalidReasons (library));
    ASSERT_EQ (report.size(), 1);
    ASSERT_EQ (report[0].reasons.size(), 2);
    EXPECT_EQ (report[0].reasons[invalid.indexOf (longNotes)], "The patch's notes hold more than 32,768 characters.");
    EXPECT_EQ (report[0].reasons[invalid.indexOf (broken)], "Not XML, or more than a patch file may hold.");
}

// A hundred thousand duplicates, each of its own kept file: each kept file is looked up once, not
// searched for in the list as it grows (hours for this many).
TEST (ScanReport, ManyDuplicatesListTheirKeptFilesLookingEachUpOnce)
{
    juce::Array<juce::File> duplicates, kept;
    for (int i = 0; i < 100000; ++i)
    {
        duplicates.add (juce::File ("/patches/User/Dup " + juce::String (i) + ".xml"));
        kept.add (juce::File ("/patches/Factory/Dup " + juce::String (i) + ".xml"));
    }
    kept.set (1, kept[0]);

    const auto entry = describeDuplicatePatches (duplicates, kept);
    EXPECT_EQ (entry.files.size(), 199999);
    EXPECT_EQ (entry.listed.size(), 99999);
    EXPECT_EQ (entry.files[2], duplicates[1]);
}

TEST (ScanReport, OnlyFilesBelowThePresetsRootAreOfferedToTheTrash)
{
    const juce::File presets ("/home/u/.local/share/Tavrin/Vorda/Presets");
    auto invalid = filesIn (presets.getChildFile ("User"), {"Broken.xml"});
    invalid.addArray (filesIn (juce::File ("/home/u/Documents"), {"letter.xml", "notes.xml"}));

    const auto mixed = describeInvalidPatches (invalid, presets);
    EXPECT_EQ (mixed.files.size(), 3);
    ASSERT_EQ (mixed.toTrash.size(), 1);
    EXPECT_EQ (mixed.toTrash[0].getFileName(), "Broken.xml");
    EXPECT_TRUE (mixed.message.contains ("move the 1 in the Vorda preset folders to trash?"));
    EXPECT_TRUE (mixed.message.contains ("2 in other folders stay where they are."));

    const auto outside = describeInvalidPatches (filesIn (juce::File ("/home/u/Documents"), {"letter.xml"}), presets);
    EXPECT_TRUE (outside.toTrash.isEmpty());
    EXPECT_EQ (outside.buttons, juce::StringArray ({"OK"}));
}

TEST (ScanReport, TheTrashTakesPresetFilesAndRefusesOthers)
{
    vorda::test::TemporaryXdgFolders folders;
    const auto presets = folders.root.getChildFile ("Presets");
    const auto mine = vorda::test::writeTextFile (presets.getChildFile ("User/Broken.xml"), "<patch");
    const auto theirs = vorda::test::writeTextFile (folders.root.getChildFile ("Documents/letter.xml"), "<letter/>");

    const auto result = moveInvalidFilesToTrash ({mine, theirs, presets.getChildFile ("User/Gone.xml")}, presets);

    EXPECT_FALSE (mine.exists());
    EXPECT_TRUE (XdgTrash::getTrashFolder().getChildFile ("files/Broken.xml").existsAsFile());
    EXPECT_TRUE (theirs.existsAsFile());
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("letter.xml"));
    EXPECT_FALSE (result.getErrorMessage().contains ("Gone.xml"));
}
} // namespace
