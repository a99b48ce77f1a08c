#include "processor/MidiCCHandler.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterCatalogue.h"
#include "engine/ParameterIdTables.h"
#include "patches/DataFileTexts.h"
#include "patches/FolderScheme.h"

#include <algorithm>
#include <thread>

namespace
{
const juce::Identifier mappingsType{"MidiCCMappings"};
const juce::Identifier mappingType{"Mapping"};
const juce::Identifier parameterIdProperty{"ParameterID"};
const juce::Identifier controllerProperty{"CCNumber"};

constexpr int noController = -1;

bool isControllerNumber (int number)
{
    return number >= 0 && number < MidiCCHandler::numberOfControllers;
}

juce::File mappingFile()
{
    const auto path = getMidiMappingFile();
    return path.isEmpty() ? juce::File() : juce::File (path);
}

juce::ValueTree makeMapping (const juce::String& parameterID)
{
    juce::ValueTree mapping (mappingType);
    mapping.setProperty (parameterIdProperty, parameterID, nullptr);
    mapping.setProperty (controllerProperty, noController, nullptr);
    return mapping;
}

void appendDefaultMappings (juce::ValueTree& mappings)
{
    for (int module = 1; module <= MidiCCHandler::numberOfModules; ++module)
        for (const char* baseId : ParameterIdTables::voiceParameterTable)
            mappings.appendChild (makeMapping (ModuleParameterId::compose (module, baseId)), nullptr);

    for (const char* parameterID : ParameterIdTables::midiDefaultParameterTable)
        mappings.appendChild (makeMapping (parameterID), nullptr);
}

// Mappings under a root of any name are taken (a hand-edited file may name it differently), but a
// well-formed file of something else is no mapping file: used, it would be written over at the end.
bool holdsMappings (const juce::ValueTree& tree)
{
    if (tree.hasType (mappingsType))
        return true;

    for (const auto& child : tree)
        if (!child.hasType (mappingType))
            return false;
    return true;
}

// Our files hold one "Mapping" of two attributes for each of the 609 parameters that can be
// learned. The tree joins the parameter state, which every state request writes out whole, and is
// searched at every assignment; a hand-edited file may hold a few more, but a file of thousands of
// mappings or of mappings with many attributes is not ours.
constexpr int mostMappings = 4096;
constexpr int mostMappingAttributes = 16;

bool isWithinMappingBounds (const juce::XmlElement& root)
{
    if (root.getNumAttributes() > mostMappingAttributes)
        return false;

    int mappings = 0;
    for (auto* mapping : root.getChildIterator())
        if (++mappings > mostMappings || mapping->getNumAttributes() > mostMappingAttributes ||
            mapping->getFirstChildElement() != nullptr)
            return false;
    return true;
}

// What the mappings hold is written back whenever an assignment changes, and with it the controller
// numbers an instance assigns: a mapping of megabytes of characters the writer spells as
// references would make a file the next start refuses. No text of it is longer than a path; written
// back with a controller in every mapping, the file takes at most 2 MB (half the data files' cap;
// ours take 30 KB, and 4,096 mappings of IDs of 64 bytes, every character a reference, 1.8 MB) and
// passes the checked parse.
constexpr DataFileTexts::XmlBounds mappingTextBounds{DataFileTexts::longestPathBytes, 2 * 1024 * 1024};

// A copy of the mapping tree with the most an instance writes into it: a controller, of the widest
// number, in every mapping.
juce::ValueTree withAControllerInEveryMapping (const juce::ValueTree& mappings)
{
    auto copy = mappings.createCopy();
    for (auto mapping : copy)
        mapping.setProperty (controllerProperty, MidiCCHandler::numberOfControllers - 1, nullptr);
    return copy;
}

struct MappingFileContent
{
    juce::ValueTree mappings;
    juce::String whyUnreadable;
};

// The file's mapping tree, or an invalid tree and why when it is no regular file, is too large, does
// not parse, holds something other than mappings or more than our files hold.
MappingFileContent readMappingFile (const juce::File& file)
{
    auto xml = readXmlFile (file);
    if (xml == nullptr || !isWithinMappingBounds (*xml))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    if (!holdsMappings (tree))
        return {};

    if (const auto bounds =
            DataFileTexts::checkXmlWriteBack (tree, withAControllerInEveryMapping (tree), {}, mappingTextBounds);
        bounds.failed())
        return {{}, bounds.getErrorMessage()};

    return {tree, {}};
}

} // namespace

