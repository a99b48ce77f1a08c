#include "patches/QVJuce_UPB_MDL_Manager.h"

#include "patches/BinaryTreeWriter.h"
#include "patches/CompressedTreeStream.h"
#include "patches/FolderScheme.h"
#include "patches/LegacyPresetConversion.h"
#include "patches/LibraryBounds.h"
#include "patches/MessageNames.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/XmlDepthCheck.h"
#include "support/CollidingTexts.h"
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using vorda::test::patchText;
using vorda::test::standardMetadata;
using vorda::test::writeTextFile;

struct ListenerCounts : QVJuce_UPB_MDL_Manager::Listener
{
    void patchSelected (const juce::ValueTree& record) override { selected.add (record[PatchIds::name].toString()); }
    void patchRecordAdded (const juce::ValueTree&) override { ++added; }
    void patchRecordRemoved (const juce::ValueTree&) override { ++removed; }

    juce::StringArray selected;
    int added = 0, removed = 0;
};

// Two folders: a factory folder with one file of every kind a scan meets, and a user folder with a
// duplicate name and one more patch.
class MetadataLibrary : public ::testing::Test
{
protected:
    MetadataLibrary()
    {
        write (factory, "Valid A.xml", standardMetadata ("Alpha", "Factory", "Bass,Mono,", "Dirty,Warm,"));
        write (factory, "Empty Collection.xml", standardMetadata ("Nothing", ""));
        writeTextFile (factory.getChildFile ("Saved.xml"), "<savedParams><PARAM id=\"a\" value=\"1\"/></savedParams>");
        writeTextFile (factory.getChildFile ("Broken.xml"), "this is not XML");
        write (factory, "nested/Deep.xml", standardMetadata ("Deep"));
        write (factory, "Upper.XML", standardMetadata ("Upper"));
        write (factory, ".dot.xml", standardMetadata ("Dot"));
        writeTextFile (factory.getChildFile ("No Metadata.xml"), "<patch><parameter_data/></patch>");
        writeTextFile (factory.getChildFile ("readme.txt"), "not a patch");
        write (user, "Alpha Again.xml", standardMetadata ("Alpha", "Mine"));
        write (user, "Beta.xml", standardMetadata ("Beta", "Mine"));

        library.setFileWildcard ("*.xml");
        library.setListedFolders ({factory, user});
        library.addListener (&heard);
    }

    ~MetadataLibrary() override { library.removeListener (&heard); }

    static juce::File write (const juce::File& folder, const juce::String& name, const juce::String& metadata)
    {
        return writeTextFile (folder.getChildFile (name), patchText (metadata));
    }

    void scan (QVJuce_UPB_MDL_Manager::AcceptFunction accept = {}, BackgroundTask* task = nullptr,
               juce::Array<juce::File> folderList = {})
    {
        if (folderList.isEmpty())
            folderList = {factory, user};
        library.scanDirectories (task, folderList, workingList, accept);
    }

    static juce::StringArray namesOf (const juce::ValueTree& tree)
    {
        juce::StringArray names;
        for (const auto& record : tree)
            names.add (record[PatchIds::name].toString());
        return names;
    }

    juce::StringArray fileNames (const juce::Array<juce::File>& files) const
    {
        juce::StringArray names;
        for (const auto& file : files)
            names.add (file.getRelativePathFrom (folders.root));
        return names;
    }

    vorda::test::TemporaryXdgFolders folders;
    const juce::File factory = folders.root.getChildFile ("Factory");
    const juce::File user = folders.root.getChildFile ("User");
    const juce::File libraryFile = folders.root.getChildFile ("Data/UPB_md_lib.xml");
    juce::UndoManager undoManager;
    QVJuce_UPB_MDL_Manager library{libraryFile, &undoManager};
    juce::Array<juce::File> workingList;
    ListenerCounts heard;
};

TEST_F (MetadataLibrary, ATwoFolderScanGivesExactRecordsAndLists)
{
    scan();

    EXPECT_EQ (namesOf (library.getLibrary()), (juce::StringArray{"Deep", "Upper", "Alpha", "Beta"}));
    EXPECT_EQ (fileNames (library.getInvalidFiles()),
               (juce::StringArray{"Factory/Broken.xml", "Factory/Empty Collection.xml", "Factory/Saved.xml"}));
    EXPECT_EQ (fileNames (library.getDuplicateFiles()), (juce::StringArray{"User/Alpha Again.xml"}));
    EXPECT_TRUE (library.getLegacyFiles().isEmpty());

    const auto alpha = library.findRecord ("Alpha");
    juce::StringArray properties;
    for (int i = 0; i < alpha.getNumProperties(); ++i)
        properties.add (alpha.getPropertyName (i).toString());
    EXPECT_EQ (properties.joinIntoString (" "),
               "name author collection notes category favourite instrument path timbres0 timbres1 types0 types1");
    EXPECT_EQ (alpha[PatchIds::path].toString(), factory.getChildFile ("Valid A.xml").getFullPathName());
    EXPECT_EQ (alpha["types1"].toString(), "Mono");
    EXPECT_EQ (alpha["timbres0"].toString(), "Dirty");

    // The scan selects nothing and tells no listener.
    EXPECT_TRUE (heard.selected.isEmpty());
    EXPECT_EQ (heard.added, 0);

    // And it saved what it found.
    EXPECT_EQ (namesOf (loadCompressedTree (libraryFile)), namesOf (library.getLibrary()));
}

// A patch nested 50,000 levels deep would end the framework's parser on the scanning thread's stack:
// it is an invalid file like any that does not parse, and the rest of the scan goes on. Files that
// cannot be read at all (far too large, a pipe) are reported apart from the invalid ones: they may
// be the user's own patches, unreadable for a while, and are never offered to the trash.
TEST_F (MetadataLibrary, DeepUnreadableAndInvalidFilesAreReportedApartAndOnlyInvalidOnesTrashed)
{
    const auto deep =
        writeTextFile (factory.getChildFile ("Abyss.xml"),
                       patchText (standardMetadata ("Abyss"), juce::String::repeatedString ("<a>", 50000) +
                                                                  juce::String::repeatedString ("</a>", 50000)));
    const auto large = write (user, "Large.xml", standardMetadata ("Large", "Mine"));
    ASSERT_EQ (::truncate (large.getFullPathName().toRawUTF8(), largestDataFileBytes + 1), 0);
    const auto pipe = user.getChildFile ("Pipe.xml");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    {
        const auto path = pipe.getFullPathName().toStdString();
        vorda::test::WaitWatchdog opened ("the scan to pass the pipe by",
                                          [path] { vorda::test::releasePipeOpeners (path); });
        scan();
        EXPECT_FALSE (opened.hasExpired()) << "the scan waited on the pipe";
    }

    EXPECT_EQ (namesOf (library.getLibrary()), (juce::StringArray{"Deep", "Upper", "Alpha", "Beta"}));
    EXPECT_EQ (fileNames (library.getInvalidFiles()),
               (juce::StringArray{"Factory/Abyss.xml", "Factory/Broken.xml", "Factory/Empty Collection.xml",
                                  "Factory/Saved.xml"}));
    EXPECT_EQ (fileNames (library.getUnreadableFiles()), (juce::StringArray{"User/Large.xml", "User/Pipe.xml"}));
    EXPECT_FALSE (library.addOrUpdatePatchFile (deep.getFullPathName()));

    EXPECT_TRUE (library.trashInvalidPatchFiles (4).wasOk());
    EXPECT_FALSE (deep.exists());
    EXPECT_TRUE (large.existsAsFile());
    EXPECT_TRUE (pipe.exists());
}

