#include "patches/DataFileTexts.h"

#include "patches/ByteCountingStream.h"
#include "patches/XmlDepthCheck.h"

namespace DataFileTexts
{
namespace
{
// The most UTF-8 bytes of a type name, property name or value of the tree. It nests no deeper than
// the checked parse let through (a few dozen levels).
juce::int64 longestTextOf (const juce::ValueTree& tree)
{
    const auto bytesOf = [] (const juce::String& text) { return static_cast<juce::int64> (text.getNumBytesAsUTF8()); };

    auto longest = bytesOf (tree.getType().toString());
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        longest = juce::jmax (longest, bytesOf (name.toString()), bytesOf (tree[name].toString()));
    }
    for (const auto& child : tree)
        longest = juce::jmax (longest, longestTextOf (child));
    return longest;
}
} // namespace

juce::String costliestText (int bytes)
{
    return juce::String::repeatedString ("\"", bytes);
}

juce::int64 measureWrittenXml (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    ByteCountingStream counter;
    element.writeTo (counter, format);
    return counter.getPosition();
}

juce::Result checkXmlWriteBack (const juce::ValueTree& asRead, const juce::ValueTree& mostWritten,
                                const juce::XmlElement::TextFormat& format, const XmlBounds& bounds)
{
    // What an instance writes replaces some of what was read, which is used until then.
    if (const auto longest = juce::jmax (longestTextOf (asRead), longestTextOf (mostWritten));
        longest > bounds.longestText)
        return juce::Result::fail ("it holds a text of " + withThousands (longest) + " bytes, more than the " +
                                   withThousands (bounds.longestText) + " a text of it may have");

    const auto xml = mostWritten.createXml();
    if (xml == nullptr)
        return juce::Result::ok();

    // Counted first, so a document of many megabytes is never made.
    if (const auto written = measureWrittenXml (*xml, format); written > bounds.mostWrittenBytes)
        return juce::Result::fail ("written back it would take " + withThousands (written) + " bytes, more than the " +
                                   withThousands (bounds.mostWrittenBytes) + " it may take");

    if (!isReadableWithinDepth (xml->toString (format)))
        return juce::Result::fail ("written back it would cost the reading of it more than any file of ours");

    return juce::Result::ok();
}

juce::String withThousands (juce::int64 number)
{
    auto digits = juce::String (number < 0 ? -number : number);
    for (int position = digits.length() - 3; position > 0; position -= 3)
        digits = digits.substring (0, position) + "," + digits.substring (position);
    return number < 0 ? "-" + digits : digits;
}
} // namespace DataFileTexts
