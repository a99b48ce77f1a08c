// The record of a process's temporary files: a running process keeps its files whatever their age,
// an ended process's go with its record, nothing but a file named as temporary files are is ever
// removed, a full record is read whole, a file is in the record for as long as it stands, and a
// process that has finished its writes leaves no record. A child of this test program in a time
// namespace of its own holds a temporary file while this process starts. (A process of another
// process namespace is tested as it was met, in tests/browser/FileOperationsKillTest.cpp.)
#include "patches/TemporaryFileJournal.h"

#include "patches/FolderScheme.h"
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
juce::Array<juce::File> recordsIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false,
                                  juce::String (TemporaryFileJournal::recordNamePrefix) + "*");
}

// The fields of a record's name: boot, namespaces, process id, start time.
juce::StringArray nameFieldsOf (const juce::File& record)
{
    return juce::StringArray::fromTokens (
        record.getFileName().fromFirstOccurrenceOf (TemporaryFileJournal::recordNamePrefix, false, false), ".", "");
}

juce::File replacementOf (const juce::File& record)
{
    return record.getSiblingFile (record.getFileName() + ".new");
}

// Only a process certainly gone loses its files: one of another boot, or of this process's
// namespaces whose id no process has or one started at another time has. A process of another
// process namespace (a sandbox's, whose ids are not ours) and one named as the earlier three-field
// records were cannot be looked up: theirs stay.
TEST (TemporaryFileJournalTest, AnEndedProcesssTemporaryFilesGoWithItsRecordARunningOnesStay)
{
    vorda::test::TemporaryXdgFolders folders;
    const juce::File data (getDataDirectory());
    const auto chosen = folders.root.getChildFile ("Desktop/Big.tvrdCol");
    ASSERT_TRUE (chosen.create());
    // A musician's own file whose name only looks like a temporary file's without its leading dot.
    const auto musicians = folders.root.getChildFile ("Desktop/Bass_temp42.xml");
    ASSERT_TRUE (musicians.create());
    const auto temporary = temporaryFileBeside (chosen);
    ASSERT_TRUE (isTemporaryFileName (temporary.getFileName()));

    {
        const TemporaryFileJournal::Entry entry (temporary);
        ASSERT_TRUE (entry.isRecorded());
        ASSERT_TRUE (temporary.create());
        ASSERT_EQ (recordsIn (data).size(), 1);
        const auto ownRecord = recordsIn (data)[0];

        // This process is running, and its record's replacement may be half-written.
        ASSERT_TRUE (replacementOf (ownRecord).create());
        EXPECT_EQ (TemporaryFileJournal::removeTemporaryFilesOfEndedProcesses(), 0);
        EXPECT_TRUE (temporary.existsAsFile()) << "this process still runs";
        EXPECT_TRUE (ownRecord.existsAsFile());
        EXPECT_TRUE (replacementOf (ownRecord).existsAsFile()) << "a running process's replacement stays";
        ASSERT_TRUE (replacementOf (ownRecord).deleteFile());

        // Records as other processes would leave them, listing the file beside the chosen file, the
        // chosen file, the musician's file, and a path that is no path.
        const auto fields = nameFieldsOf (ownRecord);
        ASSERT_EQ (fields.size(), 4);
        const auto boot = fields[0], namespaces = fields[1], processId = fields[2], started = fields[3];
        const juce::String noProcess ("4194305");
        struct Case
        {
            const char* what;
            juce::StringArray nameFields;
            bool ended;
            const char* prefix = TemporaryFileJournal::recordNamePrefix;
        };
        const auto* earlier = TemporaryFileJournal::earlierRecordNamePrefix;
        const Case cases[] = {
            {"the system started again since", {"another-boot", namespaces, processId, started}, true},
            {"its process id taken by a process started later",
             {boot, namespaces, processId, juce::String (started.getLargeIntValue() + 1)},
             true},
            {"no process of its id", {boot, namespaces, noProcess, started}, true},
            {"of the earlier form, the system started again since",
             {"another-boot", noProcess, started},
             true,
             earlier},
            {"of another process namespace",
             {boot, "4026532999-" + namespaces.fromFirstOccurrenceOf ("-", false, false), noProcess, started},
             false},
            {"of the earlier form, this boot", {boot, noProcess, started}, false, earlier},
            {"of the earlier form, this boot and this process's id", {boot, processId, started}, false, earlier},
            {"of the earlier form, under this version's prefix", {boot, noProcess, started}, false},
        };
        juce::MemoryOutputStream listing;
        for (const auto& path : {temporary.getFullPathName(), chosen.getFullPathName(), musicians.getFullPathName(),
                                 juce::String ("relative")})
        {
            listing.writeText (path, false, false, nullptr);
            listing.writeByte (0);
        }
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            ASSERT_TRUE (temporary.create());
            const auto other = data.getChildFile (juce::String (c.prefix) + c.nameFields.joinIntoString ("."));
            ASSERT_TRUE (other.replaceWithData (listing.getData(), listing.getDataSize()));
            ASSERT_TRUE (replacementOf (other).create());

            EXPECT_EQ (TemporaryFileJournal::removeTemporaryFilesOfEndedProcesses(), c.ended ? 1 : 0);
            EXPECT_EQ (temporary.exists(), !c.ended);
            EXPECT_TRUE (chosen.existsAsFile()) << "a file not named as temporary files are stays";
            EXPECT_TRUE (musicians.existsAsFile()) << "a temporary file's name starts with a dot";
            EXPECT_EQ (other.exists(), !c.ended);
            EXPECT_EQ (replacementOf (other).exists(), !c.ended);
            EXPECT_TRUE (ownRecord.existsAsFile());
            other.deleteFile();
            replacementOf (other).deleteFile();
        }
    }
    EXPECT_TRUE (recordsIn (data).isEmpty()) << "the record goes with its last file";

    // A write records its temporary file while it stands, and leaves no record.
    int recordsWhileWriting = 0;
    ASSERT_TRUE (writeFileAtomically (chosen,
                                      [&] (juce::OutputStream& output)
                                      {
                                          recordsWhileWriting = recordsIn (data).size();
                                          return output.writeText ("written", false, false, nullptr);
                                      }));
    EXPECT_EQ (recordsWhileWriting, 1);
    EXPECT_TRUE (recordsIn (data).isEmpty());
}

