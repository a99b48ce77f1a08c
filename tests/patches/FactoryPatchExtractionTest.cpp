#include "patches/FactoryPatchExtraction.h"

#include "patches/ExtractionEndedEarly.h"
#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/PatchTestHost.h"
#include "patches/QVJuce_UniversalPatchManager.h"
#include "support/HeldFileLock.h"
#include "support/ImmutableFile.h"
#include "support/SmallFileSystem.h"
#include "support/TemporaryXdgFolders.h"
#include "support/UnprivilegedUser.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace
{
// A bank of patch files the test owns; the strings stay alive as long as the bank.
class TestBank
{
public:
    void add (const juce::String& name, const juce::String& folder = "Presets")
    {
        names.push_back ((folder + "/" + name + ".xml").toStdString());
        texts.push_back (vorda::test::patchText (vorda::test::standardMetadata (name)).toStdString());
    }

    std::vector<FactoryPatchFile> files() const
    {
        std::vector<FactoryPatchFile> bank;
        for (std::size_t i = 0; i < names.size(); ++i)
            bank.push_back ({names[i].c_str(), texts[i].data(), texts[i].size()});
        return bank;
    }

private:
    std::vector<std::string> names, texts;
};

class FactoryExtraction : public ::testing::Test
{
protected:
    FactoryExtraction()
    {
        for (const char* name : {"Init", "Pluck", "Brass"})
            bank.add (name);
    }

    FactoryPatchExtraction extract() { return FactoryPatches::extract (bank.files(), root, note); }

    // An instance's start of its patch management over the default folders.
    std::unique_ptr<QVJuce_UniversalPatchManager> startInstrument (vorda::test::PatchTestHost& instance,
                                                                   const FactoryExtractionSteps& steps = {})
    {
        return FactoryPatches::startPatchManager (
            bank.files(),
            [&instance]
            {
                return std::make_unique<QVJuce_UniversalPatchManager> (
                    instance.state, getDefaultPresetDirectories(), getDefaultPresetDirectories(),
                    juce::File (getGlobalDataFile()), getMetadataLibraryFile());
            },
            steps);
    }
    std::unique_ptr<QVJuce_UniversalPatchManager> startInstrument() { return startInstrument (host); }

    // The names the manager's library lacks, "" when it lists them all.
    static juce::String unlisted (QVJuce_UniversalPatchManager& manager, const juce::StringArray& names)
    {
        juce::StringArray missing;
        for (const auto& name : names)
            if (!manager.getLibrary().findRecord (name).isValid())
                missing.add (name);
        return missing.joinIntoString (", ");
    }

    static juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& file : files)
            names.add (file.getFileName());
        return names;
    }

    // Each step of the extraction's file writes, in order, as "<step> <path below the root>".
    FactoryExtractionSteps recordingFileWrites (juce::StringArray& steps) const
    {
        FactoryExtractionSteps recording;
        recording.fileWrites = [this, &steps] (FileWriteStep step, const juce::File& file)
        {
            static const std::map<FileWriteStep, juce::String> names{
                {FileWriteStep::folderMade, "made"},
                {FileWriteStep::temporaryWritten, "written to a temporary file:"},
                {FileWriteStep::temporarySynced, "on the disk:"},
                {FileWriteStep::renamedOverTarget, "renamed into place:"},
                {FileWriteStep::folderSynced, "entries on the disk:"}};
            steps.add (names.at (step) + " " + (file == root ? "presets root" : file.getRelativePathFrom (root)));
        };
        return recording;
    }

    vorda::test::TemporaryXdgFolders folders;
    const juce::File root{getPresetsRootDirectory()};
    const juce::File factory{getFactoryPresetsDirectory()};
    const juce::File note = FactoryPatches::getExtractedBankNote();
    const juce::File record = FactoryPatches::getUnfinishedFoldersRecord (root);
    // The lock every instance (of this version or another) takes to write the bank.
    const juce::File bankLock = root.getChildFile (".factory-bank.lock");
    TestBank bank;
    vorda::test::PatchTestHost host;
};

// What a start says of a record it could not read, having put back that many files.
juce::String unreadableRecordNote (const juce::String& putBack, bool recordStays = false)
{
    return "When the program started, its record of the factory folders an earlier start left unfinished, " +
           MessageNames::quotedPath (
               FactoryPatches::getUnfinishedFoldersRecord (juce::File (getPresetsRootDirectory()))) +
           ", could not be read, so it completed every factory folder: " + putBack +
           " put back, so factory patches and reverb presets you deleted earlier may be back." +
           (recordStays ? " The record could not be moved out of the way, so every start does the same until it "
                          "is removed."
                        : "");
}

