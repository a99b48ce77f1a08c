// The instrument's editor window: it holds the root view at its full size, keeps the design's aspect
// ratio (2551 x 1580 at 1.614) within limits taken from the main display, opens at the size kept in
// the "user" settings tree (or, the first time, at 70 % of the display's height), scales the patch
// browser with the window, registers the root view's keyboard commands, gives the root view the
// keyboard focus once the window shows (unless it went to another window since the editor opened)
// and a clicked field the keyboard for good, and tells the processor an editor is open. The
// processor may make and destroy many editors in its life. Message thread only.
#pragma once

#include "editor/ClickedKeyboardFocus.h"
#include "editor/EditorServices.h"
#include "editor/QVJuce_VORDA_GUI.h"
#include "editor/StrandedWindowEvents.h"
#include "widgets/EditorModalScope.h"

class VordaAudioProcessor;

class VordaAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public juce::Timer,
                                  public juce::DragAndDropContainer
{
public:
    static constexpr float designWidthValue = 2551.0f, designHeightValue = 1580.0f;
    static constexpr double aspectRatio = 1.614;
    static constexpr int minimumWidth = 891, minimumHeight = 552;
    static constexpr int focusPollMilliseconds = 200;

    struct SizeLimits
    {
        int minimumWidth, minimumHeight, maximumWidth, maximumHeight;
    };

    // The resize limits for a main display's user area (the design size stands in for a missing display).
    static SizeLimits computeLimits (std::optional<juce::Rectangle<int>> userArea);
    // The first-run size for a main display's user area: 70 % of its height, at the design's ratio.
    static juce::Point<int> computeFirstRunSize (std::optional<juce::Rectangle<int>> userArea);

    explicit VordaAudioProcessorEditor (VordaAudioProcessor& processor, const EditorServices& services = {});
    ~VordaAudioProcessorEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void timerCallback() override;

    QVJuce_VORDA_GUI& getRootView() noexcept { return rootView; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }
    SizeLimits getLimits() const noexcept { return limits; }

private:
    void initialiseDefaultSize();

    VordaAudioProcessor& processorRef;
    juce::AudioProcessorValueTreeState& parameterState;
    std::shared_ptr<juce::ValueTree> settingsTree;
    QVJuce_VORDA_GUI rootView;
    juce::ApplicationCommandManager commandManager;
    const float designWidth = designWidthValue;
    const float designHeight = designHeightValue;
    int defaultWidth = 0;
    int defaultHeight = 0;
    bool firstLayout = true;
    SizeLimits limits{};
    juce::Component::SafePointer<juce::Component> keyMappingHolder;
    // What held the keyboard as the editor opened: the root view takes it as the window first shows
    // only where it has not gone to another window since.
    juce::Component::SafePointer<juce::Component> keyboardHolderAtOpening{
        juce::Component::getCurrentlyFocusedComponent()};
    // A click the window system's connection read during a paint reaches the editor without
    // waiting for the pointer's next move.
    StrandedWindowEvents strandedWindowEvents;
    // A field clicked keeps the keyboard when the click brings the window system's focus back.
    ClickedKeyboardFocus clickedKeyboardFocus{*this};
    // This editor's questions hold this editor, not the other instances' editors in the host, and
    // another editor's question stays behind this window as it comes to the front.
    EditorModalScope::Root modalScope{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VordaAudioProcessorEditor)
};
