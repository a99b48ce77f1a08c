#include "patches/QVJuce_UPB_MDL_Manager.h"

#include "patches/FolderScheme.h"
#include "patches/InterProcessFileLock.h"
#include "patches/MessageThreadCheck.h"
#include "patches/PatchFolders.h"
#include "patches/PatchTree.h"
#include "patches/XdgTrash.h"

#include <atomic>
#include <thread>
#include <unordered_set>
#include <vector>

namespace
{
juce::ValueTree copyWithoutSelection (const juce::ValueTree& library)
{
    auto copy = library.createCopy();
    for (auto record : copy)
        record.removeProperty (PatchIds::selected, nullptr);
    return copy;
}

// The parameter state's undo manager belongs to the message thread, where its flush and the
// editor's undo and redo run: a selection made on another thread (an instance built on a host's
// thread selects its default patch there) is no undo step.
juce::UndoManager* ownUndoManager (juce::UndoManager* undoManager)
{
    return isOnMessageThreadOrWithoutLoop() ? undoManager : nullptr;
}

// A record of another source (the live library, the library file) that a scan missed because its
// patch was saved after the scan listed the folder: a name the scan lacks, a file the scan never
// saw that is there now, inside a folder the scan covered. Returns how many joined the scan's library.
int takeRecordsMissingFromScan (QVJuce_UPB_MDL_Manager::ScanResult& scan, const juce::ValueTree& source)
{
    if (!source.hasType (LibraryIds::library))
        return 0;

    std::unordered_set<juce::String> namesTaken;
    for (const auto& record : scan.library)
        namesTaken.insert (record[PatchIds::name].toString());

    int taken = 0;
    for (const auto& record : source)
    {
        const auto name = record[PatchIds::name].toString();
        const auto path = record[PatchIds::path].toString();
        if (!record.hasType (LibraryIds::record) || name.isEmpty() || !path.startsWithChar ('/') ||
            namesTaken.count (name) > 0 || scan.listedPaths.count (path) > 0)
            continue;

        const juce::File file (path);
        bool inScannedFolder = false;
        for (const auto& folder : scan.folders)
            inScannedFolder = inScannedFolder || PatchFolders::isInsideFolder (file, folder);
        if (!inScannedFolder || !file.existsAsFile())
            continue;

        namesTaken.insert (name);
        auto copy = record.createCopy();
        copy.removeProperty (PatchIds::selected, nullptr);
        scan.library.appendChild (copy, nullptr);
        ++taken;
    }
    return taken;
}

// What a scan learnt of one file. Filled on whichever thread read the file, read on the scanning
// thread once every reader has finished.
struct ScannedFile
{
    enum class Kind
    {
        notRead, // the scan stopped first
        skipped, // neither a patch nor a legacy file: not listed, not reported
        legacy,
        invalid,
        patch
    };

    Kind kind = Kind::notRead;
    juce::ValueTree record;
};

ScannedFile scanOneFile (const juce::File& file, const QVJuce_UPB_MDL_Manager::AcceptFunction& accept)
{
    ScannedFile scanned;
    if (accept && accept (file))
    {
        scanned.kind = ScannedFile::Kind::legacy;
        return scanned;
    }

    // Patches are ".xml" files. Anything else the wildcard let through and the accept function
    // refused belongs to another program: it is neither listed nor offered to the trash as a
    // broken patch.
    scanned.kind = ScannedFile::Kind::skipped;
    if (!file.hasFileExtension (".xml"))
        return scanned;

    const auto patch = readPatchFileWithoutParameters (file);
    if (!patch.hasType (PatchIds::patch))
    {
        scanned.kind = ScannedFile::Kind::invalid;
        return scanned;
    }

    if (!patch.getChildWithName (PatchIds::metadata).isValid())
        return scanned;

    const auto path = file.getFullPathName();
    if (isInvalidPatchTree (patch, path))
    {
        scanned.kind = ScannedFile::Kind::invalid;
        return scanned;
    }

    scanned.kind = ScannedFile::Kind::patch;
    scanned.record = createLibraryRecord (patch, path);
    return scanned;
}

// Fewer files than this for each extra thread are read on the calling thread alone.
constexpr size_t filesForEachScanThread = 32;

// Reads every file into its own slot. Each reader takes the next unread file, asking the task first
// whether to stop; once one has heard yes, none takes another. Only the calling thread writes the
// progress, so it never steps back. Files after a stop stay notRead.
std::vector<ScannedFile> readScannedFiles (BackgroundTask* task, const std::vector<juce::File>& files,
                                           const QVJuce_UPB_MDL_Manager::AcceptFunction& accept, int threadCount)
{
    std::vector<ScannedFile> outcomes (files.size());
    std::atomic<size_t> nextFile{0}, filesDone{0};
    std::atomic<bool> stopping{false};
    const auto total = static_cast<double> (files.size());

    auto readFiles = [&] (bool reportsProgress)
    {
        while (!stopping.load())
        {
            const auto index = nextFile.fetch_add (1);
            if (index >= files.size())
                return;

            if (task != nullptr)
            {
                if (task->isExitRequested())
                {
                    stopping = true;
                    return;
                }
                if (reportsProgress)
                    task->setProgress (static_cast<double> (filesDone.load() + 1) / total);
            }

            outcomes[index] = scanOneFile (files[index], accept);
            ++filesDone;
        }
    };

    const auto helpers = juce::jmin (static_cast<size_t> (juce::jmax (1, threadCount)),
                                     juce::jmax<size_t> (1, files.size() / filesForEachScanThread)) -
                         1;
    std::vector<std::thread> readers;
    readers.reserve (helpers);
    for (size_t i = 0; i < helpers; ++i)
        readers.emplace_back (readFiles, false);
    readFiles (true);
    for (auto& reader : readers)
        reader.join();

    if (task != nullptr && !stopping.load() && !files.empty())
        task->setProgress (1.0);
    return outcomes;
}

juce::Result combinedResult (const juce::StringArray& failures)
{
    return failures.isEmpty() ? juce::Result::ok() : juce::Result::fail (failures.joinIntoString ("\n"));
}
} // namespace

