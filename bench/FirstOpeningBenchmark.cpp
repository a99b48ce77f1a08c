// The editor's first opening in a process that has drawn nothing, as a musician meets it the first
// time they open the plug-in's window after starting their host: each iteration starts the child
// program vorda_first_opening_child twice, once opening the editor at its first-run size up to the
// window's first paint and then the patch browser up to its first paint, once opening an empty
// window of the same size the same way, the baseline (the order alternates). Wall time, as the
// musician waits; "first_paint_ms" (aim: under 300 ms on one core) and "browser_ms" (aim: under
// 150 ms) are medians of the iterations, "ratio" and "browser_ratio" those over the empty window's
// median, "cpu" counters the child's processor time. editorFirstOpeningOverTaggedLibrary opens the
// editor the same way over a user folder of 1,600 patches that each bring 128 tags of their own,
// beside the same over 1,600 patches of the usual few tags in the same run: "ratio" and
// "browser_ratio" are the medians over the tagged library over those over the plain one (aim: under
// 3). editorFirstOpeningOverLongTexts opens it over a current patch whose name, author and notes
// are each one word as long as the save form's field takes, beside the same patch of short texts in
// the same run: "ratio" and "browser_ratio" as above (aim: under 3). Needs a display at the first-run size of a 1920 x
// 1080 one: xvfb-run -a -s "-screen 0 1920x1080x24", and taskset -c <core> for one core (the children inherit it).
#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

namespace
{
using Figures = std::map<juce::String, double>;

// The child's printed figures; empty when it failed.
Figures runChild (const juce::String& mode, juce::String& error, const juce::String& library = {})
{
    const auto child =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("vorda_first_opening_child");
    juce::StringArray arguments{child.getFullPathName(), mode};
    if (library.isNotEmpty())
        arguments.add (library);
    juce::ChildProcess process;
    if (!process.start (arguments, juce::ChildProcess::wantStdOut))
    {
        error = "cannot start " + child.getFullPathName();
        return {};
    }
    const auto output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish (60000) || process.getExitCode() != 0)
    {
        error = "the " + mode + " " + library + " child failed (run under xvfb-run): " + output;
        return {};
    }

    Figures figures;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.containsChar (' '))
            figures[line.upToFirstOccurrenceOf (" ", false, false)] =
                line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
    return figures;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

using Runs = std::map<juce::String, std::vector<double>>;

// One kind of child: its mode and the library it opens over.
struct ChildKind
{
    juce::String mode;
    juce::String library;
};

// Runs both children each iteration, the order alternating, and gathers their figures; the
// iteration's time is the measured child's first paint. False (the benchmark skipped with the
// child's error) when one failed.
bool runAlternating (benchmark::State& state, const ChildKind& measured, const ChildKind& baseline, Runs& measuredRuns,
                     Runs& baselineRuns)
{
    bool measuredFirst = true;
    for (auto _ : state)
    {
        juce::String error;
        Figures measuredFigures, baselineFigures;
        if (measuredFirst)
            measuredFigures = runChild (measured.mode, error, measured.library);
        if (error.isEmpty())
            baselineFigures = runChild (baseline.mode, error, baseline.library);
        if (error.isEmpty() && !measuredFirst)
            measuredFigures = runChild (measured.mode, error, measured.library);
        if (error.isNotEmpty())
        {
            state.SkipWithError (error.toRawUTF8());
            return false;
        }
        measuredFirst = !measuredFirst;

        for (const auto& [name, value] : measuredFigures)
            measuredRuns[name].push_back (value);
        for (const auto& [name, value] : baselineFigures)
            baselineRuns[name].push_back (value);
        state.SetIterationTime (measuredFigures["first_paint_ms"] / 1000.0);
    }
    return true;
}

void editorFirstOpening (benchmark::State& state)
{
    Runs editor, empty;
    if (!runAlternating (state, {"editor", {}}, {"empty", {}}, editor, empty))
        return;

    const double emptyPaint = std::max (median (empty["first_paint_ms"]), 1.0e-9);
    state.counters["creation_ms"] = median (editor["creation_ms"]);
    state.counters["first_paint_ms"] = median (editor["first_paint_ms"]);
    state.counters["first_paint_cpu_ms"] = median (editor["first_paint_cpu_ms"]);
    state.counters["browser_ms"] = median (editor["browser_ms"]);
    state.counters["browser_cpu_ms"] = median (editor["browser_cpu_ms"]);
    state.counters["empty_window_ms"] = emptyPaint;
    state.counters["ratio"] = median (editor["first_paint_ms"]) / emptyPaint;
    state.counters["browser_ratio"] = median (editor["browser_ms"]) / emptyPaint;
}
BENCHMARK (editorFirstOpening)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

// The child opens the editor over each library in turn, the order alternating; the figures are the
// medians of the first library's openings over those of the second's.
void compareFirstOpenings (benchmark::State& state, const juce::String& measured, const juce::String& baseline)
{
    Runs measuredRuns, baselineRuns;
    if (!runAlternating (state, {"editor", measured}, {"editor", baseline}, measuredRuns, baselineRuns))
        return;

    const double baselinePaint = std::max (median (baselineRuns["first_paint_ms"]), 1.0e-9);
    const double baselineBrowser = std::max (median (baselineRuns["browser_ms"]), 1.0e-9);
    state.counters["first_paint_ms"] = median (measuredRuns["first_paint_ms"]);
    state.counters["first_paint_cpu_ms"] = median (measuredRuns["first_paint_cpu_ms"]);
    state.counters["browser_ms"] = median (measuredRuns["browser_ms"]);
    state.counters["plain_first_paint_ms"] = baselinePaint;
    state.counters["plain_browser_ms"] = baselineBrowser;
    state.counters["ratio"] = median (measuredRuns["first_paint_ms"]) / baselinePaint;
    state.counters["browser_ratio"] = median (measuredRuns["browser_ms"]) / baselineBrowser;
}

void editorFirstOpeningOverTaggedLibrary (benchmark::State& state)
{
    compareFirstOpenings (state, "tags", "plain");
}
BENCHMARK (editorFirstOpeningOverTaggedLibrary)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

void editorFirstOpeningOverLongTexts (benchmark::State& state)
{
    compareFirstOpenings (state, "longtexts", "plaintexts");
}
BENCHMARK (editorFirstOpeningOverLongTexts)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
