/*
 * Shows one voice module as a two-sided panel: front and rear are tabs without a visible tab bar,
 * turned by a key in the corner. Action messages from the panels and the key meet in one
 * dispatcher, which adds the module number to zoom requests, carries out flips and passes the rest
 * on. Parameter followers keep rings and LFO controls current. The lock lives in the shared state
 * tree: the key only writes there, and a tree listener updates the panels, so undo takes the same
 * path as a click. It works only once connectLockState has been called.
 */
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
    // Walks back over the digits at the end: "flip,1" gives 1. A message without digits must give
    // -1 and not 0, because 0 is a valid side.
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
    setColour (juce::TabbedComponent::backgroundColourId, Palette::panel);
    setOutline (0);
    // A depth of 0 hides the tab bar, which leaves the corner key as the user's way to turn the
    // module.
    setTabBarDepth (0);
    // The last argument keeps the tabs from deleting the panels, which are members of this class.
    addTab ("Front Panel", juce::Colour (0x00FFFFFF), &frontPanel, false);
    addTab ("Rear Panel", juce::Colour (0x00FFFFFF), &rearPanel, false);
    setCurrentTabIndex (0);

    flipButton.setOutlineWidth (1);
    flipButton.setBorderWidth (3);
    flipButton.setCornerSize (4);
    flipButton.setValue (0.0f);
    flipButton.setBackgroundColour (Palette::knob);
    flipButton.setOutlineColour (colourFromHexString ("C6C7C4"));
    flipButton.setForegroundColour (Palette::keyMark);
    flipButton.setLitColour (Palette::litCorner);
    flipButton.setMirrored (true);
    flipButton.addActionListener (this);
    addAndMakeVisible (flipButton);

    frontPanel.addActionListener (this);
    rearPanel.addActionListener (this);

    // Only knobs can carry rings, so rows with another kind of control are passed over.
    for (const auto& row : frontPanel.getRows())
        if (auto* knob = dynamic_cast<QVJuce_Knob*> (row.control))
            showRings (row, *knob);

    if (auto* sync = state.getParameter (
            frontPanel.moduleParameterId (ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::lfoSync))))
        lfoSyncListener.attachToParameter (sync);
    lfoSyncListener.callback = [this] { lfoSyncChanged(); };

    frontPanel.copyButton.onClick = [this] (float) { copyClicked(); };
    frontPanel.pasteButton.onClick = [this] (float) { pasteClicked(); };
}

QVJuce_VORDA_KVO::~QVJuce_VORDA_KVO()
{
    // The pointer is null when connectLockState was never called.
    if (lockStateListener.tree != nullptr)
        lockStateListener.tree->removeListener (&lockStateListener);
    lockStateListener.tree = nullptr;
    // The callbacks are emptied while the knobs and panels they use still exist.
    for (auto& listener : amountRingListeners)
        listener.callback = nullptr;
    lfoSyncListener.callback = nullptr;

    flipButton.removeActionListener (this);
    frontPanel.removeActionListener (this);
    rearPanel.removeActionListener (this);
    // The base class outlives the member panels, so it has to let go of them before they are
    // destroyed.
    clearTabs();
}

//==============================================================================
void QVJuce_VORDA_KVO::resized()
{
    juce::TabbedComponent::resized();

    const int width = getWidth(), height = getHeight();
    // In a module of 400 by 400 the key is 30 wide, centred at 382, and so spans 367 to 397 in
    // both directions.
    const int side = static_cast<int> (0.075 * width);
    flipButton.setSize (side, side);
    flipButton.setCentrePosition (static_cast<int> (0.955 * width), static_cast<int> (0.955 * height));
    // The tab's panel covers the same area and would otherwise hide the key.
    flipButton.toFront (false);
}

