/*
 * Builds one module's front panel from a table of rows, each tying a control to its parameter
 * suffix, its number, its place and the amounts shown as its rings. The constructor sets up
 * sections, rows, captions and control ranges in stacking order, and the attachment methods later
 * bind controls by the rows' binding kind. LFO RATE is the exception: two attachments share its
 * knob, and LFO SYNC picks the active one. Layout runs from sections to controls to captions,
 * because each step reads the bounds set by the one before. The panel also drives the alert ring
 * on a level knob handed to it from outside.
 */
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
    // Each name is an index into both the label array and the matching text list, so the order
    // here must follow vcoTexts: 0 is the title, 2 is MOD1 or MOD2, and 10 is the "90%" mark. The
    // 11 names match the 11 labels that layOutVcoCaptions takes.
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

// The 22 names run parallel to vcfTexts. layOutVcfCaptions also counts through the mix entries, so
// the three mix titles must stay consecutive, followed by the left and right marks in pairs per
// knob.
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

// Two entries of syncTexts read "SYNC": index 0 belongs to the oscillator lever and index 3 to the
// LFO lever. Reordering the names without the texts would swap captions silently.
enum SyncLabel
{
    oscSyncCaption,
    oscSyncOn,
    lfoRateCaption,
    lfoSyncCaption
};

// The three source texts in the middle have two lines each, which is why their labels are laid out
// at double height.
const juce::StringArray vcoTexts[] = {
    {"VCO 1", "FREQUENCY", "MOD1", "FQ", "PW", "ENV\n1", "VCO3\n.", "LFO\n1", "PULSE WIDTH", "10%", "90%"},
    {"VCO 2", "FREQUENCY", "MOD2", "FQ", "PW", "ENV\n2", "VCO3\n.", "LFO\n1", "PULSE WIDTH", "10%", "90%"}};
const juce::StringArray vcfTexts{"VCF",       "FREQUENCY", "MOD", "-",   "+",   "ENV\n2", "VCO3\n.", "LFO\n1",
                                 "RESONANCE", "NOTCH",     "LP",  "HP",  "BP",  "VCO1",   "VCO2",    "VCO3",
                                 "SAW",       "PUL",       "SAW", "PUL", "WAV", "NOI"};
// The "(VCA)" note takes index 1 here, so ENV1's knob captions start at 2 while ENV2's start at 1.
// layOutEnvelopeCaptions and applyFonts rely on that offset.
const juce::StringArray env1Texts{"ENV1", "(VCA)", "ATTACK", "DECAY", "SUSTAIN"};
const juce::StringArray env2Texts{"ENV2", "ATTACK", "DECAY", "SUSTAIN"};
const juce::StringArray syncTexts{"SYNC", "ON", "LFO1\nRATE", "SYNC"};
// The order must match the buttons array in layOutButtonRow, which pairs captions with buttons by
// index.
const juce::StringArray buttonTexts{"COPY", "PASTE", "ZOOM", "LOCK", "SOLO", "MUTE"};
} // namespace

