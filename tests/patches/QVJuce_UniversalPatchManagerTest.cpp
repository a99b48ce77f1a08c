#include "patches/QVJuce_UniversalPatchManager.h"

#include "patches/CompressedTreeStream.h"
#include "patches/FolderScheme.h"
#include "patches/GlobalDataFile.h"
#include "patches/LibraryBounds.h"
#include "patches/MessageNames.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/StartNotes.h"
#include "support/CaseNames.h"
#include "support/FolderTimes.h"
#include "support/ImmutableFile.h"
#include "support/SmallFileSystem.h"
#include "support/TemporaryXdgFolders.h"
#include "support/UnprivilegedUser.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using vorda::test::pumpMessagesUntil;
using vorda::test::standardMetadata;
using vorda::test::writePatch;
using vorda::test::writeTextFile;

struct ManagerListenerCounts : QVJuce_UniversalPatchManager::Listener
{
    void patchAboutToLoad (QVJuce_UniversalPatchManager&) override { ++aboutToLoad; }
    void patchLoadFinished (QVJuce_UniversalPatchManager&) override { ++loadFinished; }
    void currentPatchSaved (QVJuce_UniversalPatchManager&) override { ++saved; }
    void patchChanged (QVJuce_UniversalPatchManager&) override
    {
        ++changed;
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++changedOffMessageThread;
    }

    void patchFileRefused (QVJuce_UniversalPatchManager&, const juce::String& message) override
    {
        refusals.add (message);
    }

    int total() const { return aboutToLoad + loadFinished + saved + changed; }

    juce::StringArray refusals;

    std::atomic<int> aboutToLoad{0}, loadFinished{0}, saved{0}, changed{0}, changedOffMessageThread{0};
};

// A manager over a factory and a user folder, with the test thread as its message thread.
class UniversalPatchManager : public ::testing::Test
{
protected:
    UniversalPatchManager()
    {
        writePatch (factory, "Init.xml", "Init",
                    "<PARAM id=\"level\" value=\"0.2\"/><PARAM id=\"mode\" value=\"1.0\"/>");
        writePatch (factory, "Pluck.xml", "Pluck", "<PARAM id=\"level\" value=\"0.9\"/>");
    }

    ~UniversalPatchManager() override
    {
        if (manager != nullptr)
            manager->removeListener (&heard);
    }

    QVJuce_UniversalPatchManager& makeManager (juce::Array<juce::File> listedFolders = {})
    {
        if (listedFolders.isEmpty())
            listedFolders = {factory, user};
        manager = std::make_unique<QVJuce_UniversalPatchManager> (
            host.state, listedFolders, juce::Array<juce::File>{factory, user}, dataFile, libraryFile);
        manager->addListener (&heard);
        return *manager;
    }

    // The rescan the musician asks for (the rescan button, the directory menu closed, OK on an
    // import's summary), as the browser starts it.
    void rescanAsAsked()
    {
        auto& library = manager->getLibrary();
        const auto earlierRecords = library.getRecordPlaces();
        juce::Array<juce::File> workingList;
        library.installScanResult (library.buildLibraryFromFolders (
            nullptr, manager->getDirectoryList(), workingList, manager->getAcceptFunction(),
            QVJuce_UPB_MDL_Manager::RecordsOutsideFolders::dropped, &earlierRecords));
    }

    juce::ValueTree metadataNamed (const juce::String& name)
    {
        auto metadata = createDefaultMetadata();
        metadata.setProperty (PatchIds::name, name, nullptr);
        metadata.setProperty (PatchIds::collection, "Mine", nullptr);
        metadata.setProperty ("types0", "Bass", nullptr);
        return metadata;
    }

    void setLevel (float normalised) { host.state.getParameter ("level")->setValueNotifyingHost (normalised); }

    vorda::test::PatchTestHost host;
    vorda::test::TemporaryXdgFolders folders;
    const juce::File factory = folders.root.getChildFile ("Factory");
    const juce::File user = folders.root.getChildFile ("User");
    const juce::File dataFile = folders.root.getChildFile ("Data/data.tavrin");
    const juce::File libraryFile = folders.root.getChildFile ("Data/UPB_md_lib.xml");
    ManagerListenerCounts heard;
    std::unique_ptr<QVJuce_UniversalPatchManager> manager;
};

TEST_F (UniversalPatchManager, WithoutAnyFileItStartsFromTheDefaultsAndScansItsFolders)
{
    auto& m = makeManager();

    EXPECT_EQ (m.getDefaultPatchNames(), juce::StringArray ("Init"));
    EXPECT_EQ (m.getProgramChangeSlots().getNumChildren(), 128);
    EXPECT_EQ (m.getProgramChangeSlots().getChild (127).getType().toString(), "Slot128");
    EXPECT_EQ (m.getProgramChangeSlots().getChild (0)["assigned_patch"].toString(), "Empty");
    EXPECT_EQ (static_cast<int> (m.getPatchSortState()["id"]), 4);
    EXPECT_EQ (m.getAndOrStates()["typeAndFilterState"].toString(), "or");
    EXPECT_EQ (m.getAndOrStates()["timbreAndFilterState"].toString(), "or");
    EXPECT_TRUE (static_cast<bool> (m.getQuickSaveConfirmationState()["state"]));
    EXPECT_TRUE (static_cast<bool> (m.getProgramChangeOverwriteState()["state"]));
    EXPECT_EQ (m.getLibrary().getLibrary().getNumChildren(), 2);
    EXPECT_TRUE (libraryFile.existsAsFile());

    EXPECT_FALSE (m.getCurrentPatch().isValid());
    EXPECT_EQ (m.getCurrentPatchName(), "");
    EXPECT_EQ (m.getCurrentPatchFile(), "");
    EXPECT_EQ (m.getBrowserViewState(), nullptr);
    EXPECT_EQ (m.getAuditionNote(), 60);
}

TEST_F (UniversalPatchManager, SelectingARecordLoadsItsFile)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.selectPatchByName ("Init"));

    EXPECT_EQ (heard.aboutToLoad, 1);
    EXPECT_EQ (heard.loadFinished, 1);
    EXPECT_EQ (heard.changed, 1);
    EXPECT_EQ (m.getCurrentPatchName(), "Init");
    EXPECT_EQ (m.getCurrentPatchFile(), factory.getChildFile ("Init.xml").getFullPathName());
    EXPECT_FLOAT_EQ (host.normalised ("level"), 0.2f);
    EXPECT_FLOAT_EQ (host.normalised ("mode"), 1.0f);

    EXPECT_FALSE (m.selectPatchByName ("Nobody"));
    EXPECT_EQ (heard.aboutToLoad, 1);
}

TEST_F (UniversalPatchManager, SavingWritesTheSoundReloadsItAndReportsOneSave)
{
    auto& m = makeManager();
    setLevel (0.75f);

    ASSERT_TRUE (m.savePatch (metadataNamed ("My Bass"), user.getFullPathName()).wasOk());

    const auto file = user.getChildFile ("My Bass.xml");
    EXPECT_EQ (heard.aboutToLoad, 1); // the reload of the file just written
    EXPECT_EQ (heard.changed, 2);     // the new current patch, then the reload
    EXPECT_EQ (heard.saved, 1);
    EXPECT_EQ (m.getCurrentPatchFile(), file.getFullPathName());
    EXPECT_EQ (m.getCurrentPatchName(), "My Bass");
    EXPECT_EQ (m.getCurrentMetadata()[PatchIds::types].toString(), "Bass,");
    EXPECT_TRUE (static_cast<bool> (m.getLibrary().findRecord ("My Bass")[PatchIds::selected]));

    const auto written = readPatchFile (file);
    ASSERT_TRUE (hasPatchStructure (written));
    const auto level = written.getChildWithName (PatchIds::parameterData).getChildWithProperty (PatchIds::id, "level");
    EXPECT_DOUBLE_EQ (static_cast<double> (level[PatchIds::value]), 0.75);

    // Saved again into its own file: one more save, nothing else new.
    ASSERT_TRUE (m.savePatch (m.getCurrentMetadata(), user.getFullPathName()).wasOk());
    EXPECT_EQ (heard.saved, 2);
    EXPECT_EQ (heard.aboutToLoad, 2);

    // And it loads back.
    setLevel (0.1f);
    ASSERT_TRUE (m.loadPatchFile (file.getFullPathName()));
    EXPECT_FLOAT_EQ (host.normalised ("level"), 0.75f);
}

TEST_F (UniversalPatchManager, ANameThatIsAPathIsRefusedAndNothingLandsOutsideTheFolder)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.selectPatchByName ("Init"));
    const int before = heard.total();
    const auto libraryBefore = m.getLibrary().getLibrary().createCopy();

    for (const char* name : {"../x", "a/b", "..", ".hidden", ""})
    {
        const auto result = m.savePatch (metadataNamed (name), user.getFullPathName());
        EXPECT_TRUE (result.failed()) << name;
    }

    EXPECT_FALSE (folders.root.getChildFile ("x.xml").exists());
    EXPECT_FALSE (user.getChildFile ("a").exists());
    EXPECT_FALSE (user.exists());
    EXPECT_EQ (heard.total(), before);
    EXPECT_EQ (m.getCurrentPatchName(), "Init");
    EXPECT_TRUE (m.getLibrary().getLibrary().isEquivalentTo (libraryBefore));
}