juce::ValueTree createLibraryRecord (const juce::ValueTree& patch, const juce::String& path)
{
    juce::ValueTree record (LibraryIds::record);
    record.copyPropertiesAndChildrenFrom (patch.getChildWithName (PatchIds::metadata), nullptr);
    record.removeProperty (PatchIds::selected, nullptr); // a run-time flag, never taken from a file
    record.setProperty (PatchIds::path, path, nullptr);
    splitListIntoNumberedProperties (record, record[PatchIds::timbres].toString(), PatchIds::timbres);
    splitListIntoNumberedProperties (record, record[PatchIds::types].toString(), PatchIds::types);
    return record;
}

QVJuce_UPB_MDL_Manager::QVJuce_UPB_MDL_Manager (juce::File file, juce::UndoManager* undo)
    : undoManager (undo), libraryFile (std::move (file))
{
    // Reading patch files is mostly parsing: a few threads share it well; more mainly wait for one
    // another in the framework's shared string pool.
    setScanThreadCount (juce::jlimit (1, 4, juce::SystemStats::getNumCpus()));
    library.addListener (this);
}

QVJuce_UPB_MDL_Manager::~QVJuce_UPB_MDL_Manager()
{
    cancelPendingUpdate();
    library.removeListener (this);
}

void QVJuce_UPB_MDL_Manager::setFileWildcard (const juce::String& wildcard)
{
    fileWildcard = wildcard;
}

//==============================================================================
void QVJuce_UPB_MDL_Manager::scanDirectories (BackgroundTask* task, const juce::Array<juce::File>& folders,
                                              juce::Array<juce::File>& fileList, const AcceptFunction& accept)
{
    auto result = buildLibraryFromFolders (task, folders, fileList, accept);

    if (result.stopped)
        return;

    if (isOnMessageThreadOrWithoutLoop())
    {
        installScanResult (std::move (result));
        return;
    }

    std::atomic_store (&pendingScan, std::make_shared<ScanResult> (std::move (result)));
    triggerAsyncUpdate();
}

