#include "patches/PresetsRootMove.h"

#include "patches/DataFileTexts.h"
#include "patches/FolderScheme.h"
#include "patches/GlobalDataFile.h"

namespace
{
// A moved path longer than a path may be names nothing, and written back it would make the file
// one the next start sets aside.
bool fitsAPath (const juce::String& path)
{
    return static_cast<int> (path.getNumBytesAsUTF8()) <= DataFileTexts::longestPathBytes;
}

bool isBelow (const juce::String& path, const juce::String& folder)
{
    return folder.isNotEmpty() && (path == folder || path.startsWith (folder + "/"));
}

// The path's place below the last presets root of ours on it ("/User/Bass.xml"; empty for the root
// itself), or no place (false) when it names no such root.
bool placeBelowSomePresetsRoot (const juce::String& path, juce::String& place)
{
    const juce::String marker (presetsRootBelowDataHome);
    for (int at = path.lastIndexOf (marker); at >= 0; at = path.substring (0, at).lastIndexOf (marker))
    {
        const auto rest = path.substring (at + marker.length());
        if (rest.isEmpty() || rest.startsWithChar ('/'))
        {
            place = rest;
            return true;
        }
    }
    return false;
}
} // namespace

PresetsRootMove PresetsRootMove::fromGlobalData (const juce::ValueTree& props)
{
    const auto recorded =
        GlobalDataFile::findBrowserStateChild (props, GlobalDataIds::presetsRoot)[GlobalDataIds::presetsRootPath]
            .toString();
    return {recorded.startsWithChar ('/') ? recorded : juce::String(), getPresetsRootDirectory()};
}

juce::ValueTree PresetsRootMove::createRecord()
{
    const auto root = getPresetsRootDirectory();
    if (root.isEmpty())
        return {};
    juce::ValueTree record (GlobalDataIds::presetsRoot);
    record.setProperty (GlobalDataIds::presetsRootPath, root, nullptr);
    return record;
}

PresetsRootMove::PresetsRootMove (juce::String recorded, juce::String current)
    : recordedRoot (std::move (recorded)), currentRoot (std::move (current))
{
}

juce::String PresetsRootMove::apply (const juce::String& path) const
{
    if (currentRoot.isEmpty() || !path.startsWithChar ('/') || isBelow (path, currentRoot))
        return path;

    if (recordedRoot != currentRoot && isBelow (path, recordedRoot))
    {
        const auto moved = currentRoot + path.substring (recordedRoot.length());
        if (!fitsAPath (moved))
            return path;
        // The old place still holding it, and the new one not: a folder the musician keeps where it
        // was (another data folder of the same computer) stays listed there.
        return juce::File (path).exists() && !juce::File (moved).exists() ? path : moved;
    }

    // A file without the record, or a path the record does not cover: only a guess by place, so
    // only where it finds something. Without a record (an earlier version's file) the old home's
    // folder may still be there (another user's home on the same computer), yet the folders of the
    // home this start runs in are the ones meant; with one, a path the record does not cover that is
    // still there is a folder the musician chose.
    juce::String place;
    if (!placeBelowSomePresetsRoot (path, place))
        return path;
    const auto moved = currentRoot + place;
    const bool movedIsThere = fitsAPath (moved) && juce::File (moved).exists();
    const bool takeMoved = movedIsThere && (recordedRoot.isEmpty() || !juce::File (path).exists());
    return takeMoved ? moved : path;
}

juce::File PresetsRootMove::apply (const juce::File& file) const
{
    return file == juce::File() ? file : juce::File (apply (file.getFullPathName()));
}

void PresetsRootMove::applyToChildren (juce::ValueTree& tree, const juce::Identifier& pathProperty) const
{
    for (auto child : tree)
        if (child.hasProperty (pathProperty))
            child.setProperty (pathProperty, apply (child[pathProperty].toString()), nullptr);
}

juce::Array<juce::File> PresetsRootMove::applyToFolders (const juce::Array<juce::File>& folders) const
{
    juce::Array<juce::File> moved;
    for (int row = 0; row < folders.size(); ++row)
    {
        const auto folder = apply (folders.getReference (row));
        if (row >= 2 && folder != folders.getReference (row) && moved.contains (folder))
            continue;
        moved.add (folder);
    }
    return moved;
}
