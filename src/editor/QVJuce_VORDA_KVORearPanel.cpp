/*
 * Builds the rear face of one voice module: the third oscillator, LFO shape and intro, velocity
 * amounts, filter tracking and aftertouch. makeRows describes the controls once, and those rows
 * serve both binding and placing. Four knobs stand for more than one parameter:
 * createSpecialAttachments puts several attachments on the same knob, and the update...Binding
 * methods leave the wanted one active. Two parameter listeners trigger those switches for VCO 3
 * and aftertouch, and refreshAttachments brings all of them in line with the current values.
 * resized reads the zoom state first, then places frames, controls and captions in that order.
 */
#include "editor/QVJuce_VORDA_KVORearPanel.h"

#include "engine/ParameterCatalogue.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/ActionMessages.h"
#include "widgets/Palette.h"
#include "widgets/PanelLayout.h"

using namespace panel_layout;
using ParameterCatalogue::suffixOf;
using ParameterCatalogue::VoiceModuleRow;

namespace
{
// Indexes into vco3Labels and vco3Texts. The order here must match the order of the strings:
// vco3Sync is 16, and vco3Texts[16] is "SYNC". Inserting a name in one list without the other
// shifts the captions after it.
enum Vco3Label
{
    vco3Title,
    vco3Frequency,
    vco3WaveShape,
    vco3Saw,
    vco3Sine,
    vco3Square,
    vco3ModSource,
    vco3Wave,
    vco3Noise,
    vco3ModEnv,
    vco3Env1,
    vco3Nil,
    vco3Env2,
    vco3LfoRate,
    vco3Off,
    vco3On,
    vco3Sync,
    vco3Retrigger,
    vco3RetriggerOn,
    vco3Intro
};

enum LfoLabel
{
    lfoTitle,
    lfoWave,
    lfoRetrigger,
    lfoRetriggerOn,
    lfoIntro
};

// Same pairing with filterTrackTexts. EXP comes before LIN here, although layOutLowerCaptions puts
// LIN on the left of the switch, so the order of the names says nothing about the places.
enum FilterTrackLabel
{
    trackTitle,
    trackAmount,
    trackCentre,
    trackExp,
    trackLin
};

enum AftertouchLabel
{
    aftertouchTitle,
    aftertouchAmount,
    aftertouchDest
};

const juce::StringArray vco3Texts{"VCO 3", "FREQUENCY", "WAVE SHAPE", "SAW",       "SIN", "SQR",    "MOD SOURCE",
                                  "WAV",   "NOI",       "MOD ENV",    "ENV\n1",    "NIL", "ENV\n2", "LFO RATE",
                                  "OFF",   "ON",        "SYNC",       "RETRIGGER", "ON",  "INTRO"};
const juce::StringArray lfoTexts{"LFO 1", "WAVE", "RETRIGGER", "ON", "INTRO"};
// There is no enum for these 22 texts; velocityCaption and velocityEndMarks hold their indexes as
// plain numbers, and layOutVelocityCaptions and applyFonts use 0, 1 and 3 directly. Adding or
// moving a text means correcting all of these.
const juce::StringArray velocityTexts{"VELOCITY", "CUTOFF", "MODE", "RES",     "MOD1",    "FQ",   "PW",  "MOD2",
                                      "FQ",       "PW",     "AMP",  "ENV1 AT", "ENV2 AT", "VCO1", "SAW", "PUL",
                                      "VCO2",     "SAW",    "PUL",  "VCO3",    "WAV",     "NOI"};
const juce::StringArray filterTrackTexts{"FILTER TRACK", "AMOUNT", "CENTRE", "EXP", "LIN"};
const juce::StringArray aftertouchTexts{"AFTERTOUCH", "AMOUNT", "DEST"};

// Velocity knob k: the label of its caption and, for the knobs with end marks, of its left mark
// (the right one follows it); -1 for none.
constexpr int velocityCaption[] = {1, 2, 3, 4, 7, 10, 11, 12, 13, 16, 19};
// Example: knob 3 has caption 4, "MOD1", and left mark 5, so its marks are texts 5 and 6, "FQ" and
// "PW". Knob 5 has caption 10, "AMP", and -1 here, so it gets no marks. Both tables need one entry
// per velocity knob.
constexpr int velocityEndMarks[] = {-1, -1, -1, 5, 8, -1, -1, -1, 14, 17, 20};
// The position in this table is the value of the pressure destination parameter: destination 0
// edits pressureAmount, destination 4 lfoRatePressure. pressureTargetKnobs uses the same index,
// and loops run up to numPressureDestinations, so the table must have at least that many entries
// in the parameter's order.
constexpr const char* pressureSuffixes[] = {
    suffixOf (VoiceModuleRow::pressureAmount), suffixOf (VoiceModuleRow::amplitudePressure),
    suffixOf (VoiceModuleRow::vco1ModulationPressure), suffixOf (VoiceModuleRow::vco2ModulationPressure),
    suffixOf (VoiceModuleRow::lfoRatePressure)};
// The parameters that share the VCO 3 frequency and intro knobs. updateVco3Binding switches off
// this whole set before it picks two of them, so a further parameter on either knob has to be
// listed here too.
constexpr const char* vco3Suffixes[] = {suffixOf (VoiceModuleRow::vco3Frequency),
                                        suffixOf (VoiceModuleRow::vco3LfoRate), suffixOf (VoiceModuleRow::vco3SyncRate),
                                        suffixOf (VoiceModuleRow::vco3Intro), suffixOf (VoiceModuleRow::vco3SyncIntro)};
} // namespace

