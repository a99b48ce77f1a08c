#include "editor/QVJuce_VORDA_KVOFrontPanel.h"

#include "engine/ParameterCatalogue.h"
#include "engine/SimpleVoice.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/Palette.h"
#include "widgets/PanelLayout.h"

using namespace panel_layout;
using ParameterCatalogue::AllocatorRow;
using ParameterCatalogue::EnvelopeRow;
using ParameterCatalogue::HostOnlyParameter;
using ParameterCatalogue::idOf;
using ParameterCatalogue::ProcessorRow;
using ParameterCatalogue::suffixOf;
using ParameterCatalogue::VoiceModuleRow;

namespace
{
// Label positions in the section label arrays.
enum VcoLabel
{
    vcoTitle,
    vcoFrequency,
    vcoMod,
    vcoModLeft,
    vcoModRight,
    vcoSourceLeft,
    vcoSourceMiddle,
    vcoSourceRight,
    vcoPulse,
    vcoPulseLeft,
    vcoPulseRight
};

enum VcfLabel
{
    vcfTitle,
    vcfFrequency,
    vcfMod,
    vcfModMinus,
    vcfModPlus,
    vcfSourceLeft,
    vcfSourceMiddle,
    vcfSourceRight,
    vcfResonance,
    vcfNotch,
    vcfLowPass,
    vcfHighPass,
    vcfBandPass,
    vcfMixVco1,
    vcfMixVco2,
    vcfMixVco3,
    vcfMixVco1Left,
    vcfMixVco1Right,
    vcfMixVco2Left,
    vcfMixVco2Right,
    vcfMixVco3Left,
    vcfMixVco3Right
};

enum SyncLabel
{
    oscSyncCaption,
    oscSyncOn,
    lfoRateCaption,
    lfoSyncCaption
};

const juce::StringArray vcfTexts{"VCF",       "FREQUENCY", "MOD", "-",   "+",   "ENV\n2", "VCO3\n.", "LFO\n1",
                                 "RESONANCE", "NOTCH",     "LP",  "HP",  "BP",  "VCO1",   "VCO2",    "VCO3",
                                 "SAW",       "PUL",       "SAW", "PUL", "WAV", "NOI"};
const juce::StringArray env1Texts{"ENV1", "(VCA)", "ATTACK", "DECAY", "SUSTAIN"};
const juce::StringArray env2Texts{"ENV2", "ATTACK", "DECAY", "SUSTAIN"};
const juce::StringArray syncTexts{"SYNC", "ON", "LFO1\nRATE", "SYNC"};
const juce::StringArray buttonTexts{"COPY", "PASTE", "ZOOM", "LOCK", "SOLO", "MUTE"};
} // namespace

