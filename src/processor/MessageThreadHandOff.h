// Hands work that belongs to the message thread (edits of the parameter tree and the module lock
// tree, which editors and the parameter state's flush use there) from a host's thread to the
// message thread, in the order it was handed over. On the message thread, or where there is no
// message loop at all, the work runs at once. Work still waiting when the owner ends is dropped,
// and the owner's destructor waits for any that is running. Any thread.
#pragma once

#include <functional>
#include <memory>

class MessageThreadHandOff
{
public:
    MessageThreadHandOff();
    ~MessageThreadHandOff();

    // Runs `work` now on the message thread (or without a message loop), else soon there.
    void run (std::function<void()> work);

    // Drops what has not run yet and refuses what comes; waits while a piece of work runs on the
    // message thread. The owner calls it first thing when it ends, before what the work touches goes.
    void close();

    // Whether the calling thread may do message-thread work itself now: the message thread, or
    // any thread while there is no message loop.
    static bool isOnMessageThread();

private:
    struct Owner;
    std::shared_ptr<Owner> owner;
};
