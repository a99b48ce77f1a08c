/*
 * Loads the plug-in through JUCE's hosting and reports how loud one note comes out. A caller takes
 * a description from findVorda, passes it to createPreparedInstance and hands the instance to
 * playNoteAndMeasureLevel. Parameters are looked up by the hash of their layout ID, since the
 * hosted side knows them by that number. Failures come back as an empty description, a null
 * pointer, false or NaN, so the caller has to check a result before using it.
 */
#include "Vst3TestHost.h"

#include <cmath>
#include <limits>

namespace vorda::plugincheck
{
namespace
{
void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    plugin.processBlock (buffer, midi);
}
} // namespace

juce::uint32 hostedParameterNumber (const juce::String& parameterId)
{
    // Clearing the top bit leaves the other bits as they are, so a hash of -1 becomes 2147483647;
    // taking the absolute value would give a different number.
    return static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu;
}

juce::PluginDescription findVorda (juce::VST3PluginFormat& format, const juce::String& bundlePath)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, juce::File (bundlePath).getFullPathName());
    // The array deletes its descriptions on return, so the first one is handed back as a copy.
    return descriptions.isEmpty() ? juce::PluginDescription() : *descriptions[0];
}

std::unique_ptr<juce::AudioPluginInstance>
createPreparedInstance (juce::VST3PluginFormat& format, const juce::PluginDescription& description, juce::String& error)
{
    auto plugin = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return nullptr;

    plugin->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& parameterId)
{
    // The hosted ID is text, so the number is compared in its decimal form.
    const auto hostedId = juce::String (hostedParameterNumber (parameterId));
    for (auto* parameter : plugin.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == hostedId)
                return parameter;
    return nullptr;
}

bool setNormalisedValue (juce::AudioPluginInstance& plugin, const juce::String& parameterId, float normalisedValue)
{
    auto* parameter = findParameter (plugin, parameterId);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (normalisedValue);
    return true;
}

double playNoteAndMeasureLevel (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // A new instance without a patch is silent, yet a note in its first few hundred milliseconds
    // still sounds (a start-up transient); half a second lets that pass, so that only the values
    // set below can make the note heard.
    for (int block = 0; block < 50; ++block)
        render (plugin, buffer, midi);

    // Polyphonic keyboard, VCO1 a sawtooth, the filter open (the ranges are 0..1).
    if (!setNormalisedValue (plugin, "KeyboardVoiceMode", 0.0f) ||
        !setNormalisedValue (plugin, "voice1vco1mix", 0.0f) || !setNormalisedValue (plugin, "voice1vcfcutoff", 1.0f))
        return std::numeric_limits<double>::quiet_NaN();

    double sumOfSquares = 0.0;
    int samples = 0;

    for (int block = 0; block < 100; ++block)
    {
        midi.clear();
        // The new parameter values get four blocks, about 43 ms, before the note starts. No
        // note-off follows, so the key stays held to the end.
        if (block == 4)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, static_cast<juce::uint8> (110)), 0);

        render (plugin, buffer, midi);

        // Measuring starts at block 11, seven blocks (about 75 ms) after the note-on, which leaves
        // 89 × 512 = 45568 samples to average.
        if (block > 10)
            for (int i = 0; i < blockSize; ++i)
            {
                const double sample = buffer.getSample (0, i);
                if (!std::isfinite (sample))
                    return std::numeric_limits<double>::quiet_NaN();
                sumOfSquares += sample * sample;
                ++samples;
            }
    }

    return std::sqrt (sumOfSquares / samples);
}
} // namespace vorda::plugincheck
