// The readers of the earlier versions' presets: base64 data blocks, the pairs and their numbering,
// the zoom rule, the two forms, what counts as an earlier parameter set, and the library's accept
// function and import.
#include "patches/LegacyPresetConversion.h"

#include "patches/FolderScheme.h"
#include "patches/LegacyFixtures.h"
#include "patches/LibraryBounds.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "processor/ProcessorTestHost.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <thread>

#include <set>

namespace
{
namespace legacy = vorda::test::legacy;

class LegacyPresetConversionTest : public ::testing::Test
{
protected:
    vorda::test::PatchTestHost host;
    ParameterIdTable table{host.state};
    juce::TemporaryFile folder;

    juce::File write (const juce::String& name, const juce::String& text)
    {
        return legacy::writeFile (folder.getFile().getChildFile (name), text);
    }

    juce::ValueTree convert (const legacy::Pairs& pairs, LegacyConversionForm form = LegacyConversionForm::asRead)
    {
        return convertAupresetFile (table, write ("p.aupreset", legacy::aupresetText (legacy::pairBlock (pairs))),
                                    form);
    }
};

juce::var valueOf (const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty ("id", id)["value"];
}

TEST_F (LegacyPresetConversionTest, Base64DecodesWithOrWithoutPaddingAndStopsAtAForeignCharacter)
{
    struct Case
    {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"TWFu", "Man"}, {"TWE=", "Ma"},       {"TWE", "Ma"},  {"TQ==", "M"}, {"TQ", "M"},
        {"T", ""},       {"TWFu TWFu", "Man"}, {"TW-Fu", "M"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (decodeBase64 (c.text).toString(), juce::String (c.bytes)) << c.text;
}

TEST_F (LegacyPresetConversionTest, ABlockSplitOverCrLfLinesReadsAsTheBlockOnOneLine)
{
    const auto block = legacy::pairBlock (legacy::numbered (694, {{25, 0.75f}}));
    const auto split = readAupresetDataText (write ("split.aupreset", legacy::aupresetText (block)));
    const auto oneLine = readAupresetDataText (write ("line.aupreset", legacy::aupresetText (block, true)));

    EXPECT_TRUE (split.contains ("\r\n"));
    EXPECT_EQ (decodeAupresetData (split), block);
    EXPECT_EQ (decodeAupresetData (oneLine), block);
}

TEST_F (LegacyPresetConversionTest, TheSpotNumbersNameTheirParametersAndDeactivatedNumbersGiveNoEntry)
{
    const auto tree = convert (legacy::numbered (
        704,
        {{0, 2.0f}, {25, 0.5f}, {93, -12.0f}, {139, 0.25f}, {627, 7.5f}, {636, 1.0f}, {693, 4.0f}, {703, 0.125f}}));
    ASSERT_TRUE (tree.hasType ("savedParams"));

    EXPECT_EQ (static_cast<double> (valueOf (tree, "KeyboardVoiceMode")), 2.0);
    EXPECT_EQ (static_cast<double> (valueOf (tree, "GlobalDetune")), 0.5);
    EXPECT_EQ (static_cast<double> (valueOf (tree, "voice1vco1frequency")), -12.0);
    EXPECT_EQ (static_cast<double> (valueOf (tree, "voice1PRESSUREAMOUNT")), 0.25);
    EXPECT_EQ (static_cast<double> (valueOf (tree, "voice8VCO3LFOFREQ")), 7.5);
    EXPECT_EQ (static_cast<double> (valueOf (tree, "SequencerOn")), 1.0);
    EXPECT_EQ (static_cast<double> (valueOf (tree, "SequencerScale")), 4.0);
    EXPECT_EQ (static_cast<double> (valueOf (tree, "GlobalVintage")), 0.125);

    for (const auto& child : tree)
    {
        EXPECT_FALSE (child["id"].toString().contains ("deactivated"));
        EXPECT_FALSE (child["id"].toString().contains ("vcfkeyscalecurve"));
    }
}

TEST_F (LegacyPresetConversionTest, NumbersEighteenAndNineteenGiveTheZoomState)
{
    struct Case
    {
        int count;
        float flag, module;
        double zoomState;
    } cases[] = {
        {694, 1.0f, 5.0f, 5.0}, {694, 0.5f, 5.0f, 0.0},
        {694, 1.0f, 3.9f, 3.0}, {694, 1.0f, std::numeric_limits<float>::quiet_NaN(), -1.0},
        {19, 1.0f, 0.0f, -1.0},
    };

    for (const auto& c : cases)
    {
        auto numbers = LegacyNumberMap{};
        for (const auto& [number, value] : legacy::numbered (c.count, {{18, c.flag}, {19, c.module}}))
            numbers.emplace (number, value);
        const auto tree = createSavedParamsTree (table, numbers, LegacyConversionForm::asRead);
        EXPECT_EQ (static_cast<double> (valueOf (tree, "GlobalZoomState")), c.zoomState)
            << c.count << " numbers, flag " << c.flag << ", module " << c.module;
        EXPECT_TRUE (numbers.empty());
    }
}

TEST_F (LegacyPresetConversionTest, TheCompleteFormGivesTheShortFormItsReverbAndTheLongFormItsOwn)
{
    const auto shortForm = convert (legacy::numbered (694), LegacyConversionForm::complete);
    EXPECT_EQ (static_cast<double> (valueOf (shortForm, "MatrixReverbSplit")), 1.0);
    EXPECT_EQ (static_cast<double> (valueOf (shortForm, "MatrixReverbPreDelay")), 0.1);
    EXPECT_EQ (static_cast<double> (valueOf (shortForm, "MatrixReverbDecay")), 0.5);
    EXPECT_EQ (static_cast<double> (valueOf (shortForm, "MatrixReverbModDepth")), 0.3);
    EXPECT_EQ (static_cast<double> (valueOf (shortForm, "GlobalVintage")), 0.0);

    const auto longForm = convert (legacy::numbered (704, {{697, 0.9f}}), LegacyConversionForm::complete);
    EXPECT_FLOAT_EQ (static_cast<float> (valueOf (longForm, "MatrixReverbSize")), 0.9f);
    EXPECT_EQ (static_cast<double> (valueOf (longForm, "MatrixReverbSplit")), 0.0);

    // The form as read stops where the pairs stop.
    EXPECT_FALSE (convert (legacy::numbered (694)).getChildWithProperty ("id", "MatrixReverbSplit").isValid());
}

TEST_F (LegacyPresetConversionTest, TheFirstOfTwoValuesCountsAndForeignNumbersAndValuesAreIgnored)
{
    auto pairs = legacy::numbered (694, {{25, 0.25f}, {26, 0.5f}});
    pairs.emplace_back (25, 0.75f);
    pairs.emplace_back (-5, 1.0f);
    pairs.emplace_back (100000, 1.0f);
    pairs[27].second = std::numeric_limits<float>::infinity();

    const auto tree = convert (pairs);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (static_cast<double> (valueOf (tree, "GlobalDetune")), 0.25);
    EXPECT_EQ (static_cast<double> (valueOf (tree, "GlobalVibratoRate")), 0.5);
    // Not finite: no entry, so whoever reads the tree keeps its default.
    EXPECT_FALSE (tree.getChildWithProperty ("id", "GlobalVibratoAmount").isValid());
    // The foreign numbers made the walk go no further than the pairs.
    EXPECT_FALSE (tree.getChildWithProperty ("id", "MatrixReverbSplit").isValid());
}

TEST_F (LegacyPresetConversionTest, OnlyAnEarlierParameterSetIsAcceptedConvertedOrListed)
{
    struct Case
    {
        const char* what;
        juce::String fileName, text;
        bool accepted;
    };

    auto tooFew = legacy::numbered (694);
    tooFew.back().first = 5; // 693 distinct numbers
    juce::MemoryBlock anotherProgram (4000);
    juce::Random (7).fillBitsRandomly (anotherProgram.getData(), anotherProgram.getSize());

    std::vector<std::pair<juce::String, juce::String>> nine, eight;
    for (int i = 0; i < 9; ++i)
        nine.emplace_back ("GlobalDetune", "0.5");
    eight.assign (nine.begin(), nine.begin() + 8);

    const Case cases[] = {
        {"694 numbers", "a.aupreset", legacy::aupresetText (legacy::pairBlock (legacy::numbered (694))), true},
        {"704 numbers, extension in capitals", "b.AUPRESET",
         legacy::aupresetText (legacy::pairBlock (legacy::numbered (704))), true},
        {"693 distinct numbers", "c.aupreset", legacy::aupresetText (legacy::pairBlock (tooFew)), false},
        {"another program's data", "d.aupreset", legacy::aupresetText (anotherProgram), false},
        {"no data block", "e.aupreset", "<plist><dict/></plist>", false},
        {"a space early in the block", "f.aupreset", "<data>AAAA AAAA</data>", false},
        {"nine children", "g.xml", legacy::savedParamsText (nine), true},
        {"eight children", "h.xml", legacy::savedParamsText (eight), false},
        {"another root", "i.xml", legacy::savedParamsText (nine, "patch"), false},
        {"not XML", "j.xml", "savedParams", false},
        {"another extension", "k.txt", legacy::savedParamsText (nine), false},
    };

    for (const auto& c : cases)
    {
        const auto file = write (c.fileName, c.text);
        EXPECT_EQ (isAcceptablePresetFile (file), c.accepted) << c.what;
        if (file.hasFileExtension ("aupreset"))
            EXPECT_EQ (convertAupresetFile (table, file, LegacyConversionForm::complete).isValid(), c.accepted)
                << c.what;
    }

    EXPECT_FALSE (isAcceptablePresetFile (folder.getFile().getChildFile ("missing.aupreset")));
}

// The legacy test looks at a file's outer element before it parses the whole file: its answer must
// be the whole parse's for every file, including one cut short anywhere or with a root of another
// case.
TEST_F (LegacyPresetConversionTest, TheOuterElementCheckAnswersAsAWholeParseForFilesCutShort)
{
    std::vector<std::pair<juce::String, juce::String>> ten;
    for (int i = 0; i < 10; ++i)
        ten.emplace_back ("GlobalDetune", "0.5");

    for (const auto& text : {legacy::savedParamsText (ten), legacy::savedParamsText (ten, "SavedParams"),
                             "<!-- older -->\n" + legacy::savedParamsText (ten)})
        for (int length = 0; length <= text.length(); ++length)
        {
            const auto cut = text.substring (0, length);
            const auto whole = juce::parseXML (cut);
            const bool expected =
                whole != nullptr && whole->getTagName() == "savedParams" && whole->getNumChildElements() > 8;
            ASSERT_EQ (isAcceptablePresetFile (write ("cut.xml", cut)), expected) << cut;
        }
}

TEST_F (LegacyPresetConversionTest, AnOversizedPresetFileIsNotRead)
{
    auto text = legacy::aupresetText (legacy::pairBlock (legacy::numbered (694)));
    text += juce::String::repeatedString (" ", static_cast<int> (maximumAupresetFileSize));
    EXPECT_FALSE (isAcceptablePresetFile (write ("huge.aupreset", text)));
}

//==============================================================================
class LegacyImportTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = vorda::test::makeProcessor (48000.0, 256);
    VORDA_PatchManager& manager = processor->getPatchManager();
    juce::File userFolder{getUserPresetsDirectory()};
    juce::File oldFolder{juce::File (getFactoryPresetsDirectory()).getChildFile ("Old")};

    void scanAndImport()
    {
        manager.rescanDirectories (nullptr);
        EXPECT_TRUE (manager.importPresetFiles (nullptr, {}).wasOk());
    }

    static juce::ValueTree metadataOf (const juce::File& file)
    {
        return readPatchFile (file).getChildWithName (PatchIds::metadata);
    }
};

TEST_F (LegacyImportTest, ImportingTwiceWritesASecondFileAndNeverReplacesTheFirst)
{
    legacy::writeFile (oldFolder.getChildFile ("Old Brass.aupreset"),
                       legacy::aupresetText (legacy::pairBlock (legacy::numbered (694, {{25, 0.5f}}))));
    ASSERT_TRUE (isAcceptablePresetFile (oldFolder.getChildFile ("Old Brass.aupreset")));

    scanAndImport();
    const auto first = userFolder.getChildFile ("Old Brass.xml");
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_EQ (metadataOf (first)[PatchIds::name].toString(), "Old Brass");
    EXPECT_EQ (metadataOf (first)[PatchIds::collection].toString(), "User");
    EXPECT_FALSE (isInvalidPatchTree (readPatchFile (first), first.getFullPathName()));

    const auto values = readPatchFile (first).getChildWithName (PatchIds::parameterData);
    EXPECT_EQ (static_cast<double> (values.getChildWithProperty ("id", "GlobalDetune")["value"]), 0.5);
    // A parameter the earlier versions lacked keeps its default.
    EXPECT_EQ (static_cast<double> (values.getChildWithProperty ("id", "GlobalTempo")["value"]), 120.0);

    // The user edits the imported patch; a second import leaves it alone.
    auto edited = readPatchFile (first);
    edited.getChildWithName (PatchIds::metadata).setProperty (PatchIds::notes, "mine now", nullptr);
    ASSERT_TRUE (writePatchFile (edited, first));
    const auto editedText = first.loadFileAsString();

    scanAndImport();
    EXPECT_EQ (first.loadFileAsString(), editedText);
    const auto second = userFolder.getChildFile ("Old Brass (1).xml");
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_EQ (metadataOf (second)[PatchIds::name].toString(), "Old Brass (1)");
    EXPECT_TRUE (manager.getLibrary().findRecord ("Old Brass (1)").isValid());
}

// A preset whose file name no patch name may be (another system's separator, a control character)
// is converted under a tidied name.
TEST_F (LegacyImportTest, APresetWhoseFileNameIsNoPatchNameIsConvertedUnderATidiedName)
{
    const std::pair<const char*, const char*> presets[] = {
        {"Back\\Slash", "Back Slash"}, {"Warm\tPads", "Warm Pads"}, {"Line\nBreak", "Line Break"}};
    for (const auto& [fileName, patchName] : presets)
        legacy::writeFile (oldFolder.getChildFile (juce::String (fileName) + ".aupreset"),
                           legacy::aupresetText (legacy::pairBlock (legacy::numbered (694, {{25, 0.5f}}))));

    scanAndImport();

    for (const auto& [fileName, patchName] : presets)
    {
        SCOPED_TRACE (juce::String (fileName).quoted());
        const auto imported = userFolder.getChildFile (juce::String (patchName) + ".xml");
        ASSERT_TRUE (imported.existsAsFile());
        EXPECT_EQ (metadataOf (imported)[PatchIds::name].toString(), patchName);
        const auto values = readPatchFile (imported).getChildWithName (PatchIds::parameterData);
        EXPECT_EQ (static_cast<double> (values.getChildWithProperty ("id", "GlobalDetune")["value"]), 0.5);
        EXPECT_TRUE (manager.getLibrary().findRecord (patchName).isValid());
    }
}

// A preset whose file name a patch may have keeps it, whichever preset comes first: one whose name
// had to be tidied into it takes the next number.
TEST_F (LegacyImportTest, APresetWhoseFileNameIsAPatchNameKeepsItBeforeOneTidiedIntoIt)
{
    const std::pair<const char*, float> presets[] = {{"Warm\tPads", 0.25f}, {"Warm Pads", 0.75f}, {"Warm\nPads", 0.5f}};
    for (const auto& [fileName, detune] : presets)
        legacy::writeFile (oldFolder.getChildFile (juce::String (fileName) + ".aupreset"),
                           legacy::aupresetText (legacy::pairBlock (legacy::numbered (694, {{25, detune}}))));

    scanAndImport();

    const auto detuneOf = [this] (const char* patchName)
    {
        const auto values = readPatchFile (userFolder.getChildFile (juce::String (patchName) + ".xml"))
                                .getChildWithName (PatchIds::parameterData);
        return static_cast<double> (values.getChildWithProperty ("id", "GlobalDetune")["value"]);
    };
    EXPECT_EQ (detuneOf ("Warm Pads"), 0.75);
    EXPECT_EQ (std::set<double> ({detuneOf ("Warm Pads (1)"), detuneOf ("Warm Pads (2)")}),
               std::set<double> ({0.25, 0.5}));
}

// A file of the preset's name that the library does not list (another program's, or one written
// since the last scan) is no patch of the library, but its name is taken all the same.
TEST_F (LegacyImportTest, AFileTheLibraryDoesNotListKeepsItsNameAndItsContent)
{
    legacy::writeFile (oldFolder.getChildFile ("Old Brass.aupreset"),
                       legacy::aupresetText (legacy::pairBlock (legacy::numbered (694, {{25, 0.5f}}))));
    manager.rescanDirectories (nullptr);

    const auto unlisted = vorda::test::writeTextFile (userFolder.getChildFile ("Old Brass.xml"), "notes, not a patch");
    ASSERT_FALSE (manager.getLibrary().findRecord ("Old Brass").isValid());

    EXPECT_TRUE (manager.importPresetFiles (nullptr, {}).wasOk());

    EXPECT_EQ (unlisted.loadFileAsString(), "notes, not a patch");
    const auto imported = userFolder.getChildFile ("Old Brass (1).xml");
    ASSERT_TRUE (imported.existsAsFile());
    EXPECT_EQ (metadataOf (imported)[PatchIds::name].toString(), "Old Brass (1)");
}

// The conversion runs on a worker and knows the library's names only from the copy the library
// publishes for workers. A library put in place whole (a scan installed, the file loaded) must
// publish its names: otherwise the preset takes the name of a patch in another folder, and one of
// the two drops out of the library at the next scan.
TEST_F (LegacyImportTest, AConversionAfterAScanOrALoadNeverTakesTheNameOfAPatchInAnotherFolder)
{
    const auto otherFolder = juce::File (getFactoryPresetsDirectory()).getChildFile ("Brass");
    const auto writeTheOtherPatch = [&otherFolder]
    {
        vorda::test::writeTextFile (otherFolder.getChildFile ("Old Brass.xml"),
                                    vorda::test::patchText (vorda::test::standardMetadata ("Old Brass", "Brass"),
                                                            "<PARAM id=\"GlobalDetune\" value=\"0.1\"/>"));
    };

    for (const juce::String how : {"scanned", "loaded"})
    {
        SCOPED_TRACE (how);
        for (const auto& folderToEmpty : {userFolder, oldFolder, otherFolder})
            folderToEmpty.deleteRecursively();
        legacy::writeFile (oldFolder.getChildFile ("Old Brass.aupreset"),
                           legacy::aupresetText (legacy::pairBlock (legacy::numbered (694, {{25, 0.5f}}))));

        if (how == "scanned")
        {
            writeTheOtherPatch();
            manager.rescanDirectories (nullptr);
        }
        else
        {
            // The legacy file is found first; the patch then reaches the library file through another
            // library over the same file (another instance), and this one loads it.
            manager.rescanDirectories (nullptr);
            writeTheOtherPatch();
            QVJuce_UPB_MDL_Manager other (manager.getLibrary().getLibraryFile(), nullptr);
            other.setFileWildcard ("*.xml");
            juce::Array<juce::File> files;
            other.scanDirectories (nullptr, manager.getDirectoryList(), files, {});
            ASSERT_TRUE (manager.getLibrary().loadLibrary());
        }
        ASSERT_TRUE (manager.getLibrary().findRecord ("Old Brass").isValid());
        ASSERT_EQ (manager.getLibrary().getLegacyFiles().size(), 1);

        EXPECT_TRUE (manager.importPresetFiles (nullptr, {}).wasOk());

        EXPECT_FALSE (userFolder.getChildFile ("Old Brass.xml").exists());
        EXPECT_TRUE (userFolder.getChildFile ("Old Brass (1).xml").existsAsFile());
        const auto& library = manager.getLibrary();
        EXPECT_EQ (library.findRecord ("Old Brass")[PatchIds::path].toString(),
                   otherFolder.getChildFile ("Old Brass.xml").getFullPathName());
        EXPECT_TRUE (library.findRecord ("Old Brass (1)").isValid());
        EXPECT_TRUE (library.getDuplicateFiles().isEmpty());
    }
}

// A conversion into a library at its most records writes no patch the library would never list,
// and says why.
TEST_F (LegacyImportTest, AConversionIntoAFullLibraryWritesNothingAndSaysWhy)
{
    legacy::writeFile (oldFolder.getChildFile ("Old Brass.aupreset"),
                       legacy::aupresetText (legacy::pairBlock (legacy::numbered (694, {{25, 0.5f}}))));
    manager.rescanDirectories (nullptr);
    ASSERT_EQ (manager.getLibrary().getLegacyFiles().size(), 1);
    auto& records = manager.getLibrary().getLibrary();
    for (int i = records.getNumChildren(); i < mostLibraryRecords; ++i)
        records.appendChild (
            juce::ValueTree (LibraryIds::record).setProperty (PatchIds::name, juce::String (i), nullptr), nullptr);

    const auto result = manager.importPresetFiles (nullptr, {});

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().startsWith (LibraryBudget::describeBounds())) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains ("Old Brass.aupreset"));
    EXPECT_FALSE (userFolder.getChildFile ("Old Brass.xml").exists());
}

