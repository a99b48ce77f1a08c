// Where the paths an earlier start stored land when the presets root has moved since: a backup of
// the data folder restored into another home (another user name, another XDG data folder) names
// the old home's factory and user folders, its quick slots' and program-change slots' patch files.
// The global data file records the presets root its paths were written under ("PresetsRoot" in
// "UPB_Props", GlobalDataIds); a path below that root is taken to its place below this start's root. A file
// written before that record is read by place: a path below a presets root of ours
// (".../Tavrin/Vorda/Presets") that is not this start's is taken to the same place below this one
// where that is there. The constructing thread of an instance's start; the functions read the
// environment and look at the files named, nothing else.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

class PresetsRootMove
{
public:
    // From the global data file's "props" tree as read (an invalid tree: nothing recorded) to this
    // start's presets root.
    static PresetsRootMove fromGlobalData (const juce::ValueTree& props);
    // The record a writer of the global data file puts into "UPB_Props": this start's presets root.
    // An invalid tree when there is no home folder.
    static juce::ValueTree createRecord();

    // recordedRoot empty: the file holds no record.
    PresetsRootMove (juce::String recordedRoot, juce::String currentRoot);

    // The path where this start finds what it named. A path below the recorded root moves to the same
    // place below this start's root unless only the old one is there (a folder still in its old
    // place); by place (no record, or a path below neither root) it moves only where the new place is
    // there. Anything else, an empty or relative text among it, stays as it is.
    juce::String apply (const juce::String& path) const;
    juce::File apply (const juce::File& file) const;

    // The list of folders with each moved; an extra row that moved onto a folder listed before it is
    // taken out (the folder would be scanned twice), the first two rows (the factory and the user
    // row) kept in their places.
    juce::Array<juce::File> applyToFolders (const juce::Array<juce::File>& folders) const;
    // Each child of the tree that names a file in `pathProperty` (a quick slot, a program-change
    // slot) names it where this start finds it.
    void applyToChildren (juce::ValueTree& tree, const juce::Identifier& pathProperty) const;

    const juce::String& getRecordedRoot() const noexcept { return recordedRoot; }
    const juce::String& getCurrentRoot() const noexcept { return currentRoot; }

private:
    juce::String recordedRoot, currentRoot;
};