// Order matters: children added later lie in front, and the sections must exist before the rows
// name them as holders.
QVJuce_VORDA_KVOFrontPanel::QVJuce_VORDA_KVOFrontPanel (int module, VordaAudioProcessor& processorToUse,
                                                        juce::AudioProcessorValueTreeState& state)
    : QVJuce_VORDA_Panel (module, processorToUse, state)
{
    // This changes the shared default look-and-feel, so it reaches every component that takes its
    // sans-serif face from there, not just this panel.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("Oriya Mn");

    addAndMakeVisible (titleLabel);
    styleLabel (titleLabel, "SYNTHESIZER EXPANDER MODULE " + juce::String (moduleNumber));

    for (auto* section : {&sectionVco1, &sectionVco2, &sectionVcf, &sectionEnv1, &sectionEnv2})
    {
        addAndMakeVisible (*section);
        styleFrame (*section, Palette::panel);
    }
    // The filter section lies over the lamp's corner of the panel: its own face is see-through.
    sectionVcf.setBackgroundColour (juce::Colour (0x00FFFFFF));

    // The oscillator-sync caption sits on the frames' dashes between VCO 1 and VCO 2, under its lever.
    addLabels (*this, syncLabels, syncTexts);
    // An opaque background in the panel colour keeps the dashes from showing through the text.
    syncLabels[oscSyncCaption].setColour (juce::Label::backgroundColourId, Palette::panel);

    // The rows come before the section captions so that the captions end up in front of the knobs.
    setRows (makeRows());

    // Captions lie over their knobs' tops; the levers lie over their captions' ends.
    addLabels (sectionVco1, vco1Labels, vcoTexts[0]);
    addLabels (sectionVco2, vco2Labels, vcoTexts[1]);
    addLabels (sectionVcf, vcfLabels, vcfTexts);
    addLabels (sectionEnv1, env1Labels, env1Texts);
    addLabels (sectionEnv2, env2Labels, env2Texts);
    // Only levers inside a section are raised, since they share a parent with the captions just
    // added. The two sync levers sit directly on the panel and keep their place. The false
    // argument avoids taking keyboard focus.
    for (auto* lever : switches)
        if (lever->getParentComponent() != this)
            lever->toFront (false);
    addLabels (*this, buttonLabels, buttonTexts);

    for (auto* frequency : {&vco1FrequencyKnob, &vco2FrequencyKnob})
    {
        // The knob's own range is symmetric about 0, which puts the untransposed value at its
        // centre.
        frequency->setMinimum (-24.0f);
        frequency->setMaximum (24.0f);
        frequency->setStepDragWithModifiers (true);
        frequency->setCentreFineMode (true);
    }
    for (auto* knob : {&vco1ModKnob, &vco1PulseKnob, &vco2ModKnob, &vco2PulseKnob, &vcfModDepthKnob, &vcfModeKnob})
        knob->setArrowDecoration();
    // A maximum of 2 gives the positions 0, 1 and 2 for the three captions beside the lever; the
    // starting value 1 is the middle one.
    for (auto* source : {&vco1ModSourceSwitch, &vco2ModSourceSwitch, &vcfModSourceSwitch})
    {
        source->setMaximum (2.0f);
        source->setValue (1.0f);
    }
    vcfBandpassSwitch.setMaximum (1.0f);
    vcfBandpassSwitch.setOutlineWidth (2);
    vcfBandpassSwitch.setValue (0.0f);
    for (auto* mix : {&mixVco1Knob, &mixVco2Knob, &mixVco3Knob})
    {
        mix->setArrowDecoration();
        mix->setDefaultValue (0.5f);
    }

    for (auto* button : {&copyButton, &pasteButton, &lockButton, &soloButton, &muteButton})
        button->setBorderWidth (2);
    zoomButton.setBorderWidth (2);
    copyButton.setShowsPressedState();
    pasteButton.setShowsPressedState();
    lockButton.setOnColour (juce::Colour (0xFFFFFFFF));
    lockButton.setLitColour (juce::Colour (0xFFFFFFFF));
    soloButton.setOnColour (Palette::solo);
    soloButton.setLitColour (Palette::solo);
    muteButton.setOnColour (Palette::mute);
    muteButton.setLitColour (Palette::mute);
    activityLed.onClick = [this] (float pressed) { activityLedClicked (pressed); };

    zoomButton.addActionListener (this);
    lockButton.addActionListener (this);

    // Only the time knobs get the cube skew; both SUSTAIN knobs keep the plain response.
    for (auto* knob : {&env1AttackKnob, &env1DecayKnob, &env2AttackKnob, &env2DecayKnob})
        knob->setCubeSkew (true);

    // Image 3 is the unzoomed picture, the same one resized picks while ZOOM is off. The lamp is
    // added last and lies in front, so it must let clicks through to whatever is beneath it.
    ledImage.setImage (ledImages.getImage (3));
    ledImage.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (ledImage);
}

