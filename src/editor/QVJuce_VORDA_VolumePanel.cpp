/*
 * Runs the mixer strip of one group of four modules: their levels and pans, the group's MASTER,
 * and LOCK, SOLO and MUTE. The rows from makeRows drive construction, binding and layout alike,
 * and createAttachments needs the other mixer's level knobs because the eight levels are edited as
 * one group. Holding Alt+A switches the levels to grouped editing and lets MASTER drive both
 * groups; releasing A, losing focus or destroying the panel ends that. LOCK has no host parameter
 * and works on the module lock tree, whose changes come back through valueTreePropertyChanged.
 */
#include "editor/QVJuce_VORDA_VolumePanel.h"
#include "patches/ModuleLockTree.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterCatalogue.h"
#include "engine/ParameterStateSync.h"
#include "engine/SimpleParam.h"
#include "engine/vordavoice.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/Palette.h"
#include "widgets/PanelLayout.h"

using namespace panel_layout;
using ParameterCatalogue::ProcessorRow;
using ParameterCatalogue::VoiceModuleRow;

namespace
{
constexpr const char* soloSuffix = ParameterCatalogue::suffixOf (VoiceModuleRow::solo);
constexpr const char* muteSuffix = ParameterCatalogue::suffixOf (VoiceModuleRow::mute);
constexpr const char* levelSuffix = ParameterCatalogue::suffixOf (VoiceModuleRow::amplitude);
constexpr const char* panSuffix = ParameterCatalogue::suffixOf (VoiceModuleRow::pan);

juce::String moduleId (int moduleNumber, const char* suffix)
{
    return ModuleParameterId::compose (moduleNumber, suffix);
}

// The group's own solo and mute parameters: group 1 the lower modules', group 2 the upper ones'.
juce::String groupSoloId (int groupNumber)
{
    // Any number other than 2 counts as the lower group, here and in the other ID helpers.
    return ParameterCatalogue::idOf (groupNumber == 2 ? ProcessorRow::upperModuleSolo : ProcessorRow::lowerModuleSolo);
}

juce::String groupMuteId (int groupNumber)
{
    return ParameterCatalogue::idOf (groupNumber == 2 ? ProcessorRow::upperModuleMute : ProcessorRow::lowerModuleMute);
}

// Pan of module N is N x 67 + 52, level N x 67 + 53: the offsets the module panels leave to the mixers.
constexpr int panOffset = 52;
constexpr int levelOffset = 53;

// The sizes the rows place the mixer's controls in.
enum ControlSize
{
    // These are indexes into the sizes array in resized, so both must keep the same order.
    knobSize,
    keySize
};

// The rows of the four modules' knobs, top to bottom, as fractions of the level box's height.
constexpr double knobRows[] = {0.15, 0.38, 0.62, 0.85};

void styleBox (QVJuce_View& box)
{
    styleFrame (box, Palette::panel);
}
} // namespace

