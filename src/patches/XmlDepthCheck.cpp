#include "patches/XmlDepthCheck.h"

#include <atomic>
#include <cstring>
#include <map>
#include <string>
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
std::atomic<juce::int64> poolCollections{0};

void letThePoolGoOfUnusedNamesNowAndThen (juce::int64 documentNames)
{
    if (namesSincePoolCollection.fetch_add (documentNames) + documentNames < namesBetweenXmlNamePoolCollections)
        return;
    namesSincePoolCollection.store (0);
    ++poolCollections;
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

// An attribute value holding references, as the framework's parser would make it: where it stands
// in the text (between its quotes), which element (in document order) and which of its attributes
// it belongs to, and its bytes in the walk's buffer of decoded values.
struct DecodedValue
{
    juce::int64 element = 0;
    int attribute = 0;
    std::size_t textBegin = 0, textEnd = 0;
    std::size_t decodedBegin = 0, decodedEnd = 0;
};

// What the walk does with attribute values that hold references. The framework's parser appends
// each run of plain characters and each reference to the value in turn, and every append measures
// and copies what the value holds so far: a value of many references costs about the square of its
// length.
enum class ReferencesInValues
{
    // The framework's parser will read the text as it is: the walk adds up what those appends
    // would copy and refuses a document past mostXmlAttributeValueWork.
    leftToTheFramework,
    // The walk decodes each such value itself, once, as the parser would; the parser is then given
    // the text with those values emptied (parseXmlWithinDepth).
    decodedByTheWalk
};

// Walks a text the way juce::XmlDocument reads it, counting how deep its elements open. Every step
// below mirrors one of the parser's; where the parser would go on in a way that is hard to follow
// (after an error it keeps reading from wherever it stopped) the walk gives up and refuses.
class NestingWalk
{
public:
    NestingWalk (const juce::String& text, int deepest, bool outerTagOnly = false,
                 ReferencesInValues references = ReferencesInValues::leftToTheFramework)
        : textStart (text.toRawUTF8()), position (text.getCharPointer()), deepestNesting (deepest),
          outerElementTagOnly (outerTagOnly), referencesInValues (references)
    {
    }

    const XmlNameCount& getNameCount() const noexcept { return nameCount; }
    const std::vector<DecodedValue>& getDecodedValues() const noexcept { return decodedValues; }
    const std::string& getDecodedBytes() const noexcept { return decodedBytes; }
    // Where the walk stopped: after the document element, or after the outer element's tag.
    std::size_t getBytesWalked() const noexcept { return offsetOf (position); }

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
    std::size_t offsetOf (Text at) const noexcept { return static_cast<std::size_t> (at.getAddress() - textStart); }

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
    // names than mostXmlNames. The names are kept as views of the text, in the order of their bytes;
    // `nameNumber` tells them apart.
    bool skipAndCountName (std::size_t& nameNumber)
    {
        const auto* start = position.getAddress();
        skipName();
        const std::string_view name (start, static_cast<std::size_t> (position.getAddress() - start));
        ++nameCount.namesRead;
        nameNumber = names.try_emplace (name, names.size()).first->second;
        nameCount.distinctNames = static_cast<juce::int64> (names.size());
        return nameCount.distinctNames <= mostXmlNames;
    }

    bool skipAndCountName()
    {
        std::size_t nameNumber = 0;
        return skipAndCountName (nameNumber);
    }

    // The parser's append of one character it made of a reference (String::operator+= of a
    // juce_wchar): its UTF-8 bytes, nothing for a zero.
    void appendDecodedCharacter (juce::juce_wchar c)
    {
        if (c == 0)
            return;
        char bytes[8] = {};
        juce::CharPointer_UTF8 (bytes).write (c);
        decodedBytes.append (bytes, juce::CharPointer_UTF8::getBytesRequiredFor (c));
    }

    // A reference after "&", as XmlDocument::readEntity reads it: the five named ones (whatever the
    // case of their letters), a character number, or another name, which the parser keeps as its
    // text (there is no document type to look it up in). The parser reads such a name up to the next
    // ";" wherever that is, and a number up to its first odd character, which it then skips: either
    // could swallow markup, so only references of the plain forms pass. `expandedBytes` is at least
    // what the parser makes of it in UTF-8; with `decode`, what it makes of it is appended to the
    // decoded bytes.
    bool skipReference (juce::int64& expandedBytes, bool decode)
    {
        ++position; // "&"

        struct NamedReference
        {
            const char* text; // up to and with its ";"
            int length;
            char character;
        };
        static constexpr NamedReference namedReferences[] = {
            {"amp;", 4, '&'}, {"quot;", 5, '"'}, {"apos;", 5, '\''}, {"lt;", 3, '<'}, {"gt;", 3, '>'}};
        for (const auto& named : namedReferences)
            if (position.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named.text), named.length) == 0)
            {
                position += named.length;
                expandedBytes = named.length - 1;
                if (decode)
                    decodedBytes.push_back (named.character);
                return true;
            }

        if (*position == '#')
        {
            ++position;
            const bool hexadecimal = *position == 'x' || *position == 'X';
            if (hexadecimal)
                ++position;

            int digits = 0;
            juce::int64 code = 0;
            for (; *position != ';'; ++position, ++digits)
            {
                const auto c = *position;
                const auto value = hexadecimal ? juce::CharacterFunctions::getHexDigitValue (c)
                                               : (c >= '0' && c <= '9' ? c - '0' : -1);
                if (value < 0 || digits >= (hexadecimal ? 8 : 12))
                    return false;
                code = hexadecimal ? (code << 4) | value : code * 10 + value;
            }
            ++position;
            expandedBytes = 4;
            if (digits == 0)
                return false;
            if (decode)
                appendDecodedCharacter (static_cast<juce::juce_wchar> (code));
            return true;
        }

        if (!isNameCharacter (*position))
            return false;
        const auto nameStart = position;
        skipName();
        if (*position != ';')
            return false;
        expandedBytes = static_cast<juce::int64> (position.getAddress() - nameStart.getAddress());
        if (decode)
            for (auto c = nameStart; c != position;)
                appendDecodedCharacter (c.getAndAdvance());
        ++position;
        return true;
    }

    bool skipReference()
    {
        juce::int64 expandedBytes = 0;
        return skipReference (expandedBytes, false);
    }

    // Characters up to (not past) the first `stop`, each reference among them of a plain form; false
    // when the text ends first or a reference is not plain.
    bool skipCharactersUntil (juce::juce_wchar stop)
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
            if (!walkAttributes (elementsOpened++, empty))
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

    // After the tag's name up to its ">" (empty false) or "/>" (empty true). An element that names an
    // attribute twice is refused: a tree made of it keeps one of the two, and the values the walk
    // decodes are put back by name.
    bool walkAttributes (juce::int64 element, bool& empty)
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

            std::size_t nameNumber = 0;
            if (!isNameCharacter (*position) || !skipAndCountName (nameNumber))
                return false;
            if (nameNumber >= lastElementOfAttributeName.size())
                lastElementOfAttributeName.resize (nameNumber + 1, -1);
            if (lastElementOfAttributeName[nameNumber] == element)
                return false;
            lastElementOfAttributeName[nameNumber] = element;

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
            const bool read = referencesInValues == ReferencesInValues::decodedByTheWalk
                                  ? decodeAttributeValue (quote, element, attributes - 1)
                                  : skipAttributeValue (quote);
            if (!read)
                return false;
            ++position;
        }
    }

    // A quoted value up to (not past) its closing quote, for the framework's parser to read: what
    // its appends would measure and copy is added up for the whole document.
    bool skipAttributeValue (juce::juce_wchar quote)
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
                if (!skipReference (expandedBytes, false))
                    return false;
                valueBytes += expandedBytes;
                continue;
            }

            for (auto run = *position; run != 0 && run != quote && run != '&'; run = *++position)
                valueBytes += static_cast<juce::int64> (juce::CharPointer_UTF8::getBytesRequiredFor (run));
        }
    }

    // A quoted value up to (not past) its closing quote, decoded here when it holds a reference: the
    // runs of plain characters byte for byte (XmlDocument::readQuotedString copies them so) and each
    // reference as readEntity makes it, each character visited once.
    bool decodeAttributeValue (juce::juce_wchar quote, juce::int64 element, int attribute)
    {
        const auto valueStart = position;
        const auto decodedStart = decodedBytes.size();
        bool holdsReference = false;
        for (;;)
        {
            const auto c = *position;
            if (c == 0)
                return false;
            if (c == quote)
                break;

            if (c == '&')
            {
                if (!holdsReference)
                    decodedBytes.append (valueStart.getAddress(), offsetOf (position) - offsetOf (valueStart));
                holdsReference = true;
                juce::int64 expandedBytes = 0;
                if (!skipReference (expandedBytes, true))
                    return false;
                continue;
            }

            const auto run = position;
            while (*position != 0 && *position != quote && *position != '&')
                ++position;
            if (holdsReference)
                decodedBytes.append (run.getAddress(), offsetOf (position) - offsetOf (run));
        }

        if (holdsReference)
            decodedValues.push_back (
                {element, attribute, offsetOf (valueStart), offsetOf (position), decodedStart, decodedBytes.size()});
        return true;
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

    const char* const textStart;
    Text position;
    const int deepestNesting;
    const bool outerElementTagOnly;
    const ReferencesInValues referencesInValues;
    juce::int64 attributeValueWork = 0;
    juce::int64 elementsOpened = 0;
    std::vector<int> childrenOfOpenElements; // by depth, of the elements open now
    std::vector<DecodedValue> decodedValues;
    std::string decodedBytes;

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
    // Each distinct name with its number, in the order it first came.
    std::map<std::string_view, std::size_t, CountedOrder> names{CountedOrder{&nameCount.comparisons}};
    // By name number: the element (in document order) that last named it as an attribute.
    std::vector<juce::int64> lastElementOfAttributeName;
};

