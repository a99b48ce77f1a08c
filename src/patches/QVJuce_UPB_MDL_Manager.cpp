#include "patches/QVJuce_UPB_MDL_Manager.h"

#include "patches/CompressedTreeStream.h"
#include "patches/FolderScheme.h"
#include "patches/InterProcessFileLock.h"
#include "patches/LibraryBounds.h"
#include "patches/MessageNames.h"
#include "patches/MessageThreadCheck.h"
#include "patches/ParameterElementsCut.h"
#include "patches/PatchFolders.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/XdgTrash.h"

#include <atomic>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
// How a record's file stands, in one system call (a load asks once for every record): there; gone
// (nothing at its path, a folder on the path missing or a file in its place, a folder where the file
// was); or unseen: the system would not say (a folder on the path may not be searched, the disk
// reported an error). A file that cannot be looked at is not a file that is gone.
enum class FileState
{
    there,
    gone,
    unseen
};

FileState stateOfFile (const juce::String& absolutePath)
{
    struct stat status = {};
    if (::stat (absolutePath.toRawUTF8(), &status) == 0)
        return S_ISDIR (status.st_mode) ? FileState::gone : FileState::there;
    switch (errno)
    {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return FileState::gone;
    default:
        return FileState::unseen;
    }
}

bool isFileThere (const juce::String& absolutePath)
{
    return stateOfFile (absolutePath) == FileState::there;
}

// Whether the path lies below one of the folders, compared as texts: a file that cannot be looked at
// cannot be resolved to its real path.
bool isBelowAsText (const juce::String& path, const juce::Array<juce::File>& folders)
{
    for (const auto& folder : folders)
        if (folder != juce::File() && path.startsWith (folder.getFullPathName().trimCharactersAtEnd ("/") + "/"))
            return true;
    return false;
}

// Whether a record's file (there or unseen) lies in the folders a scan listed: resolved to its real
// path where it can be looked at, as its text where it cannot.
bool liesInScannedFolders (const juce::String& path, FileState state, const juce::Array<juce::File>& folders,
                           const PatchFolders::ResolvedFolders& resolvedFolders)
{
    return state == FileState::unseen ? isBelowAsText (path, folders) : resolvedFolders.contain (juce::File (path));
}

// The root's record of its folders: their times and their entries, read and written together.
FolderStamps folderStampsOf (const juce::ValueTree& library)
{
    return FolderStamps::fromVar (library[LibraryIds::folderTimes], library[LibraryIds::folderEntries]);
}

void setFolderStamps (juce::ValueTree& library, const FolderStamps& stamps)
{
    if (!stamps.isKnown())
        return;
    library.setProperty (LibraryIds::folderTimes, stamps.toVar(), nullptr);
    library.setProperty (LibraryIds::folderEntries, stamps.entriesToVar(), nullptr);
}

NamesLeftTheList namesLeftOf (const juce::ValueTree& library)
{
    return NamesLeftTheList::fromVar (library[LibraryIds::namesLeft]);
}

// The names a library file keeps, each with its file where this start finds it.
std::vector<NamesLeftTheList::Entry> namesLeftOf (const juce::ValueTree& library,
                                                  const QVJuce_UPB_MDL_Manager::PathMove& whereStoredPathsAreNow)
{
    auto entries = namesLeftOf (library).getEntries();
    if (whereStoredPathsAreNow)
        for (auto& entry : entries)
            entry.path = whereStoredPathsAreNow (entry.path);
    return entries;
}

void setNamesLeft (juce::ValueTree& library, const NamesLeftTheList& names)
{
    if (names.isEmpty())
        library.removeProperty (LibraryIds::namesLeft, nullptr);
    else
        library.setProperty (LibraryIds::namesLeft, names.toVar(), nullptr);
}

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
// saw that is there now, inside a folder the scan covered (or anywhere, for a scan that keeps the
// records outside its folders), while the library has room for it (the scan's budget, or one taken
// of the scan's library when none is given). Returns how many joined the scan's library.
int takeRecordsMissingFromScan (QVJuce_UPB_MDL_Manager::ScanResult& scan, const juce::ValueTree& source,
                                LibraryBudget* budget = nullptr)
{
    const bool anywhere =
        scan.outsideRecords == QVJuce_UPB_MDL_Manager::RecordsOutsideFolders::keptWhileTheirFilesAreThere;
    if (!source.hasType (LibraryIds::library))
        return 0;

    NameSet namesTaken;
    for (const auto& record : scan.library)
        namesTaken.insert (record[PatchIds::name].toString());

    // Each folder's real path once, not once for every record.
    const PatchFolders::ResolvedFolders scannedFolders (scan.folders);
    std::optional<LibraryBudget> ownBudget;
    int taken = 0;
    for (const auto& record : source)
    {
        const auto name = record[PatchIds::name].toString();
        const auto path = record[PatchIds::path].toString();
        if (!record.hasType (LibraryIds::record) || name.isEmpty() || !path.startsWithChar ('/') ||
            namesTaken.count (name) > 0 || scan.listedPaths.count (path) > 0)
            continue;

        // A file gone is dropped; one that cannot be looked at keeps its record where the scan keeps
        // records of its kind, as a file that is there does.
        const auto state = stateOfFile (path);
        if (state == FileState::gone)
            continue;
        if (!anywhere && !liesInScannedFolders (path, state, scan.folders, scannedFolders))
            continue;

        auto copy = record.createCopy();
        copy.removeProperty (PatchIds::selected, nullptr);
        if (budget == nullptr)
            budget = &ownBudget.emplace (scan.library);
        if (!budget->take (copy))
            continue;

        namesTaken.insert (name);
        scan.library.appendChild (copy, nullptr);
        ++taken;
    }
    return taken;
}

// One file as a scan's reader leaves it: what the accept function said, or the file's patch text
// with its parameter elements cut out. Reading, not parsing: the parser turns every attribute name
// into a pooled identifier under a lock all threads share, so the scanning thread alone parses.
struct ReadScanFile
{
    enum class Kind
    {
        notRead,    // the scan stopped first
        skipped,    // neither a patch nor a legacy file: not listed, not reported
        legacy,     // taken by the accept function
        unreadable, // not a regular file, too large, no permission: reported apart, never trashed
        text
    };

    Kind kind = Kind::notRead;
    juce::String text;
};

