// Where the editor's pop-up menus are drawn: inside the window of the component they belong to, not
// in a window of their own. A press on a menu's own window takes the window system's focus from the
// editor's window, and when the menu's window goes, the window manager gives the focus to a window of
// its choice: in a host, the host's window around the editor (under metacity, Ardour's), which then
// keeps the keys it has shortcuts for (Return, Escape) from the question the chosen item opened.
// Drawn inside the editor's window, a menu leaves the window system's focus where it was. Message
// thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The options of a menu shown for the component: drawn in its top-level component (the window).
inline juce::PopupMenu::Options inWindowMenuOptions (juce::Component& owner)
{
    return juce::PopupMenu::Options().withParentComponent (owner.getTopLevelComponent());
}
