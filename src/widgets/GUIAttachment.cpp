/*
 * Carries values between a control and its host parameter in both directions. A user's move enters
 * at viewValueChanged and is written through the inner attachment; a parameter change enters at
 * the virtual parameterChanged, passes showOnControl, which may reject it, and ends at the text
 * display. The group and offset variant puts propagate between those two steps to move the sibling
 * controls, and the passive variant skips propagate during a Vintage gesture. The shared active
 * flag gates both directions, and the view pointer has to be checked before use because the
 * control can be deleted first.
 */
#include "widgets/GUIAttachment.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterCatalogue.h"
#include "engine/SimpleParam.h"
#include "engine/vordavoice.h"
#include "widgets/QVJuce_TextDisplay.h"

GUIAttachment::GUIAttachment (juce::RangedAudioParameter& parameterToUse, QVJuce_View& control,
                              juce::UndoManager* undoManagerToUse, QVJuce_TextDisplay* display)
    : view (&control), parameter (parameterToUse), parameterDisplay (display), undoManager (undoManagerToUse),
      range (parameterToUse.getNormalisableRange()),
      attachment (
          parameterToUse, [this] (float plainValue) { parameterChanged (plainValue); }, undoManagerToUse)
{
    control.setParameterAttachment (&attachment);
    control.setUndoManager (undoManager);
    control.setMinimum (range.start);
    control.setMaximum (range.end);
    control.setDefaultValue (range.convertFrom0to1 (parameter.getDefaultValue()));
    control.setNormalisedValue (parameter.getValue());

    if (!control.hasListener (this))
        control.addListener (this);
}

GUIAttachment::~GUIAttachment()
{
    // Null when the control was deleted before its attachment; there is then nothing to detach
    // from.
    if (auto* control = view.getComponent())
    {
        control->removeListener (this);
        // The control was given the address of a member of this object, so it must let go of it
        // before the member is destroyed.
        control->forgetParameterAttachment (&attachment);
    }
}

void GUIAttachment::viewValueChanged (QVJuce_View& changedView)
{
    // Several alternative attachments can listen to one control, so an inactive one must not write
    // its own parameter when that control moves.
    if (changedView.isDisabled() || !active)
        return;

    // The view arrives as a plain reference; this pointer turns null if setting the parameter
    // leads to the control's deletion, and the reference is then not passed on.
    juce::Component::SafePointer<QVJuce_View> stillThere (&changedView);
    attachment.setValueAsPartOfGesture (changedView.getValue());

    if (parameterDisplay != nullptr && stillThere != nullptr)
        parameterDisplay->setCurrentParameter (parameter, changedView);

    updateParameterDisplay();
}

void GUIAttachment::midiMappingClearRequested (QVJuce_View& changedView)
{
    // A controller number of -1 counts as no mapping, so there is nothing to clear.
    if (!active || changedView.getMidiCCNumber() == -1)
        return;

    if (parameterDisplay != nullptr)
        parameterDisplay->clearMidiMapping (changedView);
}

// On false, `position` is left untouched. In a linear range of 0 to 10 with a step of 1, a plain
// value of 3.4 snaps to 3 and gives position 0.3.
bool GUIAttachment::showOnControl (float plainValue, float& position)
{
    auto* control = view.getComponent();
    if (control == nullptr || control->isDisabled() || !active)
        return false;

    position = range.convertTo0to1 (range.snapToLegalValue (plainValue));
    control->setNormalisedValue (position);
    return true;
}

void GUIAttachment::parameterChanged (float plainValue)
{
    float position = 0.0f;
    if (showOnControl (plainValue, position))
        updateParameterDisplay();
}

// Unlike showOnControl, this also updates a disabled control, and it takes the parameter's
// normalised value without snapping it.
void GUIAttachment::refreshFromParameter()
{
    if (!active)
        return;

    if (auto* control = view.getComponent())
        control->setNormalisedValue (parameter.getValue());
}