// Sets up children, ranges and callbacks but makes none of the special attachments;
// createSpecialAttachments does that later. The parameter listeners are already connected by then,
// which is why the loops in the binding methods accept suffixes that have no attachment yet.
QVJuce_VORDA_KVORearPanel::QVJuce_VORDA_KVORearPanel (int module, VordaAudioProcessor& processorToUse,
                                                      juce::AudioProcessorValueTreeState& state)
    : QVJuce_VORDA_Panel (module, processorToUse, state)
{
    addAndMakeVisible (titleLabel);
    styleLabel (titleLabel, "REAR PANEL - KVO " + juce::String (moduleNumber));
    for (auto* section : {&sectionVco3, &sectionLfo, &sectionVelocity, &sectionFilterTrack, &sectionAftertouch})
    {
        addAndMakeVisible (*section);
        styleFrame (*section, Palette::panel);
    }

    // The controls lie over their captions, except in the velocity section, whose captions stand
    // over their knobs' tops.
    addLabels (sectionVco3, vco3Labels, vco3Texts);
    addLabels (sectionLfo, lfoLabels, lfoTexts);
    addLabels (sectionFilterTrack, filterTrackLabels, filterTrackTexts);
    addLabels (sectionAftertouch, aftertouchLabels, aftertouchTexts);
    setRows (makeRows());
    addLabels (sectionVelocity, velocityLabels, velocityTexts);
    // These three captions belong to the panel itself and not to a section, because the bottom row
    // stands outside the frames.
    for (auto [label, caption] : {std::pair{&zoomLabel, "ZOOM"}, {&loadLabel, "LOAD"}, {&saveLabel, "SAVE"}})
    {
        addAndMakeVisible (*label);
        styleLabel (*label, caption);
    }

    for (auto& knob : velocityKnobs)
        knob.setArrowDecoration();

    // Settings before any attachment takes the parameters' ranges.
    vco3FrequencyKnob.setMinimum (-24.0f);
    vco3FrequencyKnob.setMaximum (24.0f);
    vco3FrequencyKnob.setDefaultValue (0.0f);
    vco3FrequencyKnob.setCentreFineMode (true);
    vco3FrequencyKnob.setStepDragWithModifiers (true);
    // Lever, highest position, starting position. A top of 2 gives three positions, counted from 0
    // at the left: WAVE SHAPE starts at 1, which is SIN, MOD ENV at 1, which is NIL, and LFO RATE
    // at 0, which is OFF.
    const std::tuple<QVJuce_VORDA_Switch*, float, float> levers[] = {{&vco3WaveShapeSwitch, 2.0f, 1.0f},
                                                                     {&vco3ModSourceSwitch, 1.0f, 0.0f},
                                                                     {&vco3ModEnvSwitch, 2.0f, 1.0f},
                                                                     {&vco3LfoRateSwitch, 2.0f, 0.0f},
                                                                     {&vco3RetriggerSwitch, 1.0f, 0.0f}};
    for (auto [lever, top, initial] : levers)
    {
        // The top goes in before the default and the value, so that a starting position of 1
        // already lies within the lever's range when it arrives.
        lever->setMaximum (top);
        lever->setDefaultValue (initial);
        lever->setValue (initial);
    }
    vco3IntroKnob.setMaximum (10.0f);
    lfoWaveDisplay.setBorderWidth (3);
    lfoWaveDisplay.setForegroundColour (juce::Colour (0xFFFFFAF0));
    lfoWaveKnob.setMaximum (5.0f);
    lfoWaveKnob.setContinuous (false);
    lfoIntroKnob.setMaximum (15.0f);
    // Aftertouch can raise or lower its destination, so the knob runs from -1 and rests at 0 in
    // the middle.
    pressureAmountKnob.setMinimum (-1.0f);
    pressureAmountKnob.setDefaultValue (0.0f);
    pressureAmountKnob.setArrowDecoration();
    pressureDestDisplay.setBorderWidth (3);
    pressureDestDisplay.setForegroundColour (juce::Colour (0xFFFFFAF0));
    zoomButton.setBorderWidth (2);
    for (auto* button : {&loadButton, &saveButton})
    {
        button->setBorderWidth (2);
        button->setShowsPressedState(); // momentary: lit only while held
    }

    // The listener follows the parameter and not the switch, so a mode change that comes from
    // elsewhere, such as automation or a preset, also rebinds the frequency and intro knobs.
    vco3ModeListener.attachToParameter (findParameter (suffixOf (VoiceModuleRow::vco3LfoMode)));
    vco3ModeListener.callback = [this] { updateVco3Binding (static_cast<int> (vco3ModeListener.getValue())); };
    pressureDestListener.attachToParameter (findParameter (suffixOf (VoiceModuleRow::pressureDestination)));
    pressureDestListener.callback = [this]
    { updateAftertouchAmountBinding (static_cast<int> (pressureDestListener.getValue())); };

    // The panel does no file work itself: it sends out a message that carries the module number,
    // and whoever listens to the panel acts on it. Saving works the same way.
    loadButton.onClick = [this] (float)
    { sendActionMessage (ActionMessages::compose (ActionMessages::loadModulePreset, moduleNumber)); };
    saveButton.onClick = [this] (float)
    { sendActionMessage (ActionMessages::compose (ActionMessages::saveModulePreset, moduleNumber)); };
    activityLed.onClick = [this] (float pressed) { auditionModule (static_cast<int> (pressed)); };

    zoomButton.addActionListener (this);
}

