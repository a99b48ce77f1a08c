#include "patches/GlobalDataFile.h"

#include "patches/DataFileTexts.h"
#include "patches/FolderScheme.h"
#include "patches/ProgramChangeSlots.h"

#include <algorithm>

namespace GlobalDataFile
{
namespace
{
namespace Ids = GlobalDataIds;

int keepFirstChildren (juce::ValueTree tree, int count)
{
    // From the end, so no child moves.
    int removed = 0;
    for (int i = tree.getNumChildren(); --i >= count; ++removed)
        tree.removeChild (i, nullptr);
    return removed;
}

// A value an instance writes back as it reads it: a number, a truth value, or a text no longer
// than a path (ours are; arrays and blocks of bytes are not).
bool isKeptValue (const juce::var& value)
{
    if (value.isString())
        return static_cast<int> (value.toString().getNumBytesAsUTF8()) <= DataFileTexts::longestPathBytes;
    return !value.isArray() && !value.isBinaryData() && !value.isObject() && !value.isMethod();
}

// Keeps the properties named `ours` and the first mostOthers others, each with a name and value
// as ours have; returns how many went.
int keepProperties (juce::ValueTree tree, std::initializer_list<const juce::Identifier*> ours, int mostOthers)
{
    // Collected first: removing a property moves those after it.
    juce::Array<juce::Identifier> dropped;
    int others = 0;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const bool isOurs = std::any_of (ours.begin(), ours.end(), [&name] (const auto* id) { return *id == name; });
        const bool keep = static_cast<int> (name.toString().getNumBytesAsUTF8()) <= DataFileTexts::longestPathBytes &&
                          isKeptValue (tree[name]) && (isOurs || ++others <= mostOthers);
        if (!keep)
            dropped.add (name);
    }

    for (const auto& name : dropped)
        tree.removeProperty (name, nullptr);
    return dropped.size();
}

// The slots keep their place, their patch's name and file, and their own name "Slot" + number.
int keepSlots (juce::ValueTree slots)
{
    int leftOut = keepFirstChildren (slots, ProgramChangeSlotIds::numberOfSlots) +
                  keepProperties (slots, {}, mostOtherProperties);
    for (int i = 0; i < slots.getNumChildren(); ++i)
    {
        auto stored = slots.getChild (i);
        leftOut += keepFirstChildren (stored, 0) +
                   keepProperties (stored, {&ProgramChangeSlotIds::assignedPatch, &ProgramChangeSlotIds::path}, 0);

        const juce::Identifier slotName ("Slot" + juce::String (i + 1));
        if (stored.hasType (slotName))
            continue;

        juce::ValueTree renamed (slotName);
        renamed.copyPropertiesFrom (stored, nullptr);
        slots.removeChild (i, nullptr);
        slots.addChild (renamed, i, nullptr);
        ++leftOut;
    }
    return leftOut;
}

// The folder list is written anew from the instance's list, which reads at most mostListedFolders
// of it, by position: a path longer than a path may be reads as an empty entry in its place.
int keepFolderPaths (juce::ValueTree folders)
{
    int leftOut = 0;
    for (int i = 0; i < juce::jmin (folders.getNumProperties(), mostListedFolders); ++i)
    {
        const juce::Identifier name ("Dir" + juce::String (i));
        if (folders.hasProperty (name) && !isKeptValue (folders[name]))
        {
            folders.setProperty (name, juce::String(), nullptr);
            ++leftOut;
        }
    }
    return leftOut;
}

int keepBrowserState (juce::ValueTree state)
{
    int leftOut = 0;
    for (auto tree : state)
    {
        if (tree.hasType (Ids::programChangeSlots))
        {
            leftOut += keepSlots (tree);
            continue;
        }

        leftOut += keepFirstChildren (tree, 0);
        if (tree.hasType (Ids::directoryList))
            leftOut += keepFolderPaths (tree);
        else if (tree.hasType (Ids::andOrStates))
            leftOut += keepProperties (tree, {&Ids::typeFilter, &Ids::timbreFilter}, mostOtherProperties);
        else if (tree.hasType (Ids::quickSaveConfirmation) || tree.hasType (Ids::overwriteConfirmation) ||
                 tree.hasType (Ids::legacyQuestion))
            leftOut += keepProperties (tree, {&Ids::flagState}, mostOtherProperties);
        else if (tree.hasType (Ids::patchSort))
            leftOut += keepProperties (tree, {&Ids::sortOrder}, mostOtherProperties);
        else if (tree.hasType (Ids::presetsRoot))
            leftOut += keepProperties (tree, {&Ids::presetsRootPath}, 0); // written anew, never back
        // Other trees are not written back.
    }
    return leftOut;
}

// The live trees are copied whole at every change (for the writer on another thread) and written
// back at every state request: nothing beyond what our files hold is kept.
int keepWhatOurFilesHold (const juce::ValueTree& props)
{
    int leftOut = 0;
    for (auto tree : props)
    {
        if (tree.hasType (Ids::user))
            leftOut += keepFirstChildren (tree, 0) +
                       keepProperties (tree,
                                       {&Ids::width, &Ids::height, &Ids::isBrowserVisible, &Ids::allowTailOff,
                                        &Ids::browserFontSize, &Ids::displayTimerLength, &Ids::activeMidiChannel},
                                       mostOtherProperties);
        else if (tree.hasType (Ids::browserState))
            leftOut += keepBrowserState (tree);
    }
    return leftOut;
}
// What read keeps, and how much of the file it left out, so the start can say so.
struct Content
{
    juce::ValueTree props;
    int leftOut = 0; // trees, properties and texts no file of ours holds
};

Content readCounting (const juce::File& file)
{
    Content content{loadCompressedTree (file), 0};
    content.leftOut = keepWhatOurFilesHold (content.props);
    return content;
}
} // namespace

juce::ValueTree createDefaultSettings()
{
    juce::ValueTree settings (GlobalDataIds::user);
    settings.setProperty (GlobalDataIds::width, 0, nullptr);
    settings.setProperty (GlobalDataIds::height, 0, nullptr);
    settings.setProperty (GlobalDataIds::isBrowserVisible, false, nullptr);
    settings.setProperty (GlobalDataIds::allowTailOff, true, nullptr);
    settings.setProperty (GlobalDataIds::browserFontSize, 0, nullptr);
    settings.setProperty (GlobalDataIds::displayTimerLength, 2, nullptr);
    settings.setProperty (GlobalDataIds::activeMidiChannel, 0, nullptr);
    return settings;
}

juce::ValueTree read (const juce::File& file)
{
    return readCounting (file).props;
}

juce::ValueTree readAtStart (const juce::File& file)
{
    const auto content = readCounting (file);
    if (content.props.isValid())
    {
        if (content.leftOut > 0)
            juce::Logger::writeToLog ("Settings: " + file.getFullPathName() + " holds more than this version keeps; " +
                                      DataFileTexts::withThousands (content.leftOut) +
                                      (content.leftOut == 1 ? " of its trees, settings and texts was left out."
                                                            : " of its trees, settings and texts were left out."));
        return content.props;
    }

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
