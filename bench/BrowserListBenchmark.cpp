// The patch browser's Patch column with a large library: sorting 10,000 rows in each of the four sort
// orders (beside the baseline of sorting the same names in a plain array with the framework's natural
// comparison),
// and scrolling and painting it (beside the same list holding 100 rows). The "ratio" counters are the
// cost over the baseline; "rows_painted" is how many rows one paint draws, which stays at the visible
// rows whatever the list holds. Times are the thread's processor time, so a machine busy with other
// work gives the same figures.
#include "ThreadCpuClock.h"
#include "browser/BrowserIds.h"
#include "browser/PatchSortOrders.h"
#include "browser/QVJuce_UPB_PatchList.h"
#include "patches/PatchTestHost.h"
#include "support/TemporaryXdgFolders.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>

namespace
{
// The processor time this thread has used: what the work costs, whoever else shares the machine.
struct ThreadClock
{
    using time_point = double;
    static double now() { return threadCpuSeconds(); }
};

double secondsSince (double start)
{
    return ThreadClock::now() - start;
}

// Counts the rows a paint draws.
class CountingPatchList : public QVJuce_UPB_PatchList
{
public:
    using QVJuce_UPB_PatchList::QVJuce_UPB_PatchList;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override
    {
        ++rowsPainted;
        QVJuce_UPB_PatchList::paintListBoxItem (row, g, width, height, rowIsSelected);
    }
    int rowsPainted = 0;
};

struct ListHost
{
    explicit ListHost (int rows)
    {
        owner.setLookAndFeel (&look);
        owner.setSize (400, 800);
        owner.addAndMakeVisible (list);
        list.setBounds (0, 0, 300, 700);

        // Names as a big library has them: words and numbers, mixed case, some favourites and curated
        // (alpha) patches. Every screenful looks alike, whichever list and wherever it is scrolled, so
        // the two lists' paints draw the same amount.
        const char* words[] = {"Warm", "bass", "Pad", "Lead", "Glass", "keys", "Brass", "Sweep", "Choir", "pluck"};
        juce::Random random (42);
        auto& tree = list.getRowTree();
        for (int i = 0; i < rows; ++i)
        {
            const auto name = juce::String (words[random.nextInt (10)]) + " " + words[random.nextInt (10)] + " " +
                              juce::String (i).paddedLeft ('0', 5);
            juce::ValueTree row (name);
            row.setProperty (BrowserIds::path, "/patches/" + name + ".xml", nullptr);
            row.setProperty (BrowserIds::favourite, i % 10 == 3 ? 1 : 0, nullptr);
            if (i % 20 == 7)
                row.setProperty (BrowserIds::alpha, i % 50, nullptr);
            tree.appendChild (row, nullptr);
        }
        list.updateContent();
    }

    ~ListHost() { owner.setLookAndFeel (nullptr); }

    void shuffle (std::mt19937& generator)
    {
        std::vector<juce::ValueTree> order;
        for (const auto& row : list.getRowTree())
            order.push_back (row);
        std::shuffle (order.begin(), order.end(), generator);
        PatchSortOrders::applyOrder (list.getRowTree(), order);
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
    CountingPatchList list{BrowserIds::patchRows, state, BrowserIds::patchListState, manager,
                           manager.getLibrary(),  alerts};
};

// Sort mode 1 A to Z, 2 Z to A, 3 favourites first, 4 alpha patches first, from a shuffled order.
void patchListSortTenThousandRows (benchmark::State& state)
{
    ListHost host (10000);
    const int mode = static_cast<int> (state.range (0));
    std::mt19937 generator (7);
    double sortSeconds = 0.0, baselineSeconds = 0.0;

    for (auto _ : state)
    {
        host.shuffle (generator);
        auto start = ThreadClock::now();
        host.list.setSortMode (mode);
        sortSeconds += secondsSince (start);

        std::vector<juce::String> names;
        for (const auto& row : host.list.getRowTree())
            names.push_back (row.getType().toString());
        std::shuffle (names.begin(), names.end(), generator);
        start = ThreadClock::now();
        std::stable_sort (names.begin(), names.end(),
                          [] (const juce::String& a, const juce::String& b)
                          { return a.compareNatural (b, false) < 0; });
        benchmark::DoNotOptimize (names.data());
        baselineSeconds += secondsSince (start);
    }

    state.counters["sort_ms"] = 1000.0 * sortSeconds / static_cast<double> (state.iterations());
    state.counters["ratio"] = sortSeconds / std::max (baselineSeconds, 1.0e-12);
}
BENCHMARK (patchListSortTenThousandRows)
    ->DenseRange (1, 4)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (10)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true);

// One scroll step and one paint of the column, with 10,000 rows beside the same with 100.
void patchListScrollAndPaint (benchmark::State& state)
{
    ListHost large (10000), small (100);
    juce::Image picture (juce::Image::RGB, 300, 700, true);
    double largeSeconds = 0.0, smallSeconds = 0.0;
    int largeRowsPainted = 0, step = 0;

    const auto scrollAndPaint = [&picture, &step] (ListHost& host)
    {
        const int rows = host.list.getNumRows();
        host.list.getViewport()->setViewPosition (0, ((step * 7) % std::max (1, rows - 20)) * host.list.getRowHeight());
        juce::Graphics g (picture);
        host.list.paintEntireComponent (g, true);
    };

    for (auto _ : state)
    {
        ++step;
        // Whichever paints first in a round pays for warming the caches: the order alternates.
        for (const bool isLarge : {step % 2 == 0, step % 2 != 0})
        {
            auto& host = isLarge ? large : small;
            host.list.rowsPainted = 0;
            const auto start = ThreadClock::now();
            scrollAndPaint (host);
            (isLarge ? largeSeconds : smallSeconds) += secondsSince (start);
            if (isLarge)
                largeRowsPainted += host.list.rowsPainted;
        }
    }

    state.counters["paint_ms"] = 1000.0 * largeSeconds / static_cast<double> (state.iterations());
    state.counters["rows_painted"] = static_cast<double> (largeRowsPainted) / static_cast<double> (state.iterations());
    state.counters["ratio"] = largeSeconds / std::max (smallSeconds, 1.0e-12);
}
BENCHMARK (patchListScrollAndPaint)->Unit (benchmark::kMillisecond)->Iterations (100)->Repetitions (3);
} // namespace
