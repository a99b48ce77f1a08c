// The component a window gives the keyboard back to. When a window gains the window system's focus,
// the framework gives the keyboard to the component it remembers for that window: the one that held
// it when the window last lost the focus. A component handed the keyboard while the window had not
// yet heard of its gain (a click that brings the focus back, a question shown as a menu's window
// goes) loses it again at that gain. These make the holder of the keyboard the one remembered; the
// window system's focus itself is never asked for, so a host's window keeps the keyboard it has.
// Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RememberedKeyboardHolder
{
public:
    // Makes the component that holds the keyboard in the window the one the window's next gain of
    // the focus gives it to; nothing when it is held outside the window, or by nothing.
    static void keepWithFocusedComponent (juce::Component& window);

    // Gives the component the keyboard (see juce::Component::grabKeyboardFocus) and, when it holds it
    // then, makes it the one its window remembers. True when it holds the keyboard.
    static bool giveKeyboardTo (juce::Component& component);
};