ReadScanFile readFileForScan (const juce::File& file, const QVJuce_UPB_MDL_Manager::AcceptFunction& accept)
{
    ReadScanFile read;
    if (accept && accept (file))
    {
        read.kind = ReadScanFile::Kind::legacy;
        return read;
    }

    // Patches are ".xml" files. Anything else the wildcard let through and the accept function
    // refused belongs to another program: it is neither listed nor offered to the trash as a
    // broken patch.
    if (!file.hasFileExtension (".xml"))
    {
        read.kind = ReadScanFile::Kind::skipped;
        return read;
    }

    const auto content = readRegularFile (file, largestDataFileBytes);
    if (!content.wasRead())
    {
        // A file gone since the folder was listed is simply not there any more.
        read.kind = content.outcome == FileBytes::Outcome::missing ? ReadScanFile::Kind::skipped
                                                                   : ReadScanFile::Kind::unreadable;
        return read;
    }

    read.kind = ReadScanFile::Kind::text;
    read.text = withoutParameterElements (content.asText());
    return read;
}

// Fewer files than this for each reader thread are read on the scanning thread alone.
constexpr size_t filesForEachScanReader = 32;

// Reader threads of one scan: each takes the next unread file, asking the task first whether to
// stop (once one has heard yes, none takes another), and leaves it in that file's slot. The
// scanning thread takes the slots in order as they fill.
class ScanFileReaders
{
public:
    ScanFileReaders (BackgroundTask* taskToAsk, const std::vector<juce::File>& filesToRead,
                     const QVJuce_UPB_MDL_Manager::AcceptFunction& acceptFunction, size_t readerCount)
        : task (taskToAsk), files (filesToRead), accept (acceptFunction), slots (files.size()),
          filled (files.size(), false), running (readerCount)
    {
        readers.reserve (readerCount);
        for (size_t i = 0; i < readerCount; ++i)
            readers.emplace_back ([this] { readFiles(); });
    }

    ~ScanFileReaders()
    {
        stopping = true;
        for (auto& reader : readers)
            reader.join();
    }

    // The file's slot once it is read; nullptr when no reader will read it (the scan was stopped).
    ReadScanFile* waitFor (size_t index)
    {
        std::unique_lock<std::mutex> guard (lock);
        slotFilled.wait (guard, [this, index] { return filled[index] || running == 0; });
        return filled[index] ? &slots[index] : nullptr;
    }

private:
    void readFiles()
    {
        while (!stopping.load())
        {
            const auto index = nextFile.fetch_add (1);
            if (index >= files.size())
                break;

            if (task != nullptr && task->isExitRequested())
            {
                stopping = true;
                break;
            }

            auto read = readFileForScan (files[index], accept);
            {
                const std::lock_guard<std::mutex> guard (lock);
                slots[index] = std::move (read);
                filled[index] = true;
            }
            slotFilled.notify_one();
        }

        {
            const std::lock_guard<std::mutex> guard (lock);
            --running;
        }
        slotFilled.notify_one();
    }

    BackgroundTask* const task;
    const std::vector<juce::File>& files;
    const QVJuce_UPB_MDL_Manager::AcceptFunction& accept;
    std::vector<ReadScanFile> slots;
    std::vector<bool> filled;
    size_t running;
    std::mutex lock;
    std::condition_variable slotFilled;
    std::atomic<size_t> nextFile{0};
    std::atomic<bool> stopping{false};
    std::vector<std::thread> readers;
};

// A patch file's text as the scan reads it: its record, or an invalid tree when it is no patch the
// loader takes (the file is then noted as invalid, with why) or holds no metadata.
juce::ValueTree recordFromPatchText (QVJuce_UPB_MDL_Manager::ScanResult& result, const juce::File& file,
                                     const juce::String& text)
{
    const auto path = file.getFullPathName();
    const auto invalid = [&] (const juce::String& why)
    {
        result.invalidFiles.add (file);
        result.invalidReasons[path] = why;
        return juce::ValueTree();
    };

    // The loader's checks, on the text without its parameter elements (the cut counts those
    // against the same bounds): a file listed here is one the loader takes.
    const auto patch = parsePatchTextWithoutParameters (text);
    if (!patch.isValid())
        return invalid ("Not XML, or more than a patch file may hold.");
    if (!patch.hasType (PatchIds::patch))
        return invalid ("Not a patch.");

    const auto metadata = patch.getChildWithName (PatchIds::metadata);
    if (!metadata.isValid())
        return {};

    if (isInvalidPatchTree (patch, path))
        return invalid ("Its collection, its parameters or an entry every patch has is missing.");
    if (const auto texts = checkPatchTexts (patch); texts.failed())
        return invalid (texts.getErrorMessage());

    return createLibraryRecord (patch, path);
}

// Which file a scan lists under each name. A name stays with the files that had it before the scan,
// the earliest first: the file a rescan took off the list with that name (its folder not listed
// then), then the earlier record's. While such a file may still hold the name, a file of
// that name read before it waits (taken only if that file turns out to hold another patch), and one
// whose name stays with a record the scan keeps unread (a file that cannot be looked at) is a
// duplicate at once.
class ScanNames
{
public:
    ScanNames (QVJuce_UPB_MDL_Manager::ScanResult& scanResult, LibraryBudget& libraryBudget, const NameSet& pathsToRead,
               const std::vector<NamesLeftTheList::Entry>& namesLeft)
        : result (scanResult), budget (libraryBudget), toRead (pathsToRead)
    {
        for (const auto& [name, path] : namesLeft)
            earlierHolders[name].push_back ({path, false});
        for (const auto& [name, path] : result.earlierRecords)
            if (path.startsWithChar ('/'))
            {
                auto& holders = earlierHolders[name];
                if (!holders.empty() && holders.front().path == path)
                    holders.front().isRecord = true;
                else
                    holders.push_back ({path, true});
            }
    }

    void take (juce::ValueTree record, const juce::File& file)
    {
        const auto name = record[PatchIds::name].toString();
        const auto path = file.getFullPathName();
        read.insert (path);
        if (taken.count (name) > 0)
            return duplicate (file, name);

        if (const auto found = earlierHolders.find (name); found != earlierHolders.end())
        {
            // Only the files that had the name before this one may still claim it.
            const auto& holders = found->second;
            size_t rank = 0;
            while (rank < holders.size() && holders[rank].path != path)
                ++rank;
            for (size_t i = 0; i < rank; ++i)
            {
                const auto& holder = holders[i];
                if (toRead.count (holder.path) > 0 && read.count (holder.path) == 0)
                    return wait (std::move (record), file, name, rank);
                if (holder.isRecord && toRead.count (holder.path) == 0 && isKeptUnread (holder.path))
                    return duplicate (file, name);
            }
        }
        list (std::move (record), file, name);
    }

