// What the library file records of the folders it lists, so that a start can tell without opening a
// patch file whether the patch files changed after the library file was last written: every folder
// a scan walked below the listed ones, with its modification time and the sum of its entries (each
// entry's name and identity, its inode, hashed; hidden entries left out, as the scan leaves them).
// Adding, removing or replacing a file in a folder (every write here replaces its file by a rename)
// changes both, and a new sub-folder changes its parent's, so any change of the patch files shows as
// a recorded folder whose state is no longer the one recorded (another time, earlier or later; other
// entries; gone; unreadable), a folder the walk reaches that is not recorded, or a listed folder not
// recorded at all. The entries are told apart by what the writers of this process did to them, not
// by when, so another program's file copied in at any moment shows, also one copied in while this
// process wrote into the same folder. A start that finds any of that rescans, and so does one that
// finds the record damaged or no record at all (an earlier version's file). A value type: any
// thread, each on its own copy.
#pragma once

#include "patches/OrderedNames.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <sys/types.h>

class FolderStamps
{
public:
    // The time recorded for a folder that was not there, and for one that could not be listed.
    static constexpr juce::int64 missingFolder = -1;
    static constexpr juce::int64 unreadableFolder = -2;
    // The most folders recorded, and the most bytes of their paths: a library file's root is read
    // within the bounds of a record. A walk past either records nothing (isKnown is then false).
    static constexpr int mostFolders = 2000;
    static constexpr int mostPathBytes = 256 * 1024;

    // The folder's modification time in nanoseconds, missingFolder or unreadableFolder (this
    // process may not list it: a scan would find none of its files).
    static juce::int64 timeOf (const juce::File& folder);

    // One entry of a folder as its sum counts it: the name's UTF-8 bytes and the entry's identity.
    // A folder's entries sum to the total of these, modulo 2^64, in any order.
    static std::uint64_t entryHash (const char* utf8Name, size_t bytes, ino_t identity) noexcept;
    static std::uint64_t entryHash (const juce::String& name, ino_t identity) noexcept;
    // Whether a folder's sum counts the entry of that name: hidden ones (a leading dot, the writers'
    // temporary files among them) are left out, as the scan leaves them out.
    static bool countsEntry (const char* utf8Name) noexcept { return utf8Name[0] != '\0' && utf8Name[0] != '.'; }

    // False when nothing is recorded: a library file written before folders were recorded, or a
    // walk of more folders than are recorded. Nothing can then be told from the folders, and a
    // start rescans.
    bool isKnown() const noexcept { return known; }
    // A record the library file holds but that is not whole (an entry of another shape, more than
    // the bounds): none of it is trusted, it never agrees with the disk, and it stays so through
    // the saves that change files until a scan records the folders again.
    bool isDamaged() const noexcept { return damaged; }
    // Records the folder's time as given (a walk takes it before it lists the folder), and the sum of
    // its entries when the walk could tell it (none for a folder missing or unreadable, or listed
    // while a write of this process went on in it); the first makes the stamps known. Past the
    // bounds nothing is known, and stays so.
    void record (const juce::File& folder, juce::int64 time, std::optional<std::uint64_t> entries = std::nullopt);

    // True when the record is whole, every listed folder is recorded, and every folder a walk of
    // them reaches is as recorded (the same time and entries, or still missing, or still
    // unreadable), and so is every recorded folder inside them the walk no longer reaches. Folders
    // recorded outside them are not looked at. Lists every folder the walk reaches; opens no file.
    bool agreeWithDisk (const juce::Array<juce::File>& listedFolders) const;

    // After this instance changed the file inside a listed folder: the file's folder and each folder
    // above it up to the listed one take their times now, each only where every change since its
    // recorded time was one of this process's own writes, and their entries as this process's
    // writes changed them (OwnFolderWrites). A folder another program changed meanwhile keeps its
    // old time, one not recorded that was there before the write is recorded as missing, and entries
    // another program added or took away stay out of the sum: each still differs from the disk, so
    // the next start rescans and finds what the other program did. A file outside the listed
    // folders changes nothing.
    void recordChangeOf (const juce::File& file, const juce::Array<juce::File>& listedFolders);

    // Whether a change of the file shows at a start that finds these stamps: it lies inside a listed
    // folder. (A record that lacks the folder, is damaged or is missing means a rescan too.)
    bool wouldShowChangeOf (const juce::File& file, const juce::Array<juce::File>& listedFolders) const;

    // As the library file keeps them, in two root properties: folder paths and times taking turns,
    // an empty list for a damaged record, or a void when nothing is known; and folder paths and the
    // sums of their entries taking turns (a void when nothing is known or the record is damaged). A
    // void of times reads as nothing known (an earlier version's file); a value of any other shape,
    // or past the bounds, reads as a damaged record, and so do entries of a folder whose time is not
    // recorded. Times without entries (an earlier version's) read as folders whose entries are not
    // known.
    juce::var toVar() const;
    juce::var entriesToVar() const;
    static FolderStamps fromVar (const juce::var& times, const juce::var& entries = {});

    bool operator== (const FolderStamps& other) const
    {
        return known == other.known && damaged == other.damaged && times == other.times && entries == other.entries;
    }

private:
    void take (const juce::String& path, juce::int64 time, std::optional<std::uint64_t> folderEntries);
    static FolderStamps makeDamaged();

    bool known = false;
    bool damaged = false;
    bool tooMany = false;
    int pathBytes = 0;
    NameMap<juce::int64> times;
    NameMap<std::uint64_t> entries; // of the folders whose entries are known
};