MidiCCHandler::MidiCCHandler (juce::AudioProcessorValueTreeState& state) : parameterState (state)
{
    // Every assignment names a different host parameter, so this many targets always fit.
    const auto parameterCount = static_cast<std::size_t> (state.processor.getParameters().size());
    for (auto& table : tables)
        table.targets.resize (parameterCount);

    if (auto* editModeParameter =
            state.getParameter (ParameterCatalogue::hostOnlyRows[ParameterCatalogue::editMode].id))
    {
        editModeListener.attachToParameter (editModeParameter);
        editMode = static_cast<int> (editModeListener.getValue());
        editModeListener.callback = [this] { editMode = static_cast<int> (editModeListener.getValue()); };
    }
    else
    {
        jassertfalse; // the layout always has the edit mode's parameter
    }
}

MidiCCHandler::~MidiCCHandler()
{
    stopTimer();

    // Another instance may have written its own assignments meanwhile: only a change of ours, or a
    // missing file, is worth writing over them.
    if (mappingsChangedSinceWrite || !mappingFile().existsAsFile())
        writeMappingFile();
}

void MidiCCHandler::initialiseMappings (juce::AudioProcessorValueTreeState& state)
{
    jassert (&state == &parameterState);

    const auto file = mappingFile();
    if (file != juce::File() && file.exists() && !file.isDirectory())
    {
        const auto content = readMappingFile (file);
        if (content.mappings.isValid())
        {
            auto mappings = state.state.getOrCreateChildWithName (mappingsType, nullptr);
            mappings.copyPropertiesAndChildrenFrom (content.mappings, nullptr);
            rebuildMappings();
            return;
        }

        keepFileAsideAndLog (file, "MIDI controller mappings", "mappings", content.whyUnreadable);
    }

    auto mappings = state.state.getOrCreateChildWithName (mappingsType, nullptr);
    mappings.removeAllProperties (nullptr);
    mappings.removeAllChildren (nullptr);
    appendDefaultMappings (mappings);
    rebuildMappings();
}

int MidiCCHandler::setLearnActive (bool shouldLearn)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shouldLearn)
    {
        learnQueue.popAll (drainBuffer.data()); // stale controllers from an earlier session
        learnActive.store (true, std::memory_order_release);
        startTimer (1);
        return 0;
    }

    learnActive.store (false, std::memory_order_release);
    stopTimer();
    return learnQueue.popAll (drainBuffer.data());
}

void MidiCCHandler::setLearnTarget (juce::RangedAudioParameter* parameter, MidiLearnControl* control)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* previous = learnTargetControl.get())
        previous->setLearnHighlight (false);

    learnTargetParameter = parameter;
    learnTargetControl = control;

    if (control != nullptr)
        control->setLearnHighlight (true);
}

MidiLearnControl* MidiCCHandler::getLearnTargetControl() const noexcept
{
    return learnTargetControl.get();
}

void MidiCCHandler::timerCallback()
{
    const int count = learnQueue.popAll (drainBuffer.data());
    if (count == 0)
        return;

    const juce::ScopedLock lock (controllerMapWriteLock);

    // Several controllers moved within one tick are learned in turn, so the last one wins.
    bool changed = false;
    for (int i = 0; i < count; ++i)
        changed = learnWithoutSaving (drainBuffer[(std::size_t)i]) || changed;

    if (changed)
    {
        publishControllerMap();
        saveIfChanged();
    }
}

void MidiCCHandler::learnController (int controllerNumber)
{
    const juce::ScopedLock lock (controllerMapWriteLock);

    if (learnWithoutSaving (controllerNumber))
    {
        publishControllerMap();
        saveIfChanged();
    }
}

bool MidiCCHandler::learnWithoutSaving (int controllerNumber)
{
    if (learnTargetParameter == nullptr || !isControllerNumber (controllerNumber))
        return false;

    const auto targetId = learnTargetParameter->getParameterID();

    // Group edit drives all eight modules' copy of a module parameter; anything else, the target alone.
    juce::StringArray parameterIds;
    const auto moduleTarget = ModuleParameterId::parse (targetId, numberOfModules);
    if (editMode == 0 && moduleTarget.has_value())
    {
        for (int module = 1; module <= numberOfModules; ++module)
            parameterIds.add (moduleTarget->withModule (module).toString());
    }
    else
    {
        parameterIds.add (targetId);
    }

    // A knob turned while learning sends the same controller many times; only the first one changes anything.
    const bool alreadyAssigned =
        std::all_of (parameterIds.begin(), parameterIds.end(),
                     [this, controllerNumber] (const juce::String& id)
                     {
                         const auto found = controllerMap.find (id);
                         return found != controllerMap.end() && found->second.controllerNumber == controllerNumber;
                     });
    if (alreadyAssigned)
        return false;

    bool changed = removeAssignment (targetId);

    for (const auto& id : parameterIds)
        if (auto* parameter = parameterState.getParameter (id))
            changed = storeAssignment (id, {controllerNumber, parameter}) || changed;

    return changed;
}

