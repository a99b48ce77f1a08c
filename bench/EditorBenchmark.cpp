// The editor's costs on the message thread: opening an editor up to its first full paint (at the
// first-run size of a 1920 x 1080 display and at the design size), beside the baseline of filling a
// picture of the same size; and one refresh tick that drains a burst of step and activity entries
// with all eight modules on screen, beside the baseline of only taking the same entries off the
// queues. The "ratio" counter is the cost over its baseline.
#include "editor/VordaAudioProcessorEditor.h"
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"
#include "widgets/MainDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct EditorHost
{
    explicit EditorHost (juce::Rectangle<int> userArea) : display (userArea)
    {
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
    }

    const vorda::test::TemporaryXdgFolders folders;
    juce::ScopedJuceInitialiser_GUI framework;
    MainDisplay::ScopedOverride display;
    std::unique_ptr<VordaAudioProcessor> processor = std::make_unique<VordaAudioProcessor>();
};

// Opening at the first-run size of the display (range 0: 0) or at the design size (1).
void editorOpenToFirstPaint (benchmark::State& state)
{
    EditorHost host (juce::Rectangle<int> (0, 0, 1920, 1080));
    const bool designSize = state.range (0) == 1;
    double editorSeconds = 0.0, baselineSeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        {
            VordaAudioProcessorEditor editor (*host.processor);
            if (designSize)
                editor.setSize (2551, 1580);
            juce::Image picture (juce::Image::RGB, editor.getWidth(), editor.getHeight(), false);
            juce::Graphics g (picture);
            editor.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (picture.getPixelAt (10, 10));
            editorSeconds += secondsSince (start);

            const auto baselineStart = Clock::now();
            juce::Image plain (juce::Image::RGB, editor.getWidth(), editor.getHeight(), false);
            juce::Graphics plainGraphics (plain);
            plainGraphics.fillAll (juce::Colours::grey);
            benchmark::DoNotOptimize (plain.getPixelAt (10, 10));
            baselineSeconds += secondsSince (baselineStart);
        }
        // A new editor every time, as a host opening the window again.
        host.processor->getUserSettings().setProperty ("width", 0, nullptr);
    }

    state.counters["ratio"] = editorSeconds / std::max (baselineSeconds, 1.0e-12);
    state.counters["baseline_ms"] = 1000.0 * baselineSeconds / static_cast<double> (state.iterations());
}
BENCHMARK (editorOpenToFirstPaint)
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true);

// One tick with `burst` step codes and as many activity entries waiting.
void refreshTickWithBurst (benchmark::State& state)
{
    EditorHost host (juce::Rectangle<int> (0, 0, 1920, 1080));
    VordaAudioProcessorEditor editor (*host.processor);
    auto& root = editor.getRootView();
    root.stopTimer();
    auto& processor = *host.processor;
    const int burst = static_cast<int> (state.range (0));
    static std::array<std::int32_t, LockFreeQueue<std::int32_t>::capacity> codes;
    static std::array<ModuleActivityEvent, LockFreeQueue<ModuleActivityEvent>::capacity> activity;

    const auto fill = [&]
    {
        for (int i = 0; i < burst; ++i)
        {
            processor.uiEventQueue.push (i % 3 == 2 ? 9 : 8);
            processor.moduleActivityQueue.push ({i % 8, i % 2 == 0});
        }
    };

    double tickSeconds = 0.0, baselineSeconds = 0.0;
    for (auto _ : state)
    {
        fill();
        auto start = Clock::now();
        root.timerCallback();
        tickSeconds += secondsSince (start);

        fill();
        start = Clock::now();
        benchmark::DoNotOptimize (processor.uiEventQueue.popAll (codes.data()));
        benchmark::DoNotOptimize (processor.moduleActivityQueue.popAll (activity.data()));
        baselineSeconds += secondsSince (start);
    }

    state.counters["tick_ms"] = 1000.0 * tickSeconds / static_cast<double> (state.iterations());
    state.counters["ratio"] = tickSeconds / std::max (baselineSeconds, 1.0e-12);
}
BENCHMARK (refreshTickWithBurst)->Arg (16)->Arg (256)->Unit (benchmark::kMicrosecond)->Iterations (200);
} // namespace
