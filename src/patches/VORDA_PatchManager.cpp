#include "patches/VORDA_PatchManager.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterIdTables.h"
#include "engine/ParameterStateSync.h"
#include "patches/FolderScheme.h"
#include "patches/LegacyPresetConversion.h"
#include "patches/LibraryBounds.h"
#include "patches/MessageNames.h"
#include "patches/PatchFileName.h"
#include "patches/PatchParameterAccess.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/PresetsRootMove.h"
#include "patches/QuickSlots.h"
#include "patches/SectionLockTree.h"

#include <algorithm>
#include <optional>

namespace
{
using PatchParameterAccess::SpecialParameter;

const juce::Identifier& sequencerLockState = SectionLockTree::sequencer;
const juce::Identifier& effectsLockState = SectionLockTree::effects;
const juce::Identifier& lockStateProperty = SectionLockTree::state;

constexpr int numberOfModules = 8;

juce::File fileFromAbsolutePath (const juce::String& path)
{
    return path.startsWithChar ('/') ? juce::File (path) : juce::File();
}

// A plain value from a patch: snapped to a legal value and clamped into the range.
void writePlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    PatchParameterAccess::setNormalisedNotifying (parameter,
                                                  PatchParameterAccess::plainToNormalised (parameter, plainValue));
}

template <std::size_t size>
void appendParameters (std::vector<juce::RangedAudioParameter*>& list, juce::AudioProcessorValueTreeState& state,
                       const std::array<const char*, size>& table, int moduleNumber = 0)
{
    for (const char* id : table)
    {
        if (ParameterIdTables::isDeactivated (id))
            continue;

        const auto hostId = moduleNumber > 0 ? ModuleParameterId::compose (moduleNumber, id) : juce::String (id);
        if (auto* parameter = state.getParameter (hostId))
            list.push_back (parameter);
    }
}
} // namespace

VORDA_PatchManager::VORDA_PatchManager (juce::AudioProcessorValueTreeState& state, const ModuleLockStates& locks,
                                        juce::ValueTree globalDataContent)
    : QVJuce_UniversalPatchManager (state, loadPresetDirectoryList (globalDataContent), getDefaultPresetDirectories(),
                                    fileFromAbsolutePath (::getGlobalDataFile()), getMetadataLibraryFile(),
                                    globalDataContent),
      parameterIdTable (state), moduleLocks (locks),
      isStandaloneApp ([] { return juce::JUCEApplicationBase::isStandaloneApp(); })
{
    applyFileWildcard();
    setAcceptFunction (isAcceptablePresetFile);
    resolveParameters();
    initialiseQuickSlots (PresetsRootMove::fromGlobalData (globalDataContent));

    for (const auto& child : state.state)
        followGroupLock (child);
    state.state.addListener (this);
}

VORDA_PatchManager::~VORDA_PatchManager()
{
    getParameterState().state.removeListener (this);

    // Several instances share the file: the one that ends last decides what it holds.
    const auto slots = getParameterState().state.getChildWithName (QuickSlots::tree);
    if (slots.isValid())
        QuickSlots::writeFile (slots, fileFromAbsolutePath (getQuickSlotsFile()));
}

void VORDA_PatchManager::resolveParameters()
{
    auto& state = getParameterState();

    for (int n = 1; n <= numberOfModules; ++n)
        appendParameters (lockedParameters.modules[static_cast<std::size_t> (n - 1)], state,
                          ParameterIdTables::voiceParameterTable, n);
    for (const auto& module : lockedParameters.modules)
        for (auto* parameter : module)
            if (const auto* held = state.getRawParameterValue (parameter->getParameterID()))
                moduleParameterStates.emplace_back (parameter, held);
    appendParameters (lockedParameters.sequencer, state, ParameterIdTables::sequencerParameterTable);
    appendParameters (lockedParameters.effects, state, ParameterIdTables::delayParameterTable);
    appendParameters (lockedParameters.effects, state, ParameterIdTables::reverbParameterTable);

    // By host index, which is each parameter's own index.
    for (auto* parameter : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        hostParameters.push_back (
            {ranged, ranged != nullptr && PatchParameterAccess::isLockSwitch (ranged->getParameterID())});
    }

    // By ID, as the parameter state orders its tree.
    for (const auto& host : hostParameters)
        if (host.parameter != nullptr && !PatchParameterAccess::isPlaceholder (host.parameter->getParameterID()))
            patchParameters.push_back ({host.parameter->getParameterID(), host.parameter});
    std::sort (patchParameters.begin(), patchParameters.end(),
               [] (const PatchParameter& a, const PatchParameter& b) { return a.id.compare (b.id) < 0; });

    auto find = [&state] (SpecialParameter which) { return state.getParameter (PatchParameterAccess::idOf (which)); };
    editMode = find (SpecialParameter::editMode);
    globalTune = find (SpecialParameter::globalTune);
    sequencerOn = find (SpecialParameter::sequencerOn);
    sequencerDawSync = find (SpecialParameter::sequencerDawSync);
}

