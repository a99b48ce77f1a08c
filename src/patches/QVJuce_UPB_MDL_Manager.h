// The metadata library: one record per known patch file (its metadata, its path and its tags as
// numbered properties) in the tree "MD_LIB", so the patch browser can list, filter, select and
// delete patches without opening their files. Kept between sessions in "UPB_md_lib.xml".
//
// Threads: everything touching the live tree runs on the message thread (or the constructing
// thread before the library is shared). A scan builds a whole new library on the browser's worker
// (reading its files on a few threads of its own) without touching the live tree; the message
// thread then swaps it in, so a selection never meets a half-built library.
#pragma once

#include "patches/BackgroundTask.h"
#include "patches/FolderStamps.h"
#include "patches/NamesLeftTheList.h"
#include "patches/OrderedNames.h"
#include "patches/PatchFolders.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace LibraryIds
{
inline const juce::Identifier library{"MD_LIB"};
inline const juce::Identifier record{"Patch"};
// The root's record of the folders a scan walked, their times and their entries (FolderStamps).
inline const juce::Identifier folderTimes{"folderTimes"};
inline const juce::Identifier folderEntries{"folderEntries"};
// The root's record of the names a rescan the musician asked for took off the list with their files
// (NamesLeftTheList).
inline const juce::Identifier namesLeft{"namesLeft"};
} // namespace LibraryIds

// A new record for the patch: its metadata's properties, "path", and the timbre and type tags as
// numbered properties in place of the plain lists.
juce::ValueTree createLibraryRecord (const juce::ValueTree& patch, const juce::String& path);

// The library file's tree, read a record at a time within the reader's bounds (LibraryBounds.h):
// the whole tree, or an invalid tree when the file is missing or could not be read whole. Any thread.
juce::ValueTree readLibraryFile (const juce::File& file);

