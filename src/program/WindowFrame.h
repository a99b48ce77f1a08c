// Where the window system places a top-level window. Under a reparenting window manager our window
// lies inside the manager's frame (title bar, borders), and a position asked of the window system
// places that frame: the position to keep is the frame's, not the one the framework reports for
// our window. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tavrin
{
// The screen position of the frame's inside corner around the component's native window (the
// window's own position where no window manager frames it), asked of the window system now;
// nothing without a native window or a window system.
std::optional<juce::Point<int>> getFramePosition (juce::Component& topLevel);
} // namespace tavrin
