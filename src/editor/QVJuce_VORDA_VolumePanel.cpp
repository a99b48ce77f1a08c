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
    return ParameterCatalogue::idOf (groupNumber == 2 ? ProcessorRow::upperModuleSolo : ProcessorRow::lowerModuleSolo);
}

juce::String groupMuteId (int groupNumber)
{
    return ParameterCatalogue::idOf (groupNumber == 2 ? ProcessorRow::upperModuleMute : ProcessorRow::lowerModuleMute);
}

// Pan of module N is N x 67 + 52, level N x 67 + 53: the offsets the module panels leave to the mixers.
constexpr int panOffset = 52;
constexpr int levelOffset = 53;
constexpr int widgetNumberStride = 67;

void styleBox (QVJuce_View& box)
{
    styleFrame (box, Palette::panel());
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
    for (auto child : *perInstanceState)
        for (int i = 0; i < child.getNumProperties(); ++i)
            child.sendPropertyChangeMessage (child.getPropertyName (i));

    setBackgroundColour (Palette::panel());
    setOutlineColour (Palette::ink());
    setBufferedToImage (false); // a container: the knobs keep their own images

    addAndMakeVisible (titleLabel);
    styleLabel (titleLabel, group == 2 ? "UPPER MODULE" : "LOWER MODULE");

    soloButton.setOnColour (Palette::solo());
    soloButton.setLitColour (Palette::solo());
    muteButton.setOnColour (Palette::mute());
    muteButton.setLitColour (Palette::mute());

    addAndMakeVisible (levelBox);
    styleBox (levelBox);
    levelBox.addAndMakeVisible (levelsLabel);
    levelBox.addAndMakeVisible (pansLabel);
    for (auto& label : moduleLabels)
        levelBox.addAndMakeVisible (label);
    for (int i = modulesPerGroup; --i >= 0;)
        levelBox.addAndMakeVisible (levelKnobs[static_cast<std::size_t> (i)]);
    for (int i = modulesPerGroup; --i >= 0;)
        levelBox.addAndMakeVisible (panKnobs[static_cast<std::size_t> (i)]);

    styleLabel (levelsLabel, "L\nE\nV\nE\nL\nS");
    styleLabel (pansLabel, "P\nA\nN\nS");
    for (int i = 0; i < modulesPerGroup; ++i)
        styleLabel (moduleLabels[static_cast<std::size_t> (i)], juce::String (firstModule + i));

    addAndMakeVisible (masterBox);
    styleBox (masterBox);
    masterBox.addAndMakeVisible (masterLabel);
    masterBox.addAndMakeVisible (masterKnob);
    styleLabel (masterLabel, "MASTER");

    for (auto* label : {&lockLabel, &soloLabel, &muteLabel})
        addAndMakeVisible (*label);
    for (auto* button : std::initializer_list<QVJuce_VORDA_Button*>{&lockButton, &soloButton, &muteButton})
    {
        addAndMakeVisible (*button);
        button->setBorderWidth (2);
    }
    styleLabel (lockLabel, "LOCK");
    styleLabel (soloLabel, "SOLO");
    styleLabel (muteLabel, "MUTE");

    for (auto& knob : levelKnobs)
        knobs.push_back (&knob);
    for (auto& knob : panKnobs)
        knobs.push_back (&knob);
    knobs.push_back (&masterKnob);

    if (auto* amp = parameterState->getParameter (ownAmpId (group)))
        groupAmpListener.attachToParameter (amp);
    groupAmpListener.callback = [this] { updateLevelAlerts(); };
    groupAmpListener.deliverValue();

    std::array<juce::RangedAudioParameter*, modulesPerGroup> solos{}, mutes{};
    for (int i = 0; i < modulesPerGroup; ++i)
    {
        solos[static_cast<std::size_t> (i)] = parameterState->getParameter (moduleId (firstModule + i, soloSuffix));
        mutes[static_cast<std::size_t> (i)] = parameterState->getParameter (moduleId (firstModule + i, muteSuffix));
    }
    soloButton.setParameters (*parameterState, groupSoloId (group), solos);
    muteButton.setParameters (*parameterState, groupMuteId (group), mutes);

    for (int i = 0; i < modulesPerGroup; ++i)
    {
        const int moduleNumber = firstModule + i;
        panKnobs[static_cast<std::size_t> (i)].setWidgetNumber (moduleNumber * widgetNumberStride + panOffset);
        levelKnobs[static_cast<std::size_t> (i)].setWidgetNumber (moduleNumber * widgetNumberStride + levelOffset);
    }
    masterKnob.setWidgetNumber (group == 2 ? 12 : 11);

    lockButton.onClick = [this] (float) { setGroupLock(); };

    juce::Desktop::getInstance().addFocusChangeListener (this);
}

