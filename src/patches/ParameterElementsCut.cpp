#include "patches/ParameterElementsCut.h"

#include <cstring>

namespace
{
// The walk goes over the text's UTF-8 bytes. A framework string always holds valid UTF-8, so an
// ASCII byte is always a character of its own, as the parser sees it.
bool isPlainBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The ASCII characters the parser takes into names (letters, digits, "_", "-", ":" and "."); a
// name with any other character ends the walk.
bool isPlainNameCharacter (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

const char* skipBlanks (const char* p)
{
    while (isPlainBlank (*p))
        ++p;
    return p;
}

const char* skipName (const char* p)
{
    while (isPlainNameCharacter (*p))
        ++p;
    return p;
}

// The attributes and the end of a start tag, from just after its name. Returns the position after
// the tag and whether it was an empty element ("/>"), or nullptr for anything outside the plain
// shape. Values may hold any character but the quote, "&" and the end of the text, as the parser
// reads them; with asciiValuesOnly, only printable ASCII.
const char* walkTagRest (const char* p, bool& isEmptyElement, bool asciiValuesOnly)
{
    for (;;)
    {
        p = skipBlanks (p);
        if (p[0] == '/' && p[1] == '>')
        {
            isEmptyElement = true;
            return p + 2;
        }
        if (p[0] == '>')
        {
            isEmptyElement = false;
            return p + 1;
        }

        const auto* nameEnd = skipName (p);
        if (nameEnd == p || nameEnd[0] != '=' || (nameEnd[1] != '"' && nameEnd[1] != '\''))
            return nullptr;

        const char quote = nameEnd[1];
        p = nameEnd + 2;
        for (; *p != quote; ++p)
        {
            const auto byte = static_cast<unsigned char> (*p);
            if (byte == 0 || byte == '&' || (asciiValuesOnly && (byte < 0x20 || byte > 0x7e)))
                return nullptr;
        }
        ++p;
    }
}

// From just after "<parameter_data>": the end of its children, which must all be empty elements
// with plain ASCII attributes separated by blanks, at the "</" that closes it; nullptr otherwise.
const char* findEndOfPlainParameterElements (const char* p)
{
    for (;;)
    {
        p = skipBlanks (p);
        if (p[0] != '<')
            return nullptr;
        if (p[1] == '/')
            return p;

        const auto* nameEnd = skipName (p + 1);
        bool isEmptyElement = false;
        if (nameEnd == p + 1 || (p = walkTagRest (nameEnd, isEmptyElement, true)) == nullptr || !isEmptyElement)
            return nullptr;
    }
}
} // namespace

juce::String withoutParameterElements (const juce::String& patchText)
{
    static constexpr char parameterDataTag[] = "<parameter_data>";
    const auto* const text = patchText.toRawUTF8();
    const auto* p = text;

    // Blanks and processing instructions (the XML header among them) before the root, as the
    // parser skips them.
    for (;;)
    {
        p = skipBlanks (p);
        if (p[0] != '<' || p[1] != '?')
            break;
        const auto* end = std::strstr (p + 2, "?>");
        if (end == nullptr)
            return patchText;
        p = end + 2;
    }

    // Elements down to the first "<parameter_data>" that is a child of the root. Comments, CDATA,
    // a DOCTYPE, text, entities or a name the parser would read otherwise end the walk.
    int depth = 0;
    for (;;)
    {
        if (p[0] != '<')
            return patchText;

        if (p[1] == '/')
        {
            const auto* close = std::strchr (p, '>');
            if (close == nullptr || --depth <= 0)
                return patchText;
            p = skipBlanks (close + 1);
            continue;
        }

        if (depth == 1 && std::strncmp (p, parameterDataTag, sizeof (parameterDataTag) - 1) == 0)
            break;

        const auto* nameEnd = skipName (p + 1);
        bool isEmptyElement = false;
        if (nameEnd == p + 1 || (p = walkTagRest (nameEnd, isEmptyElement, false)) == nullptr)
            return patchText;
        if (!isEmptyElement)
            ++depth;
        else if (depth == 0)
            return patchText; // the root closed without one

        p = skipBlanks (p);
    }

    const auto* childrenStart = p + sizeof (parameterDataTag) - 1;
    const auto* childrenEnd = findEndOfPlainParameterElements (childrenStart);
    if (childrenEnd == nullptr)
        return patchText;

    const auto startOffset = static_cast<size_t> (childrenStart - text);
    const auto endOffset = static_cast<size_t> (childrenEnd - text);
    juce::String cut;
    cut.preallocateBytes (std::strlen (text) - (endOffset - startOffset));
    cut.appendCharPointer (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (childrenStart));
    cut.appendCharPointer (juce::CharPointer_UTF8 (childrenEnd));
    return cut;
}