TEST_F (FactoryExtraction, AFirstStartWritesEveryFileAndASecondStartNone)
{
    const auto first = extract();
    EXPECT_TRUE (first.result.wasOk());
    EXPECT_EQ (namesOf (first.writtenFiles), (juce::StringArray{"Init.xml", "Pluck.xml", "Brass.xml"}));
    EXPECT_EQ (factory.getChildFile ("Pluck.xml").loadFileAsString(),
               vorda::test::patchText (vorda::test::standardMetadata ("Pluck")));
    EXPECT_EQ (note.loadFileAsString(), FactoryPatches::fingerprintOf (bank.files()));

    // A patch the user deleted stays gone while the bank is the same.
    ASSERT_TRUE (factory.getChildFile ("Brass.xml").deleteFile());
    EXPECT_TRUE (extract().writtenFiles.isEmpty());
    EXPECT_FALSE (factory.getChildFile ("Brass.xml").exists());
}

// The note speaks of the bank's folders. Restored from a backup of the data folder into a home
// without them, it does not keep the bank out: every file of a bank folder that is missing is
// written, while in a folder that is there a patch the musician deleted stays deleted. A folder put
// back only in part leaves no note, so the next start tries again.
TEST_F (FactoryExtraction, ANotedBankIsWrittenWhereItsFolderIsMissingAndNowhereElse)
{
    bank.add ("Hall", "ReverbPresets");
    const auto reverbs = root.getChildFile ("ReverbPresets");
    ASSERT_TRUE (extract().result.wasOk());
    ASSERT_TRUE (factory.getChildFile ("Brass.xml").deleteFile());

    ASSERT_TRUE (reverbs.deleteRecursively());
    EXPECT_EQ (namesOf (extract().writtenFiles), juce::StringArray ("Hall.xml"));
    EXPECT_FALSE (factory.getChildFile ("Brass.xml").exists()) << "deleted beside a folder that is there";

    ASSERT_TRUE (factory.deleteRecursively());
    const auto restored = extract();
    EXPECT_EQ (namesOf (restored.writtenFiles), (juce::StringArray{"Init.xml", "Pluck.xml", "Brass.xml"}));
    EXPECT_EQ (namesOf (restored.bankFiles), namesOf (restored.writtenFiles)) << "for the library to list";
    EXPECT_EQ (note.loadFileAsString(), FactoryPatches::fingerprintOf (bank.files()));

    ASSERT_TRUE (factory.deleteRecursively());
    vorda::test::writeTextFile (factory, "a file where the folder should be");
    EXPECT_TRUE (extract().result.failed());
    EXPECT_FALSE (note.exists()) << "the next start tries again";
    ASSERT_TRUE (factory.deleteFile());
    EXPECT_EQ (extract().writtenFiles.size(), 3);
    EXPECT_TRUE (note.existsAsFile());
}

// A start that writes the bank is ended (killed, a crash, a power cut) after any of its changes on
// the disk: the next start completes what it was writing, lists it whole and leaves a factory patch
// the musician deleted beside it deleted, and a later start finds the bank whole again.
TEST_F (FactoryExtraction, AStartCutShortWhileWritingTheBankIsCompletedByTheNext)
{
    struct Home
    {
        const char* name;
        juce::StringArray removed;        // below the presets root before the start that is cut short
        juce::StringArray deletedPatches; // deleted by the musician beside what that start writes
    };
    const Home homes[]{{"the patches' folder removed by hand", {"Presets"}, {}},
                       {"a restored home without the bank", {"Presets", "ReverbPresets"}, {}},
                       {"the reverb presets' folder missing", {"ReverbPresets"}, {"Brass"}}};

    bank.add ("Hall", "ReverbPresets");
    const auto hall = root.getChildFile ("ReverbPresets/Hall.xml");
    for (const auto& home : homes)
        for (int cut = 1;; ++cut)
        {
            SCOPED_TRACE (juce::String (home.name) + ", ended after change " + juce::String (cut));
            ASSERT_TRUE (root.deleteRecursively() && getMetadataLibraryFile().deleteFile() && note.deleteFile());
            startInstrument().reset();
            ASSERT_TRUE (note.existsAsFile());
            for (const auto& name : home.deletedPatches)
                ASSERT_TRUE (startInstrument()->getLibrary().deletePatch (name).wasOk());
            for (const auto& folder : home.removed)
                ASSERT_TRUE (root.getChildFile (folder).deleteRecursively());

            if (!vorda::test::extractEndedAfterChange (cut, bank.files(), root, note))
                break; // it finished before that change: every moment was tried

            juce::StringArray listed{"Init", "Pluck", "Brass"};
            for (const auto& name : home.deletedPatches)
                listed.removeString (name);
            {
                const auto next = startInstrument();
                EXPECT_EQ (unlisted (*next, listed), "");
                EXPECT_TRUE (hall.existsAsFile());
                for (const auto& name : home.deletedPatches)
                    EXPECT_FALSE (factory.getChildFile (name + ".xml").exists()) << name << " came back";
            }

            // Whole again: a patch deleted now stays deleted.
            ASSERT_TRUE (factory.getChildFile ("Init.xml").deleteFile());
            EXPECT_EQ (namesOf (extract().writtenFiles), juce::StringArray());
        }
}

