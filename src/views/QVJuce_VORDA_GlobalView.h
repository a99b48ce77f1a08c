// The smallest global controls panel the root view needs, until the full panel replaces it: the edit
// row of the panel (UNDO, REDO, FLIP, GROUP, OFFSET) in its dashed box at the panel's own place.
// GROUP and OFFSET switch the Edit Mode and follow it; FLIP turns every module over; UNDO and REDO
// run the callbacks the root view installs. Message thread only.
#pragma once

#include "processor/AsyncAudioParameterListener.h"
#include "widgets/GUIAttachment.h"
#include "widgets/QVJuce_ImageButton.h"
#include "widgets/QVJuce_VORDA_Button.h"

#include <array>
#include <memory>
#include <vector>

class QVJuce_TextDisplay;
class VordaAudioProcessor;

class QVJuce_VORDA_GlobalView : public QVJuce_View, public juce::ActionListener
{
public:
    explicit QVJuce_VORDA_GlobalView (VordaAudioProcessor& processor);
    ~QVJuce_VORDA_GlobalView() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void actionListenerCallback (const juce::String& message) override;
    void setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state) override;

    // The panel's parameter bindings; this panel binds no parameter of its own yet.
    void createAttachments (juce::AudioProcessorValueTreeState& state);
    void refreshAttachments();
    int getNumAttachments() const noexcept { return static_cast<int> (attachments.size()); }

    void setParameterDisplay (QVJuce_TextDisplay* display) noexcept { parameterDisplay = display; }
    // The controls whose learned controller number the root view clears.
    const std::vector<QVJuce_View*>& getLearnableControls() const noexcept { return learnableControls; }

    QVJuce_View editSection;
    QVJuce_VORDA_Button undoButton, redoButton;
    QVJuce_VORDA_GlobalFlipImageButton flipButton;
    QVJuce_VORDA_ImageButton groupButton, offsetButton;
    std::array<juce::Label, 5> editLabels;

private:
    void editModeChanged();
    void setEditMode (float mode);

    VordaAudioProcessor& processor;
    QVJuce_TextDisplay* parameterDisplay = nullptr;
    Tavrin::AsyncAudioParameterListener editModeListener;
    std::vector<std::unique_ptr<GUIAttachment>> attachments;
    std::vector<QVJuce_View*> learnableControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_GlobalView)
};
