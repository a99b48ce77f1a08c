#include "browser/CollectionFiles.h"

#include "BrowserTestRig.h"
#include "patches/BinaryTreeWriter.h"
#include "patches/CompressedTreeStream.h"
#include "patches/FolderScheme.h"
#include "patches/LibraryBounds.h"
#include "patches/MessageNames.h"
#include "patches/PatchFolders.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/ValueTreeBinaryCheck.h"
#include "patches/XdgTrash.h"
#include "patches/XmlDepthCheck.h"
#include "support/CaseNames.h"
#include "support/CollidingTexts.h"
#include "support/SmallFileSystem.h"

namespace
{
using vorda::test::patchText;
using vorda::test::standardMetadata;
using vorda::test::writeTextFile;

const juce::String someParameters =
    "<PARAM id=\"voice1vcfcutoff\" value=\"1234.5\"/><PARAM id=\"DelayMix\" value=\"0.25\"/>";

// A library with a collection "Pads" of three patches and one "Leads" patch, and an empty user folder.
class CollectionFilesTest : public ::testing::Test
{
protected:
    CollectionFilesTest()
    {
        for (const auto* name : {"Warm Pad", "Glass Pad", "Dark Pad"})
            writeTextFile (rig.factory.getChildFile (juce::String (name) + ".xml"),
                           patchText (standardMetadata (name, "Pads", "Pad,Keys,", "Warm,Airy,"), someParameters));
        writeTextFile (rig.factory.getChildFile ("Lead.xml"), patchText (standardMetadata ("Lead", "Leads")));
        rig.user.createDirectory();
        rig.manager->rescanDirectories (nullptr);
    }

    // A collection file holding the given patch trees under the given root properties.
    juce::File writeCollection (const juce::String& fileName, const juce::StringArray& patchXml,
                                const juce::String& collectionName = "Imported",
                                const juce::String& instrument = "Vorda",
                                const juce::Identifier& type = CollectionFileIds::collection)
    {
        juce::Array<juce::ValueTree> patches;
        for (const auto& text : patchXml)
            patches.add (juce::ValueTree::fromXml (text));
        return writeCollectionOf (fileName, patches, collectionName, instrument, type);
    }

    juce::File writeCollectionOf (const juce::String& fileName, const juce::Array<juce::ValueTree>& patches,
                                  const juce::String& collectionName = "Imported",
                                  const juce::String& instrument = "Vorda",
                                  const juce::Identifier& type = CollectionFileIds::collection)
    {
        juce::ValueTree tree (type);
        tree.setProperty (CollectionFileIds::name, collectionName, nullptr);
        tree.setProperty (CollectionFileIds::instrument, instrument, nullptr);
        for (const auto& patch : patches)
            tree.appendChild (patch, nullptr);
        const auto file = rig.folders.root.getChildFile ("Desktop/" + fileName);
        EXPECT_TRUE (saveCompressedTree (tree, file));
        return file;
    }

    juce::Array<juce::File> userFiles() const { return rig.user.findChildFiles (juce::File::findFiles, true, "*"); }

