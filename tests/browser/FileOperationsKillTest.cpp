// The browser's file jobs killed at random moments: a child process (this test program running the
// disabled test below) renames a collection back and forth, imports a collection file and converts
// legacy presets, over and over, until the parent kills it without warning. Afterwards every patch
// file in the scanned folders is a whole patch, the library file is whole, and two rescans give the
// same records with every original patch among them. VORDA_KILL_ROUNDS sets the number of kills.
//
// A second child renames a collection of 300 patches and is killed right after a file chosen at
// random: the library file then still shows the old collection for the files rewritten, so the
// rescan marker must stand, and the next start's browser rescans at its first showing, after which
// every record agrees with its file again. (A suite of "Concurrency": the browser's rescan runs on
// its task's worker.)
//
// A third child exports a collection, or imports a collection file, over and over; it is stopped
// while a temporary file of its write stands (the export's spool beside the file chosen, a patch's
// temporary file in the user folder) and killed. After the next start nothing of the stopped write
// is left anywhere.
//
// A fourth child exports a collection in a process namespace of its own, as a sandbox runs a
// program, and holds half-way, its spool standing, while this process starts as another instance
// in the same home would: its process ids count in another namespace, so its export must still
// complete whole.
#include "browser/CollectionFiles.h"
#include "browser/CollectionRename.h"
#include "browser/RescanMarker.h"
#include "browser/VORDA_PatchBrowser.h"
#include "patches/BackgroundTask.h"
#include "patches/FolderScheme.h"
#include "patches/LegacyFixtures.h"
#include "patches/LegacyPresetConversion.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "patches/TemporaryFileJournal.h"
#include "processor/ProcessorTestHost.h"
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <iostream>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using vorda::test::ScopedEnvironmentVariable;

constexpr const char* killHome = "VORDA_KILL_HOME";
constexpr const char* killConfig = "VORDA_KILL_CONFIG";
constexpr const char* killData = "VORDA_KILL_DATA";
constexpr int collectionSize = 30;

