#include "patches/MessageNames.h"

namespace MessageNames
{
namespace
{
const juce::String ellipsis{juce::CharPointer_UTF8 ("\xe2\x80\xa6")};

bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}
} // namespace

juce::String asOneLine (const juce::String& text)
{
    bool plain = true;
    for (auto c : text)
        plain = plain && !isControlCharacter (c);
    if (plain)
        return text;

    juce::String line;
    line.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto c : text)
        line += isControlCharacter (c) ? juce::juce_wchar (' ') : c;
    return line;
}

juce::String cutShort (const juce::String& text, int longest)
{
    // Only the part that can be shown is looked at: a name of megabytes costs what a short one does.
    const auto shown = text.substring (0, longest + 1);
    return asOneLine (shown.length() <= longest ? shown : shown.substring (0, juce::jmax (0, longest - 1)) + ellipsis);
}

juce::String quoted (const juce::String& name)
{
    return "\"" + cutShort (name, longestName) + "\"";
}

juce::String quotedPath (const juce::String& path)
{
    const int length = path.length();
    if (length <= longestPath)
        return "\"" + asOneLine (path) + "\"";

    // The start says where, the end which file.
    constexpr int head = longestPath / 3;
    const int tail = longestPath - head - 1;
    return "\"" + asOneLine (path.substring (0, head) + ellipsis + path.substring (length - tail)) + "\"";
}

juce::String quotedPath (const juce::File& file)
{
    return quotedPath (file.getFullPathName());
}
} // namespace MessageNames