    vorda::test::BrowserTestRig rig{{}};
};

TEST_F (CollectionFilesTest, TheExtensionAndTheBaseNameComeFromTheCodeAndTheFileNameAlone)
{
    EXPECT_EQ (makeCollectionFileExtension(), ".tvrdCol");

    struct Case
    {
        const char* chosen;
        const char* baseName;
        const char* written;
    };
    for (const auto& c : {Case{"/home/user/Desktop/Pads", "Pads", "/home/user/Desktop/Pads.tvrdCol"},
                          Case{"/home/user/Desktop/Pads.tvrdCol", "Pads", "/home/user/Desktop/Pads.tvrdCol"},
                          Case{"/backup/MyPads.xml", "MyPads", "/backup/MyPads.tvrdCol"},
                          Case{"/backup/.hidden", ".hidden", "/backup/.hidden.tvrdCol"},
                          // A backslash is an ordinary character of a Linux file name.
                          Case{"/backup/A\\B.xml", "A\\B", "/backup/A\\B.tvrdCol"},
                          Case{"/backup/Pads.Strings.tvrdCol", "Pads.Strings", "/backup/Pads.Strings.tvrdCol"}})
    {
        SCOPED_TRACE (c.chosen);
        EXPECT_EQ (collectionBaseName (juce::File (c.chosen)), c.baseName);
        EXPECT_EQ (collectionFileFor (juce::File (c.chosen), ".tvrdCol").getFullPathName(), c.written);
    }
    // The name the export's dialogue proposed is kept whole, the extension or not.
    EXPECT_EQ (collectionBaseName (juce::File ("/home/user/Desktop/ALL.x"), "ALL.x"), "ALL.x");
    EXPECT_EQ (collectionFileFor (juce::File ("/home/user/Desktop/ALL.x"), ".tvrdCol", "ALL.x").getFileName(),
               "ALL.x.tvrdCol");
}

TEST_F (CollectionFilesTest, AnExportedCollectionImportsAsTheSamePatches)
{
    const auto exported = collectionFileFor (rig.folders.root.getChildFile ("Desktop/MyPads.xml"), ".tvrdCol");
    const auto files = collectCollectionFiles (rig.library(), "Pads");
    ASSERT_EQ (files.size(), 3);
    ASSERT_TRUE (writeCollectionFile (files, exported).written);

    const auto tree = loadCompressedTree (exported);
    EXPECT_TRUE (tree.hasType (CollectionFileIds::collection));
    EXPECT_EQ (tree[CollectionFileIds::name].toString(), "MyPads");
    EXPECT_EQ (tree[CollectionFileIds::instrument].toString(), "Vorda");
    EXPECT_EQ (tree.getNumChildren(), 3);

    // A second library without those patches takes them all, unchanged.
    vorda::test::BrowserTestRig other{{}};
    other.user.createDirectory();
    const auto outcome = importCollectionFile (exported, other.library(), other.user);
    EXPECT_EQ (outcome.errorCode, -1);
    EXPECT_EQ (outcome.imported, 3);
    EXPECT_EQ (outcome.failed, 0);
    for (const auto& original : files)
    {
        const auto copy = readPatchFile (other.user.getChildFile (original.getFileName()));
        EXPECT_TRUE (copy.isEquivalentTo (readPatchFile (original))) << original.getFileName();
    }
    EXPECT_EQ (describeImportSummary (outcome).title, "SUCCESS");
    EXPECT_EQ (describeImportSummary (outcome).message, "Imported 3 patches.\n");
}

TEST_F (CollectionFilesTest, ARefusedFileShowsItsErrorAndWritesNothing)
{
    const auto garbage = writeTextFile (rig.folders.root.getChildFile ("Desktop/garbage.tvrdCol"), "not a tree");
    const auto patch = patchText (standardMetadata ("New One", "Imported"));
    struct Case
    {
        juce::File file;
        juce::File userFolder;
        int code;
        juce::String message;
    };
    const Case cases[] = {
        {writeCollection ("other.tvrdCol", {patch}, "Imported", "Other Synth"), rig.user, 0,
         "The imported file belongs to a different instrument: Other Synth"},
        {garbage, rig.user, 1, "The imported file is corrupted and cannot be read."},
        {writeCollection ("type.tvrdCol", {patch}, "Imported", "Vorda", "SOMETHING_ELSE"), rig.user, 1,
         "The imported file is corrupted and cannot be read."},
        {writeCollection ("nouser.tvrdCol", {patch}), rig.folders.root.getChildFile ("Missing"), 2,
         "Could not place the imported patches in User Directory.\nPlease add a valid User Directory location "
         "and re-attempt the import."},
        {writeCollection ("exists.tvrdCol", {patchText (standardMetadata ("New One", "Pads"))}), rig.user, 3,
         "A collection already exists with the name: \"Pads\"\nTo avoid overwriting patches, please rename or remove "
         "the existing collection and try importing again."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        const auto outcome = importCollectionFile (c.file, rig.library(), c.userFolder);
        EXPECT_EQ (outcome.errorCode, c.code);
        EXPECT_EQ (describeImportError (outcome), c.message);
        EXPECT_TRUE (userFiles().isEmpty());
    }
}

// An import asks about the collections its patches would join, never about what the file is called:
// a file whose new patches belong to a collection the library has is refused, named as it may be; a
// file named like one of the library's collections imports patches of another. A patch the library
// has already joins nothing, nor does one saved without a collection ("Init").
TEST_F (CollectionFilesTest, AnImportIsRefusedForTheCollectionsItsPatchesWouldJoinNotForTheFilesName)
{
    writeTextFile (rig.factory.getChildFile ("Init.xml"), patchText (standardMetadata ("Init", "Init")));
    rig.manager->rescanDirectories (nullptr);
    const auto patchesIn = [] (const juce::StringArray& collections)
    {
        juce::StringArray patches;
        for (const auto& collection : collections)
            patches.add (patchText (standardMetadata ("New in " + collection, collection)));
        return patches;
    };
    const juce::String advice = "\nTo avoid overwriting patches, please rename or remove the existing ";
    struct Case
    {
        const char* what;
        juce::String fileName;
        juce::StringArray patches;
        int code;
        juce::String message;
    };
    const Case cases[] = {
        {"a collection the library has, the file named otherwise", "Pad", patchesIn ({"Pads", "Pads"}), 3,
         "A collection already exists with the name: \"Pads\"" + advice + "collection and try importing again."},
        {"several, among others", "Mixed", patchesIn ({"Fresh", "Leads", "Pads", "Leads"}), 3,
         "Collections already exist with the names: \"Leads\", \"Pads\"" + advice +
             "collections and try importing again."},
        {"the file named like a collection the library has", "Pads", patchesIn ({"Fresh", "Fresh"}), -1, {}},
        {"patches the library has already", "Mine", {patchText (standardMetadata ("Warm Pad", "Pads"))}, -1, {}},
        {"patches saved without a collection", "Blank", patchesIn ({"Init"}), -1, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.user.deleteRecursively();
        rig.user.createDirectory();
        const auto outcome =
            importCollectionFile (writeCollection ("in.tvrdCol", c.patches, c.fileName), rig.library(), rig.user);
        EXPECT_EQ (outcome.errorCode, c.code);
        if (c.code >= 0)
        {
            EXPECT_EQ (describeImportError (outcome), c.message);
            EXPECT_TRUE (userFiles().isEmpty());
        }
        else
        {
            EXPECT_EQ (outcome.imported + outcome.duplicates, c.patches.size());
        }
    }
}

TEST_F (CollectionFilesTest, NamesInsideTheFileNeverBecomePathsOutsideTheUserFolder)
{
    const auto file = writeCollection ("evil.tvrdCol", {patchText (standardMetadata ("../Escape", "Imported")),
                                                        patchText (standardMetadata ("/tmp/Absolute", "Imported")),
                                                        patchText (standardMetadata ("..", "Imported")),
                                                        patchText (standardMetadata ("Fine", "Imported"))});
    const auto outcome = importCollectionFile (file, rig.library(), rig.user);

    // Each is written inside the folder, under a name its file can have.
    EXPECT_EQ (outcome.imported, 4);
    EXPECT_EQ (outcome.failed, 0);
    EXPECT_FALSE (rig.user.getParentDirectory().getChildFile ("Escape.xml").exists());
    juce::StringArray written;
    for (const auto& userFile : userFiles())
        written.add (userFile.getFileName());
    written.sort (false);
    EXPECT_EQ (written.joinIntoString ("|"), "Escape.xml|Fine.xml|Imported Patch.xml|tmp Absolute.xml");
    EXPECT_EQ (describeImportSummary (outcome).title, "SUCCESS");
}

TEST_F (CollectionFilesTest, PatchesOfOneNameTakeFreeNamesAndNothingIsOverwritten)
{
    // A user patch the library has not seen yet (written since the last scan).
    const auto unscanned =
        writeTextFile (rig.user.getChildFile ("Bell.xml"), patchText (standardMetadata ("Bell", "Mine")));
    const auto before = unscanned.loadFileAsString();

    const auto file = writeCollection (
        "twins.tvrdCol", {patchText (standardMetadata ("Twin", "Imported"), "<PARAM id=\"a\" value=\"1\"/>"),
                          patchText (standardMetadata ("Twin", "Imported"), "<PARAM id=\"a\" value=\"2\"/>"),
                          patchText (standardMetadata ("Bell", "Imported")),
                          patchText (standardMetadata ("Lead", "Imported")), // the library has it: a duplicate
                          "<patch><metadata name=\"Broken\"/></patch>"});
    const auto outcome = importCollectionFile (file, rig.library(), rig.user);

    EXPECT_EQ (outcome.imported, 3);
    EXPECT_EQ (outcome.duplicates, 1);
    EXPECT_EQ (outcome.invalid, 1);
    EXPECT_EQ (unscanned.loadFileAsString(), before);

    const auto first = readPatchFile (rig.user.getChildFile ("Twin.xml"));
    const auto second = readPatchFile (rig.user.getChildFile ("Twin (1).xml"));
    EXPECT_EQ (first.getChildWithName (PatchIds::parameterData).getChild (0)[PatchIds::value].toString(), "1");
    EXPECT_EQ (second.getChildWithName (PatchIds::parameterData).getChild (0)[PatchIds::value].toString(), "2");
    EXPECT_EQ (second.getChildWithName (PatchIds::metadata)[PatchIds::name].toString(), "Twin (1)");
    EXPECT_EQ (readPatchFile (rig.user.getChildFile ("Bell (1).xml"))
                   .getChildWithName (PatchIds::metadata)[PatchIds::name]
                   .toString(),
               "Bell (1)");
    EXPECT_EQ (describeImportSummary (outcome).message,
               "Imported 3 patches.\n1 invalid patch found.\n1 duplicate patch found.\nInvalid and Duplicate "
               "patches have not been imported.\n2 patches were imported under another name:\n\"Twin\" as \"Twin "
               "(1)\"\n\"Bell\" as \"Bell (1)\"");
}

TEST_F (CollectionFilesTest, AFailedWriteIsCountedAsFailedNeverAsImported)
{
    const auto file = writeCollection ("one.tvrdCol", {patchText (standardMetadata ("Solo", "Imported"))});
    // A folder nothing can be created in, even with every permission.
    const auto outcome = importCollectionFile (file, rig.library(), juce::File ("/proc/self"));

    EXPECT_EQ (outcome.errorCode, -1);
    EXPECT_EQ (outcome.imported, 0);
    EXPECT_EQ (outcome.failed, 1);
    EXPECT_EQ (describeImportSummary (outcome).title, "WARNING");
    EXPECT_TRUE (describeImportSummary (outcome).message.startsWith ("No patches were imported.\n"))
        << "valid patches were found; none could be written";
}

// A disk that refuses an import's patch or an export's file: the message says why, in the system's
// words, and nothing counts as written.
struct RefusingDiskCase
{
    const char* situation;
    bool exporting;
    bool readOnly; // else full to the last block
    const char* reason;
};

class RefusingDisk : public CollectionFilesTest, public ::testing::WithParamInterface<RefusingDiskCase>
{
};

TEST_P (RefusingDisk, SaysWhyTheWriteFailed)
{
    const auto& c = GetParam();
    const auto file = writeCollection ("one.tvrdCol", {patchText (standardMetadata ("Solo", "Imported"))});
    vorda::test::SmallFileSystem disk (rig.folders.root.getChildFile ("Small"));
    ASSERT_TRUE (disk.isMounted()) << "a tmpfs stands for the refusing disk: the tests run as root";
    ASSERT_TRUE (c.readOnly ? disk.makeReadOnly() : disk.fillLeaving (0));

    if (c.exporting)
    {
        const auto target = disk.getFolder().getChildFile ("Pads.tvrdCol");
        const auto outcome = writeCollectionFile (gatherCollectionExport (rig.library(), "Pads"), target);
        EXPECT_FALSE (outcome.written);
        EXPECT_EQ (describeFailedExport (outcome, target), "The collection could not be written to " +
                                                               MessageNames::quotedPath (target) + ": " + c.reason +
                                                               ".");
        return;
    }

    const auto outcome = importCollectionFile (file, rig.library(), disk.getFolder());
    EXPECT_EQ (outcome.imported, 0);
    ASSERT_EQ (outcome.failures.size(), 1);
    EXPECT_EQ (outcome.failures[0].reason, "The patch could not be written to " +
                                               MessageNames::quotedPath (disk.getFolder().getChildFile ("Solo.xml")) +
                                               ": " + c.reason + ".");
    EXPECT_TRUE (describeImportSummary (outcome).message.contains (c.reason));
}

INSTANTIATE_TEST_SUITE_P (
    CollectionFilesTest, RefusingDisk,
    ::testing::Values (
        RefusingDiskCase{"import onto a full disk", false, false, "the disk is full"},
        RefusingDiskCase{"import onto a read-only file system", false, true, "its file system is read-only"},
        RefusingDiskCase{"export onto a full disk", true, false, "the disk is full"},
        RefusingDiskCase{"export onto a read-only file system", true, true, "its file system is read-only"}),
    [] (const auto& testInfo) { return vorda::test::caseNameOf (testInfo.param.situation); });

TEST_F (CollectionFilesTest, AnExportOfVanishedFilesHoldsNoPatchAndADeleteTrashesTheCollection)
{
    auto names = collectCollectionPatchNames (rig.library(), "Pads");
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({"Dark Pad", "Glass Pad", "Warm Pad"}));

    ASSERT_TRUE (rig.library().deletePatches (collectCollectionPatchNames (rig.library(), "Pads")).wasOk());
    EXPECT_FALSE (rig.factory.getChildFile ("Warm Pad.xml").exists());
    EXPECT_EQ (rig.library().getLibrary().getNumChildren(), 1);
    EXPECT_TRUE (XdgTrash::getTrashFolder().getChildFile ("files/Warm Pad.xml").existsAsFile());

    const auto exported = rig.folders.root.getChildFile ("Desktop/Empty.tvrdCol");
    ASSERT_TRUE (writeCollectionFile (collectCollectionFiles (rig.library(), "Pads"), exported).written);
    const auto tree = loadCompressedTree (exported);
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_EQ (tree[CollectionFileIds::name].toString(), "Empty");
}

// A file of many patches of one name: each takes the next free " (n)" (the search goes on from the
// last one found, not from " (1)" every time), and no more than the limit are written.
TEST_F (CollectionFilesTest, ManyPatchesOfOneNameTakeTheNextFreeNamesUpToTheLimit)
{
    juce::StringArray patches;
    for (int i = 0; i < 15; ++i)
        patches.add (patchText (standardMetadata ("Same", "Imported")));
    const auto file = writeCollection ("same.tvrdCol", patches);
    // A file of the folder holds one of the names already.
    writeTextFile (rig.user.getChildFile ("Same (3).xml"), patchText (standardMetadata ("Mine", "Mine")));

    const auto outcome = importCollectionFile (file, rig.library(), rig.user, 10);

    EXPECT_EQ (outcome.imported, 10);
    EXPECT_EQ (outcome.beyondLimit, 5);
    EXPECT_EQ (outcome.failed, 0);
    for (const auto* name : {"Same", "Same (1)", "Same (2)", "Same (4)", "Same (10)"})
        EXPECT_EQ (readPatchFile (rig.user.getChildFile (juce::String (name) + ".xml"))
                       .getChildWithName (PatchIds::metadata)[PatchIds::name]
                       .toString(),
                   name);
    EXPECT_FALSE (rig.user.getChildFile ("Same (11).xml").exists());
    EXPECT_EQ (userFiles().size(), 11);

    const auto summary = describeImportSummary (outcome);
    EXPECT_EQ (summary.title, "WARNING");
    EXPECT_TRUE (summary.message.contains ("One import takes at most 10 patches: the other 5 patches of the file were "
                                           "not imported."))
        << summary.message;
}

// Each base name goes on from the last number it gave: one name tried for each patch written and one
// for each name found in the way, whatever the order of the names in the file. Counted, as a search
// from " (1)" again, or a number not moved on after a name was taken, gives the same files at many
// times the work.
TEST_F (CollectionFilesTest, EachBaseNameGoesOnFromItsLastNumber)
{
    struct Case
    {
        const char* what;
        juce::StringArray names;
        juce::StringArray inTheWay;
        int namesTried;
        juce::StringArray written;
    };
    const Case cases[] = {
        {"one name",
         {"Same", "Same", "Same", "Same", "Same"},
         {"Same (2)"},
         6,
         {"Same", "Same (1)", "Same (3)", "Same (4)", "Same (5)"}},
        {"two names in turn",
         {"A", "B", "A", "B", "A", "B"},
         {"B"},
         7,
         {"A", "A (1)", "A (2)", "B (1)", "B (2)", "B (3)"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.user.deleteRecursively();
        rig.user.createDirectory();
        for (const auto& name : c.inTheWay)
            writeTextFile (rig.user.getChildFile (name + ".xml"), "not a patch");

        juce::StringArray patches;
        for (const auto& name : c.names)
            patches.add (patchText (standardMetadata (name, "Imported")));
        const auto outcome = importCollectionFile (writeCollection ("names.tvrdCol", patches), rig.library(), rig.user);

        EXPECT_EQ (outcome.imported, c.names.size());
        EXPECT_EQ (outcome.namesTried, c.namesTried);
        for (const auto& name : c.written)
            EXPECT_EQ (readPatchFile (rig.user.getChildFile (name + ".xml"))
                           .getChildWithName (PatchIds::metadata)[PatchIds::name]
                           .toString(),
                       name);
    }
}

// A patch of every text at its bound, of characters repeated from `alphabet`: the name and the
// collection at a file name's 251 bytes (with the patch's number in front of the name), notes of
// 32,768 characters, every other text, 64 types, 64 timbres and 32 properties of another program's
// of 256 characters each, and a few parameters.
juce::ValueTree patchOfLongestTexts (int index, const juce::String& alphabet)
{
    const auto repeat = [&alphabet] (int characters)
    {
        juce::StringArray pieces;
        for (int i = 0; i < characters; ++i)
            pieces.add (juce::String::charToString (alphabet[i % alphabet.length()]));
        return pieces.joinIntoString ({});
    };
    const auto fileName = [&repeat] (const juce::String& start)
    {
        auto name = start + repeat (251).removeCharacters ("\r\n\t");
        while (name.getNumBytesAsUTF8() > 251)
            name = name.dropLastCharacters (1);
        return name;
    };
    const auto text = repeat (longestPatchText);
    juce::StringArray tags;
    for (int i = 0; i < mostNumberedTags; ++i)
        tags.add (text);

    auto patch = createEmptyPatchTree();
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    metadata.setProperty (PatchIds::name, fileName (juce::String (index) + " "), nullptr);
    metadata.setProperty (PatchIds::collection, fileName ("C "), nullptr);
    metadata.setProperty (PatchIds::notes, repeat (longestPatchNotes), nullptr);
    for (const auto* property : {&PatchIds::author, &PatchIds::category, &PatchIds::instrument, &PatchIds::macroLabel1,
                                 &PatchIds::macroLabel2, &PatchIds::macroLabel3, &PatchIds::macroLabel4})
        metadata.setProperty (*property, text, nullptr);
    metadata.setProperty (PatchIds::types, tags.joinIntoString (",") + ",", nullptr);
    metadata.setProperty (PatchIds::timbres, tags.joinIntoString (",") + ",", nullptr);
    for (int i = 0; i < mostOtherMetadataProperties; ++i)
        metadata.setProperty ("other" + juce::String (i), text, nullptr);
    for (int i = 0; i < 3; ++i)
        patch.getChildWithName (PatchIds::parameterData)
            .appendChild (juce::ValueTree (PatchIds::param)
                              .setProperty (PatchIds::id, "p" + juce::String (i), nullptr)
                              .setProperty (PatchIds::value, "0.5", nullptr),
                          nullptr);
    return patch;
}

// Collections at the bounds an export writes, by the export's writer and read back by the import's
// reader, compared whole: the most patches (small ones: their number is the point), and patches of
// every text at its bound in plain letters, in four-byte characters, in characters markup escapes
// and as one unbroken word. Counted: the reader held one patch at a time.
TEST_F (CollectionFilesTest, ACollectionAtItsBoundsIsReadBackWhole)
{
    struct Case
    {
        const char* what;
        int patches;
        std::function<juce::ValueTree (int)> make;
    };
    const auto small = [] (int i)
    {
        return juce::ValueTree::fromXml (
            patchText (standardMetadata ("Small " + juce::String (i), "Many"), someParameters));
    };
    const auto longest = [] (const juce::String& alphabet)
    { return [alphabet] (int i) { return patchOfLongestTexts (i, alphabet); }; };
    const Case cases[] = {
        {"the most patches", largestExportedPatchCount, small},
        {"every text at its bound, plain letters", 4, longest ("Warm pad with slow filter. ")},
        {"every text at its bound, four-byte characters", 4,
         longest (juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xbb"))},
        {"every text at its bound, characters markup escapes", 4, longest ("&<>\"'\r\n\t")},
        {"every text at its bound, one unbroken word", 4, longest ("x")},
    };

    const auto file = rig.folders.root.getChildFile ("Desktop/Bounds.tvrdCol");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree root (CollectionFileIds::collection);
        root.setProperty (CollectionFileIds::name, "Bounds", nullptr);
        root.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);
        juce::int64 largestPatch = 0;
        {
            CompressedTreeWriter writer (file);
            for (int i = 0; i < c.patches; ++i)
            {
                const auto patch = c.make (i);
                largestPatch = juce::jmax (largestPatch, measureLibraryRecord (patch));
                ASSERT_TRUE (writer.addChild (patch));
            }
            ASSERT_TRUE (writer.finish (root));
        }

        CompressedTreeReader reader (file, collectionFileBounds());
        EXPECT_TRUE (reader.getRoot().isEquivalentTo (root));
        ASSERT_EQ (reader.getChildCount(), c.patches);
        for (int i = 0; i < c.patches; ++i)
            ASSERT_TRUE (reader.readNextChild().isEquivalentTo (c.make (i))) << i;
        EXPECT_TRUE (reader.isComplete());
        EXPECT_EQ (reader.getLargestChildBytes(), largestPatch);
    }
}

// The summary names every refused patch with its reason, up to a hundred, each cut short however
// long its name or path; past them the rest are counted.
TEST (ImportSummary, ListsTheRefusedPatchesCutShortUpToAHundredAndCountsTheRest)
{
    CollectionImport outcome;
    outcome.imported = 1;
    outcome.failed = 103;
    const auto longName = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xd0\x96")), 250);
    for (int i = 0; i < outcome.failed; ++i)
        outcome.failures.add ({longName + juce::String (i), "The patch could not be written."});

    const auto lines = juce::StringArray::fromLines (describeImportSummary (outcome).message);
    const auto first = lines.indexOf ("103 patches were not imported:");
    ASSERT_GE (first, 0) << describeImportSummary (outcome).message;
    for (int i = 1; i <= 100; ++i)
    {
        EXPECT_TRUE (lines[first + i].startsWith ("\"" + longName.substring (0, 20))) << lines[first + i];
        EXPECT_TRUE (lines[first + i].endsWith ("\": The patch could not be written.")) << "the reason shows";
        EXPECT_LE (lines[first + i].length(), 200) << "line " << i;
    }
    EXPECT_EQ (lines[first + 101], "... and 3 more.");
}

// However long a name, the line of a patch imported under another name shows the number it took,
// and a long reason shows whole, the name before it cut further to leave it room.
TEST (ImportSummary, ARenamedLongNameShowsItsNumberAndALongReasonShowsWhole)
{
    const auto longName = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 125);
    CollectionImport outcome;
    outcome.imported = 2;
    outcome.renamed.add ({longName, longName.dropLastCharacters (2) + " (1)"});
    outcome.failed = 1;
    const auto reason = "The patch could not be written to \"/home/musician/" +
                        juce::String::repeatedString ("long folder/", 5) +
                        "Warm Pad.xml\": no space is left on the device.";
    outcome.failures.add ({longName, reason});

    const auto lines = juce::StringArray::fromLines (describeImportSummary (outcome).message);
    const auto renamed = lines.indexOf ("1 patch was imported under another name:");
    ASSERT_GE (renamed, 0) << describeImportSummary (outcome).message;
    EXPECT_TRUE (lines[renamed + 1].startsWith ("\"" + longName.substring (0, 20))) << lines[renamed + 1];
    EXPECT_TRUE (lines[renamed + 1].endsWith (" (1)\"")) << lines[renamed + 1];

    const auto refused = lines.indexOf ("1 patch was not imported:");
    ASSERT_GE (refused, 0);
    EXPECT_TRUE (lines[refused + 1].startsWith ("\"" + longName.substring (0, MessageNames::shortestCutName - 1)))
        << lines[refused + 1];
    EXPECT_TRUE (lines[refused + 1].endsWith ("\": " + reason)) << lines[refused + 1];
    EXPECT_LE (lines[refused + 1].length(), 200);
}

// Every count the import's summary gives agrees with its noun and its verb, for one patch and for
// several.
TEST (ImportSummary, EachCountAgreesWithItsNounForOneAndForSeveral)
{
    struct Case
    {
        int count;
        juce::String said;
    };
    const Case cases[] = {
        {1, "Imported 1 patch.\n1 invalid patch found.\n1 duplicate patch found.\nInvalid and Duplicate patches have "
            "not been imported.\n1 patch was imported under another name:\n\"Pad\" as \"Pad (1)\"\n1 patch was not "
            "imported.\n" +
                LibraryBudget::describeBounds() +
                "\nThe other 1 patch of the file was not imported.\nOne import takes at most 1 patch: the other 1 "
                "patch of the file was not imported.\nTo import it, rename the imported collection and import the "
                "file again."},
        {2, "Imported 2 patches.\n2 invalid patches found.\n2 duplicate patches found.\nInvalid and Duplicate "
            "patches have not been imported.\n2 patches were imported under another name:\n\"Pad\" as \"Pad "
            "(1)\"\n\"Pad\" as \"Pad (1)\"\n2 patches were not imported.\n" +
                LibraryBudget::describeBounds() +
                "\nThe other 2 patches of the file were not imported.\nOne import takes at most 2 patches: the other "
                "2 patches of the file were not imported.\nTo import them, rename the imported collection and import "
                "the file again."},
    };
    for (const auto& c : cases)
    {
        CollectionImport outcome;
        outcome.imported = outcome.invalid = outcome.duplicates = outcome.failed = c.count;
        outcome.beyondLibrary = outcome.beyondLimit = c.count;
        for (int i = 0; i < c.count; ++i)
            outcome.renamed.add ({"Pad", "Pad (1)"});
        EXPECT_EQ (describeImportSummary (outcome).message, c.said) << c.count;
    }
}

// The export's messages count the patches it wrote and those it left out, and a collection too large
// for one file, each count agreeing with its noun, for one patch and for several.
TEST_F (CollectionFilesTest, EachCountOfAnExportAgreesWithItsNounForOneAndForSeveral)
{
    struct Case
    {
        int exported, leftOut;
        const char* said;
    };
    const Case cases[] = {
        {1, 1, "Exported 1 patch. This patch was left out:\n\"Pad 0\": gone"},
        {2, 2, "Exported 2 patches. These 2 patches were left out:\n\"Pad 0\": gone\n\"Pad 1\": gone"},
    };
    for (const auto& c : cases)
    {
        CollectionExport outcome;
        outcome.written = true;
        outcome.exported = c.exported;
        for (int i = 0; i < c.leftOut; ++i)
            outcome.leftOut.add ({"Pad " + juce::String (i), "gone"});
        EXPECT_EQ (describeCollectionExport (outcome), c.said);
    }

    // One patch file past the bytes one collection file takes (a sparse file: nothing is read).
    const auto huge = rig.folders.root.getChildFile ("Huge.xml");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (largestExportedPatchFileBytes));
        ASSERT_TRUE (out.writeByte ('x'));
    }
    const auto tooLarge = checkCollectionExport ({huge});
    ASSERT_TRUE (tooLarge.failed());
    EXPECT_TRUE (tooLarge.getErrorMessage().startsWith ("The collection holds 1 patch in 1025 MB of patch files.\n"))
        << tooLarge.getErrorMessage();
}

// Names another program gave its patches (line breaks, a quote near the start, hundreds of letters)
// are each shown on one line, cut short before the reason that follows them; a line ending in a
// long reason is cut too.
TEST_F (CollectionFilesTest, TheSummaryShowsEachNameOnOneLineBeforeItsReason)
{
    const auto deep = juce::String::repeatedString ("\n", 40) + "Deep";
    const auto quoted = "a\"" + juce::String::repeatedString ("b", 200);
    juce::Array<juce::ValueTree> patches;
    for (int copy = 0; copy < 2; ++copy)
        patches.add (juce::ValueTree::fromXml (patchText (standardMetadata ("Named", "Imported"))));
    patches.getReference (0).getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, deep, nullptr);
    patches.getReference (1).getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, quoted, nullptr);
    const auto file = writeCollectionOf ("strange.tvrdCol", patches);

    // A folder nothing can be created in, even with every permission.
    auto outcome = importCollectionFile (file, rig.library(), juce::File ("/proc/self"));
    outcome.failures.add ({"Plain", "The patch could not be written to \"/" +
                                        juce::String::repeatedString ("long folder/", 40) + "Plain.xml\"."});
    outcome.failed = outcome.failures.size();

    const auto lines = juce::StringArray::fromLines (describeImportSummary (outcome).message);
    ASSERT_EQ (lines.size(), 5) << describeImportSummary (outcome).message;
    EXPECT_EQ (lines[1], "3 patches were not imported:");
    EXPECT_TRUE (lines[2].startsWith ("\"" + juce::String::repeatedString (" ", 40) +
                                      "Deep\": The patch could not "
                                      "be written to"))
        << lines[2];
    EXPECT_TRUE (lines[3].startsWith ("\"a\"bbb")) << lines[3];
    EXPECT_TRUE (lines[3].contains ("\": The patch could not be written to")) << "the reason shows: " << lines[3];
    for (const auto& line : lines)
        EXPECT_LE (line.length(), 200) << line;
}