// A record at its largest: as many files as a process records, each of the longest path the system
// takes. A later start reads it whole and removes every file; one file more goes unrecorded, so no
// record ever passes what a start reads.
TEST (TemporaryFileJournalTest, TheMostFilesOfTheLongestPathsAreAllRemovedAfterTheProcessHasEnded)
{
    vorda::test::TemporaryXdgFolders folders;
    const juce::File data (getDataDirectory());
    constexpr int longestPath = 4095, longestName = 255;

    // Folders deep enough that a file of the longest name in them has the longest path.
    auto folder = folders.root;
    for (int room = longestPath - 1 - longestName - static_cast<int> (folder.getFullPathName().getNumBytesAsUTF8());
         room > 0;)
    {
        const int length = room - 1 <= 200 ? room - 1 : 150;
        folder = folder.getChildFile (juce::String::repeatedString ("d", length));
        room -= 1 + length;
    }
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto fileNumber = [&folder] (int number)
    {
        const auto digits = juce::String::toHexString (number).paddedLeft ('0', 8);
        return folder.getChildFile ("." + juce::String::repeatedString ("b", longestName - 1 - 5 - 8 - 4) + "_temp" +
                                    digits + ".xml");
    };
    ASSERT_EQ (fileNumber (0).getFullPathName().getNumBytesAsUTF8(), static_cast<size_t> (longestPath));
    ASSERT_TRUE (isTemporaryFileName (fileNumber (0).getFileName()));

    constexpr int most = TemporaryFileJournal::mostRecordedFiles;
    std::vector<std::unique_ptr<TemporaryFileJournal::Entry>> entries;
    for (int i = 0; i <= most; ++i)
    {
        entries.push_back (std::make_unique<TemporaryFileJournal::Entry> (fileNumber (i)));
        ASSERT_TRUE (fileNumber (i).create());
    }
    for (int i = 0; i <= most; ++i)
        EXPECT_EQ (entries[static_cast<size_t> (i)]->isRecorded(), i < most) << "file " << i;

    // The record as this process would leave it if it were killed now, once the system has started
    // again.
    ASSERT_EQ (recordsIn (data).size(), 1);
    const auto ownRecord = recordsIn (data)[0];
    EXPECT_EQ (ownRecord.getSize(), juce::int64 (most) * (longestPath + 1));
    auto fields = nameFieldsOf (ownRecord);
    fields.set (0, "another-boot");
    const auto ended = data.getChildFile (TemporaryFileJournal::recordNamePrefix + fields.joinIntoString ("."));
    ASSERT_TRUE (ownRecord.copyFileTo (ended));

    EXPECT_EQ (TemporaryFileJournal::removeTemporaryFilesOfEndedProcesses(), most);
    for (int i = 0; i < most; ++i)
        EXPECT_FALSE (fileNumber (i).exists()) << "file " << i;
    EXPECT_TRUE (fileNumber (most).existsAsFile()) << "unrecorded";
    EXPECT_FALSE (ended.exists());
    EXPECT_TRUE (ownRecord.existsAsFile());

    entries.clear();
    EXPECT_TRUE (recordsIn (data).isEmpty());
}

