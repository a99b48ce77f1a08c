// The alert with a worker thread. The suite's name holds "Concurrency": the ThreadSanitizer pass runs
// it, as the worker writes the progress and the message while the message thread reads them.
#include "widgets/QVJuce_AlertWithThread.h"

#include "support/WaitLimits.h"
#include "widgets/QVJuce_VORDA_AlertLF.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

namespace
{
class AlertOwner : public juce::Component
{
public:
    AlertOwner() { setSize (800, 500); }
    ~AlertOwner() override { manager.clear(); }
    void resized() override { manager.layoutAlerts(); }

    AlertManager manager{this};
};

// A job given as a function of the task; records how it ended and what completion reported.
class Job : public QVJuce_AlertWithThread
{
public:
    Job (AlertManager& manager, std::function<void (Job&)> workToDo)
        : QVJuce_AlertWithThread ("REFRESHING...", manager), work (std::move (workToDo)), alerts (manager)
    {
    }
    ~Job() override { stopWorker(); }

    void run() override
    {
        work (*this);
        returned = true;
    }

    void threadComplete (bool cancelled) override
    {
        completedWith = cancelled;
        alertsAtCompletion = static_cast<int> (alerts.getAlerts().size());
    }

    // Polls the exit request every millisecond, as every job must, counting its polls.
    void pollUntilAsked()
    {
        setProgress (0.25);
        setStatusMessage ("Bass One.xml");
        while (!threadShouldExit())
        {
            polls.fetch_add (1);
            wait (1);
        }
        sawExitRequest = true;
    }

    std::function<void (Job&)> work;
    std::atomic<bool> returned{false};
    std::atomic<bool> sawExitRequest{false};
    std::atomic<int> polls{0};
    std::optional<bool> completedWith;
    int alertsAtCompletion = -1;

private:
    AlertManager& alerts;
};

class AlertWithThreadConcurrency : public ::testing::Test
{
protected:
    AlertWithThreadConcurrency() { owner.setLookAndFeel (&look); }
    ~AlertWithThreadConcurrency() override
    {
        owner.manager.clear();
        owner.setLookAndFeel (nullptr);
    }

    template <typename Predicate>
    static bool loopUntil (Predicate done, int milliseconds = vorda::test::waitLimitMilliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
        while (!done() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return done();
    }

    juce::ScopedJuceInitialiser_GUI framework;
    QVJuce_VORDA_AlertLF look;
    AlertOwner owner;
};

TEST_F (AlertWithThreadConcurrency, AJobThatReturnsAtOnceClosesAtTheFirstCheck)
{
    Job job (owner.manager, [] (Job&) {});
    job.launchThread();

    ASSERT_NE (job.getAlert(), nullptr);
    EXPECT_NE (job.getAlert()->getProgressBar(), nullptr);
    EXPECT_EQ (job.getAlert()->getTitle(), "REFRESHING...");

    ASSERT_TRUE (loopUntil ([&] { return job.completedWith.has_value(); }));
    EXPECT_FALSE (*job.completedWith);
    EXPECT_EQ (job.alertsAtCompletion, 0) << "the alert has gone before the completion runs";
    EXPECT_EQ (job.getAlert(), nullptr);
}

// The message thread stays busy after the launch (an editor still opening) and another timer's
// call, queued before the alert's first message, brings the first check: the alert is not modal
// yet, but it has not closed either, and the job runs on.
TEST_F (AlertWithThreadConcurrency, ACheckBeforeTheAlertIsUpLeavesTheJobRunning)
{
    Job job (owner.manager, [] (Job& self) { self.pollUntilAsked(); });
    job.launchThread();
    ASSERT_NE (job.getAlert(), nullptr);
    ASSERT_FALSE (job.getAlert()->isCurrentlyModal (false));

    job.timerCallback();
    EXPECT_FALSE (job.threadShouldExit());

    ASSERT_TRUE (loopUntil ([&] { return job.getAlert()->isCurrentlyModal (false); }));
    EXPECT_FALSE (job.completedWith.has_value());
    job.getAlert()->dismiss();
    ASSERT_TRUE (loopUntil ([&] { return job.completedWith.has_value(); }));
    EXPECT_TRUE (*job.completedWith);
}

TEST_F (AlertWithThreadConcurrency, LeavingTheModalStateStopsARunningJobWithinOnePoll)
{
    Job job (owner.manager, [] (Job& self) { self.pollUntilAsked(); });
    job.launchThread();
    ASSERT_TRUE (loopUntil ([&] { return job.getAlert() != nullptr && job.getAlert()->isCurrentlyModal (false); }));

    // The worker's progress and message reach the alert at the next check.
    ASSERT_TRUE (loopUntil ([&] { return job.getAlert()->getMessage() == "Bass One.xml"; }));
    EXPECT_TRUE (job.isThreadRunning());

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    ASSERT_TRUE (loopUntil ([&] { return job.completedWith.has_value(); }));
    EXPECT_TRUE (*job.completedWith);
    EXPECT_TRUE (job.sawExitRequest) << "stopped by its own poll of the exit request";
    EXPECT_TRUE (job.returned) << "the job ran to its end: no thread is killed";
    EXPECT_TRUE (owner.manager.getAlerts().empty());
}

TEST_F (AlertWithThreadConcurrency, ASlowPollingJobIsWaitedForNeverKilled)
{
    // Longer between polls than the old three-second limit would have allowed.
    juce::WaitableEvent finishing{true}; // stays signalled once the job is done
    Job job (owner.manager,
             [&finishing] (Job& self)
             {
                 while (!self.threadShouldExit())
                     self.wait (10);
                 juce::Thread::sleep (3300);
                 self.sawExitRequest = true;
                 finishing.signal();
             });
    job.launchThread();
    ASSERT_TRUE (loopUntil ([&] { return job.getAlert() != nullptr && job.getAlert()->isCurrentlyModal (false); }));

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // However long the job takes, the check runs on until it has returned (the limit only keeps a
    // hang from stopping the run).
    ASSERT_TRUE (loopUntil ([&] { return finishing.wait (0); }, 120000));
    ASSERT_TRUE (loopUntil ([&] { return job.completedWith.has_value(); }));
    EXPECT_TRUE (*job.completedWith);
    EXPECT_TRUE (job.returned);
}

TEST_F (AlertWithThreadConcurrency, DestroyingTheTaskWaitsForTheJobAndClosesTheAlert)
{
    std::atomic<bool> returned{false};
    {
        Job job (owner.manager,
                 [&returned] (Job& self)
                 {
                     self.pollUntilAsked();
                     returned = true;
                 });
        job.launchThread();
        ASSERT_TRUE (loopUntil ([&] { return job.polls.load() > 3; }));
    }
    EXPECT_TRUE (returned);
    loopUntil ([&] { return owner.manager.getAlerts().empty(); });
    EXPECT_TRUE (owner.manager.getAlerts().empty());
}

// The progress bar reads the value it was bound to on a timer of its own, which keeps running after
// its alert is dismissed. A task destroyed mid-job (the editor closing) must not leave a bar behind
// that reads the destroyed task on the next turn of the message loop.
TEST_F (AlertWithThreadConcurrency, NoProgressBarOutlivesTheTaskItShows)
{
    auto doomed = std::make_unique<Job> (owner.manager, [] (Job& self) { self.pollUntilAsked(); });
    doomed->launchThread();
    ASSERT_TRUE (
        loopUntil ([&] { return doomed->getAlert() != nullptr && doomed->getAlert()->isCurrentlyModal (false); }));
    ASSERT_NE (doomed->getAlert()->getProgressBar(), nullptr);
    doomed.reset();

    for (const auto& left : owner.manager.getAlerts())
    {
        auto* bar = left->getProgressBar();
        EXPECT_EQ (bar, nullptr) << "a bar is left that reads the destroyed task";
        // What the bar's timer does at its next tick, now (under AddressSanitizer a read of freed memory).
        if (bar != nullptr)
            ((juce::Timer*)bar)->timerCallback();
    }
}

TEST_F (AlertWithThreadConcurrency, WithoutAProgressBarTheAlertHasNothingToAnswer)
{
    Job job (owner.manager, [] (Job& self) { self.pollUntilAsked(); });
    job.showProgressBar = false;
    job.launchThread();

    auto* alert = job.getAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getProgressBar(), nullptr);
    for (int index : {0, 1, 2})
        EXPECT_EQ (alert->getButton (index).getParentComponent(), nullptr);