TEST_F (CollectionFilesTest, AnImportIntoAFullLibraryWritesNothingAndSaysWhy)
{
    auto& records = rig.library().getLibrary();
    for (int i = records.getNumChildren(); i < mostLibraryRecords; ++i)
        records.appendChild (vorda::test::libraryRecord (juce::String (i), "Full", {}, {}, {}), nullptr);
    const auto file = writeCollection ("late.tvrdCol", {patchText (standardMetadata ("Late One", "Imported")),
                                                        patchText (standardMetadata ("Late Two", "Imported"))});

    const auto outcome = importCollectionFile (file, rig.library(), rig.user);

    EXPECT_EQ (outcome.imported, 0);
    EXPECT_EQ (outcome.beyondLibrary, 2);
    EXPECT_TRUE (userFiles().isEmpty());
    const auto summary = describeImportSummary (outcome);
    EXPECT_EQ (summary.title, "WARNING");
    EXPECT_TRUE (summary.message.contains (LibraryBudget::describeBounds() +
                                           "\nThe other 2 patches of the file were not imported."))
        << summary.message;
}

// Each patch the import writes takes room the next one no longer has: with room for one record, a
// file of two writes one, never a second file the library would not list.
TEST_F (CollectionFilesTest, AnImportCountsThePatchesItWroteAgainstTheLibrary)
{
    auto& records = rig.library().getLibrary();
    for (int i = records.getNumChildren(); i < mostLibraryRecords - 1; ++i)
        records.appendChild (vorda::test::libraryRecord (juce::String (i), "Full", {}, {}, {}), nullptr);
    const auto file = writeCollection ("late.tvrdCol", {patchText (standardMetadata ("Late One", "Imported")),
                                                        patchText (standardMetadata ("Late Two", "Imported"))});

    const auto outcome = importCollectionFile (file, rig.library(), rig.user);

    EXPECT_EQ (outcome.imported, 1);
    EXPECT_EQ (outcome.beyondLibrary, 1);
    EXPECT_EQ (userFiles().size(), 1);
}

