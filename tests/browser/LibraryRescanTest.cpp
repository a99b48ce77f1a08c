// The rescan and the legacy conversion on their workers, with the questions and the report that
// follow on the message thread. The suite's name holds "Concurrency": the ThreadSanitizer pass runs it.
#include "browser/LibraryRescan.h"

#include "BrowserTestRig.h"
#include "patches/FolderScheme.h"
#include "patches/GlobalDataFile.h"
#include "patches/LegacyFixtures.h"
#include "patches/LegacyPresetConversion.h"
#include "patches/PatchTree.h"
#include "patches/XdgTrash.h"
#include "processor/ProcessorTestHost.h"
#include "support/WaitLimits.h"

namespace
{
using vorda::test::patchText;
using vorda::test::standardMetadata;
using vorda::test::writeTextFile;

class LibraryRescanConcurrency : public ::testing::Test
{
protected:
    LibraryRescanConcurrency()
    {
        rescan.chooseFolder = [this] (const juce::String& title, std::function<void (const juce::File&)> chosen)
        {
            chooserTitles.add (title);
            chosen (nextChosenFolder);
        };
        rescan.presentReport = [this] (const ScanReportEntry& entry, std::function<void (int)> onAnswer)
        {
            reports.add (entry);
            answers.push_back (std::move (onAnswer));
        };
    }
    ~LibraryRescanConcurrency() override { owner.alerts.clear(); }

    template <typename Predicate> static bool loopUntil (Predicate done)
    {
        return vorda::test::loopMessagesUntil (done);
    }

    bool tasksIdle() const
    {
        return !rescan.refreshTask.isThreadRunning() && !rescan.legacyTask.isThreadRunning() &&
               !rescan.refreshTask.isTimerRunning() && !rescan.legacyTask.isTimerRunning();
    }

    void runRescan()
    {
        rescan.startRescan();
        ASSERT_TRUE (loopUntil ([this] { return tasksIdle(); }));
        vorda::test::runMessageLoop (20);
    }

    QVJuce_UPB_Alert* openAlert()
    {
        for (auto it = owner.alerts.getAlerts().rbegin(); it != owner.alerts.getAlerts().rend(); ++it)
            if (!(*it)->isDismissed() && (*it)->getProgressBar() == nullptr)
                return it->get();
        return nullptr;
    }

    void answer (int index)
    {
        auto* alert = openAlert();
        ASSERT_NE (alert, nullptr);
        alert->getButton (index).onClick();
        vorda::test::runMessageLoop (20);
    }

