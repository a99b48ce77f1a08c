// The plug-in state chunk the host keeps with its project, and the chunks of the earlier versions.
// A chunk is read whole or not at all: whatever is damaged, foreign or incomplete leaves the sound,
// the current patch and the module locks as they were. Host thread; the patch manager's load lock
// keeps a browser load on the message thread from interleaving with a save or a restore.
#include "patches/ModuleLockTree.h"
#include "processor/VordaAudioProcessor.h"

#include "engine/ParameterStateSync.h"
#include "patches/FolderScheme.h"
#include "patches/LegacyPresetConversion.h"
#include "patches/PatchFileName.h"
#include "patches/PatchParameterAccess.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/QuickSlots.h"
#include "patches/XmlDepthCheck.h"

#include <vector>

namespace
{
const juce::Identifier stateRoot{"STATE"};
const juce::Identifier& lockTreeType = ModuleLockTree::type;
const juce::Identifier& lockChild = ModuleLockTree::module;
const juce::Identifier& lockId = ModuleLockTree::number;
const juce::Identifier& lockProperty = ModuleLockTree::locked;
const juce::Identifier midiMappingsType{"MidiCCMappings"};
const juce::Identifier midiMappingType{"Mapping"};
const juce::Identifier mappingParameter{"ParameterID"};
const juce::Identifier mappingController{"CCNumber"};

// The framework's binary XML block: "VC2!", the text's length (32-bit little-endian), the text, a
// zero byte.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr std::size_t binaryXmlHeaderSize = 8;

// The chunk's XML, when it is one the framework's writer made: the magic, and a length that is
// positive and lies inside the chunk. A length pointing past the end means the chunk was cut.
std::unique_ptr<juce::XmlElement> readBinaryXml (const juce::uint8* bytes, std::size_t size)
{
    if (size <= binaryXmlHeaderSize || juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return nullptr;

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0 || static_cast<std::size_t> (length) > size - binaryXmlHeaderSize)
        return nullptr;

    // The chunk holds a patch, whose file is never larger than a data file, on one line and eight
    // locks beside it: anything larger is not one of ours.
    if (length > largestDataFileBytes)
        return nullptr;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + binaryXmlHeaderSize), length);
    auto xml = parseXmlWithinDepth (text);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (stateRoot.toString()))
        return nullptr;
    return xml;
}

// The eight module locks of a restored lock tree, or an invalid tree when it does not give all
// eight: then the instance keeps its own.
juce::ValueTree readLockTree (const juce::ValueTree& stored)
{
    if (!stored.hasType (lockTreeType))
        return {};

    juce::ValueTree locks (lockTreeType);
    for (int n = 1; n <= VordaAudioProcessor::numVoiceModules; ++n)
    {
        juce::ValueTree found;
        for (const auto& child : stored)
        {
            const auto id = PatchParameterAccess::numberFromValue (child[lockId]);
            if (child.hasType (lockChild) && id.has_value() && *id == n)
            {
                found = child;
                break;
            }
        }

        const auto lock = PatchParameterAccess::numberFromValue (found[lockProperty]);
        if (!lock.has_value())
            return {};

        juce::ValueTree voice (lockChild);
        voice.setProperty (lockId, juce::String (n), nullptr);
        voice.setProperty (lockProperty, *lock != 0.0 ? 1 : 0, nullptr);
        locks.appendChild (voice, nullptr);
    }
    return locks;
}

// The XML text behind the pairs of a 39684-byte chunk: one character per byte, zero bytes (the
// filling behind the text) skipped, bytes above 127 read as Latin-1 so the rest still parses.
juce::String readLegacyTail (const juce::uint8* bytes, std::size_t begin, std::size_t end)
{
    // Gathered first and made text once: the framework's string measures all it holds at every
    // character appended, which over the 34 KB of the tail is some 600 million bytes.
    std::vector<juce::juce_wchar> characters;
    characters.reserve (end - begin + 1);
    for (auto offset = begin; offset < end; ++offset)
        if (bytes[offset] != 0)
            characters.push_back (static_cast<juce::juce_wchar> (bytes[offset]));
    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}
} // namespace