QVJuce_VORDA_KVORearPanel::~QVJuce_VORDA_KVORearPanel()
{
    // The callbacks capture this, so they are cleared before anything they touch goes away. The
    // attachments are released here and not left to the base class, because they refer to knobs
    // that are members of this class and are already destroyed when the base destructor runs.
    vco3ModeListener.callback = nullptr;
    pressureDestListener.callback = nullptr;
    zoomButton.removeActionListener (this);
    waveDisplayAttachment.reset();
    releaseAttachments();
}

//==============================================================================
ControlRows::Rows QVJuce_VORDA_KVORearPanel::makeRows()
{
    using ControlRows::Binding;
    using VM = VoiceModuleRow;
    // The binding kinds as used below: switched marks the four knobs that change parameter at run
    // time and get their attachments in createSpecialAttachments; lever is used for the switches
    // and the destination display; grouped covers the remaining bound controls.
    const auto grouped = Binding::grouped, lever = Binding::lever, switched = Binding::switched;

    ControlRows::Rows made;

    // VCO 3 runs the height of two frames; its places are fractions of the LFO frame beside it.
    const auto vco3 = [&] (QVJuce_View& control, Binding binding, VM parameter, int number, double y, int size)
    {
        // y may exceed 1 here, since this frame is 0.825 / 0.61, or about 1.35, LFO frames high.
        // INTRO at 1.24 lies 1.24 * 0.61 = 0.756 of the panel height below the frame's top, still
        // inside its 0.825.
        made.emplace_back (control)
            .in (sectionVco3)
            .bound (binding, suffixOf (parameter))
            .numbered (number)
            .at (0.5, y, size)
            .measuredBy (sectionLfo);
    };
    // The knob follows the VCO 3 LFO RATE switch between three parameters (createSpecialAttachments).
    vco3 (vco3FrequencyKnob, switched, VM::vco3Frequency, 61, 0.24, knobSize);
    vco3 (vco3WaveShapeSwitch, lever, VM::vco3OutWave, 69, 0.47, longLeverSize);
    vco3 (vco3ModSourceSwitch, lever, VM::vco3ExternalSource, 62, 0.6, shortLeverSize);
    vco3 (vco3ModEnvSwitch, lever, VM::vco3EnvSource, 68, 0.77, longLeverSize);
    vco3 (vco3LfoRateSwitch, lever, VM::vco3LfoMode, 67, 0.945, longLeverSize);
    vco3 (vco3RetriggerSwitch, lever, VM::vco3Retrigger, 81, 1.08, shortLeverSize);
    vco3 (vco3IntroKnob, switched, VM::vco3Intro, 80, 1.24, knobSize);

    // The display and the knob below it share one parameter. The display also gets an attachment
    // of its own in createSpecialAttachments, so that it follows the wave while the knob edits it.
    made.emplace_back (lfoWaveDisplay)
        .in (sectionLfo)
        .bound (grouped, suffixOf (VM::lfoWave))
        .at (0.5, 0.24, displaySize);
    made.emplace_back (lfoWaveKnob)
        .in (sectionLfo)
        .bound (grouped, suffixOf (VM::lfoWave))
        .numbered (64)
        .at (0.5, 0.5, knobSize);
    made.emplace_back (lfoRetriggerSwitch)
        .in (sectionLfo)
        .bound (lever, suffixOf (VM::lfoRetrigger))
        .numbered (66)
        .at (0.5, 0.67, shortLeverSize);
    // The intro follows LFO SYNC between the free and the synced parameter.
    made.emplace_back (lfoIntroKnob)
        .in (sectionLfo)
        .bound (switched, suffixOf (VM::lfoIntro))
        .numbered (65)
        .at (0.5, 0.88, knobSize);

    // The eleven velocity amounts, knob k of velocityKnobs; their captions are in velocityCaption.
    const std::tuple<int, VM, int, double, double> velocities[] = {{0, VM::filterVelocity, 39, 0.225, 0.24},
                                                                   {1, VM::filterModeVelocity, 75, 0.5, 0.24},
                                                                   {2, VM::filterResonanceVelocity, 74, 0.775, 0.24},
                                                                   {3, VM::vco1ModulationVelocity, 76, 0.225, 0.4325},
                                                                   {4, VM::vco2ModulationVelocity, 77, 0.5, 0.4325},
                                                                   {6, VM::env1Velocity, 78, 0.225, 0.675},
                                                                   {7, VM::env2Velocity, 79, 0.5, 0.675},
                                                                   {5, VM::amplitudeVelocity, 82, 0.775, 0.675},
                                                                   {8, VM::vco1AmplitudeVelocity, 51, 0.225, 0.88},
                                                                   {9, VM::vco2Velocity, 58, 0.5, 0.88},
                                                                   {10, VM::vco3Velocity, 60, 0.775, 0.88}};
    // The first number is the place in velocityKnobs, not the order on the panel: AMP is knob 5
    // but stands to the right of knobs 6 and 7. Keep the index when moving a knob, as captions and
    // end marks are looked up by it.
    for (auto [index, parameter, number, x, y] : velocities)
        made.emplace_back (velocityKnobs[static_cast<std::size_t> (index)])
            .in (sectionVelocity)
            .bound (grouped, suffixOf (parameter))
            .numbered (number)
            .at (x, y, knobSize);

    made.emplace_back (filterTrackAmountKnob)
        .in (sectionFilterTrack)
        .bound (grouped, suffixOf (VM::filterKeyscale))
        .numbered (40)
        .at (0.315, 0.68, knobSize);
    made.emplace_back (filterTrackCentreDisplay)
        .in (sectionFilterTrack)
        .bound (grouped, suffixOf (VM::filterKeyscaleCentre))
        .at (0.705, 0.5, keyscaleCentreSize);
    made.emplace_back (filterTrackCurveSwitch)
        .in (sectionFilterTrack)
        .bound (lever, suffixOf (VM::filterKeyscaleMode))
        .at (0.705, 0.75, shortLeverSize);

    // The amount knob edits the amount of the destination the display shows.
    made.emplace_back (pressureAmountKnob)
        .in (sectionAftertouch)
        .bound (switched, suffixOf (VM::pressureAmount))
        .numbered (72)
        .at (0.315, 0.68, knobSize);
    made.emplace_back (pressureDestDisplay)
        .in (sectionAftertouch)
        .bound (lever, suffixOf (VM::pressureDestination))
        .numbered (73)
        .at (0.705, 0.68, displaySize);

    // These four have no frame, parameter or place in their rows. layOutBottomRow positions them,
    // because their places and visibility change with zoom.
    made.emplace_back (zoomButton);
    made.emplace_back (activityLed);
    made.emplace_back (loadButton);
    made.emplace_back (saveButton);
    return made;
}