TEST_F (UniversalPatchManager, AFailedWriteLeavesTheCurrentPatchItsFileAndTheLibraryAlone)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.savePatch (metadataNamed ("Keeper"), user.getFullPathName()).wasOk());
    const auto keeper = user.getChildFile ("Keeper.xml");
    const auto keeperText = keeper.loadFileAsString();
    const auto libraryBefore = m.getLibrary().getLibrary().createCopy();
    const int before = heard.total();

    // A file where the folder should be, and a folder where the file should be (root cannot be
    // kept out by permissions).
    const auto blocker = writeTextFile (folders.root.getChildFile ("Blocked"), "a file");
    ASSERT_TRUE (user.getChildFile ("Taken.xml").createDirectory().wasOk());
    setLevel (0.3f);

    EXPECT_TRUE (m.savePatch (metadataNamed ("Other"), blocker.getFullPathName()).failed());
    EXPECT_TRUE (m.savePatch (metadataNamed ("Taken"), user.getFullPathName()).failed());

    EXPECT_EQ (heard.total(), before);
    EXPECT_EQ (m.getCurrentPatchName(), "Keeper");
    EXPECT_EQ (m.getCurrentPatchFile(), keeper.getFullPathName());
    EXPECT_EQ (keeper.loadFileAsString(), keeperText);
    EXPECT_EQ (blocker.loadFileAsString(), "a file");
    EXPECT_TRUE (m.getLibrary().getLibrary().isEquivalentTo (libraryBefore));
}

// A save into a profile whose data folder turned read-only writes the patch file but not the library
// file: it is no success, says what was written, and the patch is current and listed all the same.
TEST_F (UniversalPatchManager, ASaveTheLibraryFileCannotTakeFailsSayingWhatWasWrittenAndKeepsThePatchListed)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.savePatch (metadataNamed ("First"), user.getFullPathName()).wasOk());
    ASSERT_TRUE (vorda::test::setFolderPermissions (folders.root, 0755));
    ASSERT_TRUE (vorda::test::setFolderPermissions (user, 0777));
    ASSERT_TRUE (vorda::test::setFolderPermissions (libraryFile.getParentDirectory(), 0555));

    bool fileWritten = false;
    juce::Result saved = juce::Result::ok();
    const int savedBefore = heard.saved;
    {
        vorda::test::UnprivilegedUser nobody;
        ASSERT_TRUE (nobody.isActive());
        saved = m.savePatch (metadataNamed ("Second"), user.getFullPathName(), &fileWritten);
    }
    vorda::test::setFolderPermissions (libraryFile.getParentDirectory(), 0755);

    const auto second = user.getChildFile ("Second.xml");
    EXPECT_TRUE (saved.failed());
    EXPECT_TRUE (fileWritten);
    EXPECT_TRUE (saved.getErrorMessage().startsWith ("The patch was written to " + MessageNames::quotedPath (second) +
                                                     ", but the library file " +
                                                     MessageNames::quotedPath (libraryFile) +
                                                     " could not be written: this program may not write in "
                                                     "its folder."))
        << saved.getErrorMessage();
    EXPECT_EQ (heard.saved, savedBefore) << "a save the library did not take is not announced as saved";
    EXPECT_EQ (m.getCurrentPatchFile(), second.getFullPathName());
    EXPECT_TRUE (m.getLibrary().findRecord ("Second").isValid());
    EXPECT_TRUE (m.getLibrary().isLibraryFileBehind());

    // Once the folder takes writes again, the next save writes the record too.
    ASSERT_TRUE (m.savePatch (metadataNamed ("Third"), user.getFullPathName()).wasOk());
    EXPECT_FALSE (m.getLibrary().isLibraryFileBehind());
    EXPECT_TRUE (readLibraryFile (libraryFile).getChildWithProperty (PatchIds::name, "Second").isValid());
}

// A patch file the library cannot read back once it is written (here its file takes no permission
// to read, as a process's umask of 0777 leaves it) is not listed: the save is no success, says so,
// and no listener hears that the current patch was saved.
TEST_F (UniversalPatchManager, APatchFileTheLibraryCannotReadBackIsNotReportedAsSaved)
{
    auto& m = makeManager();
    ASSERT_TRUE (user.createDirectory().wasOk());
    ASSERT_TRUE (vorda::test::setFolderPermissions (folders.root, 0755));
    ASSERT_TRUE (vorda::test::setFolderPermissions (user, 0777));
    const int savedBefore = heard.saved;

    bool fileWritten = false;
    juce::Result saved = juce::Result::ok();
    {
        vorda::test::UnprivilegedUser nobody;
        ASSERT_TRUE (nobody.isActive());
        const auto previousMask = ::umask (0777);
        saved = m.savePatch (metadataNamed ("Unreadable"), user.getFullPathName(), &fileWritten);
        ::umask (previousMask);
    }

    const auto file = user.getChildFile ("Unreadable.xml");
    EXPECT_TRUE (fileWritten);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (saved.getErrorMessage(), "The patch was written to " + MessageNames::quotedPath (file) +
                                            ", but the library could not read it back: it is not listed.");
    EXPECT_EQ (heard.saved, savedBefore);
    EXPECT_FALSE (m.getLibrary().findRecord ("Unreadable").isValid());
}

// A write the system refuses says why in the system's own words, wherever the refusal comes from:
// the patch file's folder or the library file's, on a disk full to the last block or with one 4 KiB
// block left (the library file and the patch are larger), on a read-only file system, without
// permission to write there, or a file in place marked unchangeable in a folder that takes writes.
struct WriteRefusalCase
{
    const char* situation;
    bool libraryFileRefused; // else the patch file
    enum class Refusal
    {
        fullDisk,
        oneBlockLeft,
        readOnlyFileSystem,
        noPermission,
        unchangeableFile
    } refusal;
    const char* reason;
};

class RefusedWrite : public UniversalPatchManager, public ::testing::WithParamInterface<WriteRefusalCase>
{
};

TEST_P (RefusedWrite, SaysWhyInTheSystemsOwnWords)
{
    const auto& c = GetParam();
    using Refusal = WriteRefusalCase::Refusal;
    vorda::test::SmallFileSystem disk (folders.root.getChildFile ("Small"));
    ASSERT_TRUE (disk.isMounted()) << "a tmpfs stands for the full or read-only disk: the tests run as root";
    const auto target = disk.getFolder().getChildFile (c.libraryFileRefused ? "Data" : "Patches");
    ASSERT_TRUE (target.createDirectory().wasOk());

    // Notes no compressor shrinks below a block: the patch and the library file take several.
    juce::Random letters (66);
    juce::String notes;
    for (int i = 0; i < 20000; ++i)
        notes << juce::String::charToString (static_cast<juce::juce_wchar> ('a' + letters.nextInt (26)));
    auto metadata = metadataNamed ("Refused");
    metadata.setProperty (PatchIds::notes, notes, nullptr);

    const auto library = target.getChildFile ("UPB_md_lib.xml");
    manager = std::make_unique<QVJuce_UniversalPatchManager> (host.state, juce::Array<juce::File>{factory, user},
                                                              juce::Array<juce::File>{factory, user}, dataFile,
                                                              c.libraryFileRefused ? library : libraryFile);
    ASSERT_TRUE (manager->savePatch (metadataNamed ("Before"), user.getFullPathName()).wasOk());
    const auto folder = c.libraryFileRefused ? user : target;

    juce::Result saved = juce::Result::ok();
    bool fileWritten = false;
    if (c.refusal == Refusal::fullDisk || c.refusal == Refusal::oneBlockLeft)
        ASSERT_TRUE (disk.fillLeaving (c.refusal == Refusal::fullDisk ? 0 : 1)) << disk.freeBlocks();
    if (c.refusal == Refusal::readOnlyFileSystem)
        ASSERT_TRUE (disk.makeReadOnly());
    const auto patchFile = folder.getChildFile ("Refused.xml");
    if (c.refusal == Refusal::unchangeableFile && !c.libraryFileRefused)
        ASSERT_TRUE (manager->savePatch (metadata, folder.getFullPathName()).wasOk());
    std::optional<vorda::test::ImmutableFile> unchangeable;
    if (c.refusal == Refusal::unchangeableFile)
    {
        unchangeable.emplace (c.libraryFileRefused ? library : patchFile);
        ASSERT_TRUE (unchangeable->isActive()) << "the tests run as root";
    }
    if (c.refusal == Refusal::noPermission)
    {
        ASSERT_TRUE (vorda::test::setFolderPermissions (folders.root, 0755));
        ASSERT_TRUE (vorda::test::setFolderPermissions (user, 0777));
        ASSERT_TRUE (vorda::test::setFolderPermissions (target, 0555));
        vorda::test::UnprivilegedUser nobody;
        ASSERT_TRUE (nobody.isActive());
        saved = manager->savePatch (metadata, folder.getFullPathName(), &fileWritten);
    }
    else
        saved = manager->savePatch (metadata, folder.getFullPathName(), &fileWritten);

    EXPECT_EQ (fileWritten, c.libraryFileRefused);
    if (c.libraryFileRefused)
        EXPECT_TRUE (saved.getErrorMessage().startsWith (
            "The patch was written to " + MessageNames::quotedPath (patchFile) + ", but the library file " +
            MessageNames::quotedPath (library) + " could not be written: " + c.reason + "."))
            << saved.getErrorMessage();
    else
        EXPECT_EQ (saved.getErrorMessage(),
                   "The patch could not be written to " + MessageNames::quotedPath (patchFile) + ": " + c.reason + ".");
    manager.reset();
}

