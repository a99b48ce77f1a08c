// The instrument's patch manager: the universal manager plus what is particular to this instrument.
// A patch applies to every host parameter except what the user locked (voice modules, the
// sequencer, the effects), with the edit mode applied last; capture writes every parameter but the
// placeholders in plain units; the four quick slots are read from "presets.xml" at the start and
// written back at the end; the earlier versions' parameter numbers are kept in a table.
//
// Threads: the processor builds and destroys it. Patches apply on the loading thread (the message
// thread for the browser and the slots, a host thread for a state restore); capture runs on the
// saving thread. Neither touches the parameter tree, which belongs to the message thread: every
// write is a host parameter change that the audio thread takes from the changed-parameter queue
// once the load has finished, every value read is the parameter's own, and the locks are read from
// atomic copies.
#pragma once

#include "patches/ModuleLockStates.h"
#include "patches/OrderedNames.h"
#include "patches/ParameterIdTable.h"
#include "patches/QVJuce_UniversalPatchManager.h"

#include <array>
#include <atomic>
#include <functional>
#include <vector>

class PresetsRootMove;

class VORDA_PatchManager : public QVJuce_UniversalPatchManager, private juce::ValueTree::Listener
{
public:
    // The module locks are the processor's, kept in step with its "perInstanceState". The global
    // data file's content is what the processor read when it started (invalid when there was none).
    // Constructing thread, before any host parameter has changed: it starts following the
    // parameter tree, which the message thread's flush would be walking otherwise.
    VORDA_PatchManager (juce::AudioProcessorValueTreeState& parameterState, const ModuleLockStates& moduleLocks,
                        juce::ValueTree globalDataContent);
    // Writes the quick slots to "presets.xml".
    ~VORDA_PatchManager() override;

    // Every host parameter but the placeholders, as plain values (stepped ones snapped), in the
    // order the parameter state keeps them, then the sequencer and effects lock states.
    juce::ValueTree captureParameterData() override;

    // Sets every host parameter from the patch's plain values; what the patch lacks goes to its
    // default. Locked modules, a locked sequencer and locked effects keep their values; the module
    // lock switches, the global tune and meta parameters are never taken from a patch; the edit mode is
    // written in normal editing first and the patch's own value last. Entries naming no parameter
    // or holding no finite number are skipped. During an undo or redo (but the one of a patch
    // choice, which comes through here) nothing changes, as in the base class.
    void applyPatchParameters (const juce::ValueTree& parameterData) override;

    // The library lists patch files and the earlier versions' ".aupreset" files.
    void applyFileWildcard() override;

    // All but what applyPatchParameters never takes from a patch: the lock switches, the meta
    // parameters and the global tuning, and in the standalone program the sequencer's ON and DAW SYNC.
    bool isSetByPatch (const juce::RangedAudioParameter& parameter) const override;

    // The task's thread, which never waits for the message thread: writes each older preset the last scan set aside as
    // a patch in the target folder (the user folder when empty), named after its file and in collection "User", then
    // rescans. Never replaces a file: a name the library or the folder holds already gets " (1)",
    // " (2)", ... Files that hold no earlier parameter set, or whose names the guard refuses, are
    // skipped. A stop request of the task ends the loop; what was written stays.
    juce::Result importPresetFiles (BackgroundTask* task, const juce::String& targetFolder) override;

    // The names an import may not give: the library's and those it wrote. Each base name
    // remembers how far its " (n)" got, so every file costs a look-up or two, however many the
    // library lists and however many files share a name.
    struct ImportNames
    {
        NameSet taken;
        // The names the presets' files give them as they are: each stays its own preset's.
        NameSet kept;
        NameMap<int> nextNumber;
    };

    // Writes the patch into the folder under the name its preset's file gives it (`nameAsGiven`)
    // when a patch may have it and nothing holds it yet; otherwise under that name tidied and
    // made unique (numbered, shortened to leave room for the number where it must be), taking none
    // of the names in `names.kept`: neither a library record nor a file in the folder has the
    // name that is written, and the file is created only where none is (never replacing one
    // another program wrote meanwhile). The name written is taken in `names`. Returns the file
    // written.
    juce::Result writeImportedPatch (juce::ValueTree patch, const juce::String& nameAsGiven,
                                     const juce::String& targetFolder, ImportNames& names, juce::File& written);

