#include "views/QVJuce_VORDA_SequencerDelayView.h"

#include "engine/ParameterCatalogue.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/ActionMessages.h"
#include "widgets/Palette.h"
#include "widgets/PanelLayout.h"

using namespace panel_layout;
using ParameterCatalogue::ProcessorRow;
using Self = QVJuce_VORDA_SequencerDelayView;

namespace
{
enum class SectionOf
{
    sequencer,
    delay,
    reverb
};

struct CaptionRow
{
    Self::Caption caption;
    const char* text;
    SectionOf section;
};

// One row per caption: its text and the section it sits in.
constexpr CaptionRow sequencerPanelCaptions[] = {
    {Self::sequencerTitle, "MIDI SEQUENCER", SectionOf::sequencer},
    {Self::outputTitle, "OUTPUT", SectionOf::sequencer},
    {Self::outputKvo8, "KVO8", SectionOf::sequencer},
    {Self::outputAll, "ALL", SectionOf::sequencer},
    {Self::noteInputTitle, "NOTE INPUT", SectionOf::sequencer},
    {Self::noteInputSet, "SET", SectionOf::sequencer},
    {Self::noteInputOff, "OFF", SectionOf::sequencer},
    {Self::noteInputAuto, "AUTO", SectionOf::sequencer},
    {Self::transposeTitle, "KBD TRANSPOSE", SectionOf::sequencer},
    {Self::transposeOff, "OFF", SectionOf::sequencer},
    {Self::transposeOn, "ON", SectionOf::sequencer},
    {Self::transposeHold, "HOLD", SectionOf::sequencer},
    {Self::noteRow, "NOTE", SectionOf::sequencer},
    {Self::gateRow, "GATE", SectionOf::sequencer},
    {Self::velocityRow, "VELO", SectionOf::sequencer},
    {Self::scaleCaption, "SCALE", SectionOf::sequencer},
    {Self::gatesResetCaption, "RESET", SectionOf::sequencer},
    {Self::velocitiesResetCaption, "RESET", SectionOf::sequencer},
    {Self::lockCaption, "LOCK", SectionOf::sequencer},
    {Self::zoomCaption, "ZOOM", SectionOf::sequencer},
    {Self::loadCaption, "LOAD", SectionOf::sequencer},
    {Self::saveCaption, "SAVE", SectionOf::sequencer},
    {Self::dawSyncCaption, "DAW SYNC", SectionOf::sequencer},
    {Self::midiCaption, "MIDI", SectionOf::sequencer},
    {Self::modeCaption, "MODE", SectionOf::sequencer},
    {Self::rhythmCaption, "RHYTHM", SectionOf::sequencer},
    {Self::startKvoCaption, "START KVO", SectionOf::sequencer},
    {Self::octavesCaption, "OCT", SectionOf::sequencer},
    {Self::stepsCaption, "STEPS", SectionOf::sequencer},
    {Self::startCaption, "START", SectionOf::sequencer},
    {Self::rateCaption, "RATE", SectionOf::sequencer},
    {Self::swingCaption, "SWING", SectionOf::sequencer},
    {Self::delayTitle, "STEREO DELAY", SectionOf::delay},
    {Self::syncCaption, "SYNC", SectionOf::delay},
    {Self::syncOnCaption, "ON", SectionOf::delay},
    {Self::crossFeedCaption, "CROSS\nFEED", SectionOf::delay},
    {Self::delayBoth, "BOTH", SectionOf::delay},
    {Self::delayLower, "LOWER", SectionOf::delay},
    {Self::delayUpper, "UPPER", SectionOf::delay},
    {Self::timeCaption, "TIME", SectionOf::delay},
    {Self::leftCaption, "LEFT", SectionOf::delay},
    {Self::rightCaption, "RIGHT", SectionOf::delay},
    {Self::lfoCaption, "LFO", SectionOf::delay},
    {Self::lfoDepthCaption, "DEPTH", SectionOf::delay},
    {Self::lfoRateCaption, "RATE", SectionOf::delay},
    {Self::feedbackCaption, "FEEDBACK", SectionOf::delay},
    {Self::delayMixCaption, "MIX", SectionOf::delay},
    {Self::highPassCaption, "HI PASS", SectionOf::delay},
    {Self::reverbTitle, "REVERB", SectionOf::reverb},
    {Self::reverbBoth, "BOTH", SectionOf::reverb},
    {Self::reverbLower, "LOWER", SectionOf::reverb},
    {Self::reverbUpper, "UPPER", SectionOf::reverb},
    {Self::preDelayCaption, "PRE-DELAY", SectionOf::reverb},
    {Self::sizeCaption, "SIZE", SectionOf::reverb},
    {Self::decayCaption, "DECAY", SectionOf::reverb},
    {Self::presetCaption, "PRESET", SectionOf::reverb},
    {Self::modCaption, "MOD", SectionOf::reverb},
    {Self::modFrequencyCaption, "FREQ", SectionOf::reverb},
    {Self::modDepthCaption, "DEPTH", SectionOf::reverb},
    {Self::filterCaption, "FILTER", SectionOf::reverb},
    {Self::lowPassMark, "LP", SectionOf::reverb},
    {Self::highPassMark, "HP", SectionOf::reverb},
    {Self::reverbMixCaption, "MIX", SectionOf::reverb},
};
static_assert (std::size (sequencerPanelCaptions) == Self::numCaptions, "one row per caption");

const char* stepRowId (ProcessorRow firstStep, int step)
{
    return ParameterCatalogue::idOf (ParameterCatalogue::sequencerStepRow (firstStep, step + 1));
}
} // namespace

