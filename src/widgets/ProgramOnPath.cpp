/*
 * Walks the folders of PATH in order and returns the first match, so an earlier folder wins.
 */
#include "widgets/ProgramOnPath.h"

#include <unistd.h>

#include <cstdlib>

juce::File findProgramOnPath (const juce::String& name)
{
    const auto* path = std::getenv ("PATH");
    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", {}))
    {
        if (!juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (name);
        // The file test is needed because X_OK also holds for a folder that may be entered.
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}
