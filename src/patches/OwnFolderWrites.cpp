#include "patches/OwnFolderWrites.h"

#include "patches/FolderStamps.h"
#include "patches/OrderedNames.h"

#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace
{
struct FolderNote
{
    juce::int64 before = FolderStamps::missingFolder; // before the first write noted
    juce::int64 after = FolderStamps::missingFolder;  // after the last one that ended
    int writesUnderWay = 0;
    bool changedByOthers = false;
    // What the writes that ended since the last question did to the folder's entries.
    std::uint64_t entryChange = 0;
    bool anyEndedSinceAsked = false;
    std::uint64_t writesEnded = 0;
};

struct Notes
{
    std::mutex lock;
    NameMap<FolderNote> byFolder;
};

Notes& notes()
{
    static Notes shared;
    return shared;
}

// Taken outside the notes' lock: each costs two system calls.
juce::Array<juce::int64> timesOf (const juce::Array<juce::File>& folders)
{
    juce::Array<juce::int64> times;
    for (const auto& folder : folders)
        times.add (FolderStamps::timeOf (folder));
    return times;
}
} // namespace

namespace OwnFolderWrites
{
ino_t entryIdentityOf (const juce::File& file)
{
    struct stat status = {};
    if (file == juce::File() || ::lstat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return 0;
    return status.st_ino;
}

Scope::Scope (const juce::File& folderWrittenInto)
{
    // The folder, and each missing one above it that the write would make, up to the first that is
    // there: making a folder changes its parent's time and entries.
    for (auto folder = folderWrittenInto; folder != juce::File(); folder = folder.getParentDirectory())
    {
        const bool there = folder.isDirectory();
        folders.add (folder);
        existedBefore.add (there);
        if (there || folder.getParentDirectory() == folder)
            break;
    }

    const auto times = timesOf (folders);
    auto& shared = notes();
    const std::lock_guard<std::mutex> guard (shared.lock);
    for (int i = 0; i < folders.size(); ++i)
    {
        const auto path = folders.getReference (i).getFullPathName();
        if (shared.byFolder.count (path) == 0 && static_cast<int> (shared.byFolder.size()) >= mostFoldersNoted)
            shared.byFolder.clear();

        const auto [place, added] = shared.byFolder.try_emplace (path);
        auto& note = place->second;
        const auto time = times[i];
        if (added)
            note.before = note.after = time;
        // Between two writes of ours the folder keeps the time the last one left, unless something
        // else changed it.
        else if (note.writesUnderWay == 0 && time != note.after)
            note.changedByOthers = true;
        ++note.writesUnderWay;
    }
}

void Scope::notePlaced (const juce::File& file, ino_t replaced, ino_t placed)
{
    const auto name = file.getFileName();
    if (!FolderStamps::countsEntry (name.toRawUTF8()))
        return;
    if (replaced != 0)
        entryChange -= FolderStamps::entryHash (name, replaced);
    entryChange += FolderStamps::entryHash (name, placed);
}

void Scope::noteRemoved (const juce::File& file, ino_t removed)
{
    if (FolderStamps::countsEntry (file.getFileName().toRawUTF8()))
        entryChange -= FolderStamps::entryHash (file.getFileName(), removed);
}

Scope::~Scope()
{
    const auto times = timesOf (folders);
    // Each folder this write made is a new entry of the folder above it.
    juce::Array<std::uint64_t> changes;
    changes.add (entryChange);
    for (int i = 1; i < folders.size(); ++i)
    {
        const auto& made = folders.getReference (i - 1);
        const bool wasMade = !existedBefore[i - 1] && made.isDirectory();
        changes.add (wasMade && FolderStamps::countsEntry (made.getFileName().toRawUTF8())
                         ? FolderStamps::entryHash (made.getFileName(), entryIdentityOf (made))
                         : 0);
    }

    auto& shared = notes();
    const std::lock_guard<std::mutex> guard (shared.lock);
    for (int i = 0; i < folders.size(); ++i)
    {
        // Gone when the notes started again meanwhile: the folder then reads as changed by others.
        const auto found = shared.byFolder.find (folders.getReference (i).getFullPathName());
        if (found == shared.byFolder.end())
            continue;
        auto& note = found->second;
        note.after = times[i];
        note.writesUnderWay = juce::jmax (0, note.writesUnderWay - 1);
        note.entryChange += changes[i];
        note.anyEndedSinceAsked = true;
        ++note.writesEnded;
    }
}

OwnChanges takeOwnChanges (const juce::File& folder, juce::int64 recorded, juce::int64 now)
{
    auto& shared = notes();
    const std::lock_guard<std::mutex> guard (shared.lock);
    const auto found = shared.byFolder.find (folder.getFullPathName());
    if (found == shared.byFolder.end())
        return {};

    auto& note = found->second;
    OwnChanges changes;
    changes.entryChange = std::exchange (note.entryChange, 0);
    changes.anyEnded = std::exchange (note.anyEndedSinceAsked, false);

    // A write still under way cannot be answered for yet; its note stays for the next question.
    if (note.writesUnderWay > 0)
        return changes;

    // The times a folder takes only grow while the clock does; the recorded one lies between the
    // folder's time before the first write and after the last exactly when it was recorded at one of
    // the states our writes left. A clock set back answers false: a rescan, never a missed change.
    changes.onlyOwnTime =
        !note.changedByOthers && now == note.after && note.before <= recorded && recorded <= note.after;
    // The note was answered for; the folder's next write starts a new one.
    shared.byFolder.erase (found);
    return changes;
}

ListingStart beginListing (const juce::File& folder)
{
    auto& shared = notes();
    const std::lock_guard<std::mutex> guard (shared.lock);
    const auto found = shared.byFolder.find (folder.getFullPathName());
    if (found == shared.byFolder.end())
        return {};
    return {true, found->second.writesUnderWay, found->second.writesEnded};
}

bool endListing (const juce::File& folder, const ListingStart& start)
{
    auto& shared = notes();
    const std::lock_guard<std::mutex> guard (shared.lock);
    const auto found = shared.byFolder.find (folder.getFullPathName());
    if (found == shared.byFolder.end())
        return !start.noted; // a note gone meanwhile (the notes started again) cannot be told
    auto& note = found->second;
    if (!start.noted || start.writesUnderWay > 0 || note.writesUnderWay > 0 || note.writesEnded != start.writesEnded)
        return false;

    // Every write that ended did so before the listing began: the listing shows what they did.
    note.entryChange = 0;
    note.anyEndedSinceAsked = false;
    return true;
}
} // namespace OwnFolderWrites
