// The window a file dialogue belongs to, and the dialogue program's window made to belong to it. In
// the standalone program the editor sits in the program's own window; in a host it sits in a window
// of the host's, inside windows the host made for it. A dialogue kept above the window it came from
// cannot be lost behind it. The dialogue program's window is made transient for that window by us,
// whatever the program does with the window it is told (zenity's file dialogue ignores it). X11
// through the framework's connection; message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The top-level window the component is shown in: the window among its own and its ancestors that
// the window manager manages (the one carrying WM_STATE), or, where none does (no window manager),
// the one that is a child of the root window. 0 when the component is on no screen.
juce::uint64 findDialogueOwnerWindow (const juce::Component& component);

// Looks for a window of the process that is shown (it carries the process's _NET_WM_PID and is
// mapped) and makes it transient for the owner, unless it is transient for a window already (a
// program told its owner has set it itself). True once such a window has been found; until then
// nothing is changed and the caller asks again. Only the first window counts: the program's own
// later windows (a question over its dialogue) are transient for that dialogue.
bool makeDialogueWindowTransientFor (int processId, juce::uint64 ownerWindow);