// Goes by the parameter suffix stored in the knob's row, so it works only after setRows. The
// result points to a member of this panel and must not outlive it; an unknown suffix gives
// nullptr.
QVJuce_VORDA_SmallKnob* QVJuce_VORDA_KVORearPanel::findVelocityKnob (const juce::String& amountSuffix)
{
    for (auto& knob : velocityKnobs)
        if (const auto* row = ControlRows::findRow (rows, knob); row != nullptr && amountSuffix == row->parameter)
            return &knob;
    return nullptr;
}

// Remembers which knob shows the ring for one aftertouch destination; the knob is not owned and
// must outlive its use here. A suffix that is not in pressureSuffixes changes nothing, and a
// second call for the same one replaces the knob. The amount knob picks up the new target at the
// next updateAftertouchAmountBinding.
void QVJuce_VORDA_KVORearPanel::setPressureTarget (const juce::String& amountSuffix, QVJuce_Knob* knob)
{
    for (int destination = 0; destination < numPressureDestinations; ++destination)
        if (amountSuffix == pressureSuffixes[destination])
            pressureTargetKnobs[static_cast<std::size_t> (destination)] = knob;
}

//==============================================================================
juce::String QVJuce_VORDA_KVORearPanel::pressureSuffix (int destination)
{
    // Both bounds are checked before the table is read, so a destination out of range cannot index
    // past its end.
    return destination >= 0 && destination < numPressureDestinations ? pressureSuffixes[destination] : "";
}

// Makes the attachments for the knobs with several parameters, keyed by suffix, so a repeated call
// replaces the earlier ones. After each group the binding method runs with state 0 or false, which
// leaves one attachment active per knob. These are only starting states; refreshAttachments
// applies the real ones.
void QVJuce_VORDA_KVORearPanel::createSpecialAttachments()
{
    const auto make = [this] (const char* suffix, QVJuce_View& control, bool passive)
    { specialAttachments[suffix] = makeModuleAttachment (suffix, control, passive); };

    make (suffixOf (VoiceModuleRow::lfoSyncIntro), lfoIntroKnob, false);
    make (suffixOf (VoiceModuleRow::lfoIntro), lfoIntroKnob, false);
    updateLfoIntroBinding (false);

    make (suffixOf (VoiceModuleRow::vco3Frequency), vco3FrequencyKnob, true);
    make (suffixOf (VoiceModuleRow::vco3LfoRate), vco3FrequencyKnob, false);
    make (suffixOf (VoiceModuleRow::vco3SyncRate), vco3FrequencyKnob, false);
    make (suffixOf (VoiceModuleRow::vco3Intro), vco3IntroKnob, false);
    make (suffixOf (VoiceModuleRow::vco3SyncIntro), vco3IntroKnob, false);
    updateVco3Binding (0);

    for (const char* suffix : pressureSuffixes)
        make (suffix, pressureAmountKnob, false);
    updateAftertouchAmountBinding (0);

    // The old attachment goes before the new one is made, so that two never hold the display
    // together. If the parameter is not found the pointer stays null, which refreshAttachments
    // checks for.
    waveDisplayAttachment.reset();
    if (auto* wave = findParameter (suffixOf (VoiceModuleRow::lfoWave)))
        waveDisplayAttachment =
            std::make_unique<GUIAttachment> (*wave, lfoWaveDisplay, getUndoManager(), parameterDisplay);
}

