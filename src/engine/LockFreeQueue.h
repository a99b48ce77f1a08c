// Bounded lock-free ring of 8192 slots that carries items between threads without waiting:
// changed engine parameters into the audio thread, event codes and module activity out to the
// editor, notes from the editor. Any number of threads may push; exactly one thread pops.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

template <typename T> class LockFreeQueue
{
public:
    static constexpr int capacity = 8192;

    // One slot always stays free, as in a classic ring, so a full queue holds this many items.
    static constexpr int maximumItems = capacity - 1;

    LockFreeQueue() noexcept
    {
        for (std::size_t i = 0; i < slots.size(); ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);
    }

    LockFreeQueue (const LockFreeQueue&) = delete;
    LockFreeQueue& operator= (const LockFreeQueue&) = delete;

    // Any thread, concurrently with other pushes and with popAll. Lock-free: a producer only ever
    // retries when another producer claimed the same slot first. Returns false and leaves the queue
    // as it was when it already holds maximumItems items.
    bool push (const T& item) noexcept (std::is_nothrow_copy_assignable_v<T>)
    {
        auto position = writePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            // Claimed-but-unpublished slots count as taken. A stale read position only
            // overstates the fill, so the bound can never be exceeded.
            const auto reader = readPosition.load (std::memory_order_acquire);
            if (static_cast<std::ptrdiff_t> (position - reader) >= maximumItems)
                return false;

            auto& slot = slots[position & indexMask];
            const auto sequence = slot.sequence.load (std::memory_order_acquire);
            const auto lap = static_cast<std::ptrdiff_t> (sequence - position);

            if (lap == 0)
            {
                if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    slot.item = item;
                    slot.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (lap < 0)
            {
                return false; // the consumer has not yet freed this slot
            }
            else
            {
                position = writePosition.load (std::memory_order_relaxed);
            }
        }
    }

    // Consumer thread only. Copies every item that was complete when the call began, oldest first,
    // into destination (room for `capacity` items) and returns how many. A slot still being written
    // by a producer ends the run; it and everything after it wait for the next call.
    int popAll (T* destination) noexcept (std::is_nothrow_copy_assignable_v<T>)
    {
        auto position = readPosition.load (std::memory_order_relaxed);
        const auto end = writePosition.load (std::memory_order_acquire);
        int count = 0;

        while (position != end)
        {
            auto& slot = slots[position & indexMask];
            if (slot.sequence.load (std::memory_order_acquire) != position + 1)
                break;

            destination[count++] = slot.item;
            slot.sequence.store (position + capacity, std::memory_order_release);
            ++position;
        }

        readPosition.store (position, std::memory_order_release);
        return count;
    }

    // Items claimed and not yet popped; exact only when no push is in flight.
    int size() const noexcept
    {
        // Reader first: it never passes the writer, so the difference cannot go negative.
        const auto reader = readPosition.load (std::memory_order_acquire);
        const auto writer = writePosition.load (std::memory_order_acquire);
        return static_cast<int> (writer - reader);
    }

    bool isEmpty() const noexcept { return size() == 0; }

private:
    static constexpr std::size_t indexMask = capacity - 1;
    static_assert ((capacity & (capacity - 1)) == 0, "the ring index is masked, so the capacity is a power of two");

    // The sequence number tells who may use the slot next: equal to the position a producer
    // wants to write, it is free; one past it, the item is ready for the consumer.
    struct Slot
    {
        std::atomic<std::size_t> sequence{0};
        T item{};
    };

    alignas (64) std::atomic<std::size_t> writePosition{0};
    alignas (64) std::atomic<std::size_t> readPosition{0};
    alignas (64) std::array<Slot, capacity> slots;
};
