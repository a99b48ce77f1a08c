#include "patches/GlobalDataFile.h"

#include "patches/FolderScheme.h"

namespace GlobalDataFile
{
juce::ValueTree read (const juce::File& file)
{
    return loadCompressedTree (file);
}

juce::ValueTree readAtStart (const juce::File& file)
{
    auto props = read (file);
    if (props.isValid())
        return props;

    if (file.exists() && !file.isDirectory())
    {
        keepFileAsideAndLog (file, "Settings", "settings");
    }
    return {};
}

juce::ValueTree userSettingsOf (const juce::ValueTree& props)
{
    const auto user = props.getChildWithName (GlobalDataIds::user);
    return user.isValid() ? user.createCopy() : juce::ValueTree();
}

juce::ValueTree readUserSettings (const juce::File& file)
{
    return userSettingsOf (read (file));
}

juce::ValueTree findBrowserStateChild (const juce::ValueTree& props, const juce::Identifier& type)
{
    return props.getChildWithName (GlobalDataIds::browserState).getChildWithName (type);
}

bool write (const juce::ValueTree& userSettings, const juce::ValueTree& browserState, const juce::File& file)
{
    if (!userSettings.isValid())
        return false;

    juce::ValueTree props (GlobalDataIds::props);

    // The browser always starts closed.
    auto settings = userSettings.createCopy();
    settings.setProperty (GlobalDataIds::isBrowserVisible, false, nullptr);
    props.appendChild (settings, nullptr);

    if (browserState.isValid())
        props.appendChild (browserState.createCopy(), nullptr);

    return saveCompressedTree (props, file);
}
} // namespace GlobalDataFile
