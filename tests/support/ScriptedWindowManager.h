// A window manager of the test's own on the display, as small as a test needs, that counts what the
// program's windows ask of it: it takes every top-level window's map and configure requests (the
// X server hands them to it, not to the screen), places each window without a frame where it asks
// to be, except as the rules set here say, as the window managers they stand for do:
// - fluxbox: a window asked within 18 pixels of the screen's top edge with static gravity goes to
//   the screen's corner (fluxbox counts its title bar above such a window even where it draws none);
// - icewm: a window's request to be moved is answered with the window pulled above the taskbar's
//   strip at the bottom, while a move of the manager's own (a drag with Alt) may leave it over the
//   strip.
// - openbox, metacity, xfwm4 (click to focus): a press in a window gives that window the focus
//   before the window hears the press, and a window's request to be made active (the framework's
//   `toFront`) gives it the focus.
// Its events are handled on the message loop (the test's thread). Uses its own connection to the
// server and its own copy of the X functions, apart from the framework's. Needs the framework's
// X11 declarations (JUCE_GUI_BASICS_INCLUDE_XHEADERS), included after the test framework.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <map>

namespace vorda::test
{
class ScriptedWindowManager
{
public:
    struct Rules
    {
        bool placesStaticGravityNearTheTopInTheCorner = false;
        // The height of a taskbar at the bottom of the screen that requests to move are kept above; 0
        // for none.
        int taskbarHeight = 0;
        bool givesTheFocusOnPress = false;
    };

    explicit ScriptedWindowManager (Rules rulesToFollow) : rules (rulesToFollow)
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY);
        if (x11 == nullptr || !bind())
            return;
        display = openDisplay (nullptr);
        if (display == nullptr)
            return;
        root = defaultRootWindow (display);
        int x = 0, y = 0;
        unsigned int width = 0, height = 0;
        if (geometryOf (root, x, y, width, height))
            screenArea = {static_cast<int> (width), static_cast<int> (height)};
        // Only one client may take the root window's requests: this fails where a manager runs.
        previousHandler = setErrorHandler (noteRefusal);
        refused = false;
        selectInput (display, root, SubstructureRedirectMask | SubstructureNotifyMask);
        sync (display, False);
        setErrorHandler (previousHandler);
        if (refused)
            return;
        activeWindowAtom = internAtom (display, "_NET_ACTIVE_WINDOW", False);
        running = true;
        juce::LinuxEventLoop::registerFdCallback (connectionNumber (display), [this] (int) { handleEvents(); });
    }

    ~ScriptedWindowManager()
    {
        if (display != nullptr)
        {
            if (running)
                juce::LinuxEventLoop::unregisterFdCallback (connectionNumber (display));
            closeDisplay (display);
        }
        if (x11 != nullptr)
            dlclose (x11);
    }

    // False where it could not take the display's windows (no display, or another manager there).
    bool isRunning() const noexcept { return running; }

    // How many requests to move or resize the window has sent since the manager showed it.
    int requestsSinceShown (unsigned long window) const
    {
        const auto found = managed.find (window);
        return found != managed.end() ? found->second.requestsSinceShown : 0;
    }

    // How many times the window has asked to be made the active window (the framework's `toFront`).
    int requestsToBeActive (unsigned long window) const
    {
        const auto found = managed.find (window);
        return found != managed.end() ? found->second.requestsToBeActive : 0;
    }

    bool hasShown (unsigned long window) const
    {
        const auto found = managed.find (window);
        return found != managed.end() && found->second.shown;
    }

    // The manager moves the window itself, as a drag of the user's with the manager's own key does.
    void moveWindow (unsigned long window, juce::Point<int> position)
    {
        int x = 0, y = 0;
        unsigned int width = 0, height = 0;
        if (geometryOf (window, x, y, width, height))
            moveResize (display, window, position.x, position.y, width, height);
        handleEvents();
    }

    // Handles what the server has sent the manager by now (a press it holds until the pressed window
    // has the focus), without waiting for the message loop to come to it.
    void handlePendingEvents()
    {
        if (running)
            handleEvents();
    }

    juce::Rectangle<int> screen() const noexcept { return screenArea; }

