#include "program/SettingsFileCheck.h"

#include "patches/FolderScheme.h"
#include "patches/XmlDepthCheck.h"

#include <algorithm>
#include <unistd.h>

namespace tavrin
{
namespace
{
// The framework's properties file: a root "PROPERTIES" of "VALUE" elements, each holding its
// value as the attribute "val" or, for XML, as a child element.
constexpr const char* propertiesTag = "PROPERTIES";
constexpr const char* valueAttribute = "val";

// Sets an unusable file aside with the mover given (by default to its name + ".bad") and logs
// where it went; the file where it went, or an empty File when it is still in the way.
juce::File setAside (const juce::File& settingsFile, const MoveFileAside& moveAside)
{
    const auto aside = moveAside ? moveAside (settingsFile) : keepFileAside (settingsFile);
    if (aside != juce::File())
        juce::Logger::writeToLog ("Settings: " + settingsFile.getFullPathName() +
                                  " could not be read; it was kept as " + aside.getFileName() +
                                  " and the default settings are used.");
    return aside;
}

// The elements an element holds, counted until there are more than `budget`; it nests no deeper
// than the depth check let through.
int countElementsBelow (const juce::XmlElement& element, int budget)
{
    int count = 0;
    for (const auto* child : element.getChildIterator())
    {
        if (count > budget)
            break;
        count += 1 + countElementsBelow (*child, budget - count - 1);
    }
    return count;
}

// Each element of XML text takes a '<' of it.
int mostElementsInText (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return static_cast<int> (std::count (bytes, bytes + text.getNumBytesAsUTF8(), '<'));
}

void logNotKept (const juce::File& settingsFile, const juce::String& why)
{
    juce::Logger::writeToLog ("Settings: " + settingsFile.getFullPathName() + " " + why +
                              "; this run's settings are not kept.");
}
} // namespace

SettingsFileVerdict checkSettingsFile (const juce::File& settingsFile)
{
    // A folder in the file's place would take no save: the settings of every run would be lost.
    if (settingsFile.isDirectory())
        return SettingsFileVerdict::unusable;

    const auto content = readRegularFile (settingsFile, largestDataFileBytes);
    if (content.outcome == FileBytes::Outcome::missing)
        return SettingsFileVerdict::missing;
    if (!content.wasRead())
        return SettingsFileVerdict::unusable;

    // The framework's settings file reads the text itself, references in values and all.
    const auto fileText = content.asText();
    if (!isWithinXmlDepth (fileText))
        return SettingsFileVerdict::unusable;
    const auto xml = parseXmlWithinDepth (fileText);
    if (xml == nullptr || !xml->hasTagName (propertiesTag))
        return SettingsFileVerdict::unusable;

    // A value kept as text is parsed again when it is read as XML ("audioSetup") and whenever the
    // file is written: its elements count as those the value holds as XML do.
    int elements = 1;
    for (const auto* value : xml->getChildIterator())
    {
        const auto& text = value->getStringAttribute (valueAttribute);
        if (value->getFirstChildElement() == nullptr && !isWithinXmlDepth (text))
            return SettingsFileVerdict::unusable;

        elements += 1 + mostElementsInText (text) + countElementsBelow (*value, mostSettingsElements - elements);
        if (elements > mostSettingsElements)
            return SettingsFileVerdict::unusable;
    }

    return SettingsFileVerdict::usable;
}

bool mayWriteFolder (const juce::File& folder)
{
    auto nearest = folder;
    while (!nearest.isDirectory() && nearest.getParentDirectory() != nearest)
        nearest = nearest.getParentDirectory();
    return ::access (nearest.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
}

juce::File setAsideUnusableSettingsFile (const juce::File& settingsFile)
{
    if (checkSettingsFile (settingsFile) != SettingsFileVerdict::unusable)
        return {};

    return keepFileAsideAndLog (settingsFile, "Settings", "settings");
}

StandaloneSettings::StandaloneSettings (const juce::PropertiesFile::Options& optionsToUse, MoveFileAside moveAside,
                                        MayWriteFolder mayWrite)
    : options (optionsToUse)
{
    const auto settingsFile = options.getDefaultFile();
    if (checkSettingsFile (settingsFile) == SettingsFileVerdict::unusable &&
        setAside (settingsFile, moveAside) == juce::File())
    {
        // Still in the way: the framework would open it (a pipe holds the program for ever, XML
        // nested too deep ends it on every start) and could not write over it. This run keeps its own.
        juce::Logger::writeToLog ("Settings: " + settingsFile.getFullPathName() +
                                  " could not be read nor moved aside; the default settings are used and this "
                                  "run's settings are not kept.");
        runOnly = std::make_unique<RunOnlySettings> (
            "This run's settings will not be kept: " + settingsFile.getFullPathName() +
            " can neither be read nor moved aside.");
        return;
    }

    // Every save goes through a temporary file beside the settings file: a folder that takes none
    // would lose every run's settings without a word.
    if (mayWrite != nullptr && !mayWrite (settingsFile.getParentDirectory()))
    {
        const juce::String why = "cannot be written (its folder does not let this user write to it)";
        logNotKept (settingsFile, why);
        whyNotKept = "This run's settings will not be kept: " + settingsFile.getFullPathName() + " " + why + ".";
    }
}

juce::PropertySet* StandaloneSettings::getSettings()
{
    if (runOnly != nullptr)
        return runOnly.get();
    if (file == nullptr)
    {
        file = std::make_unique<SettingsFile> (options);
        file->whyNotKept = whyNotKept;
    }
    return file.get();
}

bool StandaloneSettings::saveIfNeeded()
{
    if (file == nullptr || file->saveIfNeeded())
        return true;

    logNotKept (options.getDefaultFile(), "could not be written");
    whyNotKept = "This run's settings could not be saved to " + options.getDefaultFile().getFullPathName() + ".";
    file->whyNotKept = whyNotKept;
    return false;
}

juce::String StandaloneSettings::getProblem() const
{
    return runOnly != nullptr ? runOnly->whyNotKept : whyNotKept;
}
} // namespace tavrin