    juce::File writeLegacy (const juce::File& file)
    {
        return vorda::test::legacy::writeFile (file, vorda::test::legacy::aupresetText (vorda::test::legacy::pairBlock (
                                                         vorda::test::legacy::numbered (694, {{25, 0.5f}}))));
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = vorda::test::makeProcessor (48000.0, 256);
    VORDA_PatchManager& manager = processor->getPatchManager();
    const juce::File factory{getFactoryPresetsDirectory()};
    const juce::File user{getUserPresetsDirectory()};
    const juce::File documents{juce::File (getPresetsRootDirectory()).getParentDirectory().getChildFile ("Documents")};
    vorda::test::BrowserOwner owner;
    LibraryRescan rescan{manager, owner.alerts};
    juce::File nextChosenFolder;
    juce::StringArray chooserTitles;
    juce::Array<ScanReportEntry> reports;
    std::vector<std::function<void (int)>> answers;
};

TEST_F (LibraryRescanConcurrency, ARescanReportsDuplicatesAndTrashesOnlyThePresetFoldersInvalidFiles)
{
    writeTextFile (user.getChildFile ("Twin.xml"), patchText (standardMetadata ("Twin", "Mine")));
    writeTextFile (user.getChildFile ("Sub/Twin copy.xml"), patchText (standardMetadata ("Twin", "Mine")));
    const auto broken = writeTextFile (user.getChildFile ("Broken.xml"), "<patch><metadata");
    const auto letter = writeTextFile (documents.getChildFile ("letter.xml"), "<letter/>");
    auto folders = manager.getDirectoryList();
    folders.add (documents);
    manager.setDirectoryList (folders);

    runRescan();

    EXPECT_TRUE (manager.getLibrary().findRecord ("Twin").isValid());
    ASSERT_EQ (reports.size(), 2);
    EXPECT_TRUE (reports[0].message.startsWith ("1 duplicate patch detected."));
    EXPECT_EQ (reports[1].files.size(), 2);
    ASSERT_EQ (reports[1].toTrash.size(), 1);
    EXPECT_EQ (reports[1].toTrash[0], broken);

    answers[1](0);
    EXPECT_FALSE (broken.exists());
    EXPECT_TRUE (XdgTrash::getTrashFolder().getChildFile ("files/Broken.xml").existsAsFile());
    EXPECT_TRUE (letter.existsAsFile());
}

// The start-up scan takes no older-format files, but every rescan asks of each ".xml" file whether it
// is one. That question reads the outer element through the same check as every parse: a document
// type whose entity the framework expands into itself for ever (in that very element, until the
// stack is gone) and an older-format file nested 50,000 deep are invalid files like any that does
// not parse, and the rescan goes on.
TEST_F (LibraryRescanConcurrency, ARescanReportsSelfExpandingAndDeeplyNestedFilesAsInvalid)
{
    writeTextFile (user.getChildFile ("Mine.xml"), patchText (standardMetadata ("Mine", "Mine")));
    const auto selfNaming =
        writeTextFile (user.getChildFile ("Self.xml"),
                       "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"&xa;\">]><savedParams v=\"&a;\"/>");
    const auto deep = writeTextFile (user.getChildFile ("Deep.xml"),
                                     "<savedParams>" + juce::String::repeatedString ("<PARAM>", 50000) +
                                         juce::String::repeatedString ("</PARAM>", 50000) + "</savedParams>");

    runRescan();

    EXPECT_TRUE (manager.getLibrary().findRecord ("Mine").isValid());
    EXPECT_TRUE (manager.getLibrary().getLegacyFiles().isEmpty());
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].toTrash.contains (selfNaming));
    EXPECT_TRUE (reports[0].toTrash.contains (deep));
}

TEST_F (LibraryRescanConcurrency, AConversionBacksUpIntoAFreeFolderAndNeverOverwritesAUserPatch)
{
    const auto legacyFile = writeLegacy (factory.getChildFile ("Old/Old Brass.aupreset"));
    const auto mine =
        writeTextFile (user.getChildFile ("Old Brass.xml"), patchText (standardMetadata ("Old Brass", "Mine")));
    const auto myText = mine.loadFileAsString();
    rescan.getSaveLocation = [this] { return user.getFullPathName(); };

    runRescan();
    auto* question = openAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getMessage(),
               "1 incompatible patch detected.\n It is likely it was created using a previous version of Vorda.\n "
               "Would you like to reformat it to be compatible with this version?\n(It will be saved into your "
               "default save location).");
    EXPECT_TRUE (reports.isEmpty());

    nextChosenFolder = user; // a scanned folder: refused, the chooser opens again on "OK"
    answer (0);
    ASSERT_EQ (openAlert()->getTitle(), "BACKUP?");
    answer (0);
    ASSERT_EQ (openAlert()->getTitle(), "ERROR");
    nextChosenFolder = juce::File (getDataDirectory()).getSiblingFile ("Backups");
    answer (0);
    EXPECT_EQ (chooserTitles.size(), 2);
    EXPECT_EQ (chooserTitles[0], "Select a directory to backup your patches...");

    ASSERT_TRUE (loopUntil ([this] { return tasksIdle(); }));
    vorda::test::runMessageLoop (20);

    EXPECT_TRUE (
        nextChosenFolder.getChildFile ("Vorda Patch Backup/" + factory.getFileName() + "/Old/Old Brass.aupreset")
            .existsAsFile());
    EXPECT_EQ (mine.loadFileAsString(), myText);
    EXPECT_TRUE (user.getChildFile ("Old Brass (1).xml").existsAsFile());
    EXPECT_TRUE (manager.getLibrary().findRecord ("Old Brass (1)").isValid());
    EXPECT_TRUE (legacyFile.existsAsFile());
}

