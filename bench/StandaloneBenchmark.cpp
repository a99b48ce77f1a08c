// The standalone program's start, up to the first paint of its editor: the plug-in holder (the
// processor, the device manager looking for ALSA and JACK devices, the stored state), the main
// window and the editor in it, measured until the window system has painted the editor once;
// beside the baseline of opening the same editor for an existing processor in a plain window. The
// "seconds" counter is the program's figure (goal: under 1 s), "ratio" the cost over the baseline.
// Needs a display: run it under xvfb-run.
#include "editor/VordaAudioProcessorEditor.h"
#include "program/PluginStandalone.h"
#include "program/StandaloneFilterWindow.h"
#include "support/TemporaryXdgFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <dlfcn.h>

namespace
{
using Clock = std::chrono::steady_clock;

// A one-pixel child of the editor: the editor's first paint paints it too.
struct PaintProbe : juce::Component
{
    void paint (juce::Graphics&) override { painted = true; }
    bool painted = false;
};

double secondsUntilPainted (juce::Component& editor, Clock::time_point start)
{
    PaintProbe probe;
    probe.setBounds (0, 0, 1, 1);
    probe.setInterceptsMouseClicks (false, false);
    editor.addAndMakeVisible (probe);
    for (int turn = 0; turn < 2000 && !probe.painted; ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
    editor.removeChildComponent (&probe);
    return seconds;
}

juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

void standaloneStartToFirstPaint (benchmark::State& state)
{
    const vorda::test::TemporaryXdgFolders folders;
    juce::ScopedJuceInitialiser_GUI framework;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display: run under xvfb-run");
        return;
    }
    // The virtual display lacks some window-manager atoms the framework sets; as in the tests, those
    // refusals are no reason to end the program.
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
    juce::JUCEApplicationBase::createInstance = noApplication;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::PropertiesFile settings (tavrin::PluginStandalone::settingsOptions());

    double programSeconds = 0.0, baselineSeconds = 0.0;
    for (auto _ : state)
    {
        {
            const auto start = Clock::now();
            tavrin::StandaloneFilterWindow window ("Vorda", juce::Colours::black, &settings, false);
            window.setVisible (true);
            programSeconds += secondsUntilPainted (*window.getEditor(), start);
        }
        {
            auto processor = std::make_unique<VordaAudioProcessor>();
            juce::DocumentWindow plain ("baseline", juce::Colours::black, 0);
            const auto start = Clock::now();
            auto* editor = new VordaAudioProcessorEditor (*processor);
            plain.setContentOwned (editor, true);
            plain.setVisible (true);
            baselineSeconds += secondsUntilPainted (*editor, start);
            plain.clearContentComponent();
        }
    }

    const auto runs = static_cast<double> (state.iterations());
    state.counters["seconds"] = programSeconds / runs;
    state.counters["baseline_seconds"] = baselineSeconds / runs;
    state.counters["ratio"] = programSeconds / std::max (baselineSeconds, 1.0e-9);
}
BENCHMARK (standaloneStartToFirstPaint)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
