// A host's window for a plug-in's editor, as small as a test needs: a top-level window of the test's
// own (not the framework's), which the editor's window is put inside as a VST3 host does, with a
// strip of its own above it and a focus window of its own (a GTK window's, as Ardour's plug-in
// window has). It takes the focus itself: asked to take it (WM_TAKE_FOCUS, which a window manager
// that focuses the window on every press sends), it puts the focus on its focus window, at once or
// when the test says so (an answer that comes after the editor has taken the focus for the press).
// It answers with the server's current time: a host answering with the press's time in the same
// millisecond as the editor's own request (the server's clock counts milliseconds) takes the focus
// the same way, and the current time makes that sure. It counts the keys that reach its focus window.
// Its events are handled on the message loop (the test's thread). Uses its own connection to the
// server and its own copy of the X functions, apart from the framework's. Needs the framework's X11
// declarations (JUCE_GUI_BASICS_INCLUDE_XHEADERS), included after the test framework.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace vorda::test
{
class StandInHostWindow
{
public:
    // The window at `place` on the screen; the editor goes `stripHeight` pixels below its top.
    StandInHostWindow (juce::Rectangle<int> place, int stripHeight) : strip (stripHeight)
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY);
        if (x11 == nullptr || !bind())
            return;
        display = openDisplay (nullptr);
        if (display == nullptr)
            return;
        const auto root = defaultRootWindow (display);
        topLevel =
            createSimpleWindow (display, root, place.getX(), place.getY(), static_cast<unsigned int> (place.getWidth()),
                                static_cast<unsigned int> (place.getHeight()), 0, 0, 0x404040);
        if (auto* hints = allocWMHints())
        {
            hints->flags = InputHint;
            hints->input = True;
            setWMHints (display, topLevel, hints);
            xFree (hints);
        }
        protocolsAtom = internAtom (display, "WM_PROTOCOLS", False);
        takeFocusAtom = internAtom (display, "WM_TAKE_FOCUS", False);
        auto protocols = takeFocusAtom;
        changeProperty (display, topLevel, protocolsAtom, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*> (&protocols), 1);
        focus = createSimpleWindow (display, topLevel, 0, 0, 1, 1, 0, 0, 0);
        selectInput (display, focus, KeyPressMask);
        mapWindow (display, focus);
        mapWindow (display, topLevel);
        sync (display, False);
        juce::LinuxEventLoop::registerFdCallback (connectionNumber (display), [this] (int) { handleEvents(); });
    }

    ~StandInHostWindow()
    {
        if (display != nullptr)
        {
            juce::LinuxEventLoop::unregisterFdCallback (connectionNumber (display));
            destroyWindow (display, topLevel);
            closeDisplay (display);
        }
        if (x11 != nullptr)
            dlclose (x11);
    }

    bool isOpen() const noexcept { return topLevel != 0; }
    unsigned long window() const noexcept { return topLevel; }
    unsigned long focusWindow() const noexcept { return focus; }
    int stripHeight() const noexcept { return strip; }

    // Whether it answers a request to take the focus as it comes, or when answerHeldRequests() says.
    void answerAtOnce (bool atOnce) { answersAtOnce = atOnce; }

    // How many requests to take the focus it has heard (those the server has sent by now among them).
    int requestsHeard()
    {
        handleEvents();
        return heard;
    }

    // Puts the focus on its focus window for the requests held; returns once the server has done it.
    void answerHeldRequests()
    {
        handleEvents();
        if (held == 0)
            return;
        held = 0;
        takeTheFocus();
    }

    // Lets the requests held go unanswered, as a host does that leaves the focus where it is.
    void forgetHeldRequests()
    {
        handleEvents();
        held = 0;
    }

    // How many key presses have reached its focus window (those the server has sent by now among them).
    int keysReachingItsFocusWindow()
    {
        handleEvents();
        return keys;
    }

    StandInHostWindow (const StandInHostWindow&) = delete;
    StandInHostWindow& operator= (const StandInHostWindow&) = delete;

private:
    // X11's KeyPress, whose name the framework's headers take back for its own class.
    static constexpr int keyPressEvent = 2;

    void handleEvents()
    {
        while (pending (display) > 0)
        {
            XEvent event{};
            nextEvent (display, &event);
            if (event.type == keyPressEvent && event.xkey.window == focus)
                ++keys;
            else if (event.type == ClientMessage && event.xclient.message_type == protocolsAtom &&
                     static_cast<Atom> (event.xclient.data.l[0]) == takeFocusAtom)
            {
                ++heard;
                if (answersAtOnce)
                    takeTheFocus();
                else
                    ++held;
            }
        }
    }

    void takeTheFocus()
    {
        setInputFocus (display, focus, RevertToParent, CurrentTime);
        sync (display, False);
    }

    template <typename Function> bool bindOne (Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (dlsym (x11, name));
        return function != nullptr;
    }

    bool bind()
    {
        return bindOne (openDisplay, "XOpenDisplay") && bindOne (closeDisplay, "XCloseDisplay") &&
               bindOne (defaultRootWindow, "XDefaultRootWindow") &&
               bindOne (createSimpleWindow, "XCreateSimpleWindow") && bindOne (destroyWindow, "XDestroyWindow") &&
               bindOne (mapWindow, "XMapWindow") && bindOne (selectInput, "XSelectInput") && bindOne (sync, "XSync") &&
               bindOne (pending, "XPending") && bindOne (nextEvent, "XNextEvent") &&
               bindOne (connectionNumber, "XConnectionNumber") && bindOne (internAtom, "XInternAtom") &&
               bindOne (changeProperty, "XChangeProperty") && bindOne (allocWMHints, "XAllocWMHints") &&
               bindOne (setWMHints, "XSetWMHints") && bindOne (xFree, "XFree") &&
               bindOne (setInputFocus, "XSetInputFocus");
    }

    ::Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (::Display*) = nullptr;
    ::Window (*defaultRootWindow) (::Display*) = nullptr;
    ::Window (*createSimpleWindow) (::Display*, ::Window, int, int, unsigned int, unsigned int, unsigned int,
                                    unsigned long, unsigned long) = nullptr;
    int (*destroyWindow) (::Display*, ::Window) = nullptr;
    int (*mapWindow) (::Display*, ::Window) = nullptr;
    int (*selectInput) (::Display*, ::Window, long) = nullptr;
    int (*sync) (::Display*, Bool) = nullptr;
    int (*pending) (::Display*) = nullptr;
    int (*nextEvent) (::Display*, XEvent*) = nullptr;
    int (*connectionNumber) (::Display*) = nullptr;
    Atom (*internAtom) (::Display*, const char*, Bool) = nullptr;
    int (*changeProperty) (::Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
    XWMHints* (*allocWMHints)() = nullptr;
    int (*setWMHints) (::Display*, ::Window, XWMHints*) = nullptr;
    int (*xFree) (void*) = nullptr;
    int (*setInputFocus) (::Display*, ::Window, int, ::Time) = nullptr;

    int strip = 0;
    void* x11 = nullptr;
    ::Display* display = nullptr;
    ::Window topLevel = 0, focus = 0;
    Atom protocolsAtom = 0, takeFocusAtom = 0;
    bool answersAtOnce = true;
    int heard = 0, held = 0, keys = 0;
};
} // namespace vorda::test
