// What the patch tests need: a small processor with a parameter state and an undo manager (the
// patch manager applies and captures through it), patch files written the way other programs and
// older versions leave them, and a message loop to pump. The test thread is the message thread.
#pragma once

#include "patches/BackgroundTask.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vorda::test
{
class PatchTestHost final : public juce::AudioProcessor
{
    // The parameter state runs a timer, which needs the message system: made before the state.
    juce::ScopedJuceInitialiser_GUI framework;

public:
    PatchTestHost() : state (*this, &undoManager, "savedParams", createLayout()) {}

    // "level" 0..10 (default 5), "mode" 0..7 (default 3), "switch" (default off).
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"level", 1}, "Level",
                                                                 juce::NormalisableRange<float> (0.0f, 10.0f), 5.0f));
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"mode", 1}, "Mode", 0, 7, 3));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"switch", 1}, "Switch", false));
        return layout;
    }

    float normalised (const juce::String& id) { return state.getParameter (id)->getValue(); }

    const juce::String getName() const override { return "PatchTestHost"; }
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

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;
};

// A task whose exit request the test raises, here after a given number of files.
class CountingTask : public BackgroundTask
{
public:
    explicit CountingTask (int filesBeforeStop = -1) : stopAfter (filesBeforeStop) {}

    bool isExitRequested() const override
    {
        return stopAfter >= 0 && asked.fetch_add (1, std::memory_order_relaxed) >= stopAfter;
    }

    const int stopAfter;
    mutable std::atomic<int> asked{0};
};

// The text of a patch file as the instrument writes it, with the metadata given as attribute text
// (`name="A" collection="C" ...`) and the parameter data as element text.
inline juce::String patchText (const juce::String& metadataAttributes, const juce::String& parameterElements = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<patch>\n  <metadata " + metadataAttributes +
           "/>\n  <parameter_data>" + parameterElements + "</parameter_data>\n</patch>\n";
}

// Every standard property, with the name and collection given.
inline juce::String standardMetadata (const juce::String& name, const juce::String& collection = "Factory",
                                      const juce::String& types = "Bass,", const juce::String& timbres = "Warm,")
{
    return "name=\"" + name + "\" author=\"Tavrin\" collection=\"" + collection +
           "\" notes=\"\" category=\"Basses\" types=\"" + types + "\" timbres=\"" + timbres +
           "\" favourite=\"0\" instrument=\"Vorda\"";
}

inline juce::File writeTextFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, "\n");
    return file;
}

inline juce::File writePatch (const juce::File& folder, const juce::String& fileName, const juce::String& patchName,
                              const juce::String& parameters = {})
{
    return writeTextFile (folder.getChildFile (fileName), patchText (standardMetadata (patchName), parameters));
}

// Pumps the message loop in short slices until `done` holds. The budget (slices of 5 ms on an idle
// machine) only ends a wait whose event never comes; on a loaded machine it stretches to at least
// `capMilliseconds`, two minutes unless the caller's own wait is shorter.
template <typename Predicate>
bool pumpMessagesUntil (Predicate done, int slices = 400, juce::uint32 capMilliseconds = 120000)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + capMilliseconds;
    for (int i = 0; !done() && (i < slices || juce::Time::getMillisecondCounter() < giveUp); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

inline void pumpMessages (int slices = 4)
{
    for (int i = 0; i < slices; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
} // namespace vorda::test
