/*
 * Implements what the front and rear panels of a voice module have in common. A subclass hands its
 * rows to setRows, which fills the control lists; createAllAttachments later binds those controls
 * to this module's host parameters. Edit Mode, lock, MIDI learn and refresh then work by walking
 * these lists and the attachments. Controls whose parameter can change at run time have their
 * alternatives in specialAttachments, switched by activateSpecial.
 */
#include "editor/QVJuce_VORDA_Panel.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterCatalogue.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/Palette.h"
#include "widgets/PanelLayout.h"
#include "widgets/QVJuce_TextDisplay.h"

QVJuce_VORDA_Panel::QVJuce_VORDA_Panel (int module, VordaAudioProcessor& processorToUse,
                                        juce::AudioProcessorValueTreeState& state)
    : moduleNumber (module), processor (&processorToUse), parameterState (&state),
      voiceModules (processorToUse.getVoiceModules()), audition (processorToUse, module)
{
    setBackgroundColour (Palette::panel);
    setOutlineColour (Palette::ink);
    // A panel is a container: its controls keep their own images, and a second image of the whole
    // panel would only repeat them.
    setBufferedToImage (false);
}

QVJuce_VORDA_Panel::~QVJuce_VORDA_Panel()
{
    // This finds nothing left when the subclass has released its attachments already. That earlier
    // call is needed because the controls are subclass members and no longer exist when this
    // destructor runs.
    releaseAttachments();
}

void QVJuce_VORDA_Panel::releaseAttachments()
{
    specialAttachments.clear();
    knobAttachments.clear();
    extraAttachments.clear();
    switchAttachments.clear();
}

void QVJuce_VORDA_Panel::setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state)
{
    for (auto* control : knobs)
        control->setMidiLearnMode (on, state);
    for (auto* control : switches)
        control->setMidiLearnMode (on, state);
}

void QVJuce_VORDA_Panel::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

void QVJuce_VORDA_Panel::setRows (ControlRows::Rows newRows)
{
    using ControlRows::Binding;

    // The rows are stored first because the IDs, widget numbers and lists below are all worked out
    // from them.
    rows = std::move (newRows);
    ControlRows::addControls (rows, *this);
    ControlRows::assignParameterIds (rows, [this] (const juce::String& suffix) { return moduleParameterId (suffix); });
    ControlRows::numberWidgets (rows, ControlRows::moduleWidgetBase (moduleNumber));

    // Switched knobs count as knobs for locking, MIDI learn and siblings, but are left out of
    // groupKnobs, so createAttachments skips them and createSpecialAttachments has to bind them.
    knobs = ControlRows::controlsBound (rows, {Binding::grouped, Binding::switched});
    switches = ControlRows::controlsBound (rows, {Binding::lever});
    groupKnobs = ControlRows::controlsBound (rows, {Binding::grouped});
}

std::vector<juce::Point<int>> QVJuce_VORDA_Panel::controlSizes() const
{
    using panel_layout::truncated;
    const double width = getWidth();
    const int knob = truncated (0.1388 * width), leverHeight = truncated (0.04 * width);
    // The order must match ControlSize, since the rows name a size by its index. At a width of 410
    // the sizes are 56 x 56, 49 x 16, 32 x 16 and 45 x 34.
    return {{knob, knob},
            {truncated (0.12 * width), leverHeight},
            {truncated (2.0 * 0.12 * width / 3.0), leverHeight},
            {truncated (0.8 * 0.1388 * width), truncated (0.6 * 0.1388 * width)}};
}

std::vector<QVJuce_View*> QVJuce_VORDA_Panel::getControls() const
{
    // Knobs come before switches in both kinds of panel. Sibling linking pairs controls by
    // position, so a changed order in one module's list would tie unlike controls together.
    auto controls = knobs;
    controls.insert (controls.end(), switches.begin(), switches.end());
    return controls;
}

bool QVJuce_VORDA_Panel::isPassiveSuffix (const juce::String& suffix)
{
    using ParameterCatalogue::VoiceModuleRow;

    // The frequency controls, the filter mode, the VCO 3 mix and the keyscale: the controls whose
    // modules the Vintage control detunes or spreads one by one.
    for (auto passive : {VoiceModuleRow::vco1Frequency, VoiceModuleRow::vco2Frequency, VoiceModuleRow::vco3Frequency,
                         VoiceModuleRow::filterMode, VoiceModuleRow::vco3Mix, VoiceModuleRow::filterKeyscale})
        if (suffix == ParameterCatalogue::suffixOf (passive))
            return true;
    return false;
}

juce::String QVJuce_VORDA_Panel::moduleParameterId (const juce::String& suffix) const
{
    return ModuleParameterId::compose (moduleNumber, suffix);
}

juce::String QVJuce_VORDA_Panel::ownSuffixOf (const QVJuce_View& control) const
{
    // A control without a valid module ID, or with the ID of another module, gives an empty
    // suffix.
    const auto moduleId = ModuleParameterId::parse (control.getParameterID());
    return moduleId && moduleId->getModuleNumber() == moduleNumber ? moduleId->getBaseId() : juce::String();
}

juce::RangedAudioParameter* QVJuce_VORDA_Panel::findParameter (const juce::String& suffix) const
{
    return parameterState->getParameter (moduleParameterId (suffix));
}

