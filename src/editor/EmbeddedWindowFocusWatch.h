// Watches the window system's focus come to and leave an editor's window: a window shown inside
// another program's top-level window (as a host shows a plug-in's editor in a window of its own), or
// a top-level window. It reads the focus events of that window on a connection of its own to the X
// server: the framework handles them on its connection, and looks where the focus is only as it
// handles each; when it reads both the gain of the focus it asked for and the loss that follows
// before it looks, it hears neither, and believes it holds the keyboard while another window does.
// Each time the focus comes it says so, each time it leaves the window it says where to, and it can
// ask for the focus back. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class EmbeddedWindowFocusWatch
{
public:
    // Where the focus went as it left the watched window.
    enum class Loss
    {
        // Out of the top-level window the watched one sits in, or to no window.
        toAnotherTopLevel,
        // To a window around the watched one: the top-level itself (a window manager's choice as it
        // gives the top-level the focus) or a frame of the manager's.
        toAWindowAround,
        // To another window inside the same top-level (the host's own), with the pointer over the
        // watched window, or elsewhere.
        toTheHostWithThePointerInTheWindow,
        toTheHostWithThePointerElsewhere
    };

    // Watches the window of the component's peer as it is now; nothing where there is no X server.
    EmbeddedWindowFocusWatch (juce::Component& windowComponent, std::function<void (Loss)> onLoss,
                              std::function<void()> onGain = {});
    ~EmbeddedWindowFocusWatch();

    // Asks the window system to give the watched window the focus (through the framework, which asks
    // with the server's current time, so no earlier request of another program's overrides it).
    void takeTheFocusBack();

private:
    struct Connection;

    juce::Component& component;
    std::function<void (Loss)> tell;
    std::function<void()> tellGain;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedWindowFocusWatch)
};