// A record that is there but cannot be read or names no folder of the bank (another program
// damaged or emptied it, a folder stands in its place, the musician's user may not read it) still
// tells of a start ended while it wrote the bank's folders: the next start completes every one of
// them and takes the record away (a folder in its place set aside), and a factory patch deleted
// after that stays deleted.
TEST_F (FactoryExtraction, ADamagedRecordCountsAsEveryBankFolderUnfinished)
{
    enum class Damage
    {
        garbage,
        emptied,
        folder,
        unreadable
    };
    const std::pair<const char*, Damage> damages[]{{"bytes of another program", Damage::garbage},
                                                   {"emptied", Damage::emptied},
                                                   {"a folder in its place", Damage::folder},
                                                   {"unreadable for the musician's user", Damage::unreadable}};

    bank.add ("Hall", "ReverbPresets");
    for (const auto& [name, damage] : damages)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (root.deleteRecursively() && note.deleteFile());
        ASSERT_TRUE (extract().result.wasOk());
        // The patches' folder removed by hand, and the start that writes it again ended after its
        // record and the first patch.
        ASSERT_TRUE (factory.deleteRecursively());
        ASSERT_TRUE (vorda::test::extractEndedAfterChange (2, bank.files(), root, note));
        ASSERT_EQ (namesOf (factory.findChildFiles (juce::File::findFiles, false)), juce::StringArray ("Init.xml"));

        ASSERT_TRUE (record.deleteFile());
        switch (damage)
        {
        case Damage::garbage:
            ASSERT_TRUE (record.replaceWithData ("\x89\xff\0\x13PNG\r\n", 9));
            break;
        case Damage::emptied:
            ASSERT_TRUE (record.create().wasOk());
            break;
        case Damage::folder:
            ASSERT_TRUE (record.getChildFile ("something").createDirectory().wasOk());
            break;
        case Damage::unreadable:
            vorda::test::writeTextFile (record, "Presets");
            ASSERT_TRUE (record.setReadOnly (true) && ::chmod (record.getFullPathName().toRawUTF8(), 0) == 0);
            for (const auto& open : {root, factory})
                ASSERT_TRUE (vorda::test::setFolderPermissions (open, 0777));
            ASSERT_TRUE (bankLock.setReadOnly (false));
            ASSERT_EQ (::chmod (bankLock.getFullPathName().toRawUTF8(), 0666), 0);
            break;
        }

        {
            std::optional<vorda::test::UnprivilegedUser> musician;
            if (damage == Damage::unreadable)
                ASSERT_TRUE (musician.emplace().isActive());
            const auto next = extract();
            EXPECT_TRUE (next.result.wasOk()) << next.result.getErrorMessage();
            EXPECT_EQ (namesOf (next.writtenFiles).joinIntoString (", "), "Pluck.xml, Brass.xml");
            EXPECT_FALSE (record.exists());
            EXPECT_EQ (next.startNotes, juce::StringArray (unreadableRecordNote ("2 files were")));
        }
        EXPECT_EQ (root.getChildFile (".factory-bank-unfinished.bad").isDirectory(), damage == Damage::folder)
            << "a folder in its place is set aside, with what it holds";

        // Whole again: a patch deleted now stays deleted.
        ASSERT_TRUE (factory.getChildFile ("Init.xml").deleteFile());
        EXPECT_EQ (namesOf (extract().writtenFiles).joinIntoString (", "), "");
    }
}

// A record that cannot be read beside a factory folder that takes no writes (marked unchangeable):
// the start says which files it could not write, and of the record what it did, never that it
// completed the folders; the record stays for the next start, which tries again.
TEST_F (FactoryExtraction, ADamagedRecordBesideAFolderThatTakesNoWritesSaysWhatTheStartDid)
{
    struct Case
    {
        const char* name;
        juce::StringArray deleted; // below the presets root
        juce::StringArray unwritten;
        juce::String recordNote;
    };
    const auto begun =
        "When the program started, its record of the factory folders an earlier start left unfinished, " +
        MessageNames::quotedPath (record) +
        ", could not be read, so it set out to complete every factory folder, but could not write ";
    const Case cases[]{
        {"two patches deleted",
         {"Presets/Pluck.xml", "Presets/Brass.xml"},
         {"Pluck.xml", "Brass.xml"},
         begun + "2 files of them (named above); none was put back."},
        {"a patch and a reverb preset deleted",
         {"Presets/Brass.xml", "ReverbPresets/Hall.xml"},
         {"Brass.xml"},
         begun + "1 file of them (named above); 1 file was put back, so factory patches and reverb presets you "
                 "deleted earlier may be back."}};

    bank.add ("Hall", "ReverbPresets");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (root.deleteRecursively() && (note.deleteFile() || !note.exists()));
        ASSERT_TRUE (extract().result.wasOk());
        for (const auto& path : c.deleted)
            ASSERT_TRUE (root.getChildFile (path).deleteFile());
        ASSERT_TRUE (record.create().wasOk()); // emptied
        juce::StringArray failures;
        for (const auto& name : c.unwritten)
            failures.add (MessageNames::quotedPath (factory.getChildFile (name)) +
                          " could not be written: this program may not write in its folder.");

        {
            const vorda::test::ImmutableFile noWrites (factory);
            ASSERT_TRUE (noWrites.isActive()) << "the tests run as root";
            const auto next = extract();
            EXPECT_EQ (next.startNotes.joinIntoString ("\n\n"),
                       "When the program started, " +
                           MessageNames::agreeing (failures.size(), "this factory patch", "these factory patches") +
                           " could not be written, and the next start tries again:\n" + failures.joinIntoString ("\n") +
                           "\n\n" + c.recordNote);
        }
        EXPECT_TRUE (record.existsAsFile()) << "the next start tries again";
        EXPECT_EQ (namesOf (extract().writtenFiles), c.unwritten) << "and writes them";
    }
}

