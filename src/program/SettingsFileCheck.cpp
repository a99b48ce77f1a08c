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
} // namespace

SettingsFileVerdict checkSettingsFile (const juce::File& settingsFile)
{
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
} // namespace tavrin
