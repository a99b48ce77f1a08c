// Slots through which the message or host thread asks the audio thread to run an action (module
// lock changes) at the start of its next block. Posting never waits; the audio thread runs every
// posted slot once, with the newest argument.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// Audio thread: whether a request flag was raised, taking it down if so. A plain read first: the
// exchange is a locked operation that makes the processor wait for its stores, too costly for every
// flag of every small block when nothing was asked for.
inline bool takeRequest (std::atomic<bool>& flag) noexcept
{
    return flag.load (std::memory_order_acquire) && flag.exchange (false);
}

struct PendingAction
{
    std::atomic<bool> posted{false};
    std::function<void (std::int32_t)> action; // set once at construction, run on the audio thread
    std::atomic<std::int32_t> argument{0};

    // Any thread. Two posts before the next block run once, with the later argument.
    void post (std::int32_t newArgument) noexcept
    {
        argument.exchange (newArgument);
        posted.exchange (true);
    }

    // Audio thread. The flag is taken down before the argument is read, so a post that lands
    // while the action runs stays posted for the next block instead of being cleared with it.
    bool runIfPosted()
    {
        if (!takeRequest (posted))
            return false;

        const auto currentArgument = argument.load();
        if (action)
            action (currentArgument);
        return true;
    }
};

constexpr int numPendingActions = 8;
using PendingActionSlots = std::array<PendingAction, numPendingActions>;

// Audio thread, first step of every block: runs each posted slot in slot order.
inline void runPendingActions (PendingActionSlots& slots)
{
    for (auto& slot : slots)
        slot.runIfPosted();
}

// Construction: clears every slot and gives slot k the action made for k (module k + 1).
template <typename MakeAction> void initialisePendingActions (PendingActionSlots& slots, MakeAction&& makeActionForSlot)
{
    for (int k = 0; k < numPendingActions; ++k)
    {
        auto& slot = slots[static_cast<std::size_t> (k)];
        slot.posted.exchange (false);
        slot.argument.exchange (0);
        slot.action = makeActionForSlot (k);
    }
}
