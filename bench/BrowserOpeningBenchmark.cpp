// Opening the patch browser on a library of 10,000 patch records, as the editor opens it at the
// first-run size of a 1920 x 1080 display (1220 x 756): the browser built over the patch manager,
// laid out at the design size under the editor's scale, shown, its lists brought up to date and
// painted once (`browserOpenToFirstPaint`, aim: under 100 ms), beside the baseline of sorting the
// library's 10,000 names in a plain array with the framework's natural comparison, the least a
// browser listing them must do. And the whole editor over the same library opened to its first full
// paint with the browser hidden (range 0) and shown (range 1) (`editorWithBrowserOpenToFirstPaint`,
// aim: under 300 ms), beside the baseline of the same editor over a library of the factory patches
// only. The "ratio" counters are the cost over the baseline; "cold_open_ms" is the first opening of
// the process (not in the average), which also decodes the pictures and finds the fonts. Times are
// the thread's processor time.
#include "GeneratedLibrary.h"
#include "ThreadCpuClock.h"
#include "browser/QVJuce_UPB_List.h"
#include "browser/VORDA_PatchBrowser.h"
#include "editor/VordaAudioProcessorEditor.h"
#include "patches/PatchTestHost.h"
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"
#include "widgets/MainDisplay.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr int libraryRecords = 10000;
const juce::Rectangle<int> fullHdUserArea (0, 0, 1920, 1080);

// What the message loop would do before the first paint: every list of the component takes its rows.
void flushListUpdates (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* list = dynamic_cast<QVJuce_UPB_List*> (child))
            list->flushPendingUpdate();
        flushListUpdates (*child);
    }
}

// Sorts the library's names in a plain array.
double sortNamesSeconds (const juce::ValueTree& library)
{
    std::vector<juce::String> names;
    names.reserve (static_cast<std::size_t> (library.getNumChildren()));
    for (const auto& record : library)
        names.push_back (record[PatchIds::name].toString());
    std::reverse (names.begin(), names.end());
    const auto start = threadCpuSeconds();
    std::stable_sort (names.begin(), names.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b, false) < 0; });
    benchmark::DoNotOptimize (names.data());
    return threadCpuSeconds() - start;
}

struct BrowserOpeningHost
{
    BrowserOpeningHost()
    {
        vorda::bench::appendGeneratedRecords (manager.getLibrary().getLibrary(), libraryRecords);
        manager.getPatchSortState().setProperty (BrowserIds::sortModeId, 1, nullptr);
        manager.getLibrary().selectPatch (manager.getLibrary().getLibrary().getChild (4321)[PatchIds::name], false);

        const auto size = VordaAudioProcessorEditor::computeFirstRunSize (fullHdUserArea);
        owner.setLookAndFeel (&look);
        owner.setSize (size.x, size.y);
    }

    ~BrowserOpeningHost() { owner.setLookAndFeel (nullptr); }

    // The browser as the editor places it: the design's width and the upper 0.691 of its height,
    // drawn at the window's scale.
    void place (VORDA_PatchBrowser& browser)
    {
        const float scale = static_cast<float> (owner.getWidth()) / VordaAudioProcessorEditor::designWidthValue;
        owner.addChildComponent (browser);
        browser.setBounds (0, 0, static_cast<int> (VordaAudioProcessorEditor::designWidthValue),
                           static_cast<int> (0.691f * VordaAudioProcessorEditor::designHeightValue));
        browser.setTransform (juce::AffineTransform::scale (scale));
        browser.setDisplayTransform (juce::AffineTransform::scale (scale));
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const vorda::test::TemporaryXdgFolders folders;
    vorda::test::PatchTestHost host;
    QVJuce_UniversalPatchManager manager{
        host.state, {}, {}, folders.root.getChildFile ("data.tavrin"), folders.root.getChildFile ("UPB_md_lib.xml")};
    VORDA_UPB_LF look{std::make_unique<VORDA_UPB_StyleSheet>()};
    juce::Component owner;
};

// A browser built, placed, shown and painted once; the time up to that first paint.
double openBrowserToFirstPaint (BrowserOpeningHost& host)
{
    // Every opening is an instance's first: the browser makes its view state anew.
    host.manager.setBrowserViewState (nullptr);
    const auto start = threadCpuSeconds();
    VORDA_PatchBrowser browser (host.manager, std::make_unique<VORDA_UPB_StyleSheet>());
    host.place (browser);
    browser.setVisible (true);
    flushListUpdates (browser);
    juce::Image picture (juce::Image::RGB, host.owner.getWidth(), host.owner.getHeight(), false);
    juce::Graphics g (picture);
    host.owner.paintEntireComponent (g, true);
    benchmark::DoNotOptimize (picture.getPixelAt (10, 10));
    const double seconds = threadCpuSeconds() - start;
    host.owner.removeChildComponent (&browser);
    return seconds;
}

void browserOpenToFirstPaint (benchmark::State& state)
{
    BrowserOpeningHost host;
    // The first opening in a process also decodes the pictures the rows share and finds the fonts.
    const double coldSeconds = openBrowserToFirstPaint (host);
    double openSeconds = 0.0, baselineSeconds = 0.0;

    for (auto _ : state)
    {
        openSeconds += openBrowserToFirstPaint (host);
        baselineSeconds += sortNamesSeconds (host.manager.getLibrary().getLibrary());
    }

    state.counters["open_ms"] = 1000.0 * openSeconds / static_cast<double> (state.iterations());
    state.counters["cold_open_ms"] = 1000.0 * coldSeconds;
    state.counters["baseline_ms"] = 1000.0 * baselineSeconds / static_cast<double> (state.iterations());
    state.counters["ratio"] = openSeconds / std::max (baselineSeconds, 1.0e-12);
}
BENCHMARK (browserOpenToFirstPaint)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (10)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true);

