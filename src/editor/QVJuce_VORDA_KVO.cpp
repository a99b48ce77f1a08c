#include "editor/QVJuce_VORDA_KVO.h"
#include "patches/ModuleLockTree.h"

#include "engine/ParameterCatalogue.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/ActionMessages.h"
#include "widgets/Palette.h"

namespace
{
// The number its trailing decimal digits form, or -1 when it ends in none.
int trailingNumber (const juce::String& message)
{
    int start = message.length();
    while (start > 0 && juce::CharacterFunctions::isDigit (message[start - 1]))
        --start;
    return start == message.length() ? -1 : message.substring (start).getIntValue();
}
} // namespace

QVJuce_VORDA_KVO::QVJuce_VORDA_KVO (int module, VordaAudioProcessor& processorToUse,
                                    juce::AudioProcessorValueTreeState& state)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop), frontPanel (module, processorToUse, state),
      rearPanel (module, processorToUse, state), moduleNumber (module), parameterState (state),
      moduleStateTree (&processorToUse.getPerInstanceState()), processor (processorToUse)
{
    setWantsKeyboardFocus (false);
    // Opaque, so the framework draws nothing behind it: it fills itself in the panel colour even
    // while the zoom view holds its panels.
    setOpaque (true);
    setColour (juce::TabbedComponent::backgroundColourId, Palette::panel());
    setOutline (0);
    setTabBarDepth (0);
    addTab ("Front Panel", juce::Colour (0x00FFFFFF), &frontPanel, false);
    addTab ("Rear Panel", juce::Colour (0x00FFFFFF), &rearPanel, false);
    setCurrentTabIndex (0);

    flipButton.setOutlineWidth (1);
    flipButton.setBorderWidth (3);
    flipButton.setCornerSize (4);
    flipButton.setValue (0.0f);
    flipButton.setBackgroundColour (Palette::knob());
    flipButton.setOutlineColour (colourFromHexString ("C6C7C4"));
    flipButton.setForegroundColour (Palette::keyMark());
    flipButton.setLitColour (Palette::litCorner());
    flipButton.setMirrored (true);
    flipButton.addActionListener (this);
    addAndMakeVisible (flipButton);

    frontPanel.addActionListener (this);
    rearPanel.addActionListener (this);

    assignParameterIndices();
    const std::pair<int, QVJuce_Knob*> rings[] = {{0, &frontPanel.vcfCutoffKnob},    {1, &frontPanel.vcfModeKnob},
                                                  {2, &frontPanel.vcfResonanceKnob}, {8, &frontPanel.mixVco1Knob},
                                                  {9, &frontPanel.mixVco2Knob},      {10, &frontPanel.mixVco3Knob},
                                                  {3, &frontPanel.vco1ModKnob},      {4, &frontPanel.vco2ModKnob},
                                                  {6, &frontPanel.env1AttackKnob},   {7, &frontPanel.env2AttackKnob}};
    for (int slot = 0; slot < 10; ++slot)
    {
        const auto& [velocityIndex, ring] = rings[slot];
        linkAmountRing (rearPanel.velocityKnobs[static_cast<std::size_t> (velocityIndex)], *ring, slot);
    }

    if (auto* sync = state.getParameter (
            frontPanel.moduleParameterId (ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::lfoSync))))
        lfoSyncListener.attachToParameter (sync);
    lfoSyncListener.callback = [this] { lfoSyncChanged(); };

    rearPanel.pressureTargetKnobs[0] = &frontPanel.vcfCutoffKnob;
    rearPanel.pressureTargetKnobs[2] = &frontPanel.vco1ModKnob;
    rearPanel.pressureTargetKnobs[3] = &frontPanel.vco2ModKnob;
    rearPanel.pressureTargetKnobs[4] = &frontPanel.lfoRateKnob;

    frontPanel.copyButton.onClick = [this] (float) { copyClicked(); };
    frontPanel.pasteButton.onClick = [this] (float) { pasteClicked(); };
}