//==============================================================================
void VORDA_PatchManager::initialiseQuickSlots (const PresetsRootMove& move)
{
    auto state = getParameterState().state;
    const auto file = fileFromAbsolutePath (getQuickSlotsFile());
    auto content = QuickSlots::readFile (file);

    // Something else in the file's place would be overwritten with the slots at the end of the
    // run, and a broken file would keep every slot edit from lasting: it goes aside, the defaults
    // stand in.
    if (content.unreadable)
        QuickSlots::keepUnreadableFileAside (file, content.whyUnreadable);

    if (content.slots.isValid())
    {
        // Each slot's file and the current patch's, where a backup restored into another home finds
        // them.
        move.applyToChildren (content.slots, QuickSlots::path);
        state.appendChild (content.slots, nullptr);
        return;
    }

    auto slots = state.getOrCreateChildWithName (QuickSlots::tree, nullptr);
    for (const auto& slot : QuickSlots::createDefaultTree())
        slots.appendChild (slot.createCopy(), nullptr);
}

//==============================================================================
bool VORDA_PatchManager::isModuleLocked (int moduleNumber) const
{
    return moduleLocks.isLocked (moduleNumber);
}

bool VORDA_PatchManager::isGroupLocked (const juce::Identifier& lockStateChild) const
{
    return lockStateChild == sequencerLockState ? sequencerLocked.load() : effectsLocked.load();
}

void VORDA_PatchManager::followGroupLock (const juce::ValueTree& lockState)
{
    if (lockState.hasType (sequencerLockState))
        sequencerLocked.store (static_cast<bool> (lockState[lockStateProperty]));
    else if (lockState.hasType (effectsLockState))
        effectsLocked.store (static_cast<bool> (lockState[lockStateProperty]));
}

void VORDA_PatchManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Every parameter the flush writes passes here too: the cheap test first.
    if (property == lockStateProperty && tree.getParent() == getParameterState().state)
        followGroupLock (tree);
}

void VORDA_PatchManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == getParameterState().state)
        followGroupLock (child);
}

VORDA_PatchManager::Snapshot VORDA_PatchManager::takeSnapshot (const std::vector<juce::RangedAudioParameter*>& list)
{
    // The parameter's own value: what the engine and the host have, also after a link group moved
    // it without a notification.
    Snapshot snapshot;
    snapshot.reserve (list.size());
    for (auto* parameter : list)
        snapshot.push_back ({parameter, parameter->getValue()});
    return snapshot;
}

void VORDA_PatchManager::restore (const Snapshot& snapshot)
{
    for (const auto& held : snapshot)
        PatchParameterAccess::setNormalisedNotifying (*held.parameter, held.normalisedValue);
}

std::vector<VORDA_PatchManager::Snapshot> VORDA_PatchManager::snapshotLockedSections() const
{
    std::vector<Snapshot> snapshots;
    for (int n = 1; n <= numberOfModules; ++n)
        if (isModuleLocked (n))
            snapshots.push_back (takeSnapshot (lockedParameters.modules[static_cast<std::size_t> (n - 1)]));
    if (isGroupLocked (sequencerLockState))
        snapshots.push_back (takeSnapshot (lockedParameters.sequencer));
    if (isGroupLocked (effectsLockState))
        snapshots.push_back (takeSnapshot (lockedParameters.effects));
    return snapshots;
}

