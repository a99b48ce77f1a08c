// The sequencer and effects locks in the parameter tree "savedParams": a child "SequencerLockState"
// and a child "FXLockState", each with its switch "State". Patch loads keep a locked section, patches
// and the project state carry both, and the key and patch strip shows and sets them. Free functions
// over a tree the caller owns: the caller's thread rules apply.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace SectionLockTree
{
inline const juce::Identifier sequencer{"SequencerLockState"};
inline const juce::Identifier effects{"FXLockState"};
inline const juce::Identifier state{"State"};

// Whether the section (sequencer or effects) of the parameter tree is locked; false without its child.
inline bool isLocked (const juce::ValueTree& parameterTree, const juce::Identifier& section)
{
    return static_cast<bool> (parameterTree.getChildWithName (section).getProperty (state));
}

// Sets the section's switch, making its child where the tree has none.
inline void setLocked (juce::ValueTree& parameterTree, const juce::Identifier& section, bool locked,
                       juce::UndoManager* undoManager)
{
    parameterTree.getOrCreateChildWithName (section, undoManager).setProperty (state, locked, undoManager);
}
} // namespace SectionLockTree
