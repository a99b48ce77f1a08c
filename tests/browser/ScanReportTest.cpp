/*
 * Checks the entries of the report shown after a patch scan: their titles, messages, buttons and
 * file lists, and which files are offered to the trash. Most tests hand invented paths to the
 * describe functions or to buildScanReport and compare the entry that comes back, so no file need
 * exist for them. Two work on real files in temporary folders: one runs a library scan to get its
 * refusal reasons, the other moves files to the trash. Expected texts are spelled out in full, so
 * a change of wording in the report must be made here too.
 */
#include "browser/ScanReport.h"

#include "browser/QVJuce_UPB_ScanReport.h"
#include "patches/LibraryBounds.h"
#include "patches/PatchTestHost.h"
#include "patches/XdgTrash.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

namespace
{
// Only builds paths: nothing is created or looked up on disk. The result keeps the order of the
// names, which matters because the tests compare whole arrays and messages that name the files in
// turn.
juce::Array<juce::File> filesIn (const juce::File& folder, const juce::StringArray& names)
{
    juce::Array<juce::File> files;
    for (const auto& name : names)
        files.add (folder.getChildFile (name));
    return files;
}

// The presets root decides the question asked: all three files lie below it, so the whole list is
// offered to the trash and the buttons are Yes and No.
TEST (ScanReport, InvalidFilesAreNamedWithoutTheirExtensions)
{
    const juce::File presets ("/home/u/.local/share/Tavrin/Vorda/Presets");
    const auto invalid = filesIn (presets.getChildFile ("User"), {"Pad One.xml", "Bass.xml", "readme"});
    const auto entry = describeInvalidPatches (invalid, presets);

    EXPECT_EQ (entry.title, "WARNING");
    // Each name is followed by a comma and a space, the last one too, so the expected text ends in
    // a separator. "readme" has no extension to lose and appears as it is.
    EXPECT_EQ (entry.message, "3 invalid patches detected.\nWould you like to move these files to trash?\n\n"
                              "Pad One, Bass, readme, ");
    EXPECT_EQ (entry.buttons, juce::StringArray ({"Yes", "No"}));
    EXPECT_EQ (entry.toTrash, invalid);
}

TEST (ScanReport, AlertTextsShowElevenNamesButTheListHoldsEveryFile)
{
    juce::StringArray names;
    // Counting from 1 makes the names Dup1 to Dup15, four more than the text shows, so the cut
    // after Dup11 can be seen in the message.
    for (int i = 1; i <= 15; ++i)
        names.add ("Dup" + juce::String (i) + ".xml");
    const auto duplicates = filesIn (juce::File ("/patches"), names);
    const auto report = buildScanReport (duplicates, filesIn (juce::File ("/patches"), {"Bad.xml"}), {});

    // Duplicates come before invalid files. The size is asserted, not just expected, because the
    // lines below index both entries.
    ASSERT_EQ (report.size(), 2);
    EXPECT_EQ (report[0].message,
               "15 duplicate patches detected.\nOnly one version of these patches will be available; rename the "
               "patch in one of them to list both.\n\n"
               "Dup1, Dup2, Dup3, Dup4, Dup5, Dup6, Dup7, Dup8, Dup9, Dup10, Dup11, ...");
    EXPECT_EQ (report[0].buttons, juce::StringArray ({"OK"}));
    // The cut applies to the text alone: the entry still carries all 15 files for the list.
    EXPECT_EQ (report[0].files.size(), 15);
    EXPECT_TRUE (report[1].message.startsWith ("1 invalid patch detected.\n"));
    // A list short enough to be shown whole ends in the plain separator, without the dots.
    EXPECT_TRUE (report[1].message.endsWith ("Bad, "));

    // With nothing to tell there is no entry at all, rather than one with a count of zero.
    EXPECT_TRUE (buildScanReport ({}, {}, {}).isEmpty());
}

// The patches a full library had no room for come last, with what the library holds; they are the
// user's patches, never offered to the trash.
TEST (ScanReport, PatchesTheLibraryHadNoRoomForAreNamedAndKept)
{
    const juce::File presets ("/home/u/.local/share/Tavrin/Vorda/Presets");
    // These files lie below the presets root, where invalid files would be offered to the trash.
    // The empty toTrash expected below therefore comes from the kind of entry, not from the place
    // of the files.
    const auto leftOut = filesIn (presets.getChildFile ("User"), {"Late One.xml", "Late Two.xml"});
    // The one duplicate is there to give the report an earlier entry, so that finding the left-out
    // patches at index 1 shows their place in the order.
    const auto report = buildScanReport (filesIn (presets, {"Dup.xml"}), {}, presets, {}, {}, {}, leftOut);

    ASSERT_EQ (report.size(), 2);
    const auto& entry = report[1];
    EXPECT_EQ (entry.title, "WARNING");
    // The middle of the message is taken from LibraryBudget itself, so this test needs no edit
    // when the library's bounds change.
    EXPECT_EQ (entry.message, "2 patch files were left out of the library.\n" + LibraryBudget::describeBounds() +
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
    // One record is made for each reason in this list. The list is written by hand, so a reason
    // added to the enum is tested here only once it is added to the list as well.
    const Reason reasons[] = {Reason::notAPatch, Reason::unreadable,      Reason::earlierVersion, Reason::nameTaken,
                              Reason::noRoom,    Reason::folderNotListed, Reason::notFound,       Reason::keptUnseen};
    std::vector<QVJuce_UPB_MDL_Manager::RecordNotListed> records;
    for (const auto reason : reasons)
    {
        // The reason's numeric value goes into the name, folder and file of its record, which
        // makes each path unique. An entry that picked the wrong record would then show a
        // different path.
        const auto number = juce::String (static_cast<int> (reason));
        QVJuce_UPB_MDL_Manager::RecordNotListed record;
        record.name = "Patch " + number;
        record.path = "/patches/Folder " + number + "/Patch " + number + ".xml";
        record.reason = reason;
        records.push_back (record);
    }
    // Finds the path by reason instead of by position, so the expectations hold whatever the order
    // of the list above. An empty file comes back if no record has the reason.
    const auto pathOf = [&records] (Reason reason)
    {
        for (const auto& record : records)
            if (record.reason == reason)
                return juce::File (record.path);
        return juce::File();
    };

    const auto report = buildScanReport ({}, {}, {}, {}, {}, {}, {}, records);
    // Eight records give two entries: first the one for folderNotListed, then the one for
    // keptUnseen. The other six reasons add nothing to the report.
    ASSERT_EQ (report.size(), 2);
    EXPECT_TRUE (report[0].message.startsWith ("1 patch left the list: ")) << report[0].message;
    EXPECT_EQ (report[0].files, juce::Array<juce::File> ({pathOf (Reason::folderNotListed)}));
    EXPECT_TRUE (report[1].message.startsWith ("1 patch stays listed")) << report[1].message;
    EXPECT_EQ (report[1].files, juce::Array<juce::File> ({pathOf (Reason::keptUnseen)}));
}

TEST (ScanReport, EachDuplicateIsListedAfterTheFileThatKeptItsName)
{
    const juce::File kept ("/patches/Factory/Bright v1.xml"), copy ("/patches/Factory/Bright.xml"),
        secondCopy ("/patches/User/Bright.xml"), orphan ("/patches/User/Gone.xml");
    // The second array runs parallel to the first: each place holds the file that kept the name of
    // the duplicate at the same place. An empty file means that none is known, as for the orphan.
    const auto entry = describeDuplicatePatches ({copy, secondCopy, orphan}, {kept, kept, juce::File()});

    // The count is of duplicates alone. The kept file adds a row to the list but not to this
    // number.
    EXPECT_TRUE (entry.message.startsWith ("3 duplicate patches detected.\n"));
    // The kept file stands once, before the first of its duplicates, although two of them point to
    // it. The orphan has no such row before it, so three duplicates make four rows.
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
    // Pad and Lead lost their names to files that are called something else on disk, while Bell's
    // name went to no other file. This lets the rows below show both kinds of record.
    const juce::File pad ("/home/u/Mine/Pad.xml"), bell ("/home/u/Old/Bell.xml"), lead ("/home/u/Old/Lead.xml"),
        downloadedPad ("/presets/User/A Pad.xml"), downloadedLead ("/presets/User/Lead copy.xml");
    const std::vector<Record> records{
        {"Pad", pad.getFullPathName(), Record::Reason::folderNotListed, downloadedPad.getFullPathName(), {}},
        {"Bell", bell.getFullPathName(), Record::Reason::folderNotListed, {}, {}},
        {"Lead", lead.getFullPathName(), Record::Reason::folderNotListed, downloadedLead.getFullPathName(), {}},
    };
    // The last argument is the number of names the library could not keep. It is passed in
    // separately, as the records do not carry it.
    const auto report = buildScanReport ({}, {}, {}, {}, {}, {}, {}, records, 2);
    ASSERT_EQ (report.size(), 1);
    const auto& entry = report[0];
    // The two numbers near the end have different sources: "2 of their names" counts the records
    // that give another file's path, Pad and Lead, while "could not keep 2" repeats the argument
    // passed above.
    EXPECT_EQ (entry.message,
               "3 patches left the list: their folders are not among the library's folders, and a rescan lists "
               "only those.\nThe files stay where they are. To list them again, add their folders in the directory "
               "menu (the folder button left of \"Collection\").\n2 of their names now list other files, each "
               "shown below its patch; adding their folders gives the names back.\nThe library remembers at most "
               "1000 such names and could not keep 2: those go to whichever file has them first.\n\nPad, Bell, "
               "Lead, ");
    EXPECT_EQ (entry.files, juce::Array<juce::File> ({pad, downloadedPad, bell, lead, downloadedLead}));
    EXPECT_EQ (entry.listed, juce::Array<juce::File> ({downloadedPad, downloadedLead}));
    // The reasons run parallel to the files, five for five. A patch's row gives its parent folder;
    // the row of the file that replaced it quotes the record's name, so "A Pad.xml" is said to be
    // listed as "Pad".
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
    // One character more than the 32,768 the notes may hold, so the file is refused for its notes
    // alone. The replacement relies on the standard metadata containing an empty notes attribute;
    // without it the text would stay unchanged and the patch would be valid.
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
    // Three files were written and two are refused: Fine.xml shows that the scan does not simply
    // reject whatever it meets.
    ASSERT_EQ (invalid.size(), 2);
    const auto report = buildScanReport ({}, invalid, folders.root, {}, {}, findInvalidReasons (library));
    ASSERT_EQ (report.size(), 1);
    ASSERT_EQ (report[0].reasons.size(), 2);
    // The reason is looked up by the file's place in the invalid list, so the test does not depend
    // on the order in which the scan meets the files. This works because the reasons keep the same
    // order as the files.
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
    // Duplicates 0 and 1 now share one kept file, so 100,000 duplicates have 99,999 different kept
    // files, and the list holds 100,000 + 99,999 = 199,999 rows.
    kept.set (1, kept[0]);

    const auto entry = describeDuplicatePatches (duplicates, kept);
    EXPECT_EQ (entry.files.size(), 199999);
    EXPECT_EQ (entry.listed.size(), 99999);
    // The list begins with kept file 0, duplicate 0, duplicate 1. Had the shared file been listed
    // again, it would stand at index 2 and push the duplicate down.
    EXPECT_EQ (entry.files[2], duplicates[1]);
}

// Each entry's count agrees with its noun and its verb, for one file and for several; so does the
// count the report shows above its list of files.
TEST (ScanReport, EachCountAgreesWithItsNounForOneFileAndForSeveral)
{
    const juce::File presets ("/home/u/.local/share/Tavrin/Vorda/Presets");
    const auto inPresets = [&presets] (int count)
    {
        juce::Array<juce::File> files;
        for (int i = 0; i < count; ++i)
            files.add (presets.getChildFile ("User/Pad " + juce::String (i) + ".xml"));
        return files;
    };
    const auto elsewhere = [] (int count)
    {
        juce::Array<juce::File> files;
        for (int i = 0; i < count; ++i)
            files.add (juce::File ("/home/u/Documents/Note " + juce::String (i) + ".xml"));
        return files;
    };
    // The records name no file that took over their names, so the message leaves out the sentence
    // about names that now list other files.
    const auto records = [] (const juce::Array<juce::File>& files)
    {
        std::vector<QVJuce_UPB_MDL_Manager::RecordNotListed> notListed;
        for (const auto& file : files)
            notListed.push_back ({file.getFileNameWithoutExtension(),
                                  file.getFullPathName(),
                                  QVJuce_UPB_MDL_Manager::RecordNotListed::Reason::folderNotListed,
                                  {},
                                  {}});
        return notListed;
    };

    // One kind of entry with its expected wording for a count of one and of two. The texts stop
    // before the blank line that comes ahead of the names.
    struct Case
    {
        const char* what;
        std::function<ScanReportEntry (int count)> describe;
        juce::String saidOfOne, saidOfTwo;
    };
    const Case cases[] = {
        {"duplicates", [&] (int count) { return describeDuplicatePatches (inPresets (count)); },
         "1 duplicate patch detected.\nOnly one version of these patches will be available; rename the patch in one "
         "of them to list both.",
         "2 duplicate patches detected.\nOnly one version of these patches will be available; rename the patch in "
         "one of them to list both."},
        {"invalid, in the preset folders",
         [&] (int count) { return describeInvalidPatches (inPresets (count), presets); },
         "1 invalid patch detected.\nWould you like to move this file to trash?",
         "2 invalid patches detected.\nWould you like to move these files to trash?"},
        {"invalid, elsewhere", [&] (int count) { return describeInvalidPatches (elsewhere (count), presets); },
         "1 invalid patch detected.\nIt is outside the Vorda preset folders and stays where it is.",
         "2 invalid patches detected.\nThey are outside the Vorda preset folders and stay where they are."},
        {"invalid, one in the preset folders and the others elsewhere",
         [&] (int count)
         {
             // The count is the number of files elsewhere, with one more always in the preset
             // folders. The totals are therefore 2 and 3, while the words in brackets must agree
             // with 1 and 2.
             auto files = inPresets (1);
             files.addArray (elsewhere (count));
             return describeInvalidPatches (files, presets);
         },
         "2 invalid patches detected.\nWould you like to move the 1 in the Vorda preset folders to trash?\n(1 in "
         "other folders stays where it is.)",
         "3 invalid patches detected.\nWould you like to move the 1 in the Vorda preset folders to trash?\n(2 in "
         "other folders stay where they are.)"},
        {"unreadable", [&] (int count) { return describeUnreadablePatches (inPresets (count)); },
         "1 patch file could not be read.\nCheck that it is readable and not too large; it stays where it is.",
         "2 patch files could not be read.\nCheck that they are readable and not too large; they stay where they "
         "are."},
        {"no room in the library", [&] (int count) { return describeLeftOutPatches (inPresets (count)); },
         "1 patch file was left out of the library.\n" + LibraryBudget::describeBounds() +
             "\nThe file stays where it is.",
         "2 patch files were left out of the library.\n" + LibraryBudget::describeBounds() +
             "\nThese files stay where they are."},
        {"folders not listed",
         [&] (int count) { return describePatchesOutsideListedFolders (records (elsewhere (count))); },
         "1 patch left the list: its folder is not among the library's folders, and a rescan lists only those.\nThe "
         "file stays where it is. To list it again, add its folder in the directory menu (the folder button left of "
         "\"Collection\").",
         "2 patches left the list: their folders are not among the library's folders, and a rescan lists only "
         "those.\nThe files stay where they are. To list them again, add their folders in the directory menu (the "
         "folder button left of \"Collection\")."},
        {"kept unseen", [&] (int count) { return describePatchesKeptUnseen (elsewhere (count)); },
         "1 patch stays listed, though its file cannot be looked at now.\nA folder on its path may not be read; it "
         "loads again once it can.",
         "2 patches stay listed, though their files cannot be looked at now.\nA folder on their path may not be "
         "read; they load again once it can."},
    };
    for (const auto& c : cases)
        for (const int count : {1, 2})
        {
            // Names the case and its count in a failure, since all of them share the same
            // expectations below.
            SCOPED_TRACE (juce::String (c.what) + ", " + juce::String (count));
            const auto entry = c.describe (count);
            const auto said = count == 1 ? c.saidOfOne : c.saidOfTwo;
            // Cuts the message at the first blank line, which drops the names. The single line
            // breaks within the wording stay and are compared.
            EXPECT_EQ (entry.message.upToFirstOccurrenceOf ("\n\n", false, false), said);
            // Taken from the entry and not from the count, because the mixed case lists one file
            // more: for a count of one it must say "2 files:".
            const auto listed = entry.files.size();
            // The text on show ends with the number of files in place of their names, which the
            // list below it gives.
            EXPECT_EQ (QVJuce_UPB_ScanReport::messageShown (entry),
                       said + "\n" + juce::String (listed) + (listed == 1 ? " file:" : " files:"));
        }
}

TEST (ScanReport, OnlyFilesBelowThePresetsRootAreOfferedToTheTrash)
{
    const juce::File presets ("/home/u/.local/share/Tavrin/Vorda/Presets");
    auto invalid = filesIn (presets.getChildFile ("User"), {"Broken.xml"});
    // The second group lies outside the presets root, so the entry must divide the files: all
    // three are listed, but only the first is offered.
    invalid.addArray (filesIn (juce::File ("/home/u/Documents"), {"letter.xml", "notes.xml"}));

    const auto mixed = describeInvalidPatches (invalid, presets);
    EXPECT_EQ (mixed.files.size(), 3);
    ASSERT_EQ (mixed.toTrash.size(), 1);
    EXPECT_EQ (mixed.toTrash[0].getFileName(), "Broken.xml");
    EXPECT_TRUE (mixed.message.contains ("move the 1 in the Vorda preset folders to trash?"));
    EXPECT_TRUE (mixed.message.contains ("2 in other folders stay where they are."));

    const auto outside = describeInvalidPatches (filesIn (juce::File ("/home/u/Documents"), {"letter.xml"}), presets);
    EXPECT_TRUE (outside.toTrash.isEmpty());
    // With no file that may be moved there is no question to answer, so the only button is OK.
    EXPECT_EQ (outside.buttons, juce::StringArray ({"OK"}));
}

TEST (ScanReport, TheTrashTakesPresetFilesAndRefusesOthers)
{
    vorda::test::TemporaryXdgFolders folders;
    const auto presets = folders.root.getChildFile ("Presets");
    const auto mine = vorda::test::writeTextFile (presets.getChildFile ("User/Broken.xml"), "<patch");
    const auto theirs = vorda::test::writeTextFile (folders.root.getChildFile ("Documents/letter.xml"), "<letter/>");

    // One file of each kind: below the presets root, outside it, and below it but never created.
    const auto result = moveInvalidFilesToTrash ({mine, theirs, presets.getChildFile ("User/Gone.xml")}, presets);

    EXPECT_FALSE (mine.exists());
    EXPECT_TRUE (XdgTrash::getTrashFolder().getChildFile ("files/Broken.xml").existsAsFile());
    EXPECT_TRUE (theirs.existsAsFile());
    // The call fails as a whole because one file was refused, even though another has been moved.
    // A failed result therefore does not mean that nothing changed on disk.
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("letter.xml"));
    // A file that is already gone counts as no error, so the message names only the one that was
    // refused.
    EXPECT_FALSE (result.getErrorMessage().contains ("Gone.xml"));
}
} // namespace
