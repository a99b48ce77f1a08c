// The mixer of one group of four voice modules (group 1 "LOWER MODULE": modules 1 to 4; group 2
// "UPPER MODULE": modules 5 to 8): a level and a pan knob per module, the group's MASTER level, and
// LOCK, SOLO and MUTE for the group. While Alt+A is held all eight level knobs of both mixers move
// together and each MASTER drives both group levels; LOCK locks the group's four modules as one undo
// step and shows on only while all four are locked; the level knobs glow red while the group level is
// 0. Message thread only.
#pragma once

#include "editor/KeyStateSource.h"
#include "processor/AsyncAudioParameterListener.h"
#include "widgets/ControlRows.h"
#include "widgets/GUIAttachment.h"
#include "widgets/QVJuce_VORDA_Button.h"
#include "widgets/QVJuce_VORDA_Knobs.h"
#include "widgets/QV_ModuleStateButton.h"

#include <array>
#include <memory>
#include <vector>

class QVJuce_TextDisplay;
class VordaAudioProcessor;
class vordavoice;

class QVJuce_VORDA_VolumePanel : public QVJuce_View,
                                 public juce::ActionListener,
                                 public juce::KeyListener,
                                 private juce::FocusChangeListener
{
public:
    static constexpr int modulesPerGroup = 4;
    static constexpr int numKnobs = 9;

    // keyState: where the held A is read; the framework's key state unless a test gives its own.
    QVJuce_VORDA_VolumePanel (int group, VordaAudioProcessor& processor,
                              const KeyStateSource& keyState = KeyStateSource::framework());
    ~QVJuce_VORDA_VolumePanel() override;

    void resized() override;
    void setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void actionListenerCallback (const juce::String& message) override;
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

    // partnerLevelKnobs: the four level knobs of the other mixer.
    void createAttachments (juce::AudioProcessorValueTreeState& state,
                            const std::array<QVJuce_View*, modulesPerGroup>& partnerLevelKnobs);
    void setParameterDisplay (QVJuce_TextDisplay* display) noexcept { parameterDisplay = display; }
    // Every attachment shows its parameter's value again.
    void refreshAttachments();
    // The levels', the pans', MASTER's two, SOLO's and MUTE's: 12 once createAttachments has run.
    int getNumAttachments() const;

    // 0..3 level knobs, 4..7 pan knobs, 8 MASTER; other indices are clamped.
    QVJuce_View* getKnob (int index);
    void clearLearnOverlays();

    // 0: grouped amp edit on (Alt+A held), 1: off.
    void setAmpEditMode (int mode);
    int getAmpEditMode() const noexcept { return ampEditMode; }
    // The editor lost the keyboard focus or is closing: a held Alt+A cannot be seen to end any more.
    void endAmpEdit();
    // Keyboard focus moved to `focused` (null: the program lost it).
    void globalFocusChanged (juce::Component* focused) override;

    bool updateLockButton (int groupNumber) const;
    void setGroupLock();
    void updateLevelAlerts();

    int getGroup() const noexcept { return group; }
    int getFirstModule() const noexcept { return firstModule; }
    // One row per control: frame, parameter, binding, widget number, place and the rings it shows.
    const ControlRows::Rows& getRows() const noexcept { return rows; }

    QVJuce_View levelBox, masterBox;
    juce::Label titleLabel, levelsLabel, pansLabel;
    std::array<juce::Label, modulesPerGroup> moduleLabels;
    std::array<QVJuce_VORDA_LargeAmpKnob, modulesPerGroup> levelKnobs;
    std::array<QVJuce_VORDA_SmallKnob, modulesPerGroup> panKnobs;
    juce::Label masterLabel;
    QVJuce_VORDA_LargeKnob masterKnob;

    Tavrin::AsyncAudioParameterListener groupAmpListener;
    QVJuce_VORDA_Button lockButton;
    QV_ModuleStateButton soloButton, muteButton;
    juce::Label lockLabel, soloLabel, muteLabel;
    std::vector<QVJuce_View*> knobs;

private:
    ControlRows::Rows makeRows();
    // Which of the four level knobs the control is (modulesPerGroup for none).
    std::size_t levelKnobIndex (const QVJuce_View& control) const;

    juce::ValueTree* perInstanceState;
    const int group;
    ControlRows::Rows rows;
    std::array<std::unique_ptr<GUIAttachment>, modulesPerGroup> levelAttachments;
    // The pans', MASTER's on its own group level, SOLO's and MUTE's, in row order.
    std::vector<std::unique_ptr<GUIAttachment>> plainAttachments;
    GUIAttachment* ownAmpAttachment = nullptr;
    // MASTER on the other group's level: active only while Alt+A is held.
    std::unique_ptr<GUIAttachment> otherAmpAttachment;
    QVJuce_TextDisplay* parameterDisplay = nullptr;
    VordaAudioProcessor* processor;
    std::vector<vordavoice*> voiceModules;
    int ampEditMode = 1;
    juce::AudioProcessorValueTreeState* parameterState;
    int firstModule;
    const KeyStateSource& keyState;

    // The group level of this group and of the other one.
    static juce::String ownAmpId (int groupNumber);
    static juce::String otherAmpId (int groupNumber);
    static int firstModuleOf (int groupNumber) noexcept { return groupNumber == 2 ? 5 : 1; }
    juce::ValueTree findModuleState (int moduleNumber) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_VolumePanel)
};
