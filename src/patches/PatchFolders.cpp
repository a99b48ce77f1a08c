#include "patches/PatchFolders.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <utility>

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

void collectFiles (const juce::File& folder, const juce::StringArray& patterns, std::set<DirectoryIdentity>& visited,
                   juce::Array<juce::File>& found, FolderStamps* stamps)
{
    DirectoryIdentity identity;
    if (!identityOf (folder, identity) || !visited.insert (identity).second)
        return;
    // Taken before the folder is listed: a file added while the listing runs shows as a change. A
    // folder that cannot be listed is recorded as such.
    if (stamps != nullptr)
        stamps->record (folder, FolderStamps::timeOf (folder));

    auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    std::sort (entries.begin(), entries.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareNatural (b.getFileName()) < 0; });

    for (const auto& entry : entries)
    {
        const auto name = entry.getFileName();
        if (name.startsWithChar ('.'))
            continue;

        if (entry.isDirectory())
        {
            collectFiles (entry, patterns, visited, found, stamps);
            continue;
        }

        for (const auto& pattern : patterns)
            if (name.matchesWildcard (pattern, true))
            {
                found.add (entry);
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
    collectFiles (folder, patternsOf (wildcard), visited, found, stamps);
    return found;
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