// Points the frequency and intro knobs at the parameters for one LFO RATE position. 0 (OFF) gives
// the frequency with the free intro, 1 (ON) the LFO rate with the same free intro, and 2 (SYNC)
// the synced rate with the synced intro. With another value both knobs are left without an active
// attachment.
void QVJuce_VORDA_KVORearPanel::updateVco3Binding (int mode)
{
    // Everything is switched off first, whatever the previous mode was. Otherwise a turn of the
    // knob could write to two parameters at once, for example to the pitch and the LFO rate.
    for (const char* suffix : vco3Suffixes)
        if (auto found = specialAttachments.find (suffix); found != specialAttachments.end() && found->second)
            found->second->setActive (false);

    if (mode == 0)
    {
        activateSpecial ({}, suffixOf (VoiceModuleRow::vco3Frequency));
        activateSpecial ({}, suffixOf (VoiceModuleRow::vco3Intro));
    }
    else if (mode == 1)
    {
        activateSpecial ({}, suffixOf (VoiceModuleRow::vco3LfoRate));
        activateSpecial ({}, suffixOf (VoiceModuleRow::vco3Intro));
    }
    else if (mode == 2)
    {
        activateSpecial ({}, suffixOf (VoiceModuleRow::vco3SyncRate));
        activateSpecial ({}, suffixOf (VoiceModuleRow::vco3SyncIntro));
    }

    // Synced rates and intros are a list of steps, so both knobs leave continuous movement in mode
    // 2 and return to it in the others.
    vco3FrequencyKnob.setContinuous (mode != 2);
    vco3IntroKnob.setContinuous (mode != 2);
}

// Two parameters share this knob, so it is enough to name the one to switch off and the one to
// switch on. The knob is stepped while synced, as in updateVco3Binding.
void QVJuce_VORDA_KVORearPanel::updateLfoIntroBinding (bool sync)
{
    const auto freeIntro = suffixOf (VoiceModuleRow::lfoIntro);
    const auto syncedIntro = suffixOf (VoiceModuleRow::lfoSyncIntro);
    if (sync)
        activateSpecial ({freeIntro}, syncedIntro);
    else
        activateSpecial ({syncedIntro}, freeIntro);

    lfoIntroKnob.setContinuous (!sync);
}

void QVJuce_VORDA_KVORearPanel::updateAftertouchAmountBinding (int destination)
{
    // The destination is used as an index below, so it is limited first: with five destinations, 7
    // becomes 4 and -1 becomes 0.
    destination = juce::jlimit (0, numPressureDestinations - 1, destination);

    for (const char* suffix : pressureSuffixes)
        if (auto found = specialAttachments.find (suffix); found != specialAttachments.end() && found->second)
            found->second->setActive (false);

    // The ring target changes before the new attachment becomes active, so that a value arriving
    // with the activation meets the new target and not the knob of the previous destination. The
    // target may be null if setPressureTarget was not called for this destination.
    pressureAmountKnob.setSecondLinkedKnob (pressureTargetKnobs[static_cast<std::size_t> (destination)]);
    activateSpecial ({}, pressureSuffix (destination));
}

// Reads the parameter behind a control instead of the control, which may not have caught up yet.
// The stored value is normalised: in a range of 0 to 2, 0.5 converts to 1. Without a parameter the
// result is 0, which selects the first mode or destination.
int QVJuce_VORDA_KVORearPanel::currentIntegerValue (const QVJuce_View& control) const
{
    auto* parameter = parameterState->getParameter (control.getParameterID());
    return parameter != nullptr ? static_cast<int> (parameter->convertFrom0to1 (parameter->getValue())) : 0;
}

void QVJuce_VORDA_KVORearPanel::refreshAttachments()
{
    // The base class refreshes the ordinary attachments first; the calls after it then choose
    // parameters for the shared knobs from the current values, replacing the starting states of
    // createSpecialAttachments.
    QVJuce_VORDA_Panel::refreshAttachments();

    updateLfoIntroBinding (currentPlainValue (suffixOf (VoiceModuleRow::lfoSync)) != 0.0f);
    updateVco3Binding (currentIntegerValue (vco3LfoRateSwitch));
    if (waveDisplayAttachment != nullptr)
        waveDisplayAttachment->refreshFromParameter();

    for (auto& knob : velocityKnobs)
        knob.updateLinkedKnob();

    refreshPressureRings();
}