// The first pass takes the file as whole only when every child its root counts is there and the
// stream ends right after the last: a file cut short writes none of its patches, not even those
// before the cut.
TEST_F (CollectionFilesTest, AFileCutShortWritesNoPatch)
{
    juce::Array<juce::ValueTree> patches;
    for (const auto* name : {"Cut One", "Cut Two", "Cut Three"})
        patches.add (juce::ValueTree::fromXml (patchText (standardMetadata (name, "Imported"), someParameters)));
    // Notes of random letters, which compress little: the compressed stream's last part holds them alone.
    juce::Random random (7);
    juce::String notes;
    for (int i = 0; i < 3000; ++i)
        notes += static_cast<juce::juce_wchar> ('a' + random.nextInt (26));
    patches.getReference (2).getChildWithName (PatchIds::metadata).setProperty (PatchIds::notes, notes, nullptr);

    // A root that counts three children before two.
    vorda::test::BinaryTreeWriter fewer;
    fewer.tree (CollectionFileIds::collection.toString(), 2)
        .property (CollectionFileIds::name.toString(), "Imported")
        .property (CollectionFileIds::instrument.toString(), "Vorda")
        .children (3);
    patches[0].writeToStream (fewer.stream());
    patches[1].writeToStream (fewer.stream());
    const auto fewerFile = rig.folders.root.getChildFile ("Desktop/fewer.tvrdCol");
    ASSERT_TRUE (fewer.writeCompressedTo (fewerFile));

    // The whole file's compressed stream cut off in the third patch.
    juce::MemoryBlock whole;
    ASSERT_TRUE (writeCollectionOf ("whole.tvrdCol", patches).loadFileAsData (whole));
    const auto cutFile = rig.folders.root.getChildFile ("Desktop/cut.tvrdCol");
    ASSERT_TRUE (cutFile.replaceWithData (whole.getData(), whole.getSize() * 6 / 10));

    for (const auto& file : {fewerFile, cutFile})
    {
        SCOPED_TRACE (file.getFileName());
        {
            CompressedTreeReader reader (file, collectionFileBounds());
            ASSERT_TRUE (reader.readNextChild().isValid() && reader.readNextChild().isValid())
                << "two whole patches before the file ends";
            ASSERT_FALSE (reader.readNextChild().isValid());
        }
        const auto outcome = importCollectionFile (file, rig.library(), rig.user);
        EXPECT_EQ (outcome.errorCode, 1);
        EXPECT_EQ (outcome.imported, 0);
        EXPECT_TRUE (userFiles().isEmpty());
    }
}