QVJuce_VORDA_VolumePanel::QVJuce_VORDA_VolumePanel (int groupNumber, VordaAudioProcessor& processorToUse,
                                                    const KeyStateSource& keyStateToUse)
    : perInstanceState (&processorToUse.getPerInstanceState()), group (groupNumber), processor (&processorToUse),
      voiceModules (processorToUse.getVoiceModules()), parameterState (&processorToUse.getParameterState()),
      firstModule (firstModuleOf (groupNumber)), keyState (keyStateToUse)
{
    // Every listener of the tree, this panel included, sees the current locks.
    perInstanceState->addListener (this);
    // Resending leaves the values as they are but triggers valueTreePropertyChanged, which sets
    // LOCK from the stored states. The panel must already be registered at this point, or its
    // button would miss them.
    for (auto child : *perInstanceState)
        for (int i = 0; i < child.getNumProperties(); ++i)
            child.sendPropertyChangeMessage (child.getPropertyName (i));

    setBackgroundColour (Palette::panel);
    setOutlineColour (Palette::ink);
    setBufferedToImage (false); // a container: the knobs keep their own images

    addAndMakeVisible (titleLabel);
    styleLabel (titleLabel, group == 2 ? "UPPER MODULE" : "LOWER MODULE");

    soloButton.setOnColour (Palette::solo);
    soloButton.setLitColour (Palette::solo);
    muteButton.setOnColour (Palette::mute);
    muteButton.setLitColour (Palette::mute);

    addAndMakeVisible (levelBox);
    styleBox (levelBox);
    levelBox.addAndMakeVisible (levelsLabel);
    levelBox.addAndMakeVisible (pansLabel);
    for (auto& label : moduleLabels)
        levelBox.addAndMakeVisible (label);
    styleLabel (levelsLabel, "L\nE\nV\nE\nL\nS");
    styleLabel (pansLabel, "P\nA\nN\nS");
    for (int i = 0; i < modulesPerGroup; ++i)
        styleLabel (moduleLabels[static_cast<std::size_t> (i)], juce::String (firstModule + i));

    addAndMakeVisible (masterBox);
    styleBox (masterBox);
    masterBox.addAndMakeVisible (masterLabel);
    styleLabel (masterLabel, "MASTER");

    for (auto* label : {&lockLabel, &soloLabel, &muteLabel})
        addAndMakeVisible (*label);
    styleLabel (lockLabel, "LOCK");
    styleLabel (soloLabel, "SOLO");
    styleLabel (muteLabel, "MUTE");

    // The rows must exist before the three calls below, and addControls follows their order, which
    // decides which knob lies on top of which.
    rows = makeRows();
    ControlRows::addControls (rows, *this);
    // The rows already carry full host IDs, unlike those of a module panel, so the mapping returns
    // them unchanged.
    ControlRows::assignParameterIds (rows, [] (const juce::String& id) { return id; });
    // The base is 0 because the rows that set a widget number give the complete one.
    ControlRows::numberWidgets (rows, 0);
    for (auto* button : std::initializer_list<QVJuce_VORDA_Button*>{&lockButton, &soloButton, &muteButton})
        button->setBorderWidth (2);

    // This order fixes what getKnob returns: the levels from 0, the pans from 4, then MASTER at 8.
    for (auto& knob : levelKnobs)
        knobs.push_back (&knob);
    for (auto& knob : panKnobs)
        knobs.push_back (&knob);
    knobs.push_back (&masterKnob);

    if (auto* amp = parameterState->getParameter (ownAmpId (group)))
        groupAmpListener.attachToParameter (amp);
    // The callback is set before the first delivery, so the alert rings can start from the current
    // group level instead of waiting for a change.
    groupAmpListener.callback = [this] { updateLevelAlerts(); };
    groupAmpListener.deliverValue();

    std::array<juce::RangedAudioParameter*, modulesPerGroup> solos{}, mutes{};
    for (int i = 0; i < modulesPerGroup; ++i)
    {
        // An entry stays null when the module's parameter does not exist.
        solos[static_cast<std::size_t> (i)] = parameterState->getParameter (moduleId (firstModule + i, soloSuffix));
        mutes[static_cast<std::size_t> (i)] = parameterState->getParameter (moduleId (firstModule + i, muteSuffix));
    }
    soloButton.setParameters (*parameterState, groupSoloId (group), solos);
    muteButton.setParameters (*parameterState, groupMuteId (group), mutes);

    // The value passed in is ignored because setGroupLock reads the button itself.
    lockButton.onClick = [this] (float) { setGroupLock(); };

    juce::Desktop::getInstance().addFocusChangeListener (this);
}

QVJuce_VORDA_VolumePanel::~QVJuce_VORDA_VolumePanel()
{
    // Focus changes call into this panel, so they are cut off before anything is taken down. The
    // grouped edit must end next, while the attachments and knobs it resets still exist.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Closing the editor with Alt+A held must not leave the eight levels linked in the engine.
    endAmpEdit();
    perInstanceState->removeListener (this);
    groupAmpListener.callback = nullptr;
    // Attachments refer to the knobs, so they go while the knobs are alive.
    otherAmpAttachment.reset();
    plainAttachments.clear();
    for (auto& attachment : levelAttachments)
        attachment.reset();
}

std::size_t QVJuce_VORDA_VolumePanel::levelKnobIndex (const QVJuce_View& control) const
{
    // Controls are compared by address. A control that is not a level knob gives modulesPerGroup,
    // one past the last valid index, and callers must test for that.
    std::size_t index = 0;
    while (index < modulesPerGroup && &levelKnobs[index] != &control)
        ++index;
    return index;
}

