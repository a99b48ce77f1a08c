// The plug-in processor: one instance per plug-in or standalone program. It owns the whole engine
// (the node tree with the voice allocator and the eight voice modules, the delay lines, the reverb
// units, the saturators, the tables and the noise source), the host parameter state and the
// queues that connect the audio thread to the rest of the program. processBlock runs on the audio
// thread; construction, preparation and the listener callbacks run on the host's other threads.
// The parameter tree, its undo manager and the module lock tree belong to the message thread: code
// on a host's thread (construction, state save and restore) reads the parameters themselves and
// hands its tree edits over.
#pragma once

#include "engine/LockFreeQueue.h"
#include "engine/ModDelayLine.h"
#include "engine/ModWaveTables.h"
#include "engine/ParameterCatalogue.h"
#include "engine/ParameterStateSync.h"
#include "engine/SimpleObject.h"
#include "engine/VoiceModuleHost.h"
#include "patches/ModuleLockStates.h"
#include "patches/ModuleLockTree.h"
#include "patches/PresetFiles.h"
#include "patches/PublishedTreeCopy.h"
#include "patches/VORDA_PatchManager.h"
#include "processor/KeyboardInput.h"
#include "processor/MessageThreadHandOff.h"
#include "processor/MidiCCHandler.h"
#include "processor/ModuleClipboard.h"
#include "processor/ModuleLockFollower.h"
#include "processor/NoiseSource.h"
#include "processor/OnScreenKeyboard.h"
#include "processor/OutputStage.h"
#include "processor/PendingAction.h"
#include "processor/QueueItems.h"
#include "processor/SequencerRhythms.h"
#include "processor/SequencerSwitchRequests.h"
#include "processor/StepSequencer.h"
#include "processor/TempoTiming.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class SimpleVoice;
class vordavoice;