//==============================================================================
void VordaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    saveGlobalData();

    juce::ValueTree state (stateRoot);
    {
        // The lock tree belongs to the message thread; the locks it holds are kept for this thread.
        const auto exclusive = patchManager->lockLoadsAndCaptures();
        state.appendChild (patchManager->getCurrentPatchTree(), nullptr);
        state.appendChild (moduleLocks.createTree(), nullptr);
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VordaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // In the standalone program only its holder restores a chunk, the one it saved itself.
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;
    restoreStateChunk (data, sizeInBytes);
}

bool VordaAudioProcessor::restoreStateChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto size = static_cast<std::size_t> (sizeInBytes);
    const auto exclusive = patchManager->lockLoadsAndCaptures();

    // A chunk of this version may happen to have an earlier chunk's size: its magic, length and
    // root decide first.
    if (const auto xml = readBinaryXml (bytes, size))
        return loadCurrentState (*xml);

    if (size != shortLegacyChunkSize && size != longLegacyChunkSize)
        return false;
    loadLegacyState (data, size);
    return true;
}

bool VordaAudioProcessor::loadCurrentState (const juce::XmlElement& xml)
{
    const auto state = juce::ValueTree::fromXml (xml);
    auto patch = state.getChildWithName (PatchIds::patch).createCopy();
    if (!patch.getChildWithName (PatchIds::parameterData).isValid())
        return false;
    limitMetadataProperties (patch);

    // A project saved before the instance had a current patch holds the values without metadata.
    if (!patch.getChildWithName (PatchIds::metadata).isValid())
        patch.addChild (createDefaultMetadata(), 0, nullptr);

    // Texts past what a patch may hold would be written into every later save: refused like a chunk
    // that does not read.
    if (checkPatchTexts (patch).failed())
        return false;

    stateLoading.store (true);
    // The patch goes in under the locks in force now, before the chunk's own locks are taken over.
    if (!patchManager->loadPatch (patch))
        return false;

    restoreGroupSwitches (patch.getChildWithName (PatchIds::parameterData));
    restoreGlobalTune (patch.getChildWithName (PatchIds::parameterData));

    if (const auto locks = readLockTree (state.getChildWithName (lockTreeType)); locks.isValid())
        setPerInstanceState (locks);
    startHistoryAtCurrentState();
    return true;
}

// The groups' solo, mute and lock switches are no part of a patch, but a project keeps them as the
// host left them. Each is set without setting its group's modules again: the patch and the lock
// tree brought those back, some perhaps changed one by one after the switch.
void VordaAudioProcessor::restoreGroupSwitches (const juce::ValueTree& parameterData)
{
    const EngineParameter switches[2][3] = {{lowerModuleSolo, lowerModuleMute, lowerModuleLock},
                                            {upperModuleSolo, upperModuleMute, upperModuleLock}};

    for (std::size_t group = 0; group < 2; ++group)
        for (std::size_t setting = 0; setting < 3; ++setting)
        {
            auto* parameter = hostParameterOf (switches[group][setting]);
            if (parameter == nullptr)
                continue;

            const auto stored = parameterData.getChildWithProperty (PatchIds::id, parameter->getParameterID());
            const auto number = PatchParameterAccess::numberFromValue (stored[PatchIds::value]);
            if (!number.has_value())
                continue;

            const float normalised = PatchParameterAccess::plainToNormalised (*parameter, static_cast<float> (*number));
            restoredGroupSettings[group][setting].store (parameter->convertFrom0to1 (normalised));
            PatchParameterAccess::setNormalisedNotifying (*parameter, normalised);
        }
}