bool VORDA_PatchManager::isNeverTakenFromPatch (const juce::RangedAudioParameter& parameter) const
{
    const auto index = static_cast<std::size_t> (parameter.getParameterIndex());
    return parameter.isMetaParameter() || &parameter == globalTune ||
           (index < hostParameters.size() && hostParameters[index].neverFromPatch);
}

bool VORDA_PatchManager::isSetByPatch (const juce::RangedAudioParameter& parameter) const
{
    if (isNeverTakenFromPatch (parameter))
        return false;
    const bool standalone = isStandaloneApp != nullptr && isStandaloneApp();
    return !standalone || (&parameter != sequencerOn && &parameter != sequencerDawSync);
}

bool VORDA_PatchManager::undo()
{
    return stepThroughHistory (false);
}

bool VORDA_PatchManager::redo()
{
    return stepThroughHistory (true);
}

bool VORDA_PatchManager::stepThroughHistory (bool forward)
{
    auto* history = getUndoManager();
    if (history == nullptr)
        return false;

    auto& state = getParameterState();
    ParameterStateSync::writePendingValuesToTree (state);
    const auto kept = snapshotLockedSections();
    const bool stepped = forward ? history->redo() : history->undo();

    // Put back outside the history: the step stays as it was recorded, for when the lock is off.
    for (const auto& snapshot : kept)
        restore (snapshot);
    ParameterStateSync::writePendingValuesOutsideHistory (state);
    return stepped;
}

void VORDA_PatchManager::applyPatchParameters (const juce::ValueTree& parameterData)
{
    if (isApplyHeldBackByUndo())
        return;

    auto& state = getParameterState();

    // Normal editing while the values go in, so no link group carries one module's value to the
    // others.
    if (editMode != nullptr)
        writePlain (*editMode, 1.0f);

    // Everything a lock keeps is read before the first value of the patch is written.
    const auto snapshots = snapshotLockedSections();

    const bool standalone = isStandaloneApp != nullptr && isStandaloneApp();
    const float sequencerOnBefore =
        standalone && sequencerOn != nullptr ? static_cast<float> (static_cast<int> (sequencerOn->getValue())) : 0.0f;

    // Which parameters the patch holds, and its values in its own order: each parameter once, with
    // the last value the patch gives it, however many entries name it.
    std::vector<bool> inPatch (hostParameters.size(), false);
    std::vector<std::optional<float>> plainValues (hostParameters.size());
    std::vector<std::size_t> valueOrder;
    valueOrder.reserve (hostParameters.size());
    std::optional<int> patchEditMode;

    for (const auto& child : parameterData)
    {
        auto* parameter = PatchParameterAccess::findHostParameter (state, child[PatchIds::id].toString());
        if (parameter == nullptr)
            continue;

        const auto index = static_cast<std::size_t> (parameter->getParameterIndex());
        if (index >= inPatch.size())
            continue;
        inPatch[index] = true;

        if (isNeverTakenFromPatch (*parameter))
            continue;

        const auto& stored = child[PatchIds::value];
        const auto number = PatchParameterAccess::numberFromValue (stored);

        if (parameter == editMode)
        {
            // An entry without a value asks for group editing; one whose value is no number is
            // not an entry.
            if (stored.isVoid())
                patchEditMode = 0;
            else if (number.has_value())
                patchEditMode = static_cast<int> (juce::jlimit (-1.0e6, 1.0e6, *number));
            continue;
        }

        if (number.has_value())
        {
            if (!plainValues[index].has_value())
                valueOrder.push_back (index);
            plainValues[index] = static_cast<float> (*number);
        }
    }

    // What the patch lacks goes to its default. The lock switches stay as they are: a patch written
    // without the modules' switches would otherwise unlock every module in the engine while the
    // module lock tree still says locked, and a group switch written at all (even back to its own
    // value) would set every module lock of its group when the audio thread takes the change.
    for (std::size_t index = 0; index < hostParameters.size(); ++index)
    {
        const auto& host = hostParameters[index];
        if (host.parameter == nullptr || host.neverFromPatch || inPatch[index])
            continue;

        PatchParameterAccess::setNormalisedNotifying (*host.parameter, host.parameter->getDefaultValue());
    }

    for (const auto index : valueOrder)
        writePlain (*hostParameters[index].parameter, *plainValues[index]);

    for (const auto& snapshot : snapshots)
        restore (snapshot);

    if (patchEditMode.has_value() && editMode != nullptr)
        writePlain (*editMode, static_cast<float> (*patchEditMode));

    if (standalone)
    {
        if (sequencerDawSync != nullptr)
            PatchParameterAccess::setNormalisedNotifying (*sequencerDawSync, 0.0f);
        if (sequencerOn != nullptr)
            PatchParameterAccess::setNormalisedNotifying (*sequencerOn, sequencerOnBefore);
    }
}

