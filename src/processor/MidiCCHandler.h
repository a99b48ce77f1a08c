// Which MIDI controller drives which host parameter: learns assignments while MIDI learn is on and
// keeps them in the parameter state (child "MidiCCMappings") and in the per-user file "midicc.xml".
// The message thread owns the assignments; the audio thread only hands learned controller numbers over
// (a lock-free queue) and reads a published copy of the controller map (no lock, no allocation).
#pragma once

#include "engine/LockFreeQueue.h"
#include "processor/AsyncAudioParameterListener.h"
#include "processor/MidiLearnControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>
#include <vector>

// One parameter a controller drives, resolved when the assignment is made so the audio thread needs no
// lookups by ID.
struct ControllerTarget
{
    juce::RangedAudioParameter* parameter = nullptr;
    // For a voice-module parameter, the same parameter of module 1: group and offset edit modes drive
    // that one and let the modules' link groups carry the change. Null outside the modules.
    juce::RangedAudioParameter* groupParameter = nullptr;
    int moduleNumber = 0;       // 1 to 8 for a voice-module parameter, 0 otherwise
    bool cubicResponse = false; // times (portamento, envelope attack and decay) take the value cubed
};

class MidiCCHandler : private juce::Timer
{
public:
    static constexpr int numberOfControllers = 128;
    static constexpr int numberOfModules = 8;

    struct Assignment
    {
        int controllerNumber = -1;
        juce::RangedAudioParameter* parameter = nullptr;
    };

    // Message thread (the processor's constructor). The state must hold the edit mode and outlive the handler.
    explicit MidiCCHandler (juce::AudioProcessorValueTreeState& parameterState);
    // Writes "midicc.xml" when the assignments changed since the last write or no file exists yet.
    ~MidiCCHandler() override;

    // Called once right after construction: reads "midicc.xml" into the state's "MidiCCMappings", or
    // builds the default tree (609 "Mapping" children at -1). A file that does not parse, holds
    // something other than "Mapping" elements under a root of another name, holds more than our files
    // do (thousands of mappings, mappings with many attributes or with elements inside, a text longer
    // than a path), could not be written back with a controller in every mapping and read again, is
    // too large or is no regular file is renamed aside ("midicc.xml.bad", numbered when taken), the
    // log says why, and the defaults are used.
    void initialiseMappings (juce::AudioProcessorValueTreeState& state);

    //==============================================================================
    // Learning (message thread)

    // On: clears leftovers and starts the 1 ms timer that turns queued controllers into assignments.
    // Off: stops it and returns the number of controller messages that were still waiting.
    int setLearnActive (bool shouldLearn);

    // Remembers the parameter and control that the next learned controller goes to, and moves the
    // learn highlight to the control. The control may die with its editor; the handler then forgets it.
    void setLearnTarget (juce::RangedAudioParameter* parameter, MidiLearnControl* control);
    juce::RangedAudioParameter* getLearnTargetParameter() const noexcept { return learnTargetParameter; }
    MidiLearnControl* getLearnTargetControl() const noexcept;

    // Assigns the controller to the learn target (all eight modules' parameter in group edit mode).
    void learnController (int controllerNumber);

    // Stores one assignment, replacing the parameter's earlier controller, and writes the file.
    void assignController (const juce::String& parameterID, Assignment assignment);

    // The "Mapping" child for the ID, or an invalid tree.
    juce::ValueTree findMapping (const juce::String& parameterID) const;

    // The controller assigned to the parameter, -1 when none.
    int getControllerNumber (const juce::String& parameterID) const;

    // Rebuilds the assignments from the mapping tree after it was replaced (state restore; may run on
    // the host's state thread).
    void rebuildMappings();

    // Forget every assignment, or the one of the control's bound parameter. The file is written at the
    // next assignment or at destruction.
    void clearAllMappings();
    void clearMapping (const MidiLearnControl& control);

    // Writes the mapping tree to "midicc.xml" now; false when there is no tree or the write failed.
    bool writeMappingFile();

    int getEditMode() const noexcept { return editMode; }

    //==============================================================================
    // Audio thread

    bool isLearnActive() const noexcept { return learnActive.load (std::memory_order_acquire); }

    // While learning: hands a controller number (0 to 127) to the message thread. Never blocks.
    void pushLearnController (int controllerNumber) noexcept;

    // Drives every parameter mapped to the controller with value / 127, in the parameter IDs' order.
    // In normal edit mode (1) a voice-module parameter only follows a controller on the channel of that
    // module's last note (moduleChannels[module - 1]); in group (0) and offset (2) mode module 1's
    // parameter is set and the link groups carry it.
    void handleController (int channel, int controllerNumber, int value, int currentEditMode,
                           const std::array<int, numberOfModules>& moduleChannels) noexcept;

    // Calls visit (const ControllerTarget&) for each parameter mapped to the controller. Only one thread
    // (the audio thread) may read at a time; the message thread's republishing waits for it.
    template <typename Visitor> void visitControllerTargets (int controllerNumber, Visitor&& visit) const noexcept
    {
        if (controllerNumber < 0 || controllerNumber >= numberOfControllers)
            return;

        const auto& table = tables[(std::size_t)beginReading()];
        for (int i = table.firstTarget[(std::size_t)controllerNumber];
             i < table.firstTarget[(std::size_t)controllerNumber + 1]; ++i)
            visit (table.targets[(std::size_t)i]);
        endReading();
    }

private:
    // The controller map as the audio thread reads it: the targets of controller c are
    // targets[firstTarget[c] .. firstTarget[c + 1]), in the parameter IDs' order.
    struct ControllerTable
    {
        std::array<int, numberOfControllers + 1> firstTarget{};
        std::vector<ControllerTarget> targets; // sized once, at construction
    };

    void timerCallback() override;

    // Message thread: the learn step without the file write; true when an assignment changed.
    bool learnWithoutSaving (int controllerNumber);
    bool storeAssignment (const juce::String& parameterID, Assignment assignment);
    bool removeAssignment (const juce::String& parameterID);
    ControllerTarget resolveTarget (const juce::String& parameterID, juce::RangedAudioParameter* parameter) const;
    juce::ValueTree getMappingTree() const;
    void saveIfChanged();

    // Two copies: the message thread fills the one the audio thread is not reading, then swaps.
    void publishControllerMap();
    int beginReading() const noexcept;
    void endReading() const noexcept;

    juce::AudioProcessorValueTreeState& parameterState;

    std::atomic<bool> learnActive{false};
    std::map<juce::String, Assignment> controllerMap;
    juce::CriticalSection controllerMapWriteLock; // between the message thread and a state-restoring thread

    std::array<ControllerTable, 2> tables;
    std::atomic<int> publishedTable{0};
    mutable std::atomic<int> tableInUse{-1};

    juce::RangedAudioParameter* learnTargetParameter = nullptr;
    juce::WeakReference<MidiLearnControl> learnTargetControl;

    LockFreeQueue<int> learnQueue;
    std::array<int, LockFreeQueue<int>::capacity> drainBuffer{};

    bool mappingsChangedSinceWrite = false;
    int editMode = 1;
    Tavrin::AsyncAudioParameterListener editModeListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCCHandler)
};
