// The module lock tree, the processor's "perInstanceState": one "voice" child a module, with its
// number ("id", 1 to 8) and its "lock" switch. The project state saves it, the patch manager keeps
// locked modules through patch loads by it, and the editor's lock buttons show and set it. Free
// functions over a tree the caller owns: the caller's thread rules apply.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace ModuleLockTree
{
inline const juce::Identifier type{"perInstanceState"};
inline const juce::Identifier module{"voice"};
inline const juce::Identifier number{"id"};
inline const juce::Identifier locked{"lock"};

inline int moduleNumberOf (const juce::ValueTree& moduleState)
{
    return moduleState.getProperty (number).toString().getIntValue();
}

// The child of module `moduleNumber` (1 to 8), or an invalid tree.
inline juce::ValueTree findModule (const juce::ValueTree& lockTree, int moduleNumber)
{
    for (const auto& child : lockTree)
        if (moduleNumberOf (child) == moduleNumber)
            return child;
    return {};
}

inline bool isLocked (const juce::ValueTree& moduleState)
{
    return static_cast<bool> (moduleState.getProperty (locked));
}
} // namespace ModuleLockTree
