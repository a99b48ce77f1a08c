// The browser's pop-up menu: a framework menu with a fixed item height and an optional ticked item,
// shown at the mouse with the look of the component it belongs to, inside that component's window
// (widgets/InWindowMenus.h). The sort menu, the lists' context menus and the save form's drop-down
// are made of it. A plain member of its owner; message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QVJuce_UPB_PopupMenu
{
public:
    // When tickedItemId is above 0 and the menu has an item, ticks that id and unticks every other item
    // with an id, in sub-menus too; then shows the menu asynchronously at the mouse position with the
    // component's look. The callback hears the chosen id, 0 when the menu was dismissed.
    void show (std::function<void (int)> callback, juce::Component& component);

    // The ticks show applies, on their own.
    void applyTick();

    juce::PopupMenu menu;
    float itemHeight = 30.0f;
    int tickedItemId = 0;
};