// Fills the aftertouch rings on all target knobs, although the amount knob holds one destination
// at a time. It binds the knob to each destination in turn, reads the value it then shows and
// writes it to that target's second ring.
void QVJuce_VORDA_KVORearPanel::refreshPressureRings()
{
    // A locked module keeps the rings it showed.
    if (isDisabled())
        return;

    for (int destination = 0; destination < numPressureDestinations; ++destination)
    {
        updateAftertouchAmountBinding (destination);
        auto* target = pressureTargetKnobs[static_cast<std::size_t> (destination)];
        // Destinations without a target knob are skipped, and a disabled amount knob leaves the
        // rings as they are.
        if (target != nullptr && !pressureAmountKnob.isDisabled())
            target->setSecondRingAmount (pressureAmountKnob.getValue());
    }

    // The loop ends on the last destination, so the knob has to be bound again to the one the
    // display shows. Without this the user would edit the wrong amount after every refresh.
    updateAftertouchAmountBinding (currentIntegerValue (pressureDestDisplay));
    pressureAmountKnob.updateSecondLinkedKnob();
}

void QVJuce_VORDA_KVORearPanel::setLocked (bool locked)
{
    QVJuce_VORDA_Panel::setLocked (locked);
}

//==============================================================================
void QVJuce_VORDA_KVORearPanel::resized()
{
    // Must come first: the caption texts, the bottom row and the fonts below all depend on zoomed.
    zoomed = zoomButton.getValue() != 0.0f;

    const int W = getWidth(), H = getHeight();
    centre (titleLabel, W, truncated (0.2 * H), truncated (0.5 * W), truncated (0.036 * H));

    for (auto* section : {&sectionVco3, &sectionLfo, &sectionVelocity, &sectionFilterTrack, &sectionAftertouch})
        applyFrameGeometry (*section, W);
    lfoWaveDisplay.setGlowRadius (static_cast<float> (0.005 * W));
    pressureDestDisplay.setGlowRadius (static_cast<float> (0.005 * W));

    // The frames need their bounds before the titles and controls, which are placed as fractions
    // of them. In width, the lower pair spans 0.28 to 0.60 and 0.64 to 0.96, so it lines up with
    // the outer edges of the LFO and velocity frames above.
    sectionVco3.setBounds (relative (W, H, 0.04, 0.08, 0.2, 0.825));
    sectionLfo.setBounds (relative (W, H, 0.28, 0.08, 0.2, 0.61));
    sectionVelocity.setBounds (relative (W, H, 0.52, 0.08, 0.44, 0.61));
    sectionFilterTrack.setBounds (relative (W, H, 0.28, 0.705, 0.32, 0.195));
    sectionAftertouch.setBounds (relative (W, H, 0.64, 0.705, 0.32, 0.195));

    // Section titles all stand at the height of the upper frames' title row.
    const double m = 0.125 * W;
    const int E = truncated (0.035 * H), C = truncated (1.2 * 0.035 * H);
    // Taken from the LFO frame for all five titles, since the lower frames are much shorter. At a
    // panel height of 1000 the LFO frame is 610 high and gives 33, while a lower frame's own 195
    // would give only 10.
    const int titleY = truncated (0.055 * sectionLfo.getHeight());
    placeLabel (vco3Labels[vco3Title], 5.0 * m, C, {sectionLfo.getWidth() / 2, titleY});
    placeLabel (lfoLabels[lfoTitle], 5.0 * m, E, {sectionLfo.getWidth() / 2, titleY});
    placeLabel (velocityLabels[0], 5.0 * m, C, {sectionVelocity.getWidth() / 2, titleY});
    placeLabel (filterTrackLabels[trackTitle], 5.0 * m, C, {sectionFilterTrack.getWidth() / 2, titleY});
    placeLabel (aftertouchLabels[aftertouchTitle], 5.0 * m, C, {sectionAftertouch.getWidth() / 2, titleY});

    auto sizes = controlSizes();
    // The extra entry is the size that keyscaleCentreSize stands for in makeRows, so it has to be
    // appended right after the shared sizes and before placeControls looks sizes up.
    sizes.push_back (
        {truncated (0.24 * sectionFilterTrack.getWidth()), truncated (0.2 * sectionFilterTrack.getHeight())});
    ControlRows::placeControls (rows, sizes);
    // The caption methods read the positions of the knobs and switches, so they can run only after
    // placeControls.
    layOutVco3Captions();
    layOutLfoCaptions();
    layOutVelocityCaptions();
    layOutLowerCaptions();
    layOutBottomRow();
    applyFonts();
}

