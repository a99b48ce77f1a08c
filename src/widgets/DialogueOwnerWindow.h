// The window a file dialogue belongs to, and the dialogue program's window made to belong to it. In
// the standalone program the editor sits in the program's own window; in a host it sits in a window
// of the host's, inside windows the host made for it. A dialogue kept above the window it came from
// cannot be lost behind it. The dialogue program's window is made transient for that window by us,
// whatever the program does with the window it is told (zenity's file dialogue ignores it). X11
// through the framework's connection; an error of these requests (a window gone meanwhile) never
// reaches the process's error handler, which in a host is the host's. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The top-level window the component is shown in: the window among its own and its ancestors that
// the window manager manages (the one carrying WM_STATE), or, where none does (no window manager),
// the one that is a child of the root window. 0 when the component is on no screen.
juce::uint64 findDialogueOwnerWindow (const juce::Component& component);

// Looks for a window of the process that is shown (it carries the process's _NET_WM_PID and is
// mapped) and makes it transient for the owner, unless it is transient for a window already (a
// program told its owner has set it itself). The window found, or 0 while there is none: nothing has
// been changed then and the caller asks again. Only the first window counts: the program's own later
// windows (a question over its dialogue) are transient for that dialogue.
juce::uint64 makeDialogueWindowTransientFor (int processId, juce::uint64 ownerWindow);

// Makes the dialogue's window transient for the owner, written anew whatever it held (a window
// manager that let go of the owner while it was hidden, as openbox does, reads it again), and asks
// for it to be raised: the owner shown again has come up over it.
void keepDialogueWindowAbove (juce::uint64 dialogueWindow, juce::uint64 ownerWindow);

// Whether the component's window can be seen: it and every window around it are mapped (a host
// hides a plug-in's window by unmapping its own window around it). False on no screen.
bool isComponentWindowViewable (const juce::Component& component);
