// The limits the tests' waits run under: a wait that never ends fails, saying what it waited for,
// instead of hanging the run.
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

namespace
{
// A waiter stuck where nothing else reaches (a thread that never ends) ends the test program with a
// message naming what it waited for. The stuck program is a child: this test program runs itself.
TEST (WaitLimitsConcurrency, AJoinThatNeverEndsEndsTheProgramSayingWhatItWaitedFor)
{
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ASSERT_TRUE (
        child.start (juce::StringArray{self, "--gtest_also_run_disabled_tests",
                                       "--gtest_filter=WaitLimitsConcurrency.DISABLED_JoinsAThreadThatNeverEnds"}));

    vorda::test::WaitWatchdog ended ("the stuck program to end", [&child] { child.kill(); });
    const auto output = child.readAllProcessOutput();
    EXPECT_FALSE (ended.hasExpired()) << output;
    EXPECT_TRUE (output.contains ("Gave up after 0.2 s waiting for a thread that never ends")) << output;
    EXPECT_FALSE (output.contains ("[  PASSED  ]")) << output;
}

TEST (WaitLimitsConcurrency, DISABLED_JoinsAThreadThatNeverEnds)
{
    std::atomic<bool> never{false};
    std::thread stuck (
        [&never]
        {
            while (!never.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        });
    const vorda::test::WaitWatchdog watchdog ("a thread that never ends", {}, 200);
    stuck.join();
}

// A reader that opens a pipe nobody writes to waits for a writer: past the limit the pipe's other
// end is opened, the reader finds the end of the file and goes on, and the wait says it expired.
// A wait that ends in time leaves no trace.
TEST (WaitLimitsConcurrency, AReaderStuckOnAPipeIsLetGoAndAWaitInTimeIsNoExpiry)
{
    const auto folder = juce::File::createTempFile ("pipe");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto pipe = folder.getChildFile ("pipe").getFullPathName().toStdString();
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);

    std::atomic<bool> read{false};
    std::thread reader (
        [&]
        {
            const int descriptor = ::open (pipe.c_str(), O_RDONLY | O_CLOEXEC);
            char byte = 0;
            if (descriptor >= 0 && ::read (descriptor, &byte, 1) == 0)
                read = true;
            if (descriptor >= 0)
                ::close (descriptor);
        });
    {
        vorda::test::WaitWatchdog opened (
            "the reader", [&pipe] { vorda::test::releasePipeOpeners (pipe); }, 100);
        reader.join();
        EXPECT_TRUE (opened.hasExpired());
    }
    EXPECT_TRUE (read.load()) << "the reader found the end of the file";

    vorda::test::WaitWatchdog inTime ("nothing");
    EXPECT_FALSE (inTime.hasExpired());
    EXPECT_TRUE (folder.deleteRecursively());
}

// A wait on work that moves goes on past the limit for as long as the work moves (here each turn of
// the message loop outlasts the limit and moves it on); one on work that stands still gives up.
TEST (WaitLimits, AWaitOnMovingWorkOutlastsTheLimitAndOneOnStandingWorkGivesUp)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    constexpr int limit = 10, slice = 20;
    int turns = 0;
    EXPECT_TRUE (vorda::test::loopMessagesWhileProgressing ([&turns] { return turns >= 10; },
                                                            [&turns] { return ++turns; }, limit, slice));
    EXPECT_FALSE (vorda::test::loopMessagesWhileProgressing ([] { return false; }, [] { return 0; }, limit, slice));
}
} // namespace