juce::String environmentValue (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

// A child takes the folders its parent gave it for as long as it runs.
struct ParentsFolders
{
    ParentsFolders()
    {
        home.set (environmentValue (killHome));
        config.set (environmentValue (killConfig));
        data.set (environmentValue (killData));
    }

    ScopedEnvironmentVariable home{"HOME"}, config{"XDG_CONFIG_HOME"}, data{"XDG_DATA_HOME"};
};

juce::File readyMarker()
{
    return juce::File (getDataDirectory()).getSiblingFile ("child-ready");
}

// Waits for the child to say it is ready, or to end without saying so. The limit only catches a
// child that hangs: a sanitizer build starting on a loaded machine can take many seconds.
bool waitUntilReady (juce::ChildProcess& child)
{
    vorda::test::yieldUntil (
        [&child]
        {
            juce::Thread::sleep (5);
            return readyMarker().exists() || !child.isRunning();
        });
    if (!readyMarker().exists())
        child.kill();
    return readyMarker().exists();
}

juce::File collectionFileToImport()
{
    return juce::File (getDataDirectory()).getSiblingFile ("KillImport.tvrdCol");
}

// Names, paths and collections of a library, in order.
juce::StringArray describeRecords (const juce::ValueTree& library)
{
    juce::StringArray lines;
    for (const auto& record : library)
        lines.add (record[PatchIds::name].toString() + "|" + record[PatchIds::path].toString() + "|" +
                   record[PatchIds::collection].toString());
    return lines;
}

QVJuce_UPB_MDL_Manager::ScanResult scanFolders()
{
    QVJuce_UPB_MDL_Manager library (juce::File (getDataDirectory()).getSiblingFile ("check.lib"), nullptr);
    library.setFileWildcard ("*.xml;*.aupreset");
    juce::Array<juce::File> working;
    return library.buildLibraryFromFolders (nullptr, getDefaultPresetDirectories(), working,
                                            [] (const juce::File& file) { return isAcceptablePresetFile (file); });
}

void writeFixture()
{
    const juce::File factory (getFactoryPresetsDirectory()), user (getUserPresetsDirectory());
    for (int i = 0; i < collectionSize; ++i)
        vorda::test::writeTextFile (
            factory.getChildFile ("Pad " + juce::String (i) + ".xml"),
            vorda::test::patchText (vorda::test::standardMetadata ("Pad " + juce::String (i), "Pads"),
                                    "<PARAM id=\"voice1vcfcutoff\" value=\"1000\"/>"));
    for (int i = 0; i < 10; ++i)
        vorda::test::legacy::writeFile (factory.getChildFile ("Old/Old " + juce::String (i) + ".aupreset"),
                                        vorda::test::legacy::aupresetText (vorda::test::legacy::pairBlock (
                                            vorda::test::legacy::numbered (694, {{25, 0.5f}}))));

    juce::ValueTree collection (CollectionFileIds::collection);
    collection.setProperty (CollectionFileIds::name, "KillImport", nullptr);
    collection.setProperty (CollectionFileIds::instrument, "Vorda", nullptr);
    for (int i = 0; i < collectionSize; ++i)
        collection.appendChild (juce::ValueTree::fromXml (vorda::test::patchText (
                                    vorda::test::standardMetadata ("Imported " + juce::String (i), "Imports"),
                                    "<PARAM id=\"voice2vcfcutoff\" value=\"2000\"/>")),
                                nullptr);
    user.createDirectory();
    ASSERT_TRUE (saveCompressedTree (collection, collectionFileToImport()));
}

TEST (FileOperationsKill, EveryPatchFileStaysWholeWhenAChildIsKilledAtRandomMoments)
{
    juce::ScopedJuceInitialiser_GUI framework;
    writeFixture();
    const auto rounds = juce::jmax (1, environmentValue ("VORDA_KILL_ROUNDS").getIntValue() > 0
                                           ? environmentValue ("VORDA_KILL_ROUNDS").getIntValue()
                                           : 12);

    ScopedEnvironmentVariable home (killHome), config (killConfig), data (killData);
    home.set (environmentValue ("HOME"));
    config.set (environmentValue ("XDG_CONFIG_HOME"));
    data.set (environmentValue ("XDG_DATA_HOME"));
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::Random random (33);

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        readyMarker().deleteFile();
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray{self, "--gtest_also_run_disabled_tests",
                                                    "--gtest_filter=FileOperationsKill.DISABLED_ChildWorksUntilKilled"},
                                  0));
        ASSERT_TRUE (waitUntilReady (child));
        juce::Thread::sleep (random.nextInt (700));
        child.kill();
        ASSERT_TRUE (child.waitForProcessToFinish (vorda::test::waitLimitMilliseconds))
            << "the killed child never ended";

        // Every file the scan lists is a whole patch, or a legacy preset.
        const auto first = scanFolders();
        for (const auto& file : first.invalidFiles)
            ADD_FAILURE() << "not a whole patch: " << file.getFullPathName() << "\n" << file.loadFileAsString();
        EXPECT_EQ (describeRecords (scanFolders().library), describeRecords (first.library));
        for (int i = 0; i < collectionSize; ++i)
        {
            const auto name = "Pad " + juce::String (i);
            const auto record = first.library.getChildWithProperty (PatchIds::name, name);
            ASSERT_TRUE (record.isValid()) << name;
            const auto collection = record[PatchIds::collection].toString();
            EXPECT_TRUE (collection == "Pads" || collection == "Soft") << collection;
        }

        // The library file the child saved is whole, or there is none yet.
        const auto libraryFile = getMetadataLibraryFile();
        if (libraryFile.existsAsFile())
        {
            EXPECT_TRUE (readLibraryFile (libraryFile).hasType (LibraryIds::library));
        }
    }
}