QVJuce_VORDA_KVOFrontPanel::QVJuce_VORDA_KVOFrontPanel (int module, VordaAudioProcessor& processorToUse,
                                                        juce::AudioProcessorValueTreeState& state)
    : QVJuce_VORDA_Panel (module, processorToUse, state)
{
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("Oriya Mn");

    addAndMakeVisible (titleLabel);
    styleLabel (titleLabel, "SYNTHESIZER EXPANDER MODULE " + juce::String (moduleNumber));

    const juce::Colour panelColour = Palette::panel();
    buildVcoSection (
        sectionVco1, vco1FrequencyKnob, vco1ModKnob, vco1ModSourceSwitch, vco1PulseKnob, vco1Labels,
        {"VCO 1", "FREQUENCY", "MOD1", "FQ", "PW", "ENV\n1", "VCO3\n.", "LFO\n1", "PULSE WIDTH", "10%", "90%"});
    buildVcoSection (
        sectionVco2, vco2FrequencyKnob, vco2ModKnob, vco2ModSourceSwitch, vco2PulseKnob, vco2Labels,
        {"VCO 2", "FREQUENCY", "MOD2", "FQ", "PW", "ENV\n2", "VCO3\n.", "LFO\n1", "PULSE WIDTH", "10%", "90%"});

    // The filter section lies over the lamp's corner of the panel: its own face is see-through.
    addAndMakeVisible (sectionVcf);
    styleFrame (sectionVcf, juce::Colour (0x00FFFFFF));
    for (auto* knob : std::initializer_list<QVJuce_View*>{&vcfCutoffKnob, &vcfResonanceKnob, &vcfModDepthKnob,
                                                          &vcfModeKnob, &mixVco1Knob, &mixVco2Knob, &mixVco3Knob})
        sectionVcf.addAndMakeVisible (*knob);
    for (int i = 0; i < static_cast<int> (vcfLabels.size()); ++i)
    {
        sectionVcf.addAndMakeVisible (vcfLabels[static_cast<std::size_t> (i)]);
        styleLabel (vcfLabels[static_cast<std::size_t> (i)], vcfTexts[i]);
    }
    sectionVcf.addAndMakeVisible (vcfModSourceSwitch);
    sectionVcf.addAndMakeVisible (vcfBandpassSwitch);
    vcfModDepthKnob.setArrowDecoration();
    vcfModeKnob.setArrowDecoration();
    vcfModSourceSwitch.setMaximum (2.0f);
    vcfModSourceSwitch.setValue (1.0f);
    vcfBandpassSwitch.setMaximum (1.0f);
    vcfBandpassSwitch.setOutlineWidth (2);
    vcfBandpassSwitch.setValue (0.0f);
    for (auto* mix : {&mixVco1Knob, &mixVco2Knob, &mixVco3Knob})
    {
        mix->setArrowDecoration();
        mix->setDefaultValue (0.5f);
    }

    addAndMakeVisible (sectionEnv1);
    styleFrame (sectionEnv1, panelColour);
    for (auto* knob : {&env1AttackKnob, &env1DecayKnob, &env1SustainKnob})
        sectionEnv1.addAndMakeVisible (*knob);
    for (int i = 0; i < static_cast<int> (env1Labels.size()); ++i)
    {
        sectionEnv1.addAndMakeVisible (env1Labels[static_cast<std::size_t> (i)]);
        styleLabel (env1Labels[static_cast<std::size_t> (i)], env1Texts[i]);
    }

    addAndMakeVisible (sectionEnv2);
    styleFrame (sectionEnv2, panelColour);
    for (int i = 0; i < static_cast<int> (env2Labels.size()); ++i)
    {
        sectionEnv2.addAndMakeVisible (env2Labels[static_cast<std::size_t> (i)]);
        styleLabel (env2Labels[static_cast<std::size_t> (i)], env2Texts[i]);
    }
    for (auto* knob : {&env2AttackKnob, &env2DecayKnob, &env2SustainKnob})
        sectionEnv2.addAndMakeVisible (*knob);

    for (int i = 0; i < static_cast<int> (syncLabels.size()); ++i)
        styleLabel (syncLabels[static_cast<std::size_t> (i)], syncTexts[i]);
    // The oscillator-sync caption sits on the frames' dashes between VCO 1 and VCO 2.
    syncLabels[oscSyncCaption].setColour (juce::Label::backgroundColourId, panelColour);
    addAndMakeVisible (syncLabels[oscSyncCaption]);
    addAndMakeVisible (syncLabels[oscSyncOn]);
    addAndMakeVisible (syncLabels[lfoSyncCaption]);
    addAndMakeVisible (syncLabels[lfoRateCaption]);
    addAndMakeVisible (lfoRateKnob);
    addAndMakeVisible (oscSyncSwitch);
    addAndMakeVisible (copyButton);
    addAndMakeVisible (pasteButton);
    addAndMakeVisible (zoomButton);
    addAndMakeVisible (activityLed);
    addAndMakeVisible (lfoSyncSwitch);
    addAndMakeVisible (lockButton);
    addAndMakeVisible (soloButton);
    addAndMakeVisible (muteButton);
    for (int i = 0; i < static_cast<int> (buttonLabels.size()); ++i)
    {
        addAndMakeVisible (buttonLabels[static_cast<std::size_t> (i)]);
        styleLabel (buttonLabels[static_cast<std::size_t> (i)], buttonTexts[i]);
    }

    for (auto* button : {&copyButton, &pasteButton, &lockButton, &soloButton, &muteButton})
        button->setBorderWidth (2);
    zoomButton.setBorderWidth (2);
    copyButton.setShowsPressedState();
    pasteButton.setShowsPressedState();
    lockButton.setOnColour (juce::Colour (0xFFFFFFFF));
    lockButton.setLitColour (juce::Colour (0xFFFFFFFF));
    soloButton.setOnColour (Palette::solo());
    soloButton.setLitColour (Palette::solo());
    muteButton.setOnColour (Palette::mute());
    muteButton.setLitColour (Palette::mute());
    activityLed.onClick = [this] (float pressed) { activityLedClicked (pressed); };

    zoomButton.addActionListener (this);
    lockButton.addActionListener (this);

    collectControls();
    assignParameterIds();
    for (auto* knob : {&env1AttackKnob, &env1DecayKnob, &env2AttackKnob, &env2DecayKnob})
        knob->setCubeSkew (true);

    ledImage.setImage (ledImages.getImage (3));
    ledImage.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (ledImage);
}

