// One voice module enlarged: its front panel fills the left half and its rear panel the right half,
// with eight module keys in a narrow column between them. The view owns no panels: it lists every
// module's panels as the pages of two page switchers and takes a module's panels by selecting its
// pages; the main view gives them back when zooming out. The module keys choose the zoomed module,
// or in group Edit Mode show and toggle the eight module locks. Message thread only.
#pragma once

#include "editor/QVJuce_VORDA_KVOView.h"
#include "processor/AsyncAudioParameterListener.h"
#include "widgets/QVJuce_ImageButton.h"
#include "widgets/TavrinAdapters.h"

#include <array>

class QVJuce_VORDA_ZoomView : public QVJuce_View, public juce::ActionListener
{
public:
    static constexpr int numModules = QVJuce_VORDA_KVOView::numModules;

    QVJuce_VORDA_ZoomView (QVJuce_VORDA_KVOView& modules, juce::AudioProcessorValueTreeState& parameterState);
    ~QVJuce_VORDA_ZoomView() override;

    void resized() override;
    void actionListenerCallback (const juce::String& message) override;

    // The main view adds modules 1 to 8 in order, so page N - 1 of each switcher is module N's.
    void addModuleTabs (QVJuce_VORDA_KVO& module);
    // Shows module 1..8: both page switchers take its panels, even when they already showed its
    // pages and the module has taken its panels back since.
    void showModule (int moduleNumber);
    // Writes "lock" of the module's "perInstanceState" child (without undo); a missing child is skipped.
    void setModuleLock (int moduleNumber, int lockValue);

    // The module shown (1..8): the front switcher's current page + 1.
    int getShownModule() const { return frontTabs.getCurrentTabIndex() + 1; }
    bool isInLockMode() const noexcept { return lockMode; }
    QVJuce_VORDA_ZoomImageButton& getModuleButton (int moduleNumber);

    juce::TabbedComponent frontTabs{juce::TabbedButtonBar::TabsAtTop};
    juce::TabbedComponent rearTabs{juce::TabbedButtonBar::TabsAtTop};
    QVJuce_View lowerButtonBox;
    std::array<QVJuce_VORDA_ZoomImageButton, 4> lowerButtons;
    QVJuce_View upperButtonBox;
    std::array<QVJuce_VORDA_ZoomImageButton, 4> upperButtons;

private:
    void onModuleButtonClicked (int moduleNumber);
    void onLockPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property);
    void onEditModeChanged (float editMode);

    std::array<QVJuce_VORDA_ZoomImageButton*, numModules> moduleButtons{};
    tavrin::ValueTreeListener lockListener;
    Tavrin::AsyncAudioParameterListener editModeListener;
    QVJuce_VORDA_KVOView* kvoView;
    bool lockMode = false;
    juce::AudioProcessorValueTreeState* parameterState;
    juce::ValueTree* perInstanceState;
    juce::Colour buttonOnColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_ZoomView)
};
