// Keeps the keyboard with what the musician clicked. When a window gains the window system's focus,
// the framework gives the keyboard back to the component that held it when the window last lost the
// focus. A click that brings the focus back into the window is handled before that gain: openbox
// moves the focus to the host's window and back on every press, and any window manager does so when
// the focus comes from another window. The keys then went to the component held before (the root
// view, or the field used last), never to the field clicked. So after every press and release in
// the window of the watched component, the component that holds the keyboard becomes the one the
// framework gives it back to (widgets/RememberedKeyboardHolder).
// In a host's window a press may also end with the focus in the host's own window: a window manager
// that focuses the host's window on every press asks it to take the focus (WM_TAKE_FOCUS), and the
// host puts it on a window of its own, which may come after the editor took the focus for the press.
// The editor's window then takes the focus back, once for each press in it, where the focus went to
// another window of the same top-level while the pointer is over the editor. A click on the host's
// window, or on another program's, leaves the keyboard there. And where the framework missed the
// focus coming back to the window (it reads each focus event only as it comes to it, and then looks
// where the focus is now), the keyboard comes back to the window as the focus does. Message thread.
#pragma once

#include "editor/EmbeddedWindowFocusWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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
    void watchFocus();
    void focusLeft (EmbeddedWindowFocusWatch::Loss loss);
    void focusCame();

    juce::Component& component;
    juce::Component::SafePointer<juce::Component> window;
    std::unique_ptr<EmbeddedWindowFocusWatch> focusWatch;
    juce::uint32 watchedPeer = 0;
    // A press in the window since the focus last left it: the focus it may take back.
    bool pressedSinceTheFocusLeft = false;

    JUCE_DECLARE_NON_COPYABLE (ClickedKeyboardFocus)
};