// A folder in the record's place that cannot be moved aside (marked unchangeable) makes every start
// complete every bank folder: each start that puts files back says so, and that it will do so again.
TEST_F (FactoryExtraction, ARecordThatCannotBeMovedAsideIsSaidAtEveryStartThatPutsFilesBack)
{
    ASSERT_TRUE (extract().result.wasOk());
    ASSERT_TRUE (record.getChildFile ("something").createDirectory().wasOk());
    const vorda::test::ImmutableFile unmovable (record);
    ASSERT_TRUE (unmovable.isActive()) << "the tests run as root";

    for (const auto& deleted : {"Pluck.xml", "Brass.xml"})
    {
        SCOPED_TRACE (deleted);
        ASSERT_TRUE (factory.getChildFile (deleted).deleteFile());
        const auto next = extract();
        EXPECT_TRUE (next.result.wasOk()) << next.result.getErrorMessage();
        EXPECT_EQ (namesOf (next.writtenFiles), juce::StringArray (deleted));
        EXPECT_EQ (next.startNotes, juce::StringArray (unreadableRecordNote ("1 file was", true)));
    }
}

// Where the record cannot be written (a file in its place marked unchangeable), the note goes while
// the bank's folders are written, for good on the disk before the first folder is made, and comes
// back once they are whole: a factory patch the musician deleted stays deleted at every later start.
TEST_F (FactoryExtraction, WhereTheRecordCannotBeWrittenTheNoteComesBackOnceTheBankIsWhole)
{
    bank.add ("Hall", "ReverbPresets");
    ASSERT_TRUE (extract().result.wasOk());
    ASSERT_TRUE (factory.getChildFile ("Brass.xml").deleteFile());
    ASSERT_TRUE (root.getChildFile ("ReverbPresets").deleteRecursively());
    vorda::test::writeTextFile (record, "ReverbPresets");
    const vorda::test::ImmutableFile unchangeable (record);
    ASSERT_TRUE (unchangeable.isActive()) << "the tests run as root";

    for (int start = 1; start <= 2; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start));
        juce::StringArray steps;
        const auto extraction = FactoryPatches::extract (bank.files(), root, note, recordingFileWrites (steps));
        EXPECT_TRUE (extraction.result.wasOk()) << extraction.result.getErrorMessage();
        EXPECT_TRUE (root.getChildFile ("ReverbPresets/Hall.xml").existsAsFile());
        EXPECT_EQ (note.loadFileAsString(), FactoryPatches::fingerprintOf (bank.files())) << "the note came back";
        EXPECT_FALSE (factory.getChildFile ("Brass.xml").exists()) << "a deleted factory patch came back";
        if (start == 1)
            EXPECT_EQ (steps.indexOf ("entries on the disk: " + note.getParentDirectory().getRelativePathFrom (root)),
                       steps.indexOf ("made ReverbPresets") - 1)
                << "the note's removal on the disk before the folder is made:\n"
                << steps.joinIntoString ("\n");
    }
}

// Before the first folder a start writes while the note keeps the bank out is made, the record that
// names it is on the disk: written whole to a temporary file, that file on the disk, renamed into
// place, and the presets root's entries on the disk. A power cut at any moment after then leaves a
// record for the next start to complete the folder by, never a folder in part without one.
TEST_F (FactoryExtraction, TheRecordIsOnTheDiskBeforeTheFolderItNamesIsMade)
{
    ASSERT_TRUE (extract().result.wasOk());
    ASSERT_TRUE (factory.deleteRecursively());

    juce::StringArray steps;
    ASSERT_TRUE (FactoryPatches::extract (bank.files(), root, note, recordingFileWrites (steps)).result.wasOk());
    const auto made = steps.indexOf ("made Presets");
    ASSERT_GE (made, 0) << steps.joinIntoString ("\n");
    steps.removeRange (made, steps.size());
    EXPECT_EQ (steps, (juce::StringArray{"written to a temporary file: .factory-bank-unfinished",
                                         "on the disk: .factory-bank-unfinished",
                                         "renamed into place: .factory-bank-unfinished",
                                         "entries on the disk: presets root"}));
}