//==============================================================================
void VORDA_PatchManager::applyFileWildcard()
{
    getLibrary().setFileWildcard ("*.xml;*.aupreset");
}

namespace
{
// An older preset as a "savedParams" tree, or an invalid tree when it holds none.
juce::ValueTree convertPresetFile (const ParameterIdTable& table, const juce::File& file)
{
    if (file.hasFileExtension (".aupreset"))
        return convertAupresetFile (table, file, LegacyConversionForm::asRead);
    if (file.hasFileExtension (".xml"))
        return readSavedParamsFile (file).createCopy();
    return {};
}
} // namespace

juce::Result VORDA_PatchManager::importPresetFiles (BackgroundTask* task, const juce::String& targetFolder)
{
    auto folder = targetFolder;
    if (folder.isEmpty() && getDefaultDirectoryList().size() >= 2)
        folder = getDefaultDirectoryList()[1].getFullPathName();

    // What the library lists, from the copy kept for workers: the job never waits for the message
    // thread, which may itself be waiting for the job (an editor closing its alert).
    const auto listed = getLibrary().getListingForWorkers();
    const auto& files = listed.legacyFiles;
    ImportNames names;
    for (const auto& name : listed.names)
        names.taken.insert (name);
    // A preset whose file name a patch may have keeps it, wherever it stands among the others: one
    // whose name had to be tidied into it takes the next number instead.
    for (const auto& file : files)
        if (const auto name = file.getFileNameWithoutExtension(); tidyPatchName (name) == name)
            names.kept.insert (name);
    // Each converted patch becomes a record at the rescan below: none is written that the library
    // would have no room for.
    LibraryBudget budget (listed.names.size(), listed.recordBytes);

    juce::StringArray failures, leftOut;
    for (int i = 0; i < files.size(); ++i)
    {
        if (task != nullptr)
        {
            if (task->isExitRequested())
                break;
            task->setProgress (static_cast<double> (i + 1) / files.size());
        }

        const auto& file = files.getReference (i);
        const auto converted = convertPresetFile (parameterIdTable, file);
        if (!converted.isValid())
            continue;

        // Another system's separator or a control character may stand in a file name here, never
        // in a patch name.
        const auto nameAsGiven = file.getFileNameWithoutExtension();
        const auto name = tidyPatchName (nameAsGiven);
        auto patch = createDefaultValuesPatch (*this);
        auto metadata = patch.getChildWithName (PatchIds::metadata);
        metadata.setProperty (PatchIds::name, name, nullptr);
        metadata.setProperty (PatchIds::collection, "User", nullptr);
        mergeSavedParamsInto (patch.getChildWithName (PatchIds::parameterData), converted);
        if (checkPatchTexts (patch).failed())
        {
            failures.add (file.getFullPathName());
            continue;
        }

        const auto recordBytes = measureLibraryRecord (createLibraryRecord (patch, folder + "/" + name + ".xml"));
        if (!budget.hasRoomFor (recordBytes))
        {
            leftOut.add (file.getFullPathName());
            continue;
        }
        budget.count (recordBytes);

        juce::File written;
        if (writeImportedPatch (patch, nameAsGiven, folder, names, written).failed())
            failures.add (file.getFullPathName());
    }

    rescanDirectories (task);

    juce::String problems;
    if (!failures.isEmpty())
        problems << MessageNames::agreeing (failures.size(), "This preset", "These presets")
                 << " could not be imported:\n"
                 << failures.joinIntoString ("\n");
    if (!leftOut.isEmpty())
        problems << (problems.isEmpty() ? "" : "\n") << LibraryBudget::describeBounds() << "\n"
                 << MessageNames::agreeing (leftOut.size(), "This preset was", "These presets were")
                 << " not imported:\n"
                 << leftOut.joinIntoString ("\n");
    return problems.isEmpty() ? juce::Result::ok() : juce::Result::fail (problems);
}