void GUIAttachment::updateParameterDisplay()
{
    if (parameterDisplay != nullptr)
        parameterDisplay->showParameterValue (parameter.getCurrentValueAsText(), parameter);
}

void GUIAttachment::setActive (bool shouldBeActive)
{
    // Set before anything else, since refreshFromParameter at the end does nothing while the flag
    // is false.
    active = shouldBeActive;
    if (!active)
        return;

    auto* control = view.getComponent();
    if (control == nullptr)
        return;

    control->setParameterAttachment (&attachment);
    control->setParameterID (parameter.getParameterID());
    // Read again on each activation, so that the limits, the default and later conversions use the
    // parameter's present range. The value is shown last, once the limits are in place.
    range = parameter.getNormalisableRange();
    control->setMinimum (range.start);
    control->setMaximum (range.end);
    control->setDefaultValue (
        range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue()))));
    refreshFromParameter();
}

//==============================================================================
GroupAndOffsetAttachment::GroupAndOffsetAttachment (
    juce::RangedAudioParameter& parameterToUse, QVJuce_View& control,
    const std::array<QVJuce_View*, QVJuce_View::numSiblings>& siblingViews, juce::UndoManager* undoManagerToUse,
    QVJuce_TextDisplay* display, juce::AudioProcessorValueTreeState& state, const std::vector<vordavoice*>& modules)
    : GUIAttachment (parameterToUse, control, undoManagerToUse, display), siblings (siblingViews),
      voiceModules (modules), parameterState (&state),
      suffix (QVJuce_View::moduleSuffixOf (parameterToUse.getParameterID()))
{
    for (int moduleNumber = 1; moduleNumber <= static_cast<int> (modules.size()); ++moduleNumber)
    {
        // Compares addresses: the own module is the one whose parameter with this suffix is the
        // very object bound here.
        if (state.getParameter (ModuleParameterId::compose (moduleNumber, suffix)) != &parameter)
            continue;

        // A null module leaves voiceParameter null, which turns offsetUpdate off.
        if (auto* module = modules[static_cast<std::size_t> (moduleNumber - 1)])
            voiceParameter = module->paramForId (parameter.getParameterID());

        // Makes the list line up with the siblings. For module 3, index 2 goes and modules 1, 2, 4
        // to 8 remain, so siblings[2] pairs with module 4.
        voiceModules.erase (voiceModules.begin() + (moduleNumber - 1));
        break;
    }
}

void GroupAndOffsetAttachment::parameterChanged (float plainValue)
{
    float position = 0.0f;
    if (showOnControl (plainValue, position))
        propagate (plainValue, position);
}

void GroupAndOffsetAttachment::propagate (float plainValue, float position)
{
    // In normalMode neither branch runs and only the display is updated.
    if (editMode == groupMode)
        groupUpdate (position);
    else if (editMode == offsetMode)
        offsetUpdate (plainValue);

    updateParameterDisplay();
}

// Siblings get the same normalised position; their parameters are not written here.
void GroupAndOffsetAttachment::groupUpdate (float position)
{
    for (auto* sibling : siblings)
    {
        // A locked module's controls are disabled; a sibling bound to another parameter (a switched
        // control) has another suffix.
        if (sibling == nullptr || sibling->isDisabled() || sibling->getParameterSuffix() != suffix)
            continue;

        sibling->setNormalisedValue (position);
    }
}