ControlRows::Rows QVJuce_VORDA_VolumePanel::makeRows()
{
    using ControlRows::Binding;
    using ParameterCatalogue::suffixOf;

    ControlRows::Rows made;
    const auto moduleOf = [this] (std::size_t index) { return firstModule + static_cast<int> (index); };

    // Bottom to top, so that each knob lies over the top of the one below it.
    for (std::size_t i = modulesPerGroup; i-- > 0;)
        made.emplace_back (levelKnobs[i])
            .in (levelBox)
            .bound (Binding::grouped, moduleId (moduleOf (i), levelSuffix))
            .numbered (ControlRows::moduleWidgetBase (moduleOf (i)) + levelOffset)
            .at (0.3, knobRows[i], knobSize)
            .showsAmount (suffixOf (VoiceModuleRow::amplitudeVelocity))
            .showsPressure (suffixOf (VoiceModuleRow::amplitudePressure));
    // The test reads i before lowering it, so the unsigned index runs 3, 2, 1, 0 and stops without
    // wrapping. Pans are bound singly and take no part in group editing.
    for (std::size_t i = modulesPerGroup; i-- > 0;)
        made.emplace_back (panKnobs[i])
            .in (levelBox)
            .bound (Binding::single, moduleId (moduleOf (i), panSuffix))
            .numbered (ControlRows::moduleWidgetBase (moduleOf (i)) + panOffset)
            .at (0.7, knobRows[i], knobSize);

    // While Alt+A is held MASTER also drives the other group's level (createAttachments).
    made.emplace_back (masterKnob)
        .in (masterBox)
        .bound (Binding::single, ownAmpId (group))
        .numbered (group == 2 ? 12 : 11)
        .at (0.5, 0.55, knobSize);
    // LOCK locks the group's four modules in the module lock tree.
    made.emplace_back (lockButton).at (0.25, 0.94, keySize);
    made.emplace_back (soloButton).bound (Binding::single, groupSoloId (group)).at (0.5, 0.94, keySize);
    made.emplace_back (muteButton).bound (Binding::single, groupMuteId (group)).at (0.75, 0.94, keySize);
    return made;
}

//==============================================================================
void QVJuce_VORDA_VolumePanel::createAttachments (juce::AudioProcessorValueTreeState& state,
                                                  const std::array<QVJuce_View*, modulesPerGroup>& partnerLevelKnobs)
{
    auto* undo = getUndoManager();
    plainAttachments.clear();
    // This plain pointer refers to an attachment owned by plainAttachments, so it must not outlive
    // the clear above.
    ownAmpAttachment = nullptr;

    for (const auto& row : rows)
    {
        auto* parameter = state.getParameter (row.parameter);
        // A row with no host parameter behind it gets no attachment.
        if (parameter == nullptr)
            continue;

        if (row.binding == ControlRows::Binding::single)
        {
            plainAttachments.push_back (
                std::make_unique<GUIAttachment> (*parameter, *row.control, undo, parameterDisplay));
            // Growing the vector moves the owning pointers but not the attachments, so this
            // address stays valid until the next clear.
            if (row.control == &masterKnob)
                ownAmpAttachment = plainAttachments.back().get();
        }
        else if (row.binding == ControlRows::Binding::grouped)
        {
            // A level knob's partners: the other three of this mixer and the four of the other one.
            const auto index = levelKnobIndex (*row.control);
            if (index >= modulesPerGroup)
                continue;
            std::array<QVJuce_View*, numSiblings> partners{};
            // For the knob at index 1 the partners are this mixer's 0, 2 and 3, followed by the
            // four passed in. These 3 + 4 = 7 must fit numSiblings.
            std::size_t k = 0;
            for (std::size_t other = 0; other < modulesPerGroup; ++other)
                if (other != index)
                    partners[k++] = &levelKnobs[other];
            for (auto* partner : partnerLevelKnobs)
                partners[k++] = partner;

            // The knob and its attachment get the same partners, so both agree on which controls
            // move together.
            row.control->setSiblings (partners);
            levelAttachments[index] = std::make_unique<GroupAndOffsetAttachment> (
                *parameter, *row.control, partners, undo, parameterDisplay, state, voiceModules);
        }
    }

    // MASTER carries a second attachment, to the other group's level. It stays inactive until
    // setAmpEditMode gets mode 0; without that, every turn of MASTER would change both groups.
    otherAmpAttachment.reset();
    if (auto* otherAmp = state.getParameter (otherAmpId (group)))
        otherAmpAttachment = std::make_unique<GUIAttachment> (*otherAmp, masterKnob, undo, parameterDisplay);
    if (otherAmpAttachment != nullptr)
        otherAmpAttachment->setActive (false);
    // The knob keeps its own group amp for its gestures and its ID.
    if (ownAmpAttachment != nullptr)
        ownAmpAttachment->setActive (true);
}