// The text with the decoded values' characters left out (the quotes stay), so the framework's parser
// reads each such value as empty: the bytes up to `end`, copied once.
juce::String withDecodedValuesEmptied (const juce::String& text, const NestingWalk& walk, std::size_t end)
{
    const auto* bytes = text.toRawUTF8();
    std::string emptied;
    emptied.reserve (end);
    std::size_t copiedUpTo = 0;
    for (const auto& value : walk.getDecodedValues())
    {
        emptied.append (bytes + copiedUpTo, value.textBegin - copiedUpTo);
        copiedUpTo = value.textEnd;
    }
    emptied.append (bytes + copiedUpTo, end - copiedUpTo);
    return juce::String (juce::CharPointer_UTF8 (emptied.data()),
                         juce::CharPointer_UTF8 (emptied.data() + emptied.size()));
}

// The first child of an element that is an element itself (the walk counts start tags: text is
// no element of the document order), and the next such sibling.
juce::XmlElement* firstElementChild (const juce::XmlElement& parent)
{
    auto* child = parent.getFirstChildElement();
    while (child != nullptr && child->isTextElement())
        child = child->getNextElement();
    return child;
}

juce::XmlElement* nextElementSibling (const juce::XmlElement& element)
{
    auto* sibling = element.getNextElement();
    while (sibling != nullptr && sibling->isTextElement())
        sibling = sibling->getNextElement();
    return sibling;
}

