/*
 * Builds, tests, converts, reads and writes patch trees. The readers take a file's bytes, parse
 * them as XML, make a tree and pass it through limitMetadataProperties; readPatchFileToLoad adds
 * structure and text checks and explains a refusal, while the others just return an invalid tree.
 * Tags have two shapes, one comma list in a patch and numbered properties in a library record,
 * with a split and a join to convert between them. A juce::ValueTree is a handle to shared data,
 * so functions that change a tree change it for whoever else holds it.
 */
#include "patches/PatchTree.h"
#include "patches/MessageNames.h"

#include "patches/FolderScheme.h"
#include "patches/ParameterElementsCut.h"
#include "patches/PatchTextBounds.h"
#include "patches/XmlDepthCheck.h"

#include <algorithm>

namespace
{
// Lower than mostNumberedTags: the split may number up to 64 tags, but a join brings back just
// indices 0 to 9.
constexpr int numberOfJoinedTags = 10;

juce::Identifier numberedTag (const juce::Identifier& listName, int index)
{
    return listName.toString() + juce::String (index);
}
} // namespace

juce::ValueTree createDefaultMetadata()
{
    juce::ValueTree metadata (PatchIds::metadata);
    // Set to empty text rather than left out, because isInvalidPatchTree asks whether the
    // properties exist.
    for (const auto* property : {&PatchIds::name, &PatchIds::author, &PatchIds::collection, &PatchIds::notes,
                                 &PatchIds::category, &PatchIds::types, &PatchIds::timbres})
        metadata.setProperty (*property, juce::String(), nullptr);

    metadata.setProperty (PatchIds::favourite, "0", nullptr);
    metadata.setProperty (PatchIds::instrument, "Vorda", nullptr);
    return metadata;
}

juce::ValueTree createEmptyPatchTree()
{
    juce::ValueTree patch (PatchIds::patch);
    patch.appendChild (createDefaultMetadata(), nullptr);
    patch.appendChild (juce::ValueTree (PatchIds::parameterData), nullptr);
    return patch;
}

bool isInvalidPatchTree (const juce::ValueTree& patch, const juce::String& filePath)
{
    if (!patch.isValid())
        return true;

    const auto metadata = patch.getChildWithName (PatchIds::metadata);
    if (!metadata.isValid() || !patch.getChildWithName (PatchIds::parameterData).isValid())
        return true;

    for (const auto* property : {&PatchIds::name, &PatchIds::author, &PatchIds::collection})
        if (!metadata.hasProperty (*property))
            return true;

    // The collection must hold text as well as exist, so a tree fresh from createEmptyPatchTree is
    // invalid until one is set.
    if (metadata[PatchIds::collection].toString().isEmpty())
        return true;

    for (const auto* property : {&PatchIds::notes, &PatchIds::category, &PatchIds::favourite, &PatchIds::instrument,
                                 &PatchIds::types, &PatchIds::timbres})
        if (!metadata.hasProperty (*property))
            return true;

    // An empty path checks no file; any other must name an existing file (a folder does not count).
    if (filePath.isEmpty())
        return false;

    // A relative path such as "Pads/Soft.xml" makes the patch invalid without a look at the disk.
    if (!filePath.startsWithChar ('/'))
        return true;

    const juce::File file (filePath);
    return file.getFileName().isNotEmpty() && !file.existsAsFile();
}

bool hasPatchStructure (const juce::ValueTree& tree)
{
    // Asks for the root tag, which isInvalidPatchTree does not, but for none of the standard
    // properties: a patch without an author can pass here and still be refused there.
    return tree.hasType (PatchIds::patch) && tree.getChildWithName (PatchIds::metadata).isValid() &&
           tree.getChildWithName (PatchIds::parameterData).isValid();
}