float QVJuce_VORDA_Panel::currentPlainValue (const juce::String& suffix) const
{
    // The parameter holds a normalised 0..1 value, which is converted to its own range here.
    auto* parameter = findParameter (suffix);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

std::unique_ptr<GUIAttachment> QVJuce_VORDA_Panel::makeModuleAttachment (const juce::String& suffix,
                                                                         QVJuce_View& control, bool passive)
{
    // Callers must expect a null result and store only real attachments. The siblings are read
    // from the control now, so linking them afterwards would not reach this attachment.
    auto* parameter = findParameter (suffix);
    if (parameter == nullptr)
        return {};

    if (passive)
        return std::make_unique<PassiveAttachment> (*parameter, control, control.getSiblings(), getUndoManager(),
                                                    parameterDisplay, *parameterState, voiceModules);

    return std::make_unique<GroupAndOffsetAttachment> (*parameter, control, control.getSiblings(), getUndoManager(),
                                                       parameterDisplay, *parameterState, voiceModules);
}

void QVJuce_VORDA_Panel::createAttachments()
{
    for (auto* control : groupKnobs)
    {
        const auto suffix = ownSuffixOf (*control);
        const bool passive = isPassiveSuffix (suffix);
        // Null attachments are left out, which is why the loops over knobAttachments and
        // switchAttachments need no null check, while those over specialAttachments do.
        if (auto attachment = makeModuleAttachment (suffix, *control, passive))
            knobAttachments.push_back (std::move (attachment));

        // The highlights start dark and are lit by a later setEditMode call.
        control->setOffsetHighlight (false);
        control->setGroupHighlight (false);
    }

    for (auto* control : switches)
    {
        const auto suffix = ownSuffixOf (*control);
        if (auto attachment = makeModuleAttachment (suffix, *control, false))
            switchAttachments.push_back (std::move (attachment));
    }
}

void QVJuce_VORDA_Panel::createAllAttachments()
{
    // The ordinary attachments are made first, then the subclass adds those of its switched
    // controls.
    createAttachments();
    createSpecialAttachments();
}

void QVJuce_VORDA_Panel::showEditMode (GUIAttachment& attachment, int mode)
{
    // An attachment of another type has no edit mode to set, but its control still gets the
    // highlights below.
    if (auto* grouped = dynamic_cast<GroupAndOffsetAttachment*> (&attachment))
        grouped->setEditMode (mode);

    if (auto* control = attachment.getView())
    {
        // Mode 0 lights the group highlight, 2 the offset highlight, and 1 neither.
        control->setGroupHighlight (mode == GroupAndOffsetAttachment::groupMode);
        control->setOffsetHighlight (mode == GroupAndOffsetAttachment::offsetMode);
    }
}

void QVJuce_VORDA_Panel::setEditMode (int mode)
{
    for (auto& attachment : knobAttachments)
        showEditMode (*attachment, mode);
    for (auto& [suffix, attachment] : specialAttachments)
        if (attachment != nullptr)
            showEditMode (*attachment, mode);

    // Switches never take part in offset editing.
    const int switchMode = mode == GroupAndOffsetAttachment::offsetMode ? GroupAndOffsetAttachment::normalMode : mode;
    // In offset mode (2) the switches are therefore given 1; modes 0 and 1 reach them as they are.
    for (auto& attachment : switchAttachments)
        showEditMode (*attachment, switchMode);
}

void QVJuce_VORDA_Panel::setLocked (bool locked)
{
    setDisabled (locked);
    for (auto* control : knobs)
        control->setDisabled (locked);
    for (auto* control : switches)
        control->setDisabled (locked);
}

void QVJuce_VORDA_Panel::refreshAttachments()
{
    for (auto& attachment : knobAttachments)
        attachment->refreshFromParameter();
    for (auto& [suffix, attachment] : specialAttachments)
        if (attachment != nullptr)
            attachment->refreshFromParameter();
    for (auto& attachment : switchAttachments)
        attachment->refreshFromParameter();
}

void QVJuce_VORDA_Panel::activateSpecial (std::initializer_list<const char*> suffixesToSwitchOff,
                                          const juce::String& suffixToActivate)
{
    // The alternatives go off before the chosen one goes on, so the list may contain the chosen
    // suffix too: it is switched off, then on, and ends up active. Suffixes without an attachment
    // are passed over.
    for (const char* suffix : suffixesToSwitchOff)
    {
        const auto found = specialAttachments.find (suffix);
        if (found != specialAttachments.end() && found->second != nullptr)
            found->second->setActive (false);
    }

    const auto found = specialAttachments.find (suffixToActivate);
    if (found != specialAttachments.end() && found->second != nullptr)
        found->second->setActive (true);
}

void QVJuce_VORDA_Panel::auditionModule (int on)
{
    if (on != 1)
    {
        audition.stop();
        return;
    }

    using ParameterCatalogue::ProcessorRow;
    // The note comes from the sequencer step with this module's number, so module 3 sounds the
    // note set for step 3.
    const auto stepNote = ParameterCatalogue::sequencerStepRow (ProcessorRow::stepNote1, moduleNumber);
    auto* step = parameterState->getParameter (ParameterCatalogue::idOf (stepNote));
    if (step == nullptr)
        return;

    // The plain value is cut to an integer and masked to the MIDI note range 0..127: 60 stays 60,
    // while 128 would wrap to 0.
    audition.start (static_cast<int> (step->convertFrom0to1 (step->getValue())) & 0x7f);
}
