// Loads the built VST3 plug-in the way a host does (JUCE's VST3 hosting), checks what it
// publishes, plays a note through it and measures that it sounds. Exit code 0 on success.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "VST3 host check failed: " << message << std::endl;
    return 1;
}

void setPlainValue (juce::AudioPluginInstance& plugin, const juce::String& id, float plainValue)
{
    for (auto* parameter : plugin.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == id)
            {
                // Hosted parameters are normalised; the ranges are those of the layout.
                parameter->setValueNotifyingHost (plainValue);
                return;
            }
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
        return fail ("usage: vorda_vst3_host_check <path to Vorda.vst3>");

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, juce::File (juce::String (argv[1])).getFullPathName());

    if (descriptions.isEmpty())
        return fail ("no plug-in found in " + juce::String (argv[1]));

    const auto& description = *descriptions[0];
    if (description.name != "Vorda" || description.manufacturerName != "Tavrin" || !description.isInstrument)
        return fail ("unexpected description: " + description.name + " by " + description.manufacturerName);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    juce::String error;
    auto plugin = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail ("could not create an instance: " + error);

    // The instrument's own parameters; the wrapper adds its bypass and, so that VST3 hosts can
    // deliver MIDI controllers, hidden parameters standing for them ("MIDI CC ...").
    int published = 0;
    for (auto* parameter : plugin->getParameters())
    {
        const auto name = parameter->getName (64);
        if (!name.startsWith ("MIDI CC ") && !name.equalsIgnoreCase ("Bypass"))
            ++published;
    }

    std::cout << "instrument parameters published: " << published << " of " << plugin->getParameters().size()
              << std::endl;
    if (published != 753)
        return fail ("expected 753 instrument parameters, found " + juce::String (published));

    plugin->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    // A new instance without a patch is silent; give module 1 an audible oscillator mix and an
    // open filter (normalised values), polyphonic keyboard.
    setPlainValue (*plugin, "voice1vco1mix", 0.0f);
    setPlainValue (*plugin, "voice1vcfcutoff", 1.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double sumOfSquares = 0.0;
    int samples = 0;

    for (int block = 0; block < 100; ++block)
    {
        midi.clear();
        if (block == 4)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, static_cast<juce::uint8> (110)), 0);

        buffer.clear();
        plugin->processBlock (buffer, midi);

        if (block > 10)
            for (int i = 0; i < blockSize; ++i)
            {
                const double sample = buffer.getSample (0, i);
                if (!std::isfinite (sample))
                    return fail ("non-finite output");
                sumOfSquares += sample * sample;
                ++samples;
            }
    }

    const double level = std::sqrt (sumOfSquares / samples);
    std::cout << "note level (RMS): " << level << std::endl;
    plugin->releaseResources();

    if (level < 1.0e-3)
        return fail ("the note did not sound");

    std::cout << "VST3 host check passed" << std::endl;
    return 0;
}