QVJuce_VORDA_KVO::~QVJuce_VORDA_KVO()
{
    if (lockStateListener.tree != nullptr)
        lockStateListener.tree->removeListener (&lockStateListener);
    lockStateListener.tree = nullptr;
    for (auto& listener : amountRingListeners)
        listener.callback = nullptr;
    lfoSyncListener.callback = nullptr;

    flipButton.removeActionListener (this);
    frontPanel.removeActionListener (this);
    rearPanel.removeActionListener (this);
    clearTabs();
}

//==============================================================================
void QVJuce_VORDA_KVO::resized()
{
    juce::TabbedComponent::resized();

    const int width = getWidth(), height = getHeight();
    const int side = static_cast<int> (0.075 * width);
    flipButton.setSize (side, side);
    flipButton.setCentrePosition (static_cast<int> (0.955 * width), static_cast<int> (0.955 * height));
    flipButton.toFront (false);
}

void QVJuce_VORDA_KVO::actionListenerCallback (const juce::String& message)
{
    const auto head = ActionMessages::headOf (message);

    if (head == ActionMessages::zoom)
    {
        sendActionMessage (message + "," + juce::String (moduleNumber));
    }
    else if (head == ActionMessages::flipModule)
    {
        const int side = trailingNumber (message);
        if (side == 0 || side == 1)
            setCurrentTabIndex (side);
        sendActionMessage (ActionMessages::moduleFlipped);
    }
    else
    {
        sendActionMessage (message);
    }
}

//==============================================================================
void QVJuce_VORDA_KVO::assignParameterIndices()
{
    auto& f = frontPanel;
    auto& r = rearPanel;
    auto& v = r.velocityKnobs;
    const std::pair<QVJuce_View*, int> offsets[] = {{&f.activityLed, 25},
                                                    {&f.vco1FrequencyKnob, 26},
                                                    {&f.vco2FrequencyKnob, 27},
                                                    {&f.vco1PulseKnob, 28},
                                                    {&f.vco2PulseKnob, 29},
                                                    {&f.mixVco1Knob, 30},
                                                    {&f.mixVco2Knob, 31},
                                                    {&f.vco1ModKnob, 32},
                                                    {&f.vco2ModKnob, 33},
                                                    {&f.vco1ModSourceSwitch, 34},
                                                    {&f.vco2ModSourceSwitch, 35},
                                                    {&f.oscSyncSwitch, 36},
                                                    {&f.vcfCutoffKnob, 37},
                                                    {&f.vcfResonanceKnob, 38},
                                                    {&v[0], 39},
                                                    {&r.filterTrackAmountKnob, 40},
                                                    {&f.vcfModeKnob, 41},
                                                    {&f.vcfModSourceSwitch, 42},
                                                    {&f.vcfModDepthKnob, 43},
                                                    {&f.env1AttackKnob, 44},
                                                    {&f.env1DecayKnob, 45},
                                                    {&f.env1SustainKnob, 46},
                                                    {&f.env2AttackKnob, 47},
                                                    {&f.env2DecayKnob, 48},
                                                    {&f.env2SustainKnob, 49},
                                                    {&f.lfoRateKnob, 50},
                                                    {&v[8], 51},
                                                    {&f.muteButton, 54},
                                                    {&f.soloButton, 55},
                                                    {&f.vcfBandpassSwitch, 56},
                                                    {&v[9], 58},
                                                    {&f.mixVco3Knob, 59},
                                                    {&v[10], 60},
                                                    {&r.vco3FrequencyKnob, 61},
                                                    {&r.vco3ModSourceSwitch, 62},
                                                    {&f.lfoSyncSwitch, 63},
                                                    {&r.lfoWaveKnob, 64},
                                                    {&r.lfoIntroKnob, 65},
                                                    {&r.lfoRetriggerSwitch, 66},
                                                    {&r.vco3LfoRateSwitch, 67},
                                                    {&r.vco3ModEnvSwitch, 68},
                                                    {&r.vco3WaveShapeSwitch, 69},
                                                    {&r.pressureAmountKnob, 72},
                                                    {&r.pressureDestDisplay, 73},
                                                    {&v[2], 74},
                                                    {&v[1], 75},
                                                    {&v[3], 76},
                                                    {&v[4], 77},
                                                    {&v[6], 78},
                                                    {&v[7], 79},
                                                    {&r.vco3IntroKnob, 80},
                                                    {&r.vco3RetriggerSwitch, 81},
                                                    {&v[5], 82}};

    for (const auto& [control, offset] : offsets)
        control->setWidgetNumber (moduleNumber * widgetNumberStride + offset);
}