// One start at a time writes the bank. A start beside an instance that holds the bank's lock (a host
// starting several) waits for it before it reads or writes anything, told the longest it may wait:
// tens of seconds, far longer than a bank takes, so only a stopped instance is gone past.
TEST_F (FactoryExtraction, AStartBesideAnInstanceWritingTheBankWaitsForItsLock)
{
    ASSERT_TRUE (extract().result.wasOk());
    ASSERT_TRUE (factory.deleteRecursively());

    vorda::test::HeldFileLock writing (bankLock);
    ASSERT_TRUE (writing.isHeld());
    int waits = 0;
    bool writtenBeforeTheWait = true;
    juce::RelativeTime longestWait;
    FactoryExtractionSteps beside;
    beside.waiting = [&] (juce::RelativeTime longest)
    {
        ++waits;
        longestWait = longest;
        writtenBeforeTheWait = factory.exists();
        writing.release(); // the other instance is done
    };
    std::unique_ptr<QVJuce_UniversalPatchManager> manager;
    {
        // A wait that never tells of itself ends when the limit passes, and fails the test.
        const vorda::test::WaitWatchdog watchdog ("a start beside an instance writing the bank",
                                                  [&writing] { writing.release(); });
        manager = startInstrument (host, beside);
    }
    EXPECT_EQ (waits, 1) << "the start did not wait for the lock, or not as it should";
    EXPECT_FALSE (writtenBeforeTheWait);
    EXPECT_GT (longestWait.inSeconds(), 1.0);
    EXPECT_LE (longestWait.inSeconds(), 60.0) << "a stopped instance holds up every start too long";
    EXPECT_EQ (unlisted (*manager, {"Init", "Pluck", "Brass"}), "");
}

// A start lets go of the bank's lock when it returns: another program takes it at once, and so does
// the next start in the same process (a host's second instance, a project reopened), without waiting.
TEST_F (FactoryExtraction, AStartThatReturnedHoldsTheBanksLockNoLonger)
{
    int waits = 0;
    FactoryExtractionSteps counted;
    counted.waiting = [&waits] (juce::RelativeTime) { ++waits; };
    counted.patience = juce::RelativeTime::milliseconds (100); // a slip waits this long, not the bank's bound

    startInstrument (host, counted).reset(); // writes the bank
    EXPECT_TRUE (vorda::test::HeldFileLock::isFree (bankLock)) << "held after the start returned";
    ASSERT_TRUE (factory.deleteRecursively());
    vorda::test::PatchTestHost second;
    startInstrument (second, counted).reset(); // writes its folder again
    EXPECT_TRUE (vorda::test::HeldFileLock::isFree (bankLock)) << "held after the start returned";
    startInstrument (host, counted).reset(); // finds the bank whole
    EXPECT_TRUE (vorda::test::HeldFileLock::isFree (bankLock)) << "held after the start returned";
    EXPECT_EQ (waits, 0) << "a start waited for one that had returned";
}

// An instance stopped while it holds the bank's lock (a host's start suspended) holds it for ever: a
// start beside it waits out its bound (a short one here) and writes the bank itself. A start that
// waited on instead fails the test when the wait limit passes, the lock then let go.
TEST_F (FactoryExtraction, AStartBesideAStoppedInstanceGoesOnAfterItsBound)
{
    ASSERT_TRUE (extract().result.wasOk());
    ASSERT_TRUE (factory.deleteRecursively());

    vorda::test::HeldFileLock stopped (bankLock);
    ASSERT_TRUE (stopped.isHeld());
    int waits = 0;
    juce::RelativeTime told;
    FactoryExtractionSteps beside;
    beside.waiting = [&] (juce::RelativeTime longest)
    {
        ++waits;
        told = longest;
    };
    beside.patience = juce::RelativeTime::milliseconds (20);
    std::unique_ptr<QVJuce_UniversalPatchManager> manager;
    struct Log : juce::Logger
    {
        Log() { juce::Logger::setCurrentLogger (this); }
        ~Log() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& line) override { lines.add (line); }
        juce::StringArray lines;
    } log;
    {
        // Half the bank's own bound: a start that waits that out instead of the bound it was given
        // meets the watchdog first, which lets go of the lock and fails the test.
        vorda::test::WaitWatchdog watchdog (
            "a start beside a stopped holder of the bank's lock to go on", [&stopped] { stopped.release(); },
            static_cast<int> (FactoryPatches::bankWritePatienceSeconds * 500));
        manager = startInstrument (host, beside);
        EXPECT_FALSE (watchdog.hasExpired()) << "the start waited on past its bound";
    }
    EXPECT_TRUE (stopped.isHeld()) << "the start went on only once the lock was let go";
    EXPECT_EQ (waits, 1);
    EXPECT_EQ (told.inMilliseconds(), 20) << "told of another bound than the one it was given";
    EXPECT_EQ (unlisted (*manager, {"Init", "Pluck", "Brass"}), "");
    // The log names what was written, not a file that is not there.
    EXPECT_TRUE (log.lines.contains ("The factory bank below " + MessageNames::quotedPath (root) +
                                     " is written without waiting any longer for another instance."))
        << log.lines.joinIntoString ("\n");
}