QVJuce_UPB_MDL_Manager::ScanResult
QVJuce_UPB_MDL_Manager::buildLibraryFromFolders (BackgroundTask* task, const juce::Array<juce::File>& folders,
                                                 juce::Array<juce::File>& fileList, const AcceptFunction& accept) const
{
    ScanResult result;
    result.folders = folders;

    // Each folder is listed once; the lists give the progress total too.
    juce::Array<juce::Array<juce::File>> listings;
    std::vector<juce::File> files;
    for (const auto& folder : folders)
    {
        listings.add (PatchFolders::listPatchFiles (folder, fileWildcard));
        for (const auto& file : listings.getReference (listings.size() - 1))
            files.push_back (file);
    }

    // The files are read in any order, on several threads; what each one holds is then taken in
    // listing order, so the names that come first win exactly as in a serial scan.
    const auto outcomes = readScannedFiles (task, files, accept, getScanThreadCount());

    std::unordered_set<juce::String> namesTaken;
    size_t index = 0;
    for (const auto& folderListing : listings)
    {
        fileList = folderListing;

        for (const auto& file : fileList)
        {
            result.listedPaths.insert (file.getFullPathName());
            auto& outcome = outcomes[index++];

            if (outcome.kind == ScannedFile::Kind::notRead)
            {
                result.stopped = true;
                break;
            }

            if (outcome.kind == ScannedFile::Kind::legacy)
                result.legacyFiles.add (file);
            else if (outcome.kind == ScannedFile::Kind::invalid)
                result.invalidFiles.add (file);
            else if (outcome.kind == ScannedFile::Kind::patch)
            {
                if (namesTaken.insert (outcome.record[PatchIds::name].toString()).second)
                    result.library.appendChild (outcome.record, nullptr);
                else
                    result.duplicateFiles.add (file);
            }
        }

        if (result.stopped)
            return result;
    }

    // A scan reads the folders afresh; of the file it takes only the records of patches saved
    // after it listed their folder, by this instance or another. A stopped scan (the editor
    // closing) writes nothing: half a library would hide every patch it had not reached yet.
    {
        const InterProcessFileLock exclusive (libraryFile);
        takeRecordsMissingFromScan (result, loadCompressedTree (libraryFile, largestLibraryFileBytes));
        result.saved = saveCompressedTree (result.library, libraryFile);
    }
    return result;
}

void QVJuce_UPB_MDL_Manager::installScanResult (ScanResult result)
{
    if (result.stopped)
        return;

    // A patch saved while the scan ran (after it listed its folder) has a record here that the
    // scan's library lacks: it stays.
    const int taken = takeRecordsMissingFromScan (result, library);

    replaceAllRecords (result.library);
    invalidFiles = std::move (result.invalidFiles);
    legacyFiles = std::move (result.legacyFiles);
    duplicateFiles = std::move (result.duplicateFiles);

    {
        const std::lock_guard<std::mutex> guard (listingLock);
        listing.legacyFiles = legacyFiles;
    }
    publishNames();

    if (taken > 0)
        saveLibrary();
}

void QVJuce_UPB_MDL_Manager::handleAsyncUpdate()
{
    if (auto scan = std::atomic_exchange (&pendingScan, std::shared_ptr<ScanResult>()))
        installScanResult (std::move (*scan));
}

void QVJuce_UPB_MDL_Manager::replaceAllRecords (juce::ValueTree newLibrary)
{
    // The records move over rather than being copied; the browser keeps its reference to the same
    // "MD_LIB" tree.
    juce::Array<juce::ValueTree> records;
    records.ensureStorageAllocated (newLibrary.getNumChildren());
    for (const auto& record : newLibrary)
        records.add (record);
    newLibrary.removeAllChildren (nullptr);

    library.removeAllChildren (nullptr);
    for (auto& record : records)
        library.appendChild (record, nullptr);
}

//==============================================================================
bool QVJuce_UPB_MDL_Manager::loadLibrary()
{
    auto loaded = loadCompressedTree (libraryFile, largestLibraryFileBytes);
    if (!loaded.hasType (LibraryIds::library))
        return false;

    // The loaded records are moved, not copied: they belong to nobody else.
    juce::Array<juce::ValueTree> storedRecords;
    storedRecords.ensureStorageAllocated (loaded.getNumChildren());
    for (const auto& stored : loaded)
        storedRecords.add (stored);
    loaded.removeAllChildren (nullptr);

    juce::ValueTree kept (LibraryIds::library);
    std::unordered_set<juce::String> namesTaken;
    int dropped = 0;

    for (auto& record : storedRecords)
    {
        const auto name = record[PatchIds::name].toString();
        const auto path = record[PatchIds::path].toString();

        // A record whose file is gone, or that is not a record at all, is dropped.
        if (!record.hasType (LibraryIds::record) || name.isEmpty() || !path.startsWithChar ('/') ||
            !juce::File (path).existsAsFile() || !namesTaken.insert (name).second)
        {
            ++dropped;
            continue;
        }

        record.removeProperty (PatchIds::selected, nullptr);
        kept.appendChild (record, nullptr);
    }

    replaceAllRecords (kept);

    if (dropped > 0)
        saveLibrary();

    return true;
}

