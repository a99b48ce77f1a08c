// The framework's pop-up menu as the pointer meets it: a component named "menu", shown in a window of
// its own or inside the window it belongs to, which holds one component per item in the menu's order.
// Message thread (the test's thread).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorda::test
{
inline juce::Component* findShownPopupMenu (juce::Component& component)
{
    if (component.getName() == "menu" && component.isShowing())
        return &component;
    for (auto* child : component.getChildren())
        if (auto* menu = findShownPopupMenu (*child))
            return menu;
    return nullptr;
}

// Where each item of the menu that shows lies on the screen; empty while no menu shows.
inline juce::Array<juce::Rectangle<int>> shownPopupMenuItems()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        auto* menu = window != nullptr ? findShownPopupMenu (*window) : nullptr;
        if (menu == nullptr)
            continue;
        juce::Array<juce::Rectangle<int>> items;
        for (auto* item : menu->getChildren())
            if (item->isVisible())
                items.add (item->getScreenBounds());
        return items;
    }
    return {};
}
} // namespace vorda::test