// The child: renames, imports and converts until it is killed.
TEST (FileOperationsKill, DISABLED_ChildWorksUntilKilled)
{
    const ParentsFolders folders;

    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = vorda::test::makeProcessor (48000.0, 256);
    auto& manager = processor->getPatchManager();
    auto& library = manager.getLibrary();
    const juce::File user (getUserPresetsDirectory());
    const auto converted = user.getChildFile ("Converted");

    manager.rescanDirectories (nullptr);
    readyMarker().create();

    for (bool forth = true;; forth = !forth)
    {
        CollectionRenamePlan plan;
        if (planCollectionRename (library, forth ? "Pads" : "Soft", forth ? "Soft" : "Pads", plan).wasOk())
        {
            rewriteCollectionFiles (plan, nullptr);
            applyCollectionRename (plan, library);
        }

        const auto imported = importCollectionFile (collectionFileToImport(), library, user);
        for (const auto& file : imported.written)
            file.deleteFile();

        manager.rescanDirectories (nullptr);
        manager.importPresetFiles (nullptr, converted.getFullPathName());
        converted.deleteRecursively();
    }
}

constexpr const char* killAfterFiles = "VORDA_KILL_AFTER_FILES";
constexpr int renamedCollectionSize = 300;

// Records whose "collection" is not the one their patch file holds.
int countRecordsOutOfStep (const juce::ValueTree& library)
{
    int outOfStep = 0;
    for (const auto& record : library)
    {
        const auto inFile = readPatchFile (juce::File (record[PatchIds::path].toString()))
                                .getChildWithName (PatchIds::metadata)[PatchIds::collection]
                                .toString();
        outOfStep += inFile != record[PatchIds::collection].toString() ? 1 : 0;
    }
    return outOfStep;
}

TEST (RenameKillConcurrency, ARenameKilledMidWayIsFollowedByARescanAtTheNextStart)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File factory (getFactoryPresetsDirectory());
    for (int i = 0; i < renamedCollectionSize; ++i)
        vorda::test::writeTextFile (
            factory.getChildFile ("Pad " + juce::String (i) + ".xml"),
            vorda::test::patchText (vorda::test::standardMetadata ("Pad " + juce::String (i), "Pads")));
    const auto rounds = juce::jmax (1, environmentValue ("VORDA_KILL_ROUNDS").getIntValue() > 0
                                           ? environmentValue ("VORDA_KILL_ROUNDS").getIntValue()
                                           : 5);

    ScopedEnvironmentVariable home (killHome), config (killConfig), data (killData), after (killAfterFiles);
    home.set (environmentValue ("HOME"));
    config.set (environmentValue ("XDG_CONFIG_HOME"));
    data.set (environmentValue ("XDG_DATA_HOME"));
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::Random random (41);
    juce::StringArray figures;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        const int filesBeforeKill = 1 + random.nextInt (renamedCollectionSize - 1);
        after.set (juce::String (filesBeforeKill));
        readyMarker().deleteFile();
        juce::ChildProcess child;
        ASSERT_TRUE (
            child.start (juce::StringArray{self, "--gtest_also_run_disabled_tests",
                                           "--gtest_filter=RenameKillConcurrency.DISABLED_ChildRenamesUntilKilled"},
                         0));
        // The child says when it has rewritten that many files; it is killed while it goes on.
        ASSERT_TRUE (waitUntilReady (child));
        child.kill();
        ASSERT_TRUE (child.waitForProcessToFinish (vorda::test::waitLimitMilliseconds))
            << "the killed child never ended";

        // What the next start loads before its browser shows.
        const auto outOfStep = countRecordsOutOfStep (readLibraryFile (getMetadataLibraryFile()));
        const bool marker = RescanMarker::isRequested();
        EXPECT_TRUE (outOfStep == 0 || marker) << outOfStep << " records out of step and no rescan owed";

        // The next start: the browser's first showing makes up the rescan.
        {
            auto processor = vorda::test::makeProcessor (48000.0, 256);
            auto& manager = processor->getPatchManager();
            juce::Component owner;
            owner.setSize (1456, 623);
            VORDA_PatchBrowser browser (manager, std::make_unique<VORDA_UPB_StyleSheet>());
            owner.addChildComponent (browser);
            browser.setBounds (owner.getLocalBounds());
            browser.setVisible (true);
            const auto& task = browser.library.refreshTask;
            ASSERT_TRUE (vorda::test::pumpMessagesUntil (
                [&task] { return !task.isThreadRunning() && !task.isTimerRunning(); }, 12000));
            const auto afterShowing = countRecordsOutOfStep (manager.getLibrary().getLibrary());
            EXPECT_EQ (afterShowing, 0);
            EXPECT_FALSE (RescanMarker::isRequested());
            figures.add ("killed after " + juce::String (filesBeforeKill) + " files: " + juce::String (outOfStep) +
                         " of " + juce::String (manager.getLibrary().getLibrary().getNumChildren()) +
                         " records out of step, rescan marker " + (marker ? "there" : "missing") +
                         ", after the first showing " + juce::String (afterShowing));
            browser.alertManager.clear();
        }
    }
    std::cout << "[ figures  ] " << figures.joinIntoString ("\n[ figures  ] ") << std::endl;
}