void QVJuce_VORDA_KVO::actionListenerCallback (const juce::String& message)
{
    const auto head = ActionMessages::headOf (message);

    if (head == ActionMessages::zoom)
    {
        // A panel does not say which module it belongs to, so the number is appended as one more
        // field.
        sendActionMessage (message + "," + juce::String (moduleNumber));
    }
    else if (head == ActionMessages::flipModule)
    {
        const int side = trailingNumber (message);
        if (side == 0 || side == 1)
            setCurrentTabIndex (side);
        // Sent even when the number was unusable and the side stayed as it was; the message names
        // neither module nor side.
        sendActionMessage (ActionMessages::moduleFlipped);
    }
    else
    {
        sendActionMessage (message);
    }
}

//==============================================================================
void QVJuce_VORDA_KVO::showRings (const ControlRows::Row& row, QVJuce_Knob& knob)
{
    if (row.pressureRing != nullptr)
        rearPanel.setPressureTarget (row.pressureRing, &knob);

    auto* amountKnob = row.amountRing != nullptr ? rearPanel.findVelocityKnob (row.amountRing) : nullptr;
    if (amountKnob == nullptr)
        return;

    amountKnob->setLinkedKnob (&knob);
    // One follower per velocity amount: the amount's ring moves with automation and patches too.
    auto& listener = amountRingListeners[static_cast<std::size_t> (amountKnob - rearPanel.velocityKnobs.data())];
    // The follower has the same index as the knob in velocityKnobs, found by pointer difference,
    // so the knob must be an element of that array. Its old callback is dropped before it is
    // attached again.
    listener.callback = nullptr;
    if (auto* amount = parameterState.getParameter (amountKnob->getParameterID()))
    {
        listener.attachToParameter (amount);
        listener.callback = [amountKnob] { amountKnob->updateLinkedKnob(); };
    }
}

//==============================================================================
void QVJuce_VORDA_KVO::connectLockState()
{
    frontPanel.lockButton.onClick = [this] (float value) { setModuleLocked (value); };

    // Lets this be called more than once without registering the listener twice.
    if (lockStateListener.tree != nullptr)
        lockStateListener.tree->removeListener (&lockStateListener);
    lockStateListener.tree = moduleStateTree;
    lockStateListener.onPropertyChanged = [this] (juce::ValueTree& tree, const juce::Identifier& property)
    { moduleLockChanged (tree, property); };
    moduleStateTree->addListener (&lockStateListener);
    // The tree reports changes only, so its present values are replayed once to show a lock that
    // was set earlier.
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
    // The panels are not touched here: they follow when the tree reports the change to
    // moduleLockChanged. Passing the undo manager is what makes the lock undoable.
    child.setProperty (ModuleLockTree::locked, value != 0.0f ? 1.0 : 0.0, parameterState.undoManager);
}

void QVJuce_VORDA_KVO::moduleLockChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The listener sits on the shared tree and hears about other properties and other modules as
    // well.
    if (property != ModuleLockTree::locked || ModuleLockTree::moduleNumberOf (tree) != moduleNumber)
        return;

    const bool locked = ModuleLockTree::isLocked (tree);
    frontPanel.lockButton.setValue (locked ? 1.0f : 0.0f);
    frontPanel.setLocked (locked);
    rearPanel.setLocked (locked);
}

bool QVJuce_VORDA_KVO::isLocked() const
{
    // Asks the tree and not the key, so the answer holds even before connectLockState has run.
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
    // Selecting the tab that is already current does nothing, so both are selected in turn. That
    // makes the module take back each panel the zoom view had borrowed, before it settles on the
    // side its key holds.
    setCurrentTabIndex (0);
    setCurrentTabIndex (1);
    setCurrentTabIndex (static_cast<int> (flipButton.getValue()));
}

void QVJuce_VORDA_KVO::showActivity (bool active)
{
    // Both lamps are set, so the hidden side is already right when the module is turned.
    frontPanel.activityLed.setValue (active ? 1.0f : 0.0f);
    rearPanel.activityLed.setValue (active ? 1.0f : 0.0f);
}

void QVJuce_VORDA_KVO::lfoSyncChanged()
{
    // One switch concerns both sides: the rate control is on the front panel, the intro control on
    // the rear.
    const bool on = lfoSyncListener.getValue() != 0.0f;
    frontPanel.updateLfoRateBinding (on);
    rearPanel.updateLfoIntroBinding (on);
}