QVJuce_VORDA_VolumePanel::~QVJuce_VORDA_VolumePanel()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Closing the editor with Alt+A held must not leave the eight levels linked in the engine.
    endAmpEdit();
    perInstanceState->removeListener (this);
    groupAmpListener.callback = nullptr;
    for (auto& attachment : attachments)
        attachment.reset();
}

//==============================================================================
void QVJuce_VORDA_VolumePanel::createAttachments (juce::AudioProcessorValueTreeState& state,
                                                  const std::array<QVJuce_View*, modulesPerGroup>& partnerLevelKnobs)
{
    firstModule = firstModuleOf (group);
    const auto soloId = groupSoloId (group);
    const auto muteId = groupMuteId (group);

    masterKnob.setParameterID (ownAmpId (group));
    for (int i = 0; i < modulesPerGroup; ++i)
    {
        levelKnobs[static_cast<std::size_t> (i)].setParameterID (moduleId (firstModule + i, levelSuffix));
        panKnobs[static_cast<std::size_t> (i)].setParameterID (moduleId (firstModule + i, panSuffix));
    }

    auto* undo = getUndoManager();
    for (int j = 0; j < modulesPerGroup; ++j)
    {
        std::array<QVJuce_View*, numSiblings> partners{};
        std::size_t k = 0;
        for (int other = 0; other < modulesPerGroup; ++other)
            if (other != j)
                partners[k++] = &levelKnobs[static_cast<std::size_t> (other)];
        for (auto* partner : partnerLevelKnobs)
            partners[k++] = partner;

        auto& knob = levelKnobs[static_cast<std::size_t> (j)];
        knob.setSiblings (partners);
        attachments[static_cast<std::size_t> (j)].reset();
        if (auto* level = state.getParameter (knob.getParameterID()))
            attachments[static_cast<std::size_t> (j)] = std::make_unique<GroupAndOffsetAttachment> (
                *level, knob, partners, undo, parameterDisplay, state, voiceModules);
    }

    const auto plain = [&] (int slot, const juce::String& id, QVJuce_View& control)
    {
        attachments[static_cast<std::size_t> (slot)].reset();
        if (auto* parameter = state.getParameter (id))
            attachments[static_cast<std::size_t> (slot)] =
                std::make_unique<GUIAttachment> (*parameter, control, undo, parameterDisplay);
    };
    for (int i = 0; i < modulesPerGroup; ++i)
        plain (4 + i, panKnobs[static_cast<std::size_t> (i)].getParameterID(), panKnobs[static_cast<std::size_t> (i)]);
    plain (8, soloId, soloButton);
    plain (9, muteId, muteButton);
    plain (10, ownAmpId (group), masterKnob);
    plain (11, otherAmpId (group), masterKnob);

    if (auto& other = attachments[11])
        other->setActive (false);
    // The knob keeps its own group amp for its gestures and its ID.
    if (auto& own = attachments[10])
        own->setActive (true);
}

QVJuce_View* QVJuce_VORDA_VolumePanel::getKnob (int index)
{
    return knobs[static_cast<std::size_t> (juce::jlimit (0, numKnobs - 1, index))];
}