// The parent's settings folder, which the child takes for its own.
constexpr const char* parentsConfig = "VORDA_JOURNAL_PARENT_CONFIG";

// Where the child says which file it holds, and the parent that its start is over.
juce::File childHoldingMarker()
{
    return juce::File (getDataDirectory()).getSiblingFile ("child-holding");
}

juce::File parentStartedMarker()
{
    return juce::File (getDataDirectory()).getSiblingFile ("parent-started");
}

// An instance in a sandbox whose time namespace is its own sees its clocks, and the start times
// /proc shows, moved: its record names that namespace, so another instance starting in the same home
// never takes the moved start time for another process's and removes a running write's file.
TEST (TemporaryFileJournalTest, AnInstanceInATimeNamespaceOfItsOwnKeepsItsFilesWhileAnotherStarts)
{
    vorda::test::TemporaryXdgFolders folders;
    vorda::test::ScopedEnvironmentVariable config (parentsConfig);
    config.set (folders.config.getFullPathName());

    // A new time namespace needs root, or a user namespace that makes the child root in it.
    juce::StringArray command{"unshare"};
    if (::geteuid() != 0)
        command.addArray (juce::StringArray{"--user", "--map-root-user"});
    command.addArray (
        juce::StringArray{"--time", "--boottime", "86400", "--fork",
                          juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                          "--gtest_also_run_disabled_tests",
                          "--gtest_filter=TemporaryFileJournalTest.DISABLED_ChildHoldsATemporaryFile"});
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (command, 0)) << command.joinIntoString (" ");
    vorda::test::yieldUntil (
        [&child]
        {
            juce::Thread::sleep (5);
            return childHoldingMarker().existsAsFile() || !child.isRunning();
        });
    ASSERT_TRUE (childHoldingMarker().existsAsFile())
        << "the child never held its file: " << command.joinIntoString (" ");
    const juce::File held (childHoldingMarker().loadFileAsString());
    ASSERT_TRUE (held.existsAsFile());

    // Another instance starts in the same home.
    EXPECT_EQ (TemporaryFileJournal::removeTemporaryFilesOfEndedProcesses(), 0);
    EXPECT_TRUE (held.existsAsFile()) << "the start took a running instance's temporary file";

    ASSERT_TRUE (parentStartedMarker().create());
    ASSERT_TRUE (child.waitForProcessToFinish (vorda::test::waitLimitMilliseconds)) << "the child never ended";
    EXPECT_EQ (child.getExitCode(), 0u);
    EXPECT_TRUE (recordsIn (juce::File (getDataDirectory())).isEmpty()) << "the child's record went with its file";
}

// The child, in a time namespace of its own: holds a recorded temporary file until the parent has
// started.
TEST (TemporaryFileJournalTest, DISABLED_ChildHoldsATemporaryFile)
{
    vorda::test::ScopedEnvironmentVariable config ("XDG_CONFIG_HOME");
    config.set (std::getenv (parentsConfig));
    const auto temporary = temporaryFileBeside (childHoldingMarker().getSiblingFile ("Big.tvrdCol"));
    {
        const TemporaryFileJournal::Entry entry (temporary);
        ASSERT_TRUE (entry.isRecorded());
        ASSERT_TRUE (temporary.create());
        ASSERT_TRUE (childHoldingMarker().replaceWithText (temporary.getFullPathName()));
        vorda::test::yieldUntil (
            []
            {
                juce::Thread::sleep (5);
                return parentStartedMarker().exists();
            });
        EXPECT_TRUE (temporary.deleteFile());
    }
}

// What the record and a write's temporary file do, in the order the kernel saw it.
juce::StringArray readEvents (int watch, int temporaryFolder, int dataFolder)
{
    juce::StringArray happened;
    alignas (inotify_event) char events[4096];
    for (ssize_t length; (length = ::read (watch, events, sizeof (events))) > 0;)
        for (ssize_t at = 0; at < length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (events + at);
            at += static_cast<ssize_t> (sizeof (inotify_event) + event->len);
            const juce::String name (event->len > 0 ? event->name : "");
            if (event->wd == temporaryFolder && isTemporaryFileName (name))
                happened.add ((event->mask & IN_CREATE) != 0 ? "temporary file made" : "temporary file gone");
            else if (event->wd == dataFolder && name.startsWith (TemporaryFileJournal::recordNamePrefix) &&
                     !name.endsWith (".new"))
                happened.add ((event->mask & IN_MOVED_TO) != 0 ? "record written" : "record gone");
        }
    return happened;
}

