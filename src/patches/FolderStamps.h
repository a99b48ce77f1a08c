// What the library file records of the folders it lists, so that a start can tell without opening a
// patch file whether the patch files changed after the library file was last written: every folder
// a scan walked below the listed ones, with its modification time. Adding, removing or replacing a
// file in a folder changes that folder's time (every write here replaces its file by a rename), and
// a new sub-folder changes its parent's, so any change of the patch files shows as a recorded folder
// whose time is no longer the one recorded, or a listed folder not recorded at all. A start that
// finds one rescans. A value type: any thread, each on its own copy.
#pragma once

#include "patches/OrderedNames.h"

#include <juce_core/juce_core.h>

class FolderStamps
{
public:
    // The time recorded for a folder that was not there.
    static constexpr juce::int64 missingFolder = -1;
    // The most folders recorded, and the most bytes of their paths: a library file's root is read
    // within the bounds of a record. A walk past either records nothing (isKnown is then false).
    static constexpr int mostFolders = 2000;
    static constexpr int mostPathBytes = 256 * 1024;

    // The folder's modification time in nanoseconds, or missingFolder.
    static juce::int64 timeOf (const juce::File& folder);

    // False when nothing is recorded: a library file written before folders were recorded, or a
    // walk of more folders than are recorded. Nothing can then be told from the folders.
    bool isKnown() const noexcept { return known; }
    // Records the folder's time as given (a walk takes it before it lists the folder); the first
    // makes the stamps known. Past the bounds nothing is known, and stays so.
    void record (const juce::File& folder, juce::int64 time);

    // True when every listed folder is recorded and every recorded folder inside one of them has
    // its recorded time (or is still missing). Folders recorded outside them are not looked at.
    bool agreeWithDisk (const juce::Array<juce::File>& listedFolders) const;

    // After this instance changed the file inside a listed folder (its record agrees with it): the
    // file's folder and each folder above it up to the listed one take their times now. A file
    // outside the listed folders changes nothing.
    void recordChangeOf (const juce::File& file, const juce::Array<juce::File>& listedFolders);

    // Whether a change of the file shows at a start that finds these stamps: it lies inside a
    // listed folder that is recorded.
    bool wouldShowChangeOf (const juce::File& file, const juce::Array<juce::File>& listedFolders) const;

    // As the library file keeps them (a root property): folder paths and times taking turns, or a
    // void when nothing is known. A value of any other shape reads as nothing known.
    juce::var toVar() const;
    static FolderStamps fromVar (const juce::var& value);

    bool operator== (const FolderStamps& other) const { return known == other.known && times == other.times; }

private:
    void take (const juce::String& path, juce::int64 time);

    bool known = false;
    bool tooMany = false;
    int pathBytes = 0;
    NameMap<juce::int64> times;
};
