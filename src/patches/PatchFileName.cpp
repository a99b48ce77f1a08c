#include "patches/PatchFileName.h"

namespace
{
bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}
} // namespace

juce::Result checkPatchName (const juce::String& patchName)
{
    if (patchName.isEmpty())
        return juce::Result::fail ("The patch has no name.");

    if (patchName.containsAnyOf ("/\\"))
        return juce::Result::fail ("A patch name cannot contain \"/\" or \"\\\".");

    for (auto c : patchName)
        if (isControlCharacter (c))
            return juce::Result::fail ("A patch name cannot contain control characters.");

    if (patchName.startsWithChar ('.'))
        return juce::Result::fail ("A patch name cannot start with a dot.");

    if (static_cast<int> (patchName.getNumBytesAsUTF8()) > longestPatchNameBytes)
        return juce::Result::fail ("The patch name is too long.");

    return juce::Result::ok();
}

PatchFileTarget makePatchFileTarget (const juce::String& folderPath, const juce::String& patchName)
{
    if (auto check = checkPatchName (patchName); check.failed())
        return {{}, check};

    if (!folderPath.startsWithChar ('/'))
        return {{}, juce::Result::fail ("The folder \"" + folderPath + "\" is not a full path.")};

    const juce::File folder (folderPath);
    const auto file = folder.getChildFile (patchName + ".xml");

    if (file.getParentDirectory() != folder)
        return {{}, juce::Result::fail ("The patch name \"" + patchName + "\" leaves its folder.")};

    return {file, juce::Result::ok()};
}
