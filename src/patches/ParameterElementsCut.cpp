#include "patches/ParameterElementsCut.h"

#include "patches/XmlDepthCheck.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The names of the parameter elements cut out: their tag and attribute names, which the parser would
// pool and the checked parse counts. A patch's parameter elements use a handful ("PARAM", "id",
// "value", the two lock states and "State"); an element that brings a name none before it brought is
// kept in the text, so the check counts every distinct name of the document.
class CutNames
{
public:
    // The name's number among those met so far; -1 once there are more than a handful.
    int numberOf (std::string_view name)
    {
        // Thousands of elements a file, each naming the same few: the first byte settles most
        // comparisons.
        for (std::size_t i = 0; i < count; ++i)
            if (names[i].size() == name.size() && names[i][0] == name[0] && names[i] == name)
                return static_cast<int> (i);
        if (count == std::size (names))
            return -1;
        names[count] = name;
        broughtNew = true;
        return static_cast<int> (count++);
    }

    // Whether a name met since the last call was new.
    bool takeWhetherNew() noexcept { return std::exchange (broughtNew, false); }

private:
    std::string_view names[16];
    std::size_t count = 0;
    bool broughtNew = false;
};

// The attributes and the end of a start tag, from just after its name. Returns the position after
// the tag and whether it was an empty element ("/>"), or nullptr for anything outside the plain
// shape. Values may hold any character but the quote, "&" and the end of the text, as the parser
// reads them; with asciiValuesOnly, only printable ASCII. With cutNames, the attribute names are
// counted there, and an attribute named twice is outside the shape.
const char* walkTagRest (const char* p, bool& isEmptyElement, bool asciiValuesOnly, CutNames* cutNames = nullptr)
{
    std::uint32_t namedAttributes = 0;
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

        if (cutNames != nullptr)
        {
            const auto number = cutNames->numberOf (std::string_view (p, static_cast<std::size_t> (nameEnd - p)));
            if (number < 0 || (namedAttributes & (1u << number)) != 0)
                return nullptr;
            namedAttributes |= 1u << number;
        }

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

// A run of the text kept in the cut: from `begin` up to `end`.
struct KeptElement
{
    const char* begin;
    const char* end;
};

// From just after "<parameter_data>": the end of its children, which must all be empty elements
// with plain ASCII attributes separated by blanks, no more of them than an element may hold
// (mostXmlChildElements) and of no more than a handful of names, at the "</" that closes it; nullptr
// otherwise. `kept` receives the elements that brought a name first.
const char* findEndOfPlainParameterElements (const char* p, std::vector<KeptElement>& kept)
{
    CutNames cutNames;
    int elements = 0;
    for (;;)
    {
        p = skipBlanks (p);
        if (p[0] != '<')
            return nullptr;
        if (p[1] == '/')
            return p;

        if (++elements > mostXmlChildElements)
            return nullptr;

        const auto* elementStart = p;
        const auto* nameEnd = skipName (p + 1);
        bool isEmptyElement = false;
        if (nameEnd == p + 1 ||
            cutNames.numberOf (std::string_view (p + 1, static_cast<std::size_t> (nameEnd - (p + 1)))) < 0 ||
            (p = walkTagRest (nameEnd, isEmptyElement, true, &cutNames)) == nullptr || !isEmptyElement)
            return nullptr;

        if (cutNames.takeWhetherNew())
            kept.push_back ({elementStart, p});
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
    std::vector<KeptElement> kept;
    const auto* childrenEnd = findEndOfPlainParameterElements (childrenStart, kept);
    if (childrenEnd == nullptr)
        return patchText;

    std::string cut;
    cut.reserve (static_cast<std::size_t> (childrenStart - text) + std::strlen (childrenEnd) + 256);
    cut.append (text, childrenStart);
    for (const auto& element : kept)
        cut.append (element.begin, element.end);
    cut.append (childrenEnd);
    return juce::String (juce::CharPointer_UTF8 (cut.data()), juce::CharPointer_UTF8 (cut.data() + cut.size()));
}
