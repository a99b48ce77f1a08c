#include "browser/RescanMarker.h"

#include "patches/FolderScheme.h"

namespace RescanMarker
{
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
} // namespace RescanMarker
