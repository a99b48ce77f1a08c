// The processor's module, sequencer, reverb and patch file operations: the editor's choosers and
// the reverb panel call them on the message thread, the values reach the engine through the host
// parameters. Each says why when it changes nothing.
#include "processor/VordaAudioProcessor.h"

#include "patches/PresetFiles.h"
#include "patches/ReverbPresets.h"

juce::Result VordaAudioProcessor::loadKvoPreset (const juce::File& file, int moduleNumber)
{
    const auto outcome = PresetFiles::loadModulePreset (parameterState, file, moduleNumber);
    if (outcome.result.wasOk() && outcome.readAsText)
        lastKvoPresetFolder = file.getParentDirectory().getFullPathName();
    return outcome.result;
}

juce::Result VordaAudioProcessor::saveKvoPreset (const juce::File& file, int moduleNumber)
{
    // Link groups may have moved the module without telling the parameter state.
    resyncModuleParameters (moduleNumber);
    return PresetFiles::saveModulePreset (parameterState, file, moduleNumber);
}

juce::Result VordaAudioProcessor::loadSequencerPreset (const juce::File& file)
{
    const auto outcome = PresetFiles::loadSequencerPreset (parameterState, file);
    if (outcome.result.wasOk() && outcome.readAsText)
        lastSequencerPresetFolder = file.getParentDirectory().getFullPathName();
    return outcome.result;
}

juce::Result VordaAudioProcessor::saveSequencerPreset (const juce::File& file)
{
    return PresetFiles::saveSequencerPreset (parameterState, file);
}

juce::Result VordaAudioProcessor::loadReverbPreset (int index)
{
    return ReverbPresets::loadPreset (parameterState, index);
}

// The whole-state file loader comes with the conversion of older presets.
juce::Result VordaAudioProcessor::loadPatchFromPath (const juce::File&)
{
    return juce::Result::fail ("Patch files are not available in this version.");
}