class VordaAudioProcessor : public juce::AudioProcessor,
                            public juce::AudioProcessorParameter::Listener,
                            public juce::ActionBroadcaster,
                            public SimpleObject,
                            public VoiceModuleHost,
                            public QVJuce_UniversalPatchManager::Listener,
                            public juce::ValueTree::Listener,
                            private juce::Timer
{
public:
    static constexpr int numVoiceModules = 8;

    // The processor's own engine parameters, in creation order: the catalogue's processor rows.
    enum EngineParameter
    {
        VORDA_PROCESSOR_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR) engineParameterCount
    };

    // The group settings: which group, and which of the modules' parameters they set.
    enum ModuleGroup
    {
        lowerGroup,
        upperGroup
    };

    enum GroupSetting
    {
        soloSetting,
        muteSetting,
        lockSetting
    };

    VordaAudioProcessor();
    ~VordaAudioProcessor() override;

    // --- juce::AudioProcessor --------------------------------------------------------------------
    const juce::String getName() const override { return "Vorda"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override; // audio thread
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // Host thread. The chunk is "STATE" as binary XML: the current patch (metadata and every
    // parameter's plain value) and the module lock tree. Also rewrites the global data file.
    void getStateInformation (juce::MemoryBlock& destData) override;
    // Host thread. Reads a chunk of this version or of the earlier ones (5556 and 39684 bytes of
    // numbered values); anything else, damaged or foreign, changes nothing. Ignored in the
    // standalone program, whose holder restores its own saved chunk through restoreStateChunk.
    void setStateInformation (const void* data, int sizeInBytes) override;
    // The restore itself, in every build: what a host's state restore does (any thread but the
    // audio thread). Whether the chunk was taken.
    bool restoreStateChunk (const void* data, int sizeInBytes);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // --- parameter listener: the edit mode, the sequencer's rhythm and reset switches, and the engine
    // parameters listed in indexedParameters. Any thread, the audio thread included.
    void parameterValueChanged (int parameterIndex, float normalisedValue) override;
    void parameterGestureChanged (int, bool) override {}

    // Every host parameter in host order; the positions and IDs are what hosts and patches store.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameterState; }

    // Audio thread, block start: runs the change action of every parameter waiting in the
    // changed-parameter queue; a parameter still ramping queues itself for the next block.
    void drainChangedParameters() noexcept;

    // Audio thread and constructor: one step of the noise source.
    void advanceNoise() noexcept { noise.advance(); }

    // --- patch manager listener: a load is bracketed by patchAboutToLoad and patchLoadFinished, both
    // on the loading thread; patchChanged follows on the message thread.
    void patchAboutToLoad (QVJuce_UniversalPatchManager& manager) override;
    void patchLoadFinished (QVJuce_UniversalPatchManager& manager) override;
    void patchChanged (QVJuce_UniversalPatchManager& manager) override;
    // The instrument's own manager: startPatchManager hands it back under its base type.
    VORDA_PatchManager& getPatchManager() noexcept { return static_cast<VORDA_PatchManager&> (*patchManager); }

    // --- VoiceModuleHost ----------------------------------------------------------------------------
    LockFreeQueue<SimpleParam*>& getChangedParameterQueue() noexcept override { return changedParameterQueue; }
    void postModuleActivity (int moduleIndex, bool active) noexcept override;
    bool isStateLoading() const noexcept override { return stateLoading.load(); }
    void setModuleSolo (int moduleIndex, bool isSoloed) noexcept override;
    void setReferenceToneTuning (float tuningHz) noexcept override;
    vordavoice* getVoiceModule (int moduleNumber) noexcept override;
    RuntimeRandom& getRuntimeRandom() noexcept override { return runtimeRandom; }

    // Message thread: plays a note on one module (1..8) in the next block. Dropped when the queue
    // is full: false then, so a caller can send a note-off again later.
    bool postUiMidiMessage (int moduleNumber, const juce::MidiMessage& message);

    // Module lock changes from the lock tree's thread (message or host thread): the lock states
    // change at once, and the module's "Lock" host parameter, which the engine follows at the next
    // block.
    void postModuleLock (int moduleNumber, bool locked);

    // --- MIDI learn (message thread) ---------------------------------------------------------------
    // Returns the number of controller messages still waiting when learning is switched off.
    int setMidiLearnActive (bool on);
    void setMidiLearnTarget (juce::RangedAudioParameter* parameter, MidiLearnControl* control);
    MidiCCHandler& getMidiCCHandler() noexcept { return *midiCCHandler; }

    // --- settings and module locks ----------------------------------------------------------------
    // The "user" settings tree; changes take effect at once (message or host thread).
    juce::ValueTree& getUserSettings() noexcept { return userSettings; }
    static juce::ValueTree createDefaultUserSettings();
    // The "user" tree of the global data file, or the defaults when there is none.
    static juce::ValueTree loadUserSettings();
    // The same from the file's "props" tree already read.
    static juce::ValueTree createUserSettingsFrom (const juce::ValueTree& globalData);
    // Writes the global data file from the published copies of the settings and browser state, so
    // a host thread never reads a tree the message thread is changing. False when not written.
    bool saveGlobalData();
    // Eight "voice" children {"id", "lock"}; a lock change reaches its module at the next block.
    // Message thread.
    juce::ValueTree& getPerInstanceState() noexcept { return perInstanceState; }
    // Takes a copy of the tree. From a host's thread the locks take effect at once (the engine, the
    // next load and save) and the tree follows on the message thread.
    void setPerInstanceState (const juce::ValueTree& newState);
    // Any thread: the module locks as the lock tree has them, or as a host's thread restored them.
    const ModuleLockStates& getModuleLocks() const noexcept { return moduleLocks; }
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    OnScreenKeyboard& getOnScreenKeyboard() noexcept { return onScreenKeyboard; }
    int getActiveMidiChannel() const noexcept { return activeMidiChannel.load(); }
    int getTransposeKey() const noexcept { return sequencer->getTransposeKey(); }

    // Any thread: follows the edit mode's host parameter (0 group, 1 normal, 2 offset).
    void setEditMode (int mode);
    int getEditMode() const noexcept { return currentEditMode.load(); }

    // Message thread: the module clipboard (1..8). A paste is one undo step of the parameter state.
    void copyModule (int moduleNumber);
    void pasteModule (int moduleNumber);
    const ModuleClipboard& getModuleClipboard() const noexcept { return moduleClipboard; }

    // Message thread: announces again the parameters of a module (1..8) whose value the parameter
    // state holds has fallen behind the parameter's own.
    void resyncModuleParameters (int moduleNumber);

    std::vector<vordavoice*> getVoiceModules() const { return {voiceModules.begin(), voiceModules.end()}; }
    SimpleVoice& getAllocator() noexcept { return *allocator; }
    SimpleParam& getEngineParameter (EngineParameter row) noexcept { return *engineParameters[row]; }
    NoiseSource& getNoiseSource() noexcept { return noise; }
    StepSequencer& getSequencer() noexcept { return *sequencer; }

    // Message thread: writes the host parameters that the rhythm presets and the sequencer's reset
    // buttons asked for when they moved, on whatever thread that was. The program changes the audio
    // thread took before them are played first, so a write asked for after a program change lands
    // on the patch that change chose; one asked for before a later load is dropped. A timer calls
    // it; tests may call it directly.
    void applyRequestedParameterWrites();
    // Message thread: tells the host of the parameters the instrument moved on its own (a group
    // switch's modules, the other modules in group and offset editing, hold and record excluding
    // each other) since the last call, as edits of their present values. The timer calls it; tests
    // may call it directly.
    void tellHostOfOwnChanges();
    // Message thread: hands the latest MIDI program change the audio thread posted to the patch
    // manager's program-change receiver, which loads the patch of that slot as a browser choice
    // would. Earlier numbers still waiting are passed over. applyRequestedParameterWrites calls it
    // first; tests may call it directly.
    void playProgramChanges();
    // How often the message thread plays program changes and answers the audio thread's requests:
    // under five blocks of 512 samples at 48 kHz.
    static constexpr int messageThreadCheckMs = 50;

    // Flags shared with the editor and the patch manager.
    std::atomic<bool> editorActive{false};
    std::atomic<bool> stateLoading{false};
    std::atomic<bool> patchLoading{false};
    std::atomic<bool> midiSuspended{false};

    LockFreeQueue<std::int32_t> uiEventQueue;
    LockFreeQueue<ModuleActivityEvent> moduleActivityQueue;
    LockFreeQueue<UiMidiEvent> uiMidiQueue;
    // MIDI program numbers (0 to 127) on the active channel, audio thread to message thread.
    LockFreeQueue<std::int32_t> programChangeQueue;

    // --- preset and patch files the editor's actions open (message thread) --------------------------
    // Module presets hold the 60 parameters of one module (1..8), sequencer presets the 38 sequencer
    // parameters, reverb presets (index 0..4) the eight reverb parameters. A failure leaves the
    // parameters as they were and says why.
    juce::Result loadKvoPreset (const juce::File& file, int moduleNumber);
    juce::Result saveKvoPreset (const juce::File& file, int moduleNumber);
    juce::Result loadSequencerPreset (const juce::File& file);
    juce::Result saveSequencerPreset (const juce::File& file);
    // The values as they stand now, written when the writer is called (a save dialogue's answer).
    PresetFiles::PresetWriter holdKvoPreset (int moduleNumber);
    PresetFiles::PresetWriter holdSequencerPreset();
    juce::Result loadReverbPreset (int index);
    // A whole-state file named by path, ".xml" with a "savedParams" root or an earlier ".aupreset":
    // its values over the defaults become the current patch, named after the file, which is then
    // recorded in the quick-slot tree. Fails, changing nothing, for anything else.
    juce::Result loadPatchFromPath (const juce::File& file);
    void setStateLoading (bool loading) noexcept { stateLoading.store (loading); }
    // The folders of the last module and sequencer presets loaded from text, where the next load
    // chooser opens; empty before the first.
    juce::String lastKvoPresetFolder, lastSequencerPresetFolder;

    // The editor side installs its editor here, so the processor needs nothing of the editor;
    // without one, createEditor gives the framework's generic editor.
    using EditorFactory = juce::AudioProcessorEditor* (*)(VordaAudioProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept;

    // Read by tests and the editor.
    float getLowerVolume() const noexcept { return outputStage.getLowerVolume(); }
    double getLastTempo() const noexcept { return lastTempo; }
    // Lines 1 to 4 of the delay section (index 0..3).
    const ModDelayLine& getDelayLine (int index) const noexcept { return outputStage.getDelayLine (index); }
    const OutputStage& getOutputStage() const noexcept { return outputStage; }

    // Tests and benchmarks: render sample by sample through each unit's plain per-sample code (the
    // reference the block rendering is compared with) instead of piece by piece. Not while processing.
    void setRendersSampleBySample (bool shouldRenderSampleBySample) noexcept
    {
        rendersSampleBySample = shouldRenderSampleBySample;
    }

private:
    struct PositionRecord
    {
        std::optional<double> tempo;
        double ppqPosition = 0.0;
        bool isPlaying = false;
    };

    using Action = void (*) (VordaAudioProcessor&, float);
    static const std::array<Action, engineParameterCount>& parameterActions();

    void createEngineParameters();
    juce::RangedAudioParameter* hostParameterOf (int row);
    void connectNoiseRings();
    void followEditMode();
    static void tellHostOfOwnChangesBelow (SimpleObject& node);

    // Audio thread.
    PositionRecord readHostPosition() const noexcept;
    void handleMidi (juce::MidiBuffer& midi, int numSamples) noexcept;
    void handleMidiMessage (const juce::uint8* data, int numBytes, int position, int filterChannel) noexcept;
    void playUiMidiEvents() noexcept;
    void handleControllerMessage (int midiChannel, int controllerNumber, int value) noexcept;
    void userSettingChanged (const juce::ValueTree& tree, const juce::Identifier& property);
    void initialiseModuleLockTree();
    // Constructor: the global data file's one read of this start, after clearing away what writes
    // interrupted earlier left in the data folder.
    static juce::ValueTree readGlobalDataAtStart();
    // The readers of the state chunk (host thread, under the patch manager's load lock).
    bool loadCurrentState (const juce::XmlElement& state);
    void loadLegacyState (const void* data, std::size_t size);
    void restoreGroupSwitches (const juce::ValueTree& parameterData);
    void restoreGlobalTune (const juce::ValueTree& parameterData);
    void takeLegacyControllerMappings (const juce::ValueTree& mappings);
    void startHistoryAtCurrentState();
    void renderFrame (float* out0, float* out1, int sample) noexcept;
    void renderPiece (float* out0, float* out1, int numSamples) noexcept;
    void tempoChanged (float beatsPerMinute) noexcept;
    void updateDelayTimes() noexcept;
    void updateDelayFeedback() noexcept;
    void applyPortamentoSplit (int mode) noexcept;
    void applyVibratoSplit (int mode) noexcept;
    void setDetune (float amount) noexcept;
    void setVintage (float amount) noexcept;
    void setGroupParameter (ModuleGroup group, GroupSetting setting, float value) noexcept;
    juce::RangedAudioParameter* moduleLockParameter (int moduleNumber) const noexcept;
    void updateLockTreeFromLockStates();
    void setFeedbackPath() noexcept;
    void setFeedbackHighPass() noexcept;
    void setRecordMode (int mode) noexcept;
    void setHoldMode (int mode) noexcept;
    // Any thread, the audio thread included: lock-free, no allocation.
    void requestRhythm (float rhythm) noexcept;
    TempoTiming::DelayTimeSettings delayTimeSettings() noexcept;
    void timerCallback() override;

    // Audio thread: the parameter's next smoothed value (a smoothed parameter moves one ramp step).
    float read (EngineParameter row) noexcept { return engineParameters[row]->getSmoothedValue(); }

    LockFreeQueue<SimpleParam*> changedParameterQueue;
    std::array<SimpleParam*, LockFreeQueue<SimpleParam*>::capacity> changedParameterBuffer{};
    std::vector<SimpleParam*> indexedParameters;
    std::array<UiMidiEvent, LockFreeQueue<UiMidiEvent>::capacity> uiMidiBuffer;
    std::array<std::int32_t, LockFreeQueue<std::int32_t>::capacity> programChangeBuffer{};

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameterState;
    std::unique_ptr<MidiCCHandler> midiCCHandler;
    juce::ValueTree globalDataAtStart{readGlobalDataAtStart()}; // until the patch manager has its part
    juce::ValueTree userSettings{createUserSettingsFrom (globalDataAtStart)};
    PublishedTreeCopy publishedUserSettings{userSettings};
    juce::ValueTree perInstanceState{ModuleLockTree::type};
    ModuleLockStates moduleLocks;

    juce::MidiKeyboardState keyboardState;
    OnScreenKeyboard onScreenKeyboard{keyboardState};
    ModuleLockFollower lockFollower{moduleLocks};
    std::atomic<int> currentEditMode{1};

    std::array<vordavoice*, numVoiceModules> voiceModules{};
    ModWaveTables modTables;
    RuntimeRandom runtimeRandom;
    OutputStage outputStage;
    NoiseSource noise;
    SimpleVoice* allocator = nullptr; // owned as the only child node
    std::array<SimpleParam*, engineParameterCount> engineParameters{};
    // The modules' solo, mute and lock engine parameters (with the host parameters they are bound
    // to), by group, setting and module in the group.
    std::array<std::array<std::array<SimpleParam*, 4>, 3>, 2> groupSettingTargets{};
    // The value a state restore gave a group switch, until its change reaches the audio thread;
    // NaN when there is none.
    static constexpr float noRestoredGroupSetting = std::numeric_limits<float>::quiet_NaN();
    std::array<std::array<std::atomic<float>, 3>, 2> restoredGroupSettings{};
    juce::RangedAudioParameter* tempoHostParameter = nullptr;
    juce::RangedAudioParameter* editModeHostParameter = nullptr;

    // Audio-callback state.
    bool rendersSampleBySample = false;
    bool hasSounded = false; // a voice module has played a note since construction
    // One piece of a block (at most OutputStage::maximumBlock samples): the groups' sums and the
    // vibrato factors.
    struct PieceArrays
    {
        alignas (32) double lowerLeft[OutputStage::maximumBlock];
        alignas (32) double lowerRight[OutputStage::maximumBlock];
        alignas (32) double upperLeft[OutputStage::maximumBlock];
        alignas (32) double upperRight[OutputStage::maximumBlock];
        alignas (32) float vibrato[OutputStage::maximumBlock];
    };
    std::unique_ptr<PieceArrays> piece = std::make_unique<PieceArrays>();
    double lastPpqPosition = 0.0;
    double lastTempo = 120.0;
    bool lastIsPlaying = false;
    std::atomic<bool> allowTailOffOnTransportStop{false};

    // MIDI input.
    bool channelFilterEnabled = false;
    std::atomic<int> activeMidiChannel{0};
    std::atomic<bool> midiChannelChanged{false}; // the modules are reset at the next block start

    // The step sequencer reaches the allocator's cycle position and module-8 reservation here.
    struct AllocatorCycle : StepSequencer::VoiceCycle
    {
        SimpleVoice* allocator = nullptr;
        void setCyclePosition (int moduleIndex) override;
        bool cyclesContinuously() const override;
        void setLastVoiceReserved (bool reserved) override;
    };
    AllocatorCycle allocatorCycle;
    std::unique_ptr<StepSequencer> sequencer;

    std::unique_ptr<KeyboardInput> keyboardInput;

    // The writes the rhythm and reset switches ask for where they move, carried out by the timer.
    SequencerSwitchRequests switchRequests;
    // The rhythm and reset switches' host parameters, whose moves ask for writes.
    juce::RangedAudioParameter* rhythmHostParameter = nullptr;
    std::array<std::pair<juce::RangedAudioParameter*, SequencerSwitchRequests::Reset>, 3> resetButtons{};
    // A RESET pressed on the message thread is no undo step of its own (its writes are one).
    std::unique_ptr<ParameterStateSync::OutsideHistory> resetPressesOutsideHistory;

    // A patch load asks the audio thread to forget the sequencer's transpose key at its next block.
    std::atomic<bool> transposeKeyResetRequested{false};
    std::unique_ptr<QVJuce_UniversalPatchManager> patchManager;
    // The patch browser's audition plays on the patch manager's keyboard: its notes reach the audio
    // thread the way the on-screen keyboard's keys do.
    std::unique_ptr<OnScreenKeyboard> auditionKeys;

    ModuleClipboard moduleClipboard{parameterState};

    // Tree edits from a host's thread, on their way to the message thread.
    MessageThreadHandOff messageThreadWork;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VordaAudioProcessor)
};
