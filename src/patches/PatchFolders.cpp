#include "patches/PatchFolders.h"

#include "patches/OwnFolderWrites.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{
std::atomic<juce::int64> folderResolutions{0};

using DirectoryIdentity = std::pair<dev_t, ino_t>;

bool identityOf (const juce::File& folder, DirectoryIdentity& identity)
{
    struct stat info
    {
    };
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR (info.st_mode))
        return false;

    identity = {info.st_dev, info.st_ino};
    return true;
}

// One entry of a folder's listing: its name, and what the listing tells of it without a look.
struct ListedEntry
{
    juce::String name;
    unsigned char type = DT_UNKNOWN;
};

// Whether the entry is a folder, following a link as the scan does; a look only where the listing
// could not tell.
bool isFolderEntry (const juce::File& folder, const ListedEntry& entry)
{
    if (entry.type == DT_DIR)
        return true;
    if (entry.type != DT_UNKNOWN && entry.type != DT_LNK)
        return false;
    struct stat info
    {
    };
    return ::stat (folder.getChildFile (entry.name).getFullPathName().toRawUTF8(), &info) == 0 &&
           S_ISDIR (info.st_mode);
}

// How a walk treats this process's notes of its writes: a scan's listing answers for those that
// ended before it, a start's look leaves them for the next save.
enum class OwnWriteNotes
{
    answeredFor,
    leftAlone
};

void collectFiles (const juce::File& folder, const juce::StringArray& patterns, std::set<DirectoryIdentity>& visited,
                   juce::Array<juce::File>* found, FolderStamps* stamps, OwnWriteNotes notes)
{
    DirectoryIdentity identity;
    if (!identityOf (folder, identity) || !visited.insert (identity).second)
        return;

    // The time is taken before the folder is listed: a file added while the listing runs shows as
    // a change. A folder that cannot be listed is recorded as such.
    const auto time = stamps != nullptr ? FolderStamps::timeOf (folder) : 0;
    OwnFolderWrites::ListingStart listingStart;
    if (stamps != nullptr && notes == OwnWriteNotes::answeredFor)
        listingStart = OwnFolderWrites::beginListing (folder);

    auto* listing = ::opendir (folder.getFullPathName().toRawUTF8());
    if (listing == nullptr)
    {
        if (stamps != nullptr)
            stamps->record (folder, FolderStamps::unreadableFolder);
        return;
    }

    // Hidden entries (a leading dot: the writers' temporary files among them) are neither listed
    // nor summed.
    std::vector<ListedEntry> entries;
    std::uint64_t entrySum = 0;
    while (const auto* entry = ::readdir (listing))
    {
        if (!FolderStamps::countsEntry (entry->d_name))
            continue;
        entrySum += FolderStamps::entryHash (entry->d_name, std::strlen (entry->d_name), entry->d_ino);
        // A look that lists no files keeps only what may be a folder to walk into.
        const bool mayBeFolder = entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        if (found != nullptr || mayBeFolder)
            entries.push_back ({juce::String (juce::CharPointer_UTF8 (entry->d_name)), entry->d_type});
    }
    ::closedir (listing);

    if (stamps != nullptr)
    {
        const bool entriesKnown =
            notes == OwnWriteNotes::leftAlone || OwnFolderWrites::endListing (folder, listingStart);
        stamps->record (folder, time, entriesKnown ? std::optional<std::uint64_t> (entrySum) : std::nullopt);
    }

    std::sort (entries.begin(), entries.end(),
               [] (const ListedEntry& a, const ListedEntry& b) { return a.name.compareNatural (b.name) < 0; });

    for (const auto& entry : entries)
    {
        if (isFolderEntry (folder, entry))
        {
            collectFiles (folder.getChildFile (entry.name), patterns, visited, found, stamps, notes);
            continue;
        }
        if (found == nullptr)
            continue;

        for (const auto& pattern : patterns)
            if (entry.name.matchesWildcard (pattern, true))
            {
                found->add (folder.getChildFile (entry.name));
                break;
            }
    }
}

juce::StringArray patternsOf (const juce::String& wildcard)
{
    auto patterns = juce::StringArray::fromTokens (wildcard, ";", {});
    patterns.trim();
    patterns.removeEmptyStrings();
    return patterns;
}

juce::String realPathOf (const juce::File& file)
{
    char resolved[PATH_MAX];
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String (juce::CharPointer_UTF8 (resolved));
}
} // namespace

namespace PatchFolders
{
bool matchesWildcard (const juce::String& fileName, const juce::String& wildcard)
{
    for (const auto& pattern : patternsOf (wildcard))
        if (fileName.matchesWildcard (pattern, true))
            return true;
    return false;
}

juce::Array<juce::File> listPatchFiles (const juce::File& folder, const juce::String& wildcard, FolderStamps* stamps)
{
    juce::Array<juce::File> found;
    if (folder == juce::File())
        return found;

    if (stamps != nullptr && !folder.isDirectory())
        stamps->record (folder, FolderStamps::missingFolder);

    std::set<DirectoryIdentity> visited;
    collectFiles (folder, patternsOf (wildcard), visited, &found, stamps, OwnWriteNotes::answeredFor);
    return found;
}

FolderStamps lookAtFolders (const juce::Array<juce::File>& folders)
{
    FolderStamps stamps;
    for (const auto& folder : folders)
    {
        if (folder == juce::File())
            continue;
        if (!folder.isDirectory())
            stamps.record (folder, FolderStamps::missingFolder);
        // Each listed folder is walked on its own, as a scan lists each one.
        std::set<DirectoryIdentity> visited;
        collectFiles (folder, {}, visited, nullptr, &stamps, OwnWriteNotes::leftAlone);
    }
    return stamps;
}

bool isInsideFolder (const juce::File& file, const juce::File& folder)
{
    return ResolvedFolders (juce::Array<juce::File>{folder}).contain (file);
}

ResolvedFolders::ResolvedFolders (const juce::Array<juce::File>& folders)
{
    for (const auto& folder : folders)
    {
        if (folder != juce::File())
            folderResolutions.fetch_add (1, std::memory_order_relaxed);
        const auto realFolder = folder == juce::File() ? juce::String() : realPathOf (folder);
        if (realFolder.isNotEmpty())
            prefixes.add (realFolder.endsWithChar ('/') ? realFolder : realFolder + "/");
    }
}

bool ResolvedFolders::contain (const juce::File& file) const
{
    if (file == juce::File() || prefixes.isEmpty())
        return false;

    const auto realFile = realPathOf (file);
    if (realFile.isEmpty())
        return false;

    for (const auto& prefix : prefixes)
        if (realFile.startsWith (prefix))
            return true;
    return false;
}

juce::int64 countFolderResolutions() noexcept
{
    return folderResolutions.load (std::memory_order_relaxed);
}
} // namespace PatchFolders
