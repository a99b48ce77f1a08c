// What MIDI learn asks of an editor control: the host parameter it is bound to and the learn
// highlight. Declared here so the processor needs nothing of the editor; the editor's controls
// implement it. Message thread only; a control may be destroyed with its editor at any time, so the
// processor keeps it by weak reference.
#pragma once

#include <juce_core/juce_core.h>

// The action message the processor sends its editor when a patch change finds learning on: the
// editor shows its learn overlays again.
inline constexpr const char* midiLearnResumedMessage = "setLearnMode";

class MidiLearnControl
{
public:
    virtual ~MidiLearnControl() = default;

    // The ID of the host parameter the control is bound to; empty for a control bound to nothing.
    virtual juce::String getLearnParameterID() const = 0;

    // Shows or hides the learn highlight and repaints the control completely.
    virtual void setLearnHighlight (bool shouldHighlight) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearnControl)
};
