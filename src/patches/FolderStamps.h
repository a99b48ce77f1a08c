// What the library file records of the folders it lists, so that a start can tell without opening a
// patch file whether the patch files changed after the library file was last written: every folder
// a scan walked below the listed ones, with its modification time. Adding, removing or replacing a
// file in a folder changes that folder's time (every write here replaces its file by a rename), and
// a new sub-folder changes its parent's, so any change of the patch files shows as a recorded folder
// whose state is no longer the one recorded (another time, earlier or later; gone; unreadable), or
// a listed folder not recorded at all. A start that finds one rescans, and so does one that finds
// the record damaged. A value type: any thread, each on its own copy.
#pragma once

#include "patches/OrderedNames.h"

#include <juce_core/juce_core.h>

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

    // False when nothing is recorded: a library file written before folders were recorded, or a
    // walk of more folders than are recorded. Nothing can then be told from the folders.
    bool isKnown() const noexcept { return known; }
    // A record the library file holds but that is not whole (an entry of another shape, more than
    // the bounds): none of it is trusted, it never agrees with the disk, and it stays so through
    // the saves that change files until a scan records the folders again.
    bool isDamaged() const noexcept { return damaged; }
    // Records the folder's time as given (a walk takes it before it lists the folder); the first
    // makes the stamps known. Past the bounds nothing is known, and stays so.
    void record (const juce::File& folder, juce::int64 time);

    // True when the record is whole, every listed folder is recorded and every recorded folder
    // inside one of them is as recorded: the same time, or still missing, or still unreadable.
    // Folders recorded outside them are not looked at.
    bool agreeWithDisk (const juce::Array<juce::File>& listedFolders) const;

    // After this instance changed the file inside a listed folder: the file's folder and each folder
    // above it up to the listed one take their times now, each only where every change since its
    // recorded time was one of this process's own writes (OwnFolderWrites). A folder another program
    // changed meanwhile keeps its old time, and one not recorded that was there before the write is
    // recorded as missing: both still differ from the disk, so the next start rescans and finds what
    // the other program did. A file outside the listed folders changes nothing.
    void recordChangeOf (const juce::File& file, const juce::Array<juce::File>& listedFolders);

    // Whether a change of the file shows at a start that finds these stamps: it lies inside a
    // listed folder that is recorded, or the record is damaged.
    bool wouldShowChangeOf (const juce::File& file, const juce::Array<juce::File>& listedFolders) const;

    // As the library file keeps them (a root property): folder paths and times taking turns, an
    // empty list for a damaged record, or a void when nothing is known. A void reads as nothing
    // known (an earlier version's file); a value of any other shape, or past the bounds, reads as a
    // damaged record.
    juce::var toVar() const;
    static FolderStamps fromVar (const juce::var& value);

    bool operator== (const FolderStamps& other) const
    {
        return known == other.known && damaged == other.damaged && times == other.times;
    }

private:
    void take (const juce::String& path, juce::int64 time);
    static FolderStamps makeDamaged();

    bool known = false;
    bool damaged = false;
    bool tooMany = false;
    int pathBytes = 0;
    NameMap<juce::int64> times;
};
