// Keeps the keyboard with what the musician clicked. When a window gains the window system's focus,
// the framework gives the keyboard back to the component that held it when the window last lost the
// focus. A click that brings the focus back into the window is handled before that gain: openbox
// moves the focus to the host's window and back on every press, and any window manager does so when
// the focus comes from another window. The keys then went to the component held before (the root
// view, or the field used last), never to the field clicked. So after every press and release in
// the window of the watched component, the component that holds the keyboard becomes the one the
// framework gives it back to (widgets/RememberedKeyboardHolder). The window system's focus itself is
// never asked for here: a click on the host's window leaves the keyboard to the host. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ClickedKeyboardFocus : private juce::ComponentMovementWatcher, private juce::MouseListener
{
public:
    // Watches the clicks in the top-level window the component is shown in, whichever window that
    // becomes (a host's, the standalone program's, none).
    explicit ClickedKeyboardFocus (juce::Component& componentInWindow);
    ~ClickedKeyboardFocus() override;

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentPeerChanged() override;
    void componentMovedOrResized (bool, bool) override {}
    void componentVisibilityChanged() override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void watchWindow();

    juce::Component& component;
    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE (ClickedKeyboardFocus)
};
