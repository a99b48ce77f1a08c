// One of the eight voice modules of the editor: a page switcher with the module's front panel on its
// first page and its rear panel on its second, turned over by a triangular flip corner. It passes its
// panels' messages upward (adding its number to zoom requests), shows the rear velocity and
// pressure amounts on the rings of the knobs their rows name, keeps LOCK in step with "perInstanceState" both ways,
// follows LFO SYNC for both panels, and wires COPY and PASTE to the processor's module clipboard. Message thread only.
#pragma once

#include "editor/QVJuce_VORDA_KVOFrontPanel.h"
#include "editor/QVJuce_VORDA_KVORearPanel.h"
#include "processor/AsyncAudioParameterListener.h"
#include "widgets/QVJuce_Button.h"
#include "widgets/TavrinAdapters.h"

#include <array>

class QVJuce_VORDA_KVO : public juce::TabbedComponent, public juce::ActionBroadcaster, public juce::ActionListener
{
public:
    static constexpr int numAmountRings = QVJuce_VORDA_KVORearPanel::numVelocityKnobs;

    QVJuce_VORDA_KVO (int moduleNumber, VordaAudioProcessor& processor,
                      juce::AudioProcessorValueTreeState& parameterState);
    ~QVJuce_VORDA_KVO() override;

    void resized() override;
    void actionListenerCallback (const juce::String& message) override;

    // The knob of a row (of a panel of this module, or the mixer's level knob) shows the velocity
    // amount the row names as its ring, and the pressure amount it names as its second ring.
    void showRings (const ControlRows::Row& row, QVJuce_Knob& knob);
    // The root view calls it once the attachments exist.
    void connectLockState();
    void setModuleLocked (float value);
    void moduleLockChanged (juce::ValueTree& tree, const juce::Identifier& property);
    void setEditMode (int mode);
    // Takes both panels back from the zoom view and shows the side the flip corner shows.
    void restoreSide();
    void showActivity (bool active);
    void lfoSyncChanged();

    // COPY and PASTE; a locked module takes no paste (its engine would not play the pasted values).
    void copyClicked();
    void pasteClicked();
    bool isLocked() const;

    int getModuleNumber() const noexcept { return moduleNumber; }
    int getEditMode() const noexcept { return editMode; }
    // The rear panel is showing.
    bool isFlipped() const { return getCurrentTabIndex() != 0; }

    QVJuce_VORDA_KVOFrontPanel frontPanel;
    QVJuce_VORDA_KVORearPanel rearPanel;
    QVJuce_VORDA_KvoFlipDiagonalButton flipButton;

private:
    juce::ValueTree findModuleState() const;

    const int moduleNumber;
    juce::AudioProcessorValueTreeState& parameterState;
    juce::ValueTree* moduleStateTree;
    Tavrin::AsyncAudioParameterListener lfoSyncListener;
    std::array<Tavrin::AsyncAudioParameterListener, numAmountRings> amountRingListeners;
    VordaAudioProcessor& processor;
    tavrin::ValueTreeListener lockStateListener;
    int editMode = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_KVO)
};