// The callback captures this panel, so it is cleared first and a late mute change cannot reach a
// panel being destroyed. The attachments refer to the controls and are released while those still
// exist.
QVJuce_VORDA_KVOFrontPanel::~QVJuce_VORDA_KVOFrontPanel()
{
    muteListener.callback = nullptr;
    zoomButton.removeActionListener (this);
    lockButton.removeActionListener (this);
    releaseAttachments();
}

// Only describes the controls; attachments and bounds come later from these rows. It runs before
// the panel has a size, so the positions given to at() are fractions, not pixels. Rows without
// in() belong to the panel itself, and rows without at() are placed by hand in resized or
// layOutButtonRow.
ControlRows::Rows QVJuce_VORDA_KVOFrontPanel::makeRows()
{
    using ControlRows::Binding;
    using VM = VoiceModuleRow;
    using EN = EnvelopeRow;
    const auto grouped = Binding::grouped, lever = Binding::lever, single = Binding::single;

    ControlRows::Rows made;

    // Both oscillators share one set of rows. The tuples hold pointers, so the rows refer to the
    // real controls and not to copies, and the two tuples must have identical types for the braced
    // list to compile. The last element, 0 or 1, is added to the base numbers: VCO 1 gets 26, 32,
    // 34 and 28, VCO 2 gets 27, 33, 35 and 29.
    for (auto [section, frequency, mod, source, pulse, number] :
         {std::tuple{&sectionVco1, &vco1FrequencyKnob, &vco1ModKnob, &vco1ModSourceSwitch, &vco1PulseKnob, 0},
          std::tuple{&sectionVco2, &vco2FrequencyKnob, &vco2ModKnob, &vco2ModSourceSwitch, &vco2PulseKnob, 1}})
    {
        const bool first = number == 0;
        made.emplace_back (*frequency)
            .in (*section)
            .bound (grouped, suffixOf (first ? VM::vco1Frequency : VM::vco2Frequency))
            .numbered (26 + number)
            .at (0.5, 0.24, knobSize);
        // The two amounts named here are not edited by this knob; they are only shown on it,
        // velocity as the first ring and pressure as the second.
        made.emplace_back (*mod)
            .in (*section)
            .bound (grouped, suffixOf (first ? VM::vco1Modulation : VM::vco2Modulation))
            .numbered (32 + number)
            .at (0.5, 0.5, knobSize)
            .showsAmount (suffixOf (first ? VM::vco1ModulationVelocity : VM::vco2ModulationVelocity))
            .showsPressure (suffixOf (first ? VM::vco1ModulationPressure : VM::vco2ModulationPressure));
        made.emplace_back (*source)
            .in (*section)
            .bound (lever, suffixOf (first ? VM::vco1ModulationSource : VM::vco2ModulationSource))
            .numbered (34 + number)
            .at (0.5, 0.7, longLeverSize);
        made.emplace_back (*pulse)
            .in (*section)
            .bound (grouped, suffixOf (first ? VM::vco1PulseWidth : VM::vco2PulseWidth))
            .numbered (28 + number)
            .at (0.5, 0.88, knobSize);
    }

    made.emplace_back (vcfCutoffKnob)
        .in (sectionVcf)
        .bound (grouped, suffixOf (VM::filterCutoff))
        .numbered (37)
        .at (0.225, 0.24, knobSize)
        .showsAmount (suffixOf (VM::filterVelocity))
        .showsPressure (suffixOf (VM::pressureAmount));
    made.emplace_back (vcfModDepthKnob)
        .in (sectionVcf)
        .bound (grouped, suffixOf (VM::filterModulationDepth))
        .numbered (43)
        .at (0.225, 0.5, knobSize);
    made.emplace_back (vcfModSourceSwitch)
        .in (sectionVcf)
        .bound (lever, suffixOf (VM::filterModulationSource))
        .numbered (42)
        .at (0.225, 0.7, longLeverSize);
    made.emplace_back (vcfResonanceKnob)
        .in (sectionVcf)
        .bound (grouped, suffixOf (VM::filterResonance))
        .numbered (38)
        .at (0.775, 0.24, knobSize)
        .showsAmount (suffixOf (VM::filterResonanceVelocity));
    made.emplace_back (vcfModeKnob)
        .in (sectionVcf)
        .bound (grouped, suffixOf (VM::filterMode))
        .numbered (41)
        .at (0.775, 0.5, knobSize)
        .showsAmount (suffixOf (VM::filterModeVelocity));
    made.emplace_back (vcfBandpassSwitch)
        .in (sectionVcf)
        .bound (lever, suffixOf (VM::bandpass))
        .numbered (56)
        .at (0.775, 0.7, shortLeverSize);
    // The mix numbers are 30, 31 and 59, with no common step, so these rows are written out rather
    // than looped as the oscillators are.
    made.emplace_back (mixVco1Knob)
        .in (sectionVcf)
        .bound (grouped, suffixOf (VM::vco1Mix))
        .numbered (30)
        .at (0.225, 0.88, knobSize)
        .showsAmount (suffixOf (VM::vco1AmplitudeVelocity));
    made.emplace_back (mixVco2Knob)
        .in (sectionVcf)
        .bound (grouped, suffixOf (VM::vco2Mix))
        .numbered (31)
        .at (0.5, 0.88, knobSize)
        .showsAmount (suffixOf (VM::vco2Velocity));
    made.emplace_back (mixVco3Knob)
        .in (sectionVcf)
        .bound (grouped, suffixOf (VM::vco3Mix))
        .numbered (59)
        .at (0.775, 0.88, knobSize)
        .showsAmount (suffixOf (VM::vco3Velocity));

    // The envelope's velocity amount is shown on ATTACK alone. It comes from the voice module
    // rows, while the knob's own parameter comes from the envelope rows.
    made.emplace_back (env1AttackKnob)
        .in (sectionEnv1)
        .bound (grouped, suffixOf (EN::env1Attack))
        .numbered (44)
        .at (0.17, 0.68, knobSize)
        .showsAmount (suffixOf (VM::env1Velocity));
    made.emplace_back (env1DecayKnob)
        .in (sectionEnv1)
        .bound (grouped, suffixOf (EN::env1Decay))
        .numbered (45)
        .at (0.5, 0.68, knobSize);
    made.emplace_back (env1SustainKnob)
        .in (sectionEnv1)
        .bound (grouped, suffixOf (EN::env1Sustain))
        .numbered (46)
        .at (0.83, 0.68, knobSize);
    made.emplace_back (env2AttackKnob)
        .in (sectionEnv2)
        .bound (grouped, suffixOf (EN::env2Attack))
        .numbered (47)
        .at (0.17, 0.675, knobSize)
        .showsAmount (suffixOf (VM::env2Velocity));
    made.emplace_back (env2DecayKnob)
        .in (sectionEnv2)
        .bound (grouped, suffixOf (EN::env2Decay))
        .numbered (48)
        .at (0.5, 0.675, knobSize);
    // SUSTAIN stands a little higher than ATTACK and DECAY.
    made.emplace_back (env2SustainKnob)
        .in (sectionEnv2)
        .bound (grouped, suffixOf (EN::env2Sustain))
        .numbered (49)
        .at (0.83, 0.67, knobSize);

    // The LFO rate edits the free or the synced rate, as LFO SYNC says (createSpecialAttachments).
    made.emplace_back (lfoRateKnob)
        .bound (Binding::switched, suffixOf (VM::lfoRate))
        .numbered (50)
        .at (0.5, 0.78, knobSize)
        .showsPressure (suffixOf (VM::lfoRatePressure));
    // The sync levers have no position here: resized sets their bounds directly, in panel
    // coordinates.
    made.emplace_back (lfoSyncSwitch).bound (lever, suffixOf (VM::lfoSync)).numbered (63);
    made.emplace_back (oscSyncSwitch).bound (lever, suffixOf (VM::vcoSync)).numbered (36);

    // Rows bound as single get their attachments one by one in createPlainAttachments: COPY,
    // PASTE, SOLO and MUTE.
    made.emplace_back (copyButton).bound (single, suffixOf (HostOnlyParameter::copyModule));
    made.emplace_back (pasteButton).bound (single, suffixOf (HostOnlyParameter::pasteModule));
    // ZOOM has no parameter. Its value is read straight from the button in resized.
    made.emplace_back (zoomButton);
    made.emplace_back (activityLed).numbered (25);
    // LOCK is the module's "lock" in the module lock tree, not an attachment.
    made.emplace_back (lockButton).bound (Binding::none, suffixOf (VM::lock));
    made.emplace_back (soloButton).bound (single, suffixOf (VM::solo)).numbered (55);
    made.emplace_back (muteButton).bound (single, suffixOf (VM::mute)).numbered (54);
    return made;
}

