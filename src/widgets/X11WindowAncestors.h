// A window's ancestors in the X server's tree of windows: a plug-in's window inside a host's, a
// window inside a window manager's frame. Include it only from a source compiled with
// JUCE_GUI_BASICS_INCLUDE_XHEADERS: it needs the framework's X11 declarations. Message thread; the
// caller keeps the errors of the requests away (XErrorTrap), since the windows may go at any moment.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
// The window's parent, its parent's parent and so on up to the root window (not included): empty
// for a child of the root; nothing where the window is gone, or where the walk is deeper than any
// host's nesting and any manager's frames.
inline std::optional<std::vector<::Window>> x11WindowAncestors (::Display* display, ::Window window)
{
    constexpr int mostLevels = 32;
    auto* x11 = juce::X11Symbols::getInstance();
    std::vector<::Window> ancestors;
    for (int level = 0; level < mostLevels; ++level)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        const auto read = x11->xQueryTree (display, window, &root, &parent, &children, &count) != 0;
        if (children != nullptr)
            x11->xFree (children);
        if (!read)
            return std::nullopt;
        if (parent == 0 || parent == root)
            return ancestors;
        ancestors.push_back (parent);
        window = parent;
    }
    return std::nullopt;
}
#endif
