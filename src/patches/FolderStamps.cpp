#include "patches/FolderStamps.h"

#include "patches/OwnFolderWrites.h"
#include "patches/PatchFolders.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace
{
// Whether the path is the folder or lies below it, compared as texts (the paths the listing made).
bool isAtOrBelow (const juce::String& path, const juce::String& folder)
{
    if (folder.isEmpty())
        return false;
    return path == folder || path.startsWith (folder.endsWithChar ('/') ? folder : folder + "/");
}

// The listed folder the path lies in, or an empty text.
juce::String listedFolderHolding (const juce::String& path, const juce::Array<juce::File>& listedFolders)
{
    for (const auto& folder : listedFolders)
        if (folder != juce::File() && isAtOrBelow (path, folder.getFullPathName()))
            return folder.getFullPathName();
    return {};
}
} // namespace

juce::int64 FolderStamps::timeOf (const juce::File& folder)
{
    struct stat status = {};
    const auto path = folder.getFullPathName().toRawUTF8();
    if (folder == juce::File() || ::stat (path, &status) != 0 || !S_ISDIR (status.st_mode))
        return missingFolder;

    // Taking away a folder's permissions leaves its time as it was: a folder a scan could not list
    // counts apart, so that it reads as changed once it can be listed again (and the other way).
    if (auto* listing = ::opendir (path))
        ::closedir (listing);
    else
        return unreadableFolder;
    return static_cast<juce::int64> (status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

std::uint64_t FolderStamps::entryHash (const char* utf8Name, size_t bytes, ino_t identity) noexcept
{
    // FNV-1a over the name's bytes, then the identity folded in and the whole mixed (SplitMix64's
    // finaliser), so that sums of different sets of entries differ but by chance.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ static_cast<unsigned char> (utf8Name[i])) * 0x100000001b3ULL;
    hash ^= static_cast<std::uint64_t> (identity) * 0x9e3779b97f4a7c15ULL;
    hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ULL;
    hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebULL;
    return hash ^ (hash >> 31);
}

std::uint64_t FolderStamps::entryHash (const juce::String& name, ino_t identity) noexcept
{
    const auto* utf8 = name.toRawUTF8();
    return entryHash (utf8, std::strlen (utf8), identity);
}

FolderStamps FolderStamps::makeDamaged()
{
    FolderStamps stamps;
    stamps.known = stamps.damaged = true;
    return stamps;
}

void FolderStamps::take (const juce::String& path, juce::int64 time, std::optional<std::uint64_t> folderEntries)
{
    if (tooMany)
        return;

    const auto [place, added] = times.insert_or_assign (path, time);
    juce::ignoreUnused (place);
    if (folderEntries.has_value())
        entries.insert_or_assign (path, *folderEntries);
    else
        entries.erase (path);
    if (added)
        pathBytes += static_cast<int> (path.getNumBytesAsUTF8());
    if (static_cast<int> (times.size()) > mostFolders || pathBytes > mostPathBytes)
    {
        tooMany = true;
        known = false;
        times.clear();
        entries.clear();
    }
}

void FolderStamps::record (const juce::File& folder, juce::int64 time, std::optional<std::uint64_t> folderEntries)
{
    if (tooMany)
        return;
    known = true;
    take (folder.getFullPathName(), time, folderEntries);
}

bool FolderStamps::agreeWithDisk (const juce::Array<juce::File>& listedFolders) const
{
    if (!known || damaged)
        return false;

    for (const auto& folder : listedFolders)
        if (folder != juce::File() && times.count (folder.getFullPathName()) == 0)
            return false;

    // The folders as a scan would walk them now: each must be recorded just so. A folder whose
    // entries are not recorded (an earlier version's record, a listing a write of ours overlapped)
    // cannot vouch for them.
    const auto now = PatchFolders::lookAtFolders (listedFolders);
    if (!now.known)
        return false;
    for (const auto& [path, time] : now.times)
    {
        const auto recorded = times.find (path);
        if (recorded == times.end() || recorded->second != time)
            return false;
        const auto nowEntries = now.entries.find (path);
        if (nowEntries == now.entries.end())
            continue; // missing or unreadable, as recorded
        const auto recordedEntries = entries.find (path);
        if (recordedEntries == entries.end() || recordedEntries->second != nowEntries->second)
            return false;
    }

    // A recorded folder the walk no longer reaches (a link to it taken away) is as recorded only
    // while it is still missing or unreadable.
    for (const auto& [path, time] : times)
        if (now.times.count (path) == 0 && listedFolderHolding (path, listedFolders).isNotEmpty() &&
            timeOf (juce::File (path)) != time)
            return false;
    return true;
}

void FolderStamps::recordChangeOf (const juce::File& file, const juce::Array<juce::File>& listedFolders)
{
    if (!known || damaged)
        return;

    const auto listed = listedFolderHolding (file.getFullPathName(), listedFolders);
    if (listed.isEmpty())
        return;

    // The file's folder, and each folder above it that a new sub-folder may have changed.
    for (auto folder = file.getParentDirectory(); isAtOrBelow (folder.getFullPathName(), listed);
         folder = folder.getParentDirectory())
    {
        const auto path = folder.getFullPathName();
        const auto found = times.find (path);
        const auto recorded = found != times.end() ? found->second : missingFolder;
        const auto now = timeOf (folder);
        const auto own = OwnFolderWrites::takeOwnChanges (folder, recorded, now);
        // The entries as the record has them, changed by what this process's writes did: a folder
        // that was missing (or not recorded) had none. Entries that are not known stay so.
        const auto recordedEntries = entries.find (path);
        std::optional<std::uint64_t> entriesNow;
        if (recordedEntries != entries.end())
            entriesNow = recordedEntries->second + own.entryChange;
        else if (recorded == missingFolder)
            entriesNow = own.entryChange;

        if (own.onlyOwnTime)
            take (path, now, entriesNow);
        else if (found == times.end() && now != missingFolder)
            take (path, missingFolder, std::nullopt);
        else if (found != times.end() && own.anyEnded)
            take (path, recorded, entriesNow);

        if (path == listed || folder.getParentDirectory() == folder)
            break;
    }
}

bool FolderStamps::wouldShowChangeOf (const juce::File& file, const juce::Array<juce::File>& listedFolders) const
{
    return listedFolderHolding (file.getFullPathName(), listedFolders).isNotEmpty();
}

juce::var FolderStamps::entriesToVar() const
{
    if (!known || damaged)
        return {};

    juce::Array<juce::var> pairs;
    pairs.ensureStorageAllocated (static_cast<int> (entries.size()) * 2);
    for (const auto& [path, sum] : entries)
    {
        pairs.add (path);
        pairs.add (static_cast<juce::int64> (sum));
    }
    return pairs;
}

juce::var FolderStamps::toVar() const
{
    if (!known)
        return {};
    if (damaged)
        return juce::Array<juce::var>();

    juce::Array<juce::var> pairs;
    pairs.ensureStorageAllocated (static_cast<int> (times.size()) * 2);
    for (const auto& [path, time] : times)
    {
        pairs.add (path);
        pairs.add (time);
    }
    return pairs;
}

FolderStamps FolderStamps::fromVar (const juce::var& value, const juce::var& entryValue)
{
    if (value.isVoid())
        return {};

    // Our writer records at least the listed folders, each once, within the bounds.
    const auto* pairs = value.getArray();
    if (pairs == nullptr || pairs->isEmpty() || pairs->size() % 2 != 0 || pairs->size() > 2 * mostFolders)
        return makeDamaged();

    FolderStamps stamps;
    stamps.known = true;
    for (int i = 0; i < pairs->size(); i += 2)
    {
        const auto& path = pairs->getReference (i);
        const auto& time = pairs->getReference (i + 1);
        if (!path.isString() || !(time.isInt64() || time.isInt()) || !path.toString().startsWithChar ('/') ||
            stamps.times.count (path.toString()) > 0)
            return makeDamaged();
        stamps.take (path.toString(), static_cast<juce::int64> (time), std::nullopt);
    }
    if (stamps.tooMany)
        return makeDamaged();
    if (entryValue.isVoid())
        return stamps;

    // Each folder's entries at most once, and only of a folder whose time is recorded.
    const auto* entryPairs = entryValue.getArray();
    if (entryPairs == nullptr || entryPairs->size() % 2 != 0 || entryPairs->size() > 2 * mostFolders)
        return makeDamaged();
    for (int i = 0; i < entryPairs->size(); i += 2)
    {
        const auto& path = entryPairs->getReference (i);
        const auto& sum = entryPairs->getReference (i + 1);
        if (!path.isString() || !(sum.isInt64() || sum.isInt()) || stamps.times.count (path.toString()) == 0 ||
            stamps.entries.count (path.toString()) > 0)
            return makeDamaged();
        stamps.entries.emplace (path.toString(), static_cast<std::uint64_t> (static_cast<juce::int64> (sum)));
    }
    return stamps;
}
