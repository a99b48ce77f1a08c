// Collection files: every patch of one collection in a single file, a zlib-compressed binary value
// tree "TAVRIN_COLLECTION" ("name", "instrument", one "patch" child per patch as its XML reads), the
// extension made from the plug-in code (".tvrdCol"). Export gathers the collection's patch files and
// writes the tree; import checks the file and writes its patches into the user folder under names
// the patch layer's name guard accepts, never over another file. Both read or write the file a
// patch at a time, on a worker behind a progress alert (the browser's collection panel); what they
// take of the library is gathered on the message thread first. Deleting a collection moves its
// patch files to the trash through the metadata library.
#pragma once

#include "patches/BackgroundTask.h"
#include "patches/CompressedTreeStream.h"
#include "patches/FolderScheme.h"
#include "patches/QVJuce_UPB_MDL_Manager.h"

namespace CollectionFileIds
{
inline const juce::Identifier collection{"TAVRIN_COLLECTION"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier instrument{"instrument"};
inline const juce::String instrumentName{"Vorda"};
// The plug-in code the build gives the instrument (PLUGIN_CODE in CMakeLists.txt), "Tvrd".
constexpr juce::uint32 pluginCode = 0x54767264;
} // namespace CollectionFileIds

// "." + the four characters of the code in lower case + "Col": ".tvrdCol" for this instrument. The
// code's decimal text when that is four characters long, else its bytes as characters.
juce::String makeCollectionFileExtension (juce::uint32 pluginCode = CollectionFileIds::pluginCode);

// The base name of a chosen path: the file name without the collection extension when it ends in
// it; the whole file name when it is the name the export's dialogue proposed (proposedName, without
// the extension: "Pads.Strings" is the collection's name, not "Pads" with an extension); otherwise
// the file name without its extension, or the whole file name when that would leave nothing
// (".Pads"). Taken apart by the framework, so "/home/u/Desktop/Pads.xml" gives "Pads" whatever
// separators the name holds.
juce::String collectionBaseName (const juce::File& chosenPath, const juce::String& proposedName = {});
// The file an export writes for a chosen path: its folder + base name + extension.
juce::File collectionFileFor (const juce::File& chosenPath, const juce::String& extension,
                              const juce::String& proposedName = {});

// A patch an import or an export did not take, and why: the name as the file gives it (empty where
// the reason names what it is about itself).
struct PatchRefusal
{
    juce::String name;
    juce::String reason;