INSTANTIATE_TEST_SUITE_P (
    UniversalPatchManager, RefusedWrite,
    ::testing::Values (
        WriteRefusalCase{"patch file on a full disk", false, WriteRefusalCase::Refusal::fullDisk, "the disk is full"},
        WriteRefusalCase{"patch file with one block left", false, WriteRefusalCase::Refusal::oneBlockLeft,
                         "the disk is full"},
        WriteRefusalCase{"patch file on a read-only file system", false, WriteRefusalCase::Refusal::readOnlyFileSystem,
                         "its file system is read-only"},
        WriteRefusalCase{"patch file without permission", false, WriteRefusalCase::Refusal::noPermission,
                         "this program may not write in its folder"},
        WriteRefusalCase{"library file on a full disk", true, WriteRefusalCase::Refusal::fullDisk, "the disk is full"},
        WriteRefusalCase{"library file with one block left", true, WriteRefusalCase::Refusal::oneBlockLeft,
                         "the disk is full"},
        WriteRefusalCase{"library file on a read-only file system", true, WriteRefusalCase::Refusal::readOnlyFileSystem,
                         "its file system is read-only"},
        WriteRefusalCase{"patch file marked unchangeable", false, WriteRefusalCase::Refusal::unchangeableFile,
                         "the file in place may not be replaced (it is marked unchangeable, or another user's in a "
                         "shared folder)"},
        WriteRefusalCase{"library file marked unchangeable", true, WriteRefusalCase::Refusal::unchangeableFile,
                         "the file in place may not be replaced (it is marked unchangeable, or another user's in a "
                         "shared folder)"}),
    [] (const auto& testInfo) { return vorda::test::caseNameOf (testInfo.param.situation); });

TEST_F (UniversalPatchManager, AFileThatIsNotAPatchLoadsNothingAndChangesNothing)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.selectPatchByName ("Pluck"));
    const int before = heard.total();

    const auto pluck = factory.getChildFile ("Pluck.xml");
    const auto whole = pluck.loadFileAsString();
    const auto truncated = writeTextFile (user.getChildFile ("Truncated.xml"), whole.substring (0, whole.length() / 2));
    const auto saved = writeTextFile (user.getChildFile ("Saved.xml"),
                                      "<savedParams><parameter_data><PARAM id=\"level\" value=\"0\"/></parameter_data>"
                                      "</savedParams>");
    const auto noData = writeTextFile (user.getChildFile ("NoData.xml"),
                                       "<patch><metadata " + standardMetadata ("NoData") + "/></patch>");

    for (const auto& file : {truncated, saved, noData, user.getChildFile ("Missing.xml"), user})
        EXPECT_FALSE (m.loadPatchFile (file.getFullPathName())) << file.getFileName();

    EXPECT_FALSE (m.loadPatch (juce::ValueTree ("patch")));
    EXPECT_FALSE (m.loadPatch ({}));
    EXPECT_FALSE (m.setCurrentPatch (juce::ValueTree ("savedParams")));

    EXPECT_EQ (heard.total(), before);
    EXPECT_EQ (m.getCurrentPatchName(), "Pluck");
    EXPECT_EQ (m.getCurrentPatchFile(), pluck.getFullPathName());
    EXPECT_FLOAT_EQ (host.normalised ("level"), 0.9f);
}

// A patch file chosen to be loaded that holds more than a patch may (changed since the library
// listed it, or never listed) is refused whole: the sound and the current patch stay, and the
// listeners hear which file and why, for the musician to see. At the bounds it loads.
TEST_F (UniversalPatchManager, AFileBeyondWhatAPatchMayHoldIsRefusedAndSaysWhy)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.selectPatchByName ("Pluck"));
    const int before = heard.total();

    const auto withNotes = [] (int length)
    {
        return standardMetadata ("Noted").replace ("notes=\"\"",
                                                   "notes=\"" + juce::String::repeatedString ("x", length) + "\"");
    };
    const auto parameters = [] (int count)
    { return juce::String::repeatedString ("<PARAM id=\"level\" value=\"0.5\"/>", count); };
    juce::String manyTypes;
    for (int i = 0; i <= mostNumberedTags; ++i)
        manyTypes << "T" << i << ",";

    struct Case
    {
        const char* fileName;
        juce::String text;
        const char* why; // empty when it loads
    };
    const Case cases[] = {
        {"Notes Past.xml", vorda::test::patchText (withNotes (longestPatchNotes + 1), parameters (1)),
         "the patch's notes hold more than 32,768 characters."},
        {"Types Past.xml", vorda::test::patchText (standardMetadata ("Typed", "Mine", manyTypes), parameters (1)),
         "the patch's types hold more than 64 tags."},
        {"Author Past.xml",
         vorda::test::patchText (
             standardMetadata ("Authored").replace ("Tavrin", juce::String::repeatedString ("a", 257)), parameters (1)),
         "the patch's author holds more than 256 characters."},
        {"Parameters Past.xml", vorda::test::patchText (standardMetadata ("Many"), parameters (4097)),
         "it is not XML, or holds more than a patch file may"},
        {"Parameters 10000.xml", vorda::test::patchText (standardMetadata ("Many"), parameters (10000)),
         "it is not XML, or holds more than a patch file may"},
        {"Not There.xml", {}, "the file is not there any more."},
        {"Notes At.xml", vorda::test::patchText (withNotes (longestPatchNotes), parameters (4096)), ""},
    };

    for (const auto& c : cases)
    {
        const auto file = user.getChildFile (c.fileName);
        if (c.text.isNotEmpty())
            writeTextFile (file, c.text);
        heard.refusals.clear();

        const bool loaded = m.loadPatchFile (file.getFullPathName());
        EXPECT_EQ (loaded, juce::String (c.why).isEmpty()) << c.fileName;
        if (loaded)
            continue;

        ASSERT_EQ (heard.refusals.size(), 1) << c.fileName;
        EXPECT_TRUE (heard.refusals[0].startsWith ("\"" + juce::String (c.fileName) + "\" cannot be loaded: " + c.why))
            << heard.refusals[0];
        EXPECT_EQ (heard.total(), before) << c.fileName;
        EXPECT_EQ (m.getCurrentPatchName(), "Pluck") << c.fileName;
        EXPECT_EQ (m.getCurrentPatchFile(), factory.getChildFile ("Pluck.xml").getFullPathName()) << c.fileName;
        EXPECT_FLOAT_EQ (host.normalised ("level"), 0.9f) << c.fileName;
    }
    EXPECT_EQ (m.getCurrentPatchName(), "Noted");
    EXPECT_EQ (m.getCurrentMetadata()[PatchIds::notes].toString().length(), longestPatchNotes);
}

// A save whose metadata holds more than a patch may is refused with the reason, and writes nothing:
// the form never lets such a text in, and no later read would take the file.
TEST_F (UniversalPatchManager, ASaveOfTextsPastTheirBoundsIsRefusedAndWritesNothing)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.savePatch (metadataNamed ("Keeper"), user.getFullPathName()).wasOk());
    const int before = heard.total();

    auto metadata = metadataNamed ("Long Notes");
    metadata.setProperty (PatchIds::notes, juce::String::repeatedString ("x", longestPatchNotes + 1), nullptr);
    const auto saved = m.savePatch (metadata, user.getFullPathName());
    EXPECT_EQ (saved.getErrorMessage(), "The patch's notes hold more than 32,768 characters.");
    EXPECT_FALSE (user.getChildFile ("Long Notes.xml").exists());

    auto record = metadataNamed ("Long Label");
    record.setProperty (PatchIds::macroLabel1, juce::String::repeatedString ("m", longestPatchText + 1), nullptr);
    record.setProperty (PatchIds::path, user.getChildFile ("Keeper.xml").getFullPathName(), nullptr);
    EXPECT_EQ (m.writePatchWithMetadata (record, user.getFullPathName()).getErrorMessage(),
               "The patch's macro label 1 holds more than 256 characters.");
    EXPECT_FALSE (user.getChildFile ("Long Label.xml").exists());

    EXPECT_EQ (heard.total(), before);
    EXPECT_EQ (m.getCurrentPatchName(), "Keeper");
}

// Threaded: run by the ThreadSanitizer pass too.
class UniversalPatchManagerConcurrency : public UniversalPatchManager
{
};

TEST_F (UniversalPatchManagerConcurrency, ALoadOnAnotherThreadReportsTheChangeOnTheMessageThread)
{
    auto& m = makeManager();
    const auto path = factory.getChildFile ("Pluck.xml").getFullPathName();

    std::thread loader (
        [&m, &path]
        {
            m.loadPatchFile (path);
            m.loadPatchFile (path);
        });
    vorda::test::joinWithinLimit (loader, "the loading thread");

    EXPECT_EQ (heard.aboutToLoad, 2);
    EXPECT_EQ (heard.loadFinished, 2);
    EXPECT_EQ (heard.changed, 0);
    EXPECT_EQ (m.getCurrentPatchFile(), path);

    EXPECT_TRUE (pumpMessagesUntil ([this] { return heard.changed >= 1; }));
    vorda::test::pumpMessages();
    EXPECT_EQ (heard.changed, 1); // two triggers before delivery give one delivery
    EXPECT_EQ (heard.changedOffMessageThread, 0);
}