// Puts the decoded values into the elements the framework's parser made of the emptied text, element
// by element in document order. The open elements are held on a list, never recursed into.
void putDecodedValuesBack (juce::XmlElement& root, const NestingWalk& walk)
{
    const auto& values = walk.getDecodedValues();
    const auto& bytes = walk.getDecodedBytes();
    std::vector<juce::XmlElement*> openParents;
    auto* element = &root;
    juce::int64 elementNumber = 0;
    std::size_t next = 0;

    while (element != nullptr && next < values.size())
    {
        for (; next < values.size() && values[next].element == elementNumber; ++next)
        {
            const auto& value = values[next];
            const juce::Identifier name (element->getAttributeName (value.attribute));
            element->setAttribute (name, juce::String (juce::CharPointer_UTF8 (bytes.data() + value.decodedBegin),
                                                       juce::CharPointer_UTF8 (bytes.data() + value.decodedEnd)));
        }
        ++elementNumber;

        if (auto* child = firstElementChild (*element))
        {
            openParents.push_back (element);
            element = child;
            continue;
        }

        for (;;)
        {
            if (auto* sibling = element != &root ? nextElementSibling (*element) : nullptr)
            {
                element = sibling;
                break;
            }
            if (openParents.empty())
            {
                element = nullptr;
                break;
            }
            element = openParents.back();
            openParents.pop_back();
        }
    }
}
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
    NestingWalk walk (text, deepestXmlNesting, false, ReferencesInValues::decodedByTheWalk);
    if (!walk.isSafe())
        return nullptr;
    letThePoolGoOfUnusedNamesNowAndThen (walk.getNameCount().distinctNames);

    if (walk.getDecodedValues().empty())
        return juce::parseXML (text);

    auto xml = juce::parseXML (withDecodedValuesEmptied (text, walk, text.getNumBytesAsUTF8()));
    if (xml != nullptr)
        putDecodedValuesBack (*xml, walk);
    return xml;
}

bool isReadableWithinDepth (const juce::String& text)
{
    NestingWalk walk (text, deepestXmlNesting, false, ReferencesInValues::decodedByTheWalk);
    return walk.isSafe();
}

std::unique_ptr<juce::XmlElement> parseOuterXmlElementWithinDepth (const juce::String& text)
{
    NestingWalk walk (text, deepestXmlNesting, true, ReferencesInValues::decodedByTheWalk);
    if (!walk.isSafe())
        return nullptr;
    letThePoolGoOfUnusedNamesNowAndThen (walk.getNameCount().distinctNames);

    if (walk.getDecodedValues().empty())
        return juce::XmlDocument (text).getDocumentElement (true);

    // The framework's outer-element read takes nothing past the tag.
    auto xml =
        juce::XmlDocument (withDecodedValuesEmptied (text, walk, walk.getBytesWalked())).getDocumentElement (true);
    if (xml != nullptr)
        putDecodedValuesBack (*xml, walk);
    return xml;
}

juce::int64 countXmlNamePoolCollections()
{
    return poolCollections.load();
}