void QVJuce_VORDA_KVORearPanel::layOutVco3Captions()
{
    const int W = getWidth(), H = getHeight();
    const double m = 0.125 * W, E = truncated (0.035 * H), tall = truncated (2.0 * 0.035 * H);

    auto& l = vco3Labels;
    // Height of a caption over a control, in parts of that control's own height. For a switch at y
    // 100 and 20 high, 0.8 gives 84 for its heading and 0.2 gives 96 for the position marks
    // beneath it.
    const auto above = [] (const juce::Component& c, double fraction)
    { return truncated (c.getY() - fraction * c.getHeight()); };

    placeLabel (l[vco3Frequency], 3.0 * m, E, {centreX (vco3FrequencyKnob), above (vco3FrequencyKnob, 0.025)});
    placeLabel (l[vco3WaveShape], 2.0 * m, truncated (1.1 * 0.035 * H),
                {centreX (vco3WaveShapeSwitch), above (vco3WaveShapeSwitch, 0.8)});
    placeLabel (l[vco3ModEnv], 2.0 * m, E, {centreX (vco3ModEnvSwitch), above (vco3ModEnvSwitch, 0.8)});
    placeLabel (l[vco3LfoRate], 2.0 * m, E, {centreX (vco3LfoRateSwitch), above (vco3LfoRateSwitch, 0.8)});
    placeLabel (l[vco3ModSource], 2.0 * m, E, {centreX (vco3ModSourceSwitch), above (vco3ModSourceSwitch, 0.3)});
    placeLabel (l[vco3Retrigger], 2.0 * m, E, {centreX (vco3RetriggerSwitch), above (vco3RetriggerSwitch, 0.3)});

    placeLabel (l[vco3Saw], m, E, {vco3WaveShapeSwitch.getX(), above (vco3WaveShapeSwitch, 0.2)});
    placeLabel (l[vco3Sine], m, E, {centreX (vco3WaveShapeSwitch), above (vco3WaveShapeSwitch, 0.2)});
    placeLabel (l[vco3Square], m, E, {vco3WaveShapeSwitch.getRight(), above (vco3WaveShapeSwitch, 0.2)});
    placeLabel (l[vco3Off], m, E, {vco3LfoRateSwitch.getX(), above (vco3LfoRateSwitch, 0.2)});
    placeLabel (l[vco3On], m, E, {centreX (vco3LfoRateSwitch), above (vco3LfoRateSwitch, 0.2)});
    placeLabel (l[vco3Sync], m, E, {vco3LfoRateSwitch.getRight(), above (vco3LfoRateSwitch, 0.2)});

    // These boxes are two lines tall because "ENV\n1" and "ENV\n2" contain a line break.
    placeLabel (l[vco3Nil], m, tall, {centreX (vco3ModEnvSwitch), above (vco3ModEnvSwitch, 0.2)});
    placeLabel (l[vco3Env1], m, tall, pointOf (vco3ModEnvSwitch, 0.0, 0.1));
    placeLabel (l[vco3Env2], m, tall, pointOf (vco3ModEnvSwitch, 1.0, 0.1));

    // Fractions below 0 and above 1 lie outside the switch. With x 50 and width 40, -0.325 gives
    // 37 and 1.3 gives 102, so the two captions stand to the left and right of it.
    placeLabel (l[vco3Wave], 2.0 * m, E, {pointOf (vco3ModSourceSwitch, -0.325, 0.0).x, centreY (vco3ModSourceSwitch)});
    placeLabel (l[vco3Noise], 2.0 * m, E, {pointOf (vco3ModSourceSwitch, 1.3, 0.0).x, centreY (vco3ModSourceSwitch)});
    placeLabel (l[vco3RetriggerOn], 2.0 * m, E, pointOf (vco3RetriggerSwitch, 1.25, 0.475));
    placeLabel (l[vco3Intro], 2.0 * m, E, knobCaptionCentre (vco3IntroKnob, 0.075));
}

void QVJuce_VORDA_KVORearPanel::layOutLfoCaptions()
{
    const int W = getWidth(), H = getHeight();
    const double m = 0.125 * W, E = truncated (0.035 * H);

    placeLabel (lfoLabels[lfoWave], 2.0 * m, E, knobCaptionCentre (lfoWaveKnob, 0.05));
    placeLabel (lfoLabels[lfoRetrigger], 2.0 * m, E,
                {centreX (lfoRetriggerSwitch), pointOf (lfoRetriggerSwitch, 0.0, -0.3).y});
    placeLabel (lfoLabels[lfoRetriggerOn], 2.0 * m, E, pointOf (lfoRetriggerSwitch, 1.25, 0.475));
    placeLabel (lfoLabels[lfoIntro], 2.0 * m, E, knobCaptionCentre (lfoIntroKnob, 0.05));
}

void QVJuce_VORDA_KVORearPanel::layOutVelocityCaptions()
{
    const int W = getWidth(), H = getHeight();
    const double m = 0.125 * W, E = truncated (0.035 * H);

    for (std::size_t index = 0; index < velocityKnobs.size(); ++index)
    {
        const auto& knob = velocityKnobs[index];
        placeLabel (velocityLabels[static_cast<std::size_t> (velocityCaption[index])], 2.0 * m, E,
                    knobCaptionCentre (knob, 0.05));
        if (const int mark = velocityEndMarks[index]; mark >= 0)
        {
            // The end marks lie inside the knob's own bounds, near its lower edge. They stay
            // visible because the constructor adds the velocity labels after the knobs.
            placeLabel (velocityLabels[static_cast<std::size_t> (mark)], m, E, pointOf (knob, 0.25, 0.85));
            placeLabel (velocityLabels[static_cast<std::size_t> (mark + 1)], m, E, pointOf (knob, 0.75, 0.85));
        }
    }

    // Zoom leaves room for the long words. Both branches set the text, so leaving zoom brings the
    // short forms back.
    velocityLabels[1].setText (zoomed ? "FREQUENCY" : "CUTOFF", juce::dontSendNotification);
    velocityLabels[3].setText (zoomed ? "RESONANCE" : "RES", juce::dontSendNotification);
}

