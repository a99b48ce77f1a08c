// What a rescan tells the user afterwards: the patches that left the list as their folders are not
// listed, the duplicate patches (a warning), the files that are not valid patches (a question
// whether to move them to the trash) and the files that could not be read at all (a warning: no
// permission, too large, no regular file). Every file is listed by name
// and full path, however many there are, for a scrollable list; only files below the presets root
// (the instrument's own shipped and user folders) are offered to the trash, as files in folders
// the user added (Documents, a sample library) are not the instrument's to remove. Any thread,
// except findFilesThatKeptTheNames, which reads the live library on the message thread.
#pragma once

#include "patches/QVJuce_UPB_MDL_Manager.h"

#include <juce_core/juce_core.h>

// A path's name as the report shows it: the file name without its extension, or the whole file
// name when that would leave nothing (".hidden").
juce::String scanDisplayName (const juce::File& file);

// The short list of an alert message: at most eleven display names, each followed by ", ", then
// "..." when there are more.
juce::String joinScanDisplayNames (const juce::Array<juce::File>& files);

struct ScanReportEntry
{
    juce::String title;
    juce::String message;
    juce::StringArray buttons;       // "OK", or "Yes" and "No"
    juce::Array<juce::File> files;   // every file, for the list
    juce::Array<juce::File> toTrash; // what "Yes" moves to the trash
    juce::Array<juce::File> listed;  // for duplicates: the files whose patches the library lists
    juce::StringArray reasons;       // for invalid files: why each is not a patch, beside `files`
};

// The duplicates' warning: the count, the fixed text with how to list both, the short list. The list
// of files holds, for each duplicate, first the file that kept the patch name (keptFiles[i], when
// known and not listed already) and then the duplicate, so two files of one name in different
// folders are both named. A duplicate the library listed until this rescan (by its path in
// `listedUntilNow`: the record, of reason nameTaken) is said to be one: where its file still holds
// that patch, its name went back to the file that had it first; where it now holds a patch of another
// name (another program rewrote it), that name is said, as the library lists it already.
ScanReportEntry describeDuplicatePatches (const juce::Array<juce::File>& duplicateFiles,
                                          const juce::Array<juce::File>& keptFiles = {},
                                          const NameMap<QVJuce_UPB_MDL_Manager::RecordNotListed>& listedUntilNow = {});

// The invalid files' entry. With files below the presets root: the question whether to move those
// to the trash ("Yes", "No"); files elsewhere are named as left where they are. With none: a
// warning with "OK" alone. `reasons`, when given, says why for each file, in its order.
ScanReportEntry describeInvalidPatches (const juce::Array<juce::File>& invalidFiles, const juce::File& presetsRoot,
                                        const juce::StringArray& reasons = {});

// The files that could not be read: a warning with "OK" alone. They may be the user's own patches,
// unreadable only for now, so none is ever offered to the trash.
ScanReportEntry describeUnreadablePatches (const juce::Array<juce::File>& unreadableFiles);

// The patches the library had no room for (LibraryBounds.h): a warning with "OK" alone, saying how
// much the library holds. They are the user's patches: never offered to the trash.
ScanReportEntry describeLeftOutPatches (const juce::Array<juce::File>& leftOutFiles);

// The patches that left the list because the rescan lists only the folders the library lists (a
// patch saved into a folder the musician chose not to add): a warning with "OK" alone that names
// each and says how to list them again. Their files stay where they are. Where another file's patch
// of the same name now has the name (a download), that file follows the patch's, and the warning
// says that adding the folder gives the name back. `namesNotRemembered`: those of them (or of the
// names that left the list before) the library had no room to remember, said with the bound it
// reached and what follows.
ScanReportEntry
describePatchesOutsideListedFolders (const std::vector<QVJuce_UPB_MDL_Manager::RecordNotListed>& records,
                                     int namesNotRemembered = 0,
                                     NamesLeftTheList::Bound namesBound = NamesLeftTheList::Bound::names);

// The patches that stay listed though their files cannot be looked at now (a folder on the way
// closed to this user): a warning with "OK" alone.
ScanReportEntry describePatchesKeptUnseen (const juce::Array<juce::File>& files);

// The report of a scan in the order it is shown: the patches that left the list for their folders,
// the duplicates, the invalid files, the files that could not be read, the patches the library had
// no room for, then those kept though they cannot be looked at; empty when the scan found none of
// them. The records no longer listed say which duplicates were listed until this rescan.
juce::Array<ScanReportEntry>
buildScanReport (const juce::Array<juce::File>& duplicateFiles, const juce::Array<juce::File>& invalidFiles,
                 const juce::File& presetsRoot, const juce::Array<juce::File>& keptFiles = {},
                 const juce::Array<juce::File>& unreadableFiles = {}, const juce::StringArray& invalidReasons = {},
                 const juce::Array<juce::File>& leftOutFiles = {},
                 const std::vector<QVJuce_UPB_MDL_Manager::RecordNotListed>& recordsNotListed = {},
                 int namesNotRemembered = 0, NamesLeftTheList::Bound namesBound = NamesLeftTheList::Bound::names);

// Why the library's last scan found each of its invalid files invalid, in their order, for
// buildScanReport's invalidReasons.
juce::StringArray findInvalidReasons (const QVJuce_UPB_MDL_Manager& library);

// For each duplicate of the library's last scan, the file of the record that kept its patch name
// (an empty File when the duplicate can no longer be read or the name has no record), for
// buildScanReport's keptFiles.
juce::Array<juce::File> findFilesThatKeptTheNames (const QVJuce_UPB_MDL_Manager& library);

// Moves each file to the desktop's trash when it lies below the presets root; a file already gone
// is skipped. The result names every file that could not be moved.
juce::Result moveInvalidFilesToTrash (const juce::Array<juce::File>& files, const juce::File& presetsRoot);