QVJuce_VORDA_SequencerDelayView::QVJuce_VORDA_SequencerDelayView (VordaAudioProcessor& processorToUse)
    : processor (processorToUse), parameterState (processorToUse.getParameterState())
{
    setBackgroundColour (Palette::panel);
    setOutlineColour (Palette::ink);
    setBufferedToImage (false);
    showsDawSync = !juce::JUCEApplicationBase::isStandaloneApp();

    for (auto* section : {&sequencerSection, &delaySection, &reverbSection})
    {
        styleFrame (*section, juce::Colour (0x00000000));
        section->setOutlineColour (Palette::ink);
        addAndMakeVisible (*section);
    }

    for (const auto& row : sequencerPanelCaptions)
    {
        auto& label = captions[static_cast<std::size_t> (row.caption)];
        styleLabel (label, row.text);
        label.setColour (juce::Label::textColourId, Palette::ink);
        auto& section = row.section == SectionOf::sequencer ? sequencerSection
                        : row.section == SectionOf::delay   ? delaySection
                                                            : reverbSection;
        section.addAndMakeVisible (label);
    }
    // The connector lines behind these two stop at their letters.
    for (auto caption : {timeCaption, lfoCaption})
        getCaption (caption).setColour (juce::Label::backgroundColourId, Palette::panel);
    for (auto caption : {outputKvo8, outputAll, noteInputSet, noteInputOff, noteInputAuto, transposeOff, transposeOn,
                         transposeHold, delayLower, delayUpper, reverbLower, reverbUpper})
        getCaption (caption).setMinimumHorizontalScale (0.5f);

    noteInputSwitch.setMaximum (2.0f);
    transposeSwitch.setMaximum (2.0f);
    delaySplitSwitch.setMaximum (2.0f);
    reverbSplitSwitch.setMaximum (2.0f);
    for (auto& display : stepDisplays)
        display.setShowNoteNames();
    for (auto* knob : {&modeKnob, &rhythmKnob, &startKvoKnob, &octavesKnob, &stepsKnob, &startKnob, &rateKnob})
        knob->setContinuous (false);
    swingKnob.setContinuous (true);
    filterKnob.setArrowDecoration();
    presetDisplay.setForegroundColour (juce::Colours::white);
    for (auto* button : {&gatesResetButton, &velocitiesResetButton, &lockButton, &zoomButton, &loadButton, &saveButton,
                         &dawSyncButton, static_cast<QVJuce_VORDA_Button*> (&midiDragButton)})
        button->setBorderWidth (2);
    for (auto* button : {&loadButton, &saveButton, static_cast<QVJuce_VORDA_Button*> (&midiDragButton)})
        button->setShowsPressedState();

    rows = makeRows();
    ControlRows::addControls (rows, *this);
    ControlRows::numberWidgets (rows, 0);
    learnableControls = ControlRows::controlsListed (rows, ControlRows::Lists::learnable);
    sequencerControls = ControlRows::controlsListed (rows, ControlRows::Lists::sequencerLock);
    effectsControls = ControlRows::controlsListed (rows, ControlRows::Lists::effectsLock);
    // Outside the standalone program only: there the host's transport is the one to follow.
    dawSyncButton.setVisible (showsDawSync);
    getCaption (dawSyncCaption).setVisible (showsDawSync);

    for (int step = 0; step < numSteps; ++step)
    {
        auto& light = stepLights[static_cast<std::size_t> (step)];
        light.setBorderWidth (1);
        // Once per press: the release is no second entry.
        light.onClick = [this, step] (float pressed)
        {
            if (pressed != 0.0f)
                assignCurrentNoteToStep (step);
        };
    }

    midiDragButton.addActionListener (this);
    presetDisplay.addActionListener (this);
    loadButton.onClick = [this] (float)
    { sendActionMessage (ActionMessages::compose (ActionMessages::loadSequencerPreset)); };
    saveButton.onClick = [this] (float)
    { sendActionMessage (ActionMessages::compose (ActionMessages::saveSequencerPreset)); };

    if (auto* delaySync = parameterState.getParameter (ParameterCatalogue::idOf (ProcessorRow::delaySync)))
    {
        delaySyncListener.attachToParameter (delaySync);
        delaySyncListener.callback = [this] { updateDelayTimeBinding (delaySyncListener.getValue() != 0.0f); };
    }
}

QVJuce_VORDA_SequencerDelayView::~QVJuce_VORDA_SequencerDelayView()
{
    midiDragButton.removeActionListener (this);
    presetDisplay.removeActionListener (this);
    delaySyncListener.callback = nullptr;
    sequencerOnListener.callback = nullptr;
    attachments.clear();
    delayTimeAttachments.clear();
}

