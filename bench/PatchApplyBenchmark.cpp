// A whole patch applied on the message thread, and the audio block that then takes its changes.
//
// applyWholePatch times the patch manager's load of a captured patch (657 parameters, edit mode
// first and last, the reset of what the patch lacks, the current patch replaced) against the
// floor of any load measured in the same run: every host parameter written once with a host
// notification.
//
// drainingBlockAfterAPatch times the first audio block after a load, which runs the change action
// of every parameter the load queued, against the ordinary block that follows it, four modules
// sounding with the delay and reverb on.
#include "patches/PatchTree.h"
#include "patches/VORDA_PatchManager.h"
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double patchSampleRate = 48000.0;
constexpr int patchBlockSize = 512;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

void setPlain (VordaAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// An instance playing a plain patch, and two captures of it that differ in every module's filter.
struct PatchedProcessor
{
    PatchedProcessor()
    {
        processor->setRateAndBufferSizeDetails (patchSampleRate, patchBlockSize);
        processor->prepareToPlay (patchSampleRate, patchBlockSize);
        setPlain (*processor, "DelayBypass", 1.0f);
        for (int n = 1; n <= 8; ++n)
            setPlain (*processor, "voice" + juce::String (n) + "vco1mix", 0.0f);

        for (auto* patch : {&dark, &bright})
        {
            const float cutoff = patch == &dark ? 0.4f : 0.8f;
            for (int n = 1; n <= 8; ++n)
                setPlain (*processor, "voice" + juce::String (n) + "vcfcutoff", cutoff);

            *patch = createEmptyPatchTree();
            patch->getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, juce::String (cutoff), nullptr);
            patch->getChildWithName (PatchIds::parameterData)
                .copyPropertiesAndChildrenFrom (processor->getPatchManager().captureParameterData(), nullptr);
        }
    }

    void settle()
    {
        for (int i = 0; i < 64; ++i)
            processor->processBlock (buffer, none);
    }

    // The message system first: the manager tells its listeners there, as in the program.
    juce::ScopedJuceInitialiser_GUI framework;
    // The processor reads and writes its data files: never the real user folders.
    const vorda::test::TemporaryXdgFolders folders;
    std::unique_ptr<VordaAudioProcessor> processor = std::make_unique<VordaAudioProcessor>();
    juce::ValueTree dark, bright;
    juce::AudioBuffer<float> buffer{2, patchBlockSize};
    juce::MidiBuffer none;
};

void applyWholePatch (benchmark::State& state)
{
    PatchedProcessor fixture;
    auto& processor = *fixture.processor;
    auto& manager = processor.getPatchManager();

    std::vector<juce::RangedAudioParameter*> parameters;
    for (auto* parameter : processor.getParameters())
        parameters.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));

    double applySeconds = 0.0;
    double floorSeconds = 0.0;
    bool brightNext = false;

    for (auto _ : state)
    {
        // The floor: each parameter written once with its present value, host and listeners told.
        auto start = Clock::now();
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (parameter->getValue());
        floorSeconds += secondsSince (start);
        processor.drainChangedParameters();

        start = Clock::now();
        manager.loadPatch (brightNext ? fixture.bright : fixture.dark);
        const double seconds = secondsSince (start);
        applySeconds += seconds;
        state.SetIterationTime (seconds);
        brightNext = !brightNext;

        processor.drainChangedParameters();
    }

    const auto runs = static_cast<double> (state.iterations());
    state.counters["apply_ms"] = applySeconds * 1.0e3 / runs;
    state.counters["floor_ms"] = floorSeconds * 1.0e3 / runs;
    state.counters["apply_per_floor"] = floorSeconds > 0.0 ? applySeconds / floorSeconds : 0.0;
}

void drainingBlockAfterAPatch (benchmark::State& state)
{
    PatchedProcessor fixture;
    auto& processor = *fixture.processor;
    auto& manager = processor.getPatchManager();

    juce::MidiBuffer chord;
    for (const int note : {48, 55, 60, 64})
        chord.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
    processor.processBlock (fixture.buffer, chord);
    fixture.settle();

    double drainingSeconds = 0.0;
    double ordinarySeconds = 0.0;
    bool brightNext = false;

    for (auto _ : state)
    {
        manager.loadPatch (brightNext ? fixture.bright : fixture.dark);
        brightNext = !brightNext;

        auto start = Clock::now();
        processor.processBlock (fixture.buffer, fixture.none);
        const double draining = secondsSince (start);
        benchmark::DoNotOptimize (fixture.buffer.getReadPointer (0));

        start = Clock::now();
        processor.processBlock (fixture.buffer, fixture.none);
        ordinarySeconds += secondsSince (start);
        benchmark::DoNotOptimize (fixture.buffer.getReadPointer (0));

        drainingSeconds += draining;
        state.SetIterationTime (draining);
    }

    const auto runs = static_cast<double> (state.iterations());
    state.counters["draining_block_us"] = drainingSeconds * 1.0e6 / runs;
    state.counters["ordinary_block_us"] = ordinarySeconds * 1.0e6 / runs;
    state.counters["draining_per_ordinary"] = ordinarySeconds > 0.0 ? drainingSeconds / ordinarySeconds : 0.0;
    state.counters["block_budget_us"] = patchBlockSize / patchSampleRate * 1.0e6;
}
} // namespace

BENCHMARK (applyWholePatch)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (drainingBlockAfterAPatch)->UseManualTime()->Unit (benchmark::kMicrosecond);