QVJuce_VORDA_KVOFrontPanel::~QVJuce_VORDA_KVOFrontPanel()
{
    muteListener.callback = nullptr;
    zoomButton.removeActionListener (this);
    lockButton.removeActionListener (this);
    releaseAttachments();
}

void QVJuce_VORDA_KVOFrontPanel::buildVcoSection (QVJuce_View& section, QVJuce_VORDA_LargeKnob& frequency,
                                                  QVJuce_VORDA_SmallKnob& mod, QVJuce_VORDA_Switch& source,
                                                  QVJuce_VORDA_SmallKnob& pulse, std::array<juce::Label, 11>& labels,
                                                  const juce::StringArray& texts)
{
    addAndMakeVisible (section);
    styleFrame (section, Palette::panel());
    section.addAndMakeVisible (frequency);
    section.addAndMakeVisible (mod);
    section.addAndMakeVisible (pulse);
    for (int i = 0; i < static_cast<int> (labels.size()); ++i)
    {
        section.addAndMakeVisible (labels[static_cast<std::size_t> (i)]);
        styleLabel (labels[static_cast<std::size_t> (i)], texts[i]);
    }
    section.addAndMakeVisible (source);

    frequency.setMinimum (-24.0f);
    frequency.setMaximum (24.0f);
    frequency.setStepDragWithModifiers (true);
    frequency.setCentreFineMode (true);
    mod.setArrowDecoration();
    pulse.setArrowDecoration();
    source.setMaximum (2.0f);
    source.setValue (1.0f);
}

//==============================================================================
void QVJuce_VORDA_KVOFrontPanel::collectControls()
{
    knobs = {&vco1FrequencyKnob, &vco2FrequencyKnob, &vco1PulseKnob,    &vco2PulseKnob,   &vco1ModKnob,
             &vco2ModKnob,       &vcfCutoffKnob,     &vcfResonanceKnob, &vcfModDepthKnob, &vcfModeKnob,
             &mixVco1Knob,       &mixVco2Knob,       &mixVco3Knob,      &env1AttackKnob,  &env1DecayKnob,
             &env1SustainKnob,   &env2AttackKnob,    &env2DecayKnob,    &env2SustainKnob, &lfoRateKnob};
    groupKnobs.assign (knobs.begin(), knobs.end() - 1);
    switches = {&vco1ModSourceSwitch, &vco2ModSourceSwitch, &vcfModSourceSwitch,
                &vcfBandpassSwitch,   &lfoSyncSwitch,       &oscSyncSwitch};
}