void QVJuce_VORDA_KVORearPanel::layOutLowerCaptions()
{
    const int W = getWidth(), H = getHeight();
    const double m = 0.125 * W, E = truncated (0.035 * H);

    auto& amount = filterTrackLabels[trackAmount];
    // Placed before the CENTRE caption, which takes its height from this label so that the two
    // stand on one line.
    placeLabel (amount, 2.0 * m, E, knobCaptionCentre (filterTrackAmountKnob, 0.05));
    placeLabel (filterTrackLabels[trackCentre], 2.0 * m, E, {centreX (filterTrackCentreDisplay), centreY (amount)});
    placeLabel (filterTrackLabels[trackLin], 2.0 * m, E,
                {pointOf (filterTrackCurveSwitch, -0.2, 0.0).x, centreY (filterTrackCurveSwitch)});
    placeLabel (filterTrackLabels[trackExp], 2.0 * m, E,
                {pointOf (filterTrackCurveSwitch, 1.2, 0.0).x, centreY (filterTrackCurveSwitch)});

    placeLabel (aftertouchLabels[aftertouchAmount], 2.0 * m, E, knobCaptionCentre (pressureAmountKnob, 0.05));
    placeLabel (aftertouchLabels[aftertouchDest], 2.0 * m, E,
                knobCaptionCentre (pressureAmountKnob, 0.05).withX (centreX (pressureDestDisplay)));
}

void QVJuce_VORDA_KVORearPanel::layOutBottomRow()
{
    const int W = getWidth(), H = getHeight();
    const double m = 0.125 * W, E = truncated (0.035 * H);
    const int rowY = truncated (0.94 * H);

    // The zoomed view keeps just LOAD and SAVE, centred around the middle at 0.425 and 0.575 of
    // the width. The hidden controls keep their old bounds, which is harmless as the other branch
    // places them again.
    zoomButton.setVisible (!zoomed);
    activityLed.setVisible (!zoomed);
    zoomLabel.setVisible (!zoomed);
    loadLabel.setText (zoomed ? "KVO LOAD" : "LOAD", juce::dontSendNotification);
    saveLabel.setText (zoomed ? "KVO SAVE" : "SAVE", juce::dontSendNotification);

    // factor is measured from the button's top in button heights, so values above 1 lie below it.
    // For a button at y 100 and 20 high, 1.175 gives 123.5, cut to 123.
    const auto caption = [m, E] (juce::Label& label, const juce::Component& button, double factor)
    {
        placeLabel (label, m, E,
                    {truncated (button.getX() + 0.5 * button.getWidth()),
                     truncated (button.getY() + factor * button.getHeight())});
    };

    if (!zoomed)
    {
        activityLed.setBorderWidth (truncated (0.0075 * W));
        const int side = truncated (0.0575 * W), lamp = truncated (0.065 * W);
        centre (zoomButton, side, side, centreX (sectionLfo), rowY);
        centre (activityLed, lamp, lamp, W / 2, rowY);
        centre (loadButton, side, side, truncated (0.625 * W), rowY);
        centre (saveButton, side, side, truncated (0.735 * W), rowY);
        caption (zoomLabel, zoomButton, 1.175);
        caption (loadLabel, loadButton, 1.175);
        caption (saveLabel, saveButton, 1.175);
    }
    else
    {
        activityLed.setBorderWidth (truncated (0.00575 * W));
        const int side = truncated (0.045 * W);
        centre (loadButton, side, side, truncated (0.425 * W), rowY);
        centre (saveButton, side, side, truncated (0.575 * W), rowY);
        caption (loadLabel, loadButton, 1.3);
        caption (saveLabel, saveButton, 1.3);
    }
}

void QVJuce_VORDA_KVORearPanel::applyFonts()
{
    const double H = getHeight();
    const auto title = panelFont (captionHeight::title, H);
    const auto caption = panelFont (zoomed ? captionHeight::zoomedCaption : captionHeight::caption, H);
    const auto endMark = panelFont (captionHeight::endMark, H);

    // The plain caption font goes on every label first, titles and end marks included; the loops
    // below then override those. In the reverse order the titles would end up in caption size.
    const auto setAll = [&caption] (auto& labels)
    {
        for (auto& label : labels)
            label.setFont (caption);
    };
    setAll (vco3Labels);
    setAll (lfoLabels);
    setAll (velocityLabels);
    setAll (filterTrackLabels);
    setAll (aftertouchLabels);
    for (auto* label : {&zoomLabel, &loadLabel, &saveLabel})
        label->setFont (caption);

    for (auto* label : {&titleLabel, &vco3Labels[vco3Title], &lfoLabels[lfoTitle], &velocityLabels[0],
                        &filterTrackLabels[trackTitle], &aftertouchLabels[aftertouchTitle]})
        label->setFont (title);
    // Each entry stands for a pair of marks, so the label after it gets the same font; -1 entries
    // must be skipped before they are used as an index.
    for (int mark : velocityEndMarks)
        if (mark >= 0)
        {
            velocityLabels[static_cast<std::size_t> (mark)].setFont (endMark);
            velocityLabels[static_cast<std::size_t> (mark + 1)].setFont (endMark);
        }
}
