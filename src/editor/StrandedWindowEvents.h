// Hands the framework the window-system events that would otherwise wait unseen. On X11 the
// framework reads events when its connection to the server has bytes to read, but every call that
// waits for the server's answer (a paint waiting for its shared-memory image, a look at the
// pointer) also reads whatever events have arrived into the connection's own queue. Events read
// that way leave nothing on the connection, so a click that came in during a paint stays queued
// until the next event of any kind arrives: with the pointer held still, indefinitely. This timer
// looks at that queue and, when it holds events, sends the framework's hidden message window an
// event of its own, whose arrival makes the framework read the whole queue. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class StrandedWindowEvents : private juce::Timer
{
public:
    // How long a stranded event may wait at most, in milliseconds: under a frame of a 60 Hz screen.
    static constexpr int checkIntervalMilliseconds = 10;

    StrandedWindowEvents();
    ~StrandedWindowEvents() override;

    // Checks now, as the timer does; true when events were waiting and the framework was woken.
    bool wakeForWaitingEvents();

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (StrandedWindowEvents)
};