bool QVJuce_UPB_MDL_Manager::saveLibrary()
{
    // Another instance may have written its own records since this one read the file: they are
    // taken in first, or this write would drop them.
    const InterProcessFileLock exclusive (libraryFile);
    takeRecordsWrittenElsewhere();
    return saveCompressedTree (createCopyForSaving(), libraryFile);
}

void QVJuce_UPB_MDL_Manager::takeRecordsWrittenElsewhere()
{
    const auto stored = loadCompressedTree (libraryFile, largestLibraryFileBytes);
    if (!stored.hasType (LibraryIds::library))
        return;

    std::unordered_set<juce::String> namesTaken;
    for (const auto& record : library)
        namesTaken.insert (record[PatchIds::name].toString());

    // Only records of files that are still there: a record this instance deleted went with its
    // file, and one whose name this instance holds keeps this instance's.
    for (const auto& record : stored)
    {
        const auto name = record[PatchIds::name].toString();
        const auto path = record[PatchIds::path].toString();
        if (!record.hasType (LibraryIds::record) || name.isEmpty() || !path.startsWithChar ('/') ||
            namesTaken.count (name) > 0 || !juce::File (path).existsAsFile())
            continue;

        namesTaken.insert (name);
        auto taken = record.createCopy();
        taken.removeProperty (PatchIds::selected, nullptr);
        library.appendChild (taken, nullptr);
    }
}

juce::ValueTree QVJuce_UPB_MDL_Manager::createCopyForSaving() const
{
    return copyWithoutSelection (library);
}

//==============================================================================
bool QVJuce_UPB_MDL_Manager::addOrUpdatePatchFile (const juce::String& path)
{
    if (!path.startsWithChar ('/'))
        return false;

    const auto patch = readPatchFile (juce::File (path));
    if (!hasPatchStructure (patch))
        return false;

    const auto record = createLibraryRecord (patch, path);
    replaceRecord (record);
    saveLibrary();
    selectPatch (record[PatchIds::name].toString(), true);
    return true;
}

int QVJuce_UPB_MDL_Manager::addPatchFiles (const juce::Array<juce::File>& files)
{
    int added = 0;
    for (const auto& file : files)
    {
        const auto patch = readPatchFile (file);
        const auto path = file.getFullPathName();
        if (!patch.hasType (PatchIds::patch) || isInvalidPatchTree (patch, path) ||
            containsPatchName (patch.getChildWithName (PatchIds::metadata)))
            continue;

        library.appendChild (createLibraryRecord (patch, path), nullptr);
        ++added;
    }

    if (added > 0)
        saveLibrary();

    return added;
}

void QVJuce_UPB_MDL_Manager::replaceRecord (const juce::ValueTree& record)
{
    // Recorded selection steps would refer to records that are about to go.
    if (auto* undo = ownUndoManager (undoManager))
        undo->clearUndoHistory();

    if (auto existing = findRecord (record[PatchIds::name].toString()); existing.isValid())
        library.removeChild (existing, nullptr);

    library.appendChild (record, nullptr);
    listeners.call ([&record] (Listener& l) { l.patchRecordAdded (record); });
}

bool QVJuce_UPB_MDL_Manager::selectPatch (const juce::String& name, bool notify)
{
    auto* undo = ownUndoManager (undoManager);
    if (undo != nullptr)
        undo->beginNewTransaction();

    for (auto record : library)
        if (static_cast<bool> (record[PatchIds::selected]))
        {
            record.setProperty (PatchIds::selected, false, undo);
            break;
        }

    auto record = findRecord (name);
    if (!record.isValid())
        return false;

    if (notify)
        record.setProperty (PatchIds::selected, true, undo);
    else
        record.setPropertyExcludingListener (this, PatchIds::selected, true, undo);

    return true;
}

bool QVJuce_UPB_MDL_Manager::containsPatchName (const juce::ValueTree& treeWithName) const
{
    return findRecord (treeWithName[PatchIds::name].toString()).isValid();
}

juce::ValueTree QVJuce_UPB_MDL_Manager::findRecord (const juce::String& name) const
{
    return library.getChildWithProperty (PatchIds::name, name);
}

//==============================================================================
juce::Result QVJuce_UPB_MDL_Manager::checkTrashable (const juce::File& file) const
{
    if (!file.existsAsFile())
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" is not there any more.");

    if (!PatchFolders::matchesWildcard (file.getFileName(), fileWildcard))
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" is not a patch file.");

    for (const auto& folder : listedFolders)
        if (PatchFolders::isInsideFolder (file, folder))
            return juce::Result::ok();

    return juce::Result::fail ("\"" + file.getFullPathName() + "\" is not in a patch folder.");
}