private:
    struct Managed
    {
        bool shown = false;
        int requestsSinceShown = 0;
        int requestsToBeActive = 0;
    };

    // Every event there is, also those that the manager's own round trips have read meanwhile (they
    // wait in the library's queue and no longer wake the message loop).
    void handleEvents()
    {
        do
        {
            while (pending (display) > 0)
            {
                XEvent event{};
                nextEvent (display, &event);
                if (event.type == MapRequest)
                    show (event.xmaprequest.window);
                else if (event.type == ConfigureRequest)
                    configure (event.xconfigurerequest);
                else if (event.type == ButtonPress)
                    focusPressed (event.xbutton);
                else if (event.type == ClientMessage && event.xclient.message_type == activeWindowAtom)
                    activate (event.xclient.window);
            }
            sync (display, False);
        } while (pending (display) > 0);
    }

    void show (::Window window)
    {
        auto& state = managed[window];
        if (rules.placesStaticGravityNearTheTopInTheCorner && hasStaticGravity (window))
        {
            int x = 0, y = 0;
            unsigned int width = 0, height = 0;
            if (geometryOf (window, x, y, width, height) && y >= 0 && y < 18)
                moveResize (display, window, 0, 0, width, height);
        }
        if (rules.givesTheFocusOnPress)
            grabButton (display, AnyButton, AnyModifier, window, False, ButtonPressMask, GrabModeSync, GrabModeAsync,
                        None, None);
        mapWindow (display, window);
        state.shown = true;
    }

    // The press waits (the grab froze the pointer) until the window has the focus, then goes on to
    // the window.
    void focusPressed (const XButtonEvent& press)
    {
        setInputFocus (display, press.window, RevertToParent, press.time);
        raiseWindow (display, press.window);
        allowEvents (display, ReplayPointer, press.time);
    }

    void activate (::Window window)
    {
        const auto found = managed.find (window);
        if (found == managed.end())
            return;
        ++found->second.requestsToBeActive;
        if (!rules.givesTheFocusOnPress)
            return;
        setInputFocus (display, window, RevertToParent, CurrentTime);
        raiseWindow (display, window);
    }

    void configure (const XConfigureRequestEvent& request)
    {
        auto& state = managed[request.window];
        int x = 0, y = 0;
        unsigned int width = 0, height = 0;
        if (!geometryOf (request.window, x, y, width, height))
            return;
        if (request.value_mask & CWX)
            x = request.x;
        if (request.value_mask & CWY)
            y = request.y;
        if (request.value_mask & CWWidth)
            width = static_cast<unsigned int> (request.width);
        if (request.value_mask & CWHeight)
            height = static_cast<unsigned int> (request.height);
        if (state.shown)
        {
            ++state.requestsSinceShown;
            if (rules.taskbarHeight > 0)
                y = std::min (y, screen().getHeight() - rules.taskbarHeight - static_cast<int> (height));
        }
        moveResize (display, request.window, x, y, width, height);
    }

    bool hasStaticGravity (::Window window) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        const auto read = getWindowProperty (display, window, XA_WM_NORMAL_HINTS, 0, 18, False, XA_WM_SIZE_HINTS, &type,
                                             &format, &count, &left, &data);
        bool isStatic = false;
        if (read == Success && data != nullptr && format == 32 && count >= 18)
        {
            const auto* fields = reinterpret_cast<const long*> (data);
            isStatic = (fields[0] & PWinGravity) != 0 && fields[17] == StaticGravity;
        }
        if (data != nullptr)
            xFree (data);
        return isStatic;
    }

    bool geometryOf (::Window window, int& x, int& y, unsigned int& width, unsigned int& height) const
    {
        ::Window rootOfWindow = 0;
        unsigned int border = 0, depth = 0;
        return display != nullptr &&
               getGeometry (display, window, &rootOfWindow, &x, &y, &width, &height, &border, &depth) != 0;
    }

    static int noteRefusal (::Display*, XErrorEvent*)
    {
        refused = true;
        return 0;
    }

    template <typename Function> bool bindOne (Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (dlsym (x11, name));
        return function != nullptr;
    }

    bool bind()
    {
        return bindOne (openDisplay, "XOpenDisplay") && bindOne (closeDisplay, "XCloseDisplay") &&
               bindOne (defaultRootWindow, "XDefaultRootWindow") && bindOne (selectInput, "XSelectInput") &&
               bindOne (sync, "XSync") && bindOne (pending, "XPending") && bindOne (nextEvent, "XNextEvent") &&
               bindOne (mapWindow, "XMapWindow") && bindOne (moveResize, "XMoveResizeWindow") &&
               bindOne (getGeometry, "XGetGeometry") && bindOne (getWindowProperty, "XGetWindowProperty") &&
               bindOne (xFree, "XFree") && bindOne (connectionNumber, "XConnectionNumber") &&
               bindOne (setErrorHandler, "XSetErrorHandler") && bindOne (grabButton, "XGrabButton") &&
               bindOne (allowEvents, "XAllowEvents") && bindOne (setInputFocus, "XSetInputFocus") &&
               bindOne (raiseWindow, "XRaiseWindow") && bindOne (internAtom, "XInternAtom");
    }

    using ErrorHandler = int (*) (::Display*, XErrorEvent*);
    ::Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (::Display*) = nullptr;
    ::Window (*defaultRootWindow) (::Display*) = nullptr;
    int (*selectInput) (::Display*, ::Window, long) = nullptr;
    int (*sync) (::Display*, Bool) = nullptr;
    int (*pending) (::Display*) = nullptr;
    int (*nextEvent) (::Display*, XEvent*) = nullptr;
    int (*mapWindow) (::Display*, ::Window) = nullptr;
    int (*moveResize) (::Display*, ::Window, int, int, unsigned int, unsigned int) = nullptr;
    Status (*getGeometry) (::Display*, ::Drawable, ::Window*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                           unsigned int*) = nullptr;
    int (*getWindowProperty) (::Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**) = nullptr;
    int (*xFree) (void*) = nullptr;
    int (*connectionNumber) (::Display*) = nullptr;
    ErrorHandler (*setErrorHandler) (ErrorHandler) = nullptr;
    int (*grabButton) (::Display*, unsigned int, unsigned int, ::Window, Bool, unsigned int, int, int, ::Window,
                       ::Cursor) = nullptr;
    int (*allowEvents) (::Display*, int, ::Time) = nullptr;
    int (*setInputFocus) (::Display*, ::Window, int, ::Time) = nullptr;
    int (*raiseWindow) (::Display*, ::Window) = nullptr;
    Atom (*internAtom) (::Display*, const char*, Bool) = nullptr;
    Atom activeWindowAtom = 0;

    Rules rules;
    void* x11 = nullptr;
    ::Display* display = nullptr;
    ::Window root = 0;
    juce::Rectangle<int> screenArea;
    ErrorHandler previousHandler = nullptr;
    static inline bool refused = false;
    bool running = false;
    std::map<unsigned long, Managed> managed;
};
} // namespace vorda::test
