// Keys and mouse clicks as the window system delivers them to a window on screen, and waits on the
// message loop for what they set off. Message thread (the test's thread).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <memory>

namespace vorda::test
{
// As a host does for its plug-ins: X errors are reported, not fatal. (A bare virtual server lacks the
// window manager's atoms, which the framework's window set-up asks for.) Once the framework has
// opened its display.
inline void ignoreXErrors()
{
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

// The modifiers are held, then the key comes with the character it types.
inline void typeKey (juce::ComponentPeer& peer, juce::juce_wchar character, juce::ModifierKeys held = {})
{
    juce::ModifierKeys::currentModifiers = held;
    peer.handleKeyPress (static_cast<int> (character), character);
    juce::ModifierKeys::currentModifiers = {};
}

// A left click in the middle of `target`, a component of the window: the pointer moves there, goes
// down and comes up.
inline void clickOn (juce::Component& window, juce::Component& target)
{
    const auto inWindow = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    for (const auto buttons :
         {juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys()})
    {
        juce::ModifierKeys::currentModifiers = buttons;
        window.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, inWindow, buttons, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
}

// Runs the message loop until `done` holds; the cap only ends a test whose event never comes (on a
// loaded machine a window's first events can take many seconds).
template <typename Predicate> bool waitOnMessageLoopUntil (Predicate done, juce::uint32 capMilliseconds = 120000)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + capMilliseconds;
    while (!done() && juce::Time::getMillisecondCounter() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

// Runs the message loop until what `count` counts (a window's paints) has stayed the same for a whole
// quiet spell: the window has finished what its last steps set off, however long a loaded machine
// takes. False when it never goes quiet (the cap only ends a test whose window never does).
template <typename Count> bool waitUntilQuiet (Count count, int quietMilliseconds = 300)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
    for (;;)
    {
        const auto before = count();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (quietMilliseconds);
        if (count() == before)
            return true;
        if (juce::Time::getMillisecondCounter() >= giveUp)
            return false;
    }
}

// Runs the message loop until every message posted before the call has been delivered (they come in
// order: a marker posted now comes back after them), however long a loaded machine takes.
inline bool deliverPostedMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return waitOnMessageLoopUntil ([&delivered] { return *delivered; });
}
} // namespace vorda::test
