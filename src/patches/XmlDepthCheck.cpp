#include "patches/XmlDepthCheck.h"

#include <atomic>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

namespace
{
using Text = juce::String::CharPointerType;

// The names the documents parsed here brought to the framework's name pool since it last let go of
// the names nothing holds any more. The pool does so itself only every half minute, and until then
// each new name moves every name kept, those of documents long gone too: documents of distinct
// names read one after another (a folder of them scanned) would each cost more than the one before.
// So the pool lets go here as well, once a few documents' worth of names has come in.
std::atomic<juce::int64> namesSincePoolCollection{0};
constexpr juce::int64 namesBetweenPoolCollections = 4 * mostXmlNames;

void letThePoolGoOfUnusedNamesNowAndThen (juce::int64 documentNames)
{
    if (namesSincePoolCollection.fetch_add (documentNames) + documentNames < namesBetweenPoolCollections)
        return;
    namesSincePoolCollection.store (0);
    juce::StringPool::getGlobalPool().garbageCollect();
}

// The characters the framework's parser takes into a tag, attribute or reference name: letters,
// digits, "_", "-", ":" and ".".
bool isNameCharacter (juce::juce_wchar c) noexcept
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ':' || c == '.';
    if (c < 160)
        return false;
    return juce::CharacterFunctions::isLetterOrDigit (c);
}

// Walks a text the way juce::XmlDocument reads it, counting how deep its elements open. Every step
// below mirrors one of the parser's; where the parser would go on in a way that is hard to follow
// (after an error it keeps reading from wherever it stopped) the walk gives up and refuses.
class NestingWalk
{
public:
    NestingWalk (const juce::String& text, int deepest, bool outerTagOnly = false)
        : position (text.getCharPointer()), deepestNesting (deepest), outerElementTagOnly (outerTagOnly)
    {
    }

    const XmlNameCount& getNameCount() const noexcept { return nameCount; }

    bool isSafe()
    {
        if (position.isEmpty())
            return true;

        // The header is a processing instruction to this skip, as it is to the parser's.
        if (!skipBlanksCommentsAndInstructions())
            return false;
        if (startsWith ("<!DOCTYPE"))
            return false; // none of our documents has one, and its entities expand into markup

        if (!skipBlanksCommentsAndInstructions())
            return false;
        if (*position != '<')
            return true; // no element: the parser gives nothing

        return walkDocumentElement();
    }

private:
    bool startsWith (const char* ascii) const noexcept
    {
        const auto length = static_cast<int> (std::strlen (ascii));
        return juce::CharacterFunctions::compareUpTo (position, juce::CharPointer_ASCII (ascii), length) == 0;
    }

    // Moves past the next `terminator`; false when there is none.
    bool skipPast (const char* terminator) noexcept
    {
        const auto found = position.indexOf (juce::CharPointer_ASCII (terminator));
        if (found < 0)
            return false;
        position += found + static_cast<int> (std::strlen (terminator));
        return true;
    }

    // XmlDocument::skipNextWhiteSpace: blanks, "<!-- ... -->" and "<? ... ?>". False on an
    // unterminated comment or instruction.
    bool skipBlanksCommentsAndInstructions() noexcept
    {
        bool skippedInstruction = false;
        return skipBlanksCommentsAndInstructions (skippedInstruction);
    }

    bool skipBlanksCommentsAndInstructions (bool& skippedInstruction) noexcept
    {
        skippedInstruction = false;
        for (;;)
        {
            position.incrementToEndOfWhitespace();
            if (*position != '<')
                return true;

            if (position[1] == '!' && position[2] == '-' && position[3] == '-')
            {
                position += 4;
                if (!skipPast ("-->"))
                    return false;
                continue;
            }

            if (position[1] == '?')
            {
                position += 2;
                if (!skipPast ("?>"))
                    return false;
                skippedInstruction = true;
                continue;
            }

            return true;
        }
    }

    void skipName() noexcept
    {
        while (isNameCharacter (*position))
            ++position;
    }

    // A tag or attribute name, which the parser pools: false once the document holds more distinct
    // names than mostXmlNames. The names are kept as views of the text, in the order of their bytes.
    bool skipAndCountName()
    {
        const auto* start = position.getAddress();
        skipName();
        const std::string_view name (start, static_cast<std::size_t> (position.getAddress() - start));
        ++nameCount.namesRead;
        names.insert (name);
        nameCount.distinctNames = static_cast<juce::int64> (names.size());
        return nameCount.distinctNames <= mostXmlNames;
    }

