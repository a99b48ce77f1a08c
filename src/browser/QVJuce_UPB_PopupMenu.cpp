/*
 * Sets the tick and then opens the menu in the component's window, so a menu kept between openings
 * shows the current tickedItemId each time.
 */
#include "browser/QVJuce_UPB_PopupMenu.h"

#include "widgets/InWindowMenus.h"

namespace
{
bool hasItemThatIsNotASeparator (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (!items.getItem().isSeparator)
            return true;
    return false;
}
} // namespace

void QVJuce_UPB_PopupMenu::applyTick()
{
    if (tickedItemId <= 0 || !hasItemThatIsNotASeparator (menu))
        return;

    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
    {
        // The iterator hands out a reference into the menu, so the tick lands on the real item;
        // items with id 0 keep their state.
        auto& item = items.getItem();
        if (item.itemID != 0)
            item.isTicked = item.itemID == tickedItemId;
    }
}

void QVJuce_UPB_PopupMenu::show (std::function<void (int)> callback, juce::Component& component)
{
    applyTick();
    menu.setLookAndFeel (&component.getLookAndFeel());

    // The zero-sized area makes the menu open at the mouse point.
    const auto mouse = juce::Desktop::getMousePosition();
    showInWindowMenu (menu, component,
                      juce::PopupMenu::Options()
                          .withTargetScreenArea ({mouse.x, mouse.y, 0, 0})
                          .withStandardItemHeight (static_cast<int> (itemHeight)),
                      std::move (callback));
}
