// Base class of every control of the editor. For now it holds what MIDI learn needs of a control: the
// ID of the host parameter it is bound to and whether it shows the learn highlight. Message thread.
#pragma once

#include "processor/MidiLearnControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QVJuce_View : public juce::Component, public MidiLearnControl
{
public:
    QVJuce_View() = default;
    ~QVJuce_View() override = default;

    // Set when an attachment binds the control; empty for a control bound to nothing.
    void setParameterID (const juce::String& newParameterID) { parameterID = newParameterID; }
    const juce::String& getParameterID() const noexcept { return parameterID; }

    // --- MidiLearnControl ---
    juce::String getLearnParameterID() const override { return parameterID; }

    // The control is the current MIDI learn target.
    void setLearnHighlight (bool shouldHighlight) override;
    bool isLearnHighlighted() const noexcept { return learnHighlight; }

private:
    juce::String parameterID;
    bool learnHighlight = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_View)
};