// The child: renames the collection back and forth until it is killed, saying once when it has
// rewritten the number of files the parent chose.
TEST (RenameKillConcurrency, DISABLED_ChildRenamesUntilKilled)
{
    const ParentsFolders folders;
    const auto filesBeforeSaying = environmentValue (killAfterFiles).getIntValue();

    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = vorda::test::makeProcessor (48000.0, 256);
    auto& library = processor->getPatchManager().getLibrary();

    int filesDone = 0;
    for (bool forth = true;; forth = !forth)
    {
        CollectionRenamePlan plan;
        if (planCollectionRename (library, forth ? "Pads" : "Soft", forth ? "Soft" : "Pads", plan).wasOk())
        {
            rewriteCollectionFiles (plan, nullptr,
                                    [&filesDone, filesBeforeSaying] (int)
                                    {
                                        if (++filesDone == filesBeforeSaying)
                                            readyMarker().create();
                                    });
            applyCollectionRename (plan, library);
        }
    }
}

constexpr const char* killJob = "VORDA_KILL_JOB";
constexpr int stoppedCollectionSize = 300;

juce::File stoppedExportTarget()
{
    return juce::File (environmentValue ("HOME")).getChildFile ("Desktop/Big.tvrdCol");
}

// Files under the folder that a write makes for a while only: temporary files, and the records of them.
juce::StringArray temporaryFilesUnder (const juce::File& folder)
{
    juce::StringArray found;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        if (const auto name = entry.getFile().getFileName();
            name.contains ("_temp") || name.startsWith (TemporaryFileJournal::recordNamePrefix))
            found.add (entry.getFile().getFullPathName());
    return found;
}

// Stops the child at once and waits until every thread of it has stopped.
bool stopChild (pid_t child)
{
    if (::kill (child, SIGSTOP) != 0)
        return false;
    int status = 0;
    const vorda::test::WaitWatchdog watchdog ("the child to stop", [child] { ::kill (child, SIGKILL); });
    return ::waitpid (child, &status, WUNTRACED) == child && WIFSTOPPED (status);
}