// Two instances side by side: one whose library holds the 10,000 records beside the factory patches
// and one with the factory patches only, the baseline, so the ratio is what the large library adds to opening the
// editor.
struct EditorOverLibrariesHost
{
    EditorOverLibrariesHost()
    {
        for (auto* processor : {large.get(), empty.get()})
        {
            processor->setRateAndBufferSizeDetails (48000.0, 512);
            processor->prepareToPlay (48000.0, 512);
        }
        vorda::bench::appendGeneratedRecords (large->getPatchManager().getLibrary().getLibrary(), libraryRecords);
    }

    const vorda::test::TemporaryXdgFolders folders;
    juce::ScopedJuceInitialiser_GUI framework;
    MainDisplay::ScopedOverride display{fullHdUserArea};
    std::unique_ptr<VordaAudioProcessor> large = std::make_unique<VordaAudioProcessor>();
    std::unique_ptr<VordaAudioProcessor> empty = std::make_unique<VordaAudioProcessor>();
};

// A new editor at the first-run size, as a host opening the window, up to its first full paint.
double openEditorToFirstPaint (VordaAudioProcessor& processor, bool browserShown)
{
    auto& settings = processor.getUserSettings();
    settings.setProperty ("width", 0, nullptr);
    // Closing an editor hides its browser, which the settings remember.
    settings.setProperty ("isBrowserVisible", browserShown, nullptr);

    const auto start = threadCpuSeconds();
    VordaAudioProcessorEditor editor (processor);
    flushListUpdates (editor);
    juce::Image picture (juce::Image::RGB, editor.getWidth(), editor.getHeight(), false);
    juce::Graphics g (picture);
    editor.paintEntireComponent (g, true);
    benchmark::DoNotOptimize (picture.getPixelAt (10, 10));
    return threadCpuSeconds() - start;
}

// The browser hidden (range 0) or shown as the user left it (1).
void editorWithBrowserOpenToFirstPaint (benchmark::State& state)
{
    EditorOverLibrariesHost host;
    const bool browserShown = state.range (0) == 1;
    // The first editor in a process also decodes its pictures and finds its fonts.
    const double coldSeconds = openEditorToFirstPaint (*host.large, browserShown);
    double largeSeconds = 0.0, emptySeconds = 0.0;

    // Turn about which goes first: the first after a closed editor pays for what that one freed.
    bool largeFirst = false;
    for (auto _ : state)
    {
        if (largeFirst)
            largeSeconds += openEditorToFirstPaint (*host.large, browserShown);
        emptySeconds += openEditorToFirstPaint (*host.empty, browserShown);
        if (!largeFirst)
            largeSeconds += openEditorToFirstPaint (*host.large, browserShown);
        largeFirst = !largeFirst;
    }

    state.counters["open_ms"] = 1000.0 * largeSeconds / static_cast<double> (state.iterations());
    state.counters["cold_open_ms"] = 1000.0 * coldSeconds;
    state.counters["baseline_ms"] = 1000.0 * emptySeconds / static_cast<double> (state.iterations());
    state.counters["ratio"] = largeSeconds / std::max (emptySeconds, 1.0e-12);
}
BENCHMARK (editorWithBrowserOpenToFirstPaint)
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (4)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true);
} // namespace