TEST_F (LegacyImportTest, OlderStateFilesAreImportedAndForeignFilesSkipped)
{
    std::vector<std::pair<juce::String, juce::String>> params;
    for (int i = 0; i < 9; ++i)
        params.emplace_back ("voice" + juce::String (i % 8 + 1) + "vcfcutoff", "0.25");
    params.emplace_back ("NoSuchParameter", "1.0");
    legacy::writeFile (oldFolder.getChildFile ("Warm Pad.xml"), legacy::savedParamsText (params));
    const auto noise = legacy::writeFile (oldFolder.getChildFile ("Noise.aupreset"), "<data>AAAAAAAA</data>");

    scanAndImport();
    // Another program's file is not offered for import, nor to the trash as a broken patch.
    EXPECT_FALSE (manager.getLibrary().getLegacyFiles().contains (noise));
    EXPECT_FALSE (manager.getLibrary().getInvalidFiles().contains (noise));
    EXPECT_TRUE (manager.getLibrary().getLegacyFiles().contains (oldFolder.getChildFile ("Warm Pad.xml")));
    const auto imported = readPatchFile (userFolder.getChildFile ("Warm Pad.xml"));
    ASSERT_TRUE (imported.isValid());
    EXPECT_EQ (static_cast<double> (imported.getChildWithName (PatchIds::parameterData)
                                        .getChildWithProperty ("id", "voice4vcfcutoff")["value"]),
               0.25);
    EXPECT_FALSE (
        imported.getChildWithName (PatchIds::parameterData).getChildWithProperty ("id", "NoSuchParameter").isValid());
    EXPECT_FALSE (userFolder.getChildFile ("Noise.xml").exists());
}