// Not one copy could be made (a folder nothing can be written in): the conversion does not run as
// if backed up; the user is told and chooses.
TEST_F (LibraryRescanConcurrency, ABackupThatCopiesNothingAsksBeforeConverting)
{
    writeLegacy (factory.getChildFile ("Old/Old Bell.aupreset"));
    rescan.getSaveLocation = [this] { return user.getFullPathName(); };
    runRescan();
    ASSERT_NE (openAlert(), nullptr);
    answer (0);
    ASSERT_EQ (openAlert()->getTitle(), "BACKUP?");
    nextChosenFolder = juce::File ("/proc/self");
    answer (0);

    auto* question = openAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getTitle(), "WARNING");
    EXPECT_EQ (question->getMessage(), "The legacy patch could not be copied into \"/proc/self/Vorda Patch "
                                       "Backup\".\nConvert it without a backup, or choose another folder?");
    EXPECT_TRUE (tasksIdle());
    EXPECT_FALSE (user.getChildFile ("Old Bell.xml").exists());

    answer (0);
    ASSERT_TRUE (loopUntil ([this] { return tasksIdle(); }));
    EXPECT_TRUE (user.getChildFile ("Old Bell.xml").existsAsFile());
}

// The conversion writes patches the library learns of only from its closing rescan: the rescan
// marker stands from its start until then. A finished rescan takes a marker away.
TEST_F (LibraryRescanConcurrency, TheRescanMarkerStandsThroughAConversionAndGoesWithAFinishedRescan)
{
    const auto marker = getScanMarkerFile();
    ASSERT_TRUE (marker.create());
    runRescan();
    EXPECT_FALSE (marker.exists());

    writeLegacy (factory.getChildFile ("Old/Old Harp.aupreset"));
    rescan.getSaveLocation = [this] { return user.getFullPathName(); };
    runRescan();
    std::atomic<bool> markerDuringConversion{false};
    manager.setAcceptFunction (
        [&] (const juce::File& file)
        {
            if (file.getFileName() == "Old Harp.aupreset")
                markerDuringConversion = marker.existsAsFile();
            return isAcceptablePresetFile (file);
        });
    answer (0);
    answer (1);
    ASSERT_TRUE (loopUntil ([this] { return tasksIdle(); }));
    vorda::test::runMessageLoop (20);

    EXPECT_TRUE (markerDuringConversion);
    EXPECT_TRUE (manager.getLibrary().findRecord ("Old Harp").isValid());
    EXPECT_FALSE (marker.exists());
}

// The marker goes only once the library file agrees with the folders: when the file cannot be
// written (a folder in its place here; root writes anywhere else), the next start rescans.
TEST_F (LibraryRescanConcurrency, ARescanOrAConversionWhoseLibraryFileCannotBeWrittenLeavesTheMarker)
{
    const auto marker = getScanMarkerFile();
    const auto libraryFile = getMetadataLibraryFile();
    writeLegacy (factory.getChildFile ("Old/Old Harp.aupreset"));
    rescan.getSaveLocation = [this] { return user.getFullPathName(); };

    // Each rescan offers the legacy file for conversion.
    const std::pair<const char*, std::function<void()>> jobs[] = {
        {"rescan",
         [this]
         {
             runRescan();
             answer (1); // not converted
         }},
        {"conversion",
         [this]
         {
             runRescan();
             answer (0);
             answer (1); // converted without a backup
             ASSERT_TRUE (loopUntil ([this] { return tasksIdle(); }));
             vorda::test::runMessageLoop (20);
         }},
    };
    for (const auto& [what, job] : jobs)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (libraryFile.deleteFile());
        ASSERT_TRUE (libraryFile.getChildFile ("in the way").create().wasOk());
        ASSERT_TRUE (marker.create().wasOk());

        job();
        EXPECT_TRUE (marker.existsAsFile()) << "the next start must rescan";

        ASSERT_TRUE (libraryFile.deleteRecursively());
        job();
        EXPECT_FALSE (marker.exists()) << "written: no rescan owed";
    }
    EXPECT_TRUE (manager.getLibrary().findRecord ("Old Harp").isValid());
}

