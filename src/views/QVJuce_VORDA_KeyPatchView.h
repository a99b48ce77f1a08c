// The key and patch strip in the lower right corner of the editor: the keyboard-mode switches, the
// parameter display, the patch row (BROWSE, SAVE, MONO, POLY, the four quick slots, PREV, NEXT), the
// sequencer and effects switches with the effects lock, CC, CLEAR and the settings icon, the two
// badges, and below them the on-screen keyboard or the sequencer, delay and reverb panel, chosen by
// the corner key. The standalone program also shows the tempo. The root view installs the CC,
// CLEAR and settings actions. Message thread only.
#pragma once

#include "processor/AsyncAudioParameterListener.h"
#include "views/QVJuce_VORDA_SequencerDelayView.h"
#include "widgets/ControlRows.h"
#include "widgets/GUIAttachment.h"
#include "widgets/LedImageSet.h"
#include "widgets/PatchBrowserControl.h"
#include "widgets/PatchManagerNameSource.h"
#include "widgets/QVJuce_Button.h"
#include "widgets/QVJuce_ImageBPMDisplay.h"
#include "widgets/QVJuce_ImageButton.h"
#include "widgets/QVJuce_Slider.h"
#include "widgets/QVJuce_TextDisplay.h"
#include "widgets/QVJuce_VORDA_Keyboard.h"
#include "widgets/QVJuce_VORDA_LED.h"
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
    static constexpr int numPatchRowButtons = 10;

    // patchBrowser: the editor's browser, which BROWSE and SAVE open on its library or save form.
    QVJuce_VORDA_KeyPatchView (VordaAudioProcessor& processor, PatchBrowserControl& patchBrowser);
    ~QVJuce_VORDA_KeyPatchView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void actionListenerCallback (const juce::String& message) override;
    void setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state) override;
    // A click on the product badge.
    void mouseUp (const juce::MouseEvent& event) override;
    // Started by the root view after it showed a preset's name: parameter values may show again.
    void timerCallback() override;
    // The browser, its library or its save form shown or hidden: BROWSE and SAVE follow.
    void componentVisibilityChanged (juce::Component& component) override;

    void createAttachments (juce::AudioProcessorValueTreeState& state, QVJuce_TextDisplay* display);
    void refreshAttachments();
    int getNumAttachments() const noexcept { return static_cast<int> (attachments.size()); }
    void clearShownControllerNumbers();

    // The sequencer panel's lock and the effects lock, each written into its lock tree.
    void setSequencerLocked (bool locked);
    void setFxLocked (bool locked);

    // CLEAR and its caption are seen only while learning.
    void setClearButtonVisible (bool shouldBeVisible);
    const std::vector<QVJuce_View*>& getLearnableControls() const noexcept { return learnableControls; }
    const ControlRows::Rows& getRows() const noexcept { return rows; }
    juce::Colour getStripColour() const;
    bool showsTempo() const noexcept { return tempoShown; }

    // BROWSE: opens the browser on its library, closes it, or turns its save form to the library.
    void browseClicked();
    // SAVE: opens the browser on its save form, closes it, or turns its library to the save form; with
    // Ctrl held it quick-saves instead.
    void saveClicked (bool quickSaveHeld);

    // Turns the lower area: 0 the keyboard, 1 the sequencer panel.
    void showLowerArea (int page);

    // The patch row, left to right.
    std::array<QVJuce_View*, numPatchRowButtons> getPatchRowButtons();

    juce::TabbedComponent keyboardTabs{juce::TabbedButtonBar::TabsAtTop};
    QVJuce_VORDA_Keyboard keyboard;
    QVJuce_VORDA_SequencerDelayView sequencerPanel;
    QVJuce_View keyboardSection;
    QVJuce_VORDA_Switch voiceModeSwitch, unisonSwitch, polyCycleSwitch, splitSwitch;
    PatchManagerNameSource patchNameSource;
    QVJuce_TextDisplay parameterDisplay;
    QVJuce_ImageBPMDisplay tempoDisplay;
    QVJuce_VORDA_ImageButton browseButton, saveButton, monoButton, polyButton;
    std::array<std::unique_ptr<QVJuce_VORDA_PatchRecallButton>, QuickSlots::numSlots> quickSlotButtons;
    QVJuce_VORDA_ImageButton prevButton, nextButton;
    QVJuce_VORDA_ImageButton sequencerOnButton;
    QVJuce_VORDA_LED sequencerLed;
    QVJuce_VORDA_ImageButton fxOnButton, fxLockButton;
    QVJuce_DiagonalButton viewSwitchButton;
    QVJuce_VORDA_ImageButton learnButton, clearButton;
    tavrin::gui::SVG_Button settingsButton;

    // Keyboard-section captions: KEYBOARD, POLY, MONO, LEGATO, UNISON, ON, RESET, CONTINUOUS, SPLIT, ON.
    std::array<juce::Label, 10> keyboardCaptions;
    // Patch-area captions: PARAMETER DISPLAY, BPM, PATCH, then one per patch-row button.
    juce::Label displayCaption, tempoCaption, patchCaption;
    std::array<juce::Label, numPatchRowButtons> patchRowCaptions;
    // Control-row captions: SEQUENCER, its ON, FX, its ON, LOCK, the corner key's, CC, CLEAR.
    juce::Label sequencerCaption, sequencerOnCaption, fxCaption, fxOnCaption, fxLockCaption, viewSwitchCaption,
        learnCaption, clearCaption;
    juce::ImageComponent makerLogo, productBadge;
    // Set by the root view: the product badge opens the about box.
    std::function<void()> onProductBadgeClicked;

private:
    ControlRows::Rows makeRows();
    void setUpTempoDisplay();
    void updateTempoDisplayText();

    VordaAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameterState;
    juce::ValueTree userSettings;
    PatchBrowserControl& patchBrowser;
    VORDA_UPB_StyleSheet styleSheet;
    LedImageSet ledImages;
    juce::Path displayBracket;
    ControlRows::Rows rows;
    std::vector<QVJuce_View*> learnableControls;
    std::vector<std::unique_ptr<GUIAttachment>> attachments;
    Tavrin::AsyncAudioParameterListener tempoSyncListener, sequencerOnListener;
    bool tempoShown = false;

    // Hears, as a global mouse listener, the presses a modal alert keeps from their components.
    struct BlockedQuickSave : juce::MouseListener
    {
        explicit BlockedQuickSave (QVJuce_VORDA_KeyPatchView& owner) : strip (owner) {}
        void mouseDown (const juce::MouseEvent& event) override;
        QVJuce_VORDA_KeyPatchView& strip;
    };
    BlockedQuickSave blockedQuickSave{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_KeyPatchView)
};