    // A reference after "&": the five named ones, another name (which the parser keeps as its
    // text), or a character number. The parser reads a name up to the next ";" wherever that is, and
    // a number up to its first odd character, which it then skips: either could swallow markup, so
    // only references of the plain forms pass. `expandedBytes` is at least what the parser makes of
    // it in UTF-8.
    bool skipReference (juce::int64& expandedBytes) noexcept
    {
        ++position; // "&"
        if (*position == '#')
        {
            ++position;
            const bool hexadecimal = *position == 'x' || *position == 'X';
            if (hexadecimal)
                ++position;

            int digits = 0;
            for (; *position != ';'; ++position, ++digits)
            {
                const bool digit = hexadecimal ? juce::CharacterFunctions::getHexDigitValue (*position) >= 0
                                               : (*position >= '0' && *position <= '9');
                if (!digit)
                    return false;
            }
            ++position;
            expandedBytes = 4;
            return digits > 0 && digits <= (hexadecimal ? 8 : 12);
        }

        if (!isNameCharacter (*position))
            return false;
        const auto nameStart = position;
        skipName();
        if (*position != ';')
            return false;
        expandedBytes = static_cast<juce::int64> (position.getAddress() - nameStart.getAddress());
        ++position;
        return true;
    }

    bool skipReference() noexcept
    {
        juce::int64 expandedBytes = 0;
        return skipReference (expandedBytes);
    }

    // Characters up to (not past) the first `stop`, each reference among them of a plain form; false
    // when the text ends first or a reference is not plain.
    bool skipCharactersUntil (juce::juce_wchar stop) noexcept
    {
        for (;;)
        {
            const auto c = *position;
            if (c == 0)
                return false;
            if (c == stop)
                return true;
            if (c == '&')
            {
                if (!skipReference())
                    return false;
                continue;
            }
            ++position;
        }
    }

    // The element whose "<" the walk stands on, and everything inside it, without recursion: the
    // open elements are only counted, as the parser does not compare a closing tag's name either.
    bool walkDocumentElement()
    {
        int depth = 0;
        for (;;)
        {
            // XmlDocument::readNextElement: the tag's name and its attributes.
            ++position; // "<", which may stand apart from the name
            if (!isNameCharacter (*position) && !skipBlanksCommentsAndInstructions())
                return false;
            if (!isNameCharacter (*position))
                return false;
            if (!skipAndCountName())
                return false;
            if (++depth > deepestNesting)
                return false;
            if (depth > 1 && !countChildOf (depth - 1))
                return false;
            openElement (depth);

            bool empty = false;
            if (!walkAttributes (empty))
                return false;
            if (outerElementTagOnly)
                return true; // what an outer-element read takes of the text
            if (empty && --depth == 0)
                return true;

            // XmlDocument::readChildElements of the innermost open element, up to its next child.
            if (!walkContentUpToChild (depth))
                return false;
            if (depth == 0)
                return true;
        }
    }

    // After the tag's name up to its ">" (empty false) or "/>" (empty true).
    bool walkAttributes (bool& empty)
    {
        int attributes = 0;
        for (;;)
        {
            if (!skipBlanksCommentsAndInstructions())
                return false;

            if (*position == '/' && position[1] == '>')
            {
                position += 2;
                empty = true;
                return true;
            }
            if (*position == '>')
            {
                ++position;
                empty = false;
                return true;
            }

            if (!isNameCharacter (*position) || !skipAndCountName())
                return false;
            if (!skipBlanksCommentsAndInstructions() || *position != '=')
                return false;
            ++position;
            if (!skipBlanksCommentsAndInstructions())
                return false;

            if (++attributes > mostXmlAttributes)
                return false;

            const auto quote = *position;
            if (quote != '"' && quote != '\'')
                return false;
            ++position;
            if (!skipAttributeValue (quote))
                return false;
            ++position;
        }
    }