void QVJuce_VORDA_KVOFrontPanel::assignParameterIds()
{
    const std::pair<QVJuce_View*, const char*> ids[] = {
        {&vco1FrequencyKnob, suffixOf (VoiceModuleRow::vco1Frequency)},
        {&vco1ModKnob, suffixOf (VoiceModuleRow::vco1Modulation)},
        {&vco1ModSourceSwitch, suffixOf (VoiceModuleRow::vco1ModulationSource)},
        {&vco1PulseKnob, suffixOf (VoiceModuleRow::vco1PulseWidth)},
        {&vco2FrequencyKnob, suffixOf (VoiceModuleRow::vco2Frequency)},
        {&vco2ModKnob, suffixOf (VoiceModuleRow::vco2Modulation)},
        {&vco2ModSourceSwitch, suffixOf (VoiceModuleRow::vco2ModulationSource)},
        {&vco2PulseKnob, suffixOf (VoiceModuleRow::vco2PulseWidth)},
        {&vcfCutoffKnob, suffixOf (VoiceModuleRow::filterCutoff)},
        {&vcfResonanceKnob, suffixOf (VoiceModuleRow::filterResonance)},
        {&vcfModDepthKnob, suffixOf (VoiceModuleRow::filterModulationDepth)},
        {&vcfModeKnob, suffixOf (VoiceModuleRow::filterMode)},
        {&vcfModSourceSwitch, suffixOf (VoiceModuleRow::filterModulationSource)},
        {&vcfBandpassSwitch, suffixOf (VoiceModuleRow::bandpass)},
        {&mixVco1Knob, suffixOf (VoiceModuleRow::vco1Mix)},
        {&mixVco2Knob, suffixOf (VoiceModuleRow::vco2Mix)},
        {&mixVco3Knob, suffixOf (VoiceModuleRow::vco3Mix)},
        {&env1AttackKnob, suffixOf (EnvelopeRow::env1Attack)},
        {&env1DecayKnob, suffixOf (EnvelopeRow::env1Decay)},
        {&env1SustainKnob, suffixOf (EnvelopeRow::env1Sustain)},
        {&env2AttackKnob, suffixOf (EnvelopeRow::env2Attack)},
        {&env2DecayKnob, suffixOf (EnvelopeRow::env2Decay)},
        {&env2SustainKnob, suffixOf (EnvelopeRow::env2Sustain)},
        {&lfoRateKnob, suffixOf (VoiceModuleRow::lfoRate)},
        {&lfoSyncSwitch, suffixOf (VoiceModuleRow::lfoSync)},
        {&oscSyncSwitch, suffixOf (VoiceModuleRow::vcoSync)},
        {&soloButton, suffixOf (VoiceModuleRow::solo)},
        {&muteButton, suffixOf (VoiceModuleRow::mute)},
        {&lockButton, suffixOf (VoiceModuleRow::lock)}};

    for (const auto& [control, suffix] : ids)
        control->setParameterID (moduleParameterId (suffix));
}

//==============================================================================
void QVJuce_VORDA_KVOFrontPanel::createPlainAttachments()
{
    const std::pair<QVJuce_View*, const char*> plain[] = {{&muteButton, suffixOf (VoiceModuleRow::mute)},
                                                          {&soloButton, suffixOf (VoiceModuleRow::solo)},
                                                          {&copyButton, suffixOf (HostOnlyParameter::copyModule)},
                                                          {&pasteButton, suffixOf (HostOnlyParameter::pasteModule)}};

    for (const auto& [control, suffix] : plain)
        if (auto* parameter = findParameter (suffix))
            extraAttachments.push_back (
                std::make_unique<GUIAttachment> (*parameter, *control, nullptr, parameterDisplay));
}

void QVJuce_VORDA_KVOFrontPanel::createSpecialAttachments()
{
    const auto syncedRate = suffixOf (VoiceModuleRow::lfoSyncRate);
    const auto freeRate = suffixOf (VoiceModuleRow::lfoRate);
    specialAttachments[syncedRate] = makeModuleAttachment (syncedRate, lfoRateKnob, false);
    specialAttachments[freeRate] = makeModuleAttachment (freeRate, lfoRateKnob, true);
    updateLfoRateBinding (false);
}

void QVJuce_VORDA_KVOFrontPanel::updateLfoRateBinding (bool synced)
{
    const auto syncedRate = suffixOf (VoiceModuleRow::lfoSyncRate);
    const auto freeRate = suffixOf (VoiceModuleRow::lfoRate);
    if (synced)
        activateSpecial ({freeRate}, syncedRate);
    else
        activateSpecial ({syncedRate}, freeRate);

    lfoRateKnob.setContinuous (!synced);
}

void QVJuce_VORDA_KVOFrontPanel::refreshAttachments()
{
    QVJuce_VORDA_Panel::refreshAttachments();

    auto* sync = parameterState->getParameter (lfoSyncSwitch.getParameterID());
    updateLfoRateBinding (sync != nullptr && sync->convertFrom0to1 (sync->getValue()) != 0.0f);
}

