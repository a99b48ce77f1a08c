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

    if (const auto xml = content.wasRead() ? parseXmlWithinDepth (content.asText()) : nullptr;
        xml != nullptr && countElements (*xml, mostTrees) <= mostTrees)
    {
        auto slots = juce::ValueTree::fromXml (*xml);
        if (slots.hasType (tree))
            return {slots, false};
    }

    return {{}, true};
}

void keepUnreadableFileAside (const juce::File& file)
{
    keepFileAsideAndLog (file, "Quick slots", "slots");
}

juce::String createFileText (const juce::ValueTree& quickSlots)
{
    const auto xml = quickSlots.createXml();
    if (xml == nullptr)
        return {};

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return xml->toString (format);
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