// A downloaded patch whose metadata carries attributes of its own, or tag lists of the most tags a
// patch may hold: its record keeps what the patch format names and a bounded number of the rest, so
// every later save of the library (and of the patch) stays small. A patch of a hundred thousand
// attributes is a file that does not parse, and one of thousands of tags a patch the loader refuses.
TEST_F (MetadataLibrary, ARecordHoldsABoundedNumberOfPropertiesWhateverThePatchCarries)
{
    juce::MemoryOutputStream extras, mostTags, manyTags;
    for (int i = 0; i < 200; ++i)
        extras << " extra" << i << "=\"" << i << "\"";
    for (int i = 0; i < mostNumberedTags; ++i)
        mostTags << "Tag" << i << ",";
    for (int i = 0; i < 100000; ++i)
        manyTags << "Tag" << i << ",";
    write (user, "Extras.xml",
           "alpha=\"2\"" + extras.toString() + " " + standardMetadata ("Extras", "Mine") + " macro_label4=\"Drive\"");
    write (user, "Tags.xml", standardMetadata ("Tags", "Mine", mostTags.toString(), mostTags.toString()));
    write (user, "Thousands Of Tags.xml",
           standardMetadata ("Thousands Of Tags", "Mine", manyTags.toString(), manyTags.toString()));
    juce::MemoryOutputStream tooMany;
    for (int i = 0; i < 100000; ++i)
        tooMany << " extra" << i << "=\"" << i << "\"";
    write (user, "Too Many.xml", standardMetadata ("Too Many", "Mine") + tooMany.toString());

    scan();

    const auto extrasRecord = library.findRecord ("Extras");
    ASSERT_TRUE (extrasRecord.isValid());
    // Eleven named (the nine, "alpha", one macro label) less the two tag lists, the path, one tag of each.
    EXPECT_EQ (extrasRecord.getNumProperties(), 12 + mostOtherMetadataProperties);
    EXPECT_EQ (extrasRecord[PatchIds::alpha].toString(), "2");
    EXPECT_EQ (extrasRecord[PatchIds::macroLabel4].toString(), "Drive");
    EXPECT_EQ (extrasRecord["extra31"].toString(), "31");
    EXPECT_FALSE (extrasRecord.hasProperty ("extra32"));
    EXPECT_EQ (
        readPatchFile (user.getChildFile ("Extras.xml")).getChildWithName (PatchIds::metadata).getNumProperties(),
        11 + mostOtherMetadataProperties);

    const auto tagsRecord = library.findRecord ("Tags");
    ASSERT_TRUE (tagsRecord.isValid());
    EXPECT_EQ (tagsRecord.getNumProperties(), 8 + 2 * mostNumberedTags);
    EXPECT_EQ (tagsRecord["types63"].toString(), "Tag63");

    EXPECT_FALSE (library.findRecord ("Too Many").isValid());
    EXPECT_TRUE (fileNames (library.getInvalidFiles()).contains ("User/Too Many.xml"));
    EXPECT_FALSE (library.findRecord ("Thousands Of Tags").isValid());
    EXPECT_EQ (library.getInvalidReason (user.getChildFile ("Thousands Of Tags.xml")),
               "The patch's types hold more than 64 tags.");
}

// The scan lists exactly the patch files the loader takes: the parameter elements it cuts out before
// it parses count against the same bounds (as many as an element may hold, their names among the
// document's), and the texts against the patch text bounds. What it leaves out is invalid, with the
// reason the report shows.
TEST_F (MetadataLibrary, TheScanListsExactlyThePatchFilesTheLoaderTakes)
{
    const auto parameters = [] (int count)
    { return juce::String::repeatedString ("<PARAM id=\"level\" value=\"0.5\"/>", count); };
    // The names of a patch file: "patch", "metadata", the nine standard properties,
    // "parameter_data", "PARAM", "id" and "value"; the rest are tags of empty elements beside the
    // metadata.
    const auto withNames = [] (const juce::String& name, int names, const juce::String& parameterElements)
    {
        juce::String text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<patch>\n  <metadata " + standardMetadata (name) + "/>\n  ";
        for (int i = 0; i < names - 15; ++i)
            text << "<x" << i << "/>";
        return text + "\n  <parameter_data>" + parameterElements + "</parameter_data>\n</patch>\n";
    };
    juce::String distinctNames;
    for (int i = 0; i < 1100; ++i)
        distinctNames << "<PARAM id=\"level\" p" << i << "=\"1\"/>";
    const auto notes = [] (int length)
    {
        return standardMetadata ("Notes " + juce::String (length))
            .replace ("notes=\"\"", "notes=\"" + juce::String::repeatedString ("&#1046;", length) + "\"");
    };

    struct Case
    {
        const char* fileName;
        juce::String text;
        bool listed;
    };
    const Case cases[] = {
        {"P4096.xml", vorda::test::patchText (standardMetadata ("P4096"), parameters (4096)), true},
        {"P4097.xml", vorda::test::patchText (standardMetadata ("P4097"), parameters (4097)), false},
        {"P10000.xml", vorda::test::patchText (standardMetadata ("P10000"), parameters (10000)), false},
        {"Names At.xml", withNames ("Names At", mostXmlNames, parameters (600)), true},
        {"Names Past.xml", withNames ("Names Past", mostXmlNames + 1, parameters (600)), false},
        {"Parameter Names.xml", vorda::test::patchText (standardMetadata ("Parameter Names"), distinctNames), false},
        {"Named Twice.xml",
         vorda::test::patchText (standardMetadata ("Named Twice"),
                                 parameters (10) + "<PARAM id=\"level\" id=\"mode\" value=\"1\"/>"),
         false},
        {"Notes At.xml", vorda::test::patchText (notes (longestPatchNotes), parameters (600)), true},
        {"Notes Past.xml", vorda::test::patchText (notes (longestPatchNotes + 1), parameters (600)), false},
    };
    for (const auto& c : cases)
        writeTextFile (user.getChildFile (c.fileName), c.text);

    scan();

    for (const auto& c : cases)
    {
        const auto file = user.getChildFile (c.fileName);
        const auto loaded = readPatchFileToLoad (file);
        EXPECT_EQ (loaded.result.wasOk(), c.listed) << c.fileName << ": " << loaded.result.getErrorMessage();
        const auto record = library.getLibrary().getChildWithProperty (PatchIds::path, file.getFullPathName());
        EXPECT_EQ (record.isValid(), c.listed) << c.fileName;
        EXPECT_EQ (library.getInvalidFiles().contains (file), !c.listed) << c.fileName;
        EXPECT_EQ (library.getInvalidReason (file).isEmpty(), c.listed) << c.fileName;
    }
    EXPECT_EQ (library.getInvalidReason (user.getChildFile ("Notes Past.xml")),
               "The patch's notes hold more than 32,768 characters.");
}

TEST_F (MetadataLibrary, TheAcceptFunctionSetsOlderFilesAsideAndAMissingFolderAddsNothing)
{
    scan ([] (const juce::File& file) { return file.loadFileAsString().contains ("<savedParams"); }, nullptr,
          {factory, folders.root.getChildFile ("missing"), user});

    EXPECT_EQ (fileNames (library.getLegacyFiles()), (juce::StringArray{"Factory/Saved.xml"}));
    EXPECT_EQ (fileNames (library.getInvalidFiles()),
               (juce::StringArray{"Factory/Broken.xml", "Factory/Empty Collection.xml"}));
    EXPECT_EQ (namesOf (library.getLibrary()), (juce::StringArray{"Deep", "Upper", "Alpha", "Beta"}));
}

// A stop (the editor closing) leaves the last whole library in place, in memory and in its file:
// half a scan would hide every patch it had not reached yet.
TEST_F (MetadataLibrary, AStopRequestLeavesTheLibraryAndItsFileAsTheyWere)
{
    scan();
    const auto names = namesOf (library.getLibrary());
    juce::MemoryBlock savedBytes;
    ASSERT_TRUE (libraryFile.loadFileAsData (savedBytes));
    write (user, "Gamma.xml", standardMetadata ("Gamma", "Mine"));

    vorda::test::CountingTask task (3);
    scan ({}, &task);

    // Broken, Empty Collection and Deep were read before the request was seen.
    EXPECT_DOUBLE_EQ (task.getProgress(), 3.0 / 10.0);
    EXPECT_EQ (namesOf (library.getLibrary()), names);
    juce::MemoryBlock bytesAfter;
    ASSERT_TRUE (libraryFile.loadFileAsData (bytesAfter));
    EXPECT_EQ (bytesAfter, savedBytes);

    vorda::test::CountingTask unstopped;
    scan ({}, &unstopped);
    EXPECT_DOUBLE_EQ (unstopped.getProgress(), 1.0);
    EXPECT_TRUE (library.findRecord ("Gamma").isValid());
}

