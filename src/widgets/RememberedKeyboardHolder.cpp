#include "widgets/RememberedKeyboardHolder.h"

void RememberedKeyboardHolder::keepWithFocusedComponent (juce::Component& topLevel)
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

bool RememberedKeyboardHolder::giveKeyboardTo (juce::Component& component)
{
    if (!component.isShowing())
        return false;
    component.grabKeyboardFocus();
    if (!component.hasKeyboardFocus (false))
        return false;
    keepWithFocusedComponent (*component.getTopLevelComponent());
    return component.hasKeyboardFocus (false);
}
