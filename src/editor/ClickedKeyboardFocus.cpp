#include "editor/ClickedKeyboardFocus.h"

#include "widgets/RememberedKeyboardHolder.h"

ClickedKeyboardFocus::ClickedKeyboardFocus (juce::Component& componentInWindow)
    : juce::ComponentMovementWatcher (&componentInWindow), component (componentInWindow)
{
    watchWindow();
    watchFocus();
}

ClickedKeyboardFocus::~ClickedKeyboardFocus()
{
    if (auto* watched = window.getComponent())
        watched->removeMouseListener (this);
}

void ClickedKeyboardFocus::componentPeerChanged()
{
    watchWindow();
    watchFocus();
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

void ClickedKeyboardFocus::watchFocus()
{
    auto* watched = window.getComponent();
    auto* peer = watched != nullptr ? watched->getPeer() : nullptr;
    const auto peerNow = peer != nullptr ? peer->getUniqueID() : 0;
    if (peerNow == watchedPeer && (focusWatch != nullptr || peer == nullptr))
        return;
    focusWatch.reset();
    pressedSinceTheFocusLeft = false;
    watchedPeer = peerNow;
    if (peer != nullptr)
        focusWatch = std::make_unique<EmbeddedWindowFocusWatch> (
            *watched, [this] (EmbeddedWindowFocusWatch::Loss loss) { focusLeft (loss); }, [this] { focusCame(); });
}

// A loss to a window around the editor's decides nothing yet: the window manager gives the host's
// top-level the focus first, which passes the keys on to the window under the pointer, and the host's
// answer may still come. Any other loss ends what the last press may take back.
void ClickedKeyboardFocus::focusLeft (EmbeddedWindowFocusWatch::Loss loss)
{
    using Loss = EmbeddedWindowFocusWatch::Loss;
    if (loss == Loss::toAWindowAround)
        return;
    const auto takeBack = pressedSinceTheFocusLeft && loss == Loss::toTheHostWithThePointerInTheWindow;
    pressedSinceTheFocusLeft = false;
    if (takeBack && focusWatch != nullptr)
        focusWatch->takeTheFocusBack();
}

// The framework hears of the focus only where, as it reads the event, the window system's focus is
// still where the event says and its own idea of the window differs: a gain and a loss read late
// (the focus taken by a question of another window, and given back before the framework read of
// it) leave the keyboard with a component of another window while the keys come to this one, and
// go there. As the focus comes to this window and stays, the keyboard comes to it too.
void ClickedKeyboardFocus::focusCame()
{
    auto* watched = window.getComponent();
    auto* peer = watched != nullptr ? watched->getPeer() : nullptr;
    if (peer == nullptr || !peer->isFocused())
        return;
    auto* holder = juce::Component::getCurrentlyFocusedComponent();
    if (holder != nullptr && (holder == watched || watched->isParentOf (holder)))
        return;
    if (holder == nullptr && peer->getLastFocusedSubcomponent() == nullptr)
        return;
    if (auto* holdersPeer = holder != nullptr ? holder->getPeer() : nullptr)
        holdersPeer->handleFocusLoss();
    peer->handleFocusGain();
}

// Listeners hear a press after the component pressed has taken the keyboard, and a release after the
// button's click has run (which may hand the keyboard on, as SAVE does to the save form's name and a
// tag adder's + to its field).
void ClickedKeyboardFocus::mouseDown (const juce::MouseEvent&)
{
    pressedSinceTheFocusLeft = true;
    if (auto* watched = window.getComponent())
        RememberedKeyboardHolder::keepWithFocusedComponent (*watched);
}

void ClickedKeyboardFocus::mouseUp (const juce::MouseEvent&)
{
    if (auto* watched = window.getComponent())
        RememberedKeyboardHolder::keepWithFocusedComponent (*watched);
}