TEST_F (LibraryRescanConcurrency, NoAndHideKeepsTheLegacyQuestionAwayFromLaterRescans)
{
    writeLegacy (factory.getChildFile ("Old/Old Strings.aupreset"));

    runRescan();
    ASSERT_NE (openAlert(), nullptr);
    answer (2);
    EXPECT_FALSE (static_cast<bool> (manager.getLegacyQuestionState()["state"]));
    const auto saved = manager.createBrowserStateTree().getChildWithName (GlobalDataIds::legacyQuestion);
    EXPECT_FALSE (static_cast<bool> (saved["state"]));

    runRescan();
    EXPECT_EQ (openAlert(), nullptr);
    EXPECT_FALSE (user.getChildFile ("Old Strings.xml").exists());
}

// Closing the editor mid-rescan destroys the panel's rescan while its job reads files on several
// threads. The destructor asks the job to stop and waits for it; a stopped scan writes nothing and is
// not installed, so the library and its file stay as they were and no file is left cut short.
TEST_F (LibraryRescanConcurrency, DestroyingTheRescanMidJobStopsItAndLeavesTheLibraryAsItWas)
{
    const auto mine = [this] (int i) { return user.getChildFile ("Mine " + juce::String (i) + ".xml"); };
    for (int i = 0; i < 200; ++i)
        writeTextFile (mine (i), patchText (standardMetadata ("Mine " + juce::String (i), "Mine")));
    runRescan();
    const auto libraryFile = manager.getLibrary().getLibraryFile();
    const auto recordsBefore = manager.getLibrary().getLibrary().toXmlString();
    juce::MemoryBlock fileBefore;
    ASSERT_TRUE (libraryFile.loadFileAsData (fileBefore));
    const auto dataFilesBefore = libraryFile.getParentDirectory().findChildFiles (juce::File::findFiles, true);

    // What a finished rescan would have taken in.
    for (int i = 0; i < 200; i += 3)
        ASSERT_TRUE (mine (i).deleteFile());
    writeTextFile (user.getChildFile ("Late.xml"), patchText (standardMetadata ("Late", "Mine")));

    // One reader holds its file until the stop request, so the destructor surely meets a running job.
    struct ReleaseOnStop : juce::Thread::Listener
    {
        void exitSignalSent() override { released.signal(); }
        juce::WaitableEvent released{true};
    } release;
    juce::WaitableEvent reading;
    std::atomic<int> filesSeen{0};
    manager.setAcceptFunction (
        [&] (const juce::File& file)
        {
            if (filesSeen++ == 40)
            {
                reading.signal();
                release.released.wait (vorda::test::waitLimitMilliseconds);
            }
            return isAcceptablePresetFile (file);
        });

    auto doomed = std::make_unique<LibraryRescan> (manager, owner.alerts);
    doomed->refreshTask.addListener (&release);
    doomed->startRescan();
    ASSERT_TRUE (reading.wait (vorda::test::waitLimitMilliseconds)) << "the rescan never reached its 41st file";
    doomed.reset();
    vorda::test::runMessageLoop (20);

    EXPECT_EQ (manager.getLibrary().getLibrary().toXmlString(), recordsBefore);
    juce::MemoryBlock fileAfter;
    ASSERT_TRUE (libraryFile.loadFileAsData (fileAfter));
    EXPECT_EQ (fileAfter, fileBefore);
    EXPECT_EQ (libraryFile.getParentDirectory().findChildFiles (juce::File::findFiles, true).size(),
               dataFilesBefore.size())
        << "no temporary file left behind";
    for (const auto& file : user.findChildFiles (juce::File::findFiles, true, "*.xml"))
        EXPECT_TRUE (hasPatchStructure (readPatchFile (file))) << file.getFullPathName();

    // The panel's own rescan still works and takes the changes in.
    manager.setAcceptFunction (isAcceptablePresetFile);
    runRescan();
    EXPECT_TRUE (manager.getLibrary().findRecord ("Late").isValid());
    EXPECT_FALSE (manager.getLibrary().findRecord ("Mine 0").isValid());
    EXPECT_TRUE (manager.getLibrary().findRecord ("Mine 1").isValid());
}
} // namespace

