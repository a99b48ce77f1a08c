// Finds a component of a class below another, depth first in child order, so a test reaches the
// parts of a view by what they are rather than by the member names the view keeps them in.
// Message thread (the test's thread).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorda::test
{
// The first component of that class below `root` (not `root` itself); with `showingOnly`, the first
// one that is on screen as far as its parents are concerned (itself and every parent visible).
template <typename Wanted> Wanted* findFirstOfClass (juce::Component& root, bool showingOnly = false)
{
    for (auto* child : root.getChildren())
    {
        if (showingOnly && !child->isVisible())
            continue;
        if (auto* found = dynamic_cast<Wanted*> (child))
            return found;
        if (auto* deeper = findFirstOfClass<Wanted> (*child, showingOnly))
            return deeper;
    }
    return nullptr;
}
} // namespace vorda::test
