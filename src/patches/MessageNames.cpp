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

// The text quoted on one line; one of more than `longest` characters keeps its start and its last
// `end` characters around an ellipsis.
juce::String quotedAroundItsMiddle (const juce::String& text, int longest, int end)
{
    const int length = text.length();
    if (length <= longest)
        return "\"" + asOneLine (text) + "\"";
    const int start = longest - 1 - end;
    return "\"" + asOneLine (text.substring (0, start) + ellipsis + text.substring (length - end)) + "\"";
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

juce::String quoted (const juce::String& name, int longest)
{
    return "\"" + cutShort (name, longest) + "\"";
}

juce::String quotedWithItsEnd (const juce::String& name)
{
    // Room for the largest number an import gives, with some of the name before it.
    constexpr int end = 16;
    return quotedAroundItsMiddle (name, longestName, end);
}

juce::String nameWithReason (const juce::String& name, const juce::String& reason, int longest)
{
    // The quotes, the colon and the space take four characters.
    const int roomForName = longest - 4 - reason.substring (0, longest + 1).length();
    const auto line = quoted (name, juce::jlimit (shortestCutName, longestName, roomForName)) + ": " + reason;
    return cutShort (line, longest);
}

juce::String quotedPath (const juce::String& path)
{
    // The start says where, the end which file.
    constexpr int head = longestPath / 3;
    return quotedAroundItsMiddle (path, longestPath, longestPath - head - 1);
}

juce::String quotedPath (const juce::File& file)
{
    return quotedPath (file.getFullPathName());
}

juce::String agreeing (int count, const juce::String& ofOne, const juce::String& ofSeveral)
{
    return count == 1 ? ofOne : ofSeveral;
}

juce::String counted (int count, const juce::String& singular, const juce::String& plural)
{
    return juce::String (count) + " " + agreeing (count, singular, plural);
}
} // namespace MessageNames
