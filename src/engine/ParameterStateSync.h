// Writes into the host parameter state from the message thread that must land in the parameter tree
// at once: the framework copies parameter values into its tree (and so into the undo history) only
// on its own timer, which would put a change into whatever undo transaction is open by then.
// Message thread only.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ParameterStateSync
{
// Sets the host parameter from a plain value (normalised with its range and clamped to 0..1) so the
// host and every listener hear it, then writes the value the parameter took into the tree: under
// the undo manager given, or outside the undo history when it is null. False when no parameter
// has that ID.
bool setPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, float plainValue,
                    juce::UndoManager* undoManager);

// Copies every value the parameter state holds but its tree does not yet show into the tree, as
// the state's timer would, so an undo transaction opened next records only its own changes.
void writePendingValuesToTree (juce::AudioProcessorValueTreeState& state);

// The same, outside the undo history: for values a step of its own holds (a patch choice), which
// the timer would otherwise copy into whatever transaction is open by then.
void writePendingValuesOutsideHistory (juce::AudioProcessorValueTreeState& state);

// Keeps what the message thread sets on the given parameters out of the undo history: each value
// goes into the tree at once, outside it, so the state's timer finds nothing left to record. For
// momentary buttons, whose press is no step of its own (what it sets off is). A change on another
// thread is left to the timer. Constructing and destroying thread: any but the audio thread.
class OutsideHistory : private juce::AudioProcessorValueTreeState::Listener
{
public:
    OutsideHistory (juce::AudioProcessorValueTreeState& state, juce::StringArray parameterIds);
    ~OutsideHistory() override;

private:
    void parameterChanged (const juce::String& parameterId, float plainValue) override;

    juce::AudioProcessorValueTreeState& state;
    const juce::StringArray parameterIds;

    JUCE_DECLARE_NON_COPYABLE (OutsideHistory)
};

// Announces again every parameter of voice module moduleNumber (1..8) whose value the parameter
// state holds differs from the parameter's own value. Link groups move their members silently, so
// the state can fall behind the parameters; this brings the state, the host and the listeners
// back in line.
void resyncModuleParameters (juce::AudioProcessorValueTreeState& state, int moduleNumber);

// The same for one parameter, given the value the state holds for it (its raw value), for callers
// that resolved both once.
void resyncParameter (juce::RangedAudioParameter& parameter, const std::atomic<float>& heldPlainValue);
} // namespace ParameterStateSync
