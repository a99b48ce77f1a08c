// How long a test waits for what another thread, a child process, a pipe, a window or a server must
// do before it gives up and fails, saying what it waited for: a slip then fails the test instead of
// hanging the run. The limit is minutes, so a sanitizer build on a loaded two-core machine never
// meets it; a wait that ends as expected ends at once, so the limit costs nothing when nothing goes
// wrong. Waits that no call can bound (a thread's join, a blocking system call) run under a
// watchdog, which does what ends the wait (kills the child, opens the pipe's other end) or, where
// nothing can, ends the test program with the message. Any thread.
#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vorda::test
{
inline constexpr int waitLimitMilliseconds = 3 * 60 * 1000;

// While it lives, a thread of its own waits out the limit. When the limit passes first, it prints
// what was being waited for and runs `onExpiry` every tenth of a second until the wait is over:
// `onExpiry` ends the wait (kills the child, opens the pipe's other end), and the test then fails on
// what it checks, or on hasExpired. Without `onExpiry` it aborts the program, the one way to end a
// test stuck where nothing else reaches.
class WaitWatchdog
{
public:
    explicit WaitWatchdog (std::string whatIsAwaited, std::function<void()> onExpiry = {},
                           int limitMilliseconds = waitLimitMilliseconds)
        : what (std::move (whatIsAwaited)), expire (std::move (onExpiry)),
          watcher (
              [this, limitMilliseconds]
              {
                  std::unique_lock<std::mutex> lock (mutex);
                  if (changed.wait_for (lock, std::chrono::milliseconds (limitMilliseconds), [this] { return over; }))
                      return;
                  expired = true;
                  std::fprintf (stderr, "\nGave up after %g s waiting for %s.\n", limitMilliseconds / 1000.0,
                                what.c_str());
                  std::fflush (stderr);
                  if (!expire)
                  {
                      std::fflush (stdout);
                      std::abort();
                  }
                  do
                  {
                      lock.unlock();
                      expire();
                      lock.lock();
                  } while (!changed.wait_for (lock, std::chrono::milliseconds (100), [this] { return over; }));
              })
    {
    }

    ~WaitWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            over = true;
        }
        changed.notify_one();
        watcher.join();
    }

    // Whether the limit passed before the wait ended (read once the wait is over).
    bool hasExpired()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return expired;
    }

    WaitWatchdog (const WaitWatchdog&) = delete;
    WaitWatchdog& operator= (const WaitWatchdog&) = delete;

private:
    std::string what;
    std::function<void()> expire;
    std::mutex mutex;
    std::condition_variable changed;
    bool over = false, expired = false;
    std::thread watcher; // last: it reads the members above
};

// Lets go of whoever waits to open the pipe at `path` for reading (a reader's open waits for a
// writer): opens its writing end and closes it again, so the open returns and the reads that
// follow find the end of the file. An onExpiry for code that must never open a pipe but did.
inline void releasePipeOpeners (const std::string& path)
{
    const int writer = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close (writer);
}

// Joins a thread the test started, within the limit.
inline void joinWithinLimit (std::thread& thread, const std::string& what)
{
    if (!thread.joinable())
        return;
    const WaitWatchdog watchdog (what + " to end");
    thread.join();
}

// Yields the processor until `done` holds or the limit has passed; whether it held. For another
// thread's progress, where no message loop needs to turn. `done` is asked once a round, never again
// after it held (it may take what it asks about, a child's exit status). Any thread.
template <typename Predicate> bool yieldUntil (Predicate done, int limitMilliseconds = waitLimitMilliseconds)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMilliseconds);
    for (;;)
    {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::yield();
    }
}

// Turns the message loop in short slices until `done` holds, for as long as the awaited work moves:
// gives up only when `progress` (anything the work changes as it goes, a job's fraction done) has
// stayed the same for the whole limit; whether `done` held. A long job is waited for however slowly
// a loaded machine runs it, and one that stopped fails within the limit of its last step. Message
// thread.
template <typename Predicate, typename Progress>
bool loopMessagesWhileProgressing (Predicate done, Progress progress, int limitMilliseconds = waitLimitMilliseconds,
                                   int sliceMilliseconds = 5)
{
    auto seen = progress();
    auto giveUp = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMilliseconds);
    for (;;)
    {
        if (done())
            return true;
        const auto now = juce::Time::getMillisecondCounter();
        if (const auto current = progress(); current != seen)
        {
            seen = current;
            giveUp = now + static_cast<juce::uint32> (limitMilliseconds);
        }
        if (now >= giveUp)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (sliceMilliseconds);
    }
}

// Turns the message loop in short slices until `done` holds or the limit has passed; whether it
// held. Message thread.
template <typename Predicate>
bool loopMessagesUntil (Predicate done, int limitMilliseconds = waitLimitMilliseconds, int sliceMilliseconds = 5)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMilliseconds);
    for (;;)
    {
        if (done())
            return true;
        if (juce::Time::getMillisecondCounter() >= giveUp)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (sliceMilliseconds);
    }
}
} // namespace vorda::test
