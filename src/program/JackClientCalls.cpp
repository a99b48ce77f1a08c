/*
 * Runs a call that may block on a detached thread while the caller waits on a condition variable
 * with a time limit; a process-wide counter, raised before the thread starts, tells the quit how
 * many are unfinished.
 */
#include "program/JackClientCalls.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tavrin
{
namespace
{
std::atomic<int> callsUnfinished{0};
} // namespace

JackClientCalls JackClientCalls::library()
{
    JackClientCalls calls;
    calls.open = [] (const char* name)
    {
        jack_status_t status{};
        return jack_client_open (name, JackNoStartServer, &status);
    };
    calls.close = [] (jack_client_t* client) { jack_client_close (client); };
    return calls;
}

bool JackClientCalls::runWithinBound (std::chrono::milliseconds bound, std::function<void()> call,
                                      std::function<void()> afterwards)
{
    struct Ending
    {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    };
    // Shared by caller and thread, since after a timeout the caller returns while the thread still
    // has to lock and signal it.
    auto ending = std::make_shared<Ending>();
    callsUnfinished.fetch_add (1);
    std::thread (
        [ending, call = std::move (call), afterwards = std::move (afterwards)]
        {
            call();
            {
                // Counted as ended before the caller hears of it, when nothing follows.
                const std::lock_guard<std::mutex> hold (ending->lock);
                if (!afterwards)
                    callsUnfinished.fetch_sub (1);
                ending->done = true;
                ending->ended.notify_all();
            }
            if (afterwards)
            {
                // Runs with the lock released, so the caller can return meanwhile; the call stays
                // counted until this ends.
                afterwards();
                callsUnfinished.fetch_sub (1);
            }
        })
        .detach();

    std::unique_lock<std::mutex> hold (ending->lock);
    // The predicate covers a call that ended before the wait began, and spurious wake-ups.
    return ending->ended.wait_for (hold, bound, [&ending] { return ending->done; });
}

int JackClientCalls::unfinishedCalls() noexcept
{
    return callsUnfinished.load();
}
} // namespace tavrin
