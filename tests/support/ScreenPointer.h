// The pointer and the keys as a person uses them: motion, button and key events made by the X server
// itself (its XTEST extension), so they reach the program's windows through the server's queue, in
// the server's order and at the server's pace, as a mouse's and a keyboard's do; and another
// program's window, which the window system's focus can be given to, as a window manager or a host
// gives it. Any one thread at a time; it has its own connection to the server, apart from the
// framework's. The X libraries are opened at run time, as the framework opens them, so no X header's
// macros meet the framework's names.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <dlfcn.h>

namespace vorda::test
{
class ScreenPointer
{
public:
    ScreenPointer()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY);
        xtest = dlopen ("libXtst.so.6", RTLD_LAZY);
        if (x11 == nullptr || xtest == nullptr)
            return;

        openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));
        queryExtension = reinterpret_cast<QueryExtension> (dlsym (xtest, "XTestQueryExtension"));
        fakeMotion = reinterpret_cast<FakeMotion> (dlsym (xtest, "XTestFakeMotionEvent"));
        fakeButton = reinterpret_cast<FakeButton> (dlsym (xtest, "XTestFakeButtonEvent"));
        fakeKey = reinterpret_cast<FakeKey> (dlsym (xtest, "XTestFakeKeyEvent"));
        keysymToKeycode = reinterpret_cast<KeysymToKeycode> (dlsym (x11, "XKeysymToKeycode"));
        defaultRootWindow = reinterpret_cast<DefaultRootWindow> (dlsym (x11, "XDefaultRootWindow"));
        createSimpleWindow = reinterpret_cast<CreateSimpleWindow> (dlsym (x11, "XCreateSimpleWindow"));
        mapWindow = reinterpret_cast<MapWindow> (dlsym (x11, "XMapWindow"));
        setInputFocus = reinterpret_cast<SetInputFocus> (dlsym (x11, "XSetInputFocus"));
        getInputFocus = reinterpret_cast<GetInputFocus> (dlsym (x11, "XGetInputFocus"));
        if (openDisplay == nullptr || closeDisplay == nullptr || sync == nullptr || queryExtension == nullptr ||
            fakeMotion == nullptr || fakeButton == nullptr || fakeKey == nullptr || keysymToKeycode == nullptr ||
            defaultRootWindow == nullptr || createSimpleWindow == nullptr || mapWindow == nullptr ||
            setInputFocus == nullptr || getInputFocus == nullptr)
            return;

        display = openDisplay (nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        usable = display != nullptr && queryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
    }

    ~ScreenPointer()
    {
        if (display != nullptr)
            closeDisplay (display);
        for (auto* library : {xtest, x11})
            if (library != nullptr)
                dlclose (library);
    }

    // False without a server, or on one without the extension.
    bool isUsable() const noexcept { return usable; }

    static constexpr unsigned int leftButton = 1, rightButton = 3;

    // Moves the pointer to a point of the screen (physical pixels) and clicks the left button there,
    // `clicks` times in quick succession (2: a double-click). The server stamps each event with its
    // own time as it takes it; the presses and releases go in one batch, so they are stamped within
    // a moment of each other however slowly this process or the program runs, as a hand's
    // double-click is.
    void clickAt (juce::Point<int> screenPosition, int clicks = 1)
    {
        clickButtonAt (screenPosition, leftButton, clicks);
    }

    // The same with the right button.
    void rightClickAt (juce::Point<int> screenPosition) { clickButtonAt (screenPosition, rightButton, 1); }

    void clickButtonAt (juce::Point<int> screenPosition, unsigned int button, int clicks)
    {
        constexpr unsigned long now = 0;
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, now);
        for (int click = 0; click < clicks; ++click)
        {
            fakeButton (display, button, 1, now);
            fakeButton (display, button, 0, now);
        }
        // Returns once the server has taken them, so the time between two calls is the caller's.
        sync (display, 0);
    }

    // Presses the left button at a point, moves the pointer by `offset` in eight steps and lets go
    // there: a knob's drag.
    void dragFrom (juce::Point<int> screenPosition, juce::Point<int> offset)
    {
        constexpr unsigned long now = 0;
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, now);
        fakeButton (display, leftButton, 1, now);
        for (int step = 1; step <= 8; ++step)
        {
            fakeMotion (display, -1, screenPosition.x + offset.x * step / 8, screenPosition.y + offset.y * step / 8,
                        now);
        }
        fakeButton (display, leftButton, 0, now);
        sync (display, 0);
    }

    // A press held: the left button goes down at a point and stays down, the pointer moves while it is
    // held, and the button comes up where the pointer is. Each returns once the server has taken it.
    void pressAt (juce::Point<int> screenPosition)
    {
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, 0);
        fakeButton (display, 1, 1, 0);
        sync (display, 0);
    }
    void moveTo (juce::Point<int> screenPosition)
    {
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, 0);
        sync (display, 0);
    }
    void release()
    {
        fakeButton (display, 1, 0, 0);
        sync (display, 0);
    }

    // A left click at a point with a key held down through it (0xffe3: the left Control key).
    void clickWithKeyHeld (juce::Point<int> screenPosition, unsigned long keySymbol)
    {
        constexpr unsigned long now = 0;
        const auto key = keysymToKeycode (display, keySymbol);
        fakeKey (display, key, 1, now);
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, now);
        fakeButton (display, leftButton, 1, now);
        fakeButton (display, leftButton, 0, now);
        fakeKey (display, key, 0, now);
        sync (display, 0);
    }
    static constexpr unsigned long controlKey = 0xffe3;

    // Presses and lets go of the keys that type the text: lower-case letters, whose keys are named by
    // the letters themselves.
    void typeLetters (const char* letters)
    {
        constexpr unsigned long now = 0;
        for (const char* letter = letters; *letter != 0; ++letter)
        {
            const auto key = keysymToKeycode (display, static_cast<unsigned long> (*letter));
            fakeKey (display, key, 1, now);
            fakeKey (display, key, 0, now);
        }
        sync (display, 0);
    }

    // Presses and lets go of the key of a key symbol (X11's numbers: 0xff0d Return, 0xff52 Up).
    void pressKey (unsigned long keySymbol)
    {
        constexpr unsigned long now = 0;
        const auto key = keysymToKeycode (display, keySymbol);
        fakeKey (display, key, 1, now);
        fakeKey (display, key, 0, now);
        sync (display, 0);
    }
    static constexpr unsigned long returnKey = 0xff0d, upKey = 0xff52, escapeKey = 0xff1b;

    // Another program's window, shown at the place of the screen: somewhere for the focus to go.
    unsigned long openWindow (juce::Rectangle<int> place)
    {
        const auto window = createSimpleWindow (display, defaultRootWindow (display), place.getX(), place.getY(),
                                                static_cast<unsigned int> (place.getWidth()),
                                                static_cast<unsigned int> (place.getHeight()), 0, 0, 0);
        mapWindow (display, window);
        sync (display, 0);
        return window;
    }

    // Gives the window system's focus to the window, as a window manager does when its window is
    // clicked; returns once the server has done it.
    void giveFocusTo (unsigned long window)
    {
        constexpr int revertToParent = 2;
        constexpr unsigned long now = 0;
        setInputFocus (display, window, revertToParent, now);
        sync (display, 0);
    }

    // The window that has the window system's focus.
    unsigned long focusedWindow()
    {
        unsigned long window = 0;
        int revert = 0;
        getInputFocus (display, &window, &revert);
        return window;
    }

    ScreenPointer (const ScreenPointer&) = delete;
    ScreenPointer& operator= (const ScreenPointer&) = delete;

