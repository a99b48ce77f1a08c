/*
 * Checks LockFreeQueue first from one thread and then under contention. The single-threaded tests
 * cover the limit of 8191 items, first-in first-out order, an empty queue and freedom from heap
 * use. The concurrent tests let four producers push while this thread pops, and then fill a queue
 * that nobody empties. Popping always means draining the whole queue into a buffer the caller
 * supplies.
 */
#include "engine/LockFreeQueue.h"

#include "support/AllocationGuard.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using IntQueue = LockFreeQueue<int>;

// popAll takes a pointer and no length, so the buffer must have room for a full queue.
struct QueueWithBuffer
{
    std::unique_ptr<IntQueue> queue = std::make_unique<IntQueue>();
    // No test pushes -1, so a slot popAll failed to write stands out.
    std::vector<int> popped = std::vector<int> (IntQueue::capacity, -1);

    int popAll() { return queue->popAll (popped.data()); }
};

TEST (LockFreeQueue, FullQueueHolds8191ItemsDropsTheNextAndReturnsThemInOrder)
{
    QueueWithBuffer q;

    for (int i = 0; i < IntQueue::maximumItems; ++i)
        ASSERT_TRUE (q.queue->push (i)) << "push " << i;

    // The value -7 is outside the sequence 0 to 8190, so the order check below would also catch it
    // overwriting a stored item.
    EXPECT_FALSE (q.queue->push (-7)) << "the 8192nd push must be dropped";
    EXPECT_EQ (q.queue->size(), 8191);

    ASSERT_EQ (q.popAll(), 8191);
    for (int i = 0; i < IntQueue::maximumItems; ++i)
        ASSERT_EQ (q.popped[static_cast<std::size_t> (i)], i);

    EXPECT_TRUE (q.queue->push (42)) << "a drained queue accepts pushes again";
    ASSERT_EQ (q.popAll(), 1);
    EXPECT_EQ (q.popped[0], 42);
}

TEST (LockFreeQueue, PopAllOnAnEmptyQueueReturnsZeroAndLeavesItUsable)
{
    QueueWithBuffer q;
    EXPECT_EQ (q.popAll(), 0);
    EXPECT_TRUE (q.queue->isEmpty());

    q.queue->push (5);
    EXPECT_EQ (q.popAll(), 1);
    EXPECT_EQ (q.popped[0], 5);
}

TEST (LockFreeQueue, KeepsOrderAcrossManyWrapsOfTheRing)
{
    QueueWithBuffer q;
    int next = 0;
    // Both counters run on across the rounds: 40 x 1237 = 49480 items pass through, about six
    // times what the queue can hold.
    int expected = 0;

    // Batches of a size prime to the capacity move the ring's seam through every slot position.
    for (int round = 0; round < 40; ++round)
    {
        for (int i = 0; i < 1237; ++i)
            ASSERT_TRUE (q.queue->push (next++));

        const int count = q.popAll();
        ASSERT_EQ (count, 1237);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (q.popped[static_cast<std::size_t> (i)], expected++);
    }
}

TEST (LockFreeQueue, PushAndPopAllocateNothing)
{
    // Built before the measured block, because the queue and its buffer are heap allocations
    // themselves.
    QueueWithBuffer q;
    EXPECT_NO_HEAP_USE ({
        for (int i = 0; i < 100; ++i)
            q.queue->push (i);
        q.popAll();
    });
}

// Each item carries a check word derived from the rest, so a torn copy is detectable.
struct TaggedItem
{
    std::int32_t producer = -1;
    std::int32_t sequence = -1;
    std::uint64_t check = 0;

    static TaggedItem make (int producer, int sequence)
    {
        TaggedItem item;
        item.producer = producer;
        item.sequence = sequence;
        // Producer 1 with sequence 2 packs to 0x0000000100000002, stored inverted as
        // 0xFFFFFFFEFFFFFFFD. The cast of the sequence to unsigned keeps a negative value from
        // spreading into the producer's half.
        item.check = ~((static_cast<std::uint64_t> (producer) << 32) | static_cast<std::uint32_t> (sequence));
        return item;
    }

    bool isWhole() const { return check == make (producer, sequence).check; }
};

TEST (LockFreeQueueConcurrency, FourProducersLoseNothingAndTearNothing)
{
    constexpr int numProducers = 4;
    constexpr int itemsPerProducer = 60000;

    auto queue = std::make_unique<LockFreeQueue<TaggedItem>>();
    // Holds the producers back until all of them exist and the buffers are ready, so that their
    // pushes overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;

    for (int p = 0; p < numProducers; ++p)
    {
        producers.emplace_back (
            [&, p]
            {
                while (!go.load())
                    std::this_thread::yield();

                for (int s = 0; s < itemsPerProducer; ++s)
                    while (!queue->push (TaggedItem::make (p, s))) // full: wait for the consumer
                        std::this_thread::yield();
            });
    }

    std::vector<TaggedItem> buffer (LockFreeQueue<TaggedItem>::capacity);
    std::vector<int> nextExpected (numProducers, 0);
    int received = 0;
    int tornItems = 0;
    int outOfOrder = 0;

    go.store (true);

    while (received < numProducers * itemsPerProducer)
    {
        const int count = queue->popAll (buffer.data());
        if (count == 0)
            std::this_thread::yield();

        for (int i = 0; i < count; ++i)
        {
            const auto& item = buffer[static_cast<std::size_t> (i)];
            // A default item counts as whole, since -1 and -1 pack to all ones and invert to 0.
            // The range test on the producer is what catches a slot that was never filled.
            if (!item.isWhole() || item.producer < 0 || item.producer >= numProducers)
            {
                ++tornItems;
                // The producer number may be garbage here and must not index nextExpected. The
                // item still counts as received, so the loop can end.
                continue;
            }

            // One producer's items arrive in the order it pushed them.
            auto& expected = nextExpected[static_cast<std::size_t> (item.producer)];
            if (item.sequence != expected)
                ++outOfOrder;
            // Continues from the sequence that arrived, so one lost item counts as one gap and not
            // as an error for each later item.
            expected = item.sequence + 1;
        }

        received += count;
    }

    for (auto& producer : producers)
        vorda::test::joinWithinLimit (producer, "a producer");

    EXPECT_EQ (tornItems, 0);
    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (received, numProducers * itemsPerProducer);
    for (int p = 0; p < numProducers; ++p)
        EXPECT_EQ (nextExpected[static_cast<std::size_t> (p)], itemsPerProducer) << "producer " << p;
    // Anything still queued now would be a duplicate or an invented item.
    EXPECT_EQ (queue->popAll (buffer.data()), 0);
}

TEST (LockFreeQueueConcurrency, ConcurrentPushesIntoAFullQueueNeverExceed8191)
{
    constexpr int numProducers = 4;
    auto queue = std::make_unique<IntQueue>();
    std::atomic<int> accepted{0};
    std::vector<std::thread> producers;

    for (int p = 0; p < numProducers; ++p)
        producers.emplace_back (
            [&]
            {
                // A refused push is not retried: 16000 attempts meet 8191 places and nothing is
                // popped, so the accepted count must come out at exactly the limit.
                for (int i = 0; i < 4000; ++i)
                    if (queue->push (i))
                        accepted.fetch_add (1);
            });

    for (auto& producer : producers)
        vorda::test::joinWithinLimit (producer, "a producer");

    std::vector<int> buffer (IntQueue::capacity);
    EXPECT_EQ (accepted.load(), IntQueue::maximumItems);
    EXPECT_EQ (queue->popAll (buffer.data()), IntQueue::maximumItems);
}
} // namespace