    // One line of a message, of at most `longest` characters: the name quoted on one line and cut
    // short, further where the reason needs the room, so the reason shows whole.
    juce::String describe (int longest) const;
};

// What an export of a collection takes: the files of the live library's records of the collection
// (what the browser lists), in the library's order, each with its record's name; and each record
// whose file cannot go (none, gone since the library listed it, outside the listed patch folders)
// named with its reason. A name several records share counts once, as the browser lists it.
struct CollectionExportFiles
{
    juce::Array<juce::File> files;
    juce::StringArray names;
    juce::Array<PatchRefusal> leftOut;
};
CollectionExportFiles gatherCollectionExport (const QVJuce_UPB_MDL_Manager& library, const juce::String& collection);
// The files alone.
juce::Array<juce::File> collectCollectionFiles (const QVJuce_UPB_MDL_Manager& library, const juce::String& collection);
// The names of the live library's records of the collection, in the same order.
juce::StringArray collectCollectionPatchNames (const QVJuce_UPB_MDL_Manager& library, const juce::String& collection);

// How large a collection an export writes: at most 20,000 patches whose files hold at most 1 GB
// together (20,000 ordinary patches of 657 parameters hold some 560 MB). Both are known from the
// files gathered and their sizes before anything is written.
constexpr int largestExportedPatchCount = 20000;
constexpr juce::int64 largestExportedPatchFileBytes = juce::int64 (1) << 30;

// What an import reads, far above what an export writes: twice the patches, a file of at most 4 GB
// compressed and again inflated (a patch's binary form takes at most some 1.75 times its file's
// text, about as much for ordinary ones), one patch of at most 16 MB in the binary form (a patch
// file is read up to 4 MB). The file is read a patch at a time, so none of this is held at once.
constexpr int largestImportedPatchCount = 2 * largestExportedPatchCount;
constexpr juce::int64 largestCollectionFileBytes = 4 * largestExportedPatchFileBytes;
constexpr juce::int64 largestCollectionPatchBytes = 4 * largestDataFileBytes;
CompressedTreeBounds collectionFileBounds();

// Ok when an export may write the files: within the patches and the bytes above. Otherwise a
// message that says what the collection holds and what an export takes.
juce::Result checkCollectionExport (const juce::Array<juce::File>& patchFiles);

// A patch an import wrote under another name than the file gives it.
struct RenamedPatch
{
    juce::String nameInFile;
    juce::String nameWritten;
};

// What an export wrote: whether the file was written, how many patches it holds, and each listed
// patch it left out with the reason (its file gone or outside the listed folders, or changed since
// the library listed it so that it no longer reads, or so that an import would refuse it).
struct CollectionExport
{
    bool written = false;
    int exported = 0;
    juce::Array<PatchRefusal> leftOut;
    int writeError = 0; // when the file could not be written: the system's error (errno), 0 when none was given
};

// Writes the collection file: "name" = the base name of the target, "instrument" = "Vorda", one
// child per file, a patch at a time (the framework's value-tree form, byte for byte). Each file is
// read as a load reads it and checked as an import checks a patch: one that fails either is left
// out and said why. Through a temporary file; nothing is written when the files pass the export's
// bounds, the target could not be written, or the task asked to stop (it is asked before each file
// and told the progress).
CollectionExport writeCollectionFile (const juce::Array<juce::File>& patchFiles, const juce::File& target,
                                      BackgroundTask* task = nullptr);
// The same for a gathered collection: the patches gathering left out are the first left out, and
// each file is named by its record's name.
CollectionExport writeCollectionFile (const CollectionExportFiles& gathered, const juce::File& target,
                                      BackgroundTask* task = nullptr);

// A collection's patches as they were at one moment, for an export whose target is chosen later:
// each gathered file read and checked as writeCollectionFile does, and its patch kept in a spool in
// the temporary folder, so the file written later holds the collection of that moment whatever
// becomes of its files, its records or its name meanwhile. The spool goes with the snapshot. Made
// and written on any thread, one at a time.
class CollectionSnapshot
{
public:
    // Reads the files now: nothing when they pass the export's bounds. The task, when given, is
    // asked before each file and told the progress.
    explicit CollectionSnapshot (const CollectionExportFiles& gathered, BackgroundTask* task = nullptr);

    // True when every gathered file was read and each patch that reads is held: the task did not
    // ask to stop, and the spool took them.
    bool isWhole() const noexcept { return whole; }
    // The patches held, and the listed patches left out with their reasons.
    int getPatchCount() const noexcept { return outcome.exported; }
    const juce::Array<PatchRefusal>& getLeftOut() const noexcept { return outcome.leftOut; }
    // When the spool could not take a patch: the system's error (errno), 0 when none was given.
    int getSpoolError() const noexcept { return outcome.writeError; }

