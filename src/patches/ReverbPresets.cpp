/*
 * Turns a reverb preset number into a file and that file into parameter changes, and also produces
 * the XML text such files hold. Loading by number checks the number, finds the file and hands over
 * to the loader that takes any file, so both routes apply values alike. Writer and loader walk the
 * same leading entries of the shared ID table, which keeps them in step. Nothing is kept between
 * calls; the only lasting effect is on the parameters of the state passed in.
 */
#include "patches/ReverbPresets.h"
#include "patches/MessageNames.h"

#include "engine/ParameterIdTables.h"
#include "patches/FolderScheme.h"
#include "patches/PatchParameterAccess.h"

#include <array>

namespace ReverbPresets
{
namespace
{
// The position is the preset number, which counts from 0 while the names count from 01: number 2
// gives "03 Reverb - Medium.xml".
constexpr std::array<const char*, numberOfPresets> presetFileNames{"01 Reverb - Slapback.xml", "02 Reverb - Small.xml",
                                                                   "03 Reverb - Medium.xml", "04 Reverb - Large.xml",
                                                                   "05 Reverb - Fucking Large.xml"};

// The reverb's eight parameters lead the effects lock's reverb table, in the order a preset sets them.
constexpr auto reverbParameters = static_cast<std::size_t> (numberOfParameters);

// The first direct child whose "id" is exactly the parameter's ID.
const juce::XmlElement* elementFor (const juce::XmlElement& root, juce::StringRef id)
{
    for (const auto* child : root.getChildIterator())
        if (child->hasAttribute ("id") && child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}
} // namespace

juce::StringArray getParameterIds()
{
    juce::StringArray ids;
    for (std::size_t i = 0; i < reverbParameters; ++i)
        ids.add (ParameterIdTables::reverbParameterTable[i]);
    return ids;
}

juce::String createPresetText (const std::array<double, numberOfParameters>& plainValues)
{
    juce::XmlElement root ("ReverbPreset");
    for (std::size_t i = 0; i < reverbParameters; ++i)
    {
        // The order of the two setAttribute calls matters: the loader takes the attribute at index
        // 1 as the value, so with the two swapped it would parse the ID text instead.
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", ParameterIdTables::reverbParameterTable[i]);
        // As the framework's values write a number: enough digits to read back as the same one.
        child->setAttribute ("value", juce::var (plainValues[i]).toString());
    }
    return root.toString();
}

juce::File getPresetFile (int number)
{
    const auto folder = getReverbPresetsDirectory();
    // A folder that is not an absolute path gives an empty File too, which loadPresetFile then
    // reports as missing.
    if (number < 0 || number >= numberOfPresets || !folder.startsWithChar ('/'))
        return {};

    return juce::File (folder + "/" + presetFileNames[static_cast<std::size_t> (number)]);
}

juce::Result loadPreset (juce::AudioProcessorValueTreeState& state, int number)
{
    // Checked here as well as in getPresetFile, so that a wrong number gets its own message rather
    // than that of a missing file with no name.
    if (number < 0 || number >= numberOfPresets)
        return juce::Result::fail ("There is no reverb preset number " + juce::String (number) + ".");

    return loadPresetFile (state, getPresetFile (number));
}

juce::Result loadPresetFile (juce::AudioProcessorValueTreeState& state, const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return juce::Result::fail ("The reverb preset " + MessageNames::quoted (file.getFileName()) + " is missing.");

    const auto root = readXmlFile (file);
    if (root == nullptr)
        return juce::Result::fail ("The reverb preset " + MessageNames::quoted (file.getFileName()) +
                                   " cannot be read.");

    // The whole file has been parsed by now, so the failures above leave every parameter
    // untouched.
    for (std::size_t i = 0; i < reverbParameters; ++i)
    {
        const char* id = ParameterIdTables::reverbParameterTable[i];
        const auto* element = elementFor (*root, id);
        auto* parameter = state.getParameter (id);
        if (element == nullptr || parameter == nullptr)
            continue;

        // The value is taken by its place, not by its name; a missing or non-numeric one reads as 0.
        const auto valueText = element->getNumAttributes() >= 2 ? element->getAttributeValue (1) : juce::String();
        const double value = PatchParameterAccess::leadingNumberOrZero (valueText);
        const float normalised = parameter->getNormalisableRange().convertTo0to1 (static_cast<float> (value));
        PatchParameterAccess::setNormalisedNotifying (*parameter, juce::jlimit (0.0f, 1.0f, normalised));
    }

    // Skipped parameters are no failure: a readable file with no matching ID changes nothing and
    // still succeeds.
    return juce::Result::ok();
}
} // namespace ReverbPresets