void QVJuce_VORDA_VolumePanel::refreshAttachments()
{
    // Level attachments sit in fixed slots by knob index, so a slot is null before
    // createAttachments or when its parameter is missing. The plain ones are stored only when they
    // exist.
    for (auto& attachment : levelAttachments)
        if (attachment != nullptr)
            attachment->refreshFromParameter();
    for (auto& attachment : plainAttachments)
        attachment->refreshFromParameter();
    if (otherAmpAttachment != nullptr)
        otherAmpAttachment->refreshFromParameter();
}

int QVJuce_VORDA_VolumePanel::getNumAttachments() const
{
    const auto levels = std::count_if (levelAttachments.begin(), levelAttachments.end(),
                                       [] (const auto& attachment) { return attachment != nullptr; });
    // Both attachments of MASTER count, its own among the plain ones and the other group's
    // separately.
    return static_cast<int> (levels) + static_cast<int> (plainAttachments.size()) +
           (otherAmpAttachment != nullptr ? 1 : 0);
}

QVJuce_View* QVJuce_VORDA_VolumePanel::getKnob (int index)
{
    // An index outside the list gives the nearest end, so -1 returns the first level knob.
    return knobs[static_cast<std::size_t> (juce::jlimit (0, numKnobs - 1, index))];
}

void QVJuce_VORDA_VolumePanel::clearLearnOverlays()
{
    // A number of -1 means that no controller is shown, and knobs already at -1 are left alone.
    for (auto* knob : knobs)
        if (knob->getMidiCCNumber() != -1)
            knob->setMidiCCNumber (-1);
}

void QVJuce_VORDA_VolumePanel::setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state)
{
    for (auto* knob : knobs)
        knob->setMidiLearnMode (on, state);
}

void QVJuce_VORDA_VolumePanel::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

//==============================================================================
void QVJuce_VORDA_VolumePanel::setAmpEditMode (int mode)
{
    // Mode 0 starts the grouped edit and 1 ends it. The knobs, the attachments and the engine's
    // level parameters must all change together, or the screen and the engine would disagree about
    // which levels are linked.
    ampEditMode = mode;
    const bool grouped = mode == 0;

    for (std::size_t index = 0; index < modulesPerGroup; ++index)
    {
        // The cast gives null for an empty slot too, so a missing level parameter is simply
        // skipped.
        if (auto* level = dynamic_cast<GroupAndOffsetAttachment*> (levelAttachments[index].get()))
            level->setEditMode (mode);
        auto& knob = levelKnobs[index];
        knob.setGroupHighlight (grouped);
        knob.setOffsetHighlight (false);
    }

    // In mode 0 both attachments are active, so one turn of MASTER moves both group levels.
    if (otherAmpAttachment != nullptr)
        otherAmpAttachment->setActive (grouped);
    // Switching the other group's amp on binds the knob to it; its own stays the one it shows and
    // the one its gestures open.
    if (ownAmpAttachment != nullptr)
        ownAmpAttachment->setActive (true);

    masterKnob.setGroupHighlight (grouped);
    if (grouped)
        masterKnob.setOffsetHighlight (false);

    const auto modules = processor->getVoiceModules();
    for (int i = 0; i < modulesPerGroup; ++i)
    {
        // Module numbers start at 1 and the list at 0, so module 5 is entry 4. Only this group's
        // four modules are reached here.
        const int moduleNumber = firstModule + i;
        auto* module = modules[static_cast<std::size_t> (moduleNumber - 1)];
        if (module == nullptr)
            continue;
        if (auto* level = module->paramForId (moduleId (moduleNumber, levelSuffix)))
            level->setGroupMode (mode);
    }
}

void QVJuce_VORDA_VolumePanel::endAmpEdit()
{
    // Outside a grouped edit this does nothing, so the destructor and the focus handler may both
    // call it at any time.
    if (ampEditMode == 0)
        setAmpEditMode (1);
}

