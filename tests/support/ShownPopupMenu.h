// The framework's pop-up menu as the pointer meets it: a window of its own on the desktop, named
// "menu", which holds one component per item in the menu's order. Message thread (the test's thread).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorda::test
{
// Where each item of the menu that shows lies on the screen; empty while no menu shows.
inline juce::Array<juce::Rectangle<int>> shownPopupMenuItems()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || window->getName() != "menu" || !window->isShowing())
            continue;
        juce::Array<juce::Rectangle<int>> items;
        for (auto* item : window->getChildren())
            if (item->isVisible())
                items.add (item->getScreenBounds());
        return items;
    }
    return {};
}
} // namespace vorda::test
