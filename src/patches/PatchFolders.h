// How the library finds patch files in its folders and decides whether a file belongs to them:
// a recursive listing that matches the wildcard without regard to case (as the Windows builds do),
// leaves out hidden entries (a leading dot) and never loops through symbolic-link cycles; and a
// containment test on real paths, so a link cannot smuggle a file outside into a folder. Any
// thread (the scan runs on the browser's worker).
#pragma once

#include "patches/FolderStamps.h"

#include <juce_core/juce_core.h>

namespace PatchFolders
{
// True when the file name matches one of the ";"-separated patterns, ignoring case.
bool matchesWildcard (const juce::String& fileName, const juce::String& wildcard);

// Every matching, non-hidden file below the folder, in a stable order: each folder's entries by
// name, a subfolder's files where the subfolder stands. A folder reached a second time (a link
// back up the tree) is not entered again. Empty when the folder does not exist. Each folder entered
// (or the folder itself, missing) is recorded with its time and entries in `stamps` when given; a
// folder listed while a write of this process went on in it is recorded with its entries unknown,
// and the listing answers for the writes that ended before it (OwnFolderWrites).
juce::Array<juce::File> listPatchFiles (const juce::File& folder, const juce::String& wildcard,
                                        FolderStamps* stamps = nullptr);

// Every folder listPatchFiles would walk below the folders, recorded with its time and entries as
// it would record them, but leaving this process's notes of its writes alone: a start's look, which
// lists folders and opens no file.
FolderStamps lookAtFolders (const juce::Array<juce::File>& folders);

// True when the file lies somewhere below the folder once both are resolved to real paths
// (links followed, "." and ".." gone). False when either does not exist.
bool isInsideFolder (const juce::File& file, const juce::File& folder);

// Folders resolved to their real paths once, for testing many files against all of them: each file
// is then resolved once, not once for every folder. Resolve again for a later round of tests, as a
// folder may have been made or moved meanwhile.
class ResolvedFolders
{
public:
    explicit ResolvedFolders (const juce::Array<juce::File>& folders);

    // isInsideFolder for any of the folders.
    bool contain (const juce::File& file) const;

private:
    juce::StringArray prefixes; // each real path with a trailing "/"
};

// How many folders ResolvedFolders has resolved in this process so far: a round of tests over many
// files resolves each folder once, never once for every file.
juce::int64 countFolderResolutions() noexcept;
} // namespace PatchFolders