//==============================================================================
void QVJuce_VORDA_KVOFrontPanel::createPlainAttachments()
{
    // A suffix without a parameter is skipped, which leaves that control unattached instead of
    // failing.
    for (const auto& row : rows)
        if (row.binding == ControlRows::Binding::single)
            if (auto* parameter = findParameter (row.parameter))
                extraAttachments.push_back (
                    std::make_unique<GUIAttachment> (*parameter, *row.control, nullptr, parameterDisplay));
}

void QVJuce_VORDA_KVOFrontPanel::createSpecialAttachments()
{
    // Both attachments are made up front for the same knob and stored under their suffixes, so a
    // later switch only changes which one is active. The free rate is chosen at first;
    // refreshAttachments then applies the real LFO SYNC state.
    const auto syncedRate = suffixOf (VoiceModuleRow::lfoSyncRate);
    const auto freeRate = suffixOf (VoiceModuleRow::lfoRate);
    specialAttachments[syncedRate] = makeModuleAttachment (syncedRate, lfoRateKnob, false);
    specialAttachments[freeRate] = makeModuleAttachment (freeRate, lfoRateKnob, true);
    updateLfoRateBinding (false);
}

void QVJuce_VORDA_KVOFrontPanel::updateLfoRateBinding (bool synced)
{
    // Exactly one rate may drive the knob, or one turn would edit both parameters. The braces name
    // the attachment to rest and the second argument the one to activate, so the entries from
    // createSpecialAttachments are expected to exist.
    const auto syncedRate = suffixOf (VoiceModuleRow::lfoSyncRate);
    const auto freeRate = suffixOf (VoiceModuleRow::lfoRate);
    if (synced)
        activateSpecial ({freeRate}, syncedRate);
    else
        activateSpecial ({syncedRate}, freeRate);

    // The knob turns continuously for the free rate only; the synced rate needs the other mode, so
    // this must change together with the attachment.
    lfoRateKnob.setContinuous (!synced);
}