    // A quoted value up to (not past) its closing quote. The parser appends each run of plain
    // characters and each reference to the value in turn, and every append measures and copies
    // what the value holds so far: a value of many references costs about the square of its
    // length. That cost is added up here for the whole document.
    bool skipAttributeValue (juce::juce_wchar quote) noexcept
    {
        juce::int64 valueBytes = 0;
        for (;;)
        {
            const auto c = *position;
            if (c == 0)
                return false;
            if (c == quote)
                return true;

            attributeValueWork += valueBytes + 1;
            if (attributeValueWork > mostXmlAttributeValueWork)
                return false;

            if (c == '&')
            {
                juce::int64 expandedBytes = 0;
                if (!skipReference (expandedBytes))
                    return false;
                valueBytes += expandedBytes;
                continue;
            }

            for (auto run = *position; run != 0 && run != quote && run != '&'; run = *++position)
                valueBytes += static_cast<juce::int64> (juce::CharPointer_UTF8::getBytesRequiredFor (run));
        }
    }

    // Text, comments, character data and closing tags of the open elements, until a child element
    // starts (the walk then stands on its "<") or the document element is closed (depth 0).
    bool walkContentUpToChild (int& depth)
    {
        for (;;)
        {
            bool skippedInstruction = false;
            if (!skipBlanksCommentsAndInstructions (skippedInstruction) || position.isEmpty())
                return false; // the document ends with elements still open

            // Before text the parser goes back over what it skipped and reads it as text, which
            // stops at an instruction's "<": it would read that text again for ever.
            if (skippedInstruction && *position != '<')
                return false;

            if (*position == '<')
            {
                if (position[1] == '/')
                {
                    // The parser goes to the next ">", whatever the name before it. Without one it
                    // stays where it is, so every open element meets the same "</" and is closed.
                    const auto end = position.indexOf (static_cast<juce::juce_wchar> ('>'));
                    if (end < 0)
                    {
                        depth = 0;
                        return true;
                    }
                    position += end + 1;
                    if (--depth == 0)
                        return true;
                    continue;
                }

                if (position[1] == '!' &&
                    juce::CharacterFunctions::compareUpTo (position + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    if (!countChildOf (depth))
                        return false;
                    position += 9;
                    if (!skipPast ("]]>"))
                        return false;
                    continue;
                }

                return true;
            }

            // A run of text, with the comments inside it; it ends at markup.
            if (!countChildOf (depth))
                return false;
            for (;;)
            {
                if (!skipCharactersUntil ('<'))
                    return false;
                if (!(position[1] == '!' && position[2] == '-' && position[3] == '-'))
                    break;
                position += 4;
                if (!skipPast ("-->"))
                    return false;
            }
        }
    }

    // The element just opened at `depth` (the root is 1) has no children yet.
    void openElement (int depth)
    {
        const auto index = static_cast<std::size_t> (depth - 1);
        if (index == childrenOfOpenElements.size())
            childrenOfOpenElements.push_back (0);
        childrenOfOpenElements[index] = 0;
    }

    // One more child (element, text or character data) of the open element at `depth`; false
    // past mostXmlChildElements.
    bool countChildOf (int depth)
    {
        return ++childrenOfOpenElements[static_cast<std::size_t> (depth - 1)] <= mostXmlChildElements;
    }

    Text position;
    const int deepestNesting;
    const bool outerElementTagOnly;
    juce::int64 attributeValueWork = 0;
    std::vector<int> childrenOfOpenElements; // by depth, of the elements open now

    // Compares names by their bytes, counting.
    struct CountedOrder
    {
        juce::int64* comparisons;
        bool operator() (std::string_view a, std::string_view b) const noexcept
        {
            ++*comparisons;
            return a < b;
        }
    };
    XmlNameCount nameCount;
    std::set<std::string_view, CountedOrder> names{CountedOrder{&nameCount.comparisons}};
};
} // namespace

bool isWithinXmlDepth (const juce::String& text, int deepestNesting, XmlNameCount* names)
{
    NestingWalk walk (text, deepestNesting);
    const bool safe = walk.isSafe();
    if (names != nullptr)
        *names = walk.getNameCount();
    return safe;
}

std::unique_ptr<juce::XmlElement> parseXmlWithinDepth (const juce::String& text)
{
    XmlNameCount names;
    if (!isWithinXmlDepth (text, deepestXmlNesting, &names))
        return nullptr;
    letThePoolGoOfUnusedNamesNowAndThen (names.distinctNames);
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseOuterXmlElementWithinDepth (const juce::String& text)
{
    NestingWalk walk (text, deepestXmlNesting, true);
    if (!walk.isSafe())
        return nullptr;
    letThePoolGoOfUnusedNamesNowAndThen (walk.getNameCount().distinctNames);
    return juce::XmlDocument (text).getDocumentElement (true);
}