void QVJuce_VORDA_VolumePanel::clearLearnOverlays()
{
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
    ampEditMode = mode;
    const bool grouped = mode == 0;

    for (int slot = 0; slot < modulesPerGroup; ++slot)
    {
        if (auto* level = dynamic_cast<GroupAndOffsetAttachment*> (attachments[static_cast<std::size_t> (slot)].get()))
            level->setEditMode (mode);
        auto& knob = levelKnobs[static_cast<std::size_t> (slot)];
        knob.setGroupHighlight (grouped);
        knob.setOffsetHighlight (false);
    }

    if (auto& other = attachments[11])
        other->setActive (grouped);
    // Switching the other group's amp on binds the knob to it; its own stays the one it shows and
    // the one its gestures open.
    if (auto& own = attachments[10])
        own->setActive (true);

    masterKnob.setGroupHighlight (grouped);
    if (grouped)
        masterKnob.setOffsetHighlight (false);

    const auto modules = processor->getVoiceModules();
    for (int i = 0; i < modulesPerGroup; ++i)
    {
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
    if (ampEditMode == 0)
        setAmpEditMode (1);
}

bool QVJuce_VORDA_VolumePanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const int code = key.getKeyCode();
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
    return false;
}

void QVJuce_VORDA_VolumePanel::globalFocusChanged (juce::Component* focused)
{
    if (ampEditMode != 0)
        return;

    // The key release would go elsewhere: end the grouped edit now.
    auto* editor = getTopLevelComponent();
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
        const auto child = findModuleState (moduleNumber);
        if (!child.isValid() || !ModuleLockTree::isLocked (child))
            return false;
    }
    return true;
}

void QVJuce_VORDA_VolumePanel::setGroupLock()
{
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
        lockButton.setValue (updateLockButton (group) ? 1.0f : 0.0f);
        return;
    }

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
        const bool muted = mute != nullptr && mute->getValue() >= 0.5f;
        levelKnobs[static_cast<std::size_t> (i)].setAlertHighlight (groupSilent || muted);
    }
}

//==============================================================================
void QVJuce_VORDA_VolumePanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const auto f = static_cast<float> (W);

    titleLabel.setFont (captionFont (0.045 * H));
    centre (titleLabel, W, truncated (0.2 * H), truncated (0.5 * W), truncated (0.036 * H));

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
    const int s = truncated (k), b = truncated (0.425 * k);

    const int w = levelBox.getWidth(), h = levelBox.getHeight();
    const double rows[] = {0.15, 0.38, 0.62, 0.85};
    for (std::size_t i = 0; i < modulesPerGroup; ++i)
    {
        const int y = truncated (rows[i] * h);
        centre (levelKnobs[i], s, s, truncated (0.3 * w), y);
        centre (panKnobs[i], s, s, truncated (0.7 * w), y);
        moduleLabels[i].setFont (captionFont (0.045 * H));
        centre (moduleLabels[i], truncated (u), truncated (t), truncated (0.5 * w), y);
    }

    for (auto* label : {&levelsLabel, &pansLabel})
        label->setFont (captionFont (0.045 * H));
    centre (levelsLabel, truncated (u + u), truncated (10.0f * t), truncated (0.075 * w), truncated (0.5 * h));
    centre (pansLabel, truncated (u + u), truncated (10.0f * t), truncated (0.925 * w), truncated (0.5 * h));

    const int mw = masterBox.getWidth(), mh = masterBox.getHeight();
    centre (masterKnob, s, s, truncated (0.5 * mw), truncated (0.55 * mh));
    masterLabel.setFont (captionFont (0.045 * H));
    centre (masterLabel, truncated (u + u), truncated (9.0f * t), truncated (0.5 * mw), truncated (0.12 * mh));

    const int buttonY = truncated (0.94 * H);
    centre (lockButton, b, b, truncated (0.25 * W), buttonY);
    centre (soloButton, b, b, truncated (0.5 * W), buttonY);
    centre (muteButton, b, b, truncated (0.75 * W), buttonY);

    const std::pair<juce::Label*, QVJuce_View*> captions[] = {
        {&lockLabel, &lockButton}, {&soloLabel, &soloButton}, {&muteLabel, &muteButton}};
    for (auto [label, button] : captions)
    {
        label->setFont (captionFont (0.0275 * H));
        centre (*label, truncated (u), truncated (t), truncated (button->getX() + 0.5 * button->getWidth()),
                truncated (button->getY() + 1.2 * button->getHeight()));
    }
}