ControlRows::Rows QVJuce_VORDA_SequencerDelayView::makeRows()
{
    using ControlRows::Binding;
    namespace Lists = ControlRows::Lists;
    const auto id = [] (ProcessorRow row) { return juce::String (ParameterCatalogue::idOf (row)); };
    constexpr std::uint8_t sequencer = Lists::learnable | Lists::sequencerLock;
    constexpr std::uint8_t effects = Lists::learnable | Lists::effectsLock;
    ControlRows::Rows made;
    const auto add = [&made] (QVJuce_View& control, QVJuce_View& section) -> ControlRows::Row&
    { return made.emplace_back (control).in (section); };

    add (outputSwitch, sequencerSection).bound (Binding::single, id (ProcessorRow::sequencerOutput)).listed (sequencer);
    add (noteInputSwitch, sequencerSection).bound (Binding::single, id (ProcessorRow::sequencerSet)).listed (sequencer);
    add (transposeSwitch, sequencerSection)
        .bound (Binding::single, id (ProcessorRow::sequencerHold))
        .listed (sequencer);
    // The step notes take part in the sequencer lock, not in learning.
    for (int step = 0; step < numSteps; ++step)
        add (stepDisplays[static_cast<std::size_t> (step)], sequencerSection)
            .bound (Binding::single, stepRowId (ProcessorRow::stepNote1, step))
            .listed (Lists::sequencerLock);
    // The step lights are in no list: a note may be entered under either lock.
    for (auto& light : stepLights)
        add (light, sequencerSection);
    for (int step = 0; step < numSteps; ++step)
        add (gateKnobs[static_cast<std::size_t> (step)], sequencerSection)
            .bound (Binding::single, stepRowId (ProcessorRow::stepGate1, step))
            .listed (sequencer);
    for (int step = 0; step < numSteps; ++step)
        add (velocityKnobs[static_cast<std::size_t> (step)], sequencerSection)
            .bound (Binding::single, stepRowId (ProcessorRow::stepVelocity1, step))
            .listed (sequencer);
    add (scaleDisplay, sequencerSection).bound (Binding::single, id (ProcessorRow::sequencerScale)).listed (sequencer);
    add (gatesResetButton, sequencerSection).bound (Binding::single, id (ProcessorRow::resetGates)).listed (sequencer);
    add (velocitiesResetButton, sequencerSection)
        .bound (Binding::single, id (ProcessorRow::resetVelocities))
        .listed (sequencer);
    add (lockButton, sequencerSection);
    add (zoomButton, sequencerSection);
    add (loadButton, sequencerSection);
    add (saveButton, sequencerSection);
    add (dawSyncButton, sequencerSection).bound (Binding::single, id (ProcessorRow::sequencerSync)).listed (sequencer);
    add (midiDragButton, sequencerSection);
    add (modeKnob, sequencerSection).bound (Binding::single, id (ProcessorRow::sequencerMode)).listed (sequencer);
    add (rhythmKnob, sequencerSection).bound (Binding::single, id (ProcessorRow::sequencerRhythm)).listed (sequencer);
    add (startKvoKnob, sequencerSection)
        .bound (Binding::single, id (ProcessorRow::sequencerStartModule))
        .listed (sequencer);
    add (octavesKnob, sequencerSection).bound (Binding::single, id (ProcessorRow::sequencerOctaves)).listed (sequencer);
    add (stepsKnob, sequencerSection).bound (Binding::single, id (ProcessorRow::sequencerLength)).listed (sequencer);
    add (startKnob, sequencerSection).bound (Binding::single, id (ProcessorRow::sequencerStart)).listed (sequencer);
    add (rateKnob, sequencerSection).bound (Binding::single, id (ProcessorRow::sequencerRate)).listed (sequencer);
    add (swingKnob, sequencerSection).bound (Binding::single, id (ProcessorRow::swing2)).listed (sequencer);

    add (delaySyncSwitch, delaySection).bound (Binding::single, id (ProcessorRow::delaySync)).listed (effects);
    add (crossFeedSwitch, delaySection).bound (Binding::single, id (ProcessorRow::delayCrossover)).listed (effects);
    add (delaySplitSwitch, delaySection).bound (Binding::single, id (ProcessorRow::delaySplit)).listed (effects);
    // Bound to the free or the synced time as the delay sync says; the free one names them.
    add (delayTimeLeftKnob, delaySection).bound (Binding::switched, id (ProcessorRow::delayLeft)).listed (effects);
    add (delayTimeRightKnob, delaySection).bound (Binding::switched, id (ProcessorRow::delayRight)).listed (effects);
    add (lfoDepthKnob, delaySection).bound (Binding::single, id (ProcessorRow::delayModulationDepth)).listed (effects);
    add (lfoRateKnob, delaySection).bound (Binding::single, id (ProcessorRow::delayModulationRate)).listed (effects);
    add (feedbackKnob, delaySection).bound (Binding::single, id (ProcessorRow::delayFeedback)).listed (effects);
    add (delayMixKnob, delaySection).bound (Binding::single, id (ProcessorRow::delayMix)).listed (effects);
    add (highPassKnob, delaySection).bound (Binding::single, id (ProcessorRow::delayHighPass)).listed (effects);

    add (reverbSplitSwitch, reverbSection).bound (Binding::single, id (ProcessorRow::reverbSplit)).listed (effects);
    add (preDelayKnob, reverbSection).bound (Binding::single, id (ProcessorRow::reverbPreDelay)).listed (effects);
    add (sizeKnob, reverbSection).bound (Binding::single, id (ProcessorRow::reverbSize)).listed (effects);
    add (decayKnob, reverbSection).bound (Binding::single, id (ProcessorRow::reverbDecay)).listed (effects);
    // It loads presets through the root view: locked with the effects, never learned.
    add (presetDisplay, reverbSection).listed (Lists::effectsLock);
    add (modFrequencyKnob, reverbSection)
        .bound (Binding::single, id (ProcessorRow::reverbModulationFrequency))
        .listed (effects);
    add (modDepthKnob, reverbSection)
        .bound (Binding::single, id (ProcessorRow::reverbModulationDepth))
        .listed (effects);
    add (filterKnob, reverbSection).bound (Binding::single, id (ProcessorRow::reverbDamping)).listed (effects);
    add (reverbMixKnob, reverbSection).bound (Binding::single, id (ProcessorRow::reverbMix)).listed (effects);
    return made;
}