// Example in a linear range of 0 to 10 with a step of 1: the engine last received 0.4, which is 4,
// and the new value is 6, so the change is 2 and a sibling at 3 is shown at 5, position 0.5.
void GroupAndOffsetAttachment::offsetUpdate (float plainValue)
{
    // Also covers an own module that was not found: the list is then untrimmed and its indices
    // would not match the siblings.
    if (voiceParameter == nullptr)
        return;

    // The change this module made, measured from the value the engine last received. Whether the
    // engine has already moved the other modules or not, the siblings end where the engine puts them:
    // before, their values are old and the change is whole; after, the change is 0.
    auto* ownHostParameter = voiceParameter->getHostParameter();
    const auto& engineRange = ownHostParameter != nullptr ? ownHostParameter->getNormalisableRange() : range;
    const float lastReceived = juce::jlimit (0.0f, 1.0f, voiceParameter->getLastHostValue());
    const float change = plainValue - engineRange.snapToLegalValue (engineRange.convertFrom0to1 (lastReceived));

    for (std::size_t k = 0; k < siblings.size() && k < voiceModules.size(); ++k)
    {
        auto* sibling = siblings[k];
        if (sibling == nullptr || sibling->isDisabled() || voiceModules[k] == nullptr)
            continue;

        auto* siblingParameter = voiceModules[k]->paramForId (sibling->getParameterID());
        // A non-zero group offset: the engine holds that module's parameter at a limit.
        if (siblingParameter == nullptr || siblingParameter->getGroupOffset() != 0.0f)
            continue;

        if (sibling->getParameterSuffix() != suffix)
            continue;

        const float target = siblingParameter->getValue() + change;
        // Snapping also holds the target inside the range: 9 plus 2 in a range of 0 to 10 ends at
        // 10.
        sibling->setNormalisedValue (range.convertTo0to1 (range.snapToLegalValue (target)));
    }
}

//==============================================================================
PassiveAttachment::PassiveAttachment (juce::RangedAudioParameter& parameterToUse, QVJuce_View& control,
                                      const std::array<QVJuce_View*, QVJuce_View::numSiblings>& siblingViews,
                                      juce::UndoManager* undoManagerToUse, QVJuce_TextDisplay* display,
                                      juce::AudioProcessorValueTreeState& state,
                                      const std::vector<vordavoice*>& modules)
    : GroupAndOffsetAttachment (parameterToUse, control, siblingViews, undoManagerToUse, display, state, modules),
      vintageParameter (state.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::ProcessorRow::vintage)))
{
    if (vintageParameter != nullptr)
        vintageParameter->addListener (this);
}

PassiveAttachment::~PassiveAttachment()
{
    // Leaving the listeners comes first, so that no further gesture can queue an update after the
    // cancel below.
    if (vintageParameter != nullptr)
        vintageParameter->removeListener (this);

    cancelPendingUpdate();
}

void PassiveAttachment::parameterGestureChanged (int, bool gestureIsStarting)
{
    // Stored before the update is requested, so the handler reads the newest state; a start and an
    // end that come before it runs count as no gesture.
    gestureFlag.store (gestureIsStarting);

    // On the message thread the state is taken over at once, so the next parameterChanged already
    // sees it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void PassiveAttachment::handleAsyncUpdate()
{
    gestureInProgress = gestureFlag.load();
}

void PassiveAttachment::parameterChanged (float plainValue)
{
    float position = 0.0f;
    if (!showOnControl (plainValue, position))
        return;

    // While the user holds the Vintage control the engine detunes each module on its own: only the own
    // control follows, and the display stays on the vintage amount.
    if (gestureInProgress)
        return;

    propagate (plainValue, position);
}

// The result starts in normalMode and moves no siblings until setEditMode is called, which the
// returned base type does not offer.
std::unique_ptr<GUIAttachment>
makeGroupAndOffsetAttachment (juce::RangedAudioParameter& parameter, QVJuce_View& control,
                              const std::array<QVJuce_View*, QVJuce_View::numSiblings>& siblings,
                              juce::UndoManager* undoManager, QVJuce_TextDisplay* parameterDisplay,
                              juce::AudioProcessorValueTreeState& parameterState,
                              const std::vector<vordavoice*>& voiceModules)
{
    return std::make_unique<GroupAndOffsetAttachment> (parameter, control, siblings, undoManager, parameterDisplay,
                                                       parameterState, voiceModules);
}