TEST_F (LegacyImportTest, AStopRequestEndsTheImportBeforeTheNextFile)
{
    for (const auto* name : {"A.aupreset", "B.aupreset", "C.aupreset"})
        legacy::writeFile (oldFolder.getChildFile (name),
                           legacy::aupresetText (legacy::pairBlock (legacy::numbered (694))));

    manager.rescanDirectories (nullptr);
    vorda::test::CountingTask task (1);
    manager.importPresetFiles (&task, {});

    EXPECT_EQ (userFolder.findChildFiles (juce::File::findFiles, false, "*.xml").size(), 1);
}

//==============================================================================
// The import runs on a worker that the message thread waits for when the editor closes its alert.
// The job must never wait for the message thread in turn: closing at any moment must return. The
// close runs on a thread that acts as the message thread, so a hang fails the test instead of
// stopping the run.
class LegacyImportConcurrency : public LegacyImportTest
{
};

TEST_F (LegacyImportConcurrency, ClosingDuringAnImportNeverHangs)
{
    for (int i = 0; i < 20; ++i)
        legacy::writeFile (oldFolder.getChildFile ("Old " + juce::String (i) + ".aupreset"),
                           legacy::aupresetText (legacy::pairBlock (legacy::numbered (694))));
    manager.rescanDirectories (nullptr);
    ASSERT_EQ (manager.getLibrary().getLegacyFiles().size(), 20);

    struct ImportJob : juce::Thread, BackgroundTask
    {
        explicit ImportJob (VORDA_PatchManager& m) : juce::Thread ("import"), manager (m) {}
        void run() override { manager.importPresetFiles (this, {}); }
        bool isExitRequested() const override { return threadShouldExit(); }
        VORDA_PatchManager& manager;
    };

    auto* messageManager = juce::MessageManager::getInstance();
    juce::WaitableEvent closed;
    std::thread editorThread (
        [&]
        {
            messageManager->setCurrentThreadAsMessageThread();
            for (int round = 0; round < 10; ++round)
            {
                ImportJob job (manager);
                job.startThread();
                juce::Thread::sleep (round); // anywhere from before the job starts to well into it
                // What the alert's destructor does: ask, then wait for the job however long it takes.
                job.signalThreadShouldExit();
                job.waitForThreadToExit (vorda::test::waitLimitMilliseconds);
            }
            closed.signal();
        });

    const bool returned = closed.wait (vorda::test::waitLimitMilliseconds);
    if (!returned)
    {
        ADD_FAILURE() << "closing during an import hangs";
        std::cerr.flush();
        std::_Exit (1); // the stuck threads cannot be joined
    }

    vorda::test::joinWithinLimit (editorThread, "the editor's thread");
    messageManager->setCurrentThreadAsMessageThread();
    vorda::test::pumpMessages (4);
}
} // namespace