//==============================================================================
void QVJuce_VORDA_SequencerDelayView::createAttachments (juce::AudioProcessorValueTreeState& state)
{
    attachments.clear();
    delayTimeAttachments.clear();
    for (const auto& row : rows)
        if ((row.lists & ControlRows::Lists::learnable) != 0 && row.parameter.isNotEmpty())
            row.control->setParameterID (row.parameter);

    auto* undo = getUndoManager();
    for (const auto& row : rows)
        if (row.binding == ControlRows::Binding::single)
            if (auto* parameter = state.getParameter (row.parameter))
                attachments.push_back (
                    std::make_unique<GUIAttachment> (*parameter, *row.control, undo, parameterDisplay));

    const auto attachTime = [&] (ProcessorRow row, QVJuce_View& knob)
    {
        const juce::String id (ParameterCatalogue::idOf (row));
        if (auto* parameter = state.getParameter (id))
            delayTimeAttachments[id] = std::make_unique<GUIAttachment> (*parameter, knob, undo, parameterDisplay);
    };
    attachTime (ProcessorRow::delayLeftSynced, delayTimeLeftKnob);
    attachTime (ProcessorRow::delayLeft, delayTimeLeftKnob);
    attachTime (ProcessorRow::delayRightSynced, delayTimeRightKnob);
    attachTime (ProcessorRow::delayRight, delayTimeRightKnob);
    updateDelayTimeBinding (delaySyncListener.getValue() != 0.0f);

    if (auto* sequencerOn = state.getParameter (ParameterCatalogue::idOf (ProcessorRow::sequencerOn)))
    {
        sequencerOnListener.attachToParameter (sequencerOn);
        // A stopped sequencer leaves no step lit.
        sequencerOnListener.callback = [this]
        {
            if (sequencerOnListener.getValue() == 0.0f)
                stepLights[static_cast<std::size_t> (currentStep)].setValue (0.0f);
        };
    }
}

int QVJuce_VORDA_SequencerDelayView::getNumAttachments() const noexcept
{
    return static_cast<int> (attachments.size() + delayTimeAttachments.size());
}

GUIAttachment* QVJuce_VORDA_SequencerDelayView::getDelayTimeAttachment (const juce::String& id) const
{
    const auto found = delayTimeAttachments.find (id);
    return found != delayTimeAttachments.end() ? found->second.get() : nullptr;
}

void QVJuce_VORDA_SequencerDelayView::refreshAttachments()
{
    for (auto& attachment : attachments)
        attachment->refreshFromParameter();
    for (auto& [id, attachment] : delayTimeAttachments)
        attachment->refreshFromParameter();
}

void QVJuce_VORDA_SequencerDelayView::clearShownControllerNumbers()
{
    for (auto* control : learnableControls)
        if (control->getMidiCCNumber() != -1)
        {
            control->setMidiCCNumber (-1);
            control->repaint();
        }
}

void QVJuce_VORDA_SequencerDelayView::updateDelayTimeBinding (bool synced)
{
    const juce::String freeLeft (ParameterCatalogue::idOf (ProcessorRow::delayLeft));
    const juce::String freeRight (ParameterCatalogue::idOf (ProcessorRow::delayRight));
    const juce::String syncedLeft (ParameterCatalogue::idOf (ProcessorRow::delayLeftSynced));
    const juce::String syncedRight (ParameterCatalogue::idOf (ProcessorRow::delayRightSynced));

    for (auto* knob : {&delayTimeLeftKnob, &delayTimeRightKnob})
        knob->setContinuous (!synced);
    for (const auto& id : synced ? juce::StringArray{freeLeft, freeRight} : juce::StringArray{syncedLeft, syncedRight})
        if (auto* attachment = getDelayTimeAttachment (id))
            attachment->setActive (false);
    for (const auto& id : synced ? juce::StringArray{syncedLeft, syncedRight} : juce::StringArray{freeLeft, freeRight})
        if (auto* attachment = getDelayTimeAttachment (id))
            attachment->setActive (true);
}

//==============================================================================
void QVJuce_VORDA_SequencerDelayView::setLocked (const std::vector<QVJuce_View*>& controls, bool locked)
{
    panelLocked = locked;
    for (auto* control : controls)
    {
        control->setDisabled (locked);
        control->repaint();
    }
    // Unlocked, the controls show what their parameters hold now.
    if (!locked)
        for (auto& attachment : attachments)
            if (std::find (controls.begin(), controls.end(), attachment->getView()) != controls.end())
                attachment->refreshFromParameter();
}

void QVJuce_VORDA_SequencerDelayView::setSequencerLocked (bool locked)
{
    setLocked (sequencerControls, locked);
}

void QVJuce_VORDA_SequencerDelayView::setEffectsLocked (bool locked)
{
    setLocked (effectsControls, locked);
    if (!locked)
        for (auto& [id, attachment] : delayTimeAttachments)
            attachment->refreshFromParameter();
}

void QVJuce_VORDA_SequencerDelayView::assignCurrentNoteToStep (int step)
{
    if (currentNoteSource == nullptr || step < 0 || step >= numSteps)
        return;
    const int note = currentNoteSource->load (std::memory_order_relaxed);
    if (note == -1)
        return;
    auto* sequencerOn = parameterState.getParameter (ParameterCatalogue::idOf (ProcessorRow::sequencerOn));
    if (sequencerOn != nullptr && sequencerOn->convertFrom0to1 (sequencerOn->getValue()) == 1.0f)
        return;

    auto* parameter = parameterState.getParameter (stepRowId (ProcessorRow::stepNote1, step));
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    const float plain = range.snapToLegalValue (static_cast<float> (note));
    parameter->setValueNotifyingHost (range.convertTo0to1 (plain));

    // A locked step display ignores its parameter: it still shows what was written.
    auto& display = stepDisplays[static_cast<std::size_t> (step)];
    if (display.isDisabled())
        display.setValue (plain);
}

void QVJuce_VORDA_SequencerDelayView::showStep (int step)
{
    currentStep = juce::jlimit (0, numSteps - 1, step);
    for (auto& light : stepLights)
        light.setValue (0.0f);
    stepLights[static_cast<std::size_t> (currentStep)].setValue (1.0f);
}

void QVJuce_VORDA_SequencerDelayView::clearStepLights()
{
    for (auto& light : stepLights)
        light.setValue (0.0f);
}

