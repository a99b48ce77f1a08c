// The patch browser's library view over a library of 10,000 patch records: one click in the
// Collection column (every later stage rebuilt, the later columns refilled and the Patch column
// rebuilt, sorted and brought up to date), the same click right after the library changed (the
// filter index taken again), and one keystroke in the search field (the Patch column rebuilt from
// the filtered set). The baseline beside each is sorting the names the Patch column then shows, in a
// plain array with the framework's natural comparison: the least any rebuild must do. The "ratio"
// counters are the cost over that baseline; "click_ms" and "keystroke_ms" the cost itself (the
// browser aims at under 30 ms). Times are the thread's processor time.
#include "GeneratedLibrary.h"
#include "ThreadCpuClock.h"
#include "browser/BrowserIds.h"
#include "browser/QVJuce_UPB_PatchLibrary.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "support/TemporaryXdgFolders.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace
{
struct LibraryHost
{
    explicit LibraryHost (int records)
    {
        auto& library = manager.getLibrary().getLibrary();
        vorda::bench::appendGeneratedRecords (library, records);
        manager.getPatchSortState().setProperty (BrowserIds::sortModeId, 1, nullptr);

        owner.setLookAndFeel (&look);
        owner.setSize (2551, 764);
        panel = std::make_unique<QVJuce_UPB_PatchLibrary> (manager.getDirectoryList(), manager, state, alerts);
        owner.addAndMakeVisible (*panel);
        panel->setBounds (owner.getLocalBounds());
        settle();
    }

    ~LibraryHost()
    {
        panel.reset();
        owner.setLookAndFeel (nullptr);
    }

    // What the message loop would do next: the lists take their new rows.
    void settle()
    {
        for (auto* list : {&panel->collectionList, &panel->categoryList, &panel->typeList, &panel->timbreList,
                           static_cast<QVJuce_UPB_List*> (&panel->patchList)})
            list->flushPendingUpdate();
    }

    void clickCollection (int row)
    {
        panel->collectionList.selectRowAndMark (row, true);
        settle();
    }

    // Sorts the names the Patch column shows, in a plain array.
    double baselineSeconds()
    {
        std::vector<juce::String> names;
        for (const auto& row : panel->patchList.getRowTree())
            names.push_back (row.getType().toString());
        std::reverse (names.begin(), names.end());
        const auto start = threadCpuSeconds();
        std::stable_sort (names.begin(), names.end(),
                          [] (const juce::String& a, const juce::String& b)
                          { return a.compareNatural (b, false) < 0; });
        benchmark::DoNotOptimize (names.data());
        return threadCpuSeconds() - start;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const vorda::test::TemporaryXdgFolders folders;
    vorda::test::PatchTestHost host;
    QVJuce_UniversalPatchManager manager{
        host.state, {}, {}, folders.root.getChildFile ("data.tavrin"), folders.root.getChildFile ("UPB_md_lib.xml")};
    VORDA_UPB_LF look{std::make_unique<VORDA_UPB_StyleSheet>()};
    juce::Component owner;
    AlertManager alerts{&owner};
    std::shared_ptr<juce::ValueTree> state = std::make_shared<juce::ValueTree> (BrowserIds::guiProperties);
    std::unique_ptr<QVJuce_UPB_PatchLibrary> panel;
};

// A click on one collection, then on "ALL": each is one pass over its share of the 10,000 records.
void libraryFilterClickTenThousandRecords (benchmark::State& state)
{
    LibraryHost host (10000);
    double clickSeconds = 0.0, baseline = 0.0;
    int step = 0;

    for (auto _ : state)
    {
        const int row = (step++ % 2 == 0) ? 1 + step % 12 : 0;
        const auto start = threadCpuSeconds();
        host.clickCollection (row);
        clickSeconds += threadCpuSeconds() - start;
        baseline += host.baselineSeconds();
    }

    state.counters["click_ms"] = 1000.0 * clickSeconds / static_cast<double> (state.iterations());
    state.counters["ratio"] = clickSeconds / std::max (baseline, 1.0e-12);
}
BENCHMARK (libraryFilterClickTenThousandRecords)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true);

// The first click after the library changed (a record's category edited, as a save does): the
// filter index takes all 10,000 records again and sorts them once more, then the click runs.
void libraryFilterClickAfterLibraryChange (benchmark::State& state)
{
    LibraryHost host (10000);
    auto& library = host.manager.getLibrary().getLibrary();
    double clickSeconds = 0.0, baseline = 0.0;
    int step = 0;

    for (auto _ : state)
    {
        library.getChild (step % 100).setProperty (PatchIds::category, "Category " + juce::String (step % 10), nullptr);
        const int row = (step++ % 2 == 0) ? 1 + step % 12 : 0;
        const auto start = threadCpuSeconds();
        host.clickCollection (row);
        clickSeconds += threadCpuSeconds() - start;
        baseline += host.baselineSeconds();
    }

    state.counters["click_ms"] = 1000.0 * clickSeconds / static_cast<double> (state.iterations());
    state.counters["ratio"] = clickSeconds / std::max (baseline, 1.0e-12);
}
BENCHMARK (libraryFilterClickAfterLibraryChange)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true);

// One keystroke in the search field with every patch passing the filters: "pa" and "pad" in turn.
void librarySearchKeystrokeTenThousandRecords (benchmark::State& state)
{
    LibraryHost host (10000);
    double keystrokeSeconds = 0.0, baseline = 0.0;
    int step = 0;

    for (auto _ : state)
    {
        host.panel->patchHeader.searchBar.setText (step++ % 2 == 0 ? "pad" : "pa", false);
        const auto start = threadCpuSeconds();
        host.panel->textEditorTextChanged (host.panel->patchHeader.searchBar);
        host.settle();
        keystrokeSeconds += threadCpuSeconds() - start;
        baseline += host.baselineSeconds();
    }

    state.counters["keystroke_ms"] = 1000.0 * keystrokeSeconds / static_cast<double> (state.iterations());
    state.counters["ratio"] = keystrokeSeconds / std::max (baseline, 1.0e-12);
}
BENCHMARK (librarySearchKeystrokeTenThousandRecords)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true);
} // namespace