TEST (StoppedWritesKill, NothingOfAnExportOrImportKilledHalfWayIsLeftAfterTheNextStart)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File factory (getFactoryPresetsDirectory()), user (getUserPresetsDirectory());
    juce::ValueTree collection (CollectionFileIds::collection);
    collection.setProperty (CollectionFileIds::name, "KillImport", nullptr);
    collection.setProperty (CollectionFileIds::instrument, "Vorda", nullptr);
    for (int i = 0; i < stoppedCollectionSize; ++i)
    {
        const auto text = vorda::test::patchText (vorda::test::standardMetadata ("Big " + juce::String (i), "Big"),
                                                  "<PARAM id=\"voice1vcfcutoff\" value=\"1000\"/>");
        vorda::test::writeTextFile (factory.getChildFile ("Big " + juce::String (i) + ".xml"), text);
        auto patch = juce::ValueTree::fromXml (text);
        patch.getChildWithName (PatchIds::metadata)
            .setProperty (PatchIds::name, "Imported " + juce::String (i), nullptr);
        patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::collection, "Imports", nullptr);
        collection.appendChild (patch, nullptr);
    }
    user.createDirectory();
    stoppedExportTarget().getParentDirectory().createDirectory();
    ASSERT_TRUE (saveCompressedTree (collection, collectionFileToImport()));

    ScopedEnvironmentVariable home (killHome), config (killConfig), data (killData), job (killJob);
    home.set (environmentValue ("HOME"));
    config.set (environmentValue ("XDG_CONFIG_HOME"));
    data.set (environmentValue ("XDG_DATA_HOME"));
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const juce::File root = juce::File (environmentValue ("HOME")).getParentDirectory();

    for (const juce::String stoppedJob : {"export", "import"})
    {
        SCOPED_TRACE (stoppedJob);
        job.set (stoppedJob);
        readyMarker().deleteFile();
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (
            juce::StringArray{self, "--gtest_also_run_disabled_tests",
                              "--gtest_filter=StoppedWritesKill.DISABLED_ChildExportsOrImportsUntilKilled"},
            0));
        ASSERT_TRUE (waitUntilReady (child));
        const auto pid = static_cast<pid_t> (readyMarker().loadFileAsString().getIntValue());
        ASSERT_GT (pid, 0);

        // The child is stopped as soon as a temporary file of its write is seen, and killed when the
        // file is still there once it has stopped; otherwise it goes on until the next one.
        const auto watched = stoppedJob == "export" ? stoppedExportTarget().getParentDirectory() : user;
        juce::File caught;
        ASSERT_TRUE (vorda::test::yieldUntil (
            [&]
            {
                for (const auto& entry : juce::RangedDirectoryIterator (watched, false, ".*_temp*"))
                {
                    if (!stopChild (pid))
                        return true;
                    if (entry.getFile().existsAsFile())
                    {
                        caught = entry.getFile();
                        return true;
                    }
                    ::kill (pid, SIGCONT);
                }
                return !child.isRunning();
            }));
        ASSERT_NE (caught, juce::File()) << "the child ended before a temporary file of its write was seen";
        ::kill (pid, SIGKILL);
        ASSERT_TRUE (child.waitForProcessToFinish (vorda::test::waitLimitMilliseconds))
            << "the killed child never ended";
        ASSERT_TRUE (caught.existsAsFile());

        // The next start.
        vorda::test::makeProcessor (48000.0, 256).reset();
        EXPECT_EQ (temporaryFilesUnder (root).joinIntoString ("\n"), "") << "caught " << caught.getFullPathName();
    }
}

// The child: exports the collection "Big", or imports the collection file, until it is killed.
TEST (StoppedWritesKill, DISABLED_ChildExportsOrImportsUntilKilled)
{
    const ParentsFolders folders;
    const bool exporting = environmentValue (killJob) == "export";

    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = vorda::test::makeProcessor (48000.0, 256);
    auto& manager = processor->getPatchManager();
    auto& library = manager.getLibrary();
    const juce::File user (getUserPresetsDirectory());
    manager.rescanDirectories (nullptr);
    const auto files = collectCollectionFiles (library, "Big");
    ASSERT_EQ (files.size(), stoppedCollectionSize);
    ASSERT_TRUE (readyMarker().replaceWithText (juce::String (static_cast<int> (::getpid()))));

    for (;;)
    {
        if (exporting)
        {
            writeCollectionFile (files, stoppedExportTarget());
            stoppedExportTarget().deleteFile();
            continue;
        }
        for (const auto& file : importCollectionFile (collectionFileToImport(), library, user).written)
            file.deleteFile();
    }
}

constexpr int namespacedCollectionSize = 3000;

juce::File namespacedPatchFolder()
{
    return juce::File (getFactoryPresetsDirectory()).getChildFile ("Wide");
}

juce::File namespacedExportTarget()
{
    return juce::File (environmentValue ("HOME")).getChildFile ("Desktop/Wide.tvrdCol");
}