void QVJuce_VORDA_SequencerDelayView::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

void QVJuce_VORDA_SequencerDelayView::setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state)
{
    for (auto* control : learnableControls)
        control->setMidiLearnMode (on, state);
}

//==============================================================================
namespace
{
// The sizes and fonts of one layout, from the panel's size.
struct SequencerMeasures
{
    double W, H, scale;
    double captionWidth() const { return 0.1 * W; }
    double captionHeight() const { return 0.1 * H; }
    double fontA() const { return 0.065 * H * scale; }
    double fontB() const { return 0.055 * H * scale; }
    double fontC() const { return 0.05 * H * scale; }
};

void placeCaptionAt (juce::Label& label, double fontHeight, double width, double height, double x, double y)
{
    label.setFont (captionFont (fontHeight));
    centre (label, truncated (width), truncated (height), truncated (x), truncated (y));
}

void placeControl (juce::Component& control, double width, double height, double x, double y)
{
    centre (control, truncated (width), truncated (height), truncated (x), truncated (y));
}
} // namespace

void QVJuce_VORDA_SequencerDelayView::resized()
{
    const double W = getWidth();
    for (auto* section : {&sequencerSection, &delaySection, &reverbSection})
    {
        section->setCornerSize (truncated (0.01 * W));
        section->setDashedOutlineWidth (static_cast<float> (0.0002666 * W));
        section->setDashLength (static_cast<float> (truncated (0.005 * W)));
        section->setDashGap (static_cast<float> (truncated (0.004333 * W)));
    }
    for (auto& display : stepDisplays)
        display.setGlowRadius (static_cast<float> (0.004 * W));

    if (zoomed)
        layOutZoomed();
    else
        layOutNormal();
}