// A host restoring on its own thread calls the listeners there while the message thread delivers
// the changes of earlier loads and editors come and go (each adds and removes a listener).
TEST_F (UniversalPatchManagerConcurrency, HostLoadsWhileTheMessageThreadDeliversAndListenersComeAndGo)
{
    auto& m = makeManager();
    const auto path = factory.getChildFile ("Pluck.xml").getFullPathName();

    std::atomic<bool> loading{true};
    std::thread hostThread (
        [&]
        {
            for (int i = 0; i < 200; ++i)
                m.loadPatchFile (path);
            loading.store (false);
        });

    int editors = 0;
    while (loading.load())
    {
        ManagerListenerCounts editor;
        m.addListener (&editor);
        vorda::test::pumpMessages (1);
        m.removeListener (&editor);
        ++editors;
    }
    vorda::test::joinWithinLimit (hostThread, "the host's thread");

    EXPECT_EQ (heard.aboutToLoad, 200);
    EXPECT_EQ (heard.loadFinished, 200);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return heard.changed >= 1; }));
    EXPECT_EQ (heard.changedOffMessageThread, 0);
    EXPECT_GT (editors, 0);
}

TEST_F (UniversalPatchManager, SelectingTheCurrentOrAnEmptyNameDoesNothing)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.selectPatchByName ("Init"));
    const int before = heard.total();

    m.selectPatchIfNotCurrent ("Init");
    m.selectPatchIfNotCurrent ("");
    m.selectPatchIfNotCurrent ("Nobody");
    EXPECT_EQ (heard.total(), before);

    m.selectPatchIfNotCurrent ("Pluck");
    EXPECT_EQ (m.getCurrentPatchName(), "Pluck");
}

TEST_F (UniversalPatchManager, ApplyingDuringAnUndoChangesNoParameter)
{
    auto& m = makeManager();
    const auto pluck = readPatchFile (factory.getChildFile ("Pluck.xml"));

    struct ApplyOnUndo : juce::UndoableAction
    {
        ApplyOnUndo (QVJuce_UniversalPatchManager& target, juce::ValueTree data) : manager (target), patchData (data) {}
        bool perform() override { return true; }
        bool undo() override
        {
            manager.applyPatchParameters (patchData);
            return true;
        }
        QVJuce_UniversalPatchManager& manager;
        juce::ValueTree patchData;
    };

    host.undoManager.beginNewTransaction();
    host.undoManager.perform (new ApplyOnUndo (m, pluck.getChildWithName (PatchIds::parameterData)));
    host.undoManager.undo();
    EXPECT_FLOAT_EQ (host.normalised ("level"), 0.5f);

    m.applyPatchParameters (pluck.getChildWithName (PatchIds::parameterData));
    EXPECT_FLOAT_EQ (host.normalised ("level"), 0.9f);
}

// A choice is one step holding the patch it left and the patch it made: undo and redo bring those
// back as they were held, name, file, metadata and values, and read no file. The earlier one has
// gone since, where a load would fail and change nothing, or another instance has rewritten it as
// a patch of the same name in another collection, with other tags, notes and values.
class ChoiceUndoneAfterItsFileChanged : public UniversalPatchManager, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (ChoiceUndoneAfterItsFileChanged, UndoAndRedoBringBackItsPatchesAsHeldWithoutTheirFiles)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.selectPatchByName ("Init"));
    const auto initMetadata = m.getCurrentMetadata().createCopy();
    host.undoManager.clearUndoHistory();
    ASSERT_TRUE (m.selectPatchByName ("Pluck"));
    const auto pluckMetadata = m.getCurrentMetadata().createCopy();

    const auto earlier = factory.getChildFile ("Init.xml");
    if (juce::String (GetParam()) == "deleted")
        ASSERT_TRUE (earlier.deleteFile());
    else
        writeTextFile (earlier, vorda::test::patchText (standardMetadata ("Init", "Elsewhere", "Lead,", "Bright,")
                                                            .replace ("notes=\"\"", "notes=\"Rewritten elsewhere.\""),
                                                        "<PARAM id=\"level\" value=\"0.7\"/>"));

    for (const auto& [undo, name, level, metadata] :
         {std::tuple<bool, const char*, float, juce::ValueTree>{true, "Init", 0.2f, initMetadata},
          {false, "Pluck", 0.9f, pluckMetadata}})
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (undo ? host.undoManager.undo() : host.undoManager.redo());
        EXPECT_EQ (m.getCurrentPatchName(), name);
        EXPECT_EQ (m.getCurrentPatchFile(), factory.getChildFile (juce::String (name) + ".xml").getFullPathName());
        EXPECT_FLOAT_EQ (host.normalised ("level"), level);
        // Collection, tags and notes among them.
        EXPECT_EQ (m.getCurrentMetadata().getNumProperties(), metadata.getNumProperties());
        for (int i = 0; i < metadata.getNumProperties(); ++i)
        {
            const auto property = metadata.getPropertyName (i);
            EXPECT_EQ (m.getCurrentMetadata()[property].toString(), metadata[property].toString())
                << property.toString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P (UniversalPatchManager, ChoiceUndoneAfterItsFileChanged,
                          ::testing::Values ("deleted", "rewritten by another instance"),
                          [] (const auto& testInfo) { return vorda::test::caseNameOf (testInfo.param); });

TEST_F (UniversalPatchManager, ValuesThatAreNotNumbersOrOutOfRangeAreIgnoredOrClamped)
{
    auto& m = makeManager();
    juce::ValueTree data (PatchIds::parameterData);
    for (const auto& [id, value] :
         {std::pair<const char*, const char*>{"level", "loud"}, {"mode", "7.5"}, {"nope", "1"}})
    {
        juce::ValueTree param (PatchIds::param);
        param.setProperty (PatchIds::id, id, nullptr);
        param.setProperty (PatchIds::value, value, nullptr);
        data.appendChild (param, nullptr);
    }

    m.applyPatchParameters (data);
    EXPECT_FLOAT_EQ (host.normalised ("level"), 0.5f);
    EXPECT_FLOAT_EQ (host.normalised ("mode"), 1.0f);
}

TEST_F (UniversalPatchManager, RewritingARecordWritesItsMetadataUnderItsNameAndNothingElse)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.selectPatchByName ("Init"));
    const int before = heard.total();
    const auto source = factory.getChildFile ("Pluck.xml");
    const auto sourceText = source.loadFileAsString();

    auto record = m.getLibrary().findRecord ("Pluck").createCopy();
    record.setProperty (PatchIds::name, "Pluck Favourite", nullptr);
    record.setProperty (PatchIds::favourite, "1", nullptr);
    ASSERT_TRUE (m.writePatchWithMetadata (record, user.getFullPathName()).wasOk());

    const auto rewritten = readPatchFile (user.getChildFile ("Pluck Favourite.xml"));
    ASSERT_TRUE (hasPatchStructure (rewritten));
    const auto metadata = rewritten.getChildWithName (PatchIds::metadata);
    EXPECT_EQ (metadata[PatchIds::favourite].toString(), "1");
    EXPECT_EQ (metadata[PatchIds::types].toString(), "Bass,");
    EXPECT_FALSE (metadata.hasProperty (PatchIds::path));
    EXPECT_EQ (source.loadFileAsString(), sourceText);
    EXPECT_EQ (heard.total(), before);
    EXPECT_EQ (m.getCurrentPatchName(), "Init");

    record.setProperty (PatchIds::name, "../Escape", nullptr);
    EXPECT_TRUE (m.writePatchWithMetadata (record, user.getFullPathName()).failed());
    EXPECT_FALSE (folders.root.getChildFile ("Escape.xml").exists());

    record.setProperty (PatchIds::path, user.getChildFile ("Missing.xml").getFullPathName(), nullptr);
    record.setProperty (PatchIds::name, "Fine", nullptr);
    EXPECT_TRUE (m.writePatchWithMetadata (record, user.getFullPathName()).failed());
}

TEST_F (UniversalPatchManager, AnUnreadableLibraryFileMeansARescan)
{
    writeTextFile (libraryFile, "truncated or foreign");
    auto& m = makeManager();

    EXPECT_EQ (m.getLibrary().getLibrary().getNumChildren(), 2);
    EXPECT_EQ (loadCompressedTree (libraryFile).getNumChildren(), 2);
}

// A library at its most records takes no new patch: the save says why and writes no file, which
// the library would never list. A save over a patch it holds still writes.
TEST_F (UniversalPatchManager, ASaveIntoAFullLibraryIsRefusedAndWritesNothing)
{
    auto& m = makeManager();
    ASSERT_TRUE (m.savePatch (metadataNamed ("Keeper"), user.getFullPathName()).wasOk());
    auto& records = m.getLibrary().getLibrary();
    for (int i = records.getNumChildren(); i < mostLibraryRecords; ++i)
        records.appendChild (
            juce::ValueTree (LibraryIds::record).setProperty (PatchIds::name, juce::String (i), nullptr), nullptr);

    const auto refused = m.savePatch (metadataNamed ("One Too Many"), user.getFullPathName());
    EXPECT_TRUE (refused.failed());
    EXPECT_EQ (refused.getErrorMessage(), LibraryBudget::describeBounds());
    EXPECT_FALSE (user.getChildFile ("One Too Many.xml").exists());
    EXPECT_FALSE (m.getLibrary().findRecord ("One Too Many").isValid());

    EXPECT_TRUE (m.savePatch (metadataNamed ("Keeper"), user.getFullPathName()).wasOk());
}