// What the import writes must read back as the same patch: a property name that is no XML name,
// or a patch larger than a patch file may be, would give a file nothing can load.
TEST_F (CollectionFilesTest, APatchThatWouldNotReadBackIsCountedAsFailedAndNotWritten)
{
    auto badName = juce::ValueTree::fromXml (patchText (standardMetadata ("Bad Name", "Imported")));
    badName.getChildWithName (PatchIds::metadata).setProperty ("not a name", "x", nullptr);
    auto tooLarge = juce::ValueTree::fromXml (patchText (standardMetadata ("Too Large", "Imported")));
    tooLarge.getChildWithName (PatchIds::metadata)
        .setProperty (PatchIds::notes, juce::String::repeatedString ("long notes ", 500000), nullptr);
    auto longCollection = juce::ValueTree::fromXml (patchText (standardMetadata ("Long Collection", "Imported")));
    longCollection.getChildWithName (PatchIds::metadata)
        .setProperty (PatchIds::collection, juce::String::repeatedString ("c", longestPatchText + 1), nullptr);

    const auto file = writeCollectionOf (
        "odd.tvrdCol", {badName, tooLarge, longCollection,
                        juce::ValueTree::fromXml (patchText (standardMetadata ("Fine", "Imported")))});

    const auto outcome = importCollectionFile (file, rig.library(), rig.user);

    EXPECT_EQ (outcome.imported, 1);
    EXPECT_EQ (outcome.failed, 3);
    ASSERT_EQ (userFiles().size(), 1);
    EXPECT_EQ (userFiles()[0].getFileName(), "Fine.xml");
    const auto summary = describeImportSummary (outcome);
    EXPECT_EQ (summary.title, "WARNING");
    EXPECT_TRUE (summary.message.endsWith (
        "3 patches were not imported:\n"
        "\"Bad Name\": The patch would be written as a file that cannot be read back as the same patch (a property "
        "name that is no XML name, or more than a patch file holds).\n"
        "\"Too Large\": The patch's notes hold more than 32,768 characters.\n"
        "\"Long Collection\": The patch's collection holds more than 256 characters."))
        << summary.message;
}

