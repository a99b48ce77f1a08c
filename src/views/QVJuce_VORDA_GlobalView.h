// The global controls panel in the lower left corner of the editor: what acts on all eight voice
// modules at once (the two oscillators' global frequency, portamento and vibrato with their group
// choice, detune, vintage, octave, reference tone, bend range, global tuning) and the edit row:
// UNDO, REDO, FLIP, and GROUP and OFFSET, which switch the Edit Mode in one undo step and follow it
// however it changes. The root view installs UNDO and REDO. Message thread only.
#pragma once

#include "processor/AsyncAudioParameterListener.h"
#include "widgets/ControlRows.h"
#include "widgets/GUIAttachment.h"
#include "widgets/QVJuce_Display.h"
#include "widgets/QVJuce_ImageButton.h"
#include "widgets/QVJuce_Slider.h"
#include "widgets/QVJuce_VORDA_Knobs.h"

#include <array>
#include <memory>
#include <vector>

class QVJuce_TextDisplay;
class VordaAudioProcessor;

class QVJuce_VORDA_GlobalView : public QVJuce_View, public juce::ActionListener
{
public:
    // The panel's captions.
    enum Caption
    {
        vco1Title,
        vco1Frequency,
        vco2Title,
        vco2Frequency,
        portamentoTitle,
        portamentoUpper,
        portamentoBoth,
        portamentoLower,
        vibratoTitle,
        vibratoRate,
        vibratoAmount,
        vibratoUpper,
        vibratoBoth,
        vibratoLower,
        tuneTitle,
        detune,
        vintage,
        octaveUp,
        octaveDown,
        referenceTone,
        bendRange,
        globalTune,
        undoCaption,
        redoCaption,
        flipCaption,
        groupCaption,
        offsetCaption,
        numCaptions
    };

    explicit QVJuce_VORDA_GlobalView (VordaAudioProcessor& processor);
    ~QVJuce_VORDA_GlobalView() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void actionListenerCallback (const juce::String& message) override;
    void setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state) override;

    // Called once by the root view after it has set the undo manager and the parameter display.
    void createAttachments (juce::AudioProcessorValueTreeState& state);
    void refreshAttachments();
    int getNumAttachments() const noexcept { return static_cast<int> (attachments.size()); }
    void clearShownControllerNumbers();

    void setParameterDisplay (QVJuce_TextDisplay* display) noexcept { parameterDisplay = display; }
    const std::vector<QVJuce_View*>& getLearnableControls() const noexcept { return learnableControls; }
    const ControlRows::Rows& getRows() const noexcept { return rows; }
    juce::Label& getCaption (Caption caption) noexcept { return captions[static_cast<std::size_t> (caption)]; }
    // Where the bracket joining the tops of RATE and AMOUNT runs, in the panel.
    const juce::Path& getVibratoBracket() const noexcept { return vibratoBracket; }

    QVJuce_View vco1Section, vco2Section, portamentoSection, vibratoSection, tuneSection, editSection;
    QVJuce_VORDA_LargeKnob vco1Knob, vco2Knob, portamentoKnob;
    QVJuce_VORDA_Switch portamentoSplitSwitch;
    QVJuce_VORDA_SmallKnob vibratoRateKnob, vibratoAmountKnob;
    QVJuce_VORDA_Switch vibratoSplitSwitch;
    QVJuce_VORDA_SmallKnob detuneKnob, vintageKnob;
    QVJuce_VORDA_Switch octaveSwitch;
    QVJuce_VORDA_ImageButton referenceToneButton;
    QVJuce_Display bendRangeDisplay, globalTuneDisplay;
    QVJuce_VORDA_ImageButton undoButton, redoButton;
    QVJuce_VORDA_GlobalFlipImageButton flipButton;
    QVJuce_VORDA_ImageButton groupButton, offsetButton;
    juce::ImageComponent makerLogoImage;

private:
    ControlRows::Rows makeRows();
    // GROUP or OFFSET pressed: the new Edit Mode as one undo step, the other key out.
    void switchEditMode (float mode, QVJuce_View& otherButton);
    void updateEditModeButtons();

    std::array<juce::Label, numCaptions> captions;
    juce::Path vibratoBracket;
    ControlRows::Rows rows;
    std::vector<QVJuce_View*> learnableControls;
    std::vector<std::unique_ptr<GUIAttachment>> attachments;
    QVJuce_TextDisplay* parameterDisplay = nullptr;
    VordaAudioProcessor& processor;
    Tavrin::AsyncAudioParameterListener editModeListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_GlobalView)
};
