#include "editor/ClickedKeyboardFocus.h"

#include "widgets/RememberedKeyboardHolder.h"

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
// button's click has run (which may hand the keyboard on, as SAVE does to the save form's name and a
// tag adder's + to its field).
void ClickedKeyboardFocus::mouseDown (const juce::MouseEvent&)
{
    if (auto* watched = window.getComponent())
        RememberedKeyboardHolder::keepWithFocusedComponent (*watched);
}

void ClickedKeyboardFocus::mouseUp (const juce::MouseEvent&)
{
    if (auto* watched = window.getComponent())
        RememberedKeyboardHolder::keepWithFocusedComponent (*watched);
}