    // Message thread: one step back or forward in the parameter state's undo history, as the UNDO
    // and REDO keys take it. Values the parameter state has not copied into its tree yet go into
    // a step of their own first. The locked modules, a locked sequencer and locked effects stay as
    // they are, as through a patch load: the engine ignores a locked module's changes and a locked
    // section's controls show no change, so what plays and what shows stay one. False when there
    // was no step to take.
    bool undo();
    bool redo();

    // Every parameter but the placeholders at its default, as plain values.
    juce::ValueTree createDefaultParameterData();

    // Announces again the module parameters whose value the parameter state holds has fallen
    // behind the parameter's own (link groups move their members silently).
    void syncVoiceParameterNotifications();

    const ParameterIdTable& getParameterIdTable() const noexcept { return parameterIdTable; }

    // Whether the program is the standalone one, which keeps its sequencer running or stopped
    // through a load and never follows a host's transport. Asked at each load; tests answer it.
    void setStandaloneTest (std::function<bool()> test) { isStandaloneApp = std::move (test); }

private:
    // What no patch sets: the meta parameters, the global tuning and the lock switches.
    bool isNeverTakenFromPatch (const juce::RangedAudioParameter& parameter) const;

    // One parameter and the normalised value it had when a lock snapshot was taken.
    struct HeldValue
    {
        juce::RangedAudioParameter* parameter;
        float normalisedValue;
    };
    using Snapshot = std::vector<HeldValue>;

    // The parameters of the patch manager's lock tables, resolved once.
    struct LockedParameters
    {
        std::array<std::vector<juce::RangedAudioParameter*>, 8> modules;
        std::vector<juce::RangedAudioParameter*> sequencer;
        std::vector<juce::RangedAudioParameter*> effects;
    };

    // The slots as "presets.xml" keeps them, their files as this home names them (the global data
    // file's record of the presets root tells where the stored paths were written).
    void initialiseQuickSlots (const PresetsRootMove& move);
    void resolveParameters();
    bool isModuleLocked (int moduleNumber) const;
    bool isGroupLocked (const juce::Identifier& lockStateChild) const;
    // Message thread: the sequencer and effects lock switches of the parameter tree, into atomics.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void followGroupLock (const juce::ValueTree& lockState);
    static Snapshot takeSnapshot (const std::vector<juce::RangedAudioParameter*>& parameters);
    static void restore (const Snapshot& snapshot);
    // What every lock keeps, as it stands now.
    std::vector<Snapshot> snapshotLockedSections() const;
    bool stepThroughHistory (bool forward);
    juce::ValueTree createParameterData (bool atDefaults);

    ParameterIdTable parameterIdTable;
    const ModuleLockStates& moduleLocks;
    std::atomic<bool> sequencerLocked{false}, effectsLocked{false};
    std::function<bool()> isStandaloneApp;

    LockedParameters lockedParameters;
    // Every module parameter with the value the parameter state holds for it, for the
    // announcements a capture makes first.
    std::vector<std::pair<juce::RangedAudioParameter*, const std::atomic<float>*>> moduleParameterStates;
    // Every host parameter by its index (null for one that is not ranged), with the facts an apply
    // asks of each.
    struct HostParameter
    {
        juce::RangedAudioParameter* parameter;
        bool neverFromPatch; // a lock switch: a load leaves it as it is
    };
    std::vector<HostParameter> hostParameters;
    // What a patch holds, in the order the parameter state keeps its parameters (by ID): every
    // parameter but the placeholders.
    struct PatchParameter
    {
        juce::String id;
        juce::RangedAudioParameter* parameter;
    };
    std::vector<PatchParameter> patchParameters;
    juce::RangedAudioParameter* editMode = nullptr;
    juce::RangedAudioParameter* globalTune = nullptr;
    juce::RangedAudioParameter* sequencerOn = nullptr;
    juce::RangedAudioParameter* sequencerDawSync = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VORDA_PatchManager)
};

// A new patch: the default metadata and every parameter but the placeholders at its default, in
// plain units. The same whatever the instrument sounds like now. Any thread.
juce::ValueTree createDefaultValuesPatch (VORDA_PatchManager& manager);
