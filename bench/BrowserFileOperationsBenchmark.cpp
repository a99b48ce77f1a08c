// The patch browser's long file jobs on patch files of the instrument's size (657 parameters each):
// the rescan of 10,000 files on the refresh task's worker behind its progress alert, the rename of a
// 500-patch collection, the import of a 500-patch collection file, and a collection's export and
// import at the export's bound beside a small one. Each reports milliseconds per
// run and a ratio to a baseline measured in the same run on the same files: reading their bytes
// (rescan), copying them (rename), decoding the collection file (import). The rescan also reports
// how many different progress values the alert showed while it ran. A last one imports a file of
// thousands of small patches that all have one name, against the same file with a name each: the
// free " (n)" names must cost no more than distinct names do.
#include "ThreadCpuClock.h"
#include "browser/CollectionFiles.h"
#include "browser/CollectionRename.h"
#include "browser/LibraryRescan.h"
#include "patches/FolderScheme.h"
#include "patches/LegacyPresetConversion.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "support/TemporaryXdgFolders.h"
#include "widgets/QVJuce_UPB_Alert.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <set>

namespace
{
constexpr int parametersPerPatch = 657;

// The processor time of every thread of the program, in milliseconds.
double processorMilliseconds()
{
    return 1000.0 * static_cast<double> (std::clock()) / CLOCKS_PER_SEC;
}

double millisecondsFor (const std::function<void()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

juce::String parameterText()
{
    juce::String parameters;
    for (int i = 0; i < parametersPerPatch; ++i)
        parameters << "    <PARAM id=\"parameter" << i << "\" value=\"" << (i % 100) * 0.01 << "\"/>\r\n";
    return parameters;
}

void writePatches (const juce::File& folder, int count, const juce::String& prefix, const juce::String& collection)
{
    folder.createDirectory();
    const auto parameters = parameterText();
    for (int i = 0; i < count; ++i)
    {
        const auto name = prefix + juce::String (i);
        folder.getChildFile (name + ".xml")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<patch>\r\n  <metadata name=\"" +
                                  name + "\" author=\"Tavrin\" collection=\"" + collection +
                                  "\" notes=\"\" category=\"Basses\" types=\"Bass,Mono,\" timbres=\"Dirty,Warm,\" "
                                  "favourite=\"0\" instrument=\"Vorda\"/>\r\n  <parameter_data>\r\n" +
                                  parameters + "  </parameter_data>\r\n</patch>\r\n",
                              false, false, nullptr);
    }
}

// A patch manager over a factory and a user folder, on the tests' small processor: the jobs need its
// library and folder list only.
struct ManagerRig
{
    vorda::test::TemporaryXdgFolders folders;
    const juce::File factory = folders.root.getChildFile ("Factory");
    const juce::File user = folders.root.getChildFile ("User");
    vorda::test::PatchTestHost host;

    std::unique_ptr<QVJuce_UniversalPatchManager> makeManager()
    {
        return std::make_unique<QVJuce_UniversalPatchManager> (
            host.state, juce::Array<juce::File>{factory, user}, juce::Array<juce::File>{factory, user},
            folders.root.getChildFile ("Data/data.tavrin"), folders.root.getChildFile ("Data/UPB_md_lib.xml"));
    }
};

class Owner : public juce::Component
{
public:
    Owner() { setSize (800, 500); }
    ~Owner() override { alerts.clear(); }
    AlertManager alerts{this};
};

void BM_RescanOfTenThousandPatchFiles (benchmark::State& state)
{
    ManagerRig rig;
    writePatches (rig.factory, 5000, "Factory ", "Bank");
    writePatches (rig.user, 5000, "User ", "Mine");
    auto manager = rig.makeManager();
    // The instrument's own test for legacy files, which the scan asks of every file.
    manager->setAcceptFunction (isAcceptablePresetFile);
    manager->getLibrary().setScanThreadCount (static_cast<int> (state.range (0)));
    Owner owner;
    LibraryRescan rescan (*manager, owner.alerts);
    rescan.presentReport = [] (const ScanReportEntry&, std::function<void (int)>) {};

    double rescanMs = 0.0, baselineMs = 0.0, rescanProcessorMs = 0.0;
    std::set<int> progressShown;
    int runs = 0;
    for (auto _ : state)
    {
        const auto processorBefore = processorMilliseconds();
        rescanMs += millisecondsFor (
            [&]
            {
                rescan.startRescan();
                while (rescan.refreshTask.isThreadRunning() || rescan.refreshTask.isTimerRunning())
                {
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                    if (auto* alert = rescan.refreshTask.getAlert();
                        alert != nullptr && alert->getProgressBar() != nullptr)
                        progressShown.insert (static_cast<int> (rescan.refreshTask.getProgress() * 100.0));
                }
            });
        rescanProcessorMs += processorMilliseconds() - processorBefore;
        baselineMs += millisecondsFor (
            [&]
            {
                for (const auto& folder : {rig.factory, rig.user})
                    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.xml"))
                    {
                        juce::MemoryBlock bytes;
                        entry.getFile().loadFileAsData (bytes);
                        benchmark::DoNotOptimize (bytes.getSize());
                    }
            });
        ++runs;
    }
    state.counters["records"] = manager->getLibrary().getLibrary().getNumChildren();
    state.counters["rescan_ms"] = rescanMs / runs;
    state.counters["rescan_processor_ms"] = rescanProcessorMs / runs;
    state.counters["read_bytes_ms"] = baselineMs / runs;
    state.counters["ratio_to_reading"] = rescanMs / baselineMs;
    state.counters["progress_values_shown"] = static_cast<double> (progressShown.size());
}
// The argument is the number of threads the scan reads files on (4, the library's own choice on
// this machine, and 1 for the scan on the worker alone).
BENCHMARK (BM_RescanOfTenThousandPatchFiles)
    ->ArgName ("threads")
    ->Arg (4)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2);

