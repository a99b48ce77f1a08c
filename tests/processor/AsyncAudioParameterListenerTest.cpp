/*
 * Checks how a parameter's change reaches a listener's callback: within the call when made on the
 * message thread, later and merged into one run when made on another thread. The fixture ties a
 * listener to a parameter and records the runs and the value seen. The test's own thread is the
 * message thread, so a change from another thread is delivered only once the test pumps messages.
 * The remaining tests cover reattaching, destroying the listener with a delivery waiting or from
 * inside its callback, and heap use on the changing thread.
 */
#include "processor/AsyncAudioParameterListener.h"

#include "support/AllocationGuard.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>

namespace
{
using Tavrin::AsyncAudioParameterListener;

// Pumps the message loop in short slices until `done` holds; the limit only ends a test whose
// change never arrives.
template <typename Predicate> bool runMessagesUntil (Predicate done)
{
    return vorda::test::loopMessagesUntil (done);
}

// Runs a fixed number of 5 ms slices, for checks that nothing more arrives; a wait for something
// expected uses runMessagesUntil, which ends once its condition holds.
void pumpMessages (int slices)
{
    for (int i = 0; i < slices; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

class AsyncListenerFixture : public ::testing::Test
{
protected:
    AsyncListenerFixture()
    {
        listener->attachToParameter (&level);
        listener->callback = [this]
        {
            ++callbackRuns;
            valueSeen = listener->getValue();
        };
    }

    // Members are destroyed in reverse order: the listener goes before the parameter it watches,
    // and the JUCE initialiser, which makes the test's thread the message thread, goes last.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::AudioParameterFloat level{"level", "Level", juce::NormalisableRange<float> (0.0f, 200.0f), 100.0f};
    std::unique_ptr<AsyncAudioParameterListener> listener = std::make_unique<AsyncAudioParameterListener>();
    int callbackRuns = 0;
    float valueSeen = -1.0f;
};

class AsyncAudioParameterListenerTest : public AsyncListenerFixture
{
};

TEST_F (AsyncAudioParameterListenerTest, AttachingReadsThePlainValueWithoutRunningTheCallback)
{
    EXPECT_FLOAT_EQ (listener->getValue(), 100.0f);
    EXPECT_EQ (callbackRuns, 0);
    pumpMessages (4);
    EXPECT_EQ (callbackRuns, 0);
}

TEST_F (AsyncAudioParameterListenerTest, AChangeOnTheMessageThreadRunsTheCallbackBeforeReturning)
{
    // The argument is normalised: 0.25 of the range 0 to 200 is the plain value 50.
    level.setValueNotifyingHost (0.25f);
    EXPECT_EQ (callbackRuns, 1);
    EXPECT_FLOAT_EQ (valueSeen, 50.0f);

    pumpMessages (4); // and nothing is left over to run again
    EXPECT_EQ (callbackRuns, 1);
}

TEST_F (AsyncAudioParameterListenerTest, SetValueSnapsToTheLegalValuesAndNotifies)
{
    juce::AudioParameterInt steps{"steps", "Steps", 0, 8, 0};
    AsyncAudioParameterListener stepListener;
    stepListener.attachToParameter (&steps);
    int runs = 0;
    stepListener.callback = [&runs] { ++runs; };

    // setValue takes a plain value, not a normalised one: 2.7 rounds to step 3.
    stepListener.setValue (2.7f);

    EXPECT_EQ (steps.get(), 3);
    EXPECT_FLOAT_EQ (stepListener.getValue(), 3.0f);
    EXPECT_EQ (runs, 1);
}

TEST_F (AsyncAudioParameterListenerTest, DeliverValueShowsTheCurrentValueAtOnce)
{
    listener->deliverValue();
    EXPECT_EQ (callbackRuns, 1);
    EXPECT_FLOAT_EQ (valueSeen, 100.0f);
}

TEST_F (AsyncAudioParameterListenerTest, ReattachingFollowsOnlyTheNewParameter)
{
    juce::AudioParameterFloat other{"other", "Other", juce::NormalisableRange<float> (-1.0f, 1.0f), 0.5f};
    listener->attachToParameter (&other);
    EXPECT_FLOAT_EQ (listener->getValue(), 0.5f);

    level.setValueNotifyingHost (1.0f);
    EXPECT_EQ (callbackRuns, 0);
    other.setValueNotifyingHost (0.0f);
    EXPECT_FLOAT_EQ (valueSeen, -1.0f);

    listener.reset(); // before `other`, which it watches, goes away
}

class AsyncAudioParameterListenerConcurrency : public AsyncListenerFixture
{
protected:
    // Makes `count` changes from a thread of its own, as the audio thread or a host would;
    // the last one sets normalised 0.1 × count / 10.
    void changeFromAnotherThread (int count)
    {
        // callbackRuns and valueSeen have no lock; the tests can read them because the callback is
        // expected on the message thread alone, which is the test's own.
        std::thread changer (
            [this, count]
            {
                for (int i = 1; i <= count; ++i)
                    level.setValueNotifyingHost (0.01f * static_cast<float> (i));
            });
        vorda::test::joinWithinLimit (changer, "the changing thread");
    }
};

TEST_F (AsyncAudioParameterListenerConcurrency, ManyChangesFromAnotherThreadGiveOneCallbackWithTheLatestValue)
{
    changeFromAnotherThread (10);
    EXPECT_EQ (callbackRuns, 0); // nothing runs off the message thread
    EXPECT_FLOAT_EQ (listener->getValue(), 20.0f);

    ASSERT_TRUE (runMessagesUntil ([this] { return callbackRuns > 0; }));
    // Gives a second callback time to arrive, as it would if the ten changes had queued one each.
    pumpMessages (6);

    EXPECT_EQ (callbackRuns, 1);
    EXPECT_FLOAT_EQ (valueSeen, 20.0f);
}

TEST_F (AsyncAudioParameterListenerConcurrency, ChangesAfterADeliveryAreDeliveredAgain)
{
    changeFromAnotherThread (3);
    ASSERT_TRUE (runMessagesUntil ([this] { return callbackRuns == 1; }));

    // These seven changes end at normalised 0.07, which is 14 in the range 0 to 200, and raise the
    // count by one, not seven.
    changeFromAnotherThread (7);
    ASSERT_TRUE (runMessagesUntil ([this] { return callbackRuns == 2; }));
    EXPECT_FLOAT_EQ (valueSeen, 14.0f);
}

TEST_F (AsyncAudioParameterListenerConcurrency, DestroyingTheListenerWhileAChangeWaitsRunsNothing)
{
    changeFromAnotherThread (5);
    listener.reset();
    pumpMessages (6);
    EXPECT_EQ (callbackRuns, 0);
}

TEST_F (AsyncAudioParameterListenerConcurrency, ACallbackThatDestroysTheLastListenerIsSafe)
{
    listener->callback = [this]
    {
        // The count is raised first because resetting the listener destroys this lambda, with its
        // captured pointer, while it is still running.
        ++callbackRuns;
        listener.reset();
    };

    changeFromAnotherThread (2);
    ASSERT_TRUE (runMessagesUntil ([this] { return callbackRuns == 1; }));
    pumpMessages (4);
}

TEST_F (AsyncAudioParameterListenerConcurrency, AChangeOnAnotherThreadTouchesNoHeap)
{
    std::size_t allocations = 0;
    std::thread changer (
        [this, &allocations]
        {
            // The guard opens inside the thread's body, so what it takes to start the thread is
            // not counted.
            vorda::test::AllocationGuard guard;
            for (int i = 0; i < 100; ++i)
                level.setValueNotifyingHost (0.005f * static_cast<float> (i));
            allocations = guard.allocations() + guard.deallocations();
            guard.dismiss();
        });
    vorda::test::joinWithinLimit (changer, "the changing thread");

    EXPECT_EQ (allocations, 0u);
}
} // namespace
