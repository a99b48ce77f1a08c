#include "patches/FolderStamps.h"

#include "patches/OwnFolderWrites.h"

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

FolderStamps FolderStamps::makeDamaged()
{
    FolderStamps stamps;
    stamps.known = stamps.damaged = true;
    return stamps;
}

void FolderStamps::take (const juce::String& path, juce::int64 time)
{
    if (tooMany)
        return;

    const auto [place, added] = times.insert_or_assign (path, time);
    juce::ignoreUnused (place);
    if (added)
        pathBytes += static_cast<int> (path.getNumBytesAsUTF8());
    if (static_cast<int> (times.size()) > mostFolders || pathBytes > mostPathBytes)
    {
        tooMany = true;
        known = false;
        times.clear();
    }
}

void FolderStamps::record (const juce::File& folder, juce::int64 time)
{
    if (tooMany)
        return;
    known = true;
    take (folder.getFullPathName(), time);
}

bool FolderStamps::agreeWithDisk (const juce::Array<juce::File>& listedFolders) const
{
    if (!known || damaged)
        return false;

    for (const auto& folder : listedFolders)
        if (folder != juce::File() && times.count (folder.getFullPathName()) == 0)
            return false;

    for (const auto& [path, time] : times)
        if (listedFolderHolding (path, listedFolders).isNotEmpty() && timeOf (juce::File (path)) != time)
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
        if (OwnFolderWrites::onlyOwnChangesSince (folder, recorded, now))
            take (path, now);
        else if (found == times.end() && now != missingFolder)
            take (path, missingFolder);

        if (path == listed || folder.getParentDirectory() == folder)
            break;
    }
}

bool FolderStamps::wouldShowChangeOf (const juce::File& file, const juce::Array<juce::File>& listedFolders) const
{
    const auto listed = listedFolderHolding (file.getFullPathName(), listedFolders);
    return known && listed.isNotEmpty() && (damaged || times.count (listed) > 0);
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

FolderStamps FolderStamps::fromVar (const juce::var& value)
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
        stamps.take (path.toString(), static_cast<juce::int64> (time));
    }
    return stamps.tooMany ? makeDamaged() : stamps;
}
