// A minimal processor with a parameter state, standing in for the plug-in's host parameters in
// tests of engine parameter binding.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vorda::test
{
// Attaches a parameter state to a processor that renders nothing, so engine code can bind to real
// JUCE parameters. withStandardParameters builds a layout and passes it through the constructor
// into state, and tests then reach parameters by id or use state directly. The audio, program and
// save/restore overrides do nothing. Members are built in declaration order and destroyed in
// reverse, so framework outlives state.
class TestParameterHost final : public juce::AudioProcessor
{
    // The parameter state runs a timer, which needs the message system: made before the state.
    juce::ScopedJuceInitialiser_GUI framework;

public:
    // The layout owns its parameters until state registers them with this processor, hence the
    // move. The null undo manager means no change is recorded for undo.
    explicit TestParameterHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, "savedParams", std::move (layout))
    {
    }

    // Float "level0".."levelN-1" 0..1 (default 0.5), int "mode" 0..7 (default 3), bool "switch",
    // float "cutoff" 20..20000 (default 1000).
    static std::unique_ptr<TestParameterHost> withStandardParameters (int numLevels = 4)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // With numLevels at 0 the loop adds nothing, and the three parameters below still exist.
        for (int i = 0; i < numLevels; ++i)
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID{"level" + juce::String (i), 1}, "Level " + juce::String (i),
                juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"mode", 1}, "Mode", 0, 7, 3));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"switch", 1}, "Switch", false));
        // The range is linear, so the default 1000 normalises to 980 / 19980, about 0.049.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{"cutoff", 1}, "Cutoff", juce::NormalisableRange<float> (20.0f, 20000.0f), 1000.0f));
        return std::make_unique<TestParameterHost> (std::move (layout));
    }

    // The id must be in the layout: the lookup returns null for an unknown one and is dereferenced
    // here.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }

    const juce::String getName() const override { return "TestParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};
} // namespace vorda::test