void QVJuce_VORDA_SequencerDelayView::layOutNormal()
{
    const SequencerMeasures m{static_cast<double> (getWidth()), static_cast<double> (getHeight()), 1.0};
    const double W = m.W, H = m.H;
    for (auto* component :
         std::initializer_list<juce::Component*>{&delaySection, &reverbSection, &getCaption (sequencerTitle)})
        component->setVisible (true);
    sequencerSection.setBounds (truncated (0.005 * W), truncated (0.05 * H), truncated (0.66 * W), truncated (0.9 * H));
    delaySection.setBounds (truncated (0.67 * W), truncated (0.05 * H), truncated (0.16 * W), truncated (0.9 * H));
    reverbSection.setBounds (truncated (0.835 * W), truncated (0.05 * H), truncated (0.16 * W), truncated (0.9 * H));

    const double sw = sequencerSection.getWidth(), sh = sequencerSection.getHeight();
    const double button = 0.1 * H, t = 0.032 * W, displayHeight = 0.125 * H, light = 0.11 * H, K = 0.275 * H;
    const double switchWidth = 0.042 * W, switchHeight = 0.08 * H, narrow = 0.66 * switchWidth;
    const double p = 1.27 * t;
    const auto x = [&] (int k) { return 0.2 * sw + k * p; };
    const auto X = [&] (int j) { return 0.22 * sw + j * p; };
    const double r0 = 0.22 * sh, r1 = r0 + 0.136 * sh, r2 = r1 + 0.208 * sh, r3 = r2 + 0.304 * sh;

    for (int k = 0; k < numSteps; ++k)
    {
        const auto i = static_cast<std::size_t> (k);
        placeControl (stepDisplays[i], t, displayHeight, x (k), r0);
        placeControl (stepLights[i], light, light, x (k), r1);
        placeControl (gateKnobs[i], K, K, x (k), r2);
        placeControl (velocityKnobs[i], K, K, x (k), r3);
    }
    placeControl (scaleDisplay, 1.3 * t, displayHeight, x (8), r0);
    placeControl (gatesResetButton, button, button, x (8), r2);
    placeControl (velocitiesResetButton, button, button, x (8), r3);
    placeControl (lockButton, button, button, X (9), 0.4 * r0);
    placeControl (zoomButton, button, button, X (11), 0.4 * r0);
    placeControl (loadButton, button, button, X (9), r0);
    placeControl (saveButton, button, button, X (10), r0);
    placeControl (dawSyncButton, button, button, X (11), r0);
    placeControl (midiDragButton, button, button, X (showsDawSync ? 12 : 11), r0);
    const std::array<QVJuce_View*, 4> upperKnobs{&modeKnob, &rhythmKnob, &octavesKnob, &startKvoKnob};
    const std::array<QVJuce_View*, 4> lowerKnobs{&stepsKnob, &startKnob, &rateKnob, &swingKnob};
    for (int j = 0; j < 4; ++j)
    {
        placeControl (*upperKnobs[static_cast<std::size_t> (j)], K, K, X (9 + j), r2);
        placeControl (*lowerKnobs[static_cast<std::size_t> (j)], K, K, X (9 + j), r3);
    }
    placeControl (outputSwitch, narrow, switchHeight, 0.07 * sw, 0.96 * r1);
    placeControl (noteInputSwitch, switchWidth, switchHeight, 0.07 * sw, 1.025 * r2);
    placeControl (transposeSwitch, switchWidth, switchHeight, 0.07 * sw, r3);

    const double cw = m.captionWidth(), ch = m.captionHeight();
    const auto captionOf = [&] (Caption caption, double fontHeight, double cx, double cy)
    { placeCaptionAt (getCaption (caption), fontHeight, cw, ch, cx, cy); };
    placeCaptionAt (getCaption (sequencerTitle), 0.09 * H, 0.3 * W, 0.3 * H, 0.5 * sw, 0.08 * sh);
    const auto switchCaptions = [&] (const juce::Component& c, Caption title, std::initializer_list<Caption> ends,
                                     std::initializer_list<double> at)
    {
        captionOf (title, m.fontA(), c.getX() + 0.5 * c.getWidth(), c.getY() - c.getHeight());
        auto fraction = at.begin();
        for (auto end : ends)
            captionOf (end, m.fontC(), c.getX() + *fraction++ * c.getWidth(), c.getY() - 0.2 * c.getHeight());
    };
    switchCaptions (outputSwitch, outputTitle, {outputKvo8, outputAll}, {-0.1, 1.1});
    switchCaptions (noteInputSwitch, noteInputTitle, {noteInputSet, noteInputOff, noteInputAuto}, {-0.01, 0.5, 1.05});
    switchCaptions (transposeSwitch, transposeTitle, {transposeOff, transposeOn, transposeHold}, {-0.01, 0.5, 1.05});
    for (auto [caption, rowY] : {std::pair{noteRow, r0}, std::pair{gateRow, r2}, std::pair{velocityRow, r3}})
        placeCaptionAt (getCaption (caption), m.fontA(), 0.8 * cw, ch, x (0) - 0.035 * W, rowY);
    const auto below = [&] (Caption caption, double fontHeight, const juce::Component& c, double fraction)
    { captionOf (caption, fontHeight, c.getX() + 0.5 * c.getWidth(), c.getY() + fraction * c.getHeight()); };
    below (scaleCaption, m.fontA(), scaleDisplay, 1.35);
    below (gatesResetCaption, m.fontA(), gatesResetButton, 1.4);
    below (velocitiesResetCaption, m.fontA(), velocitiesResetButton, 1.4);
    captionOf (lockCaption, m.fontB(), lockButton.getX() + 2.0 * lockButton.getWidth(),
               lockButton.getY() + 0.5 * lockButton.getHeight());
    captionOf (zoomCaption, m.fontB(), zoomButton.getX() + 2.0 * zoomButton.getWidth(),
               zoomButton.getY() + 0.5 * zoomButton.getHeight());
    below (loadCaption, m.fontB(), loadButton, 1.35);
    below (saveCaption, m.fontB(), saveButton, 1.35);
    below (dawSyncCaption, m.fontB(), dawSyncButton, 1.35);
    below (midiCaption, m.fontB(), midiDragButton, 1.35);
    const std::array<std::pair<Caption, const QVJuce_View*>, 8> knobCaptions{{{modeCaption, &modeKnob},
                                                                              {rhythmCaption, &rhythmKnob},
                                                                              {octavesCaption, &octavesKnob},
                                                                              {startKvoCaption, &startKvoKnob},
                                                                              {stepsCaption, &stepsKnob},
                                                                              {startCaption, &startKnob},
                                                                              {rateCaption, &rateKnob},
                                                                              {swingCaption, &swingKnob}}};
    for (const auto& [caption, knob] : knobCaptions)
        below (caption, m.fontB(), *knob, 0.06);

    // Delay and reverb: the same four columns in both sections, the sequencer's knob rows.
    const double dw = delaySection.getWidth(), dh = delaySection.getHeight(), rh = reverbSection.getHeight();
    const double c1 = 0.145 * dw, c2 = 0.3825 * dw, c3 = 0.6175 * dw, c4 = 0.855 * dw;
    placeControl (delaySplitSwitch, switchWidth, switchHeight, c2, 0.23 * dh);
    placeControl (delaySyncSwitch, narrow, switchHeight, c4, 0.23 * dh);
    placeControl (delayTimeLeftKnob, K, K, c1, r2);
    placeControl (delayTimeRightKnob, K, K, c2, r2);
    placeControl (lfoDepthKnob, K, K, c3, r2);
    placeControl (lfoRateKnob, K, K, c4, r2);
    placeControl (crossFeedSwitch, narrow, switchHeight, c1, r3);
    placeControl (highPassKnob, K, K, c2, r3);
    placeControl (feedbackKnob, K, K, c3, r3);
    placeControl (delayMixKnob, K, K, c4, r3);
    placeControl (reverbSplitSwitch, switchWidth, switchHeight, c2, 0.23 * rh);
    placeControl (presetDisplay, t, displayHeight, c4, r0);
    placeControl (preDelayKnob, K, K, c1, r2);
    placeControl (sizeKnob, K, K, c2, r2);
    placeControl (decayKnob, K, K, c3, r2);
    placeControl (modFrequencyKnob, K, K, c1, r3);
    placeControl (modDepthKnob, K, K, c2, r3);
    placeControl (filterKnob, K, K, c3, r3);
    placeControl (reverbMixKnob, K, K, c4, r3);

    placeCaptionAt (getCaption (delayTitle), 0.09 * H, 0.3 * W, 0.3 * H, 0.5 * dw, 0.08 * dh);
    placeCaptionAt (getCaption (reverbTitle), 0.09 * H, 0.3 * W, 0.3 * H, 0.5 * reverbSection.getWidth(), 0.08 * rh);
    const auto splitCaptions = [&] (const juce::Component& c, Caption both, Caption lower, Caption upper)
    {
        captionOf (both, m.fontB(), c.getX() + 0.5 * c.getWidth(), c.getY() - 0.25 * c.getHeight());
        captionOf (lower, m.fontB(), c.getX() - 0.35 * c.getWidth(), c.getY() + 0.5 * c.getHeight());
        captionOf (upper, m.fontB(), c.getX() + 1.28 * c.getWidth(), c.getY() + 0.5 * c.getHeight());
    };
    splitCaptions (delaySplitSwitch, delayBoth, delayLower, delayUpper);
    splitCaptions (reverbSplitSwitch, reverbBoth, reverbLower, reverbUpper);
    const auto& s = delaySyncSwitch;
    captionOf (syncCaption, m.fontB(), s.getX() + 0.5 * s.getWidth(), s.getY() - 0.25 * s.getHeight());
    captionOf (syncOnCaption, m.fontB(), s.getX() + 0.7 * s.getWidth(), s.getY() + 1.2 * s.getHeight());
    captionOf (crossFeedCaption, m.fontB(), crossFeedSwitch.getX() + 0.5 * crossFeedSwitch.getWidth(),
               crossFeedSwitch.getY() - 0.725 * crossFeedSwitch.getHeight());
    const auto groupCaption = [&] (Caption caption, const juce::Component& a, const juce::Component& b)
    {
        placeCaptionAt (getCaption (caption), m.fontA(), 0.34 * cw, ch,
                        0.5 * a.getWidth() + (a.getX() + b.getX()) / 2.0, a.getY() - 0.15 * a.getHeight());
    };
    groupCaption (timeCaption, delayTimeLeftKnob, delayTimeRightKnob);
    groupCaption (lfoCaption, lfoDepthKnob, lfoRateKnob);
    groupCaption (modCaption, modFrequencyKnob, modDepthKnob);
    const std::array<std::pair<Caption, const QVJuce_View*>, 14> effectKnobCaptions{
        {{leftCaption, &delayTimeLeftKnob},
         {rightCaption, &delayTimeRightKnob},
         {lfoDepthCaption, &lfoDepthKnob},
         {lfoRateCaption, &lfoRateKnob},
         {feedbackCaption, &feedbackKnob},
         {delayMixCaption, &delayMixKnob},
         {highPassCaption, &highPassKnob},
         {preDelayCaption, &preDelayKnob},
         {sizeCaption, &sizeKnob},
         {decayCaption, &decayKnob},
         {modFrequencyCaption, &modFrequencyKnob},
         {modDepthCaption, &modDepthKnob},
         {filterCaption, &filterKnob},
         {reverbMixCaption, &reverbMixKnob}}};
    for (const auto& [caption, knob] : effectKnobCaptions)
        below (caption, m.fontB(), *knob, 0.06);
    below (presetCaption, m.fontB(), presetDisplay, 1.31);
    const auto& f = filterKnob;
    captionOf (lowPassMark, m.fontC(), f.getX() + 0.25 * f.getWidth(), f.getY() + 0.85 * f.getHeight());
    captionOf (highPassMark, m.fontC(), f.getX() + 0.75 * f.getWidth(), f.getY() + 0.85 * f.getHeight());
}

