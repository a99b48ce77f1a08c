// The large area right of the mixer column: all eight voice modules in two rows of four (page 0,
// "Multi-KVO") or one module enlarged (page 1, "Zoom-KVO"); only code switches pages. It turns the
// modules' zoom requests into the host parameter of the zoom state (the root view follows that
// parameter and switches the page) and hands every Edit Mode change to the processor and to every
// module panel. Message thread only.
#pragma once

#include "editor/QVJuce_VORDA_KVOView.h"
#include "editor/QVJuce_VORDA_ZoomView.h"
#include "processor/AsyncAudioParameterListener.h"

class VordaAudioProcessor;

class QVJuce_VORDA_MainView : public juce::TabbedComponent, public juce::ActionListener, public juce::ActionBroadcaster
{
public:
    QVJuce_VORDA_MainView (VordaAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameterState);
    ~QVJuce_VORDA_MainView() override;

    // "zoom,<v>,<N>" is consumed here; everything else goes on unchanged.
    void actionListenerCallback (const juce::String& message) override;

    void zoomToModule (int moduleNumber);
    void zoomOut();
    // Every module takes its panels back and shows the side its flip corner shows.
    void restoreModuleSides();
    void setEditMode (int mode);

    bool isZoomed() const { return getCurrentTabIndex() == 1; }

    QVJuce_VORDA_KVOView kvoView;
    QVJuce_VORDA_ZoomView zoomView;

private:
    Tavrin::AsyncAudioParameterListener editModeListener;
    VordaAudioProcessor* processor;
    juce::AudioProcessorValueTreeState* parameterState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_MainView)
};
