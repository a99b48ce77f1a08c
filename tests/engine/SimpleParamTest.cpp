/*
 * Pins down how a parameter carries a value from a setter or the host to the engine: conversion to
 * its range, lock and finite checks, an optional ramp, then a queue entry whose draining runs the
 * change callback. The smoothing and text tests call a parameter directly, while the queue tests
 * go through drain, which plays the audio block's part. Fixtures attach parameters to a test host,
 * and one links four of them into a group. Wiring comes before changes: callback, queue, then the
 * host parameter where there is one. The last tests let several threads produce changes while one
 * thread drains.
 */
#include "engine/SimpleParam.h"

#include "engine/SimpleObject.h"
#include "engine/TestParameterHost.h"
#include "support/AllocationGuard.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using vorda::test::TestParameterHost;
using ParamQueue = LockFreeQueue<SimpleParam*>;

// With a range of 0 to 1 the plain and normalised values are equal, so a ramp's position reads
// directly as its fraction. No sample rate is set, which leaves the default ramp of 48 steps.
SimpleParam smoothedUnitParam()
{
    return {"P", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, true, ""};
}

// Runs what the processor's block start does with the changed-parameter queue.
int drain (ParamQueue& queue)
{
    // One static buffer serves each call, so drains must not overlap; in the threaded tests a
    // single thread does the draining. It holds the queue's full capacity because popAll is given
    // no size.
    static std::vector<SimpleParam*> buffer (ParamQueue::capacity);
    const int count = queue.popAll (buffer.data());
    // The count is fixed before the callbacks run. A parameter that queues itself again from
    // notifyChange therefore waits for the next drain instead of prolonging this one. Null entries
    // are skipped, since one test fills the queue with them.
    for (int i = 0; i < count; ++i)
        if (auto* parameter = buffer[static_cast<std::size_t> (i)])
            parameter->notifyChange();
    // Counts the entries taken out, null ones included, so 0 means the queue was empty.
    return count;
}

// --- smoothing ---

struct RampCase
{
    double sampleRate; // 0: never set
    int expectedSteps;
};

class SimpleParamRampLength : public ::testing::TestWithParam<RampCase>
{
};

TEST_P (SimpleParamRampLength, RampsOverOneMillisecondOfSteps)
{
    auto parameter = smoothedUnitParam();
    if (GetParam().sampleRate > 0.0)
        parameter.setSampleRate (GetParam().sampleRate);

    const int steps = GetParam().expectedSteps;
    // One millisecond in whole samples: 44100 Hz gives 44.1, hence 44 steps, and 22050 Hz gives
    // 22. The 0.0 case skips setSampleRate and expects the 48 steps of 48 kHz.
    EXPECT_EQ (parameter.getRampLength(), steps);

    parameter.setValue (1.0f);
    // Stops one step short of the end, so that the strict "below 1" check holds for each step here
    // and the final step is judged on its own.
    for (int i = 1; i < steps; ++i)
    {
        const float v = parameter.getSmoothedValue();
        ASSERT_NEAR (v, static_cast<float> (i) / static_cast<float> (steps), 1.0e-5f) << "step " << i;
        ASSERT_LT (v, 1.0f);
    }
    // Exact equality, not a tolerance: adding 1/48 forty-eight times in float may miss 1.0, so the
    // end of a ramp has to be set to the target.
    EXPECT_EQ (parameter.getSmoothedValue(), 1.0f) << "the last step lands exactly on the target";
    EXPECT_EQ (parameter.getSmoothedValue(), 1.0f);
    EXPECT_EQ (parameter.getRampRemaining(), 0);
}

INSTANTIATE_TEST_SUITE_P (Rates, SimpleParamRampLength,
                          ::testing::Values (RampCase{0.0, 48}, RampCase{44100.0, 44}, RampCase{48000.0, 48},
                                             RampCase{96000.0, 96}, RampCase{22050.0, 22}, RampCase{192000.0, 192}));

