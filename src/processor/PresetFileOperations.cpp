// The processor's module, sequencer, reverb and patch file operations: the editor's choosers and
// the reverb panel call them on the message thread, the values reach the engine through the host
// parameters. Each says why when it changes nothing.
#include "processor/VordaAudioProcessor.h"

#include "patches/FolderScheme.h"
#include "patches/LegacyPresetConversion.h"
#include "patches/MessageNames.h"
#include "patches/PatchFileName.h"
#include "patches/PatchParameterAccess.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/PresetFiles.h"
#include "patches/QuickSlots.h"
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
    return holdKvoPreset (moduleNumber) (file);
}

PresetFiles::PresetWriter VordaAudioProcessor::holdKvoPreset (int moduleNumber)
{
    // Link groups may have moved the module without telling the parameter state.
    resyncModuleParameters (moduleNumber);
    return PresetFiles::holdModulePreset (parameterState, moduleNumber);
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
    return holdSequencerPreset() (file);
}

PresetFiles::PresetWriter VordaAudioProcessor::holdSequencerPreset()
{
    return PresetFiles::holdSequencerPreset (parameterState);
}

juce::Result VordaAudioProcessor::loadReverbPreset (int index)
{
    return ReverbPresets::loadPreset (parameterState, index);
}

namespace
{
// The extension exactly as written: from the last "." of the file name. ".XML" is not ".xml".
juce::String extensionAsWritten (const juce::File& file)
{
    const auto fileName = file.getFileName();
    const int dot = fileName.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : fileName.substring (dot);
}

// A parameter state file of the versions before patches ("savedParams", the tag in any case).
juce::ValueTree readParameterStateFile (const juce::File& file, const juce::Identifier& stateType)
{
    const auto xml = readXmlFile (file);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return {};
    return juce::ValueTree::fromXml (*xml);
}
} // namespace

// Whole-state files: what the versions before patches saved, the parameter state as XML or an
// ".aupreset". They become a patch over the defaults, so a parameter they lack starts fresh.
juce::Result VordaAudioProcessor::loadPatchFromPath (const juce::File& file)
{
    const auto extension = extensionAsWritten (file);
    juce::ValueTree converted;

    if (extension == ".xml")
        converted = readParameterStateFile (file, parameterState.state.getType());
    else if (extension == ".aupreset")
        converted = convertAupresetFile (getPatchManager().getParameterIdTable(), file, LegacyConversionForm::complete);
    else
        return juce::Result::fail (MessageNames::quoted (file.getFileName()) + " is not a patch file.");

    if (!converted.isValid())
        return juce::Result::fail (MessageNames::quoted (file.getFileName()) +
                                   " holds no sound this version can read.");

    const auto patchName = file.getFileNameWithoutExtension();
    if (const auto check = checkPatchName (patchName); check.failed())
        return check;

    auto patch = createDefaultValuesPatch (getPatchManager());
    patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, patchName, nullptr);
    mergeSavedParamsInto (patch.getChildWithName (PatchIds::parameterData), converted);
    if (const auto texts = checkPatchTexts (patch); texts.failed())
        return texts;

    stateLoading.store (true);
    if (!patchManager->loadPatch (patch))
        return juce::Result::fail (MessageNames::quoted (file.getFileName()) + " could not be loaded.");

    // Recorded where the quick-slot tree keeps the current patch; a tree that never had one gets it,
    // or the file would never be recorded at all.
    auto slots = parameterState.state.getChildWithName (QuickSlots::tree);
    if (slots.isValid())
    {
        auto current = slots.getOrCreateChildWithName (QuickSlots::patch, nullptr);
        current.setProperty (QuickSlots::path, file.getFullPathName(), nullptr);
        current.setProperty (QuickSlots::name, patchName, nullptr);
    }

    // Those versions' files may hold the tempo at its minimum, which they read as "not set".
    if (tempoHostParameter != nullptr && tempoHostParameter->getValue() == 0.0f)
        PatchParameterAccess::setNormalisedNotifying (*tempoHostParameter, tempoHostParameter->convertTo0to1 (120.0f));

    return juce::Result::ok();
}
