// The rear face of one voice module: VCO 3 (the modulation oscillator), LFO 1, eleven velocity
// amounts, filter tracking and the aftertouch amount with its destination, plus ZOOM, the activity
// lamp and single-module preset LOAD and SAVE. Four knobs switch parameters at run time: VCO 3
// FREQUENCY and INTRO follow the VCO 3 LFO RATE switch, LFO INTRO follows the LFO SYNC switch, and AFTERTOUCH
// AMOUNT edits the amount of the chosen pressure destination. Message thread only.
#pragma once

#include "editor/QVJuce_VORDA_Panel.h"
#include "processor/AsyncAudioParameterListener.h"
#include "widgets/QVJuce_Display.h"
#include "widgets/QVJuce_Slider.h"
#include "widgets/QVJuce_VORDA_Button.h"
#include "widgets/QVJuce_VORDA_Knobs.h"
#include "widgets/QVJuce_VORDA_LED.h"
#include "widgets/QVJuce_VORDA_WaveDisplay.h"
#include "widgets/QVJuce_VORDA_ZoomButton.h"

#include <array>

class QVJuce_VORDA_KVORearPanel : public QVJuce_VORDA_Panel
{
public:
    static constexpr int numPressureDestinations = 5;
    static constexpr int numVelocityKnobs = 11;

    QVJuce_VORDA_KVORearPanel (int moduleNumber, VordaAudioProcessor& processor,
                               juce::AudioProcessorValueTreeState& parameterState);
    ~QVJuce_VORDA_KVORearPanel() override;

    void resized() override;

    void refreshAttachments() override;
    void setLocked (bool locked) override;
    void createSpecialAttachments() override;

    void updateVco3Binding (int mode);
    void updateLfoIntroBinding (bool sync);
    void updateAftertouchAmountBinding (int destination);
    void refreshPressureRings();

    // The suffix of the amount of pressure destination 0..4 ("" outside).
    static juce::String pressureSuffix (int destination);
    // The velocity knob of this amount suffix, or null.
    QVJuce_VORDA_SmallKnob* findVelocityKnob (const juce::String& amountSuffix);
    // The knob whose pressure ring shows this pressure amount (a suffix of pressureSuffix).
    void setPressureTarget (const juce::String& amountSuffix, QVJuce_Knob* knob);

    QVJuce_View sectionVco3, sectionLfo, sectionVelocity, sectionFilterTrack, sectionAftertouch;
    juce::Label titleLabel;
    QVJuce_VORDA_LargeKnob vco3FrequencyKnob;
    QVJuce_VORDA_Switch vco3WaveShapeSwitch, vco3ModSourceSwitch, vco3ModEnvSwitch, vco3LfoRateSwitch,
        vco3RetriggerSwitch;
    QVJuce_VORDA_SmallKnob vco3IntroKnob;
    std::array<juce::Label, 20> vco3Labels;
    QVJuce_VORDA_WaveDisplay lfoWaveDisplay;
    QVJuce_VORDA_SmallKnob lfoWaveKnob;
    QVJuce_VORDA_Switch lfoRetriggerSwitch;
    QVJuce_VORDA_SmallKnob lfoIntroKnob;
    std::array<juce::Label, 5> lfoLabels;
    std::array<QVJuce_VORDA_SmallKnob, numVelocityKnobs> velocityKnobs;
    std::array<juce::Label, 22> velocityLabels;
    QVJuce_VORDA_SmallKnob filterTrackAmountKnob;
    QVJuce_Display filterTrackCentreDisplay;
    QVJuce_VORDA_Switch filterTrackCurveSwitch;
    std::array<juce::Label, 5> filterTrackLabels;
    QVJuce_VORDA_SmallKnob pressureAmountKnob;
    QVJuce_VORDA_AftertouchDisplay pressureDestDisplay;
    std::array<juce::Label, 3> aftertouchLabels;
    QVJuce_VORDA_ZoomButton zoomButton;
    QVJuce_VORDA_LED activityLed;
    QVJuce_VORDA_Button loadButton, saveButton;
    juce::Label zoomLabel, loadLabel, saveLabel;

    // The knob whose pressure ring shows each destination's amount, by destination; set by the owners.
    std::array<QVJuce_Knob*, numPressureDestinations> pressureTargetKnobs{};

    GUIAttachment* getWaveDisplayAttachment() const noexcept { return waveDisplayAttachment.get(); }

private:
    // The filter track's centre display takes its size from its frame.
    static constexpr int keyscaleCentreSize = displaySize + 1;

    // One row per control: frame, parameter, binding, widget number and place.
    ControlRows::Rows makeRows();
    void layOutVco3Captions();
    void layOutLfoCaptions();
    void layOutVelocityCaptions();
    void layOutLowerCaptions();
    void layOutBottomRow();
    void applyFonts();
    int currentIntegerValue (const QVJuce_View& control) const;

    std::unique_ptr<GUIAttachment> waveDisplayAttachment;
    Tavrin::AsyncAudioParameterListener vco3ModeListener, pressureDestListener;
};
