// Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS (CMakeLists.txt): the framework's X11 declarations.
#include "editor/StrandedWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
// The framework's hidden window for its own messages: what is sent to it is read and set aside.
extern ::Window juce_messageWindowHandle;
} // namespace juce
#endif

StrandedWindowEvents::StrandedWindowEvents()
{
    startTimer (checkIntervalMilliseconds);
}

StrandedWindowEvents::~StrandedWindowEvents()
{
    stopTimer();
}

void StrandedWindowEvents::timerCallback()
{
    wakeForWaitingEvents();
}

bool StrandedWindowEvents::wakeForWaitingEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // Only what is queued already: no reading from the connection, no round trip to the server.
    if (x11->xEventsQueued (display, QueuedAlready) == 0)
        return false;

    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.format = 32;
    x11->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x11->xFlush (display);
    return true;
#else
    return false;
#endif
}