void splitListIntoNumberedProperties (juce::ValueTree& tree, const juce::String& tagList,
                                      const juce::Identifier& listName)
{
    // One walk over the pieces, up to the last that is kept: a list of a million pieces is not
    // split whole for the first 64 to count.
    const auto list = tagList.trim();
    // Points into the text of the local trimmed copy, which must therefore outlive the loop.
    auto position = list.getCharPointer();
    for (int index = 0; !position.isEmpty() && index < mostNumberedTags;)
    {
        const auto pieceStart = position;
        while (!position.isEmpty() && *position != ',')
            ++position;

        // An empty piece uses up nothing; a piece of blanks uses up its index, leaving a gap in
        // the numbering.
        if (position != pieceStart)
        {
            const auto tag = juce::String (pieceStart, position).trim();
            if (tag.isNotEmpty())
                tree.setProperty (numberedTag (listName, index), tag, nullptr);
            ++index;
        }

        if (!position.isEmpty())
            ++position;
    }

    // Done for an empty list too, so the plain property is gone whatever the list held.
    tree.removeProperty (listName, nullptr);
}

void joinNumberedProperties (juce::ValueTree& tree, const juce::Identifier& listName)
{
    // Gaps close up: timbres0 = "Dirty" and timbres2 = "Warm" give "Dirty,Warm,", and a later
    // split numbers Warm as 1.
    juce::String joined;
    for (int index = 0; index < numberOfJoinedTags; ++index)
    {
        const auto property = numberedTag (listName, index);
        const auto tag = tree[property].toString();
        if (tag.isNotEmpty())
            joined << tag << ',';
        tree.removeProperty (property, nullptr);
    }

    // With no tags found this sets empty text, replacing a plain list that was there.
    tree.setProperty (listName, joined, nullptr);
}

bool isNumberedTagProperty (const juce::Identifier& property)
{
    const auto text = property.toString();
    for (const auto* listName : {&PatchIds::types, &PatchIds::timbres})
    {
        const auto prefix = listName->toString();
        // The length test keeps the plain "types" out: containsOnly is true for the empty text
        // after the prefix.
        if (text.length() > prefix.length() && text.startsWith (prefix) &&
            text.substring (prefix.length()).containsOnly ("0123456789"))
            return true;
    }
    return false;
}

void setPatchMetadataFromRecord (juce::ValueTree& patch, juce::ValueTree recordCopy)
{
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    if (!metadata.isValid())
        return;

    // Passing the record by value copies the handle, not the properties, so the joins strip the
    // numbered tags from the caller's own tree unless it passed a createCopy().
    joinNumberedProperties (recordCopy, PatchIds::types);
    joinNumberedProperties (recordCopy, PatchIds::timbres);

    for (int i = 0; i < recordCopy.getNumProperties(); ++i)
    {
        const auto property = recordCopy.getPropertyName (i);
        // Tags past the tenth stay on the record; as "types10" they would be a property no reader
        // knows.
        if (property == PatchIds::path || property == PatchIds::selected || isNumberedTagProperty (property))
            continue;

        const auto text = recordCopy[property].toString();
        // An empty text in the record leaves the patch's own value standing.
        if (text.isNotEmpty())
            metadata.setProperty (property, text, nullptr);
    }
}

void limitMetadataProperties (juce::ValueTree& patch)
{
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    // With 32 properties or fewer in total, the others cannot exceed their bound. A tree without
    // metadata also returns here, as it counts none.
    if (metadata.getNumProperties() <= mostOtherMetadataProperties)
        return;

    // A property added to the format must be listed here as well, or it counts among the others
    // and may be dropped.
    static const juce::Identifier* const named[] = {
        &PatchIds::name,        &PatchIds::author,     &PatchIds::collection,  &PatchIds::notes,
        &PatchIds::category,    &PatchIds::types,      &PatchIds::timbres,     &PatchIds::favourite,
        &PatchIds::instrument,  &PatchIds::alpha,      &PatchIds::macroLabel1, &PatchIds::macroLabel2,
        &PatchIds::macroLabel3, &PatchIds::macroLabel4};
    const auto isNamed = [] (const juce::Identifier& property)
    { return std::any_of (std::begin (named), std::end (named), [&] (const auto* n) { return *n == property; }); };

    int others = 0;
    // The index stays put after a removal, because the next property moves into the freed place. A
    // named property ends the test before the count goes up, so the 33rd other is the first to go,
    // wherever the named ones stand.
    for (int i = 0; i < metadata.getNumProperties();)
    {
        const auto property = metadata.getPropertyName (i);
        if (isNamed (property) || ++others <= mostOtherMetadataProperties)
            ++i;
        else
            metadata.removeProperty (property, nullptr);
    }
}

