/*
 * Keeps a rescan request as a marker file and words the messages about when the library will catch
 * up with changed files. The presence of the marker is the whole state: request() creates it,
 * isRequested() looks for it and withdraw() deletes it. The two describe functions only build
 * text, and describeLibraryFileBehind() ends with what describeCatchUp() returns.
 */
#include "browser/RescanMarker.h"

#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/OrderedNames.h"

namespace RescanMarker
{
// A repeated request succeeds, as the marker is already there. False means that there is no path
// for it or that it could not be created.
bool request()
{
    const auto marker = getScanMarkerFile();
    return marker != juce::File() && (marker.existsAsFile() || marker.create().wasOk());
}

void withdraw()
{
    if (isRequested())
        getScanMarkerFile().deleteFile();
}

bool isRequested()
{
    const auto marker = getScanMarkerFile();
    return marker != juce::File() && marker.existsAsFile();
}

// A folder the next start would not look at decides the answer first, even if the library file is
// missing too. `shown` is set in mid-sentence, so it must be a noun phrase.
juce::String describeCatchUp (const QVJuce_UPB_MDL_Manager& library, const juce::Array<juce::File>& changedFiles,
                              const juce::String& shown)
{
    // Files of one folder share their answers: an import writes thousands into one folder.
    NameSet foldersLookedAt;
    for (const auto& file : changedFiles)
    {
        if (!foldersLookedAt.insert (file.getParentDirectory().getFullPathName()).second)
            continue;
        if (!library.nextStartWouldSeeChangeOf (file))
            return "A rescan lists only the patches in the library's folders, and " +
                   MessageNames::quotedPath (file.getParentDirectory()) +
                   " is not one of them: once the data folder can be written again, add it to them in the "
                   "directory menu, so that the library shows " +
                   shown + " after a restart.";
    }
    if (!library.getLibraryFile().existsAsFile())
        return "Without a library file, the next start scans the patch folders again, so the library shows " + shown +
               " from then on.";
    return "At the next start the library rescans the patch folders that changed since its file was written, "
           "so it shows " +
           shown + " from then on.";
}

// `written` opens the sentence and is followed by a comma, so it comes without a full stop.
juce::String describeLibraryFileBehind (const QVJuce_UPB_MDL_Manager& library, const juce::String& written,
                                        const juce::Array<juce::File>& changedFiles, const juce::String& shown)
{
    return written + ", but " + library.describeLibraryFileNotWritten() + ". The browser shows " + shown +
           " until the program closes; the library file does not.\n" + describeCatchUp (library, changedFiles, shown);
}
} // namespace RescanMarker
