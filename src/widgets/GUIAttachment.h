// Binds one control to one host parameter: the main road of editing. A control moved by the user sets
// its parameter through its attachment, and every change of the parameter (automation, a patch load,
// a mapped controller, undo, a group or offset move) comes back through the same attachment to the
// control. GroupAndOffsetAttachment also moves the same control of the other seven modules in group
// or offset Edit Mode, to show what the engine's link groups did; PassiveAttachment stops doing so
// while the user holds the Vintage control. Message thread, except PassiveAttachment's gesture callback.
#pragma once

#include "widgets/PolledParameterAttachment.h"
#include "widgets/QVJuce_View.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class QVJuce_TextDisplay;
class SimpleParam;
class vordavoice;

class GUIAttachment : public QVJuce_View::Listener
{
public:
    // Takes the parameter's range and default into the control and shows the parameter's value. The
    // control's parameter ID is left to the owner (or to setActive). The display may be null.
    GUIAttachment (juce::RangedAudioParameter& parameter, QVJuce_View& control, juce::UndoManager* undoManager,
                   QVJuce_TextDisplay* parameterDisplay);
    // Leaves the control's listeners and takes its inner attachment out of the control.
    ~GUIAttachment() override;

    void viewValueChanged (QVJuce_View& view) override;
    void midiMappingClearRequested (QVJuce_View& view) override;

    // The parameter changed (on the message thread, or handed over to it with the newest value).
    virtual void parameterChanged (float plainValue);
    // Shows the parameter's current value on the control.
    virtual void refreshFromParameter();

    // An inactive attachment ignores its control and its parameter. Switching on binds the control to
    // this parameter again: ID, range, default and value.
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    void updateParameterDisplay();

    QVJuce_View* getView() const noexcept { return view.getComponent(); }
    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }
    PolledParameterAttachment& getParameterAttachment() noexcept { return attachment; }

protected:
    // Steps shared by every parameterChanged: false when the change must be ignored; otherwise moves
    // the control to the parameter's snapped position, returned in `position`.
    bool showOnControl (float plainValue, float& position);

    juce::Component::SafePointer<QVJuce_View> view;
    juce::RangedAudioParameter& parameter;
    QVJuce_TextDisplay* parameterDisplay;
    juce::UndoManager* undoManager;
    juce::NormalisableRange<float> range;
    bool active = true;
    // Last, so it is made after everything its callback reads and goes first.
    PolledParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (GUIAttachment)
};

class GroupAndOffsetAttachment : public GUIAttachment
{
public:
    enum EditMode
    {
        groupMode = 0,
        normalMode = 1,
        offsetMode = 2
    };

    // `siblings`: the same control of the other seven modules, in module order; `voiceModules`: the
    // eight modules 1..8. The own module is found from the parameter's ID and taken out of the list.
    GroupAndOffsetAttachment (juce::RangedAudioParameter& parameter, QVJuce_View& control,
                              const std::array<QVJuce_View*, QVJuce_View::numSiblings>& siblings,
                              juce::UndoManager* undoManager, QVJuce_TextDisplay* parameterDisplay,
                              juce::AudioProcessorValueTreeState& parameterState,
                              const std::vector<vordavoice*>& voiceModules);

    void parameterChanged (float plainValue) override;

    void setEditMode (int mode) noexcept { editMode = mode; }
    int getEditMode() const noexcept { return editMode; }
    SimpleParam* getVoiceParameter() const noexcept { return voiceParameter; }
    const std::vector<vordavoice*>& getOtherModules() const noexcept { return voiceModules; }

protected:
    // The Edit Mode's move of the siblings, then the parameter display.
    void propagate (float plainValue, float position);

private:
    void groupUpdate (float position);
    void offsetUpdate (float plainValue);

    std::array<QVJuce_View*, QVJuce_View::numSiblings> siblings;
    std::vector<vordavoice*> voiceModules;
    juce::AudioProcessorValueTreeState* parameterState;
    int editMode = normalMode;
    juce::String suffix;
    SimpleParam* voiceParameter = nullptr;
};

class PassiveAttachment : public GroupAndOffsetAttachment,
                          private juce::AudioProcessorParameter::Listener,
                          private juce::AsyncUpdater
{
public:
    PassiveAttachment (juce::RangedAudioParameter& parameter, QVJuce_View& control,
                       const std::array<QVJuce_View*, QVJuce_View::numSiblings>& siblings,
                       juce::UndoManager* undoManager, QVJuce_TextDisplay* parameterDisplay,
                       juce::AudioProcessorValueTreeState& parameterState,
                       const std::vector<vordavoice*>& voiceModules);
    ~PassiveAttachment() override;

    void parameterChanged (float plainValue) override;

    // Message thread: the user holds the Vintage control as last seen here.
    bool isVintageGestureInProgress() const noexcept { return gestureInProgress; }

private:
    void parameterValueChanged (int, float) override {}
    // Any thread.
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void handleAsyncUpdate() override;

    juce::RangedAudioParameter* vintageParameter = nullptr;
    std::atomic<bool> gestureFlag{false};
    bool gestureInProgress = false;
};

std::unique_ptr<GUIAttachment>
makeGroupAndOffsetAttachment (juce::RangedAudioParameter& parameter, QVJuce_View& control,
                              const std::array<QVJuce_View*, QVJuce_View::numSiblings>& siblings,
                              juce::UndoManager* undoManager, QVJuce_TextDisplay* parameterDisplay,
                              juce::AudioProcessorValueTreeState& parameterState,
                              const std::vector<vordavoice*>& voiceModules);

// The alternative bindings of controls that switch between parameters, by parameter ID suffix;
// exactly one alternative of a control is active. A missing key creates an empty entry.
using AttachmentMap = std::map<juce::String, std::unique_ptr<GUIAttachment>>;
