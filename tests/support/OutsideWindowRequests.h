// Requests about a window made from outside the program, as a window manager or `xdotool windowsize`
// makes them: a connection of its own to the X server, so the window hears of them through the
// server's events, as it hears of a frame dragged. The X library is opened at run time, as the
// framework opens it, so no X header's macros meet the framework's names. Any one thread at a time.
#pragma once

#include <dlfcn.h>
#include <utility>

namespace vorda::test
{
class OutsideWindowRequests
{
public:
    OutsideWindowRequests()
    {
        x11 = dlopen ("libX11.so.6", RTLD_LAZY);
        if (x11 == nullptr)
            return;
        openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        resizeWindow = reinterpret_cast<ResizeWindow> (dlsym (x11, "XResizeWindow"));
        getGeometry = reinterpret_cast<GetGeometry> (dlsym (x11, "XGetGeometry"));
        sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));
        if (openDisplay != nullptr && closeDisplay != nullptr && resizeWindow != nullptr && getGeometry != nullptr &&
            sync != nullptr)
            display = openDisplay (nullptr);
    }

    ~OutsideWindowRequests()
    {
        if (display != nullptr)
            closeDisplay (display);
        if (x11 != nullptr)
            dlclose (x11);
    }

    bool isUsable() const noexcept { return display != nullptr; }

    // Asks for the window (a native handle, an X window) to take this size, whatever its limits.
    void resize (void* nativeWindow, unsigned int width, unsigned int height)
    {
        resizeWindow (display, reinterpret_cast<unsigned long> (nativeWindow), width, height);
        sync (display, 0);
    }

    // The window's size as the server has it now (the program's own requests may still be on their way).
    std::pair<unsigned int, unsigned int> size (void* nativeWindow)
    {
        unsigned long root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        getGeometry (display, reinterpret_cast<unsigned long> (nativeWindow), &root, &x, &y, &width, &height, &border,
                     &depth);
        return {width, height};
    }

    OutsideWindowRequests (const OutsideWindowRequests&) = delete;
    OutsideWindowRequests& operator= (const OutsideWindowRequests&) = delete;

private:
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*) (void*);
    using ResizeWindow = int (*) (void*, unsigned long, unsigned int, unsigned int);
    using GetGeometry = int (*) (void*, unsigned long, unsigned long*, int*, int*, unsigned int*, unsigned int*,
                                 unsigned int*, unsigned int*);
    using Sync = int (*) (void*, int);

    void* x11 = nullptr;
    void* display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    ResizeWindow resizeWindow = nullptr;
    GetGeometry getGeometry = nullptr;
    Sync sync = nullptr;
};
} // namespace vorda::test