// A start that finds the bank whole has nothing to write: beside an instance stopped while it holds
// the bank's lock, it neither waits for the lock nor writes anything. One whose bank folder is missing
// still waits for it.
TEST_F (FactoryExtraction, AStartThatFindsTheBankWholeDoesNotWaitForAStoppedInstance)
{
    ASSERT_TRUE (extract().result.wasOk());
    vorda::test::HeldFileLock stopped (bankLock);
    ASSERT_TRUE (stopped.isHeld());
    int waits = 0;
    FactoryExtractionSteps beside;
    beside.waiting = [&waits] (juce::RelativeTime) { ++waits; };
    juce::StringArray steps;
    beside.fileWrites = recordingFileWrites (steps).fileWrites;
    std::unique_ptr<QVJuce_UniversalPatchManager> manager;
    {
        vorda::test::WaitWatchdog watchdog ("a start beside a stopped holder of the bank's lock to go on",
                                            [&stopped] { stopped.release(); });
        manager = startInstrument (host, beside);
    }
    EXPECT_EQ (waits, 0) << "a start with nothing to write waited for the lock";
    EXPECT_TRUE (steps.isEmpty()) << steps.joinIntoString ("\n");
    EXPECT_EQ (unlisted (*manager, {"Init", "Pluck", "Brass"}), "");

    ASSERT_TRUE (factory.deleteRecursively());
    beside.patience = juce::RelativeTime::milliseconds (20);
    startInstrument (host, beside).reset();
    EXPECT_EQ (waits, 1) << "a start with a folder to write went on without waiting";
}

// A link in place of the bank's lock file (left by another program, or restored from a backup) is not
// followed: no file is made where it points, outside the presets root; the lock is made in its place.
TEST_F (FactoryExtraction, ALinkInPlaceOfTheLockIsNotFollowed)
{
    const auto outside = folders.root.getChildFile ("outside the presets root");
    ASSERT_TRUE (root.createDirectory().wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (bankLock, true)); // dangling: nothing is there yet

    ASSERT_TRUE (extract().result.wasOk());
    EXPECT_FALSE (outside.exists()) << "the lock followed the link out of the presets root";
    EXPECT_FALSE (bankLock.isSymbolicLink());
    EXPECT_TRUE (bankLock.existsAsFile());
}

// A start stopped while it writes the bank (its host's process suspended) is gone past by the next,
// which completes the bank; the musician then deletes a factory patch, and the stopped start goes on:
// after a file it wrote, or with a file whole in its temporary file, whose folder may have been
// removed meanwhile (and written again by the start that went past). It writes nothing the bank
// already holds, so the deleted patch stays deleted, says nothing, and leaves the bank's note, so
// later starts keep it deleted too.
TEST_F (FactoryExtraction, AStartResumedAfterAnotherCompletedTheBankWritesAndSaysNothingMore)
{
    enum class StoppedAt
    {
        afterAFile,
        withATemporaryFile,
        withATemporaryFileWhoseFolderWasRemoved
    };
    const std::pair<const char*, StoppedAt> stops[]{
        {"after the first patch it wrote", StoppedAt::afterAFile},
        {"with the second patch whole in its temporary file", StoppedAt::withATemporaryFile},
        {"with the second patch in a temporary file whose folder was removed meanwhile",
         StoppedAt::withATemporaryFileWhoseFolderWasRemoved}};

    for (const auto& [name, stop] : stops)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (root.deleteRecursively() && (note.deleteFile() || !note.exists()));
        ASSERT_TRUE (extract().result.wasOk());
        ASSERT_TRUE (factory.deleteRecursively()); // the stopped start writes the folder again

        bool wentPast = false;
        const auto goPastAndDelete = [&]
        {
            if (std::exchange (wentPast, true))
                return;
            if (stop == StoppedAt::withATemporaryFileWhoseFolderWasRemoved)
                ASSERT_TRUE (factory.deleteRecursively());
            FactoryExtractionSteps past;
            past.patience = juce::RelativeTime::milliseconds (20);
            const auto completed = FactoryPatches::extract (bank.files(), root, note, past);
            ASSERT_TRUE (completed.result.wasOk()) << completed.result.getErrorMessage();
            ASSERT_TRUE (factory.getChildFile ("Brass.xml").deleteFile()); // by the musician
        };
        FactoryExtractionSteps stopped;
        int changes = 0;
        if (stop == StoppedAt::afterAFile)
            stopped.changed = [&]
            {
                if (++changes == 2) // the record, then the first patch
                    goPastAndDelete();
            };
        else
            stopped.fileWrites = [&] (FileWriteStep step, const juce::File& file)
            {
                if (step == FileWriteStep::temporarySynced && file == factory.getChildFile ("Pluck.xml"))
                    goPastAndDelete();
            };

        const auto resumed = FactoryPatches::extract (bank.files(), root, note, stopped);
        ASSERT_TRUE (wentPast);
        EXPECT_TRUE (resumed.result.wasOk()) << resumed.result.getErrorMessage();
        EXPECT_EQ (resumed.startNotes.joinIntoString ("\n\n"), "");
        EXPECT_FALSE (factory.getChildFile ("Brass.xml").exists()) << "a factory patch deleted meanwhile came back";
        EXPECT_TRUE (factory.getChildFile ("Pluck.xml").existsAsFile());
        EXPECT_EQ (note.loadFileAsString(), FactoryPatches::fingerprintOf (bank.files())) << "the note went";
        EXPECT_FALSE (record.exists());
        EXPECT_EQ (namesOf (extract().writtenFiles), juce::StringArray()) << "the next start put files back";
    }
}

