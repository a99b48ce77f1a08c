// Where the window system's focus is, seen from the top-level window a component is shown in: the
// program's own window in the standalone program, the host's window around the editor in a host.
// The focus may move inside that top-level (to a window of the host's, around or beside the
// editor's) and stay the musician's focus on this window; out of it, another window is in front.
// X11 through the framework's connection; an error of these requests (a window gone meanwhile) never
// reaches the process's error handler. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// True where the window system's focus is on a window outside the top-level window the component is
// shown in (another program's, another window of this process), or on no window at all. False while
// it is inside that top-level, while it follows the pointer (the pointer may be over this window),
// and where the component is on no screen.
bool hasTheFocusLeftTheTopLevelOf (const juce::Component& component);
