#include "program/SettingsFileCheck.h"

#include "patches/FolderScheme.h"
#include "patches/XmlDepthCheck.h"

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

    const auto xml = parseXmlWithinDepth (content.asText());
    if (xml == nullptr || !xml->hasTagName (propertiesTag))
        return SettingsFileVerdict::unusable;

    // A value kept as text is parsed again when it is read as XML ("audioSetup") and whenever the
    // file is written.
    for (const auto* value : xml->getChildIterator())
        if (value->getFirstChildElement() == nullptr && !isWithinXmlDepth (value->getStringAttribute (valueAttribute)))
            return SettingsFileVerdict::unusable;

    return SettingsFileVerdict::usable;
}

juce::File setAsideUnusableSettingsFile (const juce::File& settingsFile)
{
    if (checkSettingsFile (settingsFile) != SettingsFileVerdict::unusable)
        return {};

    return keepFileAsideAndLog (settingsFile, "Settings", "settings");
}

StandaloneSettings::StandaloneSettings (const juce::PropertiesFile::Options& optionsToUse, MoveFileAside moveAside)
    : options (optionsToUse)
{
    const auto settingsFile = options.getDefaultFile();
    if (checkSettingsFile (settingsFile) != SettingsFileVerdict::unusable ||
        setAside (settingsFile, moveAside) != juce::File())
        return;

    // Still in the way: the framework would open it (a pipe holds the program for ever, XML nested
    // too deep ends it on every start) and could not write over it. This run keeps its own.
    juce::Logger::writeToLog ("Settings: " + settingsFile.getFullPathName() +
                              " could not be read nor moved aside; the default settings are used and this run's "
                              "settings are not kept.");
    runOnly =
        std::make_unique<RunOnlySettings> ("This run's settings will not be kept: " + settingsFile.getFullPathName() +
                                           " can neither be read nor moved aside.");
}

juce::PropertySet* StandaloneSettings::getSettings()
{
    if (runOnly != nullptr)
        return runOnly.get();
    if (file == nullptr)
        file = std::make_unique<juce::PropertiesFile> (options);
    return file.get();
}

void StandaloneSettings::saveIfNeeded()
{
    if (file != nullptr)
        file->saveIfNeeded();
}

juce::String StandaloneSettings::getProblem() const
{
    return runOnly != nullptr ? runOnly->reason : juce::String();
}
} // namespace tavrin