    job.stopWorker();
}

TEST_F (AlertWithThreadConcurrency, TheLibraryScansExitRequestIsTheThreadsOwn)
{
    Job job (owner.manager, [] (Job& self) { self.pollUntilAsked(); });
    BackgroundTask& task = job;
    job.launchThread();
    EXPECT_FALSE (task.isExitRequested());
    job.signalThreadShouldExit();
    EXPECT_TRUE (task.isExitRequested());
    ASSERT_TRUE (loopUntil ([&] { return job.completedWith.has_value(); }));
    EXPECT_DOUBLE_EQ (task.getProgress(), 0.25);
}
} // namespace

namespace
{
// The progress bar shows what the worker has done in this run: 0 until it writes its first value.
TEST_F (AlertWithThreadConcurrency, ATaskStartedAgainShowsItsProgressFromTheStart)
{
    juce::WaitableEvent mayWrite;
    bool secondRun = false;
    Job job (owner.manager,
             [&] (Job& self)
             {
                 if (!secondRun)
                 {
                     self.setProgress (0.75);
                     return;
                 }
                 mayWrite.wait (vorda::test::waitLimitMilliseconds);
                 self.pollUntilAsked();
             });
    job.launchThread();
    ASSERT_TRUE (loopUntil ([&] { return job.completedWith.has_value(); }));
    ASSERT_DOUBLE_EQ (job.getProgress(), 0.75);

    secondRun = true;
    job.completedWith.reset();
    job.launchThread();
    ASSERT_NE (job.getAlert(), nullptr);
    ASSERT_NE (job.getAlert()->getProgressBar(), nullptr);
    EXPECT_DOUBLE_EQ (job.getProgress(), 0.0);
    EXPECT_DOUBLE_EQ (job.getShownProgress(), 0.0) << "the bar does not start from the last run's 0.75";

    // A tick after the worker's first write shows its own value.
    mayWrite.signal();
    ASSERT_TRUE (loopUntil ([&] { return job.getShownProgress() == 0.25; }));
    job.signalThreadShouldExit();
    ASSERT_TRUE (loopUntil ([&] { return job.completedWith.has_value(); }));
}
} // namespace
