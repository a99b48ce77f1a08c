// The copy of the legacy patch files a user may make before they are converted: into
// "Vorda Patch Backup" inside a folder the user chooses, each file below the name of the scanned
// folder it came from and its own sub-folders there, so two files of one name never meet, and an
// existing copy is never overwritten (a later one gets " (2)"). A folder that is scanned itself, or
// lies inside a scanned folder, is refused: the next rescan would find the copies as legacy files
// again. Message thread (before the conversion task starts); any thread may call it.
#pragma once

#include <juce_core/juce_core.h>

namespace LegacyBackup
{
inline const juce::String backupFolderName{"Vorda Patch Backup"};
inline const juce::String refusedFolderMessage{"Please choose a location that Vorda is not currently scanning."};

// True when the chosen folder is one of the scanned folders or inside one (empty entries cover
// nothing).
bool isInsideScannedFolder (const juce::File& chosenFolder, const juce::Array<juce::File>& scannedFolders);

// Where the copy of a legacy file goes: <chosen>/Vorda Patch Backup/<scanned folder's name>/<path
// below it>, or <chosen>/Vorda Patch Backup/<file name> for a file outside every scanned folder.
juce::File backupTargetFor (const juce::File& legacyFile, const juce::File& chosenFolder,
                            const juce::Array<juce::File>& scannedFolders);

struct Outcome
{
    juce::Result result = juce::Result::ok(); // failed: the folder was refused, nothing was copied
    int copied = 0;
    juce::StringArray skipped; // files that had gone or could not be copied
};

// Copies each legacy file to its backup target (a free name when that is taken). Files that have
// vanished or cannot be copied are skipped and named.
Outcome backupLegacyPatches (const juce::Array<juce::File>& legacyFiles, const juce::File& chosenFolder,
                             const juce::Array<juce::File>& scannedFolders);

// The question when no file could be copied (the chosen folder cannot be written): the
// conversion waits until the user says to go on without a backup.
juce::String describeFailedBackup (const Outcome& outcome, const juce::File& chosenFolder);
} // namespace LegacyBackup
