#include "browser/RescanMarker.h"

#include "patches/FolderScheme.h"

namespace RescanMarker
{
juce::File getFile()
{
    return getScanMarkerFile();
}

bool request()
{
    const auto marker = getFile();
    return marker != juce::File() && (marker.existsAsFile() || marker.create().wasOk());
}

void withdraw()
{
    if (const auto marker = getFile(); marker != juce::File() && marker.existsAsFile())
        marker.deleteFile();
}

bool isRequested()
{
    const auto marker = getFile();
    return marker != juce::File() && marker.existsAsFile();
}
} // namespace RescanMarker
