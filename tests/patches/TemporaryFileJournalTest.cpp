// The record of a process's temporary files: a running process keeps its files whatever their age,
// an ended process's go with its record, nothing but a file named as temporary files are is ever
// removed, and a process that has finished its writes leaves no record.
#include "patches/TemporaryFileJournal.h"

#include "patches/FolderScheme.h"
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
juce::Array<juce::File> recordsIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false,
                                  juce::String (TemporaryFileJournal::recordNamePrefix) + "*");
}

TEST (TemporaryFileJournalTest, AnEndedProcesssTemporaryFilesGoWithItsRecordARunningOnesStay)
{
    vorda::test::TemporaryXdgFolders folders;
    const juce::File data (getDataDirectory());
    const auto chosen = folders.root.getChildFile ("Desktop/Big.tvrdCol");
    ASSERT_TRUE (chosen.create());
    const auto temporary = temporaryFileBeside (chosen);
    ASSERT_TRUE (isTemporaryFileName (temporary.getFileName()));

    {
        const TemporaryFileJournal::Entry entry (temporary);
        ASSERT_TRUE (entry.isRecorded());
        ASSERT_TRUE (temporary.create());
        ASSERT_EQ (recordsIn (data).size(), 1);
        const auto ownRecord = recordsIn (data)[0];

        EXPECT_EQ (TemporaryFileJournal::removeTemporaryFilesOfEndedProcesses(), 0);
        EXPECT_TRUE (temporary.existsAsFile()) << "this process still runs";

        // The same record as an ended process would leave it; it lists the chosen file too, and a
        // path that is no path.
        const auto fields = juce::StringArray::fromTokens (
            ownRecord.getFileName().fromFirstOccurrenceOf (TemporaryFileJournal::recordNamePrefix, false, false), ".",
            "");
        ASSERT_EQ (fields.size(), 3);
        const auto started = fields[2].getLargeIntValue();
        struct Case
        {
            const char* what;
            juce::String bootId, processId, startTime;
        };
        const Case cases[] = {
            {"the system started again since", "another-boot", fields[1], fields[2]},
            {"its process id taken by a process started later", fields[0], fields[1], juce::String (started + 1)},
            {"no process of its id", fields[0], "4194305", fields[2]},
        };
        juce::MemoryOutputStream listing;
        for (const auto& path : {temporary.getFullPathName(), chosen.getFullPathName(), juce::String ("relative")})
        {
            listing.writeText (path, false, false, nullptr);
            listing.writeByte (0);
        }
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            ASSERT_TRUE (temporary.create());
            const auto ended = data.getChildFile (juce::String (TemporaryFileJournal::recordNamePrefix) + c.bootId +
                                                  "." + c.processId + "." + c.startTime);
            ASSERT_TRUE (ended.replaceWithData (listing.getData(), listing.getDataSize()));
            ASSERT_TRUE (ended.getSiblingFile (ended.getFileName() + ".new").create());

            EXPECT_EQ (TemporaryFileJournal::removeTemporaryFilesOfEndedProcesses(), 1);
            EXPECT_FALSE (temporary.exists());
            EXPECT_TRUE (chosen.existsAsFile()) << "a file not named as temporary files are stays";
            EXPECT_EQ (recordsIn (data).size(), 1) << "the ended process's record and its replacement go";
            EXPECT_TRUE (ownRecord.existsAsFile());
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
