// The browser's background tasks. The suite's name holds "Concurrency": the ThreadSanitizer pass runs
// it, as each job writes files and progress on its worker while the message thread checks on it.
#include "browser/ThreadTasks.h"

#include "patches/FolderScheme.h"
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"
#include "widgets/QVJuce_VORDA_AlertLF.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
class Owner : public juce::Component
{
public:
    Owner() { setSize (800, 500); }
    ~Owner() override { alerts.clear(); }
    void resized() override { alerts.layoutAlerts(); }
    AlertManager alerts{this};
};

class ThreadTasksConcurrency : public ::testing::Test
{
protected:
    ThreadTasksConcurrency() { owner.setLookAndFeel (&look); }
    ~ThreadTasksConcurrency() override
    {
        owner.alerts.clear();
        owner.setLookAndFeel (nullptr);
    }

    template <typename Predicate> static bool loopUntil (Predicate done)
    {
        return vorda::test::loopMessagesUntil (done);
    }

    // A job as the rescan and the rename are: one file after another, each written whole through a
    // temporary file, the stop request read between files. `gate` holds the job after each file until
    // the test lets it go on, so the test knows where the stop arrives.
    std::function<void()> writeFiles (ThreadTasks::Task& task, int count)
    {
        return [this, &task, count]
        {
            ++jobsStarted;
            for (int i = 0; i < count && !task.isExitRequested(); ++i)
            {
                writeFileAtomically (folder.getChildFile ("Patch" + juce::String (i) + ".xml"),
                                     [] (juce::OutputStream& out)
                                     {
                                         for (int line = 0; line < 2000; ++line)
                                             out << "<PARAM id=\"x\" value=\"0.5\"/>\n";
                                         out << "</patch>\n";
                                         return true;
                                     });
                task.setProgress ((i + 1) / static_cast<double> (count));
                ++filesWritten;
                if (!gateOpenForGood.load())
                    gate.wait (vorda::test::waitLimitMilliseconds);
            }
            ++jobsReturned;
        };
    }

    // Made right after the task, so that it goes before the task does: once an ASSERT has ended the
    // test early it lets the held job run on without holding it again, and the task's destructor,
    // which waits for the job, does not sit out the gate's limit at each file still to come.
    struct GateOpenedOnFailure
    {
        ThreadTasksConcurrency& test;
        ~GateOpenedOnFailure()
        {
            if (HasFatalFailure())
            {
                test.gateOpenForGood = true;
                test.gate.signal();
            }
        }
    };

    juce::ScopedJuceInitialiser_GUI framework;
    vorda::test::TemporaryXdgFolders folders;
    const juce::File folder = folders.root.getChildFile ("Patches");
    QVJuce_VORDA_AlertLF look;
    Owner owner;
    juce::WaitableEvent gate;
    std::atomic<bool> gateOpenForGood{false};
    std::atomic<int> jobsStarted{0}, jobsReturned{0}, filesWritten{0};
};

TEST_F (ThreadTasksConcurrency, TheCompletionRunsOnTheMessageThreadAfterTheJob)
{
    ThreadTasks::RefreshPatchesClass refresh (owner.alerts);
    std::atomic<bool> jobOnWorker{false};
    bool completedOnMessageThread = false;
    int alertsAtCompletion = -1;
    refresh.job = [&]
    {
        jobOnWorker = !juce::MessageManager::getInstance()->isThisTheMessageThread();
        refresh.setProgress (1.0);
    };
    refresh.completion = [&]
    {
        completedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        alertsAtCompletion = static_cast<int> (owner.alerts.getAlerts().size());
    };

    refresh.launchThread();
    ASSERT_NE (refresh.getAlert(), nullptr);
    EXPECT_EQ (refresh.getAlert()->getTitle(), "REFRESHING...");
    ASSERT_TRUE (loopUntil ([&] { return alertsAtCompletion >= 0; }));
    EXPECT_TRUE (jobOnWorker);
    EXPECT_TRUE (completedOnMessageThread);
    EXPECT_EQ (alertsAtCompletion, 0) << "the progress alert has gone first";
    EXPECT_FALSE (refresh.getWasCancelled());

    // Again: a fresh alert, the progress from the start.
    alertsAtCompletion = -1;
    refresh.setProgress (0.0);
    refresh.launchThread();
    ASSERT_NE (refresh.getAlert(), nullptr);
    ASSERT_TRUE (loopUntil ([&] { return alertsAtCompletion >= 0; }));
}