void QVJuce_VORDA_KVOFrontPanel::refreshAttachments()
{
    QVJuce_VORDA_Panel::refreshAttachments();

    // The stored value is normalised, so it is converted to its plain value before the test. A
    // missing parameter counts as sync off, which selects the free rate.
    auto* sync = parameterState->getParameter (lfoSyncSwitch.getParameterID());
    updateLfoRateBinding (sync != nullptr && sync->convertFrom0to1 (sync->getValue()) != 0.0f);
}

void QVJuce_VORDA_KVOFrontPanel::linkLevelKnob (QVJuce_View* knob)
{
    // The knob is held as a plain pointer and belongs to someone else, so it must stay alive for
    // as long as mute changes can arrive. The direct call at the end shows the current state at
    // once instead of waiting for the next change. A null knob is allowed and makes muteChanged do
    // nothing.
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
    // Modules 1 to 4 follow the lower volume, the others the upper one. A missing group parameter
    // counts as not silent.
    const bool groupSilent = groupLevel != nullptr && groupLevel->convertFrom0to1 (groupLevel->getValue()) == 0.0f;
    // Either cause alone lights the ring. For module 5 with the upper volume at 0, switching MUTE
    // off gives false || true, and the ring stays lit.
    levelKnob->setAlertHighlight (muteListener.getValue() != 0.0f || groupSilent);
}