class FactoryExtractionConcurrency : public FactoryExtraction
{
};

// Instances started, on hosts' threads, while another writes the bank (the patches' folder was
// removed by hand) wait for it and list it whole: the writing start holds after its first change
// until the two others have met it, waiting or done.
TEST_F (FactoryExtractionConcurrency, InstancesStartedWhileOneWritesTheBankWaitForItAndListItWhole)
{
    startInstrument().reset();
    ASSERT_TRUE (factory.deleteRecursively());

    std::mutex mutex;
    std::condition_variable met;
    int othersMet = 0;
    const auto meet = [&]
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++othersMet;
        }
        met.notify_all();
    };

    vorda::test::PatchTestHost instances[3];
    std::unique_ptr<QVJuce_UniversalPatchManager> managers[3];
    std::thread others[2];
    bool othersStarted = false;
    FactoryExtractionSteps writing;
    writing.changed = [&]
    {
        if (std::exchange (othersStarted, true))
            return;
        for (int other = 1; other <= 2; ++other)
            others[other - 1] = std::thread (
                [&, other]
                {
                    bool waited = false;
                    FactoryExtractionSteps steps;
                    steps.waiting = [&] (juce::RelativeTime)
                    {
                        waited = true;
                        meet();
                    };
                    managers[other] = startInstrument (instances[other], steps);
                    if (!waited)
                        meet();
                });
        std::unique_lock<std::mutex> lock (mutex);
        met.wait_for (lock, std::chrono::milliseconds (vorda::test::waitLimitMilliseconds),
                      [&] { return othersMet == 2; });
    };
    std::thread first ([&] { managers[0] = startInstrument (instances[0], writing); });
    vorda::test::joinWithinLimit (first, "the writing start");
    for (auto& other : others)
        vorda::test::joinWithinLimit (other, "a start beside it");

    for (const auto& manager : managers)
    {
        ASSERT_NE (manager, nullptr);
        EXPECT_EQ (unlisted (*manager, {"Init", "Pluck", "Brass"}), "");
    }
}

TEST_F (FactoryExtraction, ANewBankWritesOnlyMissingFilesAndAnEditedFileSurvives)
{
    extract();
    const auto pluck = factory.getChildFile ("Pluck.xml");
    ASSERT_TRUE (pluck.replaceWithText ("edited by the user"));
    ASSERT_TRUE (factory.getChildFile ("Brass.xml").deleteFile());

    bank.add ("Strings");
    const auto second = extract();
    EXPECT_TRUE (second.result.wasOk());
    EXPECT_EQ (namesOf (second.writtenFiles), (juce::StringArray{"Brass.xml", "Strings.xml"}));
    EXPECT_EQ (pluck.loadFileAsString(), "edited by the user");
}

TEST_F (FactoryExtraction, AFailedWriteIsReportedAndTriedAgainNextStart)
{
    vorda::test::writeTextFile (factory, "a file where the folder should be");
    EXPECT_TRUE (extract().result.failed());
    EXPECT_FALSE (note.exists());

    ASSERT_TRUE (factory.deleteFile());
    EXPECT_EQ (extract().writtenFiles.size(), 3);
}

// A factory patch the start could not write is said by its note, with why, and the next start,
// which can write it, puts it in place.
TEST_F (FactoryExtraction, AFactoryPatchTheStartCouldNotWriteIsNamedInItsNote)
{
    bank.add ("Low End/Round Sub");
    const auto inTheWay = vorda::test::writeTextFile (factory.getChildFile ("Low End"), "a file where a folder goes");
    const auto roundSub = factory.getChildFile ("Low End/Round Sub.xml");
    {
        const auto first = startInstrument();
        EXPECT_EQ (
            first->getStartNotes(),
            juce::StringArray ("When the program started, this factory patch could not be written, and the "
                               "next start tries again:\n" +
                               MessageNames::quotedPath (roundSub) +
                               " could not be written: its folder is not there, or a file stands in its place."));
        EXPECT_TRUE (first->getLibrary().findRecord ("Brass").isValid());
    }

    ASSERT_TRUE (inTheWay.deleteFile());
    const auto next = startInstrument();
    EXPECT_TRUE (roundSub.existsAsFile());
    EXPECT_TRUE (next->getLibrary().findRecord ("Low End/Round Sub").isValid());
    EXPECT_TRUE (next->getStartNotes().isEmpty());
}