    // Writes the collection file of the snapshot, "name" the target's base name, its folder made
    // when missing, through a temporary file. Once: a second call writes nothing.
    CollectionExport writeTo (const juce::File& target);

private:
    CompressedTreeWriter writer;
    CollectionExport outcome;
    bool whole = false;
};

// What the export says after writing when it left patches out (empty when none): how many it wrote,
// and each left out with its reason (the first five, then how many more).
juce::String describeCollectionExport (const CollectionExport& outcome);
// What the export says when the file could not be written: where, and why in the system's words.
juce::String describeFailedExport (const CollectionExport& outcome, const juce::File& target);
// What the export says when Export was pressed on a collection of which no patch could be taken:
// nothing is written, and each patch is named with its reason.
juce::String describeEmptyExport (const juce::String& collection, const juce::Array<PatchRefusal>& leftOut);

// The most bytes a file name takes: the base name of a collection file and its extension together.
constexpr int longestFileNameBytes = 255;

// Ok when an export may be written under the base name: a name checkCollectionName takes (the file's
// name is the imported collection file's name) that leaves room for the extension in a file name.
juce::Result checkCollectionFileName (const juce::String& baseName, const juce::String& extension);

// The file name the export's dialogue proposes for a collection, one checkCollectionFileName takes
// whatever the collection holds: "Pads/Strings" gives "PadsStrings", ".Hidden" "Hidden", "a..b"
// "a.b", a long name is shortened, "Init" becomes "Init collection".
juce::String proposedCollectionFileName (const juce::String& collection, const juce::String& extension);

// What an import did. errorCode is -1 when the file was taken, else 0 (another instrument), 1 (not
// a collection file), 2 (no usable user folder), 3 (its patches would join a collection the library
// has) or 4 (more patches than one import takes); then nothing is written.
struct CollectionImport
{
    int errorCode = -1;
    juce::String instrument;
    // The collections the library lists, taken on the message thread for the import's check.
    NameSet collectionsInLibrary;
    // Those of them the file's patches would join (errorCode 3), in the order the file first gives them.
    juce::StringArray existingCollections;
    int imported = 0;
    int invalid = 0;
    int duplicates = 0;
    int failed = 0;                     // refused names, patches that would not read back, failed writes
    int beyondLimit = 0;                // left out once largestImportedPatchCount had been written
    int beyondLibrary = 0;              // left out as the library had no room for them (LibraryBounds.h)
    bool stopped = false;               // the task asked the import to stop: the patches after were not read
    int namesTried = 0;                 // names looked at for the written patches, free or not
    juce::Array<PatchRefusal> failures; // why each failed one failed
    juce::Array<RenamedPatch> renamed;  // written under another name than the file's
    juce::Array<juce::File> written;
    juce::Array<juce::ValueTree> records; // the library's records of the patches written, same order
};

// Checks the collection file as an import does before it writes anything, reading only its root:
// errorCode 1 when it is no collection file, 4 when its root counts more patches than
// largestImportedPatchCount, 0 for another instrument's, 2 without a usable user folder; -1 when
// the import may go on, the library's collections taken for importCollectionPatches. What the file
// is called is no collection of its patches and is not looked at. Message thread (the library's
// collections are read).
CollectionImport checkCollectionFile (const juce::File& file, const QVJuce_UPB_MDL_Manager& library,
                                      const juce::File& userFolder);

// Imports the patches of a file checkCollectionFile took into the user folder, knowing the library
// only by what it publishes for workers and the collections the check took. The file is read
// through once first: one that is not whole (cut short, corrupt, beyond the import's bounds) gives
// errorCode 1, and one whose patches would join a collection the library has gives errorCode 3
// naming those collections; then nothing is written. The patches that would join one are those the
// import writes (neither invalid nor known to the library), each with the collection the file gives
// it, as it is written and as a scan lists it; "Init", where patches saved without a collection
// go and which the Collection column never lists, is no collection they join.
// Then a patch at a time: a name no file can have (which the library lists all the same) is tidied
// first (tidyPatchName); a patch the library knows by its name or by the tidied one is a duplicate
// and skipped; a patch whose name another patch of the file, or a file in the folder, already took
// is written under the next free "name (n)"; nothing is ever overwritten, not even a file another program creates
// meanwhile. A patch whose file could not be read back (texts past the patch text bounds, the
// collection's among them, names that are no XML names, a file larger than a patch file may be) is
// counted as failed, with its reason, and not written; the collection is otherwise taken as the
// file holds it, as a scan takes it. The patches beyond `patchLimit` and those the library would
// have no room for are not written either. The task, when given, is asked before each patch whether to stop and told
// the progress. The rescan marker stands from the first write until the rescan after the summary has saved the library.
// Any thread: the import task's worker.
void importCollectionPatches (const juce::File& file, const QVJuce_UPB_MDL_Manager::Listing& library,
                              const juce::File& userFolder, CollectionImport& outcome,
                              int patchLimit = largestImportedPatchCount, BackgroundTask* task = nullptr);

// Both on the calling thread, as one import.
CollectionImport importCollectionFile (const juce::File& file, const QVJuce_UPB_MDL_Manager& library,
                                       const juce::File& userFolder, int patchLimit = largestImportedPatchCount);

// The error alert's message for an import that was refused (errorCode 0 to 4).
juce::String describeImportError (const CollectionImport& refused);

// The summary alert after an import: "SUCCESS" only when patches were written and none failed. The
// patches not imported are listed with their reasons (the first five).
struct ImportSummaryText
{
    juce::String title;
    juce::String message;
};
ImportSummaryText describeImportSummary (const CollectionImport& outcome);