// Where the parent says that its start is over, and the child what its export gave.
juce::File startedMarker()
{
    return juce::File (getDataDirectory()).getSiblingFile ("parent-started");
}

juce::File exportOutcomeFile()
{
    return juce::File (getDataDirectory()).getSiblingFile ("child-exported");
}

TEST (ProcessNamespaces, AnExportInAProcessNamespaceOfItsOwnCompletesWhileAnotherInstanceStarts)
{
    juce::ScopedJuceInitialiser_GUI framework;
    for (int i = 0; i < namespacedCollectionSize; ++i)
        vorda::test::writeTextFile (
            namespacedPatchFolder().getChildFile ("Wide " + juce::String (i) + ".xml"),
            vorda::test::patchText (vorda::test::standardMetadata ("Wide " + juce::String (i), "Wide")));
    const auto spoolFolder = namespacedExportTarget().getParentDirectory();
    ASSERT_TRUE (spoolFolder.createDirectory());

    ScopedEnvironmentVariable home (killHome), config (killConfig), data (killData);
    home.set (environmentValue ("HOME"));
    config.set (environmentValue ("XDG_CONFIG_HOME"));
    data.set (environmentValue ("XDG_DATA_HOME"));
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    // A new process namespace with its own /proc needs root, or a user namespace that makes the
    // child root in it.
    juce::StringArray command{"unshare"};
    if (::geteuid() != 0)
        command.addArray (juce::StringArray{"--user", "--map-root-user"});
    command.addArray (juce::StringArray{"--pid", "--fork", "--mount-proc", "--kill-child", self,
                                        "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=ProcessNamespaces.DISABLED_ChildExportsHeldHalfWay"});
    readyMarker().deleteFile();
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (command, 0)) << command.joinIntoString (" ");
    ASSERT_TRUE (waitUntilReady (child)) << "the child never held its export half-way: "
                                         << command.joinIntoString (" ");

    const auto spools = [&spoolFolder]
    { return spoolFolder.findChildFiles (juce::File::findFiles, false, ".*_temp*"); };
    ASSERT_EQ (spools().size(), 1) << "the export's spool stands while the child holds";

    // Another instance starts in the same home.
    vorda::test::makeProcessor (48000.0, 256).reset();
    EXPECT_EQ (spools().size(), 1) << "the start took a running export's spool";

    ASSERT_TRUE (startedMarker().create());
    ASSERT_TRUE (child.waitForProcessToFinish (vorda::test::waitLimitMilliseconds)) << "the child never ended";
    EXPECT_EQ (exportOutcomeFile().loadFileAsString(),
               "written, " + juce::String (namespacedCollectionSize) + " patches");
    EXPECT_TRUE (namespacedExportTarget().existsAsFile());
    EXPECT_TRUE (spools().isEmpty());
}

// Asked before each patch: half-way, it says the export holds and waits for the parent's start.
class HoldingHalfWay : public BackgroundTask
{
public:
    bool isExitRequested() const override
    {
        if (++asked == namespacedCollectionSize / 2)
        {
            readyMarker().create();
            vorda::test::yieldUntil (
                []
                {
                    juce::Thread::sleep (5);
                    return startedMarker().exists();
                });
        }
        return false;
    }

private:
    mutable int asked = 0;
};

// The child, in a process namespace of its own: exports the folder's patches, holding half-way.
TEST (ProcessNamespaces, DISABLED_ChildExportsHeldHalfWay)
{
    const ParentsFolders folders;

    juce::ScopedJuceInitialiser_GUI framework;
    auto files = namespacedPatchFolder().findChildFiles (juce::File::findFiles, false, "*.xml");
    files.sort();
    HoldingHalfWay task;
    const auto outcome = writeCollectionFile (files, namespacedExportTarget(), &task);
    ASSERT_TRUE (exportOutcomeFile().replaceWithText (juce::String (outcome.written ? "written" : "not written") +
                                                      ", " + juce::String (outcome.exported) + " patches"));
}
} // namespace