TEST (SimpleParam, UnsmoothedParameterJumpsAtOnce)
{
    SimpleParam parameter ("P", 0.0f, 0.0f, 10.0f, SimpleParam::continuous, false, "");
    EXPECT_EQ (parameter.getRampLength(), 0);
    // Setting a rate recomputes the ramp length, and it must not give a ramp to a parameter that
    // was built without smoothing.
    parameter.setSampleRate (96000.0);
    EXPECT_EQ (parameter.getRampLength(), 0);

    parameter.setValue (7.5f);
    EXPECT_EQ (parameter.getSmoothedValue(), 7.5f);
}

TEST (SimpleParam, ChangeMidRampStartsAFullRampFromTheCurrentPosition)
{
    auto parameter = smoothedUnitParam();
    parameter.setValue (1.0f);
    // Half of the 48 steps, so the value stands at 0.5 when the target turns round.
    for (int i = 0; i < 24; ++i)
        parameter.getSmoothedValue();

    parameter.setValue (0.0f);
    // The new ramp covers the remaining 0.5 in a full 48 steps, not in the 24 already used: the
    // first step gives 0.5 - 0.0104 = 0.4896 and leaves 47.
    EXPECT_NEAR (parameter.getSmoothedValue(), 0.5f - 0.5f / 48.0f, 1.0e-5f);
    EXPECT_EQ (parameter.getRampRemaining(), 47);
}

struct TruncationCase
{
    int kind;
    float value;
    float expected;
};

class SimpleParamTruncation : public ::testing::TestWithParam<TruncationCase>
{
};

