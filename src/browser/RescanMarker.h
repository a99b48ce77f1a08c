// The rescan marker ".scan" in the data folder: a job that changes patch files and then the library
// (a collection rename, a legacy conversion, a collection import) leaves it there before its first
// file and takes it away once the library file agrees with the files again. A job that never got
// that far (the process killed, the editor closed mid-way) leaves it behind, and the browser's first
// showing then rescans the folders. Also what the musician is told when the library file could not
// take a change: how the library will come to show it after a restart. Any thread for the marker;
// the jobs call it on their workers. The advice is for the message thread.
#pragma once

#include "patches/QVJuce_UPB_MDL_Manager.h"

#include <juce_core/juce_core.h>

namespace RescanMarker
{
// The marker is getScanMarkerFile() of the folder scheme (nothing without a data folder).
// Leaves the marker (creating the data folder when needed); false when it could not be made.
bool request();
// Takes the marker away.
void withdraw();
// Whether the marker is there.
bool isRequested();

// After a change the library file could not take (the library in memory has it): what brings the
// library file up to date, true for where the changed files are. A file outside the listed folders
// is never listed by a rescan: its folder must join them. Inside them, the next start sees the
// folders changed and rescans by itself: a library file that records them shows the change, and one
// that does not (an earlier version's) is rescanned anyway. `shown` names what the library will then
// show ("the patch", "the mark"). No changed files: a rescan's own library.
juce::String describeCatchUp (const QVJuce_UPB_MDL_Manager& library, const juce::Array<juce::File>& changedFiles,
                              const juce::String& shown);

// The whole warning: "<what was written>, but the library file "…" could not be written: <why>.
// The browser shows <shown> until the program closes; the library file does not.\n<catch-up>".
juce::String describeLibraryFileBehind (const QVJuce_UPB_MDL_Manager& library, const juce::String& written,
                                        const juce::Array<juce::File>& changedFiles, const juce::String& shown);
} // namespace RescanMarker
