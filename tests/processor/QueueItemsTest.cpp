/*
 * Pushes small event items through LockFreeQueue and checks that popAll returns their count and
 * hands them back in push order, contents intact. The receiving vectors are sized to the queue's
 * capacity beforehand, since popAll gets only a raw pointer and cannot grow them.
 */
#include "processor/QueueItems.h"

#include "engine/LockFreeQueue.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
TEST (QueueItems, EditorNotesTravelWithoutAllocating)
{
    auto queue = std::make_unique<LockFreeQueue<UiMidiEvent>>();
    std::vector<UiMidiEvent> received (LockFreeQueue<UiMidiEvent>::capacity);
    // Short messages such as notes are stored inside juce::MidiMessage itself, so copying them
    // needs no heap.
    const UiMidiEvent noteOn{3, juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100))};
    const UiMidiEvent noteOff{3, juce::MidiMessage::noteOff (1, 60)};

    int count = 0;
    // The queue, the vector and the messages are built before this block, so only push and popAll
    // are measured.
    EXPECT_NO_HEAP_USE ({
        queue->push (noteOn);
        queue->push (noteOff);
        count = queue->popAll (received.data());
    });

    ASSERT_EQ (count, 2);
    EXPECT_EQ (received[0].moduleNumber, 3);
    EXPECT_TRUE (received[0].message.isNoteOn());
    EXPECT_EQ (received[0].message.getNoteNumber(), 60);
    EXPECT_TRUE (received[1].message.isNoteOff());
}

TEST (QueueItems, EventCodesAndActivityKeepTheirValues)
{
    auto codes = std::make_unique<LockFreeQueue<UiEventCode>>();
    auto activity = std::make_unique<LockFreeQueue<ModuleActivityEvent>>();
    std::vector<UiEventCode> codesOut (LockFreeQueue<UiEventCode>::capacity);
    std::vector<ModuleActivityEvent> activityOut (LockFreeQueue<ModuleActivityEvent>::capacity);

    codes->push (UiEventCode::sequencerStepChanged);
    codes->push (UiEventCode::transportStoppedWhileFollowing);
    activity->push ({7, true});

    ASSERT_EQ (codes->popAll (codesOut.data()), 2);
    // Compared as plain numbers, so renumbering the enum fails here.
    EXPECT_EQ (static_cast<int> (codesOut[0]), 8);
    EXPECT_EQ (static_cast<int> (codesOut[1]), 9);
    ASSERT_EQ (activity->popAll (activityOut.data()), 1);
    EXPECT_EQ (activityOut[0].moduleIndex, 7);
    EXPECT_TRUE (activityOut[0].active);
}
} // namespace