// The name found free is written only while it is free: what stands there meanwhile (here a link
// to a file not made yet, which a check of the name does not see) is never replaced.
TEST_F (CollectionFilesTest, AnImportNeverReplacesWhatStandsUnderTheNameItChose)
{
    const auto link = rig.user.getChildFile ("Solo.xml");
    ASSERT_TRUE (rig.folders.root.getChildFile ("Elsewhere/Solo.xml").createSymbolicLink (link, true));
    const auto file = writeCollection ("solo.tvrdCol", {patchText (standardMetadata ("Solo", "Imported"))});

    const auto outcome = importCollectionFile (file, rig.library(), rig.user);

    EXPECT_EQ (outcome.imported, 1);
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_FALSE (rig.folders.root.getChildFile ("Elsewhere/Solo.xml").exists());
    EXPECT_EQ (readPatchFile (rig.user.getChildFile ("Solo (1).xml"))
                   .getChildWithName (PatchIds::metadata)[PatchIds::name]
                   .toString(),
               "Solo (1)");
}

// Until the rescan after the summary has saved the library, a restart owes it a rescan.
TEST_F (CollectionFilesTest, AnImportThatWritesLeavesTheRescanMarker)
{
    const auto marker = getScanMarkerFile();
    const auto duplicates = writeCollection ("dups.tvrdCol", {patchText (standardMetadata ("Lead", "Imported"))});
    importCollectionFile (duplicates, rig.library(), rig.user);
    EXPECT_FALSE (marker.exists()) << "nothing written, nothing owed";

    const auto file = writeCollection ("new.tvrdCol", {patchText (standardMetadata ("New One", "Imported"))});
    ASSERT_EQ (importCollectionFile (file, rig.library(), rig.user).imported, 1);
    EXPECT_TRUE (marker.existsAsFile());
}

