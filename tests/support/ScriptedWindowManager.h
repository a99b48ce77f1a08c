// A window manager of the test's own on the display, as small as a test needs, that counts what the
// program's windows ask of it: it takes every top-level window's map and configure requests (the
// X server hands them to it, not to the screen), places each window without a frame where it asks
// to be, except as the rules set here say, as the window managers they stand for do:
// - fluxbox: a window asked within 18 pixels of the screen's top edge with static gravity goes to
//   the screen's corner (fluxbox counts its title bar above such a window even where it draws none);
// - icewm: a window's request to be moved is answered with the window pulled above the taskbar's
//   strip at the bottom, while a move of the manager's own (a drag with Alt) may leave it over the
//   strip;
// - twm and kwin: every window goes into a frame of the manager's (here with a title bar of a given
//   height above it, or none), whose corner goes where the window asks for its own unless the
//   window's gravity is static;
// - kwin: the frame is first one pixel at the screen's corner with the window in it where it asked
//   to be, and is shown so; the manager places it later (here when the test says so).
// - openbox, metacity, xfwm4 (click to focus): a press in a window gives that window the focus
//   before the window hears the press, and a window's request to be made active (the framework's
//   `toFront`) gives it the focus;
// - openbox: on every press, also in a window that has the focus, the window is given the focus
//   again and, where it takes the focus itself (WM_TAKE_FOCUS among its WM_PROTOCOLS), is asked to
//   take it with the press's time: a host's window then puts the focus on a window of its own.
// Requests to move or resize a window may also wait until the test lets them be answered.
// Windows may also be switched with the keyboard, as the managers' Alt+Tab does (below).
// A manager stopped or still starting answers late: every request to show, move, resize or raise a
// window may wait, and be answered one at a time when the test says so; a manager may also show a
// frame of one pixel at its corner and grow it there later, which the window itself does not hear of.
// Its events are handled on the message loop (the test's thread). Uses its own connection to the
// server and its own copy of the X functions, apart from the framework's. Needs the framework's
// X11 declarations (JUCE_GUI_BASICS_INCLUDE_XHEADERS), included after the test framework.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <dlfcn.h>
#include <map>
#include <optional>
#include <vector>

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
        // The height of the title bar of the frame every window is put into; none without a frame.
        std::optional<int> frameTitleBarHeight;
        // Each frame is shown at the screen's corner, one pixel large, and placed at placeFrames().
        bool placesFramesWhenTold = false;
        // Requests to move or resize a shown window wait for answerHeldRequests().
        bool holdsRequests = false;
        // A press in a window gives it the focus first; a request to be made active gives it too.
        bool givesTheFocusOnPress = false;
        // With givesTheFocusOnPress: a window that takes the focus itself is asked to, on every press.
        bool asksTheWindowToTakeTheFocus = false;

        // Answering late:
        // Every request to show, move, resize or raise a window waits for answerOneLateRequest().
        bool answersOneAtATime = false;
        // With placesFramesWhenTold: each frame is shown one pixel large at the corner it goes to, and
        // placeFrames() grows it there around the window, which moves nowhere and is told nothing.
        bool growsFramesInPlace = false;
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
        protocolsAtom = internAtom (display, "WM_PROTOCOLS", False);
        takeFocusAtom = internAtom (display, "WM_TAKE_FOCUS", False);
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

    // A manager that raises a window pressed at once and gives it the focus a moment later
    // (givesTheFocusOnPress): the next press raises its window alone and waits, held, for
    // giveTheFocusForTheHeldPress().
    void raiseAloneOnTheNextPress() noexcept { raisesAloneOnTheNextPress = true; }
    bool holdsAPress() const noexcept { return heldPress.has_value(); }
    void giveTheFocusForTheHeldPress()
    {
        if (!heldPress.has_value())
            return;
        const auto press = *heldPress;
        heldPress.reset();
        setInputFocus (display, press.window, RevertToParent, press.time);
        allowEvents (display, ReplayPointer, press.time);
        handleEvents();
    }

    // Places every frame still at the screen's corner where its window asked to be, with the window in
    // it, and answers the requests its window sent meanwhile.
    void placeFrames()
    {
        for (auto& [window, state] : managed)
            if (state.frame != 0 && !state.framePlaced)
            {
                state.framePlaced = true;
                int x = 0, y = 0;
                unsigned int width = 0, height = 0;
                if (!geometryOf (window, x, y, width, height))
                    continue;
                if (rules.growsFramesInPlace)
                    moveResize (display, state.frame, state.frameCorner.x, state.frameCorner.y, width,
                                height + static_cast<unsigned int> (*rules.frameTitleBarHeight));
                else
                    frameWindowAt (window, state, state.frameCorner, width, height);
            }
        answerHeldRequests();
    }

    // Answers the requests held so far, in the order they came.
    void answerHeldRequests()
    {
        auto requests = std::move (held);
        held.clear();
        for (const auto& request : requests)
            answer (request);
        handleEvents();
    }

    // How many requests wait for an answer.
    size_t heldRequests() const noexcept { return held.size(); }

    // Answering late:
    // Answers the oldest request that waits (answersOneAtATime), and handles what it sets off; false
    // where none waits.
    bool answerOneLateRequest()
    {
        handleEvents();
        if (late.empty())
            return false;
        const auto request = late.front();
        late.erase (late.begin());
        if (request.type == MapRequest)
            show (request.xmaprequest.window);
        else
            configure (request.xconfigurerequest);
        handleEvents();
        return true;
    }

    // The manager resizes the window itself, in its frame where it has one, and tells it so.
    void resizeWindow (unsigned long window, juce::Point<int> size)
    {
        auto& state = managed[window];
        const auto width = static_cast<unsigned int> (size.x), height = static_cast<unsigned int> (size.y);
        int x = 0, y = 0;
        unsigned int oldWidth = 0, oldHeight = 0;
        if (state.frame != 0)
            frameWindowAt (window, state, state.frameCorner, width, height);
        else if (geometryOf (window, x, y, oldWidth, oldHeight))
            moveResize (display, window, x, y, width, height);
        handleEvents();
    }

    // Switching windows with the keyboard (Alt+Tab): the chosen window is given the focus and raised.
    // xfwm4's switcher (`grabbing`) grabs the keyboard first: the window holding the focus hears it
    // leave for the grab (mode NotifyGrab) while the server's focus stays with it. As the keys are
    // let go the switcher lets go of the keyboard (the window hears the focus come back, mode
    // NotifyUngrab), and only then gives the chosen window the focus: all of it before the program
    // reads any of it. It raises the frame around the chosen window, which the window does not hear
    // of: this manager, framing nothing here, leaves the windows' stacking as it is.
    void switchWindowsWithTheKeyboard (unsigned long window, bool grabbing)
    {
        if (grabbing)
        {
            grabKeyboard (display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
            ungrabKeyboard (display, CurrentTime);
        }
        setInputFocus (display, window, RevertToParent, CurrentTime);
        if (!grabbing)
            raiseWindow (display, window);
        sync (display, False);
        handleEvents();
    }

    // Whether another client than the manager listens to the changes of the frame around the window.
    bool isFrameWatched (unsigned long window) const
    {
        const auto found = managed.find (window);
        XWindowAttributes attributes{};
        return found != managed.end() && found->second.frame != 0 &&
               getWindowAttributes (display, found->second.frame, &attributes) != 0 &&
               (attributes.all_event_masks & StructureNotifyMask) != 0;
    }

    // Covers the whole screen with a window of another program (none false), or takes it away: what
    // lies under it is not drawn, and its windows hear of nothing shown.
    void coverTheScreen (bool covered)
    {
        if (covered && cover == 0)
        {
            cover = createSimpleWindow (display, root, 0, 0, static_cast<unsigned int> (screenArea.getWidth()),
                                        static_cast<unsigned int> (screenArea.getHeight()), 0, 0, 0);
            mapWindow (display, cover);
            raiseWindow (display, cover);
        }
        else if (!covered && cover != 0)
        {
            destroyWindow (display, cover);
            cover = 0;
        }
        sync (display, False);
    }

private:
    struct Managed
    {
        bool shown = false;
        int requestsSinceShown = 0;
        // The manager's frame around the window, and where its corner goes.
        ::Window frame = 0;
        bool framePlaced = false;
        juce::Point<int> frameCorner;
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
                if (rules.answersOneAtATime && (event.type == MapRequest || event.type == ConfigureRequest))
                    late.push_back (event);
                else if (event.type == MapRequest)
                    show (event.xmaprequest.window);
                else if (event.type == ConfigureRequest)
                    configure (event.xconfigurerequest);
                else if (event.type == DestroyNotify)
                    forget (event.xdestroywindow.window);
                else if (event.type == ButtonPress)
                    focusPressed (event.xbutton);
                else if (event.type == ClientMessage && event.xclient.message_type == activeWindowAtom)
                    activate (event.xclient.window, static_cast<unsigned long> (event.xclient.data.l[1]));
            }
            sync (display, False);
        } while (pending (display) > 0);
    }

    void show (::Window window)
    {
        auto& state = managed[window];
        if (rules.frameTitleBarHeight.has_value() && state.frame == 0)
        {
            frame (window, state);
            state.shown = true;
            return;
        }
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

    // Puts the window into a frame of the manager's: where it asks to be, or first at the screen's corner.
    void frame (::Window window, Managed& state)
    {
        int x = 0, y = 0;
        unsigned int width = 0, height = 0;
        if (!geometryOf (window, x, y, width, height))
            return;
        const auto title = *rules.frameTitleBarHeight;
        state.frameCorner = {x, hasStaticGravity (window) ? y - title : y};
        state.framePlaced = !rules.placesFramesWhenTold;
        const auto corner = state.framePlaced || rules.growsFramesInPlace ? state.frameCorner : juce::Point<int>();
        state.frame = createSimpleWindow (display, root, corner.x, corner.y, state.framePlaced ? width : 1,
                                          state.framePlaced ? height + static_cast<unsigned int> (title) : 1, 0, 0, 0);
        // The window's own requests come to the manager from inside the frame too.
        selectInput (display, state.frame, SubstructureRedirectMask | SubstructureNotifyMask);
        addToSaveSet (display, window);
        // Before the frame is placed the window stays where it asked to be on the screen.
        const auto inFrame = state.framePlaced || rules.growsFramesInPlace
                                 ? juce::Point<int> (0, title)
                                 : state.frameCorner + juce::Point<int> (0, title);
        reparentWindow (display, window, state.frame, inFrame.x, inFrame.y);
        mapWindow (display, state.frame);
        mapWindow (display, window);
        if (state.framePlaced)
            tellWhereItIs (window, state.frameCorner + juce::Point<int> (0, title), width, height);
    }

    void frameWindowAt (::Window window, Managed& state, juce::Point<int> corner, unsigned int width,
                        unsigned int height)
    {
        const auto title = *rules.frameTitleBarHeight;
        state.frameCorner = corner;
        moveResize (display, state.frame, corner.x, corner.y, width, height + static_cast<unsigned int> (title));
        moveResize (display, window, 0, title, width, height);
        tellWhereItIs (window, corner + juce::Point<int> (0, title), width, height);
    }

    // As a manager must when it moves a window in its frame: the window hears where it is on the screen.
    void tellWhereItIs (::Window window, juce::Point<int> position, unsigned int width, unsigned int height)
    {
        XEvent event{};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.event = window;
        event.xconfigure.window = window;
        event.xconfigure.x = position.x;
        event.xconfigure.y = position.y;
        event.xconfigure.width = static_cast<int> (width);
        event.xconfigure.height = static_cast<int> (height);
        sendEvent (display, window, False, StructureNotifyMask, &event);
    }

    void forget (::Window window)
    {
        const auto found = managed.find (window);
        if (found == managed.end())
            return;
        if (found->second.frame != 0)
            destroyWindow (display, found->second.frame);
        managed.erase (found);
    }

    // The press waits (the grab froze the pointer) until the window has the focus, then goes on to
    // the window.
    void focusPressed (const XButtonEvent& press)
    {
        lastPressTime = press.time;
        if (raisesAloneOnTheNextPress)
        {
            raisesAloneOnTheNextPress = false;
            heldPress = press;
            raiseWindow (display, press.window);
            return;
        }
        setInputFocus (display, press.window, RevertToParent, press.time);
        if (rules.asksTheWindowToTakeTheFocus && takesTheFocusItself (press.window))
        {
            XEvent offer{};
            offer.xclient.type = ClientMessage;
            offer.xclient.window = press.window;
            offer.xclient.message_type = protocolsAtom;
            offer.xclient.format = 32;
            offer.xclient.data.l[0] = static_cast<long> (takeFocusAtom);
            offer.xclient.data.l[1] = static_cast<long> (press.time);
            sendEvent (display, press.window, False, NoEventMask, &offer);
        }
        raiseWindow (display, press.window);
        allowEvents (display, ReplayPointer, press.time);
    }

    bool takesTheFocusItself (::Window window) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        const auto read = getWindowProperty (display, window, protocolsAtom, 0, 32, False, XA_ATOM, &type, &format,
                                             &count, &left, &data);
        bool takes = false;
        if (read == Success && data != nullptr && format == 32)
        {
            const auto* protocols = reinterpret_cast<const Atom*> (data);
            takes = std::find (protocols, protocols + count, takeFocusAtom) != protocols + count;
        }
        if (data != nullptr)
            xFree (data);
        return takes;
    }

    // With the request's time, or where it has none, the time of the last press the manager handled:
    // a request handled late never takes the focus from a window pressed after it was sent.
    void activate (::Window window, unsigned long time)
    {
        const auto found = managed.find (window);
        if (found == managed.end())
            return;
        ++found->second.requestsToBeActive;
        if (!rules.givesTheFocusOnPress)
            return;
        setInputFocus (display, window, RevertToParent, time != CurrentTime ? time : lastPressTime);
        raiseWindow (display, window);
    }

    void configure (const XConfigureRequestEvent& request)
    {
        auto& state = managed[request.window];
        if (state.shown)
            ++state.requestsSinceShown;
        if ((state.frame != 0 && !state.framePlaced) || (rules.holdsRequests && state.shown))
        {
            held.push_back (request);
            return;
        }
        answer (request);
    }

    void answer (const XConfigureRequestEvent& request)
    {
        auto& state = managed[request.window];
        int x = 0, y = 0;
        unsigned int width = 0, height = 0;
        if (!geometryOf (request.window, x, y, width, height))
            return;
        if (request.value_mask & CWWidth)
            width = static_cast<unsigned int> (request.width);
        if (request.value_mask & CWHeight)
            height = static_cast<unsigned int> (request.height);
        if (state.frame != 0)
        {
            // Asked for by the window's corner: the frame's goes there, unless the gravity is static.
            auto corner = state.frameCorner;
            const auto title = hasStaticGravity (request.window) ? *rules.frameTitleBarHeight : 0;
            if (request.value_mask & CWX)
                corner.x = request.x;
            if (request.value_mask & CWY)
                corner.y = request.y - title;
            frameWindowAt (request.window, state, corner, width, height);
            return;
        }
        if (request.value_mask & CWX)
            x = request.x;
        if (request.value_mask & CWY)
            y = request.y;
        if (state.shown && rules.taskbarHeight > 0)
            y = std::min (y, screen().getHeight() - rules.taskbarHeight - static_cast<int> (height));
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
               bindOne (setErrorHandler, "XSetErrorHandler") && bindOne (createSimpleWindow, "XCreateSimpleWindow") &&
               bindOne (destroyWindow, "XDestroyWindow") && bindOne (reparentWindow, "XReparentWindow") &&
               bindOne (addToSaveSet, "XAddToSaveSet") && bindOne (sendEvent, "XSendEvent") &&
               bindOne (grabButton, "XGrabButton") && bindOne (allowEvents, "XAllowEvents") &&
               bindOne (setInputFocus, "XSetInputFocus") && bindOne (raiseWindow, "XRaiseWindow") &&
               bindOne (internAtom, "XInternAtom") && bindOne (getWindowAttributes, "XGetWindowAttributes") &&
               bindOne (grabKeyboard, "XGrabKeyboard") && bindOne (ungrabKeyboard, "XUngrabKeyboard");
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
    ::Window (*createSimpleWindow) (::Display*, ::Window, int, int, unsigned int, unsigned int, unsigned int,
                                    unsigned long, unsigned long) = nullptr;
    int (*destroyWindow) (::Display*, ::Window) = nullptr;
    int (*reparentWindow) (::Display*, ::Window, ::Window, int, int) = nullptr;
    int (*addToSaveSet) (::Display*, ::Window) = nullptr;
    Status (*sendEvent) (::Display*, ::Window, Bool, long, XEvent*) = nullptr;

    int (*grabButton) (::Display*, unsigned int, unsigned int, ::Window, Bool, unsigned int, int, int, ::Window,
                       ::Cursor) = nullptr;
    int (*allowEvents) (::Display*, int, ::Time) = nullptr;
    int (*setInputFocus) (::Display*, ::Window, int, ::Time) = nullptr;
    int (*raiseWindow) (::Display*, ::Window) = nullptr;
    Atom (*internAtom) (::Display*, const char*, Bool) = nullptr;
    Atom activeWindowAtom = 0, protocolsAtom = 0, takeFocusAtom = 0;
    Status (*getWindowAttributes) (::Display*, ::Window, XWindowAttributes*) = nullptr;
    int (*grabKeyboard) (::Display*, ::Window, Bool, int, int, ::Time) = nullptr;
    int (*ungrabKeyboard) (::Display*, ::Time) = nullptr;

    Rules rules;
    void* x11 = nullptr;
    ::Display* display = nullptr;
    ::Window root = 0;
    juce::Rectangle<int> screenArea;
    ErrorHandler previousHandler = nullptr;
    static inline bool refused = false;
    bool running = false;
    std::map<unsigned long, Managed> managed;
    std::vector<XConfigureRequestEvent> held;
    // Answering late: the requests that wait, oldest first, and the window covering the screen.
    std::vector<XEvent> late;
    ::Window cover = 0;
    // Raising a window pressed before giving it the focus.
    bool raisesAloneOnTheNextPress = false;
    std::optional<XButtonEvent> heldPress;
    unsigned long lastPressTime = CurrentTime;
};
} // namespace vorda::test
