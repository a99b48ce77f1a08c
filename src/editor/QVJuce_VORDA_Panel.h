// What the two panels of a voice module (front and rear) share: the module number and its parameter
// IDs (module number and suffix composed by ModuleParameterId), the panel's rows of controls with the
// three lists they give (knobs, switches, grouped knobs), and the attachments that bind them with group
// and offset editing; the Edit Mode's highlights, MIDI-learn mode and the module lock on every listed
// control; the controls' action messages passed upward; and the module's audition note. A subclass
// makes the controls, declares their rows and lays out what the rows do not place. Message thread only.
#pragma once

#include "editor/ModuleAudition.h"
#include "widgets/ControlRows.h"
#include "widgets/GUIAttachment.h"
#include "widgets/QVJuce_View.h"

#include <memory>
#include <vector>

class QVJuce_TextDisplay;
class VordaAudioProcessor;
class vordavoice;

class QVJuce_VORDA_Panel : public QVJuce_View, public juce::ActionListener
{
public:
    QVJuce_VORDA_Panel (int moduleNumber, VordaAudioProcessor& processor,
                        juce::AudioProcessorValueTreeState& parameterState);
    ~QVJuce_VORDA_Panel() override;

    void setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state) override;
    // Every message of a control the subclass registered goes on unchanged.
    void actionListenerCallback (const juce::String& message) override;

    // Subclass slots, in the order the owner uses them.
    virtual void refreshAttachments();
    virtual void setLocked (bool locked);
    virtual void createSpecialAttachments() {}

    void setParameterDisplay (QVJuce_TextDisplay* display) noexcept { parameterDisplay = display; }
    QVJuce_TextDisplay* getParameterDisplay() const noexcept { return parameterDisplay; }

    // knobs followed by switches: position k is the same control in every module's panel of a kind.
    std::vector<QVJuce_View*> getControls() const;

    void createAttachments();
    void createAllAttachments();

    // 0 group, 1 normal, 2 offset: the attachments' mode and the controls' highlights.
    void setEditMode (int mode);

    // 1 plays the note of the module's sequencer step; any other value releases the note played.
    void auditionModule (int on);

    // A control whose parameter ID ends in one of these gets a passive attachment.
    static bool isPassiveSuffix (const juce::String& suffix);

    int getModuleNumber() const noexcept { return moduleNumber; }
    // The host ID of this module's parameter with this suffix.
    juce::String moduleParameterId (const juce::String& suffix) const;
    bool isZoomed() const noexcept { return zoomed; }
    // One row per control, in the order the subclass declared them.
    const ControlRows::Rows& getRows() const noexcept { return rows; }
    const std::vector<QVJuce_View*>& getKnobs() const noexcept { return knobs; }
    const std::vector<QVJuce_View*>& getSwitches() const noexcept { return switches; }
    const std::vector<QVJuce_View*>& getGroupKnobs() const noexcept { return groupKnobs; }
    const std::vector<std::unique_ptr<GUIAttachment>>& getKnobAttachments() const noexcept { return knobAttachments; }
    const std::vector<std::unique_ptr<GUIAttachment>>& getSwitchAttachments() const noexcept
    {
        return switchAttachments;
    }
    const std::vector<std::unique_ptr<GUIAttachment>>& getExtraAttachments() const noexcept { return extraAttachments; }
    const AttachmentMap& getSpecialAttachments() const noexcept { return specialAttachments; }
    ModuleAudition& getAudition() noexcept { return audition; }

protected:
    // The sizes the rows place this panel's controls in, by number, at the panel's width: a knob, a
    // long lever (three positions), a short lever (two) and a wave or destination display.
    enum ControlSize
    {
        knobSize,
        longLeverSize,
        shortLeverSize,
        displaySize
    };
    std::vector<juce::Point<int>> controlSizes() const;

    // Takes the subclass's rows: adds the controls to their frames, gives them their IDs and widget
    // numbers, and lists them by binding. The subclass calls it once its controls exist.
    void setRows (ControlRows::Rows newRows);
    // The host parameter of this module's suffix, or null.
    juce::RangedAudioParameter* findParameter (const juce::String& suffix) const;
    // A group-and-offset attachment (or passive one) on this module's suffix; null when the parameter
    // does not exist.
    std::unique_ptr<GUIAttachment> makeModuleAttachment (const juce::String& suffix, QVJuce_View& control,
                                                         bool passive);
    // Makes exactly one of the alternatives of a switchable control active.
    void activateSpecial (std::initializer_list<const char*> suffixesToSwitchOff, const juce::String& suffixToActivate);
    // The subclass destructor calls it before its controls go.
    void releaseAttachments();
    // The current plain value of one of this module's parameters (0 when it does not exist).
    float currentPlainValue (const juce::String& suffix) const;

    bool zoomed = false;
    const int moduleNumber;
    VordaAudioProcessor* processor;
    juce::AudioProcessorValueTreeState* parameterState;
    std::vector<vordavoice*> voiceModules;
    QVJuce_TextDisplay* parameterDisplay = nullptr;
    ControlRows::Rows rows;
    std::vector<QVJuce_View*> knobs;
    std::vector<QVJuce_View*> switches;
    std::vector<QVJuce_View*> groupKnobs;
    std::vector<std::unique_ptr<GUIAttachment>> switchAttachments;
    std::vector<std::unique_ptr<GUIAttachment>> extraAttachments;
    std::vector<std::unique_ptr<GUIAttachment>> knobAttachments;
    AttachmentMap specialAttachments;

private:
    static void showEditMode (GUIAttachment& attachment, int mode);
    // The suffix of the control's ID when it is one of this module's parameters, "" otherwise.
    juce::String ownSuffixOf (const QVJuce_View& control) const;

    ModuleAudition audition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_Panel)
};
