// The front face of one voice module: VCO 1 and VCO 2, the filter with its mixer, the two envelopes,
// the LFO rate with its tempo sync, oscillator sync, and the module keys COPY, PASTE, ZOOM, LOCK,
// SOLO and MUTE around the activity lamp. It binds its controls to "voice" + N parameters through the
// panel base; the LFO rate knob edits the free or the synced rate as LFO SYNC says, and the MUTE
// state also shows as the alert ring of the module's level knob on the mixer. Message thread only.
#pragma once

#include "editor/QVJuce_VORDA_Panel.h"
#include "processor/AsyncAudioParameterListener.h"
#include "widgets/LedImageSet.h"
#include "widgets/QVJuce_Slider.h"
#include "widgets/QVJuce_VORDA_Button.h"
#include "widgets/QVJuce_VORDA_Knobs.h"
#include "widgets/QVJuce_VORDA_LED.h"
#include "widgets/QVJuce_VORDA_ZoomButton.h"

#include <array>

class QVJuce_VORDA_KVOFrontPanel : public QVJuce_VORDA_Panel
{
public:
    QVJuce_VORDA_KVOFrontPanel (int moduleNumber, VordaAudioProcessor& processor,
                                juce::AudioProcessorValueTreeState& parameterState);
    ~QVJuce_VORDA_KVOFrontPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void refreshAttachments() override;
    void createSpecialAttachments() override;

    // MUTE, SOLO, COPY and PASTE on their own parameters; the root view calls it before
    // createAttachments.
    void createPlainAttachments();
    void updateLfoRateBinding (bool synced);
    // The mixer's level knob of this module: it shows MUTE as its alert ring.
    void linkLevelKnob (QVJuce_View* knob);
    void muteChanged();
    void activityLedClicked (float pressed);

    // Sections and controls, for the module view, the root view's wiring and tests.
    QVJuce_View sectionVco1, sectionVco2, sectionVcf, sectionEnv1, sectionEnv2;
    juce::Label titleLabel;
    QVJuce_VORDA_LargeKnob vco1FrequencyKnob;
    QVJuce_VORDA_SmallKnob vco1ModKnob;
    QVJuce_VORDA_Switch vco1ModSourceSwitch;
    QVJuce_VORDA_SmallKnob vco1PulseKnob;
    std::array<juce::Label, 11> vco1Labels;
    QVJuce_VORDA_LargeKnob vco2FrequencyKnob;
    QVJuce_VORDA_SmallKnob vco2ModKnob;
    QVJuce_VORDA_Switch vco2ModSourceSwitch;
    QVJuce_VORDA_SmallKnob vco2PulseKnob;
    std::array<juce::Label, 11> vco2Labels;
    QVJuce_VORDA_LargeKnob vcfCutoffKnob;
    QVJuce_VORDA_LargeKnob vcfResonanceKnob;
    QVJuce_VORDA_SmallKnob vcfModDepthKnob;
    QVJuce_VORDA_SmallKnob vcfModeKnob;
    QVJuce_VORDA_Switch vcfModSourceSwitch;
    QVJuce_VORDA_Switch vcfBandpassSwitch;
    QVJuce_VORDA_SmallKnob mixVco1Knob, mixVco2Knob, mixVco3Knob;
    std::array<juce::Label, 22> vcfLabels;
    QVJuce_VORDA_SmallKnob env1AttackKnob, env1DecayKnob, env1SustainKnob;
    std::array<juce::Label, 5> env1Labels;
    QVJuce_VORDA_SmallKnob env2AttackKnob, env2DecayKnob, env2SustainKnob;
    std::array<juce::Label, 4> env2Labels;
    QVJuce_VORDA_SmallKnob lfoRateKnob;
    QVJuce_VORDA_Switch lfoSyncSwitch;
    QVJuce_VORDA_Switch oscSyncSwitch;
    std::array<juce::Label, 4> syncLabels;
    QVJuce_VORDA_Button copyButton;
    QVJuce_VORDA_Button pasteButton;
    QVJuce_VORDA_ZoomButton zoomButton;
    QVJuce_VORDA_LED activityLed;
    QVJuce_VORDA_Button lockButton;
    QVJuce_VORDA_Button soloButton;
    QVJuce_VORDA_Button muteButton;
    std::array<juce::Label, 6> buttonLabels;

    QVJuce_View* getLevelKnob() const noexcept { return levelKnob; }

private:
    // One row per control: frame, parameter, binding, widget number, place and the rings it shows.
    ControlRows::Rows makeRows();
    void layOutVcoCaptions (const QVJuce_View& section, const QVJuce_View& frequency, const QVJuce_View& mod,
                            const QVJuce_View& source, const QVJuce_View& pulse, std::array<juce::Label, 11>& labels);
    void layOutVcfCaptions();
    void layOutEnvelopeCaptions();
    void layOutButtonRow();
    void applyFonts();

    QVJuce_View* levelKnob = nullptr;
    Tavrin::AsyncAudioParameterListener muteListener;
    juce::ImageComponent ledImage;
    LedImageSet ledImages;
};
