#include "patches/GlobalDataFile.h"

#include "patches/FolderScheme.h"
#include "patches/ProgramChangeSlots.h"

namespace GlobalDataFile
{
namespace
{
void keepFirstChildren (juce::ValueTree tree, int count)
{
    // From the end, so no child moves.
    for (int i = tree.getNumChildren(); --i >= count;)
        tree.removeChild (i, nullptr);
}

// The live trees are copied whole at every change (for the writer on another thread) and the
// slot list shows every slot, so nothing beyond what our files hold is kept: the settings, the
// folder list and the flag trees hold properties only, the slot list 128 slots of properties.
void keepWhatOurFilesHold (const juce::ValueTree& props)
{
    for (auto tree : props)
    {
        if (tree.hasType (GlobalDataIds::user))
            keepFirstChildren (tree, 0);
        if (!tree.hasType (GlobalDataIds::browserState))
            continue;

        for (auto state : tree)
        {
            const bool isSlotList = state.hasType (GlobalDataIds::programChangeSlots);
            keepFirstChildren (state, isSlotList ? ProgramChangeSlotIds::numberOfSlots : 0);
            if (isSlotList)
                for (auto slot : state)
                    keepFirstChildren (slot, 0);
        }
    }
}
} // namespace

juce::ValueTree read (const juce::File& file)
{
    auto props = loadCompressedTree (file);
    keepWhatOurFilesHold (props);
    return props;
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
