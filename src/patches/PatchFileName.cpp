/*
 * Checks patch names, repairs those that fail and joins a name to a folder. checkPatchName holds
 * the rules: makePatchFileTarget refuses what it refuses, while tidyPatchName rewrites only what
 * it refuses. Lengths are counted in UTF-8 bytes, not characters, and cutToBytes does the
 * shortening for both tidyPatchName and numberedPatchName.
 */
#include "patches/PatchFileName.h"
#include "patches/MessageNames.h"

#include <vector>

namespace
{
bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// The name without its trailing spaces, cut to at most `bytes` of UTF-8 between two characters.
juce::String cutToBytes (const juce::String& name, int bytes)
{
    auto end = name.getCharPointer();
    // `end` trails one accepted character behind, so stopping leaves it after the last one that
    // fits whole: with 4 bytes, "abcé" is cut to "abc", as é would make 5.
    for (auto next = end; !next.isEmpty(); ++next)
    {
        if (static_cast<int> (next.getAddress() - name.getCharPointer().getAddress()) +
                static_cast<int> (juce::CharPointer_UTF8::getBytesRequiredFor (*next)) >
            bytes)
            break;
        end = next + 1;
    }
    return juce::String (name.getCharPointer(), end).trimEnd();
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

    // getChildFile resolves relative parts, so the parent is compared as well as the name checked.
    if (file.getParentDirectory() != folder)
        return {{}, juce::Result::fail ("The patch name " + MessageNames::quoted (patchName) + " leaves its folder.")};

    return {file, juce::Result::ok()};
}

juce::String tidyPatchName (const juce::String& patchName)
{
    if (checkPatchName (patchName).wasOk())
        return patchName;

    // One pass, ending once the name is past what a file name keeps: a name read from a file may
    // be megabytes long.
    std::vector<juce::juce_wchar> tidy;
    size_t bytes = 0;
    bool spaceBefore = false;
    for (auto c : patchName)
    {
        if (c == '/' || c == '\\' || c == ' ' || isControlCharacter (c))
        {
            // Only remembered here and written before the next kept character, so a run gives one
            // space and an outer one none: "/a/ b/" becomes "a b".
            spaceBefore = !tidy.empty();
            continue;
        }
        if (tidy.empty() && c == '.')
            continue;
        if (spaceBefore)
        {
            tidy.push_back (' ');
            ++bytes;
        }
        spaceBefore = false;
        tidy.push_back (c);
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (c);
        // The character that crosses the limit is already in; cutToBytes takes it off again.
        if (bytes > static_cast<size_t> (longestPatchNameBytes))
            break;
    }
    // The UTF-32 pointer reads up to a zero, also when nothing was kept.
    tidy.push_back (0);

    const auto name = cutToBytes (juce::String (juce::CharPointer_UTF32 (tidy.data())), longestPatchNameBytes);
    return name.isEmpty() ? importedPatchName : name;
}

juce::String numberedPatchName (const juce::String& baseName, int number)
{
    if (number == 0)
        return baseName;
    const auto suffix = " (" + juce::String (number) + ")";
    // The suffix always survives whole: " (12)" takes 5 bytes, leaving 246 of 251 for the base.
    return cutToBytes (baseName, longestPatchNameBytes - static_cast<int> (suffix.getNumBytesAsUTF8())) + suffix;
}