juce::String createPatchFileText (const juce::ValueTree& patch)
{
    const auto xml = patch.createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

bool writePatchFile (const juce::ValueTree& patch, const juce::File& file, int* errorNumber)
{
    const auto xml = patch.createXml();
    if (xml == nullptr)
    {
        // An invalid tree gives no XML; 0 tells the caller that no system call failed.
        if (errorNumber != nullptr)
            *errorNumber = 0;
        return false;
    }

    return writeFileAtomically (
        file,
        [&xml] (juce::OutputStream& output)
        {
            // Writing to a stream gives no result to pass on, hence the plain true.
            xml->writeTo (output);
            return true;
        },
        errorNumber);
}

juce::ValueTree readPatchFile (const juce::File& file)
{
    // A regular file of a sane size only: a pipe named like a patch in a scanned folder must not
    // stop the scan.
    const auto xml = readXmlFile (file);
    if (xml == nullptr)
        return {};

    auto patch = juce::ValueTree::fromXml (*xml);
    limitMetadataProperties (patch);
    return patch;
}

// The checks run from the outside in: the file, its XML, the patch structure, the texts. The first
// that fails supplies the message, and the returned tree is then an invalid one.
PatchFileRead readPatchFileToLoad (const juce::File& file)
{
    const auto quoted = MessageNames::quoted (file.getFileName());
    const auto refused = [&quoted] (const juce::String& why) {
        return PatchFileRead{{}, juce::Result::fail (quoted + " cannot be loaded: " + why)};
    };

    const auto content = readRegularFile (file, largestDataFileBytes);
    switch (content.outcome)
    {
    case FileBytes::Outcome::read:
        break;
    case FileBytes::Outcome::missing:
        return refused ("the file is not there any more.");
    case FileBytes::Outcome::notRegularFile:
        return refused ("it is not a regular file.");
    case FileBytes::Outcome::tooLarge:
        // The size is typed into the message and does not follow largestDataFileBytes; change the
        // two together.
        return refused ("it is larger than a patch file may be (4 MB).");
    case FileBytes::Outcome::unreadable:
        return refused ("it could not be read.");
    }

    const auto xml = parseXmlWithinDepth (content.asText());
    if (xml == nullptr)
        return refused ("it is not XML, or holds more than a patch file may (deeper nesting, more elements, "
                        "attributes or names).");

    auto patch = juce::ValueTree::fromXml (*xml);
    // Comes before the text check, so an overlong text in a property that is dropped anyway does
    // not refuse the file.
    limitMetadataProperties (patch);
    if (!hasPatchStructure (patch))
        return refused ("it holds no patch.");

    if (const auto texts = checkPatchTexts (patch); texts.failed())
    {
        const auto why = texts.getErrorMessage();
        // The message follows a colon here, so its capital goes: "The patch's notes" becomes "the
        // patch's notes".
        return refused (why.substring (0, 1).toLowerCase() + why.substring (1));
    }

    return {patch, juce::Result::ok()};
}

juce::ValueTree readPatchFileWithoutParameters (const juce::File& file)
{
    const auto content = readRegularFile (file, largestDataFileBytes);
    if (!content.wasRead())
        return {};

    return parsePatchTextWithoutParameters (withoutParameterElements (content.asText()));
}

juce::ValueTree parsePatchTextWithoutParameters (const juce::String& text)
{
    const auto xml = parseXmlWithinDepth (text);
    if (xml == nullptr)
        return {};

    // The root is rebuilt by hand, since ValueTree::fromXml on the whole document would make a
    // tree of each PARAM still in it.
    juce::ValueTree patch (xml->getTagName());
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        patch.setProperty (xml->getAttributeName (i), xml->getAttributeValue (i), nullptr);
    // A parameter_data element is replaced by an empty one, its attributes left behind too.
    // Writing such a tree over the patch file would lose the sound's settings.
    for (const auto* child : xml->getChildIterator())
        patch.appendChild (child->hasTagName (PatchIds::parameterData.toString())
                               ? juce::ValueTree (PatchIds::parameterData)
                               : juce::ValueTree::fromXml (*child),
                           nullptr);
    limitMetadataProperties (patch);
    return patch;
}