// A library of 20,000 patches whose notes hold 3,500 characters each (some 75 MB in the library
// file's form, past the 64 MB the file was once read up to) is read back at the next start, as the
// musician meets it: a new manager over the same folders takes the file and rescans nothing (a patch
// file changed in place since, its folder untouched, is not read again) and leaves the file as it was. The patch files
// hold two parameters (the scan does not read parameters; the library is their metadata alone). Some ten seconds:
// 20,000 files written and scanned, 75 MB written and read back; one such test.
TEST_F (UniversalPatchManager, ALibraryOfTwentyThousandPatchesWithLongNotesIsReadBackAtTheNextStart)
{
    constexpr int patches = 20000;
    const auto notes = juce::String::repeatedString ("Slow filter sweep, ", 200).substring (0, 3500);
    const juce::String parameters = "<PARAM id=\"level\" value=\"0.5\"/><PARAM id=\"mode\" value=\"1.0\"/>";
    for (int i = 0; i < patches; ++i)
    {
        const auto name = "Sweep " + juce::String (i).paddedLeft ('0', 5);
        writeTextFile (
            user.getChildFile (name + ".xml"),
            vorda::test::patchText (standardMetadata (name, "Sweeps").replace ("notes=\"\"", "notes=\"" + notes + "\""),
                                    parameters));
    }

    juce::ValueTree first;
    {
        auto& m = makeManager();
        first = m.getLibrary().createCopyForSaving();
        manager->removeListener (&heard);
        manager.reset();
    }
    ASSERT_EQ (first.getNumChildren(), patches + 2);
    ASSERT_EQ (first.getChildWithProperty (PatchIds::name, "Sweep 12345")[PatchIds::notes].toString(), notes);
    CompressedTreeReader reader (
        libraryFile, {largestLibraryFileBytes, largestLibraryRecordBytes, largestLibraryRecordCount, false});
    while (reader.skipNextChild())
    {
    }
    ASSERT_TRUE (reader.isComplete());
    EXPECT_GT (reader.getTally().bytes, 64 * 1024 * 1024);

    juce::MemoryBlock written;
    ASSERT_TRUE (libraryFile.loadFileAsData (written));
    {
        // Written over in place: the folder's entries, and so its time, stay as they were.
        juce::FileOutputStream inPlace (user.getChildFile ("Sweep 00000.xml"));
        ASSERT_TRUE (inPlace.openedOk() && inPlace.setPosition (0) && inPlace.truncate().wasOk());
        inPlace.writeText (vorda::test::patchText (standardMetadata ("Sweep 00000", "Changed"), parameters), false,
                           false, nullptr);
    }

    auto& next = makeManager();
    EXPECT_TRUE (next.getLibrary().getLibrary().isEquivalentTo (first)) << "read back whole";
    EXPECT_EQ (next.getLibrary().findRecord ("Sweep 00000")[PatchIds::collection].toString(), "Sweeps") << "no rescan";
    juce::MemoryBlock after;
    ASSERT_TRUE (libraryFile.loadFileAsData (after));
    EXPECT_TRUE (after == written) << "the file is not written again";
}

TEST_F (UniversalPatchManager, TheBrowsersViewStateOutlivesTheBrowser)
{
    auto& m = makeManager();
    auto state = std::make_shared<juce::ValueTree> ("GUIProperties");
    state->setProperty ("column", 3, nullptr);
    m.setBrowserViewState (state);
    state.reset();

    ASSERT_NE (m.getBrowserViewState(), nullptr);
    EXPECT_EQ (static_cast<int> ((*m.getBrowserViewState())["column"]), 3);
}

// --- what a start finds --------------------------------------------------------------------------

// A patch saved into a folder the musician chose not to list stays listed at every start, also at
// one that finds the listed folders changed (another program's copy) and rescans them: the rescan
// the program starts by itself keeps every record whose file is still there, wherever it is.
TEST_F (UniversalPatchManager, APatchSavedOutsideTheListedFoldersStaysListedThroughAStartThatRescans)
{
    ASSERT_TRUE (user.createDirectory().wasOk());
    const auto elsewhere = folders.root.getChildFile ("Elsewhere");
    ASSERT_TRUE (makeManager().savePatch (metadataNamed ("Outside Save"), elsewhere.getFullPathName()).wasOk());

    EXPECT_TRUE (makeManager().getLibrary().findRecord ("Outside Save").isValid()) << "a start that rescans nothing";

    vorda::test::writeAsAnotherProgram (user.getChildFile ("Copied In.xml"),
                                        vorda::test::patchText (standardMetadata ("Copied In")));
    auto& restarted = makeManager();
    EXPECT_TRUE (restarted.getLibrary().findRecord ("Copied In").isValid()) << "the start rescanned";
    const auto outside = restarted.getLibrary().findRecord ("Outside Save");
    ASSERT_TRUE (outside.isValid());
    EXPECT_EQ (outside[PatchIds::path].toString(), elsewhere.getChildFile ("Outside Save.xml").getFullPathName());
    EXPECT_TRUE (restarted.getStartNotes().isEmpty()) << "nothing to say";
    EXPECT_TRUE (readLibraryFile (libraryFile).getChildWithProperty (PatchIds::name, "Outside Save").isValid());

    // And the start after that, which finds the folders as its own rescan left them.
    EXPECT_TRUE (makeManager().getLibrary().findRecord ("Outside Save").isValid());
}

// What the start's own rescan can no longer list, though the file is still there, the musician is
// told of, each patch with its reason: here another program rewrote a listed patch's file into one
// the library does not take. Another put a patch of a name the library lists into a listed folder:
// the musician's own patch keeps its place, and the newcomer is named as left out. Each paragraph's
// words agree with its own count: one patch in one paragraph and two in the other, either way round.
TEST_F (UniversalPatchManager, APatchTheStartsRescanNoLongerListsIsNamedWithItsReason)
{
    struct Case
    {
        juce::StringArray damaged;   // factory patches another program rewrote into no patch
        juce::StringArray newcomers; // listed names another program put into User, as "<name> Copy.xml"
        const char* noLongerListed;
        const char* leftOut;
    };
    const Case cases[]{{{"Pluck"},
                        {"Outside Save", "Init"},
                        "This patch is no longer listed, though its file is still there:\n",
                        "These patch files are not listed"},
                       {{"Pluck", "Init"},
                        {"Outside Save"},
                        "These patches are no longer listed, though their files are still there:\n",
                        "This patch file is not listed"}};

    const auto elsewhere = folders.root.getChildFile ("Elsewhere");
    const auto outsideSave = elsewhere.getChildFile ("Outside Save.xml");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.noLongerListed);
        for (const auto& folder : {user, elsewhere, dataFile.getParentDirectory()})
            ASSERT_TRUE (folder.deleteRecursively());
        writePatch (factory, "Init.xml", "Init", "<PARAM id=\"level\" value=\"0.2\"/>");
        writePatch (factory, "Pluck.xml", "Pluck", "<PARAM id=\"level\" value=\"0.9\"/>");
        ASSERT_TRUE (user.createDirectory().wasOk());
        ASSERT_TRUE (makeManager().savePatch (metadataNamed ("Outside Save"), elsewhere.getFullPathName()).wasOk());
        manager.reset();

        for (const auto& name : c.newcomers)
            vorda::test::writeAsAnotherProgram (user.getChildFile (name + " Copy.xml"),
                                                vorda::test::patchText (standardMetadata (name)));
        vorda::test::changeFolderAsAnotherProgram (
            factory,
            [&]
            {
                for (const auto& name : c.damaged)
                    ASSERT_TRUE (factory.getChildFile (name + ".xml").replaceWithText ("not a patch"));
            });

        auto& restarted = makeManager();
        EXPECT_EQ (restarted.getLibrary().findRecord ("Outside Save")[PatchIds::path].toString(),
                   outsideSave.getFullPathName());
        ASSERT_EQ (restarted.getStartNotes().size(), 1);
        const auto note = restarted.getStartNotes()[0];
        EXPECT_TRUE (note.startsWith ("When the program started, the patch folders had changed since the library "
                                      "file was written, so the library rescanned them. " +
                                      juce::String (c.noLongerListed)))
            << note;
        for (const auto& name : c.damaged)
            EXPECT_TRUE (note.contains ("\"" + name + "\" in " +
                                        MessageNames::quotedPath (factory.getChildFile (name + ".xml")) +
                                        ": its file no longer holds a patch the library takes: "))
                << note;
        EXPECT_TRUE (note.contains ("\n\n" + juce::String (c.leftOut) +
                                    ", as the library already lists a patch of the same name (rename the patch in "
                                    "one of them to list both):\n"))
            << note;
        EXPECT_TRUE (note.contains (
            "\"Outside Save\" in " + MessageNames::quotedPath (user.getChildFile ("Outside Save Copy.xml")) +
            ": the patch of that name in " + MessageNames::quotedPath (outsideSave) + " keeps its place."))
            << note;
        manager.reset();
    }
}

// A patch another program copies into a listed folder, or into a new sub-folder of one, while this
// instance runs is listed at the next start, whatever this instance wrote into that folder (or
// another) since: its own writes take a folder's new time only where nothing else changed it.
struct ForeignCopyCase
{
    const char* what;
    const char* copiedInto; // below the folders' root
    bool ownSave;           // this instance saves into User afterwards (else it deletes a patch there)
};