TEST_F (ThreadTasksConcurrency, AStopEndsTheJobBetweenFilesAndLeavesOnlyWholeFiles)
{
    ThreadTasks::RenameCollectionTask rename (owner.alerts);
    const GateOpenedOnFailure openOnFailure{*this};
    bool completed = false;
    rename.job = writeFiles (rename, 50);
    rename.completion = [&] { completed = true; };
    rename.launchThread();
    ASSERT_NE (rename.getAlert(), nullptr);
    EXPECT_EQ (rename.getAlert()->getTitle(), "RENAMING...");

    // The job gets three files in while the message thread has not yet turned its loop once, as on a
    // loaded machine when the worker outruns it: the alert is not modal yet, so a stop by leaving the
    // modal state would pass it by (the program's quit asks again until no alert is modal, and the
    // editor's tasks stop their jobs when they go).
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (vorda::test::yieldUntil ([&] { return filesWritten.load() == i + 1; }));
        if (i < 2)
            gate.signal();
    }
    ASSERT_TRUE (rename.getAlert()->isUpdatePending());

    // Once the alert is up, it stops being modal (the program quitting): the job ends at its next look
    // at the stop request.
    ASSERT_TRUE (loopUntil ([&] { return rename.getAlert()->isCurrentlyModal (false); }));
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    ASSERT_TRUE (loopUntil ([&] { return rename.threadShouldExit(); }));
    gate.signal();

    ASSERT_TRUE (loopUntil ([&] { return completed; }));
    EXPECT_TRUE (rename.getWasCancelled());
    EXPECT_EQ (filesWritten.load(), 3);
    EXPECT_EQ (jobsReturned.load(), jobsStarted.load()) << "the job ran to its own end: no thread was killed";

    // Every file there is whole; no temporary file is left behind.
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (files.size(), 3);
    for (const auto& file : files)
        EXPECT_TRUE (file.loadFileAsString().endsWith ("</patch>\n")) << file.getFileName();
}

TEST_F (ThreadTasksConcurrency, DestroyingATaskWaitsForItsJobHowLongEverItsNextLookTakes)
{
    std::thread release;
    {
        ThreadTasks::ScanLegacyPatchesClass conversion (owner.alerts);
        const GateOpenedOnFailure openOnFailure{*this};
        conversion.job = writeFiles (conversion, 50);
        conversion.launchThread();
        ASSERT_NE (conversion.getAlert(), nullptr);
        EXPECT_EQ (conversion.getAlert()->getTitle(), "CONVERTING...");
        ASSERT_TRUE (loopUntil ([&] { return filesWritten.load() == 1; }));

        // The job goes on only once the destructor has asked it to stop.
        release = std::thread (
            [this, &conversion]
            {
                while (!conversion.threadShouldExit())
                    juce::Thread::yield();
                gate.signal();
            });
    }
    vorda::test::joinWithinLimit (release, "the releasing thread");
    EXPECT_EQ (jobsReturned.load(), 1) << "the destructor waited for the job";
    EXPECT_EQ (filesWritten.load(), 1);
}
TEST_F (ThreadTasksConcurrency, ClosingTheEditorMidJobEndsAFreeRunningJobAtItsNextLookWithoutKillingIt)
{
    const int namesUsed = 10;
    {
        ThreadTasks::RefreshPatchesClass refresh (owner.alerts);
        // A job that would go on for a very long time, rewriting the same few files whole, one after another.
        refresh.job = [&]
        {
            ++jobsStarted;
            for (int i = 0; i < 10000000 && !refresh.isExitRequested(); ++i)
            {
                writeFileAtomically (folder.getChildFile ("Patch" + juce::String (i % namesUsed) + ".xml"),
                                     [] (juce::OutputStream& out)
                                     {
                                         out << "<patch>\n";
                                         for (int line = 0; line < 200; ++line)
                                             out << "<PARAM id=\"x\" value=\"0.5\"/>\n";
                                         out << "</patch>\n";
                                         return true;
                                     });
                ++filesWritten;
            }
            ++jobsReturned;
        };
        refresh.launchThread();
        ASSERT_TRUE (loopUntil ([&] { return filesWritten.load() >= namesUsed; }));
        // The editor closes: the browser and its tasks go while the job runs.
    }
    EXPECT_EQ (jobsStarted.load(), 1);
    EXPECT_EQ (jobsReturned.load(), 1) << "the job returned by itself before the task went: no thread was killed";

    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (files.size(), namesUsed) << "no temporary file is left behind";
    for (const auto& file : files)
        EXPECT_TRUE (file.loadFileAsString().endsWith ("</patch>\n")) << file.getFileName();
}
} // namespace
