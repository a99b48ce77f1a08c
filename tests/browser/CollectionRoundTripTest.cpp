// A collection taken from one profile to a fresh one through the collection panels' own export and
// import jobs: what one profile's library lists and exports, the other's import takes whole; what
// cannot come back is said, with its reason, where it is met.
#include "browser/QVJuce_UPB_ImpExp_Collection.h"

#include "BrowserTestRig.h"
#include "editor/EditorShellRig.h"
#include "patches/CompressedTreeStream.h"
#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/PatchFileName.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"

namespace
{
using vorda::test::patchText;
using vorda::test::standardMetadata;
using vorda::test::writeTextFile;

// A profile as a musician has one: its patch folders, library and collection panel.
struct Profile
{
    Profile() { rig.user.createDirectory(); }

    // The job and its completion have run (each job is bounded: a quarter of an hour is far beyond
    // the slowest disk's).
    bool waitForTheJobs()
    {
        const auto idle = [this]
        {
            return !panel.exportTask.isThreadRunning() && !panel.exportTask.isTimerRunning() &&
                   !panel.importTask.isThreadRunning() && !panel.importTask.isTimerRunning();
        };
        const auto giveUp = juce::Time::getMillisecondCounter() + 15 * 60 * 1000;
        while (!idle() && juce::Time::getMillisecondCounter() < giveUp)
            vorda::test::runMessageLoop (20);
        vorda::test::runMessageLoop (20);
        return idle();
    }

    // Exports the collection as the user does: "Export" on its row, the name the dialogue proposes
    // kept. The file written, when the export wrote one.
    juce::File exportCollection (const juce::String& collection)
    {
        panel.selectedCollection = collection;
        panel.exportCollection (true);
        if (choosers.dialogues.empty())
            return {};
        const auto proposed = choosers.dialogues.back()->request.startFolder;
        choosers.answer (proposed);
        EXPECT_TRUE (waitForTheJobs());
        return collectionFileFor (proposed, panel.fileExtension);
    }

    // Imports the file as the user does; the summary's title and message, the summary dismissed.
    std::pair<juce::String, juce::String> importCollection (const juce::File& file)
    {
        panel.importFrom (file);
        EXPECT_TRUE (waitForTheJobs());
        auto* summary = rig.openAlert();
        if (summary == nullptr)
            return {};
        std::pair<juce::String, juce::String> shown{summary->getTitle(), summary->getMessage()};
        rig.answer (0);
        return shown;
    }

    // The user folder the import writes into: the profile's own, or one in memory where there is
    // such a file system (an import syncs each file it writes to the disk, twice, which thousands of
    // patches make the most of a test's time).
    void importIntoMemory()
    {
        const juce::File memory ("/dev/shm");
        if (!memory.isDirectory())
            return;
        memoryFolder = std::make_unique<juce::TemporaryFile> (memory.getChildFile ("vorda-import"));
        userFolder = memoryFolder->getFile();
        ASSERT_TRUE (userFolder.createDirectory());
        rig.manager->setDirectoryList ({rig.factory, userFolder});
    }
    ~Profile()
    {
        rig.owner.alerts.clear();
        if (memoryFolder != nullptr)
            userFolder.deleteRecursively();
    }

    juce::Array<juce::File> userPatchFiles() const
    {
        return userFolder.findChildFiles (juce::File::findFiles, false, "*.xml");
    }

    vorda::test::BrowserTestRig rig{{}};
    juce::File userFolder = rig.user;
    std::unique_ptr<juce::TemporaryFile> memoryFolder;
    vorda::test::FakeChoosers choosers;
    QVJuce_UPB_ImpExp_Collection panel{*rig.manager, rig.owner.alerts, choosers};
};

// A patch of the collection as the program's own writer spells it.
juce::ValueTree patchIn (const juce::String& name, const juce::String& collection)
{
    auto patch = juce::ValueTree::fromXml (patchText (standardMetadata (name), "<PARAM id=\"level\" value=\"0.5\"/>"));
    patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::collection, collection, nullptr);
    return patch;
}

juce::File writePatchFile (const juce::File& file, const juce::ValueTree& patch)
{
    return writeTextFile (file, createPatchFileText (patch));
}