void QVJuce_VORDA_SequencerDelayView::layOutZoomed()
{
    const SequencerMeasures m{static_cast<double> (getWidth()), static_cast<double> (getHeight()), 1.3};
    const double W = m.W, H = m.H;
    for (auto* component :
         std::initializer_list<juce::Component*>{&delaySection, &reverbSection, &getCaption (sequencerTitle)})
        component->setVisible (false);
    sequencerSection.setBounds (truncated (0.005 * W), truncated (0.025 * H), truncated (0.99 * W),
                                truncated (0.95 * H));

    const double sw = sequencerSection.getWidth(), sh = sequencerSection.getHeight();
    const double button = 0.125 * H, t = 0.0448 * W, displayHeight = 0.175 * H, light = 0.11 * H, K = 0.4125 * H;
    const double switchWidth = 0.063 * W, switchHeight = 0.12 * H, narrow = 0.66 * switchWidth;
    const double p = 1.27 * t;
    const auto x = [&] (int k) { return 0.175 * sw + k * p; };
    const double r0 = 0.12 * sh, rg = r0 + 0.675 * K, rl = rg + 0.208 * sh, rv = rl + 0.475 * K;

    for (int k = 0; k < numSteps; ++k)
    {
        const auto i = static_cast<std::size_t> (k);
        placeControl (stepDisplays[i], t, displayHeight, x (k), r0);
        placeControl (gateKnobs[i], K, K, x (k), rg);
        placeControl (stepLights[i], light, light, x (k), rl);
        placeControl (velocityKnobs[i], K, K, x (k), rv);
    }
    placeControl (scaleDisplay, 1.3 * t, displayHeight, x (8), r0);
    placeControl (lockButton, button, button, x (13), r0);
    placeControl (zoomButton, button, button, x (14), r0);
    placeControl (loadButton, button, button, x (13), (r0 + rv) / 2.0);
    placeControl (saveButton, button, button, x (14), (r0 + rv) / 2.0);
    placeControl (gatesResetButton, button, button, x (8), rg + 0.1 * button);
    placeControl (velocitiesResetButton, button, button, x (8), rv + 0.1 * button);
    placeControl (dawSyncButton, button, button, x (13), rv);
    placeControl (midiDragButton, button, button, x (14), rv);
    const std::array<QVJuce_View*, 4> upperKnobs{&modeKnob, &rhythmKnob, &octavesKnob, &startKvoKnob};
    const std::array<QVJuce_View*, 4> lowerKnobs{&stepsKnob, &startKnob, &rateKnob, &swingKnob};
    for (int j = 0; j < 4; ++j)
    {
        placeControl (*upperKnobs[static_cast<std::size_t> (j)], K, K, x (9 + j), rg);
        placeControl (*lowerKnobs[static_cast<std::size_t> (j)], K, K, x (9 + j), rv);
    }
    placeControl (outputSwitch, narrow, switchHeight, 0.05 * sw, 0.26 * sh);
    placeControl (noteInputSwitch, switchWidth, switchHeight, 0.05 * sw, 0.59 * sh);
    placeControl (transposeSwitch, switchWidth, switchHeight, 0.05 * sw, sh - 0.65 * switchHeight);

    const double cw = m.captionWidth(), ch = m.captionHeight();
    const auto captionOf = [&] (Caption caption, double fontHeight, double cx, double cy)
    { placeCaptionAt (getCaption (caption), fontHeight, cw, ch, cx, cy); };
    const auto switchCaptions = [&] (const juce::Component& c, Caption title, std::initializer_list<Caption> ends,
                                     std::initializer_list<double> at)
    {
        captionOf (title, m.fontA(), c.getX() + 0.5 * c.getWidth(), c.getY() - c.getHeight());
        auto fraction = at.begin();
        for (auto end : ends)
            captionOf (end, m.fontC(), c.getX() + *fraction++ * c.getWidth(), c.getY() - 0.2 * c.getHeight());
    };
    switchCaptions (outputSwitch, outputTitle, {outputKvo8, outputAll}, {-0.1, 1.1});
    switchCaptions (noteInputSwitch, noteInputTitle, {noteInputSet, noteInputOff, noteInputAuto}, {-0.01, 0.5, 1.05});
    switchCaptions (transposeSwitch, transposeTitle, {transposeOff, transposeOn, transposeHold}, {-0.01, 0.5, 1.05});
    for (auto [caption, rowY] :
         {std::pair{noteRow, r0}, std::pair{gateRow, 0.98 * rg}, std::pair{velocityRow, 0.98 * rv}})
        placeCaptionAt (getCaption (caption), m.fontA(), 0.8 * cw, ch, x (0) - t, rowY);
    const auto below = [&] (Caption caption, double fontHeight, const juce::Component& c, double fraction)
    { captionOf (caption, fontHeight, c.getX() + 0.5 * c.getWidth(), c.getY() + fraction * c.getHeight()); };
    below (scaleCaption, m.fontB(), scaleDisplay, 1.35);
    below (gatesResetCaption, m.fontA(), gatesResetButton, 1.4);
    below (velocitiesResetCaption, m.fontA(), velocitiesResetButton, 1.4);
    for (auto [caption, control] :
         std::initializer_list<std::pair<Caption, const juce::Component*>>{{lockCaption, &lockButton},
                                                                           {zoomCaption, &zoomButton},
                                                                           {loadCaption, &loadButton},
                                                                           {saveCaption, &saveButton},
                                                                           {dawSyncCaption, &dawSyncButton},
                                                                           {midiCaption, &midiDragButton}})
        below (caption, m.fontB(), *control, 1.35);
    for (auto [caption, knob] :
         std::initializer_list<std::pair<Caption, const juce::Component*>>{{modeCaption, &modeKnob},
                                                                           {rhythmCaption, &rhythmKnob},
                                                                           {octavesCaption, &octavesKnob},
                                                                           {startKvoCaption, &startKvoKnob},
                                                                           {stepsCaption, &stepsKnob},
                                                                           {startCaption, &startKnob},
                                                                           {rateCaption, &rateKnob},
                                                                           {swingCaption, &swingKnob}})
        below (caption, m.fontB(), *knob, 0.06);
}