TEST_F (MetadataLibrary, LoadingDropsRecordsWhoseFileVanishedAndNeverKeepsTheSelection)
{
    scan();
    ASSERT_TRUE (library.selectPatch ("Beta", false));
    ASSERT_TRUE (library.saveLibrary());
    ASSERT_TRUE (user.getChildFile ("Beta.xml").deleteFile());

    QVJuce_UPB_MDL_Manager reloaded (libraryFile, nullptr);
    ASSERT_TRUE (reloaded.loadLibrary());
    EXPECT_EQ (namesOf (reloaded.getLibrary()), (juce::StringArray{"Deep", "Upper", "Alpha"}));
    for (const auto& record : reloaded.getLibrary())
        EXPECT_FALSE (record.hasProperty (PatchIds::selected));

    // The file was written again without the dropped record.
    EXPECT_EQ (namesOf (loadCompressedTree (libraryFile)), (juce::StringArray{"Deep", "Upper", "Alpha"}));
}

// A record's file is gone however it went: the file deleted, its folder deleted, a file standing
// where a folder on its path was, a folder standing in its place. Each such record is dropped, none
// kept as one whose file cannot be looked at now.
TEST_F (MetadataLibrary, LoadingDropsARecordWhateverTookThePlaceOfItsFile)
{
    const auto pads = user.getChildFile ("Pads");
    const auto pad = pads.getChildFile ("Pad.xml");
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"its file deleted", [&] { pad.deleteFile(); }},
        {"its folder deleted", [&] { pads.deleteRecursively(); }},
        {"a file in place of its folder",
         [&]
         {
             pads.deleteRecursively();
             writeTextFile (pads, "a file now");
         }},
        {"a folder in place of its file",
         [&]
         {
             pad.deleteFile();
             pad.createDirectory();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        pads.deleteRecursively();
        pads.deleteFile();
        write (pads, "Pad.xml", standardMetadata ("Pad", "Mine"));
        scan();
        ASSERT_TRUE (library.findRecord ("Pad").isValid());
        c.change();

        QVJuce_UPB_MDL_Manager reloaded (libraryFile, nullptr);
        ASSERT_TRUE (reloaded.loadLibrary());
        EXPECT_FALSE (reloaded.findRecord ("Pad").isValid());
        EXPECT_TRUE (reloaded.findRecord ("Beta").isValid());
        EXPECT_FALSE (readLibraryFile (libraryFile).getChildWithProperty (PatchIds::name, "Pad").isValid());
    }
}

