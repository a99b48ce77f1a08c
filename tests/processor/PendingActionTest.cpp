/*
 * Checks the slots that carry an action and its argument from a posting thread to the audio
 * thread. Initialising gives each slot its action, a post leaves an argument in the slot, and a
 * run calls the posted slots' actions in slot order. Posts made before a run collapse into one
 * call with the latest argument. The fixture records the calls on a single thread; the last test
 * posts and runs from two threads at once.
 */
#include "processor/PendingAction.h"

#include "support/AllocationGuard.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
class PendingActionSlotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initialisePendingActions (slots, [this] (int k)
                                  { return [this, k] (std::int32_t argument) {
                                        calls.push_back ({k, argument});
                                    }; });
        // Reserved up front so that recording a call does not allocate, which would fail the heap
        // check below.
        calls.reserve (64);
    }

    struct Call
    {
        int slot;
        std::int32_t argument;
    };

    PendingActionSlots slots;
    std::vector<Call> calls;
};

TEST_F (PendingActionSlotsTest, TwoPostsBeforeABlockRunOnceWithTheLaterArgument)
{
    slots[2].post (1);
    // The later argument is 0 on purpose: it must count as a posted value, not as an empty slot.
    slots[2].post (0);
    runPendingActions (slots);

    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].slot, 2);
    EXPECT_EQ (calls[0].argument, 0);

    runPendingActions (slots);
    EXPECT_EQ (calls.size(), 1u) << "a run action is not repeated";
}

TEST_F (PendingActionSlotsTest, PostedSlotsRunInSlotOrder)
{
    slots[5].post (50);
    slots[1].post (10);
    runPendingActions (slots);

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].slot, 1);
    EXPECT_EQ (calls[1].slot, 5);
}

TEST_F (PendingActionSlotsTest, APostArrivingWhileTheActionRunsStaysPostedForTheNextBlock)
{
    bool postedDuringRun = false;
    // The slot has to be marked as taken before its action runs; clearing it afterwards would wipe
    // out the post made inside. The flag limits that to one post.
    slots[3].action = [&] (std::int32_t argument)
    {
        calls.push_back ({3, argument});
        if (!postedDuringRun)
        {
            postedDuringRun = true;
            slots[3].post (2); // as if another thread posted right now
        }
    };

    slots[3].post (1);
    runPendingActions (slots);
    runPendingActions (slots);

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].argument, 1);
    EXPECT_EQ (calls[1].argument, 2);
}

TEST_F (PendingActionSlotsTest, RunningPostedActionsAllocatesNothing)
{
    slots[0].post (1);
    slots[7].post (0);
    EXPECT_NO_HEAP_USE (runPendingActions (slots));
    EXPECT_EQ (calls.size(), 2u);
}

TEST (PendingActionConcurrency, TheLastPostedArgumentAlwaysReachesTheAudioThread)
{
    PendingActionSlots slots;
    // Posts start at 0, so -1 means that no action has run.
    std::atomic<std::int32_t> applied{-1};
    initialisePendingActions (slots,
                              [&] (int)
                              {
                                  return [&] (std::int32_t argument)
                                  {
                                      applied.store (argument);
                                      // Keeps the action busy for a while, so that more posts land
                                      // while it runs.
                                      volatile int work = 0;
                                      for (int k = 0; k < 200; ++k)
                                          work = work + k;
                                  };
                              });

    constexpr std::int32_t lastArgument = 20000;
    std::atomic<bool> posterDone{false};
    std::thread poster (
        [&]
        {
            for (std::int32_t argument = 0; argument <= lastArgument; ++argument)
                slots[4].post (argument);
            posterDone.store (true);
        });

    while (!posterDone.load())
        runPendingActions (slots);
    vorda::test::joinWithinLimit (poster, "the posting thread");

    // The last post may arrive after the loop's final run, so one more run is needed once the
    // poster has been joined and nothing more can come.
    runPendingActions (slots);
    EXPECT_EQ (applied.load(), lastArgument);
}
} // namespace