// Whatever a patch's collection holds, a library that lists it exports it under the file name the
// dialogue proposes, and a fresh profile imports it whole under that collection: names no one could
// type as a new collection ("/", a tab, a leading dot, "..", names of more bytes than a file name
// takes), the rows the Collection column keeps for itself, and spaces around a name.
TEST (CollectionRoundTrip, EveryCollectionALibraryListsComesBackWholeFromItsExport)
{
    const juce::String emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9");
    const juce::StringArray collections{"Plain Coll", "Pads/Strings", "Warm\tPads",
                                        ".Hidden",    "a..b",         juce::String::repeatedString ("x", 248) + emoji,
                                        "Two\nLines", "Init",         "all",
                                        " Far Pads "};
    ASSERT_EQ (collections[5].getNumBytesAsUTF8(), 252u);

    for (const auto& collection : collections)
    {
        SCOPED_TRACE (collection.quoted());
        Profile source;
        const auto patch = patchIn ("One", collection);
        writePatchFile (source.rig.user.getChildFile ("One.xml"), patch);
        source.rig.manager->rescanDirectories (nullptr);
        const auto record = source.rig.library().findRecord ("One");
        ASSERT_TRUE (record.isValid()) << "the library lists it";
        ASSERT_EQ (record[PatchIds::collection].toString(), collection);

        const auto exported = source.exportCollection (collection);
        ASSERT_EQ (source.rig.openAlert(), nullptr) << source.rig.openAlert()->getMessage();
        ASSERT_TRUE (exported.existsAsFile());

        Profile fresh;
        const auto [title, message] = fresh.importCollection (exported);
        EXPECT_EQ (title, "SUCCESS");
        EXPECT_EQ (message, "Imported 1 patch.\n");
        ASSERT_EQ (fresh.userPatchFiles().size(), 1);
        EXPECT_TRUE (readPatchFile (fresh.rig.user.getChildFile ("One.xml")).isEquivalentTo (patch));
        fresh.rig.manager->rescanDirectories (nullptr);
        EXPECT_EQ (fresh.rig.library().findRecord ("One")[PatchIds::collection].toString(), collection);
    }
}

// Whatever a patch's name holds, a library that lists it exports it, and a fresh profile imports it
// whole under a name its file can have: names no one could type ("/", "\\", a tab, a line break, a
// leading dot, ".."), names of the most bytes, and names two patches of the file come to share once
// tidied, which the import numbers as it numbers any names alike, within a file name's bytes.
TEST (CollectionRoundTrip, EveryPatchNameALibraryListsComesBackFromItsExportUnderAFileName)
{
    const juce::String emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9");
    const auto longName = "/" + juce::String::repeatedString ("x", 246) + emoji;
    const auto longest = juce::String::repeatedString ("x", 250);
    ASSERT_EQ (static_cast<int> (longName.getNumBytesAsUTF8()), longestPatchNameBytes);
    struct Case
    {
        juce::StringArray names;
        juce::StringArray imported;
    };
    const Case cases[] = {
        {{"Plain One"}, {"Plain One"}},
        {{"Pads/Strings"}, {"Pads Strings"}},
        {{"Back\\Slash"}, {"Back Slash"}},
        {{"Warm\tPads"}, {"Warm Pads"}},
        {{"Two\nLines"}, {"Two Lines"}},
        {{".Hidden"}, {"Hidden"}},
        {{".."}, {"Imported Patch"}},
        {{longName}, {juce::String::repeatedString ("x", 246) + emoji}},
        // The patch whose name a file can have keeps it; those tidied into it take the next numbers.
        {{"\tX", "X"}, {"X (1)", "X"}},
        {{"Pads / Strings", "Pads\\Strings", "Pads Strings"}, {"Pads Strings (1)", "Pads Strings (2)", "Pads Strings"}},
        {{longest + "/", longest}, {juce::String::repeatedString ("x", 247) + " (1)", longest}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.names.joinIntoString ("|").quoted());
        Profile source;
        std::vector<juce::ValueTree> patches;
        for (int i = 0; i < c.names.size(); ++i)
        {
            patches.push_back (patchIn (c.names[i], "Pads"));
            patches.back()
                .getChildWithName (PatchIds::metadata)
                .setProperty (PatchIds::notes, "Patch " + juce::String (i), nullptr);
            writePatchFile (source.rig.user.getChildFile ("Patch " + juce::String (i) + ".xml"), patches.back());
        }
        source.rig.manager->rescanDirectories (nullptr);
        for (const auto& name : c.names)
            ASSERT_TRUE (source.rig.library().findRecord (name).isValid()) << "the library lists " << name;

        const auto exported = source.exportCollection ("Pads");
        ASSERT_EQ (source.rig.openAlert(), nullptr) << source.rig.openAlert()->getMessage();
        ASSERT_TRUE (exported.existsAsFile());

        Profile fresh;
        const auto [title, message] = fresh.importCollection (exported);
        EXPECT_EQ (title, "SUCCESS") << message;
        // Each patch that came in under another name is named, with the name it took (its number
        // shown however long the name).
        juce::StringArray renamed;
        for (int i = 0; i < c.names.size(); ++i)
            if (c.imported[i] != c.names[i])
                renamed.add (MessageNames::quoted (c.names[i]) + " as " +
                             MessageNames::quotedWithItsEnd (c.imported[i]));
        const auto counted = [] (int count) { return juce::String (count) + (count == 1 ? " patch" : " patches"); };
        EXPECT_EQ (message,
                   "Imported " + counted (c.names.size()) + ".\n" +
                       (renamed.isEmpty() ? juce::String()
                                          : counted (renamed.size()) + (renamed.size() == 1 ? " was" : " were") +
                                                " imported under another name:\n" + renamed.joinIntoString ("\n")));
        ASSERT_EQ (fresh.userPatchFiles().size(), c.names.size());
        fresh.rig.manager->rescanDirectories (nullptr);
        for (int i = 0; i < c.names.size(); ++i)
        {
            const auto file = fresh.rig.user.getChildFile (c.imported[i] + ".xml");
            auto expected = patches[static_cast<size_t> (i)].createCopy();
            expected.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, c.imported[i], nullptr);
            EXPECT_TRUE (readPatchFile (file).isEquivalentTo (expected)) << c.imported[i];
            EXPECT_EQ (fresh.rig.library().findRecord (c.imported[i])[PatchIds::path].toString(),
                       file.getFullPathName());
        }
    }
}