//==============================================================================
void QVJuce_VORDA_SequencerDelayView::buildPaths()
{
    for (auto& path : paths)
        path.clear();

    const auto inPanel = [] (const juce::Component& section, const juce::Component& c)
    {
        return c.getBounds().toFloat().translated (static_cast<float> (section.getX()),
                                                   static_cast<float> (section.getY()));
    };

    if (!zoomed)
    {
        // A bracket over a pair of knobs, optionally open in the middle for the caption there.
        const auto connect = [&] (juce::Path& path, const juce::Component& section, const juce::Component& a,
                                  const juce::Component& b, bool openForCaption)
        {
            const auto A = inPanel (section, a), B = inPanel (section, b);
            const float ax = A.getX() + 0.45f * A.getWidth(), bx = B.getX() + 0.55f * B.getWidth();
            const float top = A.getY() - 0.15f * A.getHeight();
            path.startNewSubPath (ax, A.getY() - 0.05f * A.getHeight());
            path.lineTo (ax, top);
            if (openForCaption)
            {
                path.lineTo (A.getX() + 0.6f * A.getWidth(), top);
                path.startNewSubPath (B.getX() + 0.4f * B.getWidth(), B.getY() - 0.15f * B.getHeight());
            }
            path.lineTo (bx, B.getY() - 0.15f * B.getHeight());
            path.lineTo (bx, B.getY() - 0.05f * B.getHeight());
        };
        connect (paths[0], delaySection, delayTimeLeftKnob, delayTimeRightKnob, false);
        connect (paths[1], delaySection, lfoDepthKnob, lfoRateKnob, false);
        connect (paths[2], reverbSection, modFrequencyKnob, modDepthKnob, true);
    }

    // From each RESET key to its row.
    std::size_t index = 3;
    for (const auto* reset : {&gatesResetButton, &velocitiesResetButton})
    {
        const auto B = inPanel (sequencerSection, *reset);
        const float xb = B.getX() - B.getWidth();
        const float tick = B.getX() - 1.3f * B.getWidth();
        auto& path = paths[index++];
        path.startNewSubPath (B.getX(), B.getY() + 0.5f * B.getHeight());
        path.lineTo (xb, B.getY() + 0.5f * B.getHeight());
        path.startNewSubPath (tick, B.getY() - 0.3f * B.getHeight());
        path.lineTo (xb, B.getY() - 0.3f * B.getHeight());
        path.lineTo (xb, B.getY() + 1.3f * B.getHeight());
        path.lineTo (tick, B.getY() + 1.3f * B.getHeight());
    }
}

void QVJuce_VORDA_SequencerDelayView::paint (juce::Graphics& g)
{
    fillBackground (getLocalBounds(), g);
    buildPaths();
    g.setColour (juce::Colours::black);
    const juce::PathStrokeType stroke (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (const auto& path : paths)
        g.strokePath (path, stroke);
}
