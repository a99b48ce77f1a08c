// The smallest keyboard and patch strip the root view needs, until the full strip replaces it: the
// parameter display, BROWSE, the four quick slots, the tempo readout (standalone program), the CC,
// CLEAR and settings keys with the learn label, FX LOCK, the corner key that turns the lower area
// between the on-screen keyboard and the sequencer panel, and both of those. The root view installs
// the CC, CLEAR and settings actions. Message thread only.
#pragma once

#include "processor/AsyncAudioParameterListener.h"
#include "views/QVJuce_VORDA_SequencerDelayView.h"
#include "widgets/GUIAttachment.h"
#include "widgets/PatchManagerNameSource.h"
#include "widgets/QVJuce_Button.h"
#include "widgets/QVJuce_ImageBPMDisplay.h"
#include "widgets/QVJuce_ImageButton.h"
#include "widgets/QVJuce_TextDisplay.h"
#include "widgets/QVJuce_VORDA_Keyboard.h"
#include "widgets/QVJuce_VORDA_PatchRecallButton.h"
#include "widgets/SVG_Button.h"
#include "widgets/UPB_StyleSheet.h"

#include <array>
#include <memory>
#include <vector>

class VordaAudioProcessor;

class QVJuce_VORDA_KeyPatchView : public QVJuce_View,
                                  public juce::ActionListener,
                                  public juce::Timer,
                                  public juce::ComponentListener
{
public:
    static constexpr int presetNameMilliseconds = 4000;

    // patchBrowser: the patch browser, whose visibility BROWSE shows and sets through "isBrowserVisible".
    QVJuce_VORDA_KeyPatchView (VordaAudioProcessor& processor, juce::Component& patchBrowser);
    ~QVJuce_VORDA_KeyPatchView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void actionListenerCallback (const juce::String& message) override;
    void setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state) override;
    // Started by the root view after it showed a preset's name; stops itself.
    void timerCallback() override;
    // The browser shown or hidden: "isBrowserVisible" follows it.
    void componentVisibilityChanged (juce::Component& component) override;

    void createAttachments (juce::AudioProcessorValueTreeState& state, QVJuce_TextDisplay* display);
    void refreshAttachments();
    int getNumAttachments() const noexcept { return static_cast<int> (attachments.size()); }

    // CLEAR and the learn label are seen only while learning.
    void setClearButtonVisible (bool shouldBeVisible);
    const std::vector<QVJuce_View*>& getLearnableControls() const noexcept { return learnableControls; }
    juce::Colour getStripColour() const;

    // Turns the lower area: 0 the keyboard, 1 the sequencer panel.
    void showLowerArea (int page);

    PatchManagerNameSource patchNameSource;
    QVJuce_TextDisplay parameterDisplay;
    QVJuce_VORDA_Keyboard keyboard;
    QVJuce_VORDA_SequencerDelayView sequencerPanel;
    juce::TabbedComponent keyboardTabs{juce::TabbedButtonBar::TabsAtTop};
    QVJuce_VORDA_ImageButton browseButton;
    std::array<std::unique_ptr<QVJuce_VORDA_PatchRecallButton>, QuickSlots::numSlots> quickSlotButtons;
    QVJuce_ImageBPMDisplay tempoDisplay;
    QVJuce_VORDA_ImageButton learnButton, clearButton, fxLockButton;
    juce::Label learnLabel;
    tavrin::gui::SVG_Button settingsButton;
    QVJuce_DiagonalButton viewSwitchButton;
    juce::Label displayCaption, tempoCaption, browseCaption, learnCaption, clearCaption, fxCaption, fxLockCaption,
        viewSwitchCaption;
    std::array<juce::Label, QuickSlots::numSlots> quickSlotCaptions;

private:
    void setUpTempoDisplay();
    void updateTempoDisplayText();
    void writeLockState (const juce::Identifier& section, bool locked);

    VordaAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameterState;
    juce::ValueTree userSettings;
    juce::Component& patchBrowser;
    VORDA_UPB_StyleSheet styleSheet;
    Tavrin::AsyncAudioParameterListener dawSyncListener;
    std::vector<std::unique_ptr<GUIAttachment>> attachments;
    std::vector<QVJuce_View*> learnableControls;
    bool showsTempo = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_KeyPatchView)
};