TEST_F (MetadataLibrary, ALibraryFileThatIsNotAWholeLibraryLoadsNothing)
{
    scan();
    const auto names = namesOf (library.getLibrary());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (libraryFile.loadFileAsData (bytes));
    ASSERT_TRUE (libraryFile.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    EXPECT_FALSE (library.loadLibrary());
    EXPECT_EQ (namesOf (library.getLibrary()), names);

    ASSERT_TRUE (saveCompressedTree (juce::ValueTree ("props"), libraryFile));
    EXPECT_FALSE (library.loadLibrary());
    EXPECT_EQ (namesOf (library.getLibrary()), names);
}

TEST_F (MetadataLibrary, OnlySelectedBecomingTrueSelectsARecord)
{
    scan();

    ASSERT_TRUE (library.selectPatch ("Upper", false));
    EXPECT_TRUE (heard.selected.isEmpty());
    EXPECT_TRUE (static_cast<bool> (library.findRecord ("Upper")[PatchIds::selected]));

    ASSERT_TRUE (library.selectPatch ("Alpha", true));
    EXPECT_EQ (heard.selected, (juce::StringArray{"Alpha"}));
    EXPECT_FALSE (static_cast<bool> (library.findRecord ("Upper")[PatchIds::selected]));
    EXPECT_EQ (library.getSelectedRecord()[PatchIds::name].toString(), "Alpha");

    // Properties that merely read as true are not a selection.
    auto beta = library.findRecord ("Beta");
    beta.setProperty (PatchIds::collection, "80s Pads", nullptr);
    beta.setProperty (PatchIds::author, "1", nullptr);
    beta.setProperty (PatchIds::favourite, "1", nullptr);
    EXPECT_EQ (heard.selected, (juce::StringArray{"Alpha"}));

    EXPECT_FALSE (library.selectPatch ("Nobody", true));
    EXPECT_FALSE (static_cast<bool> (library.findRecord ("Alpha")[PatchIds::selected]));

    // A selection is an undo step; undoing it selects the record before again.
    undoManager.undo();
    EXPECT_EQ (heard.selected, (juce::StringArray{"Alpha", "Alpha"}));
}

TEST_F (MetadataLibrary, AddingAFileJustWrittenReplacesItsRecordAndSelectsIt)
{
    scan();
    const auto file = write (user, "Alpha New.xml", standardMetadata ("Alpha", "Mine", "Pad,"));

    ASSERT_TRUE (library.addOrUpdatePatchFile (file.getFullPathName()));
    EXPECT_EQ (namesOf (library.getLibrary()), (juce::StringArray{"Deep", "Upper", "Beta", "Alpha"}));
    EXPECT_EQ (library.findRecord ("Alpha")[PatchIds::path].toString(), file.getFullPathName());
    EXPECT_EQ (heard.added, 1);
    EXPECT_EQ (heard.selected, (juce::StringArray{"Alpha"}));
    EXPECT_EQ (namesOf (loadCompressedTree (libraryFile)), namesOf (library.getLibrary()));

    EXPECT_FALSE (library.addOrUpdatePatchFile (factory.getChildFile ("Saved.xml").getFullPathName()));
    EXPECT_FALSE (library.addOrUpdatePatchFile (factory.getChildFile ("Broken.xml").getFullPathName()));
    EXPECT_EQ (heard.added, 1);
}

// Two instances of the instrument share the library file; each keeps its own copy in memory.
TEST_F (MetadataLibrary, ASaveKeepsTheRecordsAnotherInstanceWroteMeanwhile)
{
    scan();
    juce::UndoManager otherUndo;
    QVJuce_UPB_MDL_Manager other{libraryFile, &otherUndo};
    other.setFileWildcard ("*.xml");
    ASSERT_TRUE (other.loadLibrary());

    const auto theirs = write (user, "Theirs.xml", standardMetadata ("Theirs", "Mine"));
    ASSERT_TRUE (other.addOrUpdatePatchFile (theirs.getFullPathName()));
    const auto gone = write (user, "Gone.xml", standardMetadata ("Gone", "Mine"));
    ASSERT_TRUE (other.addOrUpdatePatchFile (gone.getFullPathName()));
    ASSERT_TRUE (gone.deleteFile()); // deleted since: its record is not taken over

    const auto ours = write (user, "Ours.xml", standardMetadata ("Ours", "Mine"));
    ASSERT_TRUE (library.addOrUpdatePatchFile (ours.getFullPathName()));

    const juce::String expected = "Deep Upper Alpha Beta Ours Theirs";
    EXPECT_EQ (namesOf (loadCompressedTree (libraryFile)).joinIntoString (" "), expected);
    EXPECT_EQ (namesOf (library.getLibrary()).joinIntoString (" "), expected)
        << "the records taken over are listed too";
}

// A rescan on the browser's worker lists the folders first and swaps its library in at the end: a
// patch saved on the message thread in between (before or after the scan wrote the library file)
// is in the library and its file afterwards.
TEST_F (MetadataLibrary, APatchSavedWhileARescanRunsStaysInTheLibraryItSwapsIn)
{
    enum class Moment
    {
        whileTheScanReadsFiles,
        afterTheScanSavedItsFile
    };

    for (const auto moment : {Moment::whileTheScanReadsFiles, Moment::afterTheScanSavedItsFile})
    {
        const auto name = juce::String ("Saved Meanwhile ") + juce::String (static_cast<int> (moment));
        scan();
        auto saveOnTheMessageThread = [&]
        {
            const auto file = write (user, name + ".xml", standardMetadata (name, "Mine"));
            ASSERT_TRUE (library.addOrUpdatePatchFile (file.getFullPathName()));
        };

        bool saved = false;
        auto result = library.buildLibraryFromFolders (nullptr, {factory, user}, workingList,
                                                       [&] (const juce::File&)
                                                       {
                                                           if (moment == Moment::whileTheScanReadsFiles && !saved)
                                                           {
                                                               saved = true;
                                                               saveOnTheMessageThread();
                                                           }
                                                           return false;
                                                       });
        if (moment == Moment::afterTheScanSavedItsFile)
            saveOnTheMessageThread();
        library.installScanResult (std::move (result));

        EXPECT_TRUE (library.findRecord (name).isValid()) << name;
        EXPECT_TRUE (namesOf (loadCompressedTree (libraryFile)).contains (name)) << name;
        // Deep, Upper, Alpha, Beta and the patches saved so far: nothing else joins, nothing twice.
        EXPECT_EQ (library.getLibrary().getNumChildren(), 5 + static_cast<int> (moment))
            << "nothing else joins, nothing twice";
    }
}

TEST_F (MetadataLibrary, OnlyPatchFilesInsideTheListedFoldersAreEverTrashed)
{
    scan();
    const auto outside = write (folders.root.getChildFile ("elsewhere"), "Outside.xml", standardMetadata ("Outside"));
    const auto wrongKind = writeTextFile (user.getChildFile ("Notes.txt"), "keep me");
    library.replaceRecord (createLibraryRecord (readPatchFile (outside), outside.getFullPathName()));
    auto notes = createLibraryRecord (readPatchFile (user.getChildFile ("Beta.xml")), wrongKind.getFullPathName());
    notes.setProperty (PatchIds::name, "Notes", nullptr);
    library.replaceRecord (notes);

    EXPECT_TRUE (library.deletePatch ("Outside").failed());
    EXPECT_TRUE (library.deletePatch ("Notes").failed());
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (wrongKind.existsAsFile());
    EXPECT_TRUE (library.findRecord ("Outside").isValid());
    EXPECT_EQ (heard.removed, 0);

    const auto beta = user.getChildFile ("Beta.xml");
    ASSERT_TRUE (library.deletePatch ("Beta").wasOk());
    EXPECT_FALSE (beta.exists());
    EXPECT_TRUE (folders.data.getChildFile ("Trash/files/Beta.xml").existsAsFile());
    EXPECT_FALSE (library.findRecord ("Beta").isValid());
    EXPECT_FALSE (namesOf (loadCompressedTree (libraryFile)).contains ("Beta"));
    EXPECT_EQ (heard.removed, 1);

    // A record whose file is already gone stays, and the caller hears why.
    ASSERT_TRUE (factory.getChildFile ("Upper.XML").deleteFile());
    EXPECT_TRUE (library.deletePatch ("Upper").failed());
    EXPECT_TRUE (library.findRecord ("Upper").isValid());
    EXPECT_EQ (heard.removed, 1);
}

TEST_F (MetadataLibrary, DeletingSeveralPatchesTellsTheListenersOnceAndReportsFailures)
{
    scan();
    const auto result = library.deletePatches ({"Deep", "Nobody", "Alpha"});

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Nobody"));
    EXPECT_EQ (namesOf (library.getLibrary()), (juce::StringArray{"Upper", "Beta"}));
    EXPECT_EQ (heard.removed, 1);
}

TEST_F (MetadataLibrary, InvalidFilesOfTheLastScanGoToTheTrash)
{
    scan();
    EXPECT_TRUE (library.trashInvalidPatchFiles (0).wasOk());
    EXPECT_EQ (library.getInvalidFiles().size(), 3);

    EXPECT_TRUE (library.trashInvalidPatchFiles (3).wasOk());
    EXPECT_TRUE (library.getInvalidFiles().isEmpty());
    EXPECT_FALSE (factory.getChildFile ("Broken.xml").exists());
    EXPECT_TRUE (folders.data.getChildFile ("Trash/files/Saved.xml").existsAsFile());
}

//==============================================================================
// Names that the framework's text hash takes alike.
juce::String collidingName (int index, int blocks)
{
    return vorda::test::frameworkHashCollidingText (index, blocks);
}

// A library file of records named by `nameOf`, with the path `pathOf` gives each.
juce::MemoryBlock libraryFileOf (int records, const std::function<juce::String (int)>& nameOf,
                                 const std::function<juce::String (int)>& pathOf)
{
    vorda::test::BinaryTreeWriter writer (static_cast<size_t> (records) * 300);
    writer.tree ("MD_LIB", 0).children (records);
    for (int i = 0; i < records; ++i)
        writer.tree ("Patch", 2).property ("name", nameOf (i)).property ("path", pathOf (i)).children (0);
    return writer.block();
}

// A library file at the 64 MB cap whose names all hash alike: the framework's hash sets of them are
// lists, and a save (which takes in what the file holds, by name) and a load would each take half
// an hour. Counted: a save of an empty library takes none of them (their files are not there), a
// load takes every one.
TEST_F (MetadataLibrary, ALibraryOfNamesThatAllHashAlikeSavesAndLoadsInLinearTime)
{
    static constexpr int blocks = 18;
    const auto patchFile = factory.getChildFile ("Valid A.xml").getFullPathName();
    const auto crafted = [] (const juce::String& path)
    {
        const auto bytes = libraryFileOf (
            1 << blocks, [] (int i) { return collidingName (i, blocks); }, [&path] (int) { return path; });
        EXPECT_LE (static_cast<juce::int64> (bytes.getSize()), largestLibraryFileBytes);
        return vorda::test::BinaryTreeWriter::compress (bytes.getData(), bytes.getSize());
    };

    ASSERT_TRUE (vorda::test::BinaryTreeWriter::writeBytesTo (crafted ("/gone.xml"), libraryFile));
    ASSERT_TRUE (library.saveLibrary());
    EXPECT_EQ (library.getLibrary().getNumChildren(), 0);

    ASSERT_TRUE (vorda::test::BinaryTreeWriter::writeBytesTo (crafted (patchFile), libraryFile));
    ASSERT_TRUE (library.loadLibrary());
    EXPECT_EQ (library.getLibrary().getNumChildren(), 1 << blocks);
    EXPECT_EQ (library.findRecord (collidingName ((1 << blocks) - 1, blocks))[PatchIds::path].toString(), patchFile);
}

// A library file near the 64 MB cap of 150,000 records whose names share a long beginning. Looked
// up by walking the records, every name once would take an hour, and deleting as many names none
// has minutes; through the index each lookup costs some twenty comparisons. Counted: every
// name found, every absent one reported, and the records deleted among them gone in one pass with
// the others in their order.
TEST_F (MetadataLibrary, EveryNameOfALibraryAtTheCapIsFoundAndDeletedInLinearTime)
{
    constexpr int records = 150000;
    constexpr int deleted = 100;
    const auto prefix = "Patch " + juce::String::repeatedString ("x", 200) + " ";
    const auto nameOf = [&prefix] (int i) { return prefix + juce::String (i); };
    // Every fifteen hundredth record has a patch file of its own, the rest share one.
    const auto patchFile = factory.getChildFile ("Valid A.xml").getFullPathName();
    const auto ownFile = [this] (int i) { return user.getChildFile ("Own " + juce::String (i) + ".xml"); };
    for (int k = 0; k < deleted; ++k)
        write (user, ownFile (k * 1500).getFileName(), standardMetadata ("Own"));

    const auto bytes = libraryFileOf (
        records, nameOf, [&] (int i) { return i % 1500 == 0 ? ownFile (i).getFullPathName() : patchFile; });
    ASSERT_LE (static_cast<juce::int64> (bytes.getSize()), largestLibraryFileBytes);
    ASSERT_TRUE (vorda::test::BinaryTreeWriter().repeat (bytes).writeCompressedTo (libraryFile));
    ASSERT_TRUE (library.loadLibrary());

    int found = 0;
    juce::ValueTree metadata ("metadata");
    for (int i = 0; i < records; ++i)
        found += library.containsPatchName (metadata.setProperty (PatchIds::name, nameOf (i), nullptr)) ? 1 : 0;
    EXPECT_EQ (found, records);

    juce::StringArray absent;
    for (int i = 0; i < records; ++i)
        absent.add ("Absent " + juce::String (i));
    EXPECT_EQ (juce::StringArray::fromLines (library.deletePatches (absent).getErrorMessage()).size(), records);
    EXPECT_EQ (library.getLibrary().getNumChildren(), records);

    juce::StringArray withFiles;
    for (int k = 0; k < deleted; ++k)
        withFiles.add (nameOf (k * 1500));
    EXPECT_TRUE (library.deletePatches (withFiles).wasOk());
    EXPECT_EQ (library.getLibrary().getNumChildren(), records - deleted);
    EXPECT_EQ (library.getLibrary().getChild (0)[PatchIds::name].toString(), nameOf (1));
    EXPECT_EQ (library.getLibrary().getChild (records - deleted - 1)[PatchIds::name].toString(), nameOf (records - 1));
    EXPECT_FALSE (library.findRecord (nameOf (1500)).isValid());
    EXPECT_TRUE (library.findRecord (nameOf (1501)).isValid());
    EXPECT_EQ (heard.removed, 2); // once for each list

    // The index follows a rename and a second record of one name.
    library.findRecord (nameOf (5)).setProperty (PatchIds::name, "Renamed", nullptr);
    EXPECT_FALSE (library.findRecord (nameOf (5)).isValid());
    EXPECT_EQ (library.findRecord ("Renamed"), library.getLibrary().getChild (4));
    juce::ValueTree twin (LibraryIds::record);
    twin.setProperty (PatchIds::name, "Renamed", nullptr);
    library.getLibrary().appendChild (twin, nullptr);
    EXPECT_EQ (library.findRecord ("Renamed"), library.getLibrary().getChild (4));
    library.getLibrary().removeChild (4, nullptr);
    EXPECT_EQ (library.findRecord ("Renamed"), twin);
}

//==============================================================================
// A record as a scan writes one, of the given texts: `text (i)` for every text but the name,
// `tags` numbered types and as many timbres, `others` properties of another program's.
juce::ValueTree recordOf (const juce::String& name, const juce::String& path, const juce::String& notes,
                          const std::function<juce::String (int)>& text, int tags, int others)
{
    juce::ValueTree record (LibraryIds::record);
    record.setProperty (PatchIds::name, name, nullptr);
    record.setProperty (PatchIds::path, path, nullptr);
    record.setProperty (PatchIds::notes, notes, nullptr);
    int t = 0;
    for (const auto* property :
         {&PatchIds::author, &PatchIds::collection, &PatchIds::category, &PatchIds::instrument, &PatchIds::macroLabel1,
          &PatchIds::macroLabel2, &PatchIds::macroLabel3, &PatchIds::macroLabel4})
        record.setProperty (*property, text (t++), nullptr);
    record.setProperty (PatchIds::favourite, "1", nullptr);
    record.setProperty (PatchIds::alpha, 7, nullptr);
    for (int i = 0; i < tags; ++i)
    {
        record.setProperty (PatchIds::types.toString() + juce::String (i), text (t++), nullptr);
        record.setProperty (PatchIds::timbres.toString() + juce::String (i), text (t++), nullptr);
    }
    for (int i = 0; i < others; ++i)
        record.setProperty ("other" + juce::String (i), text (t++), nullptr);
    return record;
}

// Texts of characters repeated from `alphabet` (UTF-8) at their bounds, made once for all the
// records of a case.
struct LongestTexts
{
    explicit LongestTexts (const juce::String& alphabet)
        : notes (repeat (alphabet, longestPatchNotes)), text (repeat (alphabet, longestPatchText)),
          name (repeat (alphabet, 251))
    {
    }

    static juce::String repeat (const juce::String& alphabet, int characters)
    {
        juce::StringArray pieces;
        for (int i = 0; i < characters; ++i)
            pieces.add (juce::String::charToString (alphabet[i % alphabet.length()]));
        return pieces.joinIntoString ({});
    }

    // Every text at its bound, the name at its 251 bytes with the record's number in front.
    juce::ValueTree record (int index, const juce::String& path) const
    {
        auto recordName = juce::String (index) + " " + name;
        while (recordName.getNumBytesAsUTF8() > 251)
            recordName = recordName.dropLastCharacters (1);
        return recordOf (
            recordName, path, notes, [this] (int) { return text; }, mostNumberedTags, mostOtherMetadataProperties);
    }

    const juce::String notes, text, name;
};

// Each library of records made by `make`, within the bounds a scan admits, is written by the
// library's writer and read back by its load, compared whole. Counted, when asked: the reader held
// one record at a time.
class LibraryAtItsBounds : public MetadataLibrary
{
protected:
    struct Case
    {
        const char* what;
        int records;
        std::function<juce::ValueTree (int)> make;
    };

    void expectReadBackWhole (const Case& c, bool countBytesHeld = false)
    {
        SCOPED_TRACE (c.what);
        library.getLibrary().removeAllChildren (nullptr);
        juce::ValueTree expected (LibraryIds::library);
        LibraryBudget budget;
        for (int i = 0; i < c.records; ++i)
        {
            auto record = c.make (i);
            ASSERT_TRUE (budget.take (record)) << i;
            expected.appendChild (record, nullptr);
        }
        // The library's save writes its records with saveCompressedTree.
        ASSERT_TRUE (saveCompressedTree (expected, libraryFile));

        ASSERT_TRUE (library.loadLibrary());
        EXPECT_TRUE (library.getLibrary().isEquivalentTo (expected));
        if (!countBytesHeld)
            return;

        juce::int64 largestRecord = 0;
        for (const auto& record : expected)
            largestRecord = juce::jmax (largestRecord, measureLibraryRecord (record));
        CompressedTreeReader reader (
            libraryFile, {largestLibraryFileBytes, largestLibraryRecordBytes, largestLibraryRecordCount, false});
        while (reader.skipNextChild())
        {
        }
        EXPECT_TRUE (reader.isComplete());
        EXPECT_EQ (reader.getLargestChildBytes(), largestRecord);
    }

    const juce::String path = factory.getChildFile ("Valid A.xml").getFullPathName();
};

// The most records; the library of 60,000 patches of 50 tags; one of the most tags and properties,
// each a letter (the most values and lookups for their bytes). The last two pass the 2^26 lookups
// a library file was once held to. Some fifteen seconds on a busy machine, most of it the
// framework's reader making 4 million properties: the sizes are the point.
TEST_F (LibraryAtItsBounds, TheMostRecordsAndTheMostTagsAreReadBackWhole)
{
    const Case cases[] = {
        {"the most records", mostLibraryRecords,
         [this] (int i)
         {
             return recordOf (
                 "Patch " + juce::String (i), path, {}, [i] (int t) { return "Tag " + juce::String ((i + t) % 40); }, 3,
                 0);
         }},
        {"60,000 of 50 tags", 60000,
         [this] (int i)
         {
             return recordOf (
                 "Tagged " + juce::String (i), path, "Notes.",
                 [i] (int t) { return "Tag " + juce::String ((i * 7 + t) % 900); }, 25, 0);
         }},
        {"the most tags and properties of a letter each", 10000,
         [this] (int i)
         {
             return recordOf (
                 juce::String (i), path, "n", [] (int) { return "x"; }, mostNumberedTags, mostOtherMetadataProperties);
         }},
    };
    for (const auto& c : cases)
        expectReadBackWhole (c);
}

// Records of every text at its bound and the most tags: in plain letters, in four-byte characters,
// in characters markup escapes, as one unbroken word. The reader holds one of some 300 KB at a time
// of a file of up to 60 MB.
TEST_F (LibraryAtItsBounds, RecordsOfTheLongestTextsAreReadBackWhole)
{
    for (const auto& alphabet :
         {juce::String ("Warm pad with slow filter. "), juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xbb"),
          juce::String ("&<>\"'\r\n\t"), juce::String ("x")})
    {
        const LongestTexts texts (alphabet);
        expectReadBackWhole ({"every text at its bound", 200, [&] (int i) { return texts.record (i, path); }}, true);
    }
}

// A library's property names are bounded: the patches of other programs may each bring names of
// their own, and past the bound a record keeps only the names the library knows (its patch file
// keeps them all). 130 patches of 32 names each, 4,160 in all, more than the library file's reader
// takes: the scan's library reads back, every patch in it.
TEST_F (MetadataLibrary, PatchesOfNamesOfTheirOwnLeaveALibraryThatReadsBack)
{
    const auto folder = folders.root.getChildFile ("Others");
    for (int p = 0; p < 130; ++p)
    {
        auto metadata = standardMetadata ("Other " + juce::String (p), "Theirs");
        for (int n = 0; n < mostOtherMetadataProperties; ++n)
            metadata << " own" << p << "x" << n << "=\"1\"";
        write (folder, "Other " + juce::String (p) + ".xml", metadata);
    }

    scan ({}, nullptr, {folder});
    ASSERT_EQ (library.getLibrary().getNumChildren(), 130);
    EXPECT_TRUE (library.findRecord ("Other 0").hasProperty ("own0x31"));
    EXPECT_FALSE (library.findRecord ("Other 129").hasProperty ("own129x0"));
    EXPECT_EQ (LibraryBudget (library.getLibrary()).getPropertyNames(), mostLibraryPropertyNames);

    library.getLibrary().removeAllChildren (nullptr);
    ASSERT_TRUE (library.loadLibrary());
    EXPECT_EQ (library.getLibrary().getNumChildren(), 130);
}

// What the library takes, table by table: a record beyond the most records, one that would pass
// the bytes, one larger than a record may be; a name past the bound taken out, the format's kept.
TEST (LibraryBudgetTest, ARecordFindsRoomOnlyWithinEveryBound)
{
    const auto small = [] (const juce::String& name)
    { return juce::ValueTree (LibraryIds::record).setProperty (PatchIds::name, name, nullptr); };
    const auto smallBytes = measureLibraryRecord (small ("a"));

    LibraryBudget almostFull (mostLibraryRecords - 1, 0);
    auto record = small ("a");
    EXPECT_TRUE (almostFull.take (record));
    EXPECT_FALSE (almostFull.take (record));
    EXPECT_EQ (almostFull.getRecords(), mostLibraryRecords);

    LibraryBudget nearlyBytes (0, mostLibraryBytes - smallBytes);
    EXPECT_TRUE (nearlyBytes.hasRoomFor (smallBytes));
    EXPECT_FALSE (nearlyBytes.hasRoomFor (smallBytes + 1));
    EXPECT_TRUE (LibraryBudget().hasRoomFor (mostLibraryRecordBytes));
    EXPECT_FALSE (LibraryBudget().hasRoomFor (mostLibraryRecordBytes + 1));

    LibraryBudget names;
    const int formatNames = names.getPropertyNames();
    for (int i = 0; names.getPropertyNames() < mostLibraryPropertyNames; ++i)
    {
        auto own = small ("n");
        own.setProperty ("own" + juce::String (i), 1, nullptr);
        ASSERT_TRUE (names.take (own));
    }
    auto late = small ("late");
    late.setProperty ("late", 1, nullptr).setProperty ("types63", "Bass", nullptr).setProperty ("own0", 2, nullptr);
    EXPECT_TRUE (names.take (late));
    EXPECT_FALSE (late.hasProperty ("late"));
    EXPECT_TRUE (late.hasProperty ("types63"));
    EXPECT_TRUE (late.hasProperty ("own0"));
    EXPECT_GT (formatNames, 2 * mostNumberedTags);
}

//==============================================================================
// A large scan reads its files on several threads. Its library and lists must be the serial
// scan's, entry for entry, whichever thread read which file: every kind of file a scan meets, with
// duplicate names spread so that the first of a name and its copies are read by different threads.
class MetadataLibraryScanConcurrency : public MetadataLibrary
{
protected:
    MetadataLibraryScanConcurrency()
    {
        juce::String savedParams = "<savedParams>";
        for (int i = 0; i < 12; ++i)
            savedParams << "<PARAM id=\"p" << i << "\" value=\"0.5\"/>";
        savedParams << "</savedParams>";

        for (int i = 0; i < 300; ++i)
        {
            const auto folder = (i % 3 == 0 ? user : factory).getChildFile ("Bank " + juce::String (i % 5));
            const auto stem = "File " + juce::String (i);
            switch (i % 8)
            {
            case 0:
                writeTextFile (folder.getChildFile (stem + ".xml"), "<patch><metadata");
                break;
            case 1:
                writeTextFile (folder.getChildFile (stem + ".xml"), savedParams);
                break;
            case 2:
                write (folder, stem + ".xml", standardMetadata ("Twin " + juce::String (i % 7), "Twins"));
                break;
            case 3:
                write (folder, stem + ".xml", standardMetadata ("No Collection " + juce::String (i), ""));
                break;
            case 4:
                writeTextFile (folder.getChildFile (stem + ".aupreset"), "not a preset");
                break;
            case 5:
                writeTextFile (folder.getChildFile (stem + ".xml"), "<patch><parameter_data/></patch>");
                break;
            default:
                write (folder, stem + ".xml",
                       standardMetadata ("Patch " + juce::String (i), "Bank " + juce::String (i % 5), "Bass,Mono,",
                                         "Dirty, ,Warm,"));
            }
        }
        library.setFileWildcard ("*.xml;*.aupreset");
    }

    struct Outcome
    {
        juce::String libraryText;
        juce::StringArray invalid, legacy, duplicates, workingList;
        double progress = 0.0;
    };

    Outcome scanWithThreads (int threads)
    {
        library.setScanThreadCount (threads);
        vorda::test::CountingTask task;
        scan (isAcceptablePresetFile, &task);
        return {library.getLibrary().toXmlString(),
                fileNames (library.getInvalidFiles()),
                fileNames (library.getLegacyFiles()),
                fileNames (library.getDuplicateFiles()),
                fileNames (workingList),
                task.getProgress()};
    }
};

TEST_F (MetadataLibraryScanConcurrency, AScanOnSeveralThreadsGivesTheSerialScansLibraryAndLists)
{
    const auto serial = scanWithThreads (1);
    // The fixture's own four patches, 74 patches of distinct names and the first of each of the 7
    // twin names; 38 legacy files; the other 31 twins and "Alpha Again" are duplicates.
    ASSERT_EQ (library.getLibrary().getNumChildren(), 4 + 74 + 7);
    ASSERT_EQ (serial.legacy.size(), 38);
    ASSERT_EQ (serial.duplicates.size(), 32);

    for (int round = 0; round < 3; ++round)
    {
        const auto parallel = scanWithThreads (4);
        EXPECT_EQ (parallel.libraryText, serial.libraryText);
        EXPECT_EQ (parallel.invalid, serial.invalid);
        EXPECT_EQ (parallel.legacy, serial.legacy);
        EXPECT_EQ (parallel.duplicates, serial.duplicates);
        EXPECT_EQ (parallel.workingList, serial.workingList);
        EXPECT_DOUBLE_EQ (parallel.progress, 1.0);
    }
}

TEST_F (MetadataLibraryScanConcurrency, AStopSeenByAnyReaderEndsTheScanAndChangesNothing)
{
    scanWithThreads (4);
    const auto before = library.getLibrary().toXmlString();
    write (user, "Late.xml", standardMetadata ("Late", "Mine"));

    for (const int filesBeforeStop : {0, 1, 57, 250})
    {
        vorda::test::CountingTask task (filesBeforeStop);
        scan (isAcceptablePresetFile, &task);
        EXPECT_EQ (library.getLibrary().toXmlString(), before) << filesBeforeStop;
        EXPECT_LT (task.getProgress(), 1.0) << filesBeforeStop;
        // Each reader asks once more before it leaves, and none reads on after the stop.
        EXPECT_LE (task.asked.load(), filesBeforeStop + 4) << filesBeforeStop;
    }
    EXPECT_EQ (namesOf (loadCompressedTree (libraryFile)), namesOf (library.getLibrary()));
}

// A rescan names each record of the library before it that it no longer lists, though its file is
// there, with why the file was not taken: rewritten into no patch, a pipe in its place, too large to
// read, a patch of an earlier version.
TEST_F (MetadataLibrary, ARescanNamesEachRecordItNoLongerListsWithWhyItsFileWasNotTaken)
{
    const juce::String cannotBeRead = "its file cannot be read (no permission, too large, or not a regular file).";
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> change;
        bool earlierVersion;
        juce::String why;
    };
    const Case cases[] = {
        {"rewritten into no patch", [] (const juce::File& file) { file.replaceWithText ("this is not XML"); }, false,
         "its file no longer holds a patch the library takes: Not XML, or more than a patch file may hold."},
        {"a pipe in its place",
         [] (const juce::File& file)
         {
             file.deleteFile();
             ::mkfifo (file.getFullPathName().toRawUTF8(), 0644);
         },
         false, cannotBeRead},
        {"too large to read",
         [] (const juce::File& file) { ::truncate (file.getFullPathName().toRawUTF8(), largestDataFileBytes + 1); },
         false, cannotBeRead},
        {"a patch of an earlier version",
         {},
         true,
         "its file holds a patch of an earlier version; a rescan offers to convert it."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = write (user, "Kept.xml", standardMetadata ("Kept", "Mine"));
        const std::vector<QVJuce_UPB_MDL_Manager::RecordPlace> earlier{{"Kept", file.getFullPathName()}};
        if (c.change)
            c.change (file);
        const auto accept = [&] (const juce::File& scanned) { return c.earlierVersion && scanned == file; };

        library.installScanResult (library.buildLibraryFromFolders (
            nullptr, {factory, user}, workingList, accept,
            QVJuce_UPB_MDL_Manager::RecordsOutsideFolders::keptWhileTheirFilesAreThere, &earlier));
        EXPECT_EQ (library.describeRecordsNoLongerListed(),
                   juce::StringArray ("\"Kept\" in " + MessageNames::quotedPath (file) + ": " + c.why));
        file.deleteFile();
    }
}

// Why a record is no longer listed follows what the scan found of its file, and nothing else: the
// library had no room for it, another file's patch of its name is listed, the rescan the musician
// asked for lists only the listed folders, or the scan did not find it.
TEST_F (MetadataLibrary, TheReasonARescanGivesForARecordFollowsWhatItFoundOfItsFile)
{
    using Mode = QVJuce_UPB_MDL_Manager::RecordsOutsideFolders;
    const auto inUser = write (user, "Kept.xml", standardMetadata ("Kept", "Mine"));
    const auto other = write (user, "Other.xml", standardMetadata ("Kept", "Mine"));
    const auto outside = write (folders.root.getChildFile ("Elsewhere"), "Kept.xml", standardMetadata ("Kept", "Mine"));
    struct Case
    {
        const char* what;
        juce::File file;
        Mode mode;
        std::function<void (QVJuce_UPB_MDL_Manager::ScanResult&)> found;
        juce::String why;
    };
    const Case cases[] = {
        {"no room", inUser, Mode::keptWhileTheirFilesAreThere,
         [&] (QVJuce_UPB_MDL_Manager::ScanResult& scan) { scan.leftOutFiles.add (inUser); },
         "the library has no room for it."},
        {"its name listed from another file", inUser, Mode::keptWhileTheirFilesAreThere,
         [&] (QVJuce_UPB_MDL_Manager::ScanResult& scan)
         { scan.library.appendChild (createLibraryRecord (readPatchFile (other), other.getFullPathName()), nullptr); },
         "the patch of that name in " + MessageNames::quotedPath (other) + " is listed in its place."},
        {"outside the listed folders, in a rescan the musician asked for",
         outside,
         Mode::dropped,
         {},
         "its folder is not one the library lists; add the folder in the directory menu to list it again."},
        {"not found",
         inUser,
         Mode::keptWhileTheirFilesAreThere,
         {},
         "the rescan did not find it in the folders the library lists."},
        {"not found in a listed folder, in a rescan the musician asked for",
         inUser,
         Mode::dropped,
         {},
         "the rescan did not find it in the folders the library lists."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QVJuce_UPB_MDL_Manager scanned (libraryFile, nullptr);
        QVJuce_UPB_MDL_Manager::ScanResult scan;
        scan.folders = {factory, user};
        scan.outsideRecords = c.mode;
        scan.earlierRecords = {{"Kept", c.file.getFullPathName()}};
        scan.listedPaths = {inUser.getFullPathName(), other.getFullPathName()};
        if (c.found)
            c.found (scan);
        scanned.installScanResult (std::move (scan));
        EXPECT_EQ (scanned.describeRecordsNoLongerListed(),
                   juce::StringArray ("\"Kept\" in " + MessageNames::quotedPath (c.file) + ": " + c.why));
    }
}

// Another program rewrote a listed patch's file to hold another listed patch (its name): the record
// is named for that taken name, with the file that keeps it, not as one the rescan did not find; and
// its file, the library's own, is no newcomer. Whichever file sorts first, asked for or not.
TEST_F (MetadataLibrary, ARecordWhoseFileNowHoldsAnotherListedPatchsNameIsNamedForThatName)
{
    using Mode = QVJuce_UPB_MDL_Manager::RecordsOutsideFolders;
    struct Case
    {
        const char* rewritten; // the file name of the record whose file now holds "Organ"
        Mode mode;
    };
    const Case cases[] = {
        {"Keys.xml", Mode::dropped},
        {"Zither.xml", Mode::keptWhileTheirFilesAreThere},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rewritten);
        const auto organ = write (user, "Organ.xml", standardMetadata ("Organ", "Mine"));
        const auto rewritten = write (user, c.rewritten, standardMetadata ("Keys", "Mine"));
        const std::vector<QVJuce_UPB_MDL_Manager::RecordPlace> earlier{{"Organ", organ.getFullPathName()},
                                                                       {"Keys", rewritten.getFullPathName()}};
        write (user, c.rewritten, standardMetadata ("Organ", "Downloads"));

        library.installScanResult (
            library.buildLibraryFromFolders (nullptr, {factory, user}, workingList, {}, c.mode, &earlier));
        EXPECT_EQ (library.findRecord ("Organ")[PatchIds::path].toString(), organ.getFullPathName());
        EXPECT_EQ (library.describeRecordsNoLongerListed(),
                   juce::StringArray ("\"Keys\" in " + MessageNames::quotedPath (rewritten) +
                                      ": its file now holds the patch \"Organ\", and the library already lists a "
                                      "patch of that name, in " +
                                      MessageNames::quotedPath (organ) +
                                      " (rename the patch in one of them to list both)."))
            << library.describeRecordsNoLongerListed().joinIntoString ("\n");
        for (const auto& file : library.getFilesLeftOutForTakenNames())
            EXPECT_NE (file.path, rewritten.getFullPathName()) << "a record's own file is no newcomer";
        organ.deleteFile();
        rewritten.deleteFile();
    }
}

// A rescan, asked for or not, keeps each name with the file that had it while that file still holds
// the patch: a file of the listed folders holding a patch of that name (a download "A Bell Copy.xml"
// of "My Bell"), whichever sorts first, is left out and named as a newcomer. Once the earlier file
// holds another patch, the newcomer takes the name.
TEST_F (MetadataLibrary, ARescanKeepsEachNameWithTheFileThatHadItAndNamesTheNewcomer)
{
    using Mode = QVJuce_UPB_MDL_Manager::RecordsOutsideFolders;
    struct Case
    {
        const char* download;
        Mode mode;
        bool ownFileHoldsAnotherPatch;
    };
    const Case cases[] = {
        {"A Bell Copy.xml", Mode::dropped, false},
        {"Z Bell Copy.xml", Mode::dropped, false},
        {"A Bell Copy.xml", Mode::keptWhileTheirFilesAreThere, false},
        {"A Bell Copy.xml", Mode::dropped, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.download) + (c.mode == Mode::dropped ? ", asked" : ", at a start") +
                      (c.ownFileHoldsAnotherPatch ? ", own file rewritten" : ""));
        const auto own = write (user, "My Bell.xml", standardMetadata ("My Bell", "Mine"));
        const std::vector<QVJuce_UPB_MDL_Manager::RecordPlace> earlier{{"My Bell", own.getFullPathName()}};
        const auto download = write (user, c.download, standardMetadata ("My Bell", "Downloads"));
        if (c.ownFileHoldsAnotherPatch)
            write (user, "My Bell.xml", standardMetadata ("Other Bell", "Mine"));

        library.installScanResult (
            library.buildLibraryFromFolders (nullptr, {factory, user}, workingList, {}, c.mode, &earlier));
        const auto kept = c.ownFileHoldsAnotherPatch ? download : own;
        EXPECT_EQ (library.findRecord ("My Bell")[PatchIds::path].toString(), kept.getFullPathName());
        // (The folders' own duplicate, "Alpha Again.xml", is a newcomer too.)
        std::vector<QVJuce_UPB_MDL_Manager::NameTakenFile> newcomers;
        for (const auto& file : library.getFilesLeftOutForTakenNames())
            if (file.name == "My Bell")
                newcomers.push_back (file);
        if (c.ownFileHoldsAnotherPatch)
            EXPECT_TRUE (newcomers.empty());
        else
        {
            ASSERT_EQ (newcomers.size(), 1u);
            EXPECT_EQ (newcomers[0].name, "My Bell");
            EXPECT_EQ (newcomers[0].path, download.getFullPathName());
            EXPECT_TRUE (library.getDuplicateFiles().contains (download));
        }
        own.deleteFile();
        download.deleteFile();
    }
}
} // namespace