void QVJuce_VORDA_KVOFrontPanel::activityLedClicked (float pressed)
{
    // The audition comes before the parameter checks, so it still happens when the allocator
    // parameters cannot be found or the mode does not match.
    auditionModule (static_cast<int> (pressed));

    auto* polyCycle = parameterState->getParameter (idOf (AllocatorRow::continuousRotation));
    auto* voiceMode = parameterState->getParameter (idOf (AllocatorRow::keyboardMode));
    if (polyCycle == nullptr || voiceMode == nullptr)
        return;

    // Gives a parameter's plain value with any fraction dropped, so that settings can be compared
    // as whole numbers. The request below counts from 0, so module 1 asks for position 0.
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
    // Calls QVJuce_View's paint by name, so a paint added to QVJuce_VORDA_Panel would not run from
    // here.
    QVJuce_View::paint (g);
}

void QVJuce_VORDA_KVOFrontPanel::resized()
{
    // Read first because the lamp image, the button row and the caption font all depend on it. A
    // change of ZOOM shows only once resized has run again.
    zoomed = zoomButton.getValue() != 0.0f;

    const int W = getWidth(), H = getHeight();
    centre (titleLabel, W, truncated (0.2 * H), truncated (0.5 * W), truncated (0.036 * H));

    for (auto* section : {&sectionVco1, &sectionVco2, &sectionVcf, &sectionEnv1, &sectionEnv2})
        applyFrameGeometry (*section, W);

    // At a width of 1000 the sections span 40 to 240, 280 to 480 and 520 to 960. The
    // oscillator-sync lever fits into the first gap.
    sectionVco1.setBounds (relative (W, H, 0.04, 0.08, 0.2, 0.61));
    sectionVco2.setBounds (relative (W, H, 0.28, 0.08, 0.2, 0.61));
    sectionVcf.setBounds (relative (W, H, 0.52, 0.08, 0.44, 0.61));
    sectionEnv1.setBounds (relative (W, H, 0.06, 0.705, 0.36, 0.195));
    sectionEnv2.setBounds (relative (W, H, 0.54, 0.705, 0.36, 0.195));
    // Moves the envelopes sideways only: at a width of 1000, ENV1 goes from 60..420 to 80..440,
    // centred under the two oscillators, and ENV2 is centred under the filter. The top stays at
    // 0.705 of the height, because half the section's own height is added back. The bounds must
    // already be set.
    sectionEnv1.setCentrePosition (truncated (0.26 * W), truncated (sectionEnv1.getHeight() / 2 + 0.705 * H));
    sectionEnv2.setCentrePosition (truncated (0.74 * W), truncated (sectionEnv2.getHeight() / 2 + 0.705 * H));

    const int lampSide = truncated (0.08 * W);
    centre (ledImage, lampSide, lampSide, truncated (0.7375 * W), truncated (0.265 * H));
    ledImage.setImage (ledImages.getImage (zoomed ? 4 : 3));

    // The sections must have their bounds by now, and the captions must wait until after this
    // call, since they are placed from the controls' positions.
    ControlRows::placeControls (rows, controlSizes());
    layOutVcoCaptions (sectionVco1, vco1FrequencyKnob, vco1ModKnob, vco1ModSourceSwitch, vco1PulseKnob, vco1Labels);
    layOutVcoCaptions (sectionVco2, vco2FrequencyKnob, vco2ModKnob, vco2ModSourceSwitch, vco2PulseKnob, vco2Labels);
    layOutVcfCaptions();
    layOutEnvelopeCaptions();

    // The two sync levers and their captions, in panel coordinates.
    const double u = 0.125 * W, D = 0.035 * H;
    lfoSyncSwitch.setBounds (relative (W, H, 0.47, 0.855, 0.06, 0.04));
    oscSyncSwitch.setBounds (relative (W, H, 0.2325, 0.265, 0.06, 0.04));
    // Each caption is placed by its centre point. With a lever 40 high at y 265, the caption's
    // centre lies 12 above the lever's top, at about 253.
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

void QVJuce_VORDA_KVOFrontPanel::layOutVcoCaptions (const QVJuce_View& section, const QVJuce_View& frequency,
                                                    const QVJuce_View& mod, const QVJuce_View& source,
                                                    const QVJuce_View& pulse, std::array<juce::Label, 11>& labels)
{
    // Caption sizes are measured from the whole panel, so they match across sections, while
    // positions are in the section's own coordinates, as the controls and labels are both its
    // children. With a panel 800 wide and 1000 high, u is 100 and D is 35.
    const int W = getWidth(), H = getHeight();
    const int sw = section.getWidth(), sh = section.getHeight();
    const double u = 0.125 * W, D = 0.035 * H;

    placeLabel (labels[vcoTitle], 5.0 * u, 1.2 * D, {sw / 2, truncated (0.055 * sh)});
    placeLabel (labels[vcoFrequency], 3.0 * u, D,
                {centreX (frequency), truncated (frequency.getY() - 0.025 * frequency.getHeight())});
    placeLabel (labels[vcoMod], u, D, knobCaptionCentre (mod, 0.05));
    // The end marks sit low beside the knob, at 20 and 80 percent of its width and 85 percent of
    // its height, so they follow the knob at any size.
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

void QVJuce_VORDA_KVOFrontPanel::layOutVcfCaptions()
{
    const int W = getWidth(), H = getHeight();
    const int sw = sectionVcf.getWidth(), sh = sectionVcf.getHeight();
    const double u = 0.125 * W, D = 0.035 * H;

    auto& l = vcfLabels;
    placeLabel (l[vcfTitle], 5.0 * u, 1.2 * D, {sw / 2, truncated (0.055 * sh)});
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
    // A factor above 1 puts the centre outside the lever, here 15 percent of its width past the
    // right edge.
    placeLabel (l[vcfBandPass], u, D, pointOf (vcfBandpassSwitch, 1.15, 0.5));

    const QVJuce_View* mixKnobs[] = {&mixVco1Knob, &mixVco2Knob, &mixVco3Knob};
    for (int i = 0; i < 3; ++i)
    {
        const auto& knob = *mixKnobs[i];
        // The label index is computed from the enum order. For VCO2, i is 1, which gives 14 for
        // the title and 18 and 19 for the left and right marks.
        placeLabel (l[static_cast<std::size_t> (vcfMixVco1 + i)], u, D, knobCaptionCentre (knob, 0.05));
        placeLabel (l[static_cast<std::size_t> (vcfMixVco1Left + 2 * i)], u, D, pointOf (knob, 0.25, 0.85));
        placeLabel (l[static_cast<std::size_t> (vcfMixVco1Right + 2 * i)], u, D, pointOf (knob, 0.75, 0.85));
    }
}

void QVJuce_VORDA_KVOFrontPanel::layOutEnvelopeCaptions()
{
    const int W = getWidth(), H = getHeight();
    const double u = 0.125 * W, D = 0.035 * H;

    // The captions pointer must lead to three consecutive labels, in the same order as the three
    // knobs.
    const auto layOut = [&] (const QVJuce_View& section, std::array<const QVJuce_View*, 3> envelopeKnobs,
                             juce::Label& title, juce::Label* captions)
    {
        for (std::size_t i = 0; i < 3; ++i)
            placeLabel (captions[i], 1.5 * u, D, knobCaptionCentre (*envelopeKnobs[i], 0.05));
        placeLabel (title, 5.0 * u, 1.2 * D, {section.getWidth() / 2, truncated (0.15 * section.getHeight())});
    };

    // ENV1 starts at its third label because the second is the "(VCA)" note, which is placed on
    // its own beside the title.
    layOut (sectionEnv1, {&env1AttackKnob, &env1DecayKnob, &env1SustainKnob}, env1Labels[0], &env1Labels[2]);
    placeLabel (env1Labels[1], u, D,
                {truncated (0.71 * sectionEnv1.getWidth()), truncated (0.155 * sectionEnv1.getHeight())});
    layOut (sectionEnv2, {&env2AttackKnob, &env2DecayKnob, &env2SustainKnob}, env2Labels[0], &env2Labels[1]);
}

void QVJuce_VORDA_KVOFrontPanel::layOutButtonRow()
{
    const int W = getWidth(), H = getHeight();
    const double u = 0.125 * W, D = 0.035 * H;
    // Zoomed buttons take a smaller share of the width: at 1000 wide the side is 45 instead of 57.
    // The caption factor counts in button heights from the button's top, so it grows as the
    // buttons shrink to keep the text clear of them.
    const int side = truncated ((zoomed ? 0.045 : 0.0575) * W);
    const int lampSide = truncated ((zoomed ? 0.0525 : 0.065) * W);
    const double captionFactor = zoomed ? 1.3 : 1.175;
    const int rowY = truncated (0.94 * H);

    activityLed.setBorderWidth (truncated ((zoomed ? 0.00575 : 0.0065) * W));
    centre (copyButton, side, side, centreX (sectionVco1), rowY);
    centre (pasteButton, side, side, truncated (0.26 * W), rowY);
    centre (zoomButton, side, side, centreX (sectionVco2), rowY);
    centre (activityLed, lampSide, lampSide, W / 2, rowY);
    // LOCK is derived from COPY's bounds and MUTE from ZOOM's, so those two must be placed first.
    // At an unzoomed width of 1000, COPY starts at x 112 and LOCK is centred near 112 + 7 + 500 =
    // 619.
    centre (lockButton, side, side, truncated (copyButton.getX() + 0.125 * copyButton.getWidth() + W / 2), rowY);
    centre (soloButton, side, side, truncated (0.74 * W), rowY);
    centre (muteButton, side, side, truncated (zoomButton.getX() + 0.125 * zoomButton.getWidth() + W / 2), rowY);

    // Same order as buttonTexts. Index 1 is PASTE, whose caption is centred slightly right of the
    // button's middle.
    const QVJuce_View* buttons[] = {&copyButton, &pasteButton, &zoomButton, &lockButton, &soloButton, &muteButton};
    for (std::size_t i = 0; i < buttonLabels.size(); ++i)
        placeLabel (buttonLabels[i], u, D, pointOf (*buttons[i], i == 1 ? 0.55 : 0.5, captionFactor));
}

void QVJuce_VORDA_KVOFrontPanel::applyFonts()
{
    const double H = getHeight();
    // Heights scale with the panel, and of these three only the caption height also depends on
    // zoom.
    const auto title = panelFont (captionHeight::title, H);
    const auto caption = panelFont (zoomed ? captionHeight::zoomedCaption : captionHeight::caption, H);
    const auto endMark = panelFont (captionHeight::endMark, H);

    const auto setAll = [&caption] (auto& labels)
    {
        for (auto& label : labels)
            label.setFont (caption);
    };
    // Every section label gets the caption font first; the titles, the note and the end marks are
    // then overridden below. Running this later would undo those exceptions.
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
    env1Labels[1].setFont (panelFont (captionHeight::note, H));
    // Only the filter's minus and plus and the mix knobs' side marks use the end-mark font. The
    // other marks, such as LP, HP and the oscillators' FQ and PW, keep the caption font.
    for (int index : {vcfModMinus, vcfModPlus, vcfMixVco1Left, vcfMixVco1Right, vcfMixVco2Left, vcfMixVco2Right,
                      vcfMixVco3Left, vcfMixVco3Right})
        vcfLabels[static_cast<std::size_t> (index)].setFont (endMark);
}