class ForeignCopy : public UniversalPatchManager, public ::testing::WithParamInterface<ForeignCopyCase>
{
};

TEST_P (ForeignCopy, IsListedAtTheNextStartWhateverThisInstanceWroteSince)
{
    const auto& c = GetParam();
    ASSERT_TRUE (user.createDirectory().wasOk());
    writePatch (user, "Mine.xml", "Mine");
    auto& running = makeManager();
    ASSERT_TRUE (running.getLibrary().findRecord ("Mine").isValid());

    const auto into = folders.root.getChildFile (c.copiedInto);
    vorda::test::writeAsAnotherProgram (into.getChildFile ("Download.xml"),
                                        vorda::test::patchText (standardMetadata ("Download")));
    if (c.ownSave)
    {
        ASSERT_TRUE (running.savePatch (metadataNamed ("Saved Now"), user.getFullPathName()).wasOk());
    }
    else
    {
        ASSERT_TRUE (running.getLibrary().deletePatch ("Mine").wasOk());
    }
    ASSERT_FALSE (running.getLibrary().isLibraryFileBehind());
    manager.reset();

    auto& restarted = makeManager();
    EXPECT_TRUE (restarted.getLibrary().findRecord ("Download").isValid());
    EXPECT_EQ (restarted.getLibrary().findRecord ("Saved Now").isValid(), c.ownSave);
    EXPECT_EQ (restarted.getLibrary().findRecord ("Mine").isValid(), c.ownSave) << "the deleted patch stays gone";

    // A sub-folder made so is watched from then on: what is copied into it later is found too.
    manager.reset();
    vorda::test::writeAsAnotherProgram (into.getChildFile ("Later.xml"),
                                        vorda::test::patchText (standardMetadata ("Later")));
    EXPECT_TRUE (makeManager().getLibrary().findRecord ("Later").isValid());
}

INSTANTIATE_TEST_SUITE_P (
    UniversalPatchManager, ForeignCopy,
    ::testing::Values (ForeignCopyCase{"into the folder a save writes to", "User", true},
                       ForeignCopyCase{"into a new sub-folder, then a save", "User/Unpacked", true},
                       ForeignCopyCase{"into another listed folder, then a save", "Factory", true},
                       ForeignCopyCase{"into the folder a deletion changes", "User", false},
                       ForeignCopyCase{"into a new sub-folder, then a deletion", "User/Unpacked", false}),
    [] (const auto& testInfo) { return vorda::test::caseNameOf (testInfo.param.what); });