void QVJuce_VORDA_KVOFrontPanel::linkLevelKnob (QVJuce_View* knob)
{
    levelKnob = knob;
    if (auto* mute = findParameter (suffixOf (VoiceModuleRow::mute)))
        muteListener.attachToParameter (mute);
    muteListener.callback = [this] { muteChanged(); };
    muteChanged();
}

void QVJuce_VORDA_KVOFrontPanel::muteChanged()
{
    if (levelKnob == nullptr)
        return;

    // The mixer lights the same ring while the module's group level is 0: unmuting must not hide that.
    auto* groupLevel =
        parameterState->getParameter (idOf (moduleNumber <= 4 ? ProcessorRow::lowerVolume : ProcessorRow::upperVolume));
    const bool groupSilent = groupLevel != nullptr && groupLevel->convertFrom0to1 (groupLevel->getValue()) == 0.0f;
    levelKnob->setAlertHighlight (muteListener.getValue() != 0.0f || groupSilent);
}

void QVJuce_VORDA_KVOFrontPanel::activityLedClicked (float pressed)
{
    auditionModule (static_cast<int> (pressed));

    auto* polyCycle = parameterState->getParameter (idOf (AllocatorRow::continuousRotation));
    auto* voiceMode = parameterState->getParameter (idOf (AllocatorRow::keyboardMode));
    if (polyCycle == nullptr || voiceMode == nullptr)
        return;

    const auto plain = [] (juce::RangedAudioParameter& parameter)
    { return static_cast<int> (parameter.convertFrom0to1 (parameter.getValue())); };

    // In this keyboard mode the next key starts its cycle at the module whose lamp was pressed. The
    // allocator places the start itself at its next note-on, where its group sizes are its own.
    if (plain (*polyCycle) == 0 && plain (*voiceMode) == 1)
        processor->getAllocator().requestCyclePosition (moduleNumber - 1);
}

//==============================================================================
void QVJuce_VORDA_KVOFrontPanel::paint (juce::Graphics& g)
{
    QVJuce_View::paint (g);
}

void QVJuce_VORDA_KVOFrontPanel::resized()
{
    zoomed = zoomButton.getValue() != 0.0f;

    const int W = getWidth(), H = getHeight();
    centre (titleLabel, W, truncated (0.2 * H), truncated (0.5 * W), truncated (0.036 * H));

    for (auto* section : {&sectionVco1, &sectionVco2, &sectionVcf, &sectionEnv1, &sectionEnv2})
        applyFrameGeometry (*section, W);

    sectionVco1.setBounds (relative (W, H, 0.04, 0.08, 0.2, 0.61));
    sectionVco2.setBounds (relative (W, H, 0.28, 0.08, 0.2, 0.61));
    sectionVcf.setBounds (relative (W, H, 0.52, 0.08, 0.44, 0.61));
    sectionEnv1.setBounds (relative (W, H, 0.06, 0.705, 0.36, 0.195));
    sectionEnv2.setBounds (relative (W, H, 0.54, 0.705, 0.36, 0.195));
    sectionEnv1.setCentrePosition (truncated (0.26 * W), truncated (sectionEnv1.getHeight() / 2 + 0.705 * H));
    sectionEnv2.setCentrePosition (truncated (0.74 * W), truncated (sectionEnv2.getHeight() / 2 + 0.705 * H));

    const int lampSide = truncated (0.08 * W);
    centre (ledImage, lampSide, lampSide, truncated (0.7375 * W), truncated (0.265 * H));
    ledImage.setImage (ledImages.getImage (zoomed ? 4 : 3));

    layOutVcoSection (sectionVco1, vco1FrequencyKnob, vco1ModKnob, vco1ModSourceSwitch, vco1PulseKnob, vco1Labels);
    layOutVcoSection (sectionVco2, vco2FrequencyKnob, vco2ModKnob, vco2ModSourceSwitch, vco2PulseKnob, vco2Labels);
    layOutVcfSection();
    layOutEnvelopes();

    // LFO rate and the two sync levers, in panel coordinates.
    const double u = 0.125 * W, D = 0.035 * H;
    const int knobSide = truncated (0.1388 * W);
    centre (lfoRateKnob, knobSide, knobSide, W / 2, truncated (0.78 * H));
    lfoSyncSwitch.setBounds (relative (W, H, 0.47, 0.855, 0.06, 0.04));
    oscSyncSwitch.setBounds (relative (W, H, 0.2325, 0.265, 0.06, 0.04));
    placeLabel (syncLabels[oscSyncCaption], 0.8 * u, D,
                {centreX (oscSyncSwitch), truncated (oscSyncSwitch.getY() - 0.3 * oscSyncSwitch.getHeight())});
    placeLabel (syncLabels[oscSyncOn], u, D, pointOf (oscSyncSwitch, 1.25, 0.5));
    placeLabel (syncLabels[lfoRateCaption], 1.5 * u, 3.0 * D,
                {centreX (lfoRateKnob), truncated (lfoRateKnob.getY() + 0.05 * lfoSyncSwitch.getHeight())});
    placeLabel (syncLabels[lfoSyncCaption], u, D,
                {centreX (lfoSyncSwitch), truncated (lfoSyncSwitch.getY() - 0.3 * lfoSyncSwitch.getHeight())});

    layOutButtonRow();
    applyFonts();
}