// A patch the library knows under the name the import would give it is a duplicate, as one it knows
// under the name the file gives it: a collection imported once, then renamed, comes back no second
// time.
TEST (CollectionRoundTrip, APatchTheLibraryKnowsUnderItsTidiedNameIsADuplicate)
{
    Profile fresh;
    writePatchFile (fresh.rig.user.getChildFile ("Pads Strings.xml"), patchIn ("Pads Strings", "Renamed"));
    writePatchFile (fresh.rig.user.getChildFile ("Old.xml"), patchIn ("Warm/Pads", "Renamed"));
    fresh.rig.manager->rescanDirectories (nullptr);
    juce::ValueTree collection (CollectionFileIds::collection);
    collection.setProperty (CollectionFileIds::name, "Brought", nullptr);
    collection.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);
    for (const auto* name : {"Pads/Strings", "Warm/Pads", "New"})
        collection.appendChild (patchIn (name, "Brought"), nullptr);
    const auto file = fresh.rig.folders.root.getChildFile ("Desktop/Brought.tvrdCol");
    ASSERT_TRUE (saveCompressedTree (collection, file));

    const auto [title, message] = fresh.importCollection (file);

    EXPECT_EQ (title, "SUCCESS");
    EXPECT_EQ (message, "Imported 1 patch.\n0 invalid patches found.\n2 duplicate patches found.\nInvalid and "
                        "Duplicate patches have not been imported.");
    EXPECT_EQ (fresh.userPatchFiles().size(), 3);
}

// What the import refuses, its summary says patch by patch with the reason, not as a fault of the
// user folder.
TEST (CollectionRoundTrip, TheImportSummaryNamesEachRefusedPatchsReason)
{
    Profile fresh;
    juce::ValueTree collection (CollectionFileIds::collection);
    collection.setProperty (CollectionFileIds::name, "Brought", nullptr);
    collection.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);
    collection.appendChild (patchIn ("Long One", juce::String::repeatedString ("c", longestPatchText + 1)), nullptr);
    auto wordy = patchIn ("Wordy", "Fine");
    wordy.getChildWithName (PatchIds::metadata)
        .setProperty (PatchIds::notes, juce::String::repeatedString ("n", longestPatchNotes + 1), nullptr);
    collection.appendChild (wordy, nullptr);
    const auto file = fresh.rig.folders.root.getChildFile ("Desktop/Brought.tvrdCol");
    ASSERT_TRUE (saveCompressedTree (collection, file));

    const auto [title, message] = fresh.importCollection (file);

    EXPECT_EQ (title, "WARNING");
    EXPECT_EQ (message, "No patches were imported.\n2 patches were not imported:\n"
                        "\"Long One\": The patch's collection holds more than 256 characters.\n"
                        "\"Wordy\": The patch's notes hold more than 32,768 characters.");
    EXPECT_TRUE (fresh.userPatchFiles().isEmpty());
}