TEST_F (FactoryExtraction, CollectionFoldersAndReverbPresetsLandBelowTheRootAndNothingLeavesIt)
{
    const std::string text = "<ReverbPreset/>";
    const std::vector<FactoryPatchFile> bank{{"Presets/Low End/Round Sub.xml", text.data(), text.size()},
                                             {"ReverbPresets/01 Reverb - Slapback.xml", text.data(), text.size()},
                                             {"Presets/../../escaped.xml", text.data(), text.size()},
                                             {"/tmp/absolute.xml", text.data(), text.size()},
                                             {"loose.xml", text.data(), text.size()},
                                             {"Presets/.hidden/Patch.xml", text.data(), text.size()}};

    const auto extraction = FactoryPatches::extract (bank, root, note);
    EXPECT_TRUE (factory.getChildFile ("Low End/Round Sub.xml").existsAsFile());
    EXPECT_TRUE (juce::File (getReverbPresetsDirectory()).getChildFile ("01 Reverb - Slapback.xml").existsAsFile());
    EXPECT_EQ (extraction.writtenFiles.size(), 2);
    EXPECT_TRUE (extraction.result.failed()) << "the four refused entries are reported";
    EXPECT_FALSE (root.getParentDirectory().getParentDirectory().getChildFile ("escaped.xml").exists());
    EXPECT_FALSE (note.exists()) << "a bank that did not land whole is tried again";
}

TEST_F (FactoryExtraction, FilesAddedWhileALibraryFileExistsAreInTheLibraryBeforeAnySelection)
{
    EXPECT_EQ (startInstrument()->getLibrary().getLibrary().getNumChildren(), 3);
    ASSERT_TRUE (getMetadataLibraryFile().existsAsFile());

    bank.add ("Strings");
    auto manager = startInstrument();
    EXPECT_TRUE (manager->getLibrary().findRecord ("Strings").isValid());
    EXPECT_EQ (manager->getLibrary().getLibrary().getNumChildren(), 4);
    EXPECT_TRUE (manager->selectPatchByName ("Strings"));
}

// An earlier start put the bank in place but could write neither its note nor the library's records
// (a read-only data folder): the library file in place lacks the factory patches and records no
// folders to tell a change by. The next start lists them all the same.
TEST_F (FactoryExtraction, FilesAnEarlierStartExtractedButTheLibraryFileLacksAreListed)
{
    ASSERT_TRUE (extract().result.wasOk());
    ASSERT_TRUE (note.deleteFile());
    ASSERT_TRUE (saveCompressedTree (juce::ValueTree (LibraryIds::library), getMetadataLibraryFile()));

    const auto manager = startInstrument();
    for (const char* name : {"Init", "Pluck", "Brass"})
        EXPECT_TRUE (manager->getLibrary().findRecord (name).isValid()) << name;
    EXPECT_EQ (readLibraryFile (getMetadataLibraryFile()).getNumChildren(), 3) << "and the library file holds them";
}

// A first start whose data folder takes no writes (a read-only file system here) puts the bank in
// place and notes it beside the bank instead, and the first browser shown says so: a factory patch
// the musician deletes meanwhile stays deleted at the next start, once the data folder takes writes
// again. Where not even that note can be written, the message says what follows from it.
TEST_F (FactoryExtraction, AFirstStartInAReadOnlyDataFolderNotesTheBankBesideItAndSaysSo)
{
    const auto besideBank = FactoryPatches::getExtractedBankNoteBesideBank (root);
    {
        vorda::test::SmallFileSystem dataFolder{juce::File (getDataDirectory())};
        ASSERT_TRUE (dataFolder.isMounted()) << "a tmpfs stands for the read-only data folder: the tests run as root";
        ASSERT_TRUE (dataFolder.makeReadOnly());
        auto first = startInstrument();
        EXPECT_TRUE (factory.getChildFile ("Brass.xml").existsAsFile());
        EXPECT_FALSE (note.exists());
        EXPECT_EQ (first->getStartNotes(),
                   juce::StringArray ("When the program started, it put the factory patches in place, but could not "
                                      "write the note that it did, " +
                                      MessageNames::quotedPath (note) +
                                      ": its file system is read-only. The note was written beside the patches "
                                      "instead, as " +
                                      MessageNames::quotedPath (besideBank) +
                                      ", so a factory patch you delete stays deleted."));
        ASSERT_TRUE (first->getLibrary().deletePatch ("Brass").wasOk());
    }

    auto next = startInstrument();
    EXPECT_FALSE (factory.getChildFile ("Brass.xml").exists()) << "the deleted patch did not come back";
    EXPECT_FALSE (next->getLibrary().findRecord ("Brass").isValid());
    EXPECT_TRUE (next->getStartNotes().isEmpty());

    // Neither place takes the note: the musician learns what follows.
    ASSERT_TRUE (besideBank.deleteFile());
    ASSERT_TRUE (besideBank.createDirectory().wasOk());
    ASSERT_TRUE (note.deleteFile() || !note.exists());
    ASSERT_TRUE (note.createDirectory().wasOk());
    const auto again = startInstrument();
    ASSERT_EQ (again->getStartNotes().size(), 1);
    EXPECT_TRUE (again->getStartNotes()[0].endsWith (
        "Until one of them can be written, every start puts back the factory patches that are missing, also those "
        "you delete."))
        << again->getStartNotes()[0];
}
} // namespace
