/*
 * Measures the texts in a patch's metadata against fixed bounds and turns the first breach into a
 * failed juce::Result with a message for the user. checkPatchTexts walks the metadata's properties
 * and picks a rule by property: bytes for the name, a larger bound for the notes,
 * checkPatchCollection or checkTagList for the collection and tag lists, a common bound for the
 * rest. The tree is left unchanged and nothing is kept between calls.
 */
#include "patches/PatchTextBounds.h"
#include "patches/MessageNames.h"

#include "patches/PatchFileName.h"
#include "patches/PatchTree.h"

namespace
{
// "32,768": the bounds as a musician reads them.
juce::String withThousands (int number)
{
    auto digits = juce::String (number);
    // Commas go in from the right, so an insertion does not shift the positions still to come:
    // "1234567" becomes "1234,567" at 4, then "1,234,567" at 1. Three digits or fewer get no
    // comma.
    for (int at = digits.length() - 3; at > 0; at -= 3)
        digits = digits.substring (0, at) + "," + digits.substring (at);
    return digits;
}

// The field as a message names it: "notes", "macro label 2", or a property of another program's by
// its name in quotes.
juce::String describeField (const juce::Identifier& property)
{
    const auto name = property.toString();
    for (const auto* known : {&PatchIds::author, &PatchIds::collection, &PatchIds::category, &PatchIds::favourite,
                              &PatchIds::instrument, &PatchIds::alpha})
        if (property == *known)
            return name;
    // "macro_label" has 11 characters, so a length of 12 leaves exactly one for the number;
    // "macro_label10" is quoted as a property instead.
    if (name.startsWith ("macro_label") && name.length() == 12)
        return "macro label " + name.getLastCharacters (1);
    return "property " + MessageNames::quoted (name);
}

// A tag list as splitListIntoNumberedProperties numbers it: the pieces between commas of the trimmed
// list, an empty piece taking no number.
juce::Result checkTagList (const juce::String& list, const juce::String& listName)
{
    const auto trimmed = list.trim();
    int tags = 0;
    for (auto position = trimmed.getCharPointer(); !position.isEmpty();)
    {
        const auto pieceStart = position;
        while (!position.isEmpty() && *position != ',')
            ++position;

        if (position != pieceStart)
        {
            // Counted before the comparison, so the 64th tag passes and the 65th fails without a
            // walk over the rest of the list.
            if (++tags > mostNumberedTags)
                return juce::Result::fail ("The patch's " + listName + " hold more than " +
                                           juce::String (mostNumberedTags) + " tags.");
            if (juce::String (pieceStart, position).trim().length() > longestPatchText)
                return juce::Result::fail ("A tag of the patch's " + listName + " holds more than " +
                                           withThousands (longestPatchText) + " characters.");
        }

        if (!position.isEmpty())
            ++position;
    }
    return juce::Result::ok();
}
} // namespace

juce::Result checkPatchCollection (const juce::String& collection)
{
    if (collection.length() > longestPatchText)
        return juce::Result::fail ("The patch's collection holds more than " + withThousands (longestPatchText) +
                                   " characters.");
    return juce::Result::ok();
}

juce::Result checkPatchTexts (const juce::ValueTree& patch)
{
    // Without metadata this is an invalid tree with no properties, so the loop does not run and
    // the patch passes.
    const auto metadata = patch.getChildWithName (PatchIds::metadata);
    for (int i = 0; i < metadata.getNumProperties(); ++i)
    {
        const auto property = metadata.getPropertyName (i);
        const auto text = metadata[property].toString();

        if (property == PatchIds::name)
        {
            // Bytes, not characters: an "é" counts as two here and as one in the other bounds.
            if (static_cast<int> (text.getNumBytesAsUTF8()) > longestPatchNameBytes)
                return juce::Result::fail ("The patch's name is longer than " + juce::String (longestPatchNameBytes) +
                                           " bytes.");
        }
        else if (property == PatchIds::notes)
        {
            if (text.length() > longestPatchNotes)
                return juce::Result::fail ("The patch's notes hold more than " + withThousands (longestPatchNotes) +
                                           " characters.");
        }
        else if (property == PatchIds::collection)
        {
            if (auto collection = checkPatchCollection (text); collection.failed())
                return collection;
        }
        else if (property == PatchIds::types || property == PatchIds::timbres)
        {
            if (auto tags = checkTagList (text, property.toString()); tags.failed())
                return tags;
        }
        else if (property.toString().length() > longestPatchText)
        {
            // Tested before the text's length, because the message below would repeat the whole
            // property name.
            return juce::Result::fail ("A property of the patch has a name of more than " +
                                       withThousands (longestPatchText) + " characters.");
        }
        else if (text.length() > longestPatchText)
        {
            return juce::Result::fail ("The patch's " + describeField (property) + " holds more than " +
                                       withThousands (longestPatchText) + " characters.");
        }
    }
    return juce::Result::ok();
}
