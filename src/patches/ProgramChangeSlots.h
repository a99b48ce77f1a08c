// One home for the names of the program-change slot tree "ProgChangeSlots" and its overwrite question
// flag: child n (0 to 127) is "Slot" + (n + 1) holding the assigned patch's name, or "Empty", and its
// file. The patch manager creates and keeps the tree, its receiver plays it, the browser's slot list
// edits it. Free functions on a tree the caller owns; the live slots are edited on the message thread.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace ProgramChangeSlotIds
{
inline const juce::Identifier assignedPatch{"assigned_patch"};
inline const juce::Identifier path{"path"};
// The "assigned_patch" of a slot that holds no patch.
inline const juce::String emptySlotText{"Empty"};
// The bool property of "ProgChangeOverwriteState": ask before a drop replaces an assigned slot.
inline const juce::Identifier askBeforeOverwriting{"state"};
inline constexpr int numberOfSlots = 128;
} // namespace ProgramChangeSlotIds

namespace ProgramChangeSlots
{
// A fresh child for slot index n: "Slot" + (n + 1), "assigned_patch" "Empty", "path" empty.
juce::ValueTree createEmptySlot (int slotIndex);

// True for a slot child whose "assigned_patch" is there and is not "Empty".
bool isAssigned (const juce::ValueTree& slot);
} // namespace ProgramChangeSlots