// Collections whose names hold dots, or letters of several bytes, export under the name the
// dialogue proposes (the collection's own, the extension added, within a file name's bytes) and come
// back whole where collections of the names the dots' parts would give exist already.
TEST (CollectionRoundTrip, ACollectionExportsUnderTheNameTheDialogueProposes)
{
    const auto twoByteLetters = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 140);
    struct Case
    {
        juce::String collection;
        juce::String fileName;
    };
    const Case cases[] = {
        {"ALL.x", "ALL.x"},
        {"Pads.Strings", "Pads.Strings"},
        {twoByteLetters, twoByteLetters.substring (0, 123)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.collection.quoted());
        Profile source;
        const auto patch = patchIn ("One", c.collection);
        writePatchFile (source.rig.user.getChildFile ("One.xml"), patch);
        source.rig.manager->rescanDirectories (nullptr);

        const auto exported = source.exportCollection (c.collection);
        ASSERT_EQ (source.rig.openAlert(), nullptr) << source.rig.openAlert()->getMessage();
        EXPECT_EQ (source.choosers.dialogues.back()->request.startFolder.getFileName(), c.fileName + ".tvrdCol");
        EXPECT_EQ (exported.getFileName(), c.fileName + ".tvrdCol");
        ASSERT_TRUE (exported.existsAsFile());
        EXPECT_EQ (loadCompressedTree (exported)[CollectionFileIds::name].toString(), c.fileName);

        Profile fresh;
        for (const auto* held : {"ALL", "Pads"})
            writePatchFile (fresh.rig.user.getChildFile (juce::String (held) + ".xml"), patchIn (held, held));
        fresh.rig.manager->rescanDirectories (nullptr);
        const auto [title, message] = fresh.importCollection (exported);
        EXPECT_EQ (title, "SUCCESS") << message;
        EXPECT_TRUE (readPatchFile (fresh.rig.user.getChildFile ("One.xml")).isEquivalentTo (patch));
    }
}

// Collection "a..b" of P and Q, exported under the name the dialogue proposes ("a.b"): a profile
// whose own "a..b" holds R refuses the file, and its "a..b" still lists R alone; a profile holding a
// collection "a.b" takes the file whole, into "a..b".
TEST (CollectionRoundTrip, AnImportJoinsNoCollectionTheProfileHasWhateverTheFileIsCalled)
{
    Profile source;
    for (const auto* name : {"P", "Q"})
        writePatchFile (source.rig.user.getChildFile (juce::String (name) + ".xml"), patchIn (name, "a..b"));
    source.rig.manager->rescanDirectories (nullptr);
    const auto exported = source.exportCollection ("a..b");
    ASSERT_EQ (exported.getFileName(), "a.b.tvrdCol");

    const auto profileHolding = [] (Profile& profile, const juce::String& collection)
    {
        writePatchFile (profile.rig.user.getChildFile ("R.xml"), patchIn ("R", collection));
        profile.rig.manager->rescanDirectories (nullptr);
    };
    Profile sameCollection;
    profileHolding (sameCollection, "a..b");
    const auto [title, message] = sameCollection.importCollection (exported);
    EXPECT_EQ (title, "WARNING");
    EXPECT_EQ (message, "A collection already exists with the name: \"a..b\"\nTo avoid overwriting patches, please "
                        "rename or remove the existing collection and try importing again.");
    sameCollection.rig.manager->rescanDirectories (nullptr);
    EXPECT_EQ (collectCollectionPatchNames (sameCollection.rig.library(), "a..b"), juce::StringArray ({"R"}));

    Profile fileNamedCollection;
    profileHolding (fileNamedCollection, "a.b");
    const auto [otherTitle, otherMessage] = fileNamedCollection.importCollection (exported);
    EXPECT_EQ (otherTitle, "SUCCESS");
    EXPECT_EQ (otherMessage, "Imported 2 patches.\n");
}

