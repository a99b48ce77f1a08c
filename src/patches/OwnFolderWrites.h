// What this process knows of its own changes to folders: the writers note every folder a write
// adds, replaces or removes an entry of (and the folders it makes), with the folder's time before
// the write and after it. The library's record of its folders (FolderStamps) takes a folder's new
// time after a change of its own only where every change since the recorded time was this
// process's: a file another program copied in meanwhile, or a sub-folder it made, then still shows
// as a folder changed since the record, and the next start rescans. Any thread; a lock of its own.
#pragma once

#include <juce_core/juce_core.h>

namespace OwnFolderWrites
{
// Held around one write: from before its first step (a folder made, a temporary file created) to
// after its last (the rename, the temporary file removed). Notes the folder written into and every
// folder the write may make, up to the first one that is there (whose time the making changes).
class Scope
{
public:
    explicit Scope (const juce::File& folderWrittenInto);
    ~Scope();

private:
    juce::Array<juce::File> folders;

    JUCE_DECLARE_NON_COPYABLE (Scope)
};

// True when the folder changed since it had the time `recorded` only by this process's writes, and
// has its time `now` from the last of them: the time was recorded between two of them (or before
// the first), no other change came between them (one another program made while no write of ours
// was under way shows as a time other than the one the last write left), and none since. False
// for a folder this process has not written into. The folder's note goes once its writes are done:
// it was answered for.
bool onlyOwnChangesSince (const juce::File& folder, juce::int64 recorded, juce::int64 now);

// The most folders noted at once; past it the notes start again (a folder then reads as changed by
// others, and costs a rescan, never a missed change).
constexpr int mostFoldersNoted = 1024;
} // namespace OwnFolderWrites
