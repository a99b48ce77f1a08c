// The eight voice modules in two rows of four: modules 5 to 8 above, 1 to 4 below, each row in line
// with its mixer. It gives every control of every module panel its seven siblings (the same control
// of the other modules) for group and offset editing, keeps the modules' Edit Mode, makes a pressure
// destination change rebind every module's AFTERTOUCH AMOUNT knob in group mode, and says whether all
// eight modules show their rear panels. Message thread only.
#pragma once

#include "editor/QVJuce_VORDA_KVO.h"

#include <array>
#include <memory>

class QVJuce_VORDA_KVOView : public QVJuce_View, public juce::ActionListener
{
public:
    static constexpr int numModules = 8;

    QVJuce_VORDA_KVOView (VordaAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameterState);
    ~QVJuce_VORDA_KVOView() override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;
    void actionListenerCallback (const juce::String& message) override;

    // Module 1..8.
    QVJuce_VORDA_KVO& getModule (int moduleNumber);
    void setEditMode (int mode);
    int getEditMode() const noexcept { return editMode; }

private:
    void linkModuleSiblings (bool frontPanels);

    std::array<std::unique_ptr<QVJuce_VORDA_KVO>, numModules> modules;
    juce::AudioProcessorValueTreeState* parameterState;
    int editMode = 1;
    std::array<Tavrin::AsyncAudioParameterListener, numModules> pressureDestListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_VORDA_KVOView)
};