// A start rescans whenever the library file's record of its folders cannot vouch for them: a
// record with one damaged entry, one that lacks a listed folder, a folder whose time went back
// (restored from a backup that keeps times). Here another program copied a patch in and the listed
// folder's time was put back where the record has it, so only the record's own state tells.
TEST_F (UniversalPatchManager, AStartRescansWhenTheRecordOfItsFoldersCannotVouchForThem)
{
    using Damage = std::function<void (juce::Array<juce::var> & pairs, const juce::String& userPath)>;
    struct Case
    {
        const char* what;
        Damage damage;
        juce::int64 userTimeShift; // from the recorded time, after the copy
        std::vector<juce::Identifier> notRecorded = {};
    };
    const Case cases[] = {
        {"one damaged entry",
         [] (juce::Array<juce::var>& pairs, const juce::String&) { pairs.set (pairs.size() - 1, "later"); }, 0},
        {"a listed folder not recorded",
         [] (juce::Array<juce::var>& pairs, const juce::String& userPath)
         {
             const int at = pairs.indexOf (userPath);
             pairs.removeRange (at, 2);
         },
         0},
        {"a time gone back", {}, -1000000000},
        {"no record of its folders (an earlier version's file)",
         {},
         0,
         {LibraryIds::folderTimes, LibraryIds::folderEntries}},
        {"times without entries (an earlier version's file)", {}, 0, {LibraryIds::folderEntries}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        user.deleteRecursively();
        libraryFile.deleteFile();
        ASSERT_TRUE (user.createDirectory().wasOk());
        makeManager();
        manager.reset();
        const auto recordedUserTime = vorda::test::folderTime (user);

        auto stored = readLibraryFile (libraryFile);
        if (c.damage)
        {
            auto pairs = *stored[LibraryIds::folderTimes].getArray();
            ASSERT_GE (pairs.indexOf (user.getFullPathName()), 0);
            c.damage (pairs, user.getFullPathName());
            stored.setProperty (LibraryIds::folderTimes, pairs, nullptr);
        }
        for (const auto& property : c.notRecorded)
            stored.removeProperty (property, nullptr);
        if (c.damage || !c.notRecorded.empty())
            ASSERT_TRUE (saveCompressedTree (stored, libraryFile));

        writeTextFile (user.getChildFile ("Copied In.xml"), vorda::test::patchText (standardMetadata ("Copied In")));
        ASSERT_TRUE (vorda::test::setFolderTime (user, recordedUserTime + c.userTimeShift));
        EXPECT_TRUE (makeManager().getLibrary().findRecord ("Copied In").isValid());
        manager.reset();

        // The rescan recorded the folders whole: the next start can tell from them.
        const auto rescanned = readLibraryFile (libraryFile);
        const auto recorded =
            FolderStamps::fromVar (rescanned[LibraryIds::folderTimes], rescanned[LibraryIds::folderEntries]);
        EXPECT_TRUE (recorded.agreeWithDisk ({factory, user}));
    }
}

// A patch file another program puts into a listed folder holding a patch of a name the library
// already has (a download "A Bell Copy.xml" of a patch named "My Bell") never takes the place of the
// musician's own patch at a start that rescans, whichever file name sorts first and wherever the
// musician's patch is: the newcomer is left out and named.
struct TakenNameCase
{
    const char* download;
    const char* ownFolder; // below the folders' root
};

class DownloadWithATakenName : public UniversalPatchManager, public ::testing::WithParamInterface<TakenNameCase>
{
};

TEST_P (DownloadWithATakenName, NeverDisplacesTheMusiciansPatchAndIsNamed)
{
    const auto& c = GetParam();
    ASSERT_TRUE (user.createDirectory().wasOk());
    const auto ownFolder = folders.root.getChildFile (c.ownFolder);
    ASSERT_TRUE (makeManager().savePatch (metadataNamed ("My Bell"), ownFolder.getFullPathName()).wasOk());
    manager.reset();

    const auto own = ownFolder.getChildFile ("My Bell.xml");
    const auto download = user.getChildFile (c.download);
    vorda::test::writeAsAnotherProgram (download, vorda::test::patchText (standardMetadata ("My Bell")));

    auto& restarted = makeManager();
    const auto record = restarted.getLibrary().findRecord ("My Bell");
    EXPECT_EQ (record[PatchIds::path].toString(), own.getFullPathName());
    EXPECT_EQ (record[PatchIds::collection].toString(), "Mine");
    ASSERT_EQ (restarted.getStartNotes().size(), 1);
    EXPECT_TRUE (restarted.getStartNotes()[0].contains ("\"My Bell\" in " + MessageNames::quotedPath (download) +
                                                        ": the patch of that name in " +
                                                        MessageNames::quotedPath (own) + " keeps its place."))
        << restarted.getStartNotes()[0];
}

INSTANTIATE_TEST_SUITE_P (UniversalPatchManager, DownloadWithATakenName,
                          ::testing::Values (TakenNameCase{"A Bell Copy.xml", "User"},
                                             TakenNameCase{"Z Bell Copy.xml", "User"},
                                             TakenNameCase{"A Bell Copy.xml", "Elsewhere"}),
                          [] (const auto& testInfo)
                          {
                              return vorda::test::caseNameOf ((juce::String (testInfo.param.download) +
                                                               " beside the patch in " + testInfo.param.ownFolder)
                                                                  .toLowerCase());
                          });

// A patch saved outside the listed folders whose folder the musician's process may not look into at
// a start (its permissions changed) is not taken for gone: it stays listed through starts that
// rescan and starts that do not, the one that rescans names it, and it loads again once the folder
// can be read.
TEST_F (UniversalPatchManager, AnOutsidePatchInAFolderThatCannotBeLookedIntoIsKeptAndNamed)
{
    ASSERT_TRUE (user.createDirectory().wasOk());
    const auto elsewhere = folders.root.getChildFile ("Elsewhere");
    ASSERT_TRUE (makeManager().savePatch (metadataNamed ("Outside Save"), elsewhere.getFullPathName()).wasOk());
    manager.reset();

    // The folders the instance writes let the unprivileged user in; the outside one keeps it out.
    for (const auto& folder : {folders.root, user, factory, dataFile.getParentDirectory()})
        ASSERT_TRUE (vorda::test::setFolderPermissions (folder, 0777));
    ASSERT_TRUE (vorda::test::setFolderPermissions (elsewhere, 0700));
    vorda::test::writeAsAnotherProgram (user.getChildFile ("Copied In.xml"),
                                        vorda::test::patchText (standardMetadata ("Copied In")));
    {
        vorda::test::UnprivilegedUser nobody;
        ASSERT_TRUE (nobody.isActive());
        auto& restarted = makeManager();
        EXPECT_TRUE (restarted.getLibrary().findRecord ("Copied In").isValid()) << "the start rescanned";
        EXPECT_TRUE (restarted.getLibrary().findRecord ("Outside Save").isValid());
        ASSERT_EQ (restarted.getStartNotes().size(), 1);
        EXPECT_TRUE (restarted.getStartNotes()[0].contains (
            "This patch stays listed, though its file cannot be looked at now (a folder on its path may not be "
            "read); it loads again once it can:\n\"Outside Save\" in " +
            MessageNames::quotedPath (elsewhere.getChildFile ("Outside Save.xml"))))
            << restarted.getStartNotes()[0];
        EXPECT_FALSE (restarted.getStartNotes()[0].contains ("no longer listed"))
            << "it stays listed: " << restarted.getStartNotes()[0];
        manager.reset();

        EXPECT_TRUE (makeManager().getLibrary().findRecord ("Outside Save").isValid())
            << "a start that rescans nothing";
        manager.reset();
    }

    ASSERT_TRUE (vorda::test::setFolderPermissions (elsewhere, 0755));
    auto& later = makeManager();
    EXPECT_TRUE (later.selectPatchByName ("Outside Save"));
    EXPECT_EQ (later.getCurrentPatchFile(), elsewhere.getChildFile ("Outside Save.xml").getFullPathName());
}

// A patch saved outside the listed folders whose file another program rewrote into one the library
// does not take is named as the patches of the listed folders are, not kept listed to load nothing.
TEST_F (UniversalPatchManager, AnOutsidePatchWhoseFileNoLongerHoldsAPatchIsNamedAndNoLongerListed)
{
    ASSERT_TRUE (user.createDirectory().wasOk());
    const auto elsewhere = folders.root.getChildFile ("Elsewhere");
    ASSERT_TRUE (makeManager().savePatch (metadataNamed ("Outside Save"), elsewhere.getFullPathName()).wasOk());
    manager.reset();

    const auto outsideFile = elsewhere.getChildFile ("Outside Save.xml");
    vorda::test::writeAsAnotherProgram (outsideFile, "not a patch");
    vorda::test::writeAsAnotherProgram (user.getChildFile ("Copied In.xml"),
                                        vorda::test::patchText (standardMetadata ("Copied In")));

    auto& restarted = makeManager();
    EXPECT_FALSE (restarted.getLibrary().findRecord ("Outside Save").isValid());
    ASSERT_EQ (restarted.getStartNotes().size(), 1);
    EXPECT_TRUE (restarted.getStartNotes()[0].contains ("\"Outside Save\" in " +
                                                        MessageNames::quotedPath (outsideFile) +
                                                        ": its file no longer holds a patch the library takes: "))
        << restarted.getStartNotes()[0];
}

// A rescan the musician asks for lists only the listed folders: the musician's "Pad", saved outside
// them or in a folder taken out of the directory menu for a while, leaves the list, and a download
// of that name in User, left out until then, takes the name. The rescan says both, and the library
// remembers which file had the name, through later runs and a start that rescans: once the musician
// adds the folder as advised, "Pad" is the musician's file's again and the download is named as
// left out for it. So too for a download that came after "Pad" left the list.
TEST_F (UniversalPatchManager, AnAskedRescanSaysWhichFileTookAPatchsNameAndAddingItsFolderGivesTheNameBack)
{
    struct Case
    {
        const char* what;
        bool folderListedAtFirst, downloadAfterwards;
    };
    const Case cases[] = {
        {"saved outside the listed folders", false, false},
        {"in a folder taken out of the directory menu for a while", true, false},
        {"saved outside the listed folders, the download copied in afterwards", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (folders.root.getChildFile ("Data").deleteRecursively());
        ASSERT_TRUE (user.deleteRecursively() && user.createDirectory().wasOk());
        const auto mine = folders.root.getChildFile ("Mine");
        ASSERT_TRUE (mine.deleteRecursively());
        const juce::Array<juce::File> listed{factory, user}, withMine{factory, user, mine};
        const auto atFirst = c.folderListedAtFirst ? withMine : listed;
        ASSERT_TRUE (makeManager (atFirst).savePatch (metadataNamed ("Pad"), mine.getFullPathName()).wasOk());
        manager.reset();

        const auto own = mine.getChildFile ("Pad.xml"), download = user.getChildFile ("A Pad.xml");
        const auto copyDownloadIn = [&]
        { vorda::test::writeAsAnotherProgram (download, vorda::test::patchText (standardMetadata ("Pad"))); };
        const auto pathOfPad = [this] { return manager->getLibrary().findRecord ("Pad")[PatchIds::path].toString(); };
        const auto noLongerListed = [this] { return manager->getLibrary().describeRecordsNoLongerListed(); };
        if (!c.downloadAfterwards)
            copyDownloadIn();
        makeManager (atFirst);
        ASSERT_EQ (pathOfPad(), own.getFullPathName()) << "the start keeps the musician's";

        manager->setDirectoryList (listed);
        rescanAsAsked();
        const auto folderNotListed =
            "\"Pad\" in " + MessageNames::quotedPath (own) + ": its folder is not one the library lists";
        if (c.downloadAfterwards)
        {
            EXPECT_EQ (pathOfPad(), juce::String());
            EXPECT_EQ (noLongerListed(), juce::StringArray (folderNotListed + "; add the folder in the directory menu "
                                                                              "to list it again."));
        }
        else
        {
            EXPECT_EQ (pathOfPad(), download.getFullPathName());
            EXPECT_EQ (noLongerListed(),
                       juce::StringArray (folderNotListed + ", and the patch of that name in " +
                                          MessageNames::quotedPath (download) +
                                          " is listed in its place; add the folder in the directory menu to list it "
                                          "again under its name."));
        }

        // A later run, whose start rescans: another program copied a patch in.
        manager.reset();
        if (c.downloadAfterwards)
            copyDownloadIn();
        vorda::test::writeAsAnotherProgram (user.getChildFile ("Other.xml"),
                                            vorda::test::patchText (standardMetadata ("Other")));
        makeManager (listed);
        ASSERT_TRUE (manager->getLibrary().findRecord ("Other").isValid()) << "the start rescanned";
        EXPECT_EQ (pathOfPad(), download.getFullPathName());

        manager->setDirectoryList (withMine);
        rescanAsAsked();
        EXPECT_EQ (pathOfPad(), own.getFullPathName()) << "the name is back with the musician's file";
        EXPECT_TRUE (manager->getLibrary().getDuplicateFiles().contains (download));
        EXPECT_EQ (noLongerListed(), juce::StringArray ("\"Pad\" in " + MessageNames::quotedPath (download) +
                                                        ": the patch of that name in " +
                                                        MessageNames::quotedPath (own) + " is listed in its place."));

        // Listed again, the musician's file needs no remembering: the next rescans keep it as any.
        rescanAsAsked();
        EXPECT_EQ (pathOfPad(), own.getFullPathName());
        manager.reset();
    }
}

// The start's note names as many patches as an import's summary does, and counts the rest only when
// there are more.
TEST_F (UniversalPatchManager, TheStartNamesAHundredPatchesItNoLongerListsAndCountsOnlyWhatIsLeft)
{
    for (const int patches : {100, 101})
    {
        SCOPED_TRACE (patches);
        user.deleteRecursively();
        libraryFile.deleteFile();
        ASSERT_TRUE (user.createDirectory().wasOk());
        for (int i = 0; i < patches; ++i)
            writePatch (user, "P" + juce::String (i) + ".xml", "P" + juce::String (i));
        makeManager();
        manager.reset();
        vorda::test::changeFolderAsAnotherProgram (
            user,
            [&]
            {
                for (int i = 0; i < patches; ++i)
                    user.getChildFile ("P" + juce::String (i) + ".xml").replaceWithText ("not a patch");
            });

        auto& restarted = makeManager();
        ASSERT_EQ (restarted.getStartNotes().size(), 1);
        const auto lines = juce::StringArray::fromLines (restarted.getStartNotes()[0]);
        int named = 0;
        for (const auto& line : lines)
            named += line.startsWith ("\"P") ? 1 : 0;
        EXPECT_EQ (named, 100);
        EXPECT_EQ (lines[lines.size() - 1].startsWith ("and "), patches > 100) << lines[lines.size() - 1];
        if (patches > 100)
            EXPECT_EQ (lines[lines.size() - 1], "and 1 more.");
        manager.reset();
    }
}

// What a start leaves the musician to hear waits in the data folder until a browser has shown it,
// also through later runs that open no browser.
TEST_F (UniversalPatchManager, AStartsNoteWaitsInTheDataFolderThroughLaterRuns)
{
    ASSERT_TRUE (user.createDirectory().wasOk());
    writePatch (user, "Mine.xml", "Mine");
    makeManager();
    manager.reset();
    vorda::test::writeAsAnotherProgram (user.getChildFile ("Mine.xml"), "not a patch");

    const auto started = juce::Time::getCurrentTime();
    const auto note = makeManager().getStartNotes()[0];
    ASSERT_TRUE (note.contains ("\"Mine\" in ")) << note;
    manager.reset();
    makeManager();
    manager.reset();

    const auto kept = StartNotes::read (StartNotes::fileBeside (dataFile));
    ASSERT_EQ (kept.notes.size(), 1u);
    EXPECT_EQ (kept.notes[0].text, note);
    EXPECT_GE (kept.notes[0].madeAt.toMilliseconds(), started.toMilliseconds() - 1000);
}

// A record of the folders the library file holds that is not whole stays so through the saves that
// change files (written back as an empty list, so the next start rescans), whatever shape it had.
TEST_F (UniversalPatchManager, ASaveWritesADamagedRecordOfTheFoldersBackAsDamaged)
{
    ASSERT_TRUE (user.createDirectory().wasOk());
    auto& m = makeManager();
    auto stored = readLibraryFile (libraryFile);
    stored.setProperty (LibraryIds::folderTimes, juce::Array<juce::var>{7, 0}, nullptr);
    ASSERT_TRUE (saveCompressedTree (stored, libraryFile));

    ASSERT_TRUE (m.savePatch (metadataNamed ("Saved"), user.getFullPathName()).wasOk());
    const auto written = readLibraryFile (libraryFile);
    ASSERT_TRUE (written.hasProperty (LibraryIds::folderTimes));
    EXPECT_TRUE (
        FolderStamps::fromVar (written[LibraryIds::folderTimes], written[LibraryIds::folderEntries]).isDamaged());
    EXPECT_FALSE (m.getLibrary().agreesWithItsFolders());
}

// Another program copies a patch into a listed folder while this instance's own write goes on there
// (after the write's temporary file is made, before its rename), and the library takes the write in
// as a save does: the copy is listed at the next start, also where it went into a new sub-folder
// the write made, or came during the second of a job's writes.
TEST_F (UniversalPatchManager, APatchAnotherProgramCopiesInWhileThisInstanceWritesIsListedAtTheNextStart)
{
    struct Case
    {
        const char* what;
        const char* writtenInto; // below the folders' root
        int writes;              // the copy comes during the last
    };
    const Case cases[] = {
        {"into the folder of a save", "User", 1},
        {"into a new sub-folder a save makes", "User/Unpacked", 1},
        {"during the second write of a job", "User", 2},
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (user.createDirectory().wasOk());
        auto& running = makeManager();
        const auto folder = folders.root.getChildFile (c.writtenInto);
        const auto download = "Download " + juce::String (++round);
        for (int i = 0; i < c.writes; ++i)
        {
            const auto name = "Written " + juce::String (round) + "." + juce::String (i);
            const auto file = folder.getChildFile (name + ".xml");
            const bool copyNow = i == c.writes - 1;
            ASSERT_TRUE (writeFileAtomically (
                file,
                [&] (juce::OutputStream& out)
                {
                    if (copyNow)
                        vorda::test::writeAsAnotherProgram (folder.getChildFile (download + ".xml"),
                                                            vorda::test::patchText (standardMetadata (download)));
                    return out.writeText (vorda::test::patchText (standardMetadata (name)), false, false, nullptr);
                }));
            ASSERT_TRUE (running.getLibrary().addOrUpdatePatchFile (file.getFullPathName()));
        }
        ASSERT_FALSE (running.getLibrary().isLibraryFileBehind());
        manager.reset();

        EXPECT_TRUE (makeManager().getLibrary().findRecord (download).isValid());
        manager.reset();
    }
}

// A folder the musician listed that is gone at a start (a backup restored without it, its drive not
// connected) is named by that start, with its row and with what brings its patches back; the starts
// after it, which find it as the library file recorded it, say nothing more. A row's default folder
// is the start's own to make, not the musician's to put back: it is not named.
TEST_F (UniversalPatchManager, AListedFolderThatIsGoneIsNamedOnceWithWhatToDo)
{
    const auto added = folders.root.getChildFile ("Added");
    const auto another = folders.root.getChildFile ("Another");
    const auto chosen = folders.root.getChildFile ("Chosen User");
    struct Case
    {
        const char* what;
        juce::Array<juce::File> listed;
        juce::Array<juce::File> gone;
        juce::StringArray rows;
        bool resetHelps;
    };
    const Case cases[] = {{"an added folder", {factory, user, added}, {added}, {"Extra Directory 1"}, false},
                          {"a user folder the musician chose", {factory, chosen}, {chosen}, {"User Directory"}, true},
                          {"two added folders",
                           {factory, user, added, another},
                           {added, another},
                           {"Extra Directory 1", "Extra Directory 2"},
                           false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (user.createDirectory().wasOk());
        for (const auto& folder : c.gone)
            writePatch (folder, folder.getFileName() + ".xml", folder.getFileName());
        const auto start = [&]
        {
            return std::make_unique<QVJuce_UniversalPatchManager> (
                host.state, c.listed, juce::Array<juce::File>{factory, user}, dataFile, libraryFile);
        };
        EXPECT_TRUE (start()->getLibrary().findRecord (c.gone[0].getFileName()).isValid());

        juce::StringArray named;
        for (int i = 0; i < c.gone.size(); ++i)
        {
            ASSERT_TRUE (c.gone[i].deleteRecursively());
            named.add (c.rows[i] + ": " + MessageNames::quotedPath (c.gone[i]));
        }
        ASSERT_TRUE (user.deleteRecursively());
        const bool one = c.gone.size() == 1;
        const auto notes = start()->getStartNotes();
        ASSERT_EQ (notes.size(), 1) << notes.joinIntoString ("\n\n");
        EXPECT_EQ (
            notes[0],
            juce::String ("When the program started, ") +
                (one ? "this folder of the directory menu was not there, so none of its patches is listed:\n"
                     : "these folders of the directory menu were not there, so none of their patches is "
                       "listed:\n") +
                named.joinIntoString ("\n") +
                (one ? "\nTo list it again, put the folder back" : "\nTo list them again, put each folder back") +
                " where it was (from your backup, or with its drive connected) and press the rescan button. "
                "Restored to another place, or no longer wanted: open the directory menu (the folder button "
                "left of \"Collection\"), right-click its row and choose \"Remove\"; the + button adds a "
                "folder where it is now" +
                (c.resetHelps ? "; \"RESET\" there puts this computer's factory and user folders back in "
                                "their rows."
                              : "."));
        EXPECT_TRUE (start()->getStartNotes().isEmpty()) << "said once";

        libraryFile.deleteFile();
        StartNotes::fileBeside (dataFile).deleteFile();
    }
}

// The musician's "Pad" left the list with its folder (taken out of the directory menu for a while)
// and a download took the name; the library file remembers "Pad" with the file in the old home.
// Restored into another home, with the old one gone or still there, the start takes that file to
// this home as it does the folders: adding the folder, as the report advised, gives "Pad" back there.
TEST_F (UniversalPatchManager, ARestoreIntoAnotherHomeKeepsARememberedNameWithItsFileThere)
{
    vorda::test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME"};
    const auto dataHomeOf = [this] (const char* home)
    { return folders.root.getChildFile (home).getChildFile ("data"); };
    const auto presetsRootBelow = [] (const juce::File& dataFolder)
    { return juce::File (dataFolder.getFullPathName() + presetsRootBelowDataHome); };
    const auto foldersOf = [] (const juce::File& root, bool withPads)
    {
        juce::Array<juce::File> listed{root.getChildFile ("Presets"), root.getChildFile ("User")};
        if (withPads)
            listed.add (root.getChildFile ("Pads"));
        return listed;
    };
    const auto pathOfPad = [this] { return manager->getLibrary().findRecord ("Pad")[PatchIds::path].toString(); };

    for (const bool oldHomeStays : {false, true})
    {
        SCOPED_TRACE (oldHomeStays ? "the old home still there" : "the old home gone");
        const auto oldData = dataHomeOf (oldHomeStays ? "alice" : "carol"), newData = dataHomeOf ("bob");
        const auto oldRoot = presetsRootBelow (oldData), newRoot = presetsRootBelow (newData);
        dataHome.set (oldData.getFullPathName());
        for (const auto& folder : foldersOf (oldRoot, true))
            ASSERT_TRUE (folder.createDirectory().wasOk());
        makeManager (foldersOf (oldRoot, true));
        ASSERT_TRUE (
            manager->savePatch (metadataNamed ("Pad"), oldRoot.getChildFile ("Pads").getFullPathName()).wasOk());
        vorda::test::writeAsAnotherProgram (oldRoot.getChildFile ("User/A Pad.xml"),
                                            vorda::test::patchText (standardMetadata ("Pad")));
        manager->setDirectoryList (foldersOf (oldRoot, false));
        rescanAsAsked();
        ASSERT_EQ (pathOfPad(), oldRoot.getChildFile ("User/A Pad.xml").getFullPathName());
        ASSERT_TRUE (manager->getLibrary().getNamesLeftTheList().contains ("Pad"));
        ASSERT_TRUE (GlobalDataFile::write (GlobalDataFile::createDefaultSettings(),
                                            manager->createBrowserStateForSaving(), dataFile));
        manager.reset();

        // The presets root copied into the new home; the data folder stays where it is.
        ASSERT_TRUE (oldRoot.copyDirectoryTo (newRoot));
        if (!oldHomeStays)
            ASSERT_TRUE (oldRoot.deleteRecursively());
        dataHome.set (newData.getFullPathName());
        makeManager (foldersOf (newRoot, false));
        ASSERT_EQ (pathOfPad(), newRoot.getChildFile ("User/A Pad.xml").getFullPathName());

        manager->setDirectoryList (foldersOf (newRoot, true));
        rescanAsAsked();
        EXPECT_EQ (pathOfPad(), newRoot.getChildFile ("Pads/Pad.xml").getFullPathName())
            << "the advice gives the name back in this home";
        manager.reset();
        for (const auto& file : {libraryFile, dataFile, StartNotes::fileBeside (dataFile)})
            ASSERT_TRUE (file.deleteFile());
        ASSERT_TRUE (newRoot.deleteRecursively());
    }
}
} // namespace