    // The files that waited, once every file is read: each takes its name where the files that had
    // it first no longer held it.
    void takeWaiting()
    {
        for (auto& [name, file] : waiting)
        {
            if (taken.count (name) > 0)
                duplicate (file.file, name);
            else
                list (std::move (file.record), file.file, name);
        }
        waiting.clear();
    }

    void noteRead (const juce::File& file) { read.insert (file.getFullPathName()); }

private:
    struct Holder
    {
        juce::String path;
        bool isRecord; // an earlier record's file, not only a name that left the list
    };

    struct Waiting
    {
        juce::File file;
        juce::ValueTree record;
        size_t rank; // among the files that had the name before the scan; past them for a newcomer
    };

    // Of two files waiting for one name, the one that had it earlier waits on; the other is a
    // duplicate.
    void wait (juce::ValueTree record, const juce::File& file, const juce::String& name, size_t rank)
    {
        const auto [slot, isFirst] = waiting.emplace (name, Waiting{file, record, rank});
        if (isFirst)
            return;
        if (rank >= slot->second.rank)
            return duplicate (file, name);
        duplicate (slot->second.file, name);
        slot->second = Waiting{file, std::move (record), rank};
    }

    bool isKeptUnread (const juce::String& path) const
    {
        const bool anywhere =
            result.outsideRecords == QVJuce_UPB_MDL_Manager::RecordsOutsideFolders::keptWhileTheirFilesAreThere;
        return stateOfFile (path) == FileState::unseen && (anywhere || isBelowAsText (path, result.folders));
    }

    void duplicate (const juce::File& file, const juce::String& name)
    {
        result.duplicateFiles.add (file);
        result.duplicateNames[file.getFullPathName()] = name;
    }

    void list (juce::ValueTree record, const juce::File& file, const juce::String& name)
    {
        if (!budget.take (record))
        {
            result.leftOutFiles.add (file);
            return;
        }
        taken.insert (name);
        result.library.appendChild (record, nullptr);
    }

    QVJuce_UPB_MDL_Manager::ScanResult& result;
    LibraryBudget& budget;
    const NameSet& toRead;
    NameMap<std::vector<Holder>> earlierHolders;
    NameSet taken, read;
    NameMap<Waiting> waiting;
};

// The names the scan's library file keeps as having left the list with their files. The memory is
// for the names other files now have (a download listed under the musician's "Pad"), as the reports
// promise those back: they come first, those this scan takes off the list (records of the library
// before it whose files are there, outside the folders of a rescan that lists only its folders)
// before the earlier ones; then the names no file has now, again this scan's before the earlier
// ones. The earlier ones stay in their order, the last remembered first, so past the list's bounds
// the oldest of the least needed find no room, and are counted. An earlier one keeps its name over
// one leaving now: its file had the name first. A name whose file is gone or listed is forgotten.
void rememberNamesThatLeft (QVJuce_UPB_MDL_Manager::ScanResult& result,
                            std::initializer_list<const std::vector<NamesLeftTheList::Entry>*> earlierLists)
{
    NameSet listedPaths, listedNames;
    for (const auto& record : result.library)
    {
        listedPaths.insert (record[PatchIds::path].toString());
        listedNames.insert (record[PatchIds::name].toString());
    }
    const auto stillLeft = [&listedPaths] (const juce::String& path)
    { return listedPaths.count (path) == 0 && stateOfFile (path) != FileState::gone; };

    NameMap<juce::String> earlierPathOf;
    std::vector<const NamesLeftTheList::Entry*> earlierNamesTaken, earlier;
    for (const auto* list : earlierLists)
        for (const auto& entry : *list)
            if (stillLeft (entry.path) && earlierPathOf.emplace (entry.name, entry.path).second)
                (listedNames.count (entry.name) > 0 ? earlierNamesTaken : earlier).push_back (&entry);

    std::vector<const QVJuce_UPB_MDL_Manager::RecordPlace*> leavingNamesTaken, leaving;
    if (result.outsideRecords == QVJuce_UPB_MDL_Manager::RecordsOutsideFolders::dropped)
    {
        const PatchFolders::ResolvedFolders scannedFolders (result.folders);
        for (const auto& place : result.earlierRecords)
        {
            if (!place.path.startsWithChar ('/') || listedPaths.count (place.path) > 0)
                continue;
            const auto state = stateOfFile (place.path);
            if (state != FileState::gone && !liesInScannedFolders (place.path, state, result.folders, scannedFolders))
                (listedNames.count (place.name) > 0 ? leavingNamesTaken : leaving).push_back (&place);
        }
    }

    // Each name is offered once: a name that found no room is counted once.
    NamesLeftTheList kept;
    NameSet offered;
    int notKept = 0;
    const auto keep = [&] (const juce::String& name, const juce::String& path)
    {
        if (offered.insert (name).second && !kept.add (name, path))
            ++notKept;
    };
    const auto keepLeaving = [&] (const std::vector<const QVJuce_UPB_MDL_Manager::RecordPlace*>& places)
    {
        for (const auto* place : places)
        {
            const auto earlierPath = earlierPathOf.find (place->name);
            keep (place->name, earlierPath != earlierPathOf.end() ? earlierPath->second : place->path);
        }
    };
    const auto keepEarlier = [&] (const std::vector<const NamesLeftTheList::Entry*>& entries)
    {
        for (const auto* entry : entries)
            keep (entry->name, entry->path);
    };
    keepLeaving (leavingNamesTaken);
    keepEarlier (earlierNamesTaken);
    keepLeaving (leaving);
    keepEarlier (earlier);

    result.namesLeft = std::move (kept);
    result.namesNotRemembered = notKept;
}

CompressedTreeBounds libraryFileBounds()
{
    CompressedTreeBounds bounds;
    bounds.mostFileBytes = largestLibraryFileBytes;
    bounds.mostChildBytes = largestLibraryRecordBytes;
    bounds.mostChildren = largestLibraryRecordCount;
    return bounds;
}

// The library file's root with its properties, its records left unread; an invalid tree when the
// file is missing or its root cannot be read.
juce::ValueTree readLibraryRoot (const juce::File& file)
{
    const CompressedTreeReader reader (file, libraryFileBounds());
    return reader.getRoot();
}

// The records of a library tree as places, for a scan that has no live library to ask.
std::vector<QVJuce_UPB_MDL_Manager::RecordPlace> placesOf (const juce::ValueTree& library)
{
    std::vector<QVJuce_UPB_MDL_Manager::RecordPlace> places;
    if (!library.hasType (LibraryIds::library))
        return places;
    places.reserve (static_cast<size_t> (library.getNumChildren()));
    for (const auto& record : library)
        if (record.hasType (LibraryIds::record))
            places.push_back ({record[PatchIds::name].toString(), record[PatchIds::path].toString()});
    return places;
}