bool QVJuce_VORDA_VolumePanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const int code = key.getKeyCode();
    // The key code may arrive in either case. The extra test of the key state makes the mode start
    // only while A is really held, matching the test that ends it in keyStateChanged.
    if (key.getModifiers().isAltDown() && (code == 'A' || code == 'a') && keyState.isKeyCurrentlyDown ('A'))
        setAmpEditMode (0);

    // The root view's commands know Alt+A too.
    return false;
}

bool QVJuce_VORDA_VolumePanel::keyStateChanged (bool, juce::Component*)
{
    // Releasing Alt while A stays down keeps the grouped edit on.
    if (ampEditMode == 0 && !keyState.isKeyCurrentlyDown ('A'))
        setAmpEditMode (1);
    // Returning false lets other listeners see the key change as well.
    return false;
}

void QVJuce_VORDA_VolumePanel::globalFocusChanged (juce::Component* focused)
{
    // This is called for every focus change on the desktop, and only a running grouped edit has
    // anything to end.
    if (ampEditMode != 0)
        return;

    // The key release would go elsewhere: end the grouped edit now.
    auto* editor = getTopLevelComponent();
    // Focus moving between controls of the same top-level component keeps the edit running. It
    // ends when nothing has focus, when the focus lies outside, or when this panel has no
    // top-level component.
    if (focused == nullptr || editor == nullptr || !(editor == focused || editor->isParentOf (focused)))
        endAmpEdit();
}

//==============================================================================
juce::String QVJuce_VORDA_VolumePanel::ownAmpId (int groupNumber)
{
    return ParameterCatalogue::idOf (groupNumber == 2 ? ProcessorRow::upperVolume : ProcessorRow::lowerVolume);
}

juce::String QVJuce_VORDA_VolumePanel::otherAmpId (int groupNumber)
{
    // The groups swap here: 2 gives the lower volume, and any other number the upper one.
    return ownAmpId (groupNumber == 2 ? 1 : 2);
}

juce::ValueTree QVJuce_VORDA_VolumePanel::findModuleState (int moduleNumber) const
{
    return ModuleLockTree::findModule (*perInstanceState, moduleNumber);
}

bool QVJuce_VORDA_VolumePanel::updateLockButton (int groupNumber) const
{
    const int first = firstModuleOf (groupNumber);
    for (int moduleNumber = first; moduleNumber < first + modulesPerGroup; ++moduleNumber)
    {
        // LOCK shows on only if all four modules are locked. One unlocked module, or one without
        // an entry in the tree, is enough to turn it off.
        const auto child = findModuleState (moduleNumber);
        if (!child.isValid() || !ModuleLockTree::isLocked (child))
            return false;
    }
    return true;
}

void QVJuce_VORDA_VolumePanel::setGroupLock()
{
    // The wanted state is read once, before the loop, so later changes to the button cannot alter
    // what the remaining modules receive.
    const double locked = lockButton.getValue() != 0.0f ? 1.0 : 0.0;
    auto* undo = getUndoManager();

    // One undo step of its own: parameter values the state has not yet copied into its tree go in
    // before it, and nothing after it joins it.
    if (undo != nullptr)
    {
        ParameterStateSync::writePendingValuesToTree (*parameterState);
        undo->beginNewTransaction();
    }

    for (int moduleNumber = firstModule; moduleNumber < firstModule + modulesPerGroup; ++moduleNumber)
    {
        auto child = findModuleState (moduleNumber);
        // This panel is left out of the notification because it would recompute LOCK after each
        // module. With the first of four just locked, updateLockButton would still say false and
        // the button would jump back to off. Other listeners hear every change, and a null undo
        // manager means the write is not undoable.
        if (child.isValid())
            child.setPropertyExcludingListener (this, ModuleLockTree::locked, locked, undo);
    }

    if (undo != nullptr)
        undo->beginNewTransaction();
}

void QVJuce_VORDA_VolumePanel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == ModuleLockTree::locked)
    {
        // The changed module does not matter, since the button is worked out afresh from all four.
        // If they are locked elsewhere one after another, it gets 0, 0, 0 and finally 1.
        lockButton.setValue (updateLockButton (group) ? 1.0f : 0.0f);
        return;
    }

    // Properties other than the lock are left to the base class.
    QVJuce_View::valueTreePropertyChanged (tree, property);
}