class QVJuce_UPB_MDL_Manager : public juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // A record became the selected record (message thread, or the constructing thread).
        virtual void patchSelected (const juce::ValueTree& record) { juce::ignoreUnused (record); }
        // replaceRecord added a record.
        virtual void patchRecordAdded (const juce::ValueTree& record) { juce::ignoreUnused (record); }
        // A deletion removed one or more records.
        virtual void patchRecordRemoved (const juce::ValueTree& record) { juce::ignoreUnused (record); }
        // Around a selection made as an undo step (message thread): before its transaction begins,
        // and once the selection and whatever its listeners did about it are done, so that what
        // the selection loads can join its step.
        virtual void selectionStepBegins() {}
        virtual void selectionStepEnds() {}
    };

    // Takes a file and answers whether the scan should set it aside for conversion. A large scan
    // calls it on several threads at once: it may read the file, nothing shared.
    using AcceptFunction = std::function<bool (const juce::File&)>;

    // What a scan does with the records of patch files outside the folders it scans. A rescan the
    // musician asks for lists what the listed folders hold, and nothing else; one the program starts
    // by itself (a start that finds the folders changed, the rescan marker a stopped job left) keeps
    // every record whose file is still there, wherever it is: a patch saved into a folder the
    // musician chose not to list stays listed.
    enum class RecordsOutsideFolders
    {
        dropped,
        keptWhileTheirFilesAreThere
    };

    // Where each record's patch is: its name and its file's path.
    struct RecordPlace
    {
        juce::String name, path;
    };

    // A record of the library before a scan that the scan's library no longer lists as it was
    // though its file is still there, and why; or one it keeps listed though its file cannot be
    // looked at now.
    struct RecordNotListed
    {
        enum class Reason
        {
            notAPatch,       // its file no longer holds a patch the library takes (`detail`: why)
            unreadable,      // its file cannot be read
            earlierVersion,  // its file holds a patch of an earlier version
            nameTaken,       // another file's patch of its name is listed (`detail`: that file)
            noRoom,          // the library is full
            folderNotListed, // a rescan the musician asked for lists only the listed folders (`detail`:
                             // the file whose patch of its name is listed in its place, if any)
            notFound,        // the scan did not find it where it looked
            keptUnseen       // still listed: a folder on its path may not be searched now
        };
        juce::String name, path;
        Reason reason = Reason::notFound;
        juce::String detail;
        juce::String heldName; // of nameTaken: the name its file holds now, where that is not its own

        // "<quoted name> in <quoted path>: <why>".
        juce::String describe() const;
    };

    // A patch file a scan left out because the library already lists a patch of its name: the
    // newcomer's path and that name.
    struct NameTakenFile
    {
        juce::String name, path;
    };

    // What one scan found: a new library and the files it could not take.
    struct ScanResult
    {
        juce::ValueTree library{LibraryIds::library};
        juce::Array<juce::File> invalidFiles;    // not a valid patch
        NameMap<juce::String> invalidReasons;    // by full path: why, as the scan report says it
        juce::Array<juce::File> unreadableFiles; // there, but not readable: no permission, too large, a pipe
        juce::Array<juce::File> legacyFiles;     // taken by the accept function
        juce::Array<juce::File>
            duplicateFiles; // a valid patch whose name another file has: read before it, or an earlier record's
        NameMap<juce::String> duplicateNames; // by full path: the patch name each duplicate holds
        juce::Array<juce::File> leftOutFiles; // a valid patch the library had no room for
        RecordsOutsideFolders outsideRecords = RecordsOutsideFolders::dropped;
        // The names taken off the list with their files, those of this scan and earlier ones, as the
        // scan's library file keeps them; and how many of them found no room there.
        NamesLeftTheList namesLeft;
        int namesNotRemembered = 0;
        // The records of the library as the scan began (the live ones, or the library file's): a
        // name one of them has keeps its file, and what they no longer list is named.
        std::vector<RecordPlace> earlierRecords;
        bool stopped = false; // the task asked the scan to stop
        bool saved = false;   // the library file was written
        int writeError = 0;   // when it was not: the system's error (errno), or 0
        // What the scan covered: its folders, and every file it listed in them.
        juce::Array<juce::File> folders;
        NameSet listedPaths;
        FolderStamps folderStamps; // every folder walked, with its time as the walk found it
    };

    QVJuce_UPB_MDL_Manager (juce::File libraryFile, juce::UndoManager* undoManager);
    ~QVJuce_UPB_MDL_Manager() override;

    // Patterns separated by ";" ("*.xml", "*.xml;*.aupreset"), matched without regard to case. Set
    // on the message thread before any scan starts.
    void setFileWildcard (const juce::String& wildcard);
    const juce::String& getFileWildcard() const noexcept { return fileWildcard; }

    // How many threads a scan may read files on (at least 1; 1 scans on the calling thread alone).
    // A scan of few files stays on the calling thread whatever this says. Any thread.
    void setScanThreadCount (int count) noexcept { scanThreadCount.store (juce::jmax (1, count)); }
    int getScanThreadCount() const noexcept { return scanThreadCount.load(); }

    // Rebuilds the library from the patch files in the folders and saves it. On the message thread
    // (or with no message loop) the new library is in place on return; on a worker it is built and
    // saved there and then swapped in on the message thread. The task, when given, is asked before
    // each file whether to stop and told the progress. `fileList` is the caller's working list.
    void scanDirectories (BackgroundTask* task, const juce::Array<juce::File>& folders,
                          juce::Array<juce::File>& fileList, const AcceptFunction& accept);

    // The two halves of a scan. Building reads the patch files and writes the library file from
    // its own new tree, touching nothing of the live library: any thread. A large scan reads its
    // files on up to getScanThreadCount threads (the calling one among them), each asking the task
    // before each file whether to stop; the result is the serial scan's, record for record. A scan
    // that was stopped writes no library file and is not installed: the library stays as it was.
    //
    // The earlier records (the live library's, taken on the message thread; without them, the
    // library file's) keep their names: a file of the listed folders whose patch has the name of an
    // earlier record is left out, as a duplicate, while that record's file still holds it (a
    // download "A Bell Copy.xml" of a patch named "My Bell" never takes the place of the musician's
    // own). A record whose file cannot be looked at (a folder on its path may not be searched) is not
    // taken as gone: it stays, where the scan keeps records of its kind (RecordsOutsideFolders).
    // A scan that keeps the records outside its folders reads their files as it reads the listed
    // ones: what no longer holds a patch is not kept, and is named.
    //
    // A rescan that lists only its folders takes the records of files outside them off the list:
    // the library file remembers each such name with its file (NamesLeftTheList), and every later
    // scan that reads that file again gives it the name first, before the earlier record's file (a
    // download that took the name meanwhile). A name is forgotten once its file is gone or listed.
    // `whereStoredPathsAreNow`, when given, takes each path the library file remembers such a name
    // with to where this start finds it (a backup restored into another home: PresetsRootMove), as
    // the caller does with the earlier records.
    using PathMove = std::function<juce::String (const juce::String&)>;
    ScanResult buildLibraryFromFolders (BackgroundTask* task, const juce::Array<juce::File>& folders,
                                        juce::Array<juce::File>& fileList, const AcceptFunction& accept,
                                        RecordsOutsideFolders outsideRecords = RecordsOutsideFolders::dropped,
                                        const std::vector<RecordPlace>* earlierRecords = nullptr,
                                        const PathMove& whereStoredPathsAreNow = {}) const;
    // Message thread: the scan's library replaces the records (the same "MD_LIB" tree object stays),
    // and its three lists replace the last scan's. A stopped scan changes nothing.
    void installScanResult (ScanResult result);
    // Message thread: a scan that finished on a worker and waits for its asynchronous install is put
    // in place now (a task's completion reads the library before that message would arrive).
    void installPendingScan() { handleUpdateNowIfNeeded(); }

    std::vector<RecordPlace> getRecordPlaces() const;
    // Of the scan in place (set as it is installed): each record of the library before it whose file
    // is still there but that it no longer lists as it was, and each it keeps though its file
    // cannot be looked at; and the files it left out as their patch's name was listed already.
    const std::vector<RecordNotListed>& getRecordsNotListed() const noexcept { return recordsNotListed; }
    const std::vector<NameTakenFile>& getFilesLeftOutForTakenNames() const noexcept
    {
        return filesLeftOutForTakenNames;
    }
    // The names that left the list with their files, as the library file keeps them (the scan in
    // place, a load or a save); and how many the scan in place could not keep for want of room.
    const NamesLeftTheList& getNamesLeftTheList() const noexcept { return namesLeft; }
    int getNamesNotRemembered() const noexcept { return namesNotRemembered; }
    // The records of the scan in place no longer listed, each as RecordNotListed::describe says
    // (the kept ones left out). Message thread.
    juce::StringArray describeRecordsNoLongerListed() const;

    // Replaces the records by the library file's, dropping records whose file is gone (and saving
    // the file again when any was). Returns false, leaving the records as they were, when the file
    // is missing or does not hold a whole "MD_LIB" tree (truncated, corrupt, foreign): the caller
    // then rescans.
    bool loadLibrary();

    // False when the patch folders changed after the library file in place was written, as the
    // folders it records tell (FolderStamps): a change this instance or another made that the file
    // could not take (a full disk, a read-only data folder), or another program's. The caller then
    // rescans. False too when the file records no folders or not their entries (an earlier
    // version's file): nothing can be told, and the rescan records them. Lists the folders, opens
    // no patch file.
    bool agreesWithItsFolders() const;

    // Writes the records without "selected". Several instances share the file, each with its own
    // copy of the records, so a save first takes in what another one wrote meanwhile: the records
    // it added (whose files are there and whose names this library lacks), and every stored record
    // as stored except what this instance itself changed since the two last agreed (records it
    // added or replaced whole, properties it set or removed, records it removed). A rename or a mark
    // another instance wrote thus stays, in the file and in this library. False when the file could
    // not be written; the records then stay as they are (none is lost), and what this instance
    // changed is written with its next save that succeeds.
    bool saveLibrary();
    juce::ValueTree createCopyForSaving() const;

    // True when the last write of the library file failed (a save, or the scan whose library is in
    // place): the file then lacks what changed here since it and the records last agreed, and
    // loading it would drop that. False once a write succeeds or the records are loaded from it.
    bool isLibraryFileBehind() const noexcept { return libraryFileBehind; }
    // Why that write failed, for a message: "the library file "<path>" could not be written: the
    // disk is full" (the reason taken from the write's own error).
    juce::String describeLibraryFileNotWritten() const;
    // Whether the next start will see by itself that a change of the file is missing from the
    // library file, and rescan: the file lies in a listed folder (a library file that records the
    // folder shows the change, and one that does not, or none at all, means a rescan anyway).
    bool nextStartWouldSeeChangeOf (const juce::File& file) const;

    // A patch file just written: adds or replaces its record, saves the library and selects the
    // record with notification, outside the undo history (the record's file holds the current
    // sound already; the history began again when the record was replaced). False, changing
    // nothing, when the file is not a patch. The record stays in place when the library file could
    // not be written (isLibraryFileBehind says so).
    bool addOrUpdatePatchFile (const juce::String& path);

    // Adds records for valid patch files whose names are not in the library yet, without selecting
    // or notifying (files written while the library was closed). Saves when any was added.
    int addPatchFiles (const juce::Array<juce::File>& files);
    // The same for records made elsewhere of files just written (an import's worker made them from
    // the patches it wrote), without reading the files again.
    int addRecords (const juce::Array<juce::ValueTree>& records);

    // Puts the record in place of the record with the same "name" (or at the end).
    void replaceRecord (const juce::ValueTree& record);

    // The lookups by name below (and the browser's, a record for each record of a collection) go
    // through an index of the records by name, kept in step with the tree by its own calls and used
    // where the tree is: a lookup costs some twenty comparisons, not a walk through every record. A
    // name several records share is looked up in the tree (the first of them counts).

    // Marks the record of that name "selected" as one undo step (on the message thread; elsewhere
    // outside the undo history), which the listeners hear begin and end; with notify they hear
    // patchSelected. A selection that only shows which record the current patch is (no choice of
    // the user's) stays outside the history: undoing it would bring back the record selected
    // before. False when no record has the name.
    bool selectPatch (const juce::String& name, bool notify, bool isUndoable = true);
    bool containsPatchName (const juce::ValueTree& treeWithName) const;
    juce::ValueTree findRecord (const juce::String& name) const;

    // Moves the record's file to the trash and removes the record. Only a file that lies in one of
    // the listed folders and matches the wildcard is ever trashed; the record goes only once its
    // file has moved. A failure says why and changes nothing.
    juce::Result deletePatch (const juce::String& name);
    // As deletePatch for each name; the listeners hear patchRecordRemoved once at the end. Reports
    // every name that could not be deleted. The records whose files went leave the tree together in
    // one pass, the others staying in their order (the tree's listeners hear every record taken
    // out and the kept ones put back).
    juce::Result deletePatches (const juce::StringArray& names);
    // When count > 0, moves the last scan's invalid files to the trash (same rules as deletePatch).
    juce::Result trashInvalidPatchFiles (int count);

    void notifyPatchRemoved (const juce::ValueTree& record);

    // The folders whose files deletions may move to the trash (the patch manager's folder list).
    void setListedFolders (const juce::Array<juce::File>& folders);
    // True when the file lies in one of those folders (real paths compared): the only files a
    // record's change (a mark, a collection rename), an export or a deletion may touch.
    bool isInListedFolder (const juce::File& file) const;
    // Those folders resolved once, for a round of such tests over many records.
    PatchFolders::ResolvedFolders resolveListedFolders() const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    juce::ValueTree& getLibrary() noexcept { return library; }
    const juce::ValueTree& getLibrary() const noexcept { return library; }
    juce::ValueTree getSelectedRecord() const { return selectedRecord; }
    // The record marked "selected" becomes the selected record, with no word to the listeners: what a
    // silent selection (selectPatch without notify) leaves its caller to do. Returns it, or an invalid
    // tree (and no selected record) when none is marked.
    juce::ValueTree adoptMarkedSelection();
    const juce::File& getLibraryFile() const noexcept { return libraryFile; }
    const juce::Array<juce::File>& getInvalidFiles() const noexcept { return invalidFiles; }
    // Why the last scan found the file invalid, in a sentence; empty for a file it did not.
    juce::String getInvalidReason (const juce::File& file) const;
    // Files of the last scan that could not be read at all: never offered to the trash.
    const juce::Array<juce::File>& getUnreadableFiles() const noexcept { return unreadableFiles; }
    const juce::Array<juce::File>& getLegacyFiles() const noexcept { return legacyFiles; }
    const juce::Array<juce::File>& getDuplicateFiles() const noexcept { return duplicateFiles; }
    // Valid patch files of the last scan that found the library at its bounds (LibraryBounds.h).
    const juce::Array<juce::File>& getLeftOutFiles() const noexcept { return leftOutFiles; }

    // Whether the library has room for the record within its bounds (LibraryBounds.h), in place of
    // the record of its name when there is one; when not, why, for the musician. Message thread.
    juce::Result checkRoomFor (const juce::ValueTree& record) const;

    // What a worker may know of the library without the message thread: the records' names and the
    // last scan's legacy files, as the message thread last left them. Any thread.
    struct Listing
    {
        juce::StringArray names;
        juce::Array<juce::File> legacyFiles;
        // The records' size in the library file's form, as of the last change of records (a mark or
        // a rename since may have moved it by a few bytes a record).
        juce::int64 recordBytes = 0;
    };
    Listing getListingForWorkers() const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