namespace
{
// A name that left the list with its file keeps its place before the file the library listed under
// it since (a download) and before any newcomer: here the musician's "Pad" in "Mine" left the list
// in a rescan of User alone, the download "A Pad.xml" took the name, and "0 Pad.xml", read first,
// came after. With "Mine" listed again, "Pad" is the musician's file's; where that file holds
// another patch by then, the download keeps the name, never the newcomer read before it. The name
// is forgotten once its file is listed again, or gone.
TEST_F (MetadataLibrary, ANameThatLeftTheListGoesBackToItsFileBeforeTheDownloadAndAnyNewcomer)
{
    const auto mine = folders.root.getChildFile ("Mine");
    for (const bool ownHoldsAnotherPatch : {false, true})
    {
        SCOPED_TRACE (ownHoldsAnotherPatch ? "the musician's file holds another patch by then" : "as it was");
        ASSERT_TRUE (libraryFile.deleteFile());
        const auto own = write (mine, "Pad.xml", standardMetadata ("Pad", "Mine"));
        scan ({}, nullptr, {user, mine});
        const auto download = write (user, "A Pad.xml", standardMetadata ("Pad", "Downloads"));
        scan ({}, nullptr, {user});
        ASSERT_EQ (library.findRecord ("Pad")[PatchIds::path].toString(), download.getFullPathName());
        ASSERT_EQ (library.getNamesLeftTheList().getEntries().size(), 1u);

        const auto newcomer = write (user, "0 Pad.xml", standardMetadata ("Pad", "Downloads"));
        if (ownHoldsAnotherPatch)
            write (mine, "Pad.xml", standardMetadata ("Pad Renamed", "Mine"));
        scan ({}, nullptr, {user, mine});

        const auto kept = ownHoldsAnotherPatch ? download : own;
        EXPECT_EQ (library.findRecord ("Pad")[PatchIds::path].toString(), kept.getFullPathName());
        EXPECT_TRUE (library.getDuplicateFiles().contains (newcomer));
        EXPECT_EQ (library.getDuplicateFiles().contains (download), !ownHoldsAnotherPatch);
        EXPECT_TRUE (library.getNamesLeftTheList().isEmpty()) << "listed again, it needs no remembering";
        for (const auto& file : {own, download, newcomer})
            ASSERT_TRUE (file.deleteFile());
    }

    // A name whose file is gone is forgotten.
    write (mine, "Pad.xml", standardMetadata ("Pad", "Mine"));
    scan ({}, nullptr, {user, mine});
    scan ({}, nullptr, {user});
    ASSERT_FALSE (library.getNamesLeftTheList().isEmpty());
    ASSERT_TRUE (mine.deleteRecursively());
    scan ({}, nullptr, {user});
    EXPECT_TRUE (library.getNamesLeftTheList().isEmpty());
    EXPECT_TRUE (readLibraryFile (libraryFile)[LibraryIds::namesLeft].isVoid());
}

// A file, still there, whose path takes exactly `bytes` bytes.
juce::File fileOfPathBytes (const juce::File& folder, int bytes)
{
    auto path = folder.getFullPathName();
    while (bytes - path.length() - 1 > 250)
        path << "/" << juce::String::repeatedString ("d", 199);
    return writeTextFile (
        juce::File (path + "/" + juce::String::repeatedString ("o", bytes - path.length() - 5) + ".xml"), "kept");
}

// At the bounds of the remembered names, those kept are the ones the memory is for (a name another
// file has now) and the newest: the musician's "Pad" that this rescan takes off the list, with a
// download listed under its name now, is kept over the oldest name (at the most names, and at the
// most bytes where the older names are other files' too); so is a remembered "Pad" over a newer name
// no file has. Adding the folder, as the report advises, then gives "Pad" back.
TEST_F (MetadataLibrary, AtTheBoundsTheRememberedNamesKeptAreTheOnesStillNeededAndTheNewest)
{
    const auto mine = folders.root.getChildFile ("Mine"), elsewhere = folders.root.getChildFile ("Elsewhere");
    // The file of the oldest names: one that stays where it is, at a path short enough for the most
    // names and their paths to fit the most bytes wherever the temporary folder lies (a file below
    // it may take more than the 131 bytes a name and its path may then have).
    const juce::File old ("/dev/null");
    // Older names of other patches, listed, of 2 KB each with their file's path.
    constexpr int takenNames = NamesLeftTheList::mostTextBytes / 2048;
    const auto takenFile = fileOfPathBytes (folders.root.getChildFile ("Deep"), 1808);
    const auto takenName = [] (int i)
    { return juce::String (i).paddedLeft ('0', 2) + juce::String::repeatedString ("x", 238); };
    for (int i = 0; i < takenNames; ++i)
        write (user, "Taken " + juce::String (i) + ".xml", standardMetadata (takenName (i), "Downloads"));

    struct Case
    {
        const char* what;
        bool padLeavesNow;    // else "Solo" leaves now, and "Pad" was remembered, the oldest, before
        bool olderNamesTaken; // the older names are those of listed patches, at the most bytes
    };
    const Case cases[] = {
        {"the name this rescan takes off, over the oldest", true, false},
        {"the name this rescan takes off, over the oldest another file has too", true, true},
        {"a remembered name another file has now, over a newer one no file has", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const auto& folder : {mine, elsewhere})
            ASSERT_TRUE (folder.deleteRecursively());
        ASSERT_TRUE (libraryFile.deleteFile());
        const auto padFolder = c.padLeavesNow ? mine : elsewhere;
        const auto pad = write (padFolder, "Pad.xml", standardMetadata ("Pad", "Mine"));
        if (!c.padLeavesNow)
            write (mine, "Solo.xml", standardMetadata ("Solo", "Mine"));
        scan ({}, nullptr, {factory, user, mine});
        const auto download = write (user, "A Pad.xml", standardMetadata ("Pad", "Downloads"));

        // The library file remembers as many names as it keeps, the oldest last.
        NamesLeftTheList remembered;
        const int olderNames = c.olderNamesTaken ? takenNames : NamesLeftTheList::mostNames - (c.padLeavesNow ? 0 : 1);
        const auto olderName = [&] (int i) { return c.olderNamesTaken ? takenName (i) : "Old " + juce::String (i); };
        for (int i = 0; i < olderNames; ++i)
            ASSERT_TRUE (remembered.add (olderName (i), (c.olderNamesTaken ? takenFile : old).getFullPathName()));
        if (!c.padLeavesNow)
            ASSERT_TRUE (remembered.add ("Pad", pad.getFullPathName()));
        auto stored = readLibraryFile (libraryFile);
        stored.setProperty (LibraryIds::namesLeft, remembered.toVar(), nullptr);
        ASSERT_TRUE (saveCompressedTree (stored, libraryFile));

        scan ({}, nullptr, {factory, user});
        ASSERT_EQ (library.findRecord ("Pad")[PatchIds::path].toString(), download.getFullPathName());
        const auto& kept = library.getNamesLeftTheList();
        EXPECT_TRUE (kept.contains ("Pad"));
        EXPECT_EQ (kept.contains ("Solo"), !c.padLeavesNow);
        EXPECT_TRUE (kept.contains (olderName (0)));
        EXPECT_FALSE (kept.contains (olderName (olderNames - 1))) << "the oldest makes room";
        EXPECT_EQ (library.getNamesNotRemembered(), 1);
        EXPECT_EQ (kept.boundReached(),
                   c.olderNamesTaken ? NamesLeftTheList::Bound::bytes : NamesLeftTheList::Bound::names);

        scan ({}, nullptr, {factory, user, padFolder});
        EXPECT_EQ (library.findRecord ("Pad")[PatchIds::path].toString(), pad.getFullPathName())
            << "the name is back with the musician's file";
        ASSERT_TRUE (download.deleteFile());
    }
}
} // namespace
