// The watch over events the framework's connection to the X server has read but not handed on, on
// an idle display: nothing paints and nothing else is sent on the framework's connection, so the
// watch's own wake is all that can bring the server's next bytes. Needs a display; without one it
// skips, and CTest runs it again under a virtual X server. Compiled with
// JUCE_GUI_BASICS_INCLUDE_XHEADERS (tests/CMakeLists.txt): the framework's X11 declarations.
// The test framework comes before the X11 headers, whose macros (None, Bool) would meet its names.
#include <gtest/gtest.h>

#include "editor/StrandedWindowEvents.h"
#include "support/WaitLimits.h"

#include <memory>
#include <poll.h>

namespace juce
{
// The framework's hidden window for its own messages.
extern ::Window juce_messageWindowHandle;
} // namespace juce

namespace
{
// Whether the server answers the wake within the limit: its event comes to the connection, or the
// flush that sent the wake has read it into the queue already (Xlib reads what has arrived when it
// flushes). Asks nothing of the server and sends nothing, so only the wake itself can bring it.
bool wakeComesBack (::Display* display, int queuedBefore)
{
    auto* x11 = juce::X11Symbols::getInstance();
    const int connection = x11->xConnectionNumber (display);
    const auto giveUp =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (vorda::test::waitLimitMilliseconds);
    for (;;)
    {
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            if (x11->xEventsQueued (display, QueuedAlready) > queuedBefore)
                return true;
        }
        pollfd watched{connection, POLLIN, 0};
        if (::poll (&watched, 1, 10) > 0 && (watched.revents & POLLIN) != 0)
            return true;
        if (juce::Time::getMillisecondCounter() >= giveUp)
            return false;
    }
}

// A second client sends the framework's message window an event, and the framework's connection
// reads it into its queue while it waits for the server's answer to something else, as a paint
// waiting for its image does: the event then waits in the queue with nothing left on the connection.
// The wake must reach the server by itself, and the message loop then reads the queue.
TEST (StrandedWindowEventsOnScreen, AWakeOnAnIdleConnectionReachesTheServerAndTheQueueIsRead)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        GTEST_SKIP() << "no display";
    auto* x11 = juce::X11Symbols::getInstance();
    StrandedWindowEvents watch;

    const std::unique_ptr<::Display, void (*) (::Display*)> otherConnection (
        x11->xOpenDisplay (nullptr),
        [] (::Display* opened) { juce::X11Symbols::getInstance()->xCloseDisplay (opened); });
    auto* otherClient = otherConnection.get();
    ASSERT_NE (otherClient, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = juce::juce_messageWindowHandle;
    event.xclient.format = 32;
    // No event mask: the server delivers it to the window's creator, the framework's connection.
    x11->xSendEvent (otherClient, juce::juce_messageWindowHandle, False, NoEventMask, &event);
    x11->xSync (otherClient, False);
    int stranded = 0;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        x11->xSync (display, False);
        stranded = x11->xEventsQueued (display, QueuedAlready);
    }
    ASSERT_GT (stranded, 0) << "the event waits in the queue";
    pollfd watched{x11->xConnectionNumber (display), POLLIN, 0};
    ASSERT_EQ (::poll (&watched, 1, 0), 0) << "the connection holds nothing more";

    ASSERT_TRUE (watch.wakeForWaitingEvents());
    EXPECT_TRUE (wakeComesBack (display, stranded)) << "the wake never reached the server";
    EXPECT_TRUE (vorda::test::loopMessagesUntil (
        [&]
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            return x11->xEventsQueued (display, QueuedAlready) == 0;
        }))
        << "the framework never read its queue";
}
} // namespace