private:
    void handleAsyncUpdate() override;
    void replaceAllRecords (juce::ValueTree newLibrary);
    // Takes the records out (each the record found under its name), keeping the others in order.
    void removeRecords (const NameMap<juce::ValueTree>& removedByName);
    void takeRecordsWrittenElsewhere (const juce::ValueTree& stored);
    void noteOwnEdit (const juce::ValueTree& record, const juce::Identifier& property);
    juce::Result checkTrashable (const juce::File& file, const PatchFolders::ResolvedFolders& folders) const;
    juce::Result trashRecordFile (const juce::ValueTree& record, const PatchFolders::ResolvedFolders& folders);

    juce::UndoManager* undoManager;
    juce::String fileWildcard;
    std::atomic<int> scanThreadCount{1};
    juce::ValueTree library{LibraryIds::library};
    juce::ValueTree selectedRecord;
    juce::ListenerList<Listener> listeners;
    juce::File libraryFile;
    bool libraryFileBehind = false;
    int libraryFileError = 0;
    // The folders as this instance last knew them to agree with its records (a load, a scan, a
    // save), and as the library file on disk records them.
    FolderStamps folderStamps, stampsInFile;
    juce::Array<juce::File> invalidFiles, unreadableFiles, legacyFiles, duplicateFiles, leftOutFiles;
    NameMap<juce::String> invalidReasons;
    std::vector<RecordNotListed> recordsNotListed;
    std::vector<NameTakenFile> filesLeftOutForTakenNames;
    NamesLeftTheList namesLeft;
    int namesNotRemembered = 0;
    // What the scan just put in place no longer lists of the records before it (see above).
    void findRecordsNotListed (const ScanResult& scan);
    // The records' size in the library file's form, taken again when asked after any change.
    mutable juce::int64 measuredRecordBytes = -1;

    // What this instance changed in its records since it and the library file last agreed (a load,
    // an installed scan, a save): its saves write these over the stored records. Kept where the
    // records change: the message thread, or the constructing thread.
    struct OwnEdits
    {
        NameSet wholeRecords; // added or replaced
        NameMap<NameSet> properties;
        NameSet removedRecords;
        NameSet changedPaths; // the files of those records: their folders' times are taken again

        void clear()
        {
            wholeRecords.clear();
            properties.clear();
            removedRecords.clear();
            changedPaths.clear();
        }
    };
    OwnEdits ownEdits;
    // Above zero while the library itself puts records in place (loading, a scan, a save taking in
    // stored records): those are no edits of this instance.
    int takingStoredRecords = 0;
    juce::Array<juce::File> listedFolders;

    // A scan finished on a worker, waiting for the message thread.
    std::shared_ptr<ScanResult> pendingScan;

    // The records by name. A record's first name, and how many records have it; the record is
    // looked up in the tree (and kept) when it is not known, as when several records have it.
    struct IndexedName
    {
        juce::ValueTree first;
        int count = 0;
    };
    mutable NameMap<IndexedName> recordsByName;
    // Taken again at the next lookup: a record was renamed, or records were put in place wholesale.
    mutable bool recordsByNameStale = true;
    void indexRecord (const juce::ValueTree& record, int change) const;

    // Above zero while records are put in place or taken out wholesale: the index and the workers'
    // names are then taken again once at the end, not kept in step record by record.
    int replacingRecordsWholesale = 0;
    bool namesChangedWholesale = false;
    struct WholesaleChange;
    // True, marking both out of step, while records change wholesale.
    bool deferredWhileWholesale();

    // The copy getListingForWorkers hands out, kept in step with the records as they change.
    void publishNames();
    juce::int64 getRecordBytes() const;
    mutable std::mutex listingLock;
    Listing listing;

    JUCE_DECLARE_NON_COPYABLE (QVJuce_UPB_MDL_Manager)
};