void MidiCCHandler::assignController (const juce::String& parameterID, Assignment assignment)
{
    const juce::ScopedLock lock (controllerMapWriteLock);

    if (storeAssignment (parameterID, assignment))
    {
        publishControllerMap();
        saveIfChanged();
    }
}

bool MidiCCHandler::storeAssignment (const juce::String& parameterID, Assignment assignment)
{
    // Only the state's own parameter under its own ID: the audio thread's table holds one slot per parameter.
    if (!isControllerNumber (assignment.controllerNumber) || assignment.parameter == nullptr ||
        parameterState.getParameter (parameterID) != assignment.parameter)
    {
        jassertfalse;
        return false;
    }

    auto& stored = controllerMap[parameterID];
    bool changed = stored.controllerNumber != assignment.controllerNumber || stored.parameter != assignment.parameter;
    stored = assignment;

    // A parameter without a "Mapping" child keeps its assignment only until the next rebuild.
    if (auto mapping = findMapping (parameterID); mapping.isValid())
    {
        if (!mapping.hasProperty (controllerProperty) ||
            static_cast<int> (mapping[controllerProperty]) != assignment.controllerNumber)
        {
            mapping.setProperty (controllerProperty, assignment.controllerNumber, nullptr);
            changed = true;
        }
    }

    mappingsChangedSinceWrite = mappingsChangedSinceWrite || changed;
    return changed;
}

bool MidiCCHandler::removeAssignment (const juce::String& parameterID)
{
    const auto found = controllerMap.find (parameterID);
    if (found == controllerMap.end())
        return false;

    controllerMap.erase (found);

    if (auto mapping = findMapping (parameterID); mapping.isValid())
        mapping.setProperty (controllerProperty, noController, nullptr);

    mappingsChangedSinceWrite = true;
    return true;
}

juce::ValueTree MidiCCHandler::getMappingTree() const
{
    return parameterState.state.getChildWithName (mappingsType);
}

juce::ValueTree MidiCCHandler::findMapping (const juce::String& parameterID) const
{
    return getMappingTree().getChildWithProperty (parameterIdProperty, parameterID);
}

int MidiCCHandler::getControllerNumber (const juce::String& parameterID) const
{
    const juce::ScopedLock lock (controllerMapWriteLock);

    const auto found = controllerMap.find (parameterID);
    return found == controllerMap.end() ? noController : found->second.controllerNumber;
}

void MidiCCHandler::rebuildMappings()
{
    const juce::ScopedLock lock (controllerMapWriteLock);

    controllerMap.clear();

    for (const auto& mapping : getMappingTree())
    {
        // A mapping without a controller number reads as controller 0; numbers outside MIDI's are dropped.
        const int controllerNumber = mapping.getProperty (controllerProperty, 0);
        if (controllerNumber == noController || !isControllerNumber (controllerNumber))
            continue;

        // Of two mappings with the same ID the first counts.
        const auto parameterID = mapping[parameterIdProperty].toString();
        if (auto* parameter = parameterState.getParameter (parameterID))
            controllerMap.emplace (parameterID, Assignment{controllerNumber, parameter});
    }

    publishControllerMap();
}

void MidiCCHandler::clearAllMappings()
{
    const juce::ScopedLock lock (controllerMapWriteLock);

    bool changed = !controllerMap.empty();
    controllerMap.clear();

    for (auto mapping : getMappingTree())
    {
        if (static_cast<int> (mapping.getProperty (controllerProperty, 0)) != noController)
        {
            mapping.setProperty (controllerProperty, noController, nullptr);
            changed = true;
        }
    }

    if (changed)
    {
        mappingsChangedSinceWrite = true;
        publishControllerMap();
    }
}

void MidiCCHandler::clearMapping (const MidiLearnControl& control)
{
    const auto parameterID = control.getLearnParameterID();
    if (parameterID.isEmpty())
        return;

    const juce::ScopedLock lock (controllerMapWriteLock);

    if (removeAssignment (parameterID))
        publishControllerMap();
}