// An export takes what the browser lists, the library in memory, not the library file: a patch
// whose record the file lacks (its write failed) leaves with the others.
TEST_F (CollectionFilesTest, AnExportTakesTheRecordsTheLibraryListsNotAStaleLibraryFile)
{
    const auto late = writeTextFile (rig.factory.getChildFile ("Late Pad.xml"),
                                     patchText (standardMetadata ("Late Pad", "Pads"), someParameters));
    rig.library().getLibrary().appendChild (createLibraryRecord (readPatchFile (late), late.getFullPathName()),
                                            nullptr);
    ASSERT_FALSE (readLibraryFile (rig.libraryFile).getChildWithProperty (PatchIds::name, "Late Pad").isValid());

    const auto names = collectCollectionPatchNames (rig.library(), "Pads");
    EXPECT_TRUE (names.contains ("Late Pad"));
    const auto outcome = writeCollectionFile (gatherCollectionExport (rig.library(), "Pads"),
                                              rig.folders.root.getChildFile ("P.tvrdCol"));
    ASSERT_TRUE (outcome.written);
    EXPECT_EQ (outcome.exported, 4);
    EXPECT_TRUE (outcome.leftOut.isEmpty());
}

// A name two live records share (a patch written into the library elsewhere under a name it has)
// leaves with an export once, as the browser lists it once.
TEST_F (CollectionFilesTest, ANameTwoRecordsShareIsExportedOnce)
{
    const auto copy = writeTextFile (rig.factory.getChildFile ("Warm Pad copy.xml"),
                                     patchText (standardMetadata ("Warm Pad", "Pads"), someParameters));
    rig.library().getLibrary().appendChild (createLibraryRecord (readPatchFile (copy), copy.getFullPathName()),
                                            nullptr);

    EXPECT_EQ (collectCollectionPatchNames (rig.library(), "Pads").size(), 3);
    const auto exported = rig.folders.root.getChildFile ("Desktop/Pads.tvrdCol");
    const auto outcome = writeCollectionFile (gatherCollectionExport (rig.library(), "Pads"), exported);
    ASSERT_TRUE (outcome.written);
    EXPECT_EQ (outcome.exported, 3);
    EXPECT_EQ (loadCompressedTree (exported).getNumChildren(), 3);
}

// A listed patch whose file cannot go is named among those left out, with its reason, and the
// export's message lists it: a record of no file, one whose file went since the scan, one whose file
// lies outside the listed folders.
struct LeftOutRecordCase
{
    const char* situation;
    void (*arrange) (vorda::test::BrowserTestRig& rig, juce::ValueTree record);
    juce::String reason; // "%PATH%" stands for the record's file, quoted as messages quote a path
};

class ExportLeavesOutARecord : public CollectionFilesTest, public ::testing::WithParamInterface<LeftOutRecordCase>
{
};

TEST_P (ExportLeavesOutARecord, AndNamesItWithItsReason)
{
    const auto& situation = GetParam();
    auto record = rig.library().findRecord ("Glass Pad");
    situation.arrange (rig, record);
    const auto path = record[PatchIds::path].toString();

    const auto gathered = gatherCollectionExport (rig.library(), "Pads");
    EXPECT_EQ (gathered.files.size(), 2);
    const auto outcome = writeCollectionFile (gathered, rig.folders.root.getChildFile ("Desktop/Pads.tvrdCol"));
    ASSERT_TRUE (outcome.written);
    EXPECT_EQ (outcome.exported, 2);
    ASSERT_EQ (outcome.leftOut.size(), 1);
    EXPECT_EQ (outcome.leftOut[0].name, "Glass Pad");
    const auto reason = situation.reason.replace ("%PATH%", MessageNames::quotedPath (path));
    EXPECT_EQ (outcome.leftOut[0].reason, reason);
    // Its line of the message holds 200 characters at most (a long path may need more).
    EXPECT_EQ (describeCollectionExport (outcome), "Exported 2 patches. This patch was left out:\n" +
                                                       MessageNames::nameWithReason ("Glass Pad", reason, 200));
}

INSTANTIATE_TEST_SUITE_P (
    CollectionFiles, ExportLeavesOutARecord,
    ::testing::Values (
        LeftOutRecordCase{"file deleted since the scan",
                          [] (vorda::test::BrowserTestRig& rig, juce::ValueTree)
                          { ASSERT_TRUE (rig.factory.getChildFile ("Glass Pad.xml").deleteFile()); },
                          "its file %PATH% is not there any more (deleted or moved since the library listed it)."},
        LeftOutRecordCase{"file outside the listed folders",
                          [] (vorda::test::BrowserTestRig& rig, juce::ValueTree record)
                          {
                              const auto outside = writeTextFile (rig.folders.root.getChildFile ("Elsewhere/Glass.xml"),
                                                                  patchText (standardMetadata ("Glass Pad", "Pads")));
                              record.setProperty (PatchIds::path, outside.getFullPathName(), nullptr);
                          },
                          "its file %PATH% is not in a listed patch folder."},
        LeftOutRecordCase{"no file",
                          [] (vorda::test::BrowserTestRig&, juce::ValueTree record)
                          { record.setProperty (PatchIds::path, "", nullptr); },
                          "it has no patch file."}),
    [] (const auto& testInfo) { return vorda::test::caseNameOf (testInfo.param.situation); });

// Only files in the listed patch folders leave with an export, as only they may be changed or
// deleted through their records.
TEST_F (CollectionFilesTest, AnExportLeavesOutARecordsFileOutsideTheListedFolders)
{
    const auto outside = writeTextFile (rig.folders.root.getChildFile ("Elsewhere/Private.xml"),
                                        patchText (standardMetadata ("Dark Pad", "Pads")));
    rig.library().findRecord ("Dark Pad").setProperty (PatchIds::path, outside.getFullPathName(), nullptr);
    ASSERT_TRUE (rig.library().saveLibrary());

    const auto files = collectCollectionFiles (rig.library(), "Pads");
    EXPECT_EQ (files.size(), 2);
    EXPECT_FALSE (files.contains (outside));
}
} // namespace