void QVJuce_VORDA_KVOFrontPanel::layOutVcoSection (QVJuce_View& section, QVJuce_VORDA_LargeKnob& frequency,
                                                   QVJuce_VORDA_SmallKnob& mod, QVJuce_VORDA_Switch& source,
                                                   QVJuce_VORDA_SmallKnob& pulse, std::array<juce::Label, 11>& labels)
{
    const int W = getWidth(), H = getHeight();
    const int sw = section.getWidth(), sh = section.getHeight();
    const int knobSide = truncated (0.1388 * W);
    const double u = 0.125 * W, D = 0.035 * H;

    centre (frequency, knobSide, knobSide, truncated (0.5 * sw), truncated (0.24 * sh));
    centre (mod, knobSide, knobSide, truncated (0.5 * sw), truncated (0.5 * sh));
    centre (source, truncated (0.12 * W), truncated (0.04 * W), truncated (0.5 * sw), truncated (0.7 * sh));
    centre (pulse, knobSide, knobSide, truncated (0.5 * sw), truncated (0.88 * sh));

    placeLabel (labels[vcoTitle], 5.0 * u, 1.2 * D, {sw / 2, truncated (0.055 * sh)});
    placeLabel (labels[vcoFrequency], 3.0 * u, D,
                {centreX (frequency), truncated (frequency.getY() - 0.025 * frequency.getHeight())});
    placeLabel (labels[vcoMod], u, D, knobCaptionCentre (mod, 0.05));
    placeLabel (labels[vcoModLeft], u, D, pointOf (mod, 0.2, 0.85));
    placeLabel (labels[vcoModRight], u, D, pointOf (mod, 0.8, 0.85));
    placeLabel (labels[vcoSourceLeft], u, 2.0 * D,
                {truncated (source.getX() - 0.0225 * source.getWidth()), source.getY()});
    placeLabel (labels[vcoSourceMiddle], 0.9 * u, 2.0 * D, {centreX (source), source.getY()});
    placeLabel (labels[vcoSourceRight], 0.8 * u, 2.0 * D, {source.getRight(), source.getY()});
    placeLabel (labels[vcoPulse], 2.0 * u, D, knobCaptionCentre (pulse, 0.05));
    placeLabel (labels[vcoPulseLeft], 2.0 * u, D, pointOf (pulse, 0.2, 0.85));
    placeLabel (labels[vcoPulseRight], 2.0 * u, D, pointOf (pulse, 0.8, 0.85));
}