// A write's temporary file is recorded before it is made and stays in the record until it is gone:
// a process killed between the two leaves no hidden file that no record lists.
TEST (TemporaryFileJournalTest, AWritesTemporaryFileIsInTheRecordForAsLongAsItStands)
{
    vorda::test::TemporaryXdgFolders folders;
    const juce::File data (getDataDirectory());
    const auto folder = folders.root.getChildFile ("Written");
    ASSERT_TRUE (data.createDirectory().wasOk());
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    const int temporaryFolder =
        ::inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_DELETE | IN_MOVED_FROM);
    const int dataFolder = ::inotify_add_watch (watch, data.getFullPathName().toRawUTF8(), IN_MOVED_TO | IN_DELETE);
    ASSERT_GE (temporaryFolder, 0);
    ASSERT_GE (dataFolder, 0);

    // A write that fails half-way: its temporary file is removed.
    EXPECT_FALSE (writeFileAtomically (folder.getChildFile ("Patch.xml"),
                                       [] (juce::OutputStream& output)
                                       {
                                           output.writeText ("half", false, false, nullptr);
                                           return false;
                                       }));
    EXPECT_EQ (readEvents (watch, temporaryFolder, dataFolder).joinIntoString (", "),
               "record written, temporary file made, temporary file gone, record gone");
    ::close (watch);
}

// The record is replaced through a file of a fixed name: a link standing there (to a file outside
// the data folder) is replaced, never written through.
TEST (TemporaryFileJournalTest, ALinkInPlaceOfTheRecordsReplacementIsNotFollowed)
{
    vorda::test::TemporaryXdgFolders folders;
    const juce::File data (getDataDirectory());
    ASSERT_TRUE (data.createDirectory().wasOk());
    const auto elsewhere = folders.root.getChildFile ("Elsewhere.txt");
    const auto first = folders.root.getChildFile ("First.tmp");
    const TemporaryFileJournal::Entry firstEntry (first);
    ASSERT_TRUE (firstEntry.isRecorded());
    const auto records = recordsIn (data);
    ASSERT_EQ (records.size(), 1);
    ASSERT_TRUE (elsewhere.replaceWithText ("not the record"));
    ASSERT_EQ (
        ::symlink (elsewhere.getFullPathName().toRawUTF8(), replacementOf (records[0]).getFullPathName().toRawUTF8()),
        0);

    const auto second = folders.root.getChildFile ("Second.tmp");
    const TemporaryFileJournal::Entry secondEntry (second);

    EXPECT_TRUE (secondEntry.isRecorded());
    EXPECT_EQ (elsewhere.loadFileAsString(), "not the record");
    EXPECT_FALSE (replacementOf (records[0]).exists());
    EXPECT_FALSE (records[0].isSymbolicLink());
    juce::MemoryBlock content;
    ASSERT_TRUE (records[0].loadFileAsData (content));
    juce::StringArray listed;
    const auto* bytes = static_cast<const char*> (content.getData());
    for (size_t start = 0, end = 0; end < content.getSize(); ++end)
        if (bytes[end] == 0)
        {
            listed.add (juce::String::fromUTF8 (bytes + start, static_cast<int> (end - start)));
            start = end + 1;
        }
    EXPECT_TRUE (listed.contains (first.getFullPathName()));
    EXPECT_TRUE (listed.contains (second.getFullPathName()));
}

// A scan's workers, a host's save and an export write at once: each thread's temporary files come and
// go in the one record of the process, every target is whole afterwards, and no temporary file and
// no record is left.
TEST (TemporaryFileJournalConcurrency, WritesOnSeveralThreadsAtOnceLeaveEveryFileWholeAndNoRecord)
{
    vorda::test::TemporaryXdgFolders folders;
    const juce::File data (getDataDirectory());
    const auto folder = folders.root.getChildFile ("Written");
    ASSERT_TRUE (folder.createDirectory());

    constexpr int threads = 4, writesEach = 40;
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back (
            [&, t]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < writesEach; ++i)
                {
                    const auto text = juce::String (t) + "/" + juce::String (i);
                    if (!writeFileAtomically (folder.getChildFile (text.replaceCharacter ('/', '-') + ".xml"),
                                              [&text] (juce::OutputStream& output)
                                              { return output.writeText (text, false, false, nullptr); }))
                        ++failures;
                }
            });
    go = true;
    for (auto& writer : writers)
        vorda::test::joinWithinLimit (writer, "a writing thread");

    EXPECT_EQ (failures.load(), 0);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < writesEach; ++i)
            EXPECT_EQ (folder.getChildFile (juce::String (t) + "-" + juce::String (i) + ".xml").loadFileAsString(),
                       juce::String (t) + "/" + juce::String (i));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles),
               threads * writesEach);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), threads * writesEach) << "no temporary file";
    EXPECT_TRUE (recordsIn (data).isEmpty());
}
} // namespace