void BM_RenameOfA500PatchCollection (benchmark::State& state)
{
    ManagerRig rig;
    writePatches (rig.user, 500, "Pad ", "Pads");
    auto manager = rig.makeManager();
    const auto copies = rig.folders.root.getChildFile ("Copies");

    double renameMs = 0.0, baselineMs = 0.0;
    int runs = 0;
    bool even = true;
    for (auto _ : state)
    {
        const juce::String from = even ? "Pads" : "Soft Pads", to = even ? "Soft Pads" : "Pads";
        even = !even;
        renameMs += millisecondsFor (
            [&]
            {
                CollectionRenamePlan plan;
                planCollectionRename (manager->getLibrary(), from, to, plan);
                rewriteCollectionFiles (plan, nullptr);
                applyCollectionRename (plan, manager->getLibrary());
            });
        baselineMs += millisecondsFor (
            [&]
            {
                copies.createDirectory();
                for (const auto& entry : juce::RangedDirectoryIterator (rig.user, false, "*.xml"))
                    entry.getFile().copyFileTo (copies.getChildFile (entry.getFile().getFileName()));
            });
        ++runs;
    }
    state.counters["rename_ms"] = renameMs / runs;
    state.counters["copy_files_ms"] = baselineMs / runs;
    state.counters["ratio_to_copying"] = renameMs / baselineMs;
}
BENCHMARK (BM_RenameOfA500PatchCollection)->Unit (benchmark::kMillisecond)->Iterations (4);

void BM_ImportOfA500PatchCollectionFile (benchmark::State& state)
{
    ManagerRig rig;
    const auto source = rig.folders.root.getChildFile ("Source");
    writePatches (source, 500, "Imported ", "Imports");
    rig.user.createDirectory();
    auto manager = rig.makeManager();
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*.xml"))
        files.add (entry.getFile());
    const auto collectionFile = rig.folders.root.getChildFile ("Imports.tvrdCol");
    writeCollectionFile (files, collectionFile);

    double importMs = 0.0, baselineMs = 0.0;
    int runs = 0, imported = 0;
    for (auto _ : state)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (rig.user, false, "*"))
            entry.getFile().deleteFile();
        importMs += millisecondsFor (
            [&] { imported = importCollectionFile (collectionFile, manager->getLibrary(), rig.user).imported; });
        baselineMs += millisecondsFor (
            [&] {
                benchmark::DoNotOptimize (
                    loadCompressedTreeByChildren (collectionFile, collectionFileBounds()).getNumChildren());
            });
        ++runs;
    }
    state.counters["imported"] = imported;
    state.counters["import_ms"] = importMs / runs;
    state.counters["decode_file_ms"] = baselineMs / runs;
    state.counters["ratio_to_decoding"] = importMs / baselineMs;
}
BENCHMARK (BM_ImportOfA500PatchCollectionFile)->Unit (benchmark::kMillisecond)->Iterations (4);

// A collection file of `count` small patches (metadata and three parameters), named `name` or,
// when empty, "Patch 0", "Patch 1", ...
juce::File writeSmallPatchCollection (const juce::File& file, int count, const juce::String& name)
{
    juce::ValueTree tree (CollectionFileIds::collection);
    tree.setProperty (CollectionFileIds::name, "Many", nullptr);
    tree.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);
    for (int i = 0; i < count; ++i)
        tree.appendChild (juce::ValueTree::fromXml (
                              "<patch><metadata name=\"" + (name.isNotEmpty() ? name : "Patch " + juce::String (i)) +
                              "\" author=\"\" collection=\"Many\" notes=\"\" category=\"\" types=\"\" timbres=\"\" "
                              "favourite=\"0\" instrument=\"Vorda\"/><parameter_data><PARAM id=\"a\" value=\"0.5\"/>"
                              "<PARAM id=\"b\" value=\"0.25\"/><PARAM id=\"c\" value=\"1\"/></parameter_data></patch>"),
                          nullptr);
    saveCompressedTree (tree, file);
    return file;
}

