#include "editor/ClickedKeyboardFocus.h"

ClickedKeyboardFocus::ClickedKeyboardFocus (juce::Component& componentInWindow)
    : juce::ComponentMovementWatcher (&componentInWindow), component (componentInWindow)
{
    watchWindow();
}

ClickedKeyboardFocus::~ClickedKeyboardFocus()
{
    if (auto* watched = window.getComponent())
        watched->removeMouseListener (this);
}

void ClickedKeyboardFocus::componentPeerChanged()
{
    watchWindow();
}

void ClickedKeyboardFocus::watchWindow()
{
    auto* topLevel = component.getTopLevelComponent();
    if (topLevel == window.getComponent())
        return;
    if (auto* watched = window.getComponent())
        watched->removeMouseListener (this);
    window = topLevel;
    // Every click in the window, also in what lies outside the component (a drawn file dialogue).
    topLevel->addMouseListener (this, true);
}

// Listeners hear a press after the component pressed has taken the keyboard, and a release after the
// button's click has run (which may hand the keyboard on, as the save form does to its name field).
void ClickedKeyboardFocus::mouseDown (const juce::MouseEvent&)
{
    if (auto* watched = window.getComponent())
        keepWithFocusedComponent (*watched);
}

void ClickedKeyboardFocus::mouseUp (const juce::MouseEvent&)
{
    if (auto* watched = window.getComponent())
        keepWithFocusedComponent (*watched);
}

void ClickedKeyboardFocus::keepWithFocusedComponent (juce::Component& topLevel)
{
    auto* peer = topLevel.getPeer();
    const juce::WeakReference<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
    if (peer == nullptr || focused == nullptr || !topLevel.isParentOf (focused.get()) || !focused->isShowing() ||
        !focused->getWantsKeyboardFocus() || peer->getLastFocusedSubcomponent() == focused.get())
        return;

    // The framework remembers what holds the keyboard when the window loses the focus, and gives the
    // keyboard straight back to what it remembers (the window system is not asked: its focus stays
    // where it is). The component is told it lost the keyboard and gained it again.
    peer->handleFocusLoss();
    // Unless the component's loss of the keyboard changed it: the gain would then hand the keyboard
    // to the window, which asks the window system for the focus.
    if (focused != nullptr && juce::Component::getCurrentlyFocusedComponent() == nullptr &&
        peer->getLastFocusedSubcomponent() == focused.get() && focused->getWantsKeyboardFocus())
        peer->handleFocusGain();
}
