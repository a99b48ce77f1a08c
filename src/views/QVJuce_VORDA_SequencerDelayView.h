// The sequencer, delay and reverb panel, shown in the key and patch strip's lower area in place of the
// keyboard: every control of the eight-step sequencer, the stereo delay and the reverb, in a normal
// layout (three sections side by side) or zoomed (the sequencer alone, larger). It keeps the lists
// the sequencer lock, the effects lock and MIDI learn act on, binds the two delay-time knobs to the
// free or the synced times as the delay's SYNC says, and writes the held key's note into a step when
// its light is pressed. The root view's timer lights the steps. Message thread only.
#pragma once

#include "processor/AsyncAudioParameterListener.h"
#include "widgets/ControlRows.h"
#include "widgets/GUIAttachment.h"
#include "widgets/QVJuce_Display.h"
#include "widgets/QVJuce_Slider.h"
#include "widgets/QVJuce_VORDA_Button.h"
#include "widgets/QVJuce_VORDA_Knobs.h"
#include "widgets/QVJuce_VORDA_LED.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class QVJuce_TextDisplay;
class VordaAudioProcessor;

class QVJuce_VORDA_SequencerDelayView : public QVJuce_View, public juce::ActionListener
{
public:
    static constexpr int numSteps = 8;

    // The panel's captions, each a child of its section.
    enum Caption
    {
        sequencerTitle,
        outputTitle,
        outputKvo8,
        outputAll,
        noteInputTitle,
        noteInputSet,
        noteInputOff,
        noteInputAuto,
        transposeTitle,
        transposeOff,
        transposeOn,
        transposeHold,
        noteRow,
        gateRow,
        velocityRow,
        scaleCaption,
        gatesResetCaption,
        velocitiesResetCaption,
        lockCaption,
        zoomCaption,
        loadCaption,
        saveCaption,
        dawSyncCaption,
        midiCaption,
        modeCaption,
        rhythmCaption,
        startKvoCaption,
        octavesCaption,
        stepsCaption,
        startCaption,
        rateCaption,
        swingCaption,
        delayTitle,
        syncCaption,
        syncOnCaption,
        crossFeedCaption,
        delayBoth,
        delayLower,
        delayUpper,
        timeCaption,
        leftCaption,
        rightCaption,
        lfoCaption,
        lfoDepthCaption,
        lfoRateCaption,
        feedbackCaption,
        delayMixCaption,
        highPassCaption,
        reverbTitle,
        reverbBoth,
        reverbLower,
        reverbUpper,
        preDelayCaption,
        sizeCaption,
        decayCaption,
        presetCaption,
        modCaption,
        modFrequencyCaption,
        modDepthCaption,
        filterCaption,
        lowPassMark,
        highPassMark,
        reverbMixCaption,
        numCaptions
    };

    explicit QVJuce_VORDA_SequencerDelayView (VordaAudioProcessor& processor);
    ~QVJuce_VORDA_SequencerDelayView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void actionListenerCallback (const juce::String& message) override;
    void setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state) override;

    // Called once by the root view after it has set the undo manager and the parameter display.
    void createAttachments (juce::AudioProcessorValueTreeState& state);
    void refreshAttachments();
    // The plain ones and the four delay-time ones.
    int getNumAttachments() const noexcept;
    void clearShownControllerNumbers();

    void setSequencerLocked (bool locked);
    void setEffectsLocked (bool locked);
    // Whether the section's controls are held still.
    bool isSequencerLocked() const noexcept { return sequencerControls.front()->isDisabled(); }
    bool areEffectsLocked() const noexcept { return effectsControls.front()->isDisabled(); }
    // The last lock call's flag, shared by both locks.
    bool isPanelLocked() const noexcept { return panelLocked; }

    // The delay-time knobs on the synced times (stepped) or on the free ones (continuous).
    void updateDelayTimeBinding (bool synced);
    // The held key's note into step 0..7, while the sequencer is off.
    void assignCurrentNoteToStep (int step);
    void showStep (int step);
    void clearStepLights();

    void setParameterDisplay (QVJuce_TextDisplay* display) noexcept { parameterDisplay = display; }
    void setCurrentNoteSource (const std::atomic<int>* source) noexcept { currentNoteSource = source; }
    const std::vector<QVJuce_View*>& getLearnableControls() const noexcept { return learnableControls; }
    const std::vector<QVJuce_View*>& getSequencerControls() const noexcept { return sequencerControls; }
    const std::vector<QVJuce_View*>& getEffectsControls() const noexcept { return effectsControls; }
    const ControlRows::Rows& getRows() const noexcept { return rows; }
    GUIAttachment* getDelayTimeAttachment (const juce::String& id) const;
    juce::Label& getCaption (Caption caption) noexcept { return captions[static_cast<std::size_t> (caption)]; }

    QVJuce_View sequencerSection;
    QVJuce_VORDA_Switch outputSwitch, noteInputSwitch, transposeSwitch;
    std::array<QVJuce_Display, numSteps> stepDisplays;
    std::array<QVJuce_VORDA_LED, numSteps> stepLights;
    std::array<QVJuce_VORDA_SmallKnob, numSteps> gateKnobs, velocityKnobs;
    QVJuce_ScaleDisplay scaleDisplay;
    QVJuce_VORDA_Button gatesResetButton, velocitiesResetButton, lockButton, zoomButton, loadButton, saveButton,
        dawSyncButton;
    QVJuce_VORDA_MidiDragButton midiDragButton;
    QVJuce_VORDA_SmallKnob modeKnob, rhythmKnob, startKvoKnob, octavesKnob, stepsKnob, startKnob, rateKnob, swingKnob;

    QVJuce_View delaySection;
    QVJuce_VORDA_Switch delaySyncSwitch, crossFeedSwitch, delaySplitSwitch;
    QVJuce_VORDA_SmallKnob delayTimeLeftKnob, delayTimeRightKnob, lfoDepthKnob, lfoRateKnob, feedbackKnob, delayMixKnob,
        highPassKnob;

    QVJuce_View reverbSection;
    QVJuce_VORDA_Switch reverbSplitSwitch;
    QVJuce_VORDA_SmallKnob preDelayKnob, sizeKnob, decayKnob;
    QVJuce_ReverbPresetDisplay presetDisplay;
    QVJuce_VORDA_SmallKnob modFrequencyKnob, modDepthKnob, filterKnob, reverbMixKnob;

    int currentStep = 0;
    // Set by the strip's ZOOM key, followed by resized.
    bool zoomed = false;

private:
    ControlRows::Rows makeRows();
    void setLocked (const std::vector<QVJuce_View*>& controls, bool locked);
    void layOutNormal();
    void layOutZoomed();
    void buildPaths();

    std::array<juce::Label, numCaptions> captions;
    ControlRows::Rows rows;
    std::vector<QVJuce_View*> learnableControls, sequencerControls, effectsControls;
    // Connector lines (delay time, delay LFO, reverb modulation) and the two RESET brackets.
    std::array<juce::Path, 5> paths;
    std::vector<std::unique_ptr<GUIAttachment>> attachments;
    AttachmentMap delayTimeAttachments;
    VordaAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameterState;
    Tavrin::AsyncAudioParameterListener delaySyncListener, sequencerOnListener;
    QVJuce_TextDisplay* parameterDisplay = nullptr;
    const std::atomic<int>* currentNoteSource = nullptr;
    bool panelLocked = false;
    bool showsDawSync = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_SequencerDelayView)
};
