/*
 * Makes empty program-change slots and tells them from assigned ones by the name text alone,
 * whatever the path holds.
 */
#include "patches/ProgramChangeSlots.h"

juce::ValueTree ProgramChangeSlots::createEmptySlot (int slotIndex)
{
    // Names count from one: index 0 gives "Slot1", index 127 "Slot128".
    juce::ValueTree slot ("Slot" + juce::String (slotIndex + 1));
    slot.setProperty (ProgramChangeSlotIds::assignedPatch, ProgramChangeSlotIds::emptySlotText, nullptr);
    slot.setProperty (ProgramChangeSlotIds::path, juce::String(), nullptr);
    return slot;
}

bool ProgramChangeSlots::isAssigned (const juce::ValueTree& slot)
{
    return slot.isValid() && slot.hasProperty (ProgramChangeSlotIds::assignedPatch) &&
           slot[ProgramChangeSlotIds::assignedPatch].toString() != ProgramChangeSlotIds::emptySlotText;
}