void QVJuce_VORDA_VolumePanel::updateLevelAlerts()
{
    // The red ring says "you will not hear this module": its group level is 0, or the module is
    // muted (the module's MUTE sets the same ring). Both are shown, whichever changed last.
    const bool groupSilent = groupAmpListener.getValue() == 0.0f;
    for (int i = 0; i < modulesPerGroup; ++i)
    {
        auto* mute = parameterState->getParameter (moduleId (firstModule + i, muteSuffix));
        // The normalised value counts as on from 0.5, and a missing parameter counts as not muted.
        // Testing both conditions means that raising the group level from 0 does not clear the
        // ring of a module that is still muted.
        const bool muted = mute != nullptr && mute->getValue() >= 0.5f;
        levelKnobs[static_cast<std::size_t> (i)].setAlertHighlight (groupSilent || muted);
    }
}

//==============================================================================
void QVJuce_VORDA_VolumePanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const auto f = static_cast<float> (W);

    titleLabel.setFont (panelFont (captionHeight::title, H));
    centre (titleLabel, W, truncated (0.2 * H), truncated (0.5 * W), truncated (0.036 * H));

    // The boxes get their bounds first because the rows place their knobs by fractions of these
    // frames.
    levelBox.setBounds (relative (W, H, 0.1, 0.08, 0.8, 0.59));
    masterBox.setBounds (relative (W, H, 0.1, 0.69, 0.8, 0.2));
    for (auto* box : {&levelBox, &masterBox})
    {
        box->setDashLength (static_cast<float> (truncated (0.03217 * f)));
        box->setDashedOutlineWidth (0.001715f * f);
        box->setDashGap (static_cast<float> (truncated (0.0193 * f)));
        box->setCornerSize (truncated (0.0643 * f));
    }

    const auto k = static_cast<float> (0.2978 * W), t = static_cast<float> (0.09 * W),
               u = static_cast<float> (0.26699 * W);
    // Knobs and keys are square and scale with the panel's width alone: at W = 200, k is 59.56,
    // giving knobs of 59 and keys of 25 pixels.
    const int s = truncated (k), b = truncated (0.425 * k);
    // Entry 0 is knobSize and entry 1 is keySize.
    const std::array<juce::Point<int>, 2> sizes{{{s, s}, {b, b}}};
    ControlRows::placeControls (rows, sizes);

    const int w = levelBox.getWidth(), h = levelBox.getHeight();
    for (std::size_t i = 0; i < modulesPerGroup; ++i)
    {
        moduleLabels[i].setFont (panelFont (captionHeight::title, H));
        // The numbers use the same row fractions as the knobs and stand midway between level (0.3)
        // and pan (0.7). In a box 410 high they are centred at 61, 155, 254 and 348.
        centre (moduleLabels[i], truncated (u), truncated (t), truncated (0.5 * w), truncated (knobRows[i] * h));
    }

    for (auto* label : {&levelsLabel, &pansLabel})
        label->setFont (panelFont (captionHeight::title, H));
    // These captions put one letter on each line, so they need a tall box; they stand at the left
    // and right edges, outside the two knob columns.
    centre (levelsLabel, truncated (u + u), truncated (10.0f * t), truncated (0.075 * w), truncated (0.5 * h));
    centre (pansLabel, truncated (u + u), truncated (10.0f * t), truncated (0.925 * w), truncated (0.5 * h));

    const int mw = masterBox.getWidth(), mh = masterBox.getHeight();
    masterLabel.setFont (panelFont (captionHeight::title, H));
    centre (masterLabel, truncated (u + u), truncated (9.0f * t), truncated (0.5 * mw), truncated (0.12 * mh));

    const std::pair<juce::Label*, QVJuce_View*> captions[] = {
        {&lockLabel, &lockButton}, {&soloLabel, &soloButton}, {&muteLabel, &muteButton}};
    // The captions take their place from the buttons' bounds, so this must come after
    // placeControls. A button at y = 300 and 26 high puts its caption's centre at 331, five pixels
    // below its lower edge.
    for (auto [label, button] : captions)
    {
        label->setFont (panelFont (captionHeight::mixerKey, H));
        centre (*label, truncated (u), truncated (t), truncated (button->getX() + 0.5 * button->getWidth()),
                truncated (button->getY() + 1.2 * button->getHeight()));
    }
}