juce::Result QVJuce_UPB_MDL_Manager::trashRecordFile (const juce::ValueTree& record)
{
    const auto path = record[PatchIds::path].toString();
    if (!path.startsWithChar ('/'))
        return juce::Result::fail ("The patch \"" + record[PatchIds::name].toString() + "\" has no file.");

    const juce::File file (path);
    if (auto check = checkTrashable (file); check.failed())
        return check;

    return XdgTrash::moveToTrash (file);
}

juce::Result QVJuce_UPB_MDL_Manager::deletePatch (const juce::String& name)
{
    if (auto* undo = ownUndoManager (undoManager))
        undo->clearUndoHistory();

    const auto record = findRecord (name);
    if (!record.isValid())
        return juce::Result::fail ("There is no patch named \"" + name + "\".");

    if (auto moved = trashRecordFile (record); moved.failed())
        return moved;

    library.removeChild (record, nullptr);
    saveLibrary();
    notifyPatchRemoved (record);
    return juce::Result::ok();
}

juce::Result QVJuce_UPB_MDL_Manager::deletePatches (const juce::StringArray& names)
{
    if (auto* undo = ownUndoManager (undoManager))
        undo->clearUndoHistory();

    juce::StringArray failures;
    juce::ValueTree lastRecord;
    bool anyRemoved = false;

    for (const auto& name : names)
    {
        lastRecord = findRecord (name);
        if (!lastRecord.isValid())
        {
            failures.add ("There is no patch named \"" + name + "\".");
            continue;
        }

        if (auto moved = trashRecordFile (lastRecord); moved.failed())
        {
            failures.add (moved.getErrorMessage());
            continue;
        }

        library.removeChild (lastRecord, nullptr);
        anyRemoved = true;
    }

    if (anyRemoved)
        saveLibrary();

    notifyPatchRemoved (lastRecord);
    return combinedResult (failures);
}

juce::Result QVJuce_UPB_MDL_Manager::trashInvalidPatchFiles (int count)
{
    if (count <= 0)
        return juce::Result::ok();

    juce::StringArray failures;
    juce::Array<juce::File> remaining;

    for (const auto& file : invalidFiles)
    {
        auto moved = checkTrashable (file);
        if (moved.wasOk())
            moved = XdgTrash::moveToTrash (file);

        if (moved.failed())
        {
            failures.add (moved.getErrorMessage());
            remaining.add (file);
        }
    }

    invalidFiles = remaining;
    return combinedResult (failures);
}

void QVJuce_UPB_MDL_Manager::notifyPatchRemoved (const juce::ValueTree& record)
{
    listeners.call ([&record] (Listener& l) { l.patchRecordRemoved (record); });
}

void QVJuce_UPB_MDL_Manager::setListedFolders (const juce::Array<juce::File>& folders)
{
    listedFolders = folders;
}

void QVJuce_UPB_MDL_Manager::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void QVJuce_UPB_MDL_Manager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
QVJuce_UPB_MDL_Manager::Listing QVJuce_UPB_MDL_Manager::getListingForWorkers() const
{
    const std::lock_guard<std::mutex> guard (listingLock);
    return listing;
}

void QVJuce_UPB_MDL_Manager::publishNames()
{
    juce::StringArray names;
    names.ensureStorageAllocated (library.getNumChildren());
    for (const auto& record : library)
        names.add (record[PatchIds::name].toString());

    const std::lock_guard<std::mutex> guard (listingLock);
    listing.names = std::move (names);
}

void QVJuce_UPB_MDL_Manager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != library)
        return;

    const std::lock_guard<std::mutex> guard (listingLock);
    listing.names.add (child[PatchIds::name].toString());
}

void QVJuce_UPB_MDL_Manager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != library)
        return;

    // From the end: clearing the library removes its last record first.
    const auto name = child[PatchIds::name].toString();
    const std::lock_guard<std::mutex> guard (listingLock);
    for (int i = listing.names.size(); --i >= 0;)
        if (listing.names[i] == name)
        {
            listing.names.remove (i);
            break;
        }
}

void QVJuce_UPB_MDL_Manager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == PatchIds::name && tree.getParent() == library)
        publishNames();

    // Only a record's "selected" turning true selects it: a collection called "1980s" or any other
    // property that happens to read as true must not load a patch.
    if (property != PatchIds::selected || tree.getParent() != library || !static_cast<bool> (tree[property]))
        return;

    selectedRecord = tree;
    listeners.call ([&tree] (Listener& l) { l.patchSelected (tree); });
}
