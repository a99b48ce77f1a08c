// Waits until the framework has handled every event the window system had sent it by the call: the
// server's answer to a round trip comes after them, and the message loop runs until the connection's
// queue is empty (the editor's watch over unread events brings those the round trip read to the
// framework). Needs the framework's X11 declarations: include it only from a source compiled with
// JUCE_GUI_BASICS_INCLUDE_XHEADERS (tests/CMakeLists.txt), after the test framework, whose names the
// X11 headers' macros would meet. Message thread (the test's thread).
#pragma once

#include "support/WaitLimits.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorda::test
{
inline bool handleEveryWindowEvent()
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        x11->xSync (display, False);
    }
    return loopMessagesUntil (
        [&]
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            return x11->xEventsQueued (display, QueuedAlready) == 0;
        });
}
} // namespace vorda::test
