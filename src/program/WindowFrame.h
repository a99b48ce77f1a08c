// Where the window system places a top-level window. Under a reparenting window manager our window
// lies inside the manager's frame (title bar, borders). The framework asks for a window's position
// as the corner of the window itself, also for a window that draws its own title bar and so counts
// no frame; a manager that draws a frame around such a window anyway (twm, which reads no request
// to leave the decoration off) takes that position for its frame's corner unless told otherwise,
// and moves the window down by its title bar whenever the framework asks again: at a drag of the
// window's own title bar, and at the first paint after an idle spell, when the framework sends its
// unchanged position once more. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tavrin
{
// From now on every window of this process that draws its own title bar tells the window manager to
// take a position asked for it as the corner of the window itself, wherever the manager puts a frame
// (the window's gravity is static). Once the framework has its display; again is harmless.
void placeOwnTitledWindowsByTheirOwnCorner();

// The screen position of the component's native window's own corner, asked of the window system
// now (the framework's record follows the manager's moves only as their events arrive): the
// position that, asked again, puts the window where it is. Nothing without a native window or a
// window system.
std::optional<juce::Point<int>> getWindowPositionOnScreen (juce::Component& topLevel);
} // namespace tavrin
