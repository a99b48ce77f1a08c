// How long a test waits for what another thread, a child process, a pipe or a server must do before
// it gives up and fails, saying what it waited for: a slip then fails the test instead of hanging
// the run. The limit is minutes, so a sanitizer build on a loaded two-core machine never meets it;
// a wait that ends as expected ends at once, so it costs nothing when nothing goes wrong.
// Waits that no call can bound (a thread's join, a blocking system call) run under a watchdog,
// which ends the whole test program with the message once the limit has passed: a test stuck there
// cannot be failed any other way. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace vorda::test
{
inline constexpr int waitLimitMilliseconds = 3 * 60 * 1000;

// While it lives, a thread of its own waits out the limit; when the limit passes first, it prints
// what was being waited for and aborts the program.
class WaitWatchdog
{
public:
    explicit WaitWatchdog (std::string whatIsAwaited, int limitMilliseconds = waitLimitMilliseconds)
        : what (std::move (whatIsAwaited)),
          watcher (
              [this, limitMilliseconds]
              {
                  std::unique_lock<std::mutex> lock (mutex);
                  if (changed.wait_for (lock, std::chrono::milliseconds (limitMilliseconds), [this] { return over; }))
                      return;
                  std::fprintf (stderr, "\nGave up after %d s waiting for %s.\n", limitMilliseconds / 1000,
                                what.c_str());
                  std::fflush (stderr);
                  std::fflush (stdout);
                  std::abort();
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

    WaitWatchdog (const WaitWatchdog&) = delete;
    WaitWatchdog& operator= (const WaitWatchdog&) = delete;

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable changed;
    bool over = false;
    std::thread watcher; // last: it reads the members above
};

// Joins a thread the test started, within the limit.
inline void joinWithinLimit (std::thread& thread, const std::string& what)
{
    if (!thread.joinable())
        return;
    const WaitWatchdog watchdog (what + " to end");
    thread.join();
}
} // namespace vorda::test