// A patch file changed after the library listed it: one that no longer reads, or that an import
// would refuse, is left out of the export and named with its reason; what the export wrote comes
// back whole.
TEST (CollectionRoundTrip, AFileChangedSinceTheScanIsLeftOutOfTheExportWithItsReason)
{
    Profile source;
    for (const auto* name : {"Kept", "Garbled", "Wordy", "Unnamed"})
        writePatchFile (source.rig.user.getChildFile (juce::String (name) + ".xml"), patchIn (name, "Pads"));
    source.rig.manager->rescanDirectories (nullptr);
    ASSERT_EQ (source.rig.library().getLibrary().getNumChildren(), 4);

    writeTextFile (source.rig.user.getChildFile ("Garbled.xml"), "<patch><metadata");
    auto wordy = patchIn ("Wordy", "Pads");
    wordy.getChildWithName (PatchIds::metadata)
        .setProperty (PatchIds::notes, juce::String::repeatedString ("n", longestPatchNotes + 1), nullptr);
    writePatchFile (source.rig.user.getChildFile ("Wordy.xml"), wordy);
    auto unnamed = patchIn ("Unnamed", "Pads");
    unnamed.getChildWithName (PatchIds::metadata).removeProperty (PatchIds::author, nullptr);
    writePatchFile (source.rig.user.getChildFile ("Unnamed.xml"), unnamed);

    const auto exported = source.exportCollection ("Pads");
    ASSERT_TRUE (exported.existsAsFile());
    auto* said = source.rig.openAlert();
    ASSERT_NE (said, nullptr);
    EXPECT_EQ (said->getTitle(), "WARNING");
    EXPECT_EQ (said->getMessage(),
               "Exported 1 patch. These 3 patches were left out:\n"
               "\"Garbled\": \"Garbled.xml\" cannot be loaded: it is not XML, or holds more than a patch file may "
               "(deeper nesting, more elements, attributes or names).\n"
               "\"Unnamed\": \"Unnamed.xml\" cannot be exported: its collection, its parameters or an entry every "
               "patch has is missing.\n"
               "\"Wordy\": \"Wordy.xml\" cannot be loaded: the patch's notes hold more than 32,768 characters.");
    source.rig.answer (0);

    Profile fresh;
    const auto [title, message] = fresh.importCollection (exported);
    EXPECT_EQ (title, "SUCCESS");
    EXPECT_EQ (message, "Imported 1 patch.\n");
    ASSERT_EQ (fresh.userPatchFiles().size(), 1);
    EXPECT_EQ (fresh.userPatchFiles()[0].getFileName(), "Kept.xml");
}
// The export's bounds, exactly: 20,000 patches, and patch files of 1 GB together, are written by the
// export job and come back whole through the import job; a byte more is refused before anything is
// written. The records share one patch file each, so that neither case costs a gigabyte of disk.
TEST (CollectionRoundTrip, ACollectionExactlyAtTheExportsBoundsIsWrittenAndImportedWhole)
{
    constexpr int largestPatchFiles = static_cast<int> (largestExportedPatchFileBytes / largestDataFileBytes);
    static_assert (largestPatchFiles * largestDataFileBytes == largestExportedPatchFileBytes);
    struct Records
    {
        int count;
        const char* fileName;
    };
    struct Case
    {
        const char* what;
        std::vector<Records> records;
        const char* refusal;
    };
    const Case cases[] = {
        {"the most patches", {{largestExportedPatchCount, "Small.xml"}}, nullptr},
        {"patch files of the most bytes", {{largestPatchFiles, "Largest.xml"}}, nullptr},
        {"a byte more",
         {{largestPatchFiles, "Largest.xml"}, {1, "One byte.xml"}},
         "The collection holds 257 patches in 1025 MB of patch files.\nOne collection file takes at most 20000 "
         "patches in 1024 MB: nothing was written."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Profile source;
        // The files' own records stand in another collection: the records made below are the
        // collection's.
        writePatchFile (source.rig.user.getChildFile ("Small.xml"), patchIn ("Small", "Files"));
        // A patch file of the most bytes a patch file may hold, padded by a comment no reader keeps.
        const auto text = createPatchFileText (patchIn ("Largest", "Files"));
        const auto end = text.lastIndexOf ("</patch>");
        const auto padding = static_cast<int> (largestDataFileBytes - text.getNumBytesAsUTF8()) - 7;
        const auto largest = text.substring (0, end) + "<!--" + juce::String::repeatedString ("x", padding) + "-->" +
                             text.substring (end);
        ASSERT_EQ (largest.getNumBytesAsUTF8(), static_cast<size_t> (largestDataFileBytes));
        ASSERT_TRUE (source.rig.user.getChildFile ("Largest.xml")
                         .replaceWithData (largest.toRawUTF8(), largest.getNumBytesAsUTF8()));
        writeTextFile (source.rig.user.getChildFile ("One byte.xml"), "x");
        source.rig.manager->rescanDirectories (nullptr);

        int records = 0;
        for (const auto& group : c.records)
            for (int i = 0; i < group.count; ++i, ++records)
                source.rig.library().getLibrary().appendChild (
                    vorda::test::libraryRecord ("Bound " + juce::String (records), "Bound", {}, {}, {})
                        .setProperty (PatchIds::path, source.rig.user.getChildFile (group.fileName).getFullPathName(),
                                      nullptr),
                    nullptr);
        ASSERT_TRUE (source.rig.library().saveLibrary());

        const auto exported = source.exportCollection ("Bound");
        if (c.refusal != nullptr)
        {
            auto* said = source.rig.openAlert();
            ASSERT_NE (said, nullptr);
            EXPECT_TRUE (said->getMessage().startsWith (c.refusal)) << said->getMessage();
            EXPECT_FALSE (exported.exists());
            continue;
        }
        ASSERT_EQ (source.rig.openAlert(), nullptr) << source.rig.openAlert()->getMessage();
        ASSERT_TRUE (exported.existsAsFile());

        Profile fresh;
        fresh.importIntoMemory();
        const auto [title, message] = fresh.importCollection (exported);
        const juce::String original0 = juce::File (c.records[0].fileName).getFileNameWithoutExtension();
        EXPECT_EQ (title, "SUCCESS");
        // Every patch after the first comes in numbered: the file names them all alike.
        EXPECT_EQ (message, "Imported " + juce::String (records) + " patches.\n" + juce::String (records - 1) +
                                " patches were imported under another name:\n\"" + original0 + "\" as \"" + original0 +
                                " (1)\"\n\"" + original0 + "\" as \"" + original0 + " (2)\"\n\"" + original0 +
                                "\" as \"" + original0 + " (3)\"\n\"" + original0 + "\" as \"" + original0 +
                                " (4)\"\n\"" + original0 + "\" as \"" + original0 + " (5)\"\n... and " +
                                juce::String (records - 6) + " more.");
        const auto written = fresh.userPatchFiles();
        ASSERT_EQ (written.size(), records);
        const auto original = readPatchFile (source.rig.user.getChildFile (c.records[0].fileName));
        for (int i = 0; i < records; i += 997)
        {
            auto patch = readPatchFile (written[i]);
            patch.getChildWithName (PatchIds::metadata)
                .setProperty (PatchIds::name, original.getChildWithName (PatchIds::metadata)[PatchIds::name], nullptr);
            EXPECT_TRUE (patch.isEquivalentTo (original)) << written[i].getFileName();
        }
    }
}

// The import takes a file of exactly as many patches as its bound whole; one patch more is refused
// before anything is written, saying why. (The files are made as the program's own writer makes a
// collection: patches of the collection, one after another.)
TEST (CollectionRoundTrip, ACollectionFileAtTheImportsBoundIsImportedWholeAndOneMoreIsRefusedWithItsReason)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto writeFileOf = [&folder] (int patches)
    {
        const auto file = folder.getFile().getChildFile ("Bound " + juce::String (patches) + ".tvrdCol");
        CompressedTreeWriter writer (file);
        for (int i = 0; i < patches; ++i)
            EXPECT_TRUE (writer.addChild (patchIn ("Bound " + juce::String (i), "Bound")));
        juce::ValueTree root (CollectionFileIds::collection);
        root.setProperty (CollectionFileIds::name, "Bound", nullptr);
        root.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);
        EXPECT_TRUE (writer.finish (root));
        return file;
    };

    {
        Profile fresh;
        fresh.importIntoMemory();
        const auto [title, message] = fresh.importCollection (writeFileOf (largestImportedPatchCount + 1));
        EXPECT_EQ (title, "WARNING");
        EXPECT_EQ (message, "The imported file holds more than 40,000 patches, more than one import takes. Nothing "
                            "was imported.");
        EXPECT_TRUE (fresh.userPatchFiles().isEmpty());
    }

    Profile fresh;
    fresh.importIntoMemory();
    const auto [title, message] = fresh.importCollection (writeFileOf (largestImportedPatchCount));
    EXPECT_EQ (title, "SUCCESS");
    EXPECT_EQ (message, "Imported 40000 patches.\n");
    const auto written = fresh.userPatchFiles();
    ASSERT_EQ (written.size(), largestImportedPatchCount);
    for (int i = 0; i < written.size(); i += 3989)
        EXPECT_EQ (readPatchFile (written[i]).getChildWithName (PatchIds::metadata)[PatchIds::collection].toString(),
                   "Bound")
            << written[i].getFileName();
}
} // namespace