void QVJuce_VORDA_KVOFrontPanel::layOutVcfSection()
{
    const int W = getWidth(), H = getHeight();
    const int sw = sectionVcf.getWidth(), sh = sectionVcf.getHeight();
    const int knobSide = truncated (0.1388 * W);
    const double u = 0.125 * W, D = 0.035 * H;
    const auto at = [] (double fraction, int size) { return truncated (fraction * size); };

    centre (vcfCutoffKnob, knobSide, knobSide, at (0.225, sw), at (0.24, sh));
    centre (vcfModDepthKnob, knobSide, knobSide, at (0.225, sw), at (0.5, sh));
    centre (vcfModSourceSwitch, truncated (0.12 * W), truncated (0.04 * W), at (0.225, sw), at (0.7, sh));
    centre (vcfResonanceKnob, knobSide, knobSide, at (0.775, sw), at (0.24, sh));
    centre (vcfModeKnob, knobSide, knobSide, at (0.775, sw), at (0.5, sh));
    centre (vcfBandpassSwitch, truncated (0.12 * W / 3.0 * 2.0), truncated (0.04 * W), at (0.775, sw), at (0.7, sh));
    centre (mixVco1Knob, knobSide, knobSide, at (0.225, sw), at (0.88, sh));
    centre (mixVco2Knob, knobSide, knobSide, at (0.5, sw), at (0.88, sh));
    centre (mixVco3Knob, knobSide, knobSide, at (0.775, sw), at (0.88, sh));

    auto& l = vcfLabels;
    placeLabel (l[vcfTitle], 5.0 * u, 1.2 * D, {sw / 2, at (0.055, sh)});
    placeLabel (l[vcfFrequency], 3.0 * u, D,
                {centreX (vcfCutoffKnob), truncated (vcfCutoffKnob.getY() - 0.025 * vcfCutoffKnob.getHeight())});
    placeLabel (l[vcfMod], u, D,
                knobCaptionCentre (vcfModDepthKnob, 0.05).withX (pointOf (vcfModDepthKnob, 0.49, 0.0).x));
    placeLabel (l[vcfModMinus], u, D, pointOf (vcfModDepthKnob, 0.2, 0.85));
    placeLabel (l[vcfModPlus], u, D, pointOf (vcfModDepthKnob, 0.8, 0.85));
    placeLabel (
        l[vcfSourceLeft], u, 2.0 * D,
        {truncated (vcfModSourceSwitch.getX() - 0.0225 * vcfModSourceSwitch.getWidth()), vcfModSourceSwitch.getY()});
    placeLabel (l[vcfSourceMiddle], 0.9 * u, 2.0 * D, {centreX (vcfModSourceSwitch), vcfModSourceSwitch.getY()});
    placeLabel (l[vcfSourceRight], 0.8 * u, 2.0 * D, {vcfModSourceSwitch.getRight(), vcfModSourceSwitch.getY()});
    placeLabel (
        l[vcfResonance], 3.0 * u, D,
        {centreX (vcfResonanceKnob), truncated (vcfResonanceKnob.getY() - 0.025 * vcfResonanceKnob.getHeight())});
    placeLabel (l[vcfNotch], u, D, knobCaptionCentre (vcfModeKnob, 0.05));
    placeLabel (l[vcfLowPass], u, D, pointOf (vcfModeKnob, 0.2, 0.85));
    placeLabel (l[vcfHighPass], u, D, pointOf (vcfModeKnob, 0.8, 0.85));
    placeLabel (l[vcfBandPass], u, D, pointOf (vcfBandpassSwitch, 1.15, 0.5));

    const QVJuce_View* mixKnobs[] = {&mixVco1Knob, &mixVco2Knob, &mixVco3Knob};
    for (int i = 0; i < 3; ++i)
    {
        const auto& knob = *mixKnobs[i];
        placeLabel (l[static_cast<std::size_t> (vcfMixVco1 + i)], u, D, knobCaptionCentre (knob, 0.05));
        placeLabel (l[static_cast<std::size_t> (vcfMixVco1Left + 2 * i)], u, D, pointOf (knob, 0.25, 0.85));
        placeLabel (l[static_cast<std::size_t> (vcfMixVco1Right + 2 * i)], u, D, pointOf (knob, 0.75, 0.85));
    }
}