juce::Result combinedResult (const juce::StringArray& failures)
{
    return failures.isEmpty() ? juce::Result::ok() : juce::Result::fail (failures.joinIntoString ("\n"));
}
} // namespace

juce::ValueTree readLibraryFile (const juce::File& file)
{
    return loadCompressedTreeByChildren (file, libraryFileBounds());
}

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
    // Three reader threads keep the scanning thread's parsing fed on most machines.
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

QVJuce_UPB_MDL_Manager::ScanResult QVJuce_UPB_MDL_Manager::buildLibraryFromFolders (
    BackgroundTask* task, const juce::Array<juce::File>& folders, juce::Array<juce::File>& fileList,
    const AcceptFunction& accept, RecordsOutsideFolders outsideRecords, const std::vector<RecordPlace>* earlierRecords,
    const PathMove& whereStoredPathsAreNow) const
{
    ScanResult result;
    result.folders = folders;
    result.outsideRecords = outsideRecords;
    std::vector<NamesLeftTheList::Entry> namesLeftBefore;
    {
        const InterProcessFileLock exclusive (libraryFile);
        if (earlierRecords != nullptr)
        {
            result.earlierRecords = *earlierRecords;
            namesLeftBefore = namesLeftOf (readLibraryRoot (libraryFile), whereStoredPathsAreNow);
        }
        else
        {
            const auto stored = readLibraryFile (libraryFile);
            result.earlierRecords = placesOf (stored);
            namesLeftBefore = namesLeftOf (stored, whereStoredPathsAreNow);
        }
    }

    // Each folder is listed once; the lists give the progress total too.
    juce::Array<juce::Array<juce::File>> listings;
    std::vector<juce::File> files;
    NameSet pathsToRead;
    for (const auto& folder : folders)
    {
        listings.add (PatchFolders::listPatchFiles (folder, fileWildcard, &result.folderStamps));
        for (const auto& file : listings.getReference (listings.size() - 1))
        {
            files.push_back (file);
            pathsToRead.insert (file.getFullPathName());
        }
    }

    // A scan that keeps the records outside its folders reads their files too, after the listed
    // ones: a file that no longer holds a patch is not kept listed to load nothing.
    if (outsideRecords == RecordsOutsideFolders::keptWhileTheirFilesAreThere)
    {
        juce::Array<juce::File> outside;
        for (const auto& [name, path] : result.earlierRecords)
            if (path.startsWithChar ('/') && pathsToRead.count (path) == 0 && isFileThere (path))
            {
                outside.add (juce::File (path));
                files.push_back (juce::File (path));
                pathsToRead.insert (path);
            }
        listings.add (outside);
    }

    // A large scan's files are read on reader threads in any order and taken here in listing
    // order, so the names that come first win exactly as in a serial scan.
    const auto readerCount =
        juce::jmin (static_cast<size_t> (getScanThreadCount() - 1), files.size() / filesForEachScanReader);
    std::unique_ptr<ScanFileReaders> readers;
    if (readerCount > 0)
        readers = std::make_unique<ScanFileReaders> (task, files, accept, readerCount);

    const auto total = static_cast<double> (files.size());
    LibraryBudget budget;
    ScanNames names (result, budget, pathsToRead, namesLeftBefore);
    size_t index = 0;
    for (const auto& folderListing : listings)
    {
        fileList = folderListing;

        for (const auto& file : fileList)
        {
            result.listedPaths.insert (file.getFullPathName());

            // The scanning thread asks too: a stop that comes once every file is read still ends
            // the scan.
            ReadScanFile ownRead;
            auto* read = &ownRead;
            if (task != nullptr && task->isExitRequested())
                read = nullptr;
            else if (readers != nullptr)
                read = readers->waitFor (index);

            if (read == nullptr)
            {
                result.stopped = true;
                break;
            }

            if (task != nullptr)
                task->setProgress (static_cast<double> (index + 1) / total);
            ++index;

            if (readers == nullptr)
                ownRead = readFileForScan (file, accept);

            switch (read->kind)
            {
            case ReadScanFile::Kind::notRead:
            case ReadScanFile::Kind::skipped:
                names.noteRead (file);
                break;
            case ReadScanFile::Kind::legacy:
                result.legacyFiles.add (file);
                names.noteRead (file);
                break;
            case ReadScanFile::Kind::unreadable:
                result.unreadableFiles.add (file);
                names.noteRead (file);
                break;
            case ReadScanFile::Kind::text:
                if (auto record = recordFromPatchText (result, file, read->text); record.isValid())
                    names.take (std::move (record), file);
                else
                    names.noteRead (file);
                read->text = {};
                break;
            }
        }

        if (result.stopped)
            return result;
    }
    names.takeWaiting();

    // A scan reads the folders afresh; of the file it takes only the records of patches saved
    // after it listed their folder, by this instance or another, and those it keeps unread. A
    // stopped scan (the editor closing) writes nothing: half a library would hide every patch it
    // had not reached yet.
    {
        const InterProcessFileLock exclusive (libraryFile);
        const auto stored = readLibraryFile (libraryFile);
        takeRecordsMissingFromScan (result, stored, &budget);
        const auto namesLeftStored = namesLeftOf (stored, whereStoredPathsAreNow);
        rememberNamesThatLeft (result, {&namesLeftBefore, &namesLeftStored});
        setFolderStamps (result.library, result.folderStamps);
        setNamesLeft (result.library, result.namesLeft);
        result.saved = saveCompressedTree (result.library, libraryFile, &result.writeError);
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
    findRecordsNotListed (result);
    libraryFileBehind = !result.saved;
    libraryFileError = result.writeError;
    folderStamps = result.folderStamps;
    if (result.saved)
        stampsInFile = folderStamps;
    invalidFiles = std::move (result.invalidFiles);
    invalidReasons = std::move (result.invalidReasons);
    unreadableFiles = std::move (result.unreadableFiles);
    legacyFiles = std::move (result.legacyFiles);
    duplicateFiles = std::move (result.duplicateFiles);
    leftOutFiles = std::move (result.leftOutFiles);
    namesLeft = std::move (result.namesLeft);
    namesNotRemembered = result.namesNotRemembered;

    {
        const std::lock_guard<std::mutex> guard (listingLock);
        listing.legacyFiles = legacyFiles;
    }

    if (taken > 0)
        saveLibrary();
}

std::vector<QVJuce_UPB_MDL_Manager::RecordPlace> QVJuce_UPB_MDL_Manager::getRecordPlaces() const
{
    std::vector<RecordPlace> places;
    places.reserve (static_cast<size_t> (library.getNumChildren()));
    for (const auto& record : library)
        places.push_back ({record[PatchIds::name].toString(), record[PatchIds::path].toString()});
    return places;
}

juce::String QVJuce_UPB_MDL_Manager::RecordNotListed::describe() const
{
    juce::String why;
    switch (reason)
    {
    case Reason::notAPatch:
        why = "its file no longer holds a patch the library takes: " + detail;
        break;
    case Reason::unreadable:
        why = "its file cannot be read (no permission, too large, or not a regular file).";
        break;
    case Reason::earlierVersion:
        why = "its file holds a patch of an earlier version; a rescan offers to convert it.";
        break;
    case Reason::nameTaken:
        // Another program may have rewritten the file to hold another listed patch: the name it holds
        // now is the one that is taken.
        if (heldName.isNotEmpty())
            why = "its file now holds the patch " + MessageNames::quoted (heldName) +
                  ", and the library already lists a patch of that name, in " + MessageNames::quotedPath (detail) +
                  " (rename the patch in one of them to list both).";
        else
            why = "the patch of that name in " + MessageNames::quotedPath (detail) + " is listed in its place.";
        break;
    case Reason::noRoom:
        why = "the library has no room for it.";
        break;
    case Reason::folderNotListed:
        why = detail.isEmpty() ? "its folder is not one the library lists; add the folder in the directory menu to "
                                 "list it again."
                               : "its folder is not one the library lists, and the patch of that name in " +
                                     MessageNames::quotedPath (detail) +
                                     " is listed in its place; add the folder in the directory menu to list it "
                                     "again under its name.";
        break;
    case Reason::notFound:
        why = "the rescan did not find it in the folders the library lists.";
        break;
    case Reason::keptUnseen:
        why = "its file cannot be looked at now (a folder on its path may not be read); it stays listed.";
        break;
    }
    return MessageNames::quoted (name) + " in " + MessageNames::quotedPath (path) + ": " + why;
}

void QVJuce_UPB_MDL_Manager::findRecordsNotListed (const ScanResult& scan)
{
    recordsNotListed.clear();
    filesLeftOutForTakenNames.clear();

    // Each list of the scan looked up, not searched, for each record.
    const auto pathsOf = [] (const juce::Array<juce::File>& files)
    {
        NameSet paths;
        for (const auto& file : files)
            paths.insert (file.getFullPathName());
        return paths;
    };
    const auto unreadable = pathsOf (scan.unreadableFiles), legacy = pathsOf (scan.legacyFiles),
               leftOut = pathsOf (scan.leftOutFiles);
    NameSet listedPaths;
    for (const auto& record : library)
        listedPaths.insert (record[PatchIds::path].toString());
    const PatchFolders::ResolvedFolders scannedFolders (scan.folders);
    const bool outsideDropped = scan.outsideRecords == RecordsOutsideFolders::dropped;

    NameSet earlierPaths;
    for (const auto& [name, path] : scan.earlierRecords)
    {
        if (!path.startsWithChar ('/') || !earlierPaths.insert (path).second)
            continue;
        const auto state = stateOfFile (path);
        if (state == FileState::gone)
            continue;

        RecordNotListed record{name, path, RecordNotListed::Reason::notFound, {}, {}};
        if (listedPaths.count (path) > 0)
        {
            if (state != FileState::unseen)
                continue;
            record.reason = RecordNotListed::Reason::keptUnseen;
        }
        else if (const auto invalid = scan.invalidReasons.find (path); invalid != scan.invalidReasons.end())
        {
            record.reason = RecordNotListed::Reason::notAPatch;
            record.detail = invalid->second;
        }
        else if (unreadable.count (path) > 0)
            record.reason = RecordNotListed::Reason::unreadable;
        else if (legacy.count (path) > 0)
            record.reason = RecordNotListed::Reason::earlierVersion;
        else if (outsideDropped && !liesInScannedFolders (path, state, scan.folders, scannedFolders))
        {
            // Its name may list another file now: that is said too, as adding the folder gives the
            // name back (NamesLeftTheList).
            record.reason = RecordNotListed::Reason::folderNotListed;
            record.detail = findRecord (name)[PatchIds::path].toString();
        }
        else if (const auto held = scan.duplicateNames.find (path);
                 held != scan.duplicateNames.end() && held->second != name)
        {
            record.reason = RecordNotListed::Reason::nameTaken;
            record.heldName = held->second;
            record.detail = findRecord (held->second)[PatchIds::path].toString();
        }
        else if (const auto listedOfName = findRecord (name); listedOfName.isValid())
        {
            record.reason = RecordNotListed::Reason::nameTaken;
            record.detail = listedOfName[PatchIds::path].toString();
        }
        else if (leftOut.count (path) > 0)
            record.reason = RecordNotListed::Reason::noRoom;
        recordsNotListed.push_back (std::move (record));
    }

    // The files the scan left out as their names were listed already, that were no record before:
    // newcomers (a download holding a patch of a name the musician's own patch has).
    for (const auto& duplicate : scan.duplicateFiles)
    {
        const auto path = duplicate.getFullPathName();
        const auto name = scan.duplicateNames.find (path);
        if (earlierPaths.count (path) == 0 && name != scan.duplicateNames.end())
            filesLeftOutForTakenNames.push_back ({name->second, path});
    }
}

juce::StringArray QVJuce_UPB_MDL_Manager::describeRecordsNoLongerListed() const
{
    juce::StringArray lines;
    for (const auto& record : recordsNotListed)
        if (record.reason != RecordNotListed::Reason::keptUnseen)
            lines.add (record.describe());
    return lines;
}

void QVJuce_UPB_MDL_Manager::handleAsyncUpdate()
{
    if (auto scan = std::atomic_exchange (&pendingScan, std::shared_ptr<ScanResult>()))
        installScanResult (std::move (*scan));
}

// While records are put in place or taken out by the thousand, the tree's calls for each of them
// only mark the index and the workers' names as out of step; both are taken again once at the end.
struct QVJuce_UPB_MDL_Manager::WholesaleChange
{
    explicit WholesaleChange (QVJuce_UPB_MDL_Manager& managerToChange) : manager (managerToChange)
    {
        ++manager.replacingRecordsWholesale;
    }

    ~WholesaleChange()
    {
        if (--manager.replacingRecordsWholesale == 0 && manager.namesChangedWholesale)
        {
            manager.namesChangedWholesale = false;
            // The index lets go of the records it held and is taken again at the next lookup.
            manager.recordsByName.clear();
            manager.recordsByNameStale = true;
            manager.publishNames();
        }
    }

    QVJuce_UPB_MDL_Manager& manager;
};

void QVJuce_UPB_MDL_Manager::replaceAllRecords (juce::ValueTree newLibrary)
{
    // The records move over rather than being copied; the browser keeps its reference to the same
    // "MD_LIB" tree.
    juce::Array<juce::ValueTree> records;
    records.ensureStorageAllocated (newLibrary.getNumChildren());
    for (const auto& record : newLibrary)
        records.add (record);
    newLibrary.removeAllChildren (nullptr);

    // A loaded or scanned library is what the file holds: nothing of it is this instance's edit.
    const WholesaleChange change (*this);
    ++takingStoredRecords;
    library.removeAllChildren (nullptr);
    for (auto& record : records)
        library.appendChild (record, nullptr);
    --takingStoredRecords;
    ownEdits.clear();
}

void QVJuce_UPB_MDL_Manager::removeRecords (const NameMap<juce::ValueTree>& removedByName)
{
    const auto isRemoved = [&removedByName] (const juce::ValueTree& record)
    {
        const auto found = removedByName.find (record[PatchIds::name].toString());
        return found != removedByName.end() && found->second == record;
    };

    juce::Array<juce::ValueTree> kept;
    kept.ensureStorageAllocated (library.getNumChildren());
    for (const auto& record : library)
        if (!isRemoved (record))
            kept.add (record);

    // Taking records out of the middle one by one would move every record after each of them: the
    // kept ones are put back in their order instead, which costs one pass.
    {
        const WholesaleChange change (*this);
        ++takingStoredRecords;
        library.removeAllChildren (nullptr);
        for (auto& record : kept)
            library.appendChild (record, nullptr);
        --takingStoredRecords;
    }

    for (const auto& [name, record] : removedByName)
    {
        ownEdits.removedRecords.insert (name);
        ownEdits.wholeRecords.erase (name);
        ownEdits.properties.erase (name);
        ownEdits.changedPaths.insert (record[PatchIds::path].toString());
    }
}

//==============================================================================
bool QVJuce_UPB_MDL_Manager::loadLibrary()
{
    auto loaded = readLibraryFile (libraryFile);
    if (!loaded.hasType (LibraryIds::library))
        return false;

    // The loaded records are moved, not copied: they belong to nobody else.
    juce::Array<juce::ValueTree> storedRecords;
    storedRecords.ensureStorageAllocated (loaded.getNumChildren());
    for (const auto& stored : loaded)
        storedRecords.add (stored);
    loaded.removeAllChildren (nullptr);

    juce::ValueTree kept (LibraryIds::library);
    NameSet namesTaken;
    int dropped = 0;

    for (auto& record : storedRecords)
    {
        const auto name = record[PatchIds::name].toString();
        const auto path = record[PatchIds::path].toString();

        // A record whose file is gone, or that is not a record at all, is dropped. One whose file
        // cannot be looked at now (a folder on its path closed to this user) stays.
        if (!record.hasType (LibraryIds::record) || name.isEmpty() || !path.startsWithChar ('/') ||
            stateOfFile (path) == FileState::gone || !namesTaken.insert (name).second)
        {
            ++dropped;
            continue;
        }

        record.removeProperty (PatchIds::selected, nullptr);
        kept.appendChild (record, nullptr);
    }

    replaceAllRecords (kept);
    libraryFileBehind = false;
    folderStamps = stampsInFile = folderStampsOf (loaded);
    namesLeft = namesLeftOf (loaded);

    if (dropped > 0)
        saveLibrary();

    return true;
}

bool QVJuce_UPB_MDL_Manager::agreesWithItsFolders() const
{
    return folderStamps.isKnown() && folderStamps.agreeWithDisk (listedFolders);
}

juce::String QVJuce_UPB_MDL_Manager::describeLibraryFileNotWritten() const
{
    return "the library file " + MessageNames::quotedPath (libraryFile) +
           " could not be written: " + describeWriteError (libraryFileError);
}

bool QVJuce_UPB_MDL_Manager::nextStartWouldSeeChangeOf (const juce::File& file) const
{
    return isInListedFolder (file) && stampsInFile.wouldShowChangeOf (file, listedFolders);
}

bool QVJuce_UPB_MDL_Manager::saveLibrary()
{
    // Another instance may have written to the file since this one last read or wrote it: what it
    // wrote is taken in first, or this write would undo it.
    const InterProcessFileLock exclusive (libraryFile);
    const auto stored = readLibraryFile (libraryFile);
    takeRecordsWrittenElsewhere (stored);

    // The folders as the file records them (another instance may have rescanned since), their times
    // taken again where this instance changed a file: its records agree with those. Without a file
    // to read, this instance's own record of them.
    auto stamps = stored.hasType (LibraryIds::library) ? folderStampsOf (stored) : folderStamps;
    for (const auto& path : ownEdits.changedPaths)
        stamps.recordChangeOf (juce::File (path), listedFolders);
    // The names that left the list as the file keeps them, unless the file lacks what this
    // instance's last write could not put there.
    auto names = stored.hasType (LibraryIds::library) && !libraryFileBehind ? namesLeftOf (stored) : namesLeft;

    auto copy = createCopyForSaving();
    setFolderStamps (copy, stamps);
    setNamesLeft (copy, names);
    libraryFileBehind = !saveCompressedTree (copy, libraryFile, &libraryFileError);
    if (libraryFileBehind)
        return false;

    folderStamps = stampsInFile = stamps;
    namesLeft = std::move (names);
    ownEdits.clear();
    return true;
}

namespace
{
// Makes the record the stored one, but for the properties this instance changed itself.
void takeStoredProperties (juce::ValueTree& record, const juce::ValueTree& stored, const NameSet* ownProperties)
{
    const auto isKept = [ownProperties] (const juce::Identifier& property)
    {
        return property == PatchIds::selected ||
               (ownProperties != nullptr && ownProperties->count (property.toString()) > 0);
    };

    for (int i = 0; i < stored.getNumProperties(); ++i)
    {
        const auto property = stored.getPropertyName (i);
        if (!isKept (property) &&
            !(record.hasProperty (property) && record[property].equalsWithSameType (stored[property])))
            record.setProperty (property, stored[property], nullptr);
    }

    for (int i = record.getNumProperties(); --i >= 0;)
    {
        const auto property = record.getPropertyName (i);
        if (!isKept (property) && !stored.hasProperty (property))
            record.removeProperty (property, nullptr);
    }
}
} // namespace

void QVJuce_UPB_MDL_Manager::takeRecordsWrittenElsewhere (const juce::ValueTree& stored)
{
    if (!stored.hasType (LibraryIds::library))
        return;

    NameMap<juce::ValueTree> storedByName;
    for (const auto& record : stored)
        if (const auto name = record[PatchIds::name].toString();
            record.hasType (LibraryIds::record) && name.isNotEmpty())
            storedByName.emplace (name, record);

    const WholesaleChange change (*this);
    ++takingStoredRecords;

    // A record this instance has not changed since it last agreed with the file is stored as fresh
    // or fresher (another instance renamed its collection or marked it): the stored one counts.
    NameSet namesTaken;
    for (auto record : library)
    {
        const auto name = record[PatchIds::name].toString();
        namesTaken.insert (name);
        const auto found = storedByName.find (name);
        if (found == storedByName.end() || ownEdits.wholeRecords.count (name) > 0)
            continue;

        const auto own = ownEdits.properties.find (name);
        takeStoredProperties (record, found->second, own != ownEdits.properties.end() ? &own->second : nullptr);
    }

    // Records another instance added. Only those of files that are still there: a record deleted
    // here or there went with its file, and one this instance removed stays removed.
    for (const auto& record : stored)
    {
        const auto name = record[PatchIds::name].toString();
        const auto path = record[PatchIds::path].toString();
        if (!record.hasType (LibraryIds::record) || name.isEmpty() || !path.startsWithChar ('/') ||
            namesTaken.count (name) > 0 || ownEdits.removedRecords.count (name) > 0 ||
            stateOfFile (path) == FileState::gone)
            continue;

        namesTaken.insert (name);
        auto taken = record.createCopy();
        taken.removeProperty (PatchIds::selected, nullptr);
        library.appendChild (taken, nullptr);
    }

    --takingStoredRecords;
}

void QVJuce_UPB_MDL_Manager::noteOwnEdit (const juce::ValueTree& record, const juce::Identifier& property)
{
    if (takingStoredRecords > 0 || property == PatchIds::selected)
        return;

    const auto name = record[PatchIds::name].toString();
    ownEdits.changedPaths.insert (record[PatchIds::path].toString());
    // A record renamed here is this instance's whole.
    if (property == PatchIds::name)
        ownEdits.wholeRecords.insert (name);
    else
        ownEdits.properties[name].insert (property.toString());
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
    selectPatch (record[PatchIds::name].toString(), true, false);
    return true;
}

int QVJuce_UPB_MDL_Manager::addRecords (const juce::Array<juce::ValueTree>& records)
{
    // An import adds thousands at once: the names are looked up in a set of their own, and the
    // index is taken again once at the end.
    NameSet namesTaken;
    for (const auto& record : library)
        namesTaken.insert (record[PatchIds::name].toString());

    int added = 0;
    {
        const WholesaleChange change (*this);
        for (const auto& record : records)
        {
            if (!record.hasType (LibraryIds::record) || !record[PatchIds::path].toString().startsWithChar ('/') ||
                !namesTaken.insert (record[PatchIds::name].toString()).second)
                continue;

            auto copy = record.createCopy();
            copy.removeProperty (PatchIds::selected, nullptr);
            library.appendChild (copy, nullptr);
            ++added;
        }
    }

    if (added > 0)
        saveLibrary();

    return added;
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

bool QVJuce_UPB_MDL_Manager::selectPatch (const juce::String& name, bool notify, bool isUndoable)
{
    auto* undo = isUndoable ? ownUndoManager (undoManager) : nullptr;

    // The listeners hear the step end however the selection ends.
    struct SelectionStep
    {
        SelectionStep (juce::ListenerList<Listener>& listenersToTell, bool isStep)
            : listeners (isStep ? &listenersToTell : nullptr)
        {
            if (listeners != nullptr)
                listeners->call ([] (Listener& l) { l.selectionStepBegins(); });
        }
        ~SelectionStep()
        {
            if (listeners != nullptr)
                listeners->call ([] (Listener& l) { l.selectionStepEnds(); });
        }
        juce::ListenerList<Listener>* listeners;
    } step (listeners, undo != nullptr);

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

juce::ValueTree QVJuce_UPB_MDL_Manager::adoptMarkedSelection()
{
    for (const auto& record : library)
        if (static_cast<bool> (record[PatchIds::selected]))
            return selectedRecord = record;
    return selectedRecord = {};
}

bool QVJuce_UPB_MDL_Manager::containsPatchName (const juce::ValueTree& treeWithName) const
{
    return findRecord (treeWithName[PatchIds::name].toString()).isValid();
}

juce::ValueTree QVJuce_UPB_MDL_Manager::findRecord (const juce::String& name) const
{
    if (recordsByNameStale)
    {
        recordsByName.clear();
        recordsByNameStale = false;
        for (const auto& record : library)
            indexRecord (record, 1);
    }

    const auto found = recordsByName.find (name);
    if (found == recordsByName.end())
        return {};

    auto& indexed = found->second;
    if (!indexed.first.isValid())
        indexed.first = library.getChildWithProperty (PatchIds::name, name);
    return indexed.first;
}

void QVJuce_UPB_MDL_Manager::indexRecord (const juce::ValueTree& record, int change) const
{
    if (recordsByNameStale || !record.hasProperty (PatchIds::name))
        return;

    const auto name = record[PatchIds::name].toString();
    if (change > 0)
    {
        // Of several records of a name, which one comes first is looked up when asked.
        auto& indexed = recordsByName[name];
        indexed.first = indexed.count++ == 0 ? record : juce::ValueTree();
        return;
    }

    const auto found = recordsByName.find (name);
    if (found == recordsByName.end())
        recordsByNameStale = true; // out of step: taken again at the next lookup
    else if (--found->second.count <= 0)
        recordsByName.erase (found);
    else if (found->second.first == record)
        found->second.first = {};
}

//==============================================================================
juce::Result QVJuce_UPB_MDL_Manager::checkTrashable (const juce::File& file,
                                                     const PatchFolders::ResolvedFolders& folders) const
{
    if (!file.existsAsFile())
        return juce::Result::fail (MessageNames::quotedPath (file) + " is not there any more.");

    if (!PatchFolders::matchesWildcard (file.getFileName(), fileWildcard))
        return juce::Result::fail (MessageNames::quotedPath (file) + " is not a patch file.");

    if (folders.contain (file))
        return juce::Result::ok();

    return juce::Result::fail (MessageNames::quotedPath (file) + " is not in a patch folder.");
}

bool QVJuce_UPB_MDL_Manager::isInListedFolder (const juce::File& file) const
{
    return resolveListedFolders().contain (file);
}

PatchFolders::ResolvedFolders QVJuce_UPB_MDL_Manager::resolveListedFolders() const
{
    return PatchFolders::ResolvedFolders (listedFolders);
}

juce::Result QVJuce_UPB_MDL_Manager::trashRecordFile (const juce::ValueTree& record,
                                                      const PatchFolders::ResolvedFolders& folders)
{
    const auto path = record[PatchIds::path].toString();
    if (!path.startsWithChar ('/'))
        return juce::Result::fail ("The patch " + MessageNames::quoted (record[PatchIds::name].toString()) +
                                   " has no file.");

    const juce::File file (path);
    if (auto check = checkTrashable (file, folders); check.failed())
        return check;

    return XdgTrash::moveToTrash (file);
}

juce::Result QVJuce_UPB_MDL_Manager::deletePatch (const juce::String& name)
{
    if (auto* undo = ownUndoManager (undoManager))
        undo->clearUndoHistory();

    const auto record = findRecord (name);
    if (!record.isValid())
        return juce::Result::fail ("There is no patch named " + MessageNames::quoted (name) + ".");

    if (auto moved = trashRecordFile (record, PatchFolders::ResolvedFolders (listedFolders)); moved.failed())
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

    const PatchFolders::ResolvedFolders folders (listedFolders);
    juce::StringArray failures;
    juce::ValueTree lastRecord;
    // The records whose files went; they leave the tree together once every file is done. A name
    // given twice is deleted once and then reported as no patch's.
    NameMap<juce::ValueTree> removedByName;

    for (const auto& name : names)
    {
        lastRecord = removedByName.count (name) > 0 ? juce::ValueTree() : findRecord (name);
        if (!lastRecord.isValid())
        {
            failures.add ("There is no patch named " + MessageNames::quoted (name) + ".");
            continue;
        }

        if (auto moved = trashRecordFile (lastRecord, folders); moved.failed())
        {
            failures.add (moved.getErrorMessage());
            continue;
        }

        removedByName.emplace (name, lastRecord);
    }

    if (!removedByName.empty())
    {
        removeRecords (removedByName);
        saveLibrary();
    }

    notifyPatchRemoved (lastRecord);
    return combinedResult (failures);
}

juce::Result QVJuce_UPB_MDL_Manager::trashInvalidPatchFiles (int count)
{
    if (count <= 0)
        return juce::Result::ok();

    const PatchFolders::ResolvedFolders folders (listedFolders);
    juce::StringArray failures;
    juce::Array<juce::File> remaining;

    for (const auto& file : invalidFiles)
    {
        auto moved = checkTrashable (file, folders);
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

juce::String QVJuce_UPB_MDL_Manager::getInvalidReason (const juce::File& file) const
{
    const auto found = invalidReasons.find (file.getFullPathName());
    return found != invalidReasons.end() ? found->second : juce::String();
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
    const auto bytes = getRecordBytes();

    const std::lock_guard<std::mutex> guard (listingLock);
    listing.names = std::move (names);
    listing.recordBytes = bytes;
}

juce::int64 QVJuce_UPB_MDL_Manager::getRecordBytes() const
{
    if (measuredRecordBytes < 0)
    {
        measuredRecordBytes = 0;
        for (const auto& record : library)
            measuredRecordBytes += measureLibraryRecord (record);
    }
    return measuredRecordBytes;
}

juce::Result QVJuce_UPB_MDL_Manager::checkRoomFor (const juce::ValueTree& record) const
{
    auto records = library.getNumChildren();
    auto bytes = getRecordBytes();
    if (const auto existing = findRecord (record[PatchIds::name].toString()); existing.isValid())
    {
        --records;
        bytes -= measureLibraryRecord (existing);
    }

    if (LibraryBudget (records, bytes).hasRoomFor (measureLibraryRecord (record)))
        return juce::Result::ok();
    return juce::Result::fail (LibraryBudget::describeBounds());
}

bool QVJuce_UPB_MDL_Manager::deferredWhileWholesale()
{
    if (replacingRecordsWholesale == 0)
        return false;

    recordsByNameStale = true;
    namesChangedWholesale = true;
    return true;
}

void QVJuce_UPB_MDL_Manager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != library)
        return;

    measuredRecordBytes = -1;
    if (takingStoredRecords == 0)
    {
        const auto name = child[PatchIds::name].toString();
        ownEdits.wholeRecords.insert (name);
        ownEdits.removedRecords.erase (name);
        ownEdits.changedPaths.insert (child[PatchIds::path].toString());
    }

    if (deferredWhileWholesale())
        return;

    indexRecord (child, 1);
    const auto bytes = measureLibraryRecord (child);
    const std::lock_guard<std::mutex> guard (listingLock);
    listing.names.add (child[PatchIds::name].toString());
    listing.recordBytes += bytes;
}

void QVJuce_UPB_MDL_Manager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != library)
        return;

    measuredRecordBytes = -1;
    const auto name = child[PatchIds::name].toString();
    if (takingStoredRecords == 0)
    {
        ownEdits.removedRecords.insert (name);
        ownEdits.wholeRecords.erase (name);
        ownEdits.properties.erase (name);
        ownEdits.changedPaths.insert (child[PatchIds::path].toString());
    }

    if (deferredWhileWholesale())
        return;

    indexRecord (child, -1);
    const auto bytes = measureLibraryRecord (child);
    // From the end: a record taken out is most often the last.
    const std::lock_guard<std::mutex> guard (listingLock);
    listing.recordBytes -= bytes;
    for (int i = listing.names.size(); --i >= 0;)
        if (listing.names[i] == name)
        {
            listing.names.remove (i);
            break;
        }
}

void QVJuce_UPB_MDL_Manager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.getParent() == library)
    {
        if (property != PatchIds::selected)
            measuredRecordBytes = -1;
        noteOwnEdit (tree, property);
        if (property == PatchIds::name && !deferredWhileWholesale())
        {
            recordsByNameStale = true;
            publishNames();
        }
    }

    // Only a record's "selected" turning true selects it: a collection called "1980s" or any other
    // property that happens to read as true must not load a patch.
    if (property != PatchIds::selected || tree.getParent() != library || !static_cast<bool> (tree[property]))
        return;

    selectedRecord = tree;
    listeners.call ([&tree] (Listener& l) { l.patchSelected (tree); });
}