void BM_ImportOfSameNamedPatches (benchmark::State& state)
{
    const auto count = static_cast<int> (state.range (0));
    ManagerRig rig;
    rig.user.createDirectory();
    auto manager = rig.makeManager();
    const auto sameNamed = writeSmallPatchCollection (rig.folders.root.getChildFile ("Same.tvrdCol"), count, "Same");
    const auto named = writeSmallPatchCollection (rig.folders.root.getChildFile ("Named.tvrdCol"), count, {});

    // Wall time, and the message thread's own processor time, which other programs' turns on a
    // shared machine do not count.
    struct Run
    {
        double wallMs = 0.0, processorMs = 0.0;
        int imported = 0;
    };
    const auto importInto = [&] (const juce::File& file)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (rig.user, false, "*"))
            entry.getFile().deleteFile();
        Run run;
        const auto processorBefore = threadCpuSeconds();
        run.wallMs = millisecondsFor (
            [&] { run.imported = importCollectionFile (file, manager->getLibrary(), rig.user).imported; });
        run.processorMs = 1000.0 * (threadCpuSeconds() - processorBefore);
        return run;
    };

    Run same, distinct;
    int runs = 0;
    for (auto _ : state)
    {
        const auto sameRun = importInto (sameNamed), distinctRun = importInto (named);
        same.wallMs += sameRun.wallMs;
        same.processorMs += sameRun.processorMs;
        same.imported = sameRun.imported;
        distinct.wallMs += distinctRun.wallMs;
        distinct.processorMs += distinctRun.processorMs;
        ++runs;
    }
    state.counters["imported"] = same.imported;
    state.counters["same_name_import_ms"] = same.wallMs / runs;
    state.counters["distinct_names_import_ms"] = distinct.wallMs / runs;
    state.counters["same_name_processor_ms"] = same.processorMs / runs;
    state.counters["distinct_names_processor_ms"] = distinct.processorMs / runs;
    state.counters["processor_ratio_to_distinct_names"] = same.processorMs / distinct.processorMs;
}
// An import of 6,000 writes them all (one import takes up to largestImportedPatchCount).
BENCHMARK (BM_ImportOfSameNamedPatches)
    ->ArgName ("patches")
    ->Arg (1000)
    ->Arg (6000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (2);

// A collection's export (the export task's job: the patch files read and written into the
// collection file a patch at a time) and its import into an empty user folder (the import task's
// job: the file checked whole, then each patch written, read back and synced to the disk), at the
// export's bound of 20,000 ordinary patches beside 200 in the same run: milliseconds per patch and
// the ratio of each at the bound to the small one. The work per patch should not grow with the
// collection. One iteration (the bound's import alone takes minutes on a busy disk).
void BM_CollectionExportAndImportPerPatch (benchmark::State& state)
{
    ManagerRig rig;
    rig.user.createDirectory();
    auto manager = rig.makeManager();
    struct Size
    {
        int patches;
        juce::Array<juce::File> files;
        juce::File collection;
        double exportMs = 0.0, importMs = 0.0;
        int imported = 0;
    };
    Size sizes[] = {{200, {}, {}}, {largestExportedPatchCount, {}, {}}};
    for (auto& size : sizes)
    {
        const auto source = rig.folders.root.getChildFile ("Source " + juce::String (size.patches));
        writePatches (source, size.patches, "Patch " + juce::String (size.patches) + " ", "Collection");
        for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*.xml"))
            size.files.add (entry.getFile());
        size.collection = rig.folders.root.getChildFile ("Collection " + juce::String (size.patches) + ".tvrdCol");
    }

    int runs = 0;
    for (auto _ : state)
    {
        for (auto& size : sizes)
        {
            rig.user.deleteRecursively();
            rig.user.createDirectory();
            size.exportMs += millisecondsFor ([&] { writeCollectionFile (size.files, size.collection); });
            size.importMs += millisecondsFor (
                [&]
                { size.imported = importCollectionFile (size.collection, manager->getLibrary(), rig.user).imported; });
        }
        ++runs;
    }

    const auto perPatch = [runs] (double ms, int patches) { return ms / runs / patches; };
    const auto& small = sizes[0];
    const auto& bound = sizes[1];
    state.counters["imported_at_bound"] = bound.imported;
    state.counters["export_ms_per_patch_small"] = perPatch (small.exportMs, small.patches);
    state.counters["export_ms_per_patch_bound"] = perPatch (bound.exportMs, bound.patches);
    state.counters["import_ms_per_patch_small"] = perPatch (small.importMs, small.patches);
    state.counters["import_ms_per_patch_bound"] = perPatch (bound.importMs, bound.patches);
    state.counters["export_ratio_bound_to_small"] =
        perPatch (bound.exportMs, bound.patches) / perPatch (small.exportMs, small.patches);
    state.counters["import_ratio_bound_to_small"] =
        perPatch (bound.importMs, bound.patches) / perPatch (small.importMs, small.patches);
}
BENCHMARK (BM_CollectionExportAndImportPerPatch)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