void QVJuce_VORDA_KVOFrontPanel::layOutEnvelopes()
{
    const int W = getWidth(), H = getHeight();
    const int knobSide = truncated (0.1388 * W);
    const double u = 0.125 * W, D = 0.035 * H;

    const auto layOut = [&] (QVJuce_View& section, std::array<QVJuce_VORDA_SmallKnob*, 3> envelopeKnobs,
                             std::array<double, 3> rows, juce::Label& title, juce::Label* captions)
    {
        const int sw = section.getWidth(), sh = section.getHeight();
        const double columns[] = {0.17, 0.5, 0.83};
        for (std::size_t i = 0; i < 3; ++i)
        {
            centre (*envelopeKnobs[i], knobSide, knobSide, truncated (columns[i] * sw), truncated (rows[i] * sh));
            placeLabel (captions[i], 1.5 * u, D, knobCaptionCentre (*envelopeKnobs[i], 0.05));
        }
        placeLabel (title, 5.0 * u, 1.2 * D, {sw / 2, truncated (0.15 * sh)});
    };

    layOut (sectionEnv1, {&env1AttackKnob, &env1DecayKnob, &env1SustainKnob}, {0.68, 0.68, 0.68}, env1Labels[0],
            &env1Labels[2]);
    placeLabel (env1Labels[1], u, D,
                {truncated (0.71 * sectionEnv1.getWidth()), truncated (0.155 * sectionEnv1.getHeight())});
    layOut (sectionEnv2, {&env2AttackKnob, &env2DecayKnob, &env2SustainKnob}, {0.675, 0.675, 0.67}, env2Labels[0],
            &env2Labels[1]);
}

void QVJuce_VORDA_KVOFrontPanel::layOutButtonRow()
{
    const int W = getWidth(), H = getHeight();
    const double u = 0.125 * W, D = 0.035 * H;
    const int side = truncated ((zoomed ? 0.045 : 0.0575) * W);
    const int lampSide = truncated ((zoomed ? 0.0525 : 0.065) * W);
    const double captionFactor = zoomed ? 1.3 : 1.175;
    const int rowY = truncated (0.94 * H);

    activityLed.setBorderWidth (truncated ((zoomed ? 0.00575 : 0.0065) * W));
    centre (copyButton, side, side, centreX (sectionVco1), rowY);
    centre (pasteButton, side, side, truncated (0.26 * W), rowY);
    centre (zoomButton, side, side, centreX (sectionVco2), rowY);
    centre (activityLed, lampSide, lampSide, W / 2, rowY);
    centre (lockButton, side, side, truncated (copyButton.getX() + 0.125 * copyButton.getWidth() + W / 2), rowY);
    centre (soloButton, side, side, truncated (0.74 * W), rowY);
    centre (muteButton, side, side, truncated (zoomButton.getX() + 0.125 * zoomButton.getWidth() + W / 2), rowY);

    const QVJuce_View* buttons[] = {&copyButton, &pasteButton, &zoomButton, &lockButton, &soloButton, &muteButton};
    for (std::size_t i = 0; i < buttonLabels.size(); ++i)
        placeLabel (buttonLabels[i], u, D, pointOf (*buttons[i], i == 1 ? 0.55 : 0.5, captionFactor));
}

void QVJuce_VORDA_KVOFrontPanel::applyFonts()
{
    const double H = getHeight();
    const auto title = captionFont (0.045 * H);
    const auto caption = captionFont ((zoomed ? 0.025 : 0.027) * H);
    const auto endMark = captionFont (0.025 * H);

    const auto setAll = [&caption] (auto& labels)
    {
        for (auto& label : labels)
            label.setFont (caption);
    };
    setAll (vco1Labels);
    setAll (vco2Labels);
    setAll (vcfLabels);
    setAll (env1Labels);
    setAll (env2Labels);
    setAll (syncLabels);
    setAll (buttonLabels);

    for (auto* label : {&titleLabel, &vco1Labels[vcoTitle], &vco2Labels[vcoTitle], &vcfLabels[vcfTitle], &env1Labels[0],
                        &env2Labels[0]})
        label->setFont (title);
    env1Labels[1].setFont (captionFont (0.026 * H));
    for (int index : {vcfModMinus, vcfModPlus, vcfMixVco1Left, vcfMixVco1Right, vcfMixVco2Left, vcfMixVco2Right,
                      vcfMixVco3Left, vcfMixVco3Right})
        vcfLabels[static_cast<std::size_t> (index)].setFont (endMark);
}
