// Moves files to the desktop's trash the freedesktop.org way, so a file manager can put them back:
// the file goes to $XDG_DATA_HOME/Trash/files and a restore record (original path, deletion time)
// to Trash/info/<name>.trashinfo; both folders are made when missing. The framework's own Linux
// trash gives up without a trash folder and writes no restore record. Message thread (the browser's
// deletes); safe from any thread.
#pragma once

#include <juce_core/juce_core.h>

namespace XdgTrash
{
// $XDG_DATA_HOME/Trash, or an empty File when there is no home folder.
juce::File getTrashFolder();

// Moves one regular file to the trash under a name not yet taken there. Fails, leaving the file
// where it was, when it is missing, a folder, or cannot be moved.
juce::Result moveToTrash (const juce::File& file);
} // namespace XdgTrash
