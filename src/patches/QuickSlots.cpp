#include "patches/QuickSlots.h"

#include "patches/FolderScheme.h"
#include "patches/XmlDepthCheck.h"

#include <array>

namespace QuickSlots
{
namespace
{
constexpr const char* defaultPatchFolder = "/Presets/Alpha Patches V2/";
constexpr std::array<const char*, numSlots> defaultPatchFiles{"Dovozara Ze Rir Adavizaru Da Vozaro D2.xml",
                                                              "Ooo-quorlan Poly V2.xml", "Distant Lights V2.xml",
                                                              "Beauty Gongs in C V2.xml"};

// The element and those inside it, counted until the count passes `most`.
int countElements (const juce::XmlElement& element, int most)
{
    int count = 1;
    for (auto* child : element.getChildIterator())
        if ((count += countElements (*child, most - count)) > most)
            break;
    return count;
}

// The tree and those inside it; they nest no deeper than the checked parse let through.
int countTrees (const juce::ValueTree& slots)
{
    int count = 1;
    for (const auto& child : slots)
        count += countTrees (child);
    return count;
}
} // namespace

juce::StringArray getDefaultPatchPaths()
{
    // Joined as text, so the separators after the root are always forward slashes.
    juce::StringArray paths;
    for (const char* fileName : defaultPatchFiles)
        paths.add (getPresetsRootDirectory() + defaultPatchFolder + fileName);
    return paths;
}

juce::ValueTree createDefaultTree()
{
    juce::ValueTree slots (tree);
    const auto paths = getDefaultPatchPaths();

    for (int number = 1; number <= numSlots; ++number)
    {
        juce::ValueTree child (slot);
        child.setProperty (name, "m" + juce::String (number), nullptr);
        child.setProperty (path, paths[number - 1], nullptr);
        slots.appendChild (child, nullptr);
    }

    return slots;
}

FileContent readFile (const juce::File& file)
{
    // Four slots take a few hundred bytes; anything near the cap is not a slot file.
    const auto content = readRegularFile (file, largestDataFileBytes);
    if (content.outcome == FileBytes::Outcome::missing)
        return {};

    const auto xml = content.wasRead() ? parseXmlWithinDepth (content.asText()) : nullptr;
    if (xml == nullptr || countElements (*xml, mostTrees) > mostTrees)
        return {{}, true, {}};

    auto slots = juce::ValueTree::fromXml (*xml);
    if (!slots.hasType (tree))
        return {{}, true, {}};

    // What the slots hold is written back at the end of the run, with what the run puts in: a path
    // of megabytes of characters the writer spells as references, or a "Patch" past the last
    // element the reader takes, would make a file the next start refuses.
    const auto mostWritten = withTheMostAnInstanceWrites (slots);
    if (countTrees (mostWritten) > mostTrees)
        return {{},
                true,
                "with the current patch an instance adds it would hold more than " + juce::String (mostTrees) +
                    " elements"};

    if (const auto bounds = DataFileTexts::checkXmlWriteBack (slots, mostWritten, fileFormat(), fileTextBounds);
        bounds.failed())
        return {{}, true, bounds.getErrorMessage()};

    return {slots, false, {}};
}

juce::ValueTree withTheMostAnInstanceWrites (const juce::ValueTree& quickSlots)
{
    // The slot keys set the path of the first slot of their name, a patch file loaded the path and
    // name of "Patch"; nothing else of the tree is written while an instance runs.
    constexpr int longestFileName = 255;
    const auto longestPath = DataFileTexts::costliestText (DataFileTexts::longestPathBytes);
    auto copy = quickSlots.createCopy();
    for (int number = 1; number <= numSlots; ++number)
        if (auto button = copy.getChildWithProperty (name, "m" + juce::String (number)); button.isValid())
            button.setProperty (path, longestPath, nullptr);

    auto current = copy.getOrCreateChildWithName (patch, nullptr);
    current.setProperty (path, longestPath, nullptr);
    current.setProperty (name, DataFileTexts::costliestText (longestFileName), nullptr);
    return copy;
}

void keepUnreadableFileAside (const juce::File& file, const juce::String& why)
{
    keepFileAsideAndLog (file, "Quick slots", "slots", why);
}

juce::XmlElement::TextFormat fileFormat()
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return format;
}

juce::String createFileText (const juce::ValueTree& quickSlots)
{
    const auto xml = quickSlots.createXml();
    if (xml == nullptr)
        return {};

    return xml->toString (fileFormat());
}

bool writeFile (const juce::ValueTree& quickSlots, const juce::File& file)
{
    const auto text = createFileText (quickSlots);
    const bool written = text.isNotEmpty() && writeFileAtomically (file,
                                                                   [&text] (juce::OutputStream& output)
                                                                   {
                                                                       output.writeText (text, false, false, nullptr);
                                                                       return true;
                                                                   });

    if (!written)
        juce::Logger::writeToLog ("Quick slots: " + file.getFullPathName() +
                                  " could not be written; the slots are kept for this session only.");
    return written;
}

juce::ValueTree withoutInitMark (const juce::ValueTree& quickSlots)
{
    auto copy = quickSlots.createCopy();
    auto patchChild = copy.getChildWithName (patch);
    if (patchChild.isValid())
        patchChild.removeProperty (init, nullptr);
    return copy;
}
} // namespace QuickSlots