// A patch never changes the global tuning, but a project of this version keeps it as the host left
// it. A chunk without it leaves what the patch load gave (the default).
void VordaAudioProcessor::restoreGlobalTune (const juce::ValueTree& parameterData)
{
    auto* tune =
        parameterState.getParameter (PatchParameterAccess::idOf (PatchParameterAccess::SpecialParameter::globalTune));
    if (tune == nullptr)
        return;

    const auto stored = parameterData.getChildWithProperty (PatchIds::id, tune->getParameterID());
    if (const auto number = PatchParameterAccess::numberFromValue (stored[PatchIds::value]))
        PatchParameterAccess::setNormalisedNotifying (
            *tune, PatchParameterAccess::plainToNormalised (*tune, static_cast<float> (*number)));
}

// The earlier versions' chunks: 694 numbered values (5556 bytes), or 704 followed by the XML text
// of their parameter state (39684 bytes), of which the controller mappings and the patch name are
// taken. The values go over the defaults, so a parameter those versions lacked starts fresh.
void VordaAudioProcessor::loadLegacyState (const void* data, std::size_t size)
{
    ParameterIdTable table (parameterState);
    const auto converted = convertLegacyStateBlock (table, data, size);
    if (!converted.isValid())
        return;

    auto patch = createDefaultValuesPatch (getPatchManager());
    mergeSavedParamsInto (patch.getChildWithName (PatchIds::parameterData), converted);

    if (size == longLegacyChunkSize && table.readPosition.has_value())
    {
        const auto text = readLegacyTail (static_cast<const juce::uint8*> (data), *table.readPosition, size);
        if (const auto xml = parseXmlWithinDepth (text))
        {
            const auto tail = juce::ValueTree::fromXml (*xml);

            if (const auto mappings = tail.getChildWithName (midiMappingsType); mappings.isValid())
                takeLegacyControllerMappings (mappings);

            const auto patchName = tail.getChildWithName (QuickSlots::tree)
                                       .getChildWithName (QuickSlots::patch)[QuickSlots::name]
                                       .toString();
            if (checkPatchName (patchName).wasOk())
                patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, patchName, nullptr);
        }
    }

    // Those versions' tuning values were never read back: they stay out, as they always did.
    stateLoading.store (true);
    if (patchManager->loadPatch (patch))
        startHistoryAtCurrentState();
}

// A restored project is where the musician's history begins, as a new instance's start-up patch
// is: nothing from before it may be undone (the sound it replaced, and a tuning no patch holds,
// could never be had back). The parameter state copies the restored values into its tree, and so
// into the history, only on its own timer: they go in first, then the history is emptied, on the
// message thread after the restore's own tree edits.
void VordaAudioProcessor::startHistoryAtCurrentState()
{
    messageThreadWork.run (
        [this]
        {
            ParameterStateSync::writePendingValuesToTree (parameterState);
            undoManager.clearUndoHistory();
        });
}

void VordaAudioProcessor::takeLegacyControllerMappings (const juce::ValueTree& mappings)
{
    // Only assignments of parameters this version has, to controllers MIDI has (or none): the tree
    // is written to "midicc.xml" at the next assignment.
    juce::ValueTree accepted (midiMappingsType);
    for (const auto& mapping : mappings)
    {
        const auto parameterId = mapping[mappingParameter].toString();
        const auto controller = PatchParameterAccess::numberFromValue (mapping[mappingController]);
        if (!mapping.hasType (midiMappingType) || parameterState.getParameter (parameterId) == nullptr ||
            !controller.has_value() || *controller < -1.0 || *controller > 127.0)
            continue;

        juce::ValueTree copy (midiMappingType);
        copy.setProperty (mappingParameter, parameterId, nullptr);
        copy.setProperty (mappingController, static_cast<int> (*controller), nullptr);
        accepted.appendChild (copy, nullptr);
    }

    // The parameter tree is the message thread's: from a host's thread the mappings go in there.
    messageThreadWork.run (
        [this, accepted]
        {
            auto stored = parameterState.state.getChildWithName (midiMappingsType);
            if (stored.isValid())
                stored.copyPropertiesAndChildrenFrom (accepted, nullptr);
            midiCCHandler->rebuildMappings();
        });
}