juce::Result VORDA_PatchManager::writeImportedPatch (juce::ValueTree patch, const juce::String& nameAsGiven,
                                                     const juce::String& targetFolder, ImportNames& names,
                                                     juce::File& written)
{
    auto metadata = patch.getChildWithName (PatchIds::metadata);

    // Writes the patch under the name unless something holds it: the outcome, or nothing when the
    // name is held. The file is created only where none is: another program may write one between
    // the check of a name and the write, and its file must stay as it is.
    const auto writeUnder = [&] (const juce::String& name) -> std::optional<juce::Result>
    {
        const auto target = makePatchFileTarget (targetFolder, name);
        if (target.result.failed())
            return target.result;
        if (names.taken.count (name) > 0 || target.file.exists())
            return std::nullopt;

        metadata.setProperty (PatchIds::name, name, nullptr);
        const auto xml = patch.createXml();
        int error = 0;
        const auto outcome = writeNewFileAtomically (
            target.file,
            [&xml] (juce::OutputStream& output)
            {
                xml->writeTo (output);
                return true;
            },
            &error);
        if (outcome == NewFileWrite::nameTaken)
            return std::nullopt;
        if (outcome == NewFileWrite::failed)
            return juce::Result::fail ("The patch could not be written to " + MessageNames::quotedPath (target.file) +
                                       ": " + describeWriteError (error) + ".");

        written = target.file;
        names.taken.insert (name);
        return juce::Result::ok();
    };

    const auto baseName = tidyPatchName (nameAsGiven);
    const bool keepsItsName = baseName == nameAsGiven;
    if (keepsItsName)
        if (const auto outcome = writeUnder (nameAsGiven))
            return *outcome;

    for (auto& n = names.nextNumber[baseName];; ++n)
    {
        if (n == 0 && keepsItsName)
            continue;
        const auto name = numberedPatchName (baseName, n);
        if (names.kept.count (name) > 0)
            continue;
        if (const auto outcome = writeUnder (name))
            return *outcome;
    }
}

//==============================================================================
juce::ValueTree VORDA_PatchManager::captureParameterData()
{
    syncVoiceParameterNotifications();
    auto data = createParameterData (false);

    // The locks as they stood, for the reader's information; an apply does not take them.
    for (const auto* lockState : {&sequencerLockState, &effectsLockState})
    {
        juce::ValueTree child (*lockState);
        child.setProperty (lockStateProperty, isGroupLocked (*lockState), nullptr);
        data.appendChild (child, nullptr);
    }

    return data;
}

juce::ValueTree VORDA_PatchManager::createDefaultParameterData()
{
    return createParameterData (true);
}

juce::ValueTree VORDA_PatchManager::createParameterData (bool atDefaults)
{
    // From the parameters themselves, never from the parameter tree: this runs on a host's thread
    // too, and the tree (with its undo manager) belongs to the message thread.
    juce::ValueTree data (PatchIds::parameterData);

    for (const auto& [id, parameter] : patchParameters)
    {
        const auto& range = parameter->getNormalisableRange();
        const float normalised =
            juce::jlimit (0.0f, 1.0f, atDefaults ? parameter->getDefaultValue() : parameter->getValue());
        const float plain = range.snapToLegalValue (range.convertFrom0to1 (normalised));

        juce::ValueTree child (PatchIds::param);
        child.setProperty (PatchIds::id, id, nullptr);
        child.setProperty (PatchIds::value, static_cast<double> (plain), nullptr);
        data.appendChild (child, nullptr);
    }

    return data;
}

void VORDA_PatchManager::syncVoiceParameterNotifications()
{
    for (const auto& [parameter, held] : moduleParameterStates)
        ParameterStateSync::resyncParameter (*parameter, *held);
}

juce::ValueTree createDefaultValuesPatch (VORDA_PatchManager& manager)
{
    auto patch = createEmptyPatchTree();
    patch.getChildWithName (PatchIds::parameterData)
        .copyPropertiesAndChildrenFrom (manager.createDefaultParameterData(), nullptr);
    return patch;
}