TEST_P (SimpleParamTruncation, SteppedAndToggleReadAsWholeNumbersTowardZero)
{
    const auto c = GetParam();
    SimpleParam parameter ("P", 0.0f, -10.0f, 10.0f, c.kind, false, "");
    parameter.setValue (c.value);
    // Toward zero, not down: -1.5 reads as -1, where a floor would give -2. A toggle at 0.99 is
    // still off.
    EXPECT_EQ (parameter.getSmoothedValue(), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Kinds, SimpleParamTruncation,
                          ::testing::Values (TruncationCase{SimpleParam::stepped, 2.7f, 2.0f},
                                             TruncationCase{SimpleParam::stepped, -1.5f, -1.0f},
                                             TruncationCase{SimpleParam::toggle, 0.99f, 0.0f},
                                             TruncationCase{SimpleParam::toggle, 1.0f, 1.0f},
                                             TruncationCase{SimpleParam::continuous, 2.7f, 2.7f}));

TEST (SimpleParam, SmoothedSteppedParameterTruncatesEveryRampStep)
{
    SimpleParam parameter ("P", 0.0f, 0.0f, 4.0f, SimpleParam::stepped, true, "");
    parameter.setValue (4.0f);
    std::vector<float> seen;
    // Exactly the default ramp length, so the last value seen is the target.
    for (int i = 0; i < 48; ++i)
        seen.push_back (parameter.getSmoothedValue());

    // Rounding applies to what is read, not to the ramp inside; were the position itself
    // truncated, steps of 4/48 would stay at 0 until the last one.
    for (float v : seen)
        EXPECT_EQ (v, std::trunc (v));
    EXPECT_EQ (seen[10], 0.0f); // 11 * 4/48 = 0.92
    EXPECT_EQ (seen[12], 1.0f); // 13 * 4/48 = 1.08
    EXPECT_EQ (seen.back(), 4.0f);
}

TEST (SimpleParam, NonFiniteValuesNeverReachTheEngine)
{
    SimpleParam parameter ("P", 0.25f, 0.0f, 1.0f, SimpleParam::continuous, true, "");
    // Tries each entry point in turn: the plain setter, the normalised setter, the host path and
    // the listener callback. One NaN let through would stay in the ramp, as arithmetic on it
    // yields NaN again.
    parameter.setValue (std::numeric_limits<float>::quiet_NaN());
    parameter.setValue (std::numeric_limits<float>::infinity());
    parameter.setNormalisedValue (-std::numeric_limits<float>::infinity());
    parameter.applyHostValue (std::numeric_limits<float>::quiet_NaN());
    parameter.parameterValueChanged (0, std::numeric_limits<float>::quiet_NaN());

    EXPECT_EQ (parameter.getValue(), 0.25f);
    // The parameter is smoothed, so this also shows that no ramp was started.
    EXPECT_EQ (parameter.getSmoothedValue(), 0.25f);
}

TEST (SimpleParam, LockedParameterIgnoresSetValue)
{
    SimpleParam parameter ("P", 0.25f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    parameter.setLocked (true);
    parameter.setValue (0.75f);
    EXPECT_EQ (parameter.getValue(), 0.25f);
    parameter.setLocked (false);
    // The same call that was dropped under the lock now takes effect, so the lock leaves nothing
    // behind once it is released.
    parameter.setValue (0.75f);
    EXPECT_EQ (parameter.getValue(), 0.75f);
}

TEST (SimpleParam, CubeLawUnitsCubeTheNormalisedPosition)
{
    SimpleParam attack ("A", 0.0f, 0.0f, 2.2f, SimpleParam::continuous, false, "ae");
    attack.setNormalisedValue (0.5f);
    // 0.5 cubed is 0.125, so the value is 0.275 instead of the linear 1.1. Reading the position
    // back must take the cube root, or a control would jump after being set.
    EXPECT_NEAR (attack.getValue(), 2.2f * 0.125f, 1.0e-6f);
    EXPECT_NEAR (attack.getNormalisedValue(), 0.5f, 1.0e-6f);

    SimpleParam linear ("L", 0.0f, 0.0f, 2.0f, SimpleParam::continuous, false, "");
    linear.setNormalisedValue (0.5f);
    EXPECT_EQ (linear.getValue(), 1.0f);
    EXPECT_EQ (linear.getNormalisedValue(), 0.5f);
}

TEST (SimpleParam, SmoothingAllocatesNothing)
{
    auto parameter = smoothedUnitParam();
    parameter.setValue (1.0f);
    // 200 calls run through the 48 ramp steps and on into the steady state, so both branches are
    // covered.
    EXPECT_NO_HEAP_USE ({
        for (int i = 0; i < 200; ++i)
            parameter.getSmoothedValue();
    });
}

// --- text ---

struct TextCase
{
    const char* unit;
    int kind;
    float value;
    const char* expected;
};

class SimpleParamText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (SimpleParamText, ShowsTheValueInTheUnitsFormat)
{
    const auto c = GetParam();
    // The table's value goes in as the starting value, and the wide range keeps it from being
    // clipped. The expected texts follow from the plain value, not from its position between -100
    // and 100.
    SimpleParam parameter ("Name", c.value, -100.0f, 100.0f, c.kind, false, c.unit);
    EXPECT_EQ (parameter.getText(), c.expected);
}

// Several units measure from a centre: "fm" at 0.25 lies halfway from 0.5 to 0, hence -50%, and
// 0.5 itself reads Off. "st" with kind 1 drops the fraction, so 2.7 shows 2st. Kind 5 matches no
// format and gives an empty text, without even the name.
INSTANTIATE_TEST_SUITE_P (
    Units, SimpleParamText,
    ::testing::Values (TextCase{"wx", 0, 0.5f, "Name:Off"}, TextCase{"wx", 0, 0.25f, "Name:50% Saw"},
                       TextCase{"wx", 0, 1.0f, "Name:100% Square"}, TextCase{"3x", 0, 0.0f, "Name:100% VCO3 Wave"},
                       TextCase{"3x", 0, 0.75f, "Name:50% Noise"}, TextCase{"mx", 0, 0.25f, "Name:50% Freq"},
                       TextCase{"mx", 0, 0.75f, "Name:50% Pulse"}, TextCase{"fm", 0, 0.25f, "Name:-50%"},
                       TextCase{"fm", 0, 0.75f, "Name:+50%"}, TextCase{"fm", 0, 0.5f, "Name:Off"},
                       TextCase{"%", 0, 0.5f, "Name:50%"}, TextCase{"cf", 0, 1.0f, "Name:22000Hz"},
                       TextCase{"cf", 0, 0.0f, "Name:40Hz"}, TextCase{"pn", 0, 0.25f, "Name:75/25"},
                       TextCase{"ae", 0, 0.1f, "Name:300ms"}, TextCase{"ms", 0, 0.2f, "Name:200ms"},
                       TextCase{"dB", 0, 1.5f, "Name:1.5000dB"}, TextCase{"st", 1, 2.7f, "Name:2st"},
                       TextCase{"", 2, 1.0f, "Name:1"}, TextCase{"x", 5, 1.0f, ""}));

TEST (SimpleParam, TextOfAChoiceShowsItsNameAndRejectsAnIndexBeyondTheList)
{
    SimpleParam parameter ("Wave", 1.0f, 0.0f, 5.0f, SimpleParam::stepped, false, "");
    // From here the value serves as an index into the names: 1.0 picks the second one added.
    parameter.setUsesChoiceNames (true);
    parameter.addChoiceName ("Sine");
    parameter.addChoiceName ("Square");
    EXPECT_EQ (parameter.getText(), "Wave:Square");

    // Legal for the range, which reaches 5, but one past the two names. It must throw instead of
    // reading beyond the list.
    parameter.setValue (2.0f);
    try
    {
        parameter.getText();
        FAIL() << "expected std::out_of_range";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ (error.what(), "invalid vector subscript");
    }
}

TEST (SimpleParam, FullNameIsTheOwnersPathFollowedByTheName)
{
    SimpleObject root;
    root.setName ("voice3");
    auto* child = new SimpleObject;
    child->setName ("env1");
    root.addChild (child);

    SimpleParam parameter ("/Attack", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    // Without an owner there is no path, so the name stands alone. The slash in the later result
    // comes from this name; the path adds no separator.
    EXPECT_EQ (parameter.getFullName(), "/Attack");
    child->addParam (&parameter);
    EXPECT_EQ (parameter.getFullName(), "voice3env1/Attack");
}

// --- queueing ---

TEST (SimpleParam, ManyChangesBeforeADrainLeaveOneEntryThatAppliesTheNewestValue)
{
    auto queue = std::make_unique<ParamQueue>();
    SimpleParam parameter ("P", 0.0f, 0.0f, 100.0f, SimpleParam::continuous, false, "");
    std::vector<float> applied;
    // The empty second argument is the host ID: this parameter is driven by hand and has no host
    // counterpart.
    parameter.setChangeCallback ([&] (float v) { applied.push_back (v); }, {});
    parameter.notifyThroughQueue (*queue);

    // No drain happens in between, so each change after the first must find the parameter already
    // marked and merely overwrite its value.
    for (int i = 1; i <= 20000; ++i)
        parameter.applyHostValue (static_cast<float> (i % 100) / 100.0f);

    EXPECT_EQ (queue->size(), 1);
    EXPECT_EQ (drain (*queue), 1);
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (applied[0], 0.0f); // 20000 % 100 = 0

    parameter.applyHostValue (0.5f);
    EXPECT_EQ (drain (*queue), 1) << "a drained parameter queues again on its next change";
    // The host path takes a normalised value and the callback receives the plain one: 0.5 of 0 to
    // 100 is 50.
    EXPECT_EQ (applied.back(), 50.0f);
}

TEST (SimpleParam, RampingParameterRequeuesOncePerDrainUntilItsRampEnds)
{
    auto queue = std::make_unique<ParamQueue>();
    auto parameter = smoothedUnitParam();
    std::vector<float> applied;
    parameter.setChangeCallback ([&] (float v) { applied.push_back (v); }, {});
    parameter.notifyThroughQueue (*queue);

    parameter.applyHostValue (1.0f);
    // A second change with the same value before any drain must neither add an entry nor lengthen
    // the ramp.
    parameter.applyHostValue (1.0f);

    int blocks = 0;
    // Each drain takes out the single entry, moves the ramp one step and queues the parameter
    // again while steps remain. The loop ends because the last step does not queue; a parameter
    // that kept doing so would hang the test here.
    while (drain (*queue) > 0)
    {
        ++blocks;
        EXPECT_LE (queue->size(), 1);
    }

    // One step per drain, so the ramp's 48 steps take 48 blocks and the callback sees each of
    // them, from 1/48 up to exactly 1.
    EXPECT_EQ (blocks, 48);
    ASSERT_EQ (applied.size(), 48u);
    EXPECT_NEAR (applied.front(), 1.0f / 48.0f, 1.0e-6f);
    EXPECT_EQ (applied.back(), 1.0f);
    EXPECT_FALSE (parameter.isQueued());
}

TEST (SimpleParam, NotifyChangeWithoutChangeCallbackStillClearsTheQueuedMark)
{
    auto queue = std::make_unique<ParamQueue>();
    SimpleParam parameter ("P", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    parameter.notifyThroughQueue (*queue);
    // Queues the parameter without changing its value.
    parameter.notify();
    EXPECT_TRUE (parameter.isQueued());
    EXPECT_EQ (drain (*queue), 1);
    // The mark has to go even when there is no callback to run. If it stayed, later changes would
    // be taken for already queued and never reach the queue.
    EXPECT_FALSE (parameter.isQueued());
}

TEST (SimpleParam, FailedPushDoesNotLeaveTheParameterMarkedQueued)
{
    auto queue = std::make_unique<ParamQueue>();
    // Null entries are enough to use up the room, and drain skips them.
    for (int i = 0; i < ParamQueue::maximumItems; ++i)
        queue->push (nullptr);

    SimpleParam parameter ("P", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    parameter.notifyThroughQueue (*queue);
    // The mark is set as part of queueing, so a refused push has to take it back; otherwise the
    // parameter would count as queued with no entry to clear it.
    EXPECT_FALSE (parameter.queueIn (*queue));
    EXPECT_FALSE (parameter.isQueued());

    drain (*queue);
    // With room again the same parameter can enter, which a leftover mark would prevent.
    EXPECT_TRUE (parameter.queueIn (*queue));
}

// --- host binding ---

class SimpleParamHost : public ::testing::Test
{
protected:
    // Host and queue belong to the base fixture so that they outlive the parameters: test locals
    // and the members of a derived fixture are destroyed before them.
    std::unique_ptr<TestParameterHost> host = TestParameterHost::withStandardParameters();
    std::unique_ptr<ParamQueue> queue = std::make_unique<ParamQueue>();

    // Builds a parameter wired to the host parameter of the same ID. Its own range of -5 to 5
    // differs from those the tests expect from the host, so a range that was not taken over shows
    // up.
    std::unique_ptr<SimpleParam> bound (const juce::String& id, int kind = SimpleParam::continuous)
    {
        auto parameter = std::make_unique<SimpleParam> (id.toStdString(), 0.0f, -5.0f, 5.0f, kind, false, "");
        parameter->setChangeCallback ([] (float) {}, id);
        parameter->notifyThroughQueue (*queue);
        // Attached last, when callback and queue are in place, so that a host change finds the
        // whole route ready.
        parameter->attachHostParameter (&host->parameter (id));
        return parameter;
    }

    // Takes a normalised value and notifies listeners, unlike setValue on the host parameter,
    // which stores the value without telling them.
    void setHost (const juce::String& id, float normalised) { host->parameter (id).setValueNotifyingHost (normalised); }
};

TEST_F (SimpleParamHost, AttachingTakesTheHostRangeAndValue)
{
    auto cutoff = bound ("cutoff");
    EXPECT_EQ (cutoff->getMinimum(), 20.0f);
    EXPECT_EQ (cutoff->getMaximum(), 20000.0f);
    EXPECT_NEAR (cutoff->getValue(), 1000.0f, 1.0e-2f);

    auto mode = bound ("mode", SimpleParam::stepped);
    // The host's value replaces the 0 given to the constructor.
    EXPECT_EQ (mode->getValue(), 3.0f);
    EXPECT_EQ (mode->getSmoothedValue(), 3.0f);
}

TEST_F (SimpleParamHost, HostChangeStoresThePlainValueAndQueuesTheParameter)
{
    auto cutoff = bound ("cutoff");
    setHost ("cutoff", 0.5f);
    // 20 + 0.5 * 19980 = 10010, so this range is linear.
    EXPECT_NEAR (cutoff->getValue(), 10010.0f, 1.0e-2f);
    EXPECT_TRUE (cutoff->isQueued());

    auto mode = bound ("mode", SimpleParam::stepped);
    setHost ("mode", 0.3f); // 2.1 snaps to the legal value 2
    EXPECT_EQ (mode->getValue(), 2.0f);
}

TEST_F (SimpleParamHost, SetValueGoesThroughTheHostParameterAndComesBack)
{
    auto cutoff = bound ("cutoff");
    cutoff->setValue (50000.0f); // clamped to the range
    // The setter writes the host parameter, clamped to normalised 1.0, and the host's notification
    // brings 20000 back into the parameter and queues it. Host and engine therefore agree on the
    // clamped value.
    EXPECT_EQ (host->parameter ("cutoff").getValue(), 1.0f);
    EXPECT_EQ (cutoff->getValue(), 20000.0f);
    EXPECT_TRUE (cutoff->isQueued());
}

TEST_F (SimpleParamHost, LockedParameterIgnoresHostChanges)
{
    auto level = bound ("level0");
    level->setLocked (true);
    setHost ("level0", 0.9f);
    // 0.5 is the level the host parameter started with.
    EXPECT_EQ (level->getValue(), 0.5f);
    EXPECT_FALSE (level->isQueued());
}

// Four level parameters, each linked to the other three, so a change to any one of them can lead
// the group.
class SimpleParamGroup : public SimpleParamHost
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            members.push_back (bound ("level" + juce::String (i)));

        // Links are made after all four exist. They are raw pointers, which stay valid because the
        // vector owns the parameters through unique_ptr and does not move the objects. A parameter
        // is kept out of its own group, as it would otherwise follow itself.
        for (auto& parameter : members)
            for (auto& other : members)
                if (other != parameter)
                    parameter->addToGroup (other.get());
    }

    void setMode (int mode)
    {
        for (auto& parameter : members)
            parameter->setGroupMode (mode);
    }

    // Reads the host's side, so a test can tell a member that moved from one whose host parameter
    // was written too.
    float hostValue (int i) { return host->parameter ("level" + juce::String (i)).getValue(); }

    std::vector<std::unique_ptr<SimpleParam>> members;
};

TEST_F (SimpleParamGroup, LinkedModeGivesUnlockedMembersTheLeadersValue)
{
    setMode (SimpleParam::linkedGroup);
    members[2]->setLocked (true);

    setHost ("level0", 0.8f);

    EXPECT_FLOAT_EQ (members[0]->getValue(), 0.8f);
    EXPECT_FLOAT_EQ (members[1]->getValue(), 0.8f);
    EXPECT_FLOAT_EQ (members[3]->getValue(), 0.8f);
    // Followers are written through to their host parameters, so the host shows the same value
    // that the engine uses.
    EXPECT_FLOAT_EQ (hostValue (1), 0.8f);
    EXPECT_TRUE (members[1]->isQueued());

    EXPECT_FLOAT_EQ (members[2]->getValue(), 0.5f) << "a locked member keeps its value";
    EXPECT_FLOAT_EQ (hostValue (2), 0.5f) << "and its host parameter is not written";
    EXPECT_FALSE (members[2]->isQueued());
}

TEST_F (SimpleParamGroup, UngroupedModeMovesOnlyTheChangedParameter)
{
    setMode (SimpleParam::ungrouped);
    setHost ("level0", 0.8f);
    EXPECT_FLOAT_EQ (members[0]->getValue(), 0.8f);
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ (members[static_cast<std::size_t> (i)]->getValue(), 0.5f);
}

TEST_F (SimpleParamGroup, OffsetModeMovesMembersByTheSameChangeAndRemembersOvershoot)
{
    host->parameter ("level0").setValue (0.5f);
    // Stored without notification, so the next line has to bring the member itself to 0.9. Both
    // must precede setMode, which takes the current position as the starting point for offsets.
    host->parameter ("level1").setValue (0.9f);
    members[1]->applyHostValue (0.9f);
    setMode (SimpleParam::offsetGroup);
    members[3]->setLocked (true);

    setHost ("level0", 0.7f); // +0.2

    // 0.9 + 0.2 = 1.1 is cut to 1.0. The uncut 1.1 is kept as the last host value, and the offset
    // becomes -0.2, the leader's whole move with its sign turned, not just the 0.1 above the
    // limit.
    EXPECT_FLOAT_EQ (members[1]->getValue(), 1.0f) << "a member past the limit stops there";
    EXPECT_NEAR (members[1]->getGroupOffset(), -0.2f, 1.0e-6f);
    EXPECT_NEAR (members[1]->getLastHostValue(), 1.1f, 1.0e-6f);
    EXPECT_NEAR (members[2]->getValue(), 0.7f, 1.0e-6f) << "a member inside the range moves by the change";
    EXPECT_FLOAT_EQ (members[3]->getValue(), 0.5f) << "a locked member stays";

    setHost ("level0", 0.5f); // -0.2: first uses up the overshoot

    // The leader's fall of 0.2 goes into bringing the offset from -0.2 back to 0, so the member
    // still reads 1.0, while member 2, with no offset, goes from 0.7 to 0.5.
    EXPECT_FLOAT_EQ (members[1]->getValue(), 1.0f);
    EXPECT_NEAR (members[1]->getGroupOffset(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (members[2]->getValue(), 0.5f, 1.0e-6f);

    setHost ("level0", 0.4f); // -0.1: now the member leaves the limit
    // With the offset at 0 the fall reaches the value at once: 1.0 - 0.1 = 0.9.
    EXPECT_NEAR (members[1]->getValue(), 0.9f, 1.0e-6f);
}

TEST_F (SimpleParamGroup, EnteringOffsetModeResetsOffsetAndTakesTheCurrentPosition)
{
    setMode (SimpleParam::offsetGroup);
    host->parameter ("level1").setValue (1.0f);
    members[1]->applyHostValue (1.0f);
    setHost ("level0", 0.9f); // drives level1 past the top
    // Without an offset to clear, the reset checked below would pass trivially, hence an assertion
    // that stops the test.
    ASSERT_NE (members[1]->getGroupOffset(), 0.0f);

    // The mode is already offsetGroup, so the reset must happen on each call and not just when the
    // mode changes.
    members[1]->setGroupMode (SimpleParam::offsetGroup);
    EXPECT_EQ (members[1]->getGroupOffset(), 0.0f);
    EXPECT_FLOAT_EQ (members[1]->getLastHostValue(), 1.0f);
}

TEST_F (SimpleParamHost, DestroyedParameterNoLongerListensToItsHostParameter)
{
    // Separate storage lets the object die while its memory stays valid, so the bytes can be
    // overwritten and the host used afterwards without touching freed memory.
    alignas (SimpleParam) unsigned char storage[sizeof (SimpleParam)];
    auto* parameter = new (storage) SimpleParam ("P", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    parameter->attachHostParameter (&host->parameter ("level1"));
    // The destructor has to remove the parameter from the host parameter's listeners.
    parameter->~SimpleParam();

    // Wipe the dead object: a listener left behind would now be called through a null vtable.
    std::fill (std::begin (storage), std::end (storage), static_cast<unsigned char> (0));
    setHost ("level1", 0.25f);
    EXPECT_FLOAT_EQ (host->parameter ("level1").getValue(), 0.25f);
}

// The value travels in the parameter's atomic and the queue holds one entry per parameter, so
// however many changes arrive from however many threads, the drain applies the last ones.
TEST (SimpleParamConcurrency, NoChangeIsLostWhenManyThreadsChangeParametersBeforeADrain)
{
    constexpr int numThreads = 4;
    constexpr int parametersPerThread = 8;
    constexpr int changesPerParameter = 3000;

    auto queue = std::make_unique<ParamQueue>();
    std::vector<std::unique_ptr<SimpleParam>> parameters;
    // Sized in advance, since the callbacks write into it by index. Those writes happen on the
    // draining thread alone, so plain floats suffice. -1 marks a parameter whose callback did not
    // run.
    std::vector<float> engineValue (numThreads * parametersPerThread, -1.0f);

    for (int i = 0; i < numThreads * parametersPerThread; ++i)
    {
        auto parameter = std::make_unique<SimpleParam> ("P", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
        // The callback does some work after reading the value, as engine actions do; this
        // widens the window in which a late change could slip past a drain.
        parameter->setChangeCallback (
            [&engineValue, i] (float v)
            {
                engineValue[static_cast<std::size_t> (i)] = v;
                volatile int work = 0;
                for (int k = 0; k < 2000; ++k)
                    work = work + k;
            },
            {});
        parameter->notifyThroughQueue (*queue);
        parameters.push_back (std::move (parameter));
    }

    // Gives each parameter its own final value, 0.001 to 0.032. None of them equals a multiple of
    // 1/97, the values sent before, so an outdated or misplaced result cannot pass for the right
    // one.
    const auto lastValueOf = [] (int index) { return static_cast<float> (index + 1) / 1000.0f; };

    std::atomic<bool> go{false};
    std::atomic<int> producersDone{0};
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back (
            [&, t]
            {
                // Holds the threads back until each has been created, so that their changes
                // overlap instead of running one thread after another.
                while (!go.load())
                    std::this_thread::yield();

                for (int change = 0; change < changesPerParameter; ++change)
                    for (int p = 0; p < parametersPerThread; ++p)
                    {
                        // Each thread owns a block of eight: thread 1 changes parameters 8 to 15.
                        // With one writer per parameter, its last change is well defined.
                        const int index = t * parametersPerThread + p;
                        const bool last = change == changesPerParameter - 1;
                        parameters[static_cast<std::size_t> (index)]->applyHostValue (
                            last ? lastValueOf (index) : static_cast<float> (change % 97) / 97.0f);
                    }

                // Raised after the thread's last change, so once the count reaches 4 each final
                // value has been stored.
                producersDone.fetch_add (1);
            });
    }

    // The audio thread keeps draining while the changes pour in, then once more afterwards.
    go.store (true);
    int maximumEntries = 0;
    while (producersDone.load() < numThreads)
        maximumEntries = std::max (maximumEntries, drain (*queue));

    for (auto& thread : threads)
        vorda::test::joinWithinLimit (thread, "a changing thread");

    // Needed because a change may arrive after the last drain in the loop took its entries and
    // before the loop saw the count reach 4.
    maximumEntries = std::max (maximumEntries, drain (*queue));

    EXPECT_LE (maximumEntries, numThreads * parametersPerThread) << "a parameter sits in the queue at most once";
    for (int i = 0; i < numThreads * parametersPerThread; ++i)
        EXPECT_EQ (engineValue[static_cast<std::size_t> (i)], lastValueOf (i)) << "parameter " << i;
    // These parameters have no ramp, so the final drain leaves nothing to queue again.
    EXPECT_TRUE (queue->isEmpty());
}

TEST (SimpleParamConcurrency, HostChangesFromSeveralThreadsAllReachTheEngine)
{
    auto host = TestParameterHost::withStandardParameters (4);
    auto queue = std::make_unique<ParamQueue>();
    std::vector<std::unique_ptr<SimpleParam>> parameters;
    std::vector<float> engineValue (4, -1.0f);

    for (int i = 0; i < 4; ++i)
    {
        auto parameter = std::make_unique<SimpleParam> ("P", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
        parameter->setChangeCallback ([&engineValue, i] (float v) { engineValue[static_cast<std::size_t> (i)] = v; },
                                      {});
        parameter->notifyThroughQueue (*queue);
        parameter->attachHostParameter (&host->parameter ("level" + juce::String (i)));
        parameters.push_back (std::move (parameter));
    }

    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back (
            [&, i]
            {
                // One thread per host parameter. setValueNotifyingHost calls its listeners on the
                // calling thread, so the four parameters push into the shared queue concurrently.
                auto& hostParameter = host->parameter ("level" + juce::String (i));
                // The final step has factor 1, so parameter i ends at 0.2 + 0.2 * i: 0.2, 0.4, 0.6
                // and 0.8.
                for (int change = 0; change <= 5000; ++change)
                    hostParameter.setValueNotifyingHost (static_cast<float> (change) / 5000.0f * (0.2f + 0.2f * i));
            });

    for (auto& thread : threads)
        vorda::test::joinWithinLimit (thread, "a changing thread");

    // Nothing was drained while the threads ran, so some 20000 changes must have shrunk to at most
    // one entry per parameter, each applying the newest value.
    EXPECT_LE (drain (*queue), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (engineValue[static_cast<std::size_t> (i)], 0.2f + 0.2f * i, 1.0e-6f) << "parameter " << i;
}
} // namespace
