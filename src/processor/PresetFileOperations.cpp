// The processor's module, sequencer, reverb and patch file operations. Their readers and writers
// are not built yet: each says so and leaves the parameters as they are.
#include "processor/VordaAudioProcessor.h"

namespace
{
juce::Result notAvailable (const juce::String& what)
{
    return juce::Result::fail (what + " are not available in this version.");
}
} // namespace

juce::Result VordaAudioProcessor::loadKvoPreset (const juce::File&, int)
{
    return notAvailable ("Module presets");
}

juce::Result VordaAudioProcessor::saveKvoPreset (const juce::File&, int)
{
    return notAvailable ("Module presets");
}

juce::Result VordaAudioProcessor::loadSequencerPreset (const juce::File&)
{
    return notAvailable ("Sequencer presets");
}

juce::Result VordaAudioProcessor::saveSequencerPreset (const juce::File&)
{
    return notAvailable ("Sequencer presets");
}

juce::Result VordaAudioProcessor::loadReverbPreset (int)
{
    return notAvailable ("Reverb presets");
}

juce::Result VordaAudioProcessor::loadPatchFromPath (const juce::File&)
{
    return notAvailable ("Patch files");
}