void QVJuce_VORDA_KVO::linkAmountRing (QVJuce_VORDA_SmallKnob& amountKnob, QVJuce_Knob& ringKnob, int slot)
{
    if (slot < 0 || slot >= numAmountRings)
        return;

    amountKnob.setLinkedKnob (&ringKnob);
    auto& listener = amountRingListeners[static_cast<std::size_t> (slot)];
    listener.callback = nullptr;
    if (auto* amount = parameterState.getParameter (amountKnob.getParameterID()))
    {
        listener.attachToParameter (amount);
        listener.callback = [&amountKnob] { amountKnob.updateLinkedKnob(); };
    }
}

//==============================================================================
void QVJuce_VORDA_KVO::connectLockState()
{
    frontPanel.lockButton.onClick = [this] (float value) { setModuleLocked (value); };

    if (lockStateListener.tree != nullptr)
        lockStateListener.tree->removeListener (&lockStateListener);
    lockStateListener.tree = moduleStateTree;
    lockStateListener.onPropertyChanged = [this] (juce::ValueTree& tree, const juce::Identifier& property)
    { moduleLockChanged (tree, property); };
    moduleStateTree->addListener (&lockStateListener);
    lockStateListener.notifyAllProperties();
}

juce::ValueTree QVJuce_VORDA_KVO::findModuleState() const
{
    return ModuleLockTree::findModule (*moduleStateTree, moduleNumber);
}

void QVJuce_VORDA_KVO::setModuleLocked (float value)
{
    auto child = findModuleState();
    if (!child.isValid())
        return;

    // A lock is one undo step of its own.
    if (auto* undo = parameterState.undoManager)
        undo->beginNewTransaction();
    child.setProperty (ModuleLockTree::locked, value != 0.0f ? 1.0 : 0.0, parameterState.undoManager);
}

void QVJuce_VORDA_KVO::moduleLockChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != ModuleLockTree::locked || ModuleLockTree::moduleNumberOf (tree) != moduleNumber)
        return;

    const bool locked = ModuleLockTree::isLocked (tree);
    frontPanel.lockButton.setValue (locked ? 1.0f : 0.0f);
    frontPanel.setLocked (locked);
    rearPanel.setLocked (locked);
}

bool QVJuce_VORDA_KVO::isLocked() const
{
    return ModuleLockTree::isLocked (findModuleState());
}

void QVJuce_VORDA_KVO::copyClicked()
{
    processor.copyModule (moduleNumber);
}

void QVJuce_VORDA_KVO::pasteClicked()
{
    // The engine ignores a locked module's parameters: pasted host values would not be what it plays.
    if (isLocked())
        return;

    processor.pasteModule (moduleNumber);
}

//==============================================================================
void QVJuce_VORDA_KVO::setEditMode (int mode)
{
    editMode = mode;
    frontPanel.setEditMode (mode);
    rearPanel.setEditMode (mode);
}

void QVJuce_VORDA_KVO::restoreSide()
{
    setCurrentTabIndex (0);
    setCurrentTabIndex (1);
    setCurrentTabIndex (static_cast<int> (flipButton.getValue()));
}

void QVJuce_VORDA_KVO::showActivity (bool active)
{
    frontPanel.activityLed.setValue (active ? 1.0f : 0.0f);
    rearPanel.activityLed.setValue (active ? 1.0f : 0.0f);
}

void QVJuce_VORDA_KVO::lfoSyncChanged()
{
    const bool on = lfoSyncListener.getValue() != 0.0f;
    frontPanel.updateLfoRateBinding (on);
    rearPanel.updateLfoIntroBinding (on);
}