namespace
{
// A patch the import writes must be one the instrument's checked readers take: text the plain
// parser would read but the readers refuse (an element of more attributes than any of the
// instrument's, a value whose references cost the parser too much) is counted as failed and never
// left in the user folder.
TEST_F (CollectionFilesTest, APatchTheCheckedReadersWouldRefuseIsCountedAsFailedAndNotWritten)
{
    auto manyAttributes = juce::ValueTree::fromXml (patchText (standardMetadata ("Many Attributes", "Imported")));
    juce::ValueTree extra ("extra");
    for (int i = 0; i <= mostXmlAttributes; ++i)
        extra.setProperty ("a" + juce::String (i), i, nullptr);
    manyAttributes.appendChild (extra, nullptr);

    auto costlyValue = juce::ValueTree::fromXml (patchText (standardMetadata ("Costly Value", "Imported")));
    costlyValue.getChildWithName (PatchIds::metadata)
        .setProperty (PatchIds::notes, juce::String::repeatedString ("<", 40000), nullptr);

    const auto file = writeCollectionOf (
        "refused.tvrdCol",
        {manyAttributes, costlyValue, juce::ValueTree::fromXml (patchText (standardMetadata ("Fine", "Imported")))});

    const auto outcome = importCollectionFile (file, rig.library(), rig.user);

    EXPECT_EQ (outcome.imported, 1);
    EXPECT_EQ (outcome.failed, 2);
    ASSERT_EQ (userFiles().size(), 1);
    EXPECT_EQ (userFiles()[0].getFileName(), "Fine.xml");
}

// A patch of some four thousand metadata properties of its own is written with the properties the format
// names and the first of its own up to the bound: every later save would carry and search them all.
TEST_F (CollectionFilesTest, AnImportedPatchKeepsAtMostTheBoundOfItsOwnMetadataProperties)
{
    auto patch = juce::ValueTree::fromXml (patchText (standardMetadata ("Crowded", "Imported")));
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    const int standard = metadata.getNumProperties();
    // As many as a collection file may name (more distinct names and the file is not read at all).
    const int own = static_cast<int> (ValueTreeBinaryLimits::mostDistinctNames) - 2 * standard - 64;
    ASSERT_GT (own, 100 * mostOtherMetadataProperties);
    for (int i = 0; i < own; ++i)
        metadata.setProperty ("own" + juce::String (i), i, nullptr);

    const auto file = writeCollectionOf ("crowded.tvrdCol", {patch});

    const auto outcome = importCollectionFile (file, rig.library(), rig.user);

    ASSERT_EQ (outcome.imported, 1);
    // The file as written, read without the readers' own limit.
    const auto written = juce::parseXML (rig.user.getChildFile ("Crowded.xml"));
    ASSERT_NE (written, nullptr);
    const auto* writtenMetadata = written->getChildByName (PatchIds::metadata.toString());
    ASSERT_NE (writtenMetadata, nullptr);
    EXPECT_EQ (writtenMetadata->getNumAttributes(), standard + mostOtherMetadataProperties);
    EXPECT_TRUE (writtenMetadata->hasAttribute ("own" + juce::String (mostOtherMetadataProperties - 1)));
    EXPECT_FALSE (writtenMetadata->hasAttribute ("own" + juce::String (mostOtherMetadataProperties)));
    EXPECT_EQ (writtenMetadata->getStringAttribute (PatchIds::name.toString()), "Crowded");
}
} // namespace

namespace
{
// A collection of sixty thousand records: its names and files are gathered looking each name up once,
// not searching the library for every record (which took minutes).
TEST_F (CollectionFilesTest, ACollectionOfManyRecordsIsGatheredLookingEachNameUpOnce)
{
    for (int i = 0; i < 60000; ++i)
        rig.library().getLibrary().appendChild (
            vorda::test::libraryRecord ("Big " + juce::String (i), "Big", {}, {}, {}), nullptr);
    ASSERT_TRUE (rig.library().saveLibrary());

    const auto names = collectCollectionPatchNames (rig.library(), "Big");
    ASSERT_EQ (names.size(), 60000);
    EXPECT_EQ (names[59999], "Big 59999");
    // Their files are nowhere: none leaves with an export.
    EXPECT_TRUE (collectCollectionFiles (rig.library(), "Big").isEmpty());
}
} // namespace

namespace
{
// An export resolves the listed folders to their real paths once, not once for each record of the
// collection. Counted: no more resolutions than listed folders, whatever the collection's size.
TEST_F (CollectionFilesTest, AnExportResolvesTheListedFoldersOnceForAllTheRecords)
{
    const auto file = rig.factory.getChildFile ("Warm Pad.xml").getFullPathName();
    for (int i = 0; i < 500; ++i)
    {
        auto record = vorda::test::libraryRecord ("Many " + juce::String (i), "Many", {}, {}, {});
        rig.library().getLibrary().appendChild (record.setProperty (PatchIds::path, file, nullptr), nullptr);
    }
    ASSERT_TRUE (rig.library().saveLibrary());

    const auto before = PatchFolders::countFolderResolutions();
    EXPECT_EQ (collectCollectionFiles (rig.library(), "Many").size(), 500);
    EXPECT_LE (PatchFolders::countFolderResolutions() - before, rig.manager->getDirectoryList().size());
}
} // namespace

namespace
{
// A library of 65,536 names that the framework's text hash takes alike: in hash sets, gathering a
// collection's names and setting the library's names apart for an import would each compare every
// name with every one before it (minutes). Kept in order, each name costs a few dozen comparisons.
TEST_F (CollectionFilesTest, ALibraryOfNamesThatAllHashAlikeIsGatheredAndImportedIntoInLinearTime)
{
    constexpr int blocks = 16;
    const auto nameOf = [] (int i) { return vorda::test::frameworkHashCollidingText (i, blocks); };
    for (int i = 0; i < (1 << blocks); ++i)
        rig.library().getLibrary().appendChild (vorda::test::libraryRecord (nameOf (i), "Alike", {}, {}, {}), nullptr);
    ASSERT_TRUE (rig.library().saveLibrary());

    const auto names = collectCollectionPatchNames (rig.library(), "Alike");
    ASSERT_EQ (names.size(), 1 << blocks);
    EXPECT_EQ (names[(1 << blocks) - 1], nameOf ((1 << blocks) - 1));
    EXPECT_TRUE (collectCollectionFiles (rig.library(), "Alike").isEmpty());

    const auto file = writeCollection ("alike.tvrdCol", {patchText (standardMetadata (nameOf (12345), "Imported")),
                                                         patchText (standardMetadata ("New One", "Imported"))});
    const auto outcome = importCollectionFile (file, rig.library(), rig.user);
    EXPECT_EQ (outcome.duplicates, 1);
    EXPECT_EQ (outcome.imported, 1);
    EXPECT_TRUE (rig.user.getChildFile ("New One.xml").existsAsFile());
}
} // namespace