bool MidiCCHandler::writeMappingFile()
{
    const auto mappings = getMappingTree();
    if (!mappings.isValid())
        return false;

    const auto xml = mappings.createXml();
    if (xml == nullptr)
        return false;

    // The framework's default text form: XML header, line width 60, CR LF line ends.
    const bool written = writeFileAtomically (mappingFile(),
                                              [&xml] (juce::OutputStream& output)
                                              {
                                                  xml->writeTo (output);
                                                  return true;
                                              });
    if (written)
        mappingsChangedSinceWrite = false;

    return written;
}

void MidiCCHandler::saveIfChanged()
{
    if (mappingsChangedSinceWrite)
        writeMappingFile();
}

ControllerTarget MidiCCHandler::resolveTarget (const juce::String& parameterID,
                                               juce::RangedAudioParameter* parameter) const
{
    ControllerTarget target;
    target.parameter = parameter;

    if (const auto* slot = ParameterCatalogue::findHostSlot (parameterID))
        target.cubicResponse = slot->row->cubicControllerResponse;

    if (const auto moduleParameter = ModuleParameterId::parse (parameterID, numberOfModules))
    {
        target.moduleNumber = moduleParameter->getModuleNumber();
        target.groupParameter = parameterState.getParameter (moduleParameter->withModule (1).toString());
    }

    return target;
}

void MidiCCHandler::publishControllerMap()
{
    const int next = 1 - publishedTable.load (std::memory_order_seq_cst);

    // The audio thread holds a copy only while it handles one controller message.
    while (tableInUse.load (std::memory_order_seq_cst) == next)
        std::this_thread::yield();

    auto& table = tables[(std::size_t)next];
    table.firstTarget.fill (0);

    // Counting sort by controller keeps each controller's targets in the map's (ID) order.
    for (const auto& entry : controllerMap)
        ++table.firstTarget[(std::size_t)entry.second.controllerNumber + 1];

    for (std::size_t controller = 0; controller < numberOfControllers; ++controller)
        table.firstTarget[controller + 1] += table.firstTarget[controller];

    jassert (static_cast<std::size_t> (table.firstTarget.back()) <= table.targets.size());

    std::array<int, numberOfControllers> nextSlot{};
    std::copy (table.firstTarget.begin(), table.firstTarget.end() - 1, nextSlot.begin());

    for (const auto& [parameterID, assignment] : controllerMap)
        table.targets[(std::size_t)nextSlot[(std::size_t)assignment.controllerNumber]++] =
            resolveTarget (parameterID, assignment.parameter);

    publishedTable.store (next, std::memory_order_seq_cst);
}

// Audio thread. Marks the published copy as in use; when a swap slipped in between reading the index
// and marking it, follows the swap, so the copy being rewritten is never read.
int MidiCCHandler::beginReading() const noexcept
{
    int index = publishedTable.load (std::memory_order_seq_cst);

    for (;;)
    {
        tableInUse.store (index, std::memory_order_seq_cst);
        const int current = publishedTable.load (std::memory_order_seq_cst);
        if (current == index)
            return index;
        index = current;
    }
}

// Audio thread.
void MidiCCHandler::endReading() const noexcept
{
    tableInUse.store (-1, std::memory_order_release);
}

// Audio thread.
void MidiCCHandler::pushLearnController (int controllerNumber) noexcept
{
    if (isControllerNumber (controllerNumber))
        learnQueue.push (controllerNumber);
}

// Audio thread.
void MidiCCHandler::handleController (int channel, int controllerNumber, int value, int currentEditMode,
                                      const std::array<int, numberOfModules>& moduleChannels) noexcept
{
    const float position = static_cast<float> (juce::jlimit (0, 127, value)) / 127.0f;

    visitControllerTargets (controllerNumber,
                            [&] (const ControllerTarget& target)
                            {
                                const float normalised =
                                    target.cubicResponse ? position * position * position : position;

                                if (target.moduleNumber == 0)
                                    target.parameter->setValueNotifyingHost (normalised);
                                else if (currentEditMode == 1)
                                {
                                    if (channel == moduleChannels[(std::size_t)target.moduleNumber - 1])
                                        target.parameter->setValueNotifyingHost (normalised);
                                }
                                else if (target.groupParameter != nullptr)
                                    target.groupParameter->setValueNotifyingHost (normalised);
                            });
}
