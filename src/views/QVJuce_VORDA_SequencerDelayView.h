// The smallest sequencer panel the root view needs, until the full sequencer, delay and reverb panel
// replaces it: the eight step lamps with their numbers, the sequencer LOCK, LOAD and SAVE of
// sequencer presets ("loadSeqPreset," and "saveSeqPreset,") and the MIDI key that drags the sequence
// out as a MIDI file ("midiDrag"). The root view's timer lights the step lamps. Message thread only.
#pragma once

#include "widgets/GUIAttachment.h"
#include "widgets/QVJuce_VORDA_Button.h"
#include "widgets/QVJuce_VORDA_LED.h"

#include <array>
#include <memory>
#include <vector>

class QVJuce_TextDisplay;
class VordaAudioProcessor;

class QVJuce_VORDA_SequencerDelayView : public QVJuce_View, public juce::ActionListener
{
public:
    static constexpr int numSteps = 8;

    explicit QVJuce_VORDA_SequencerDelayView (VordaAudioProcessor& processor);
    ~QVJuce_VORDA_SequencerDelayView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void actionListenerCallback (const juce::String& message) override;
    void setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state) override;

    // The panel's parameter bindings; this panel binds no parameter of its own yet.
    void createAttachments (juce::AudioProcessorValueTreeState& state);
    void refreshAttachments();
    int getNumAttachments() const noexcept { return static_cast<int> (attachments.size()); }

    void setSequencerLocked (bool locked);
    void setEffectsLocked (bool locked);
    bool isSequencerLocked() const noexcept { return sequencerLocked; }
    bool areEffectsLocked() const noexcept { return effectsLocked; }

    void setParameterDisplay (QVJuce_TextDisplay* display) noexcept { parameterDisplay = display; }
    const std::vector<QVJuce_View*>& getLearnableControls() const noexcept { return learnableControls; }

    QVJuce_View sequencerSection;
    juce::Label titleLabel;
    std::array<QVJuce_VORDA_LED, numSteps> stepLights;
    std::array<juce::Label, numSteps> stepLabels;
    QVJuce_VORDA_Button lockButton, loadButton, saveButton;
    QVJuce_VORDA_MidiDragButton midiDragButton;
    std::array<juce::Label, 4> buttonLabels;
    int currentStep = 0;

private:
    VordaAudioProcessor& processor;
    QVJuce_TextDisplay* parameterDisplay = nullptr;
    bool sequencerLocked = false;
    bool effectsLocked = false;
    std::vector<std::unique_ptr<GUIAttachment>> attachments;
    std::vector<QVJuce_View*> learnableControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_SequencerDelayView)
};
