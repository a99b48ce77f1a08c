// What this process knows of its own changes to folders: the writers note every folder a write
// adds, replaces or removes an entry of (and the folders it makes), with the folder's time before
// the write and after it, and which entries the write put in place or took away. The library's
// record of its folders (FolderStamps) takes a folder's new time after a change of its own only where
// every change since the recorded time was this process's, and its entries only by what this
// process's writes did to them: a file another program copied in meanwhile, at any moment, or a
// sub-folder it made, then still shows as a folder changed since the record, and the next start
// rescans. Any thread; a lock of its own.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <sys/types.h>

namespace OwnFolderWrites
{
// Held around one write: from before its first step (a folder made, a temporary file created) to
// after its last (the rename, the temporary file removed). Notes the folder written into and every
// folder the write may make, up to the first one that is there (whose time and entries the making
// changes). What the write did to the folder's entries is noted on the scope as it happens, and
// counted as this process's once the scope ends.
class Scope
{
public:
    explicit Scope (const juce::File& folderWrittenInto);
    ~Scope();

    // The write renamed an entry of its own in at the file's name (`placed`, the entry's identity:
    // its inode), over the entry that had the name (`replaced`), or over none (0).
    void notePlaced (const juce::File& file, ino_t replaced, ino_t placed);
    // The write took the file's entry (of that identity) out of its folder.
    void noteRemoved (const juce::File& file, ino_t removed);

private:
    juce::Array<juce::File> folders;
    juce::Array<bool> existedBefore;
    std::uint64_t entryChange = 0; // of folders[0], as FolderStamps sums its entries

    JUCE_DECLARE_NON_COPYABLE (Scope)
};

// The identity of the entry at the file's path (its inode, the link's own for a link), or 0 when
// there is none.
ino_t entryIdentityOf (const juce::File& file);

// What this process's writes did to a folder since it was last asked, and whether its time shows
// nothing else. Asking answers for the writes that have ended; a write still under way is answered
// for at a later question.
struct OwnChanges
{
    // The folder changed since it had the time `recorded` only by this process's writes, and has
    // its time `now` from the last of them: the time was recorded between two of them (or before
    // the first), no other change came between them (one another program made while no write of
    // ours was under way shows as a time other than the one the last write left), and none since.
    // False for a folder this process has not written into, and while a write is under way.
    bool onlyOwnTime = false;
    // The sum of what the ended writes did to the folder's entries (FolderStamps::entryHash of each
    // entry put in place, less that of each taken away), and whether any ended since the last
    // question.
    std::uint64_t entryChange = 0;
    bool anyEnded = false;
};
OwnChanges takeOwnChanges (const juce::File& folder, juce::int64 recorded, juce::int64 now);

// Around the listing of a folder (a scan's walk): whether the listing shows exactly the writes of
// this process that ended before it began. When no write into the folder was under way at either end
// and none ended meanwhile, it does, and the entry changes of those writes are answered for by the
// listing. Otherwise the caller cannot tell which of them the listing shows, and records the
// folder's entries as unknown (the next start rescans).
struct ListingStart
{
    bool noted = false;
    int writesUnderWay = 0;
    std::uint64_t writesEnded = 0;
};
ListingStart beginListing (const juce::File& folder);
bool endListing (const juce::File& folder, const ListingStart& start);

// The most folders noted at once; past it the notes start again (a folder then reads as changed by
// others, and costs a rescan, never a missed change).
constexpr int mostFoldersNoted = 1024;
} // namespace OwnFolderWrites