private:
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*) (void*);
    using Sync = int (*) (void*, int);
    using QueryExtension = int (*) (void*, int*, int*, int*, int*);
    using FakeMotion = int (*) (void*, int, int, int, unsigned long);
    using FakeButton = int (*) (void*, unsigned int, int, unsigned long);
    using FakeKey = int (*) (void*, unsigned int, int, unsigned long);
    using KeysymToKeycode = unsigned char (*) (void*, unsigned long);
    using DefaultRootWindow = unsigned long (*) (void*);
    using CreateSimpleWindow = unsigned long (*) (void*, unsigned long, int, int, unsigned int, unsigned int,
                                                  unsigned int, unsigned long, unsigned long);
    using MapWindow = int (*) (void*, unsigned long);
    using SetInputFocus = int (*) (void*, unsigned long, int, unsigned long);
    using GetInputFocus = int (*) (void*, unsigned long*, int*);

    void* x11 = nullptr;
    void* xtest = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Sync sync = nullptr;
    QueryExtension queryExtension = nullptr;
    FakeMotion fakeMotion = nullptr;
    FakeButton fakeButton = nullptr;
    FakeKey fakeKey = nullptr;
    KeysymToKeycode keysymToKeycode = nullptr;
    DefaultRootWindow defaultRootWindow = nullptr;
    CreateSimpleWindow createSimpleWindow = nullptr;
    MapWindow mapWindow = nullptr;
    SetInputFocus setInputFocus = nullptr;
    GetInputFocus getInputFocus = nullptr;
    void* display = nullptr;
    bool usable = false;
};
} // namespace vorda::test
