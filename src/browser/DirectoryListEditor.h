// The edits the directory menu makes to the patch manager's folder list: entry 0 the factory folder,
// entry 1 the user folder (also where collection imports go), extra folders after them. Adding,
// replacing, emptying, removing and resetting go through the manager, so its library's trash rules
// and the list it writes into the global data file follow at once; the library itself follows at
// the next rescan, which the menu starts when it closes with a list that differs from the one it
// was opened with. Message thread.
#pragma once

#include "patches/DataFileTexts.h"
#include "patches/FolderScheme.h"
#include "patches/QVJuce_UniversalPatchManager.h"

class DirectoryListEditor
{
public:
    explicit DirectoryListEditor (QVJuce_UniversalPatchManager& manager);

    enum class Change
    {
        done,
        alreadyListed, // the same folder (ignoring case) is listed: nothing happens, nothing is said
        covered,       // the folder is listed or inside a listed folder: the menu warns
        full,          // the list holds as many folders as are ever read back: the menu warns
        pathTooLong,   // longer than a path may be, so never read back: the menu warns
        missing,       // the folder is not there (removed while its dialogue waited): the menu warns
        nothing        // no row selected, or nothing to do
    };

    static inline const juce::String coveredWarning{
        "This directory already exists in the list or as a subfolder in a existing directory\nCannot add it to "
        "the Directory list again."};
    // The global data file gives back mostListedFolders folders at most: one more would be lost at
    // the next start.
    static inline const juce::String fullListWarning{"At most " + juce::String (mostListedFolders) +
                                                     " folders can be listed.\nRemove a folder from the Directory "
                                                     "list before adding another."};
    // The global data file gives back no folder of a longer path (the system takes none).
    static inline const juce::String pathTooLongWarning{"This directory's path is longer than " +
                                                        DataFileTexts::withThousands (DataFileTexts::longestPathBytes) +
                                                        " bytes.\nCannot add it to the Directory list."};
    // The folder chosen is not there any more.
    static juce::String missingFolderWarning (const juce::File& folder);
    static inline const juce::String resetQuestion{
        "This will reset the Factory and User Directory back to their default locations.\nDo you want to "
        "continue?"};

    // What the folder chooser's answer does: with row 2 or higher selected a folder is added, with row
    // 0 or 1 (or none) the selected entry is replaced (none: appended). A folder is added or appended
    // only while the list holds fewer than mostListedFolders, and only of a path of at most
    // DataFileTexts::longestPathBytes; with onlyExisting, only a folder that is there.
    Change applyChosenFolder (int selectedRow, const juce::File& folder, bool onlyExisting = false);
    Change addBrowserDirectory (const juce::File& folder, bool onlyExisting = false);
    Change replaceSelectedDirectory (int selectedRow, const juce::File& folder, bool onlyExisting = false);
    // Row 2 and up goes; row 0 or 1 keeps its row with an empty path.
    Change removeSelectedDirectory (int selectedRow);
    // Entries 0 and 1 back to the defaults (empty when there is no default); extra folders stay.
    void resetDirectories();

    // True when the folder equals a listed folder (ignoring case) or lies inside one at any depth.
    static bool isDirectoryAlreadyCovered (const juce::File& folder, const juce::Array<juce::File>& folders);
    // Every "*.xml" file below the folder, at any depth, as the library's scan finds them (hidden
    // entries left out, each folder entered once however many links lead to it); 0 for a missing
    // or empty path.
    static int countCompatibleFiles (const juce::File& folder);
    // "Factory Directory   |  /path", "User Directory       |  /path", "Extra Directory 1   |  /path";
    // "   [EDIT]" follows on the selected row.
    static juce::String rowText (int row, const juce::File& folder, bool selected);

    void snapshotDirectories();
    bool directoriesUnchanged() const;

    const juce::Array<juce::File>& getDirectories() const { return manager.getDirectoryList(); }
    const juce::File& getLastChosenDirectory() const noexcept { return lastChosenDirectory; }

private:
    QVJuce_UniversalPatchManager& manager;
    juce::Array<juce::File> directorySnapshot;
    juce::File lastChosenDirectory;
};
