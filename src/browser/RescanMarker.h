// The rescan marker ".scan" in the data folder: a job that changes patch files and then the library
// (a collection rename, a legacy conversion, a collection import) leaves it there before its first
// file and takes it away once the library file agrees with the files again. A job that never got
// that far (the process killed, the editor closed mid-way) leaves it behind, and the browser's first
// showing then rescans the folders. Any thread; the jobs call it on their workers.
#pragma once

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
} // namespace RescanMarker