namespace
{
// The user closes "REFRESHING..." while the scan is half-way: the scan is not taken in, and the last
// finished scan's findings (a legacy file, a duplicate, a broken file) are neither offered for
// conversion nor reported again.
TEST_F (LibraryRescanConcurrency, ARescanStoppedHalfWayAsksNothingAndReportsNothing)
{
    for (int i = 0; i < 5; ++i)
        writeTextFile (user.getChildFile ("Mine " + juce::String (i) + ".xml"),
                       patchText (standardMetadata ("Mine " + juce::String (i), "Mine")));
    writeTextFile (factory.getChildFile ("Twin.xml"), patchText (standardMetadata ("Twin", "Mine")));
    writeTextFile (factory.getChildFile ("Twin copy.xml"), patchText (standardMetadata ("Twin", "Mine")));
    writeTextFile (factory.getChildFile ("Broken.xml"), "<patch><metadata");

    // The scan reaches the user folder after the factory folder, and waits there until the alert
    // closed by the user has asked it to stop.
    const auto stopHalfWay = [this]
    {
        struct ReleaseOnStop : juce::Thread::Listener
        {
            void exitSignalSent() override { released.signal(); }
            juce::WaitableEvent released{true};
        } release;
        juce::WaitableEvent inUserFolder{true};
        manager.setAcceptFunction (
            [&] (const juce::File& file)
            {
                if (file.isAChildOf (user))
                {
                    inUserFolder.signal();
                    release.released.wait (vorda::test::waitLimitMilliseconds);
                }
                return isAcceptablePresetFile (file);
            });
        rescan.refreshTask.addListener (&release);
        rescan.startRescan();
        ASSERT_TRUE (inUserFolder.wait (vorda::test::waitLimitMilliseconds))
            << "the rescan never reached the user folder";
        ASSERT_NE (rescan.refreshTask.getAlert(), nullptr);
        rescan.refreshTask.getAlert()->dismiss();
        ASSERT_TRUE (loopUntil ([this] { return tasksIdle(); }));
        vorda::test::runMessageLoop (20);
        rescan.refreshTask.removeListener (&release);
        manager.setAcceptFunction (isAcceptablePresetFile);
        EXPECT_TRUE (rescan.refreshTask.getWasCancelled());
    };

    manager.setAcceptFunction (isAcceptablePresetFile);
    runRescan();
    ASSERT_EQ (reports.size(), 2) << "a finished scan reports the duplicate and the broken file";
    reports.clear();
    answers.clear();
    stopHalfWay();
    EXPECT_TRUE (reports.isEmpty()) << "no scan report";
    EXPECT_EQ (openAlert(), nullptr);

    writeLegacy (factory.getChildFile ("Old/Old Strings.aupreset"));
    runRescan();
    ASSERT_NE (openAlert(), nullptr) << "a finished scan offers the legacy file";
    answer (1);
    ASSERT_EQ (openAlert(), nullptr);
    stopHalfWay();
    EXPECT_EQ (openAlert(), nullptr) << "no legacy question";
    EXPECT_TRUE (reports.isEmpty());
    EXPECT_FALSE (rescan.legacyTask.isThreadRunning());
}

// With "Alpha" and "Beta" listed, another program rewrites "Alpha.xml" in place to hold "Beta": the
// rescan's report says what the start would, that the file now holds a patch of a name the library
// lists already, never that "Alpha" went back to a file that had it first (no file holds it).
TEST_F (LibraryRescanConcurrency, AFileRewrittenToHoldAnotherListedPatchIsSaidToHoldItNow)
{
    const auto alpha = writeTextFile (user.getChildFile ("Alpha.xml"), patchText (standardMetadata ("Alpha", "Mine")));
    const auto beta = writeTextFile (user.getChildFile ("Beta.xml"), patchText (standardMetadata ("Beta", "Mine")));
    runRescan();
    reports.clear();
    {
        // As `cat Beta.xml > Alpha.xml` does: the same file, new contents.
        juce::FileOutputStream rewrite (alpha);
        ASSERT_TRUE (rewrite.openedOk() && rewrite.setPosition (0) && rewrite.truncate().wasOk());
        ASSERT_TRUE (rewrite.writeText (beta.loadFileAsString(), false, false, "\n"));
    }

    runRescan();
    EXPECT_FALSE (manager.getLibrary().findRecord ("Alpha").isValid());
    EXPECT_EQ (manager.getLibrary().findRecord ("Beta")[PatchIds::path].toString(), beta.getFullPathName());
    ASSERT_EQ (reports.size(), 1);
    const auto& duplicates = reports[0];
    EXPECT_EQ (duplicates.message, "1 duplicate patch detected.\nOnly one version of these patches will be "
                                   "available; rename the patch in one of them to list both.\n1 of them was listed "
                                   "under another name until this rescan: its file now holds a patch of a name the "
                                   "library already lists.\n\nAlpha, ");
    EXPECT_EQ (duplicates.files, juce::Array<juce::File> ({beta, alpha}));
    EXPECT_EQ (duplicates.listed, juce::Array<juce::File> ({beta}));
    EXPECT_EQ (duplicates.reasons, juce::StringArray ({"", "listed as \"Alpha\" until this rescan; its file now holds "
                                                           "the patch \"Beta\", and the library already lists a "
                                                           "patch of that name"}));
}

// Names that left the list with their files, remembered up to the most bytes of names and paths: a
// rescan that takes one more off the list keeps it, and its report names the bound in bytes that
// left an older one out.
TEST_F (LibraryRescanConcurrency, ARescanPastTheRememberedNamesBytesNamesThatBound)
{
    const auto solo =
        writeTextFile (documents.getChildFile ("Solo.xml"), patchText (standardMetadata ("Solo", "Mine")));
    const auto listed = manager.getDirectoryList();
    auto withDocuments = listed;
    withDocuments.add (documents);
    manager.setDirectoryList (withDocuments);
    runRescan();
    ASSERT_TRUE (manager.getLibrary().findRecord ("Solo").isValid());

    // Names of as many bytes as are kept, with their files' paths, each file still there.
    const auto old = writeTextFile (documents.getChildFile ("Old.txt"), "kept");
    const auto pathBytes = static_cast<int> (old.getFullPathName().getNumBytesAsUTF8());
    constexpr int entries = 32;
    NamesLeftTheList remembered;
    for (int i = 0; i < entries; ++i)
        ASSERT_TRUE (remembered.add (
            juce::String (i).paddedLeft ('0', 2) +
                juce::String::repeatedString ("x", NamesLeftTheList::mostTextBytes / entries - pathBytes - 2),
            old.getFullPathName()));
    ASSERT_FALSE (remembered.hasRoomFor ("S", "/"));
    const auto libraryFile = manager.getLibrary().getLibraryFile();
    auto stored = readLibraryFile (libraryFile);
    stored.setProperty (LibraryIds::namesLeft, remembered.toVar(), nullptr);
    ASSERT_TRUE (saveCompressedTree (stored, libraryFile));

    manager.setDirectoryList (listed);
    reports.clear();
    runRescan();
    EXPECT_TRUE (manager.getLibrary().getNamesLeftTheList().contains ("Solo"));
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].message.contains ("\nThe library remembers at most 128 KB of such names with their files' "
                                              "paths and could not keep 1: those go to whichever file has them first."))
        << reports[0].message;
    EXPECT_EQ (reports[0].files, juce::Array<juce::File> ({solo}));
}
} // namespace
