// The metadata library over 2,000 patch files of the instrument's size (657 parameters each): the
// scan on the browser's worker, the swap of a finished scan into the library on the message thread,
// the library's load at start-up and the look at its folders that follows. Each reports
// milliseconds per run and its ratio to a baseline measured in the same run: reading the same files'
// bytes, deep-copying the same records, decoding the same library file, and loading it. The look
// is measured again over a large collection kept in many folders (20,000 patches in 1,990 folders),
// where its cost is that of listing every folder, not that of the patches.
#include "patches/FolderScheme.h"
#include "patches/PatchTree.h"
#include "patches/QVJuce_UPB_MDL_Manager.h"
#include "support/TemporaryXdgFolders.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
constexpr int numberOfPatches = 2000;
constexpr int parametersPerPatch = 657;

double millisecondsOf (const std::function<void()>& work, int repeats = 3)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < repeats; ++i)
        work();
    return (juce::Time::getMillisecondCounterHiRes() - start) / repeats;
}

// The library's look at its recorded folders, once an iteration: the mean time of one look, and
// whether the last one found them as recorded.
double millisecondsPerFolderLook (benchmark::State& state, QVJuce_UPB_MDL_Manager& library, bool& agrees)
{
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        agrees = library.agreesWithItsFolders();
        total += juce::Time::getMillisecondCounterHiRes() - start;
        benchmark::DoNotOptimize (agrees);
    }
    return total / static_cast<double> (state.iterations());
}

// 2,000 patch files in two folders and the library scanned from them, made once per run.
struct PatchFolders
{
    PatchFolders()
    {
        juce::String parameters;
        for (int i = 0; i < parametersPerPatch; ++i)
            parameters << "    <PARAM id=\"parameter" << i << "\" value=\"" << (i % 100) * 0.01 << "\"/>\r\n";

        factory.createDirectory();
        user.createDirectory();
        for (int i = 0; i < numberOfPatches; ++i)
        {
            const auto name = "Patch " + juce::String (i);
            const auto folder = i % 2 == 0 ? factory : user;
            const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<patch>\r\n  <metadata name=\"" +
                              name + "\" author=\"Tavrin\" collection=\"Bank " + juce::String (i % 20) +
                              "\" notes=\"\" category=\"Basses\" types=\"Bass,Mono,\" timbres=\"Dirty,Warm,\" "
                              "favourite=\"0\" instrument=\"Vorda\"/>\r\n  <parameter_data>\r\n" +
                              parameters + "  </parameter_data>\r\n</patch>\r\n";
            folder.getChildFile (name + ".xml").replaceWithText (text, false, false, nullptr);
        }

        library.setFileWildcard ("*.xml");
        juce::Array<juce::File> workingList;
        scanned = library.buildLibraryFromFolders (nullptr, {factory, user}, workingList, {}).library;
    }

    // Every benchmark in this program runs in temporary user folders.
    vorda::test::TemporaryXdgFolders folders;
    const juce::File factory = folders.root.getChildFile ("Factory");
    const juce::File user = folders.root.getChildFile ("User");
    const juce::File libraryFile = folders.root.getChildFile ("Data/UPB_md_lib.xml");
    QVJuce_UPB_MDL_Manager library{libraryFile, nullptr};
    juce::ValueTree scanned;
};

PatchFolders& patchFolders()
{
    static PatchFolders folders;
    return folders;
}

void scanTwoThousandPatchFiles (benchmark::State& state)
{
    auto& fixture = patchFolders();
    juce::Array<juce::File> workingList;

    const double readingMs = millisecondsOf (
        [&]
        {
            for (const auto& folder : {fixture.factory, fixture.user})
                for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.xml"))
                {
                    juce::MemoryBlock bytes;
                    file.loadFileAsData (bytes);
                    benchmark::DoNotOptimize (bytes.getData());
                }
        });

    double scanMs = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto result =
            fixture.library.buildLibraryFromFolders (nullptr, {fixture.factory, fixture.user}, workingList, {});
        scanMs += juce::Time::getMillisecondCounterHiRes() - start;
        benchmark::DoNotOptimize (result.library.getNumChildren());
    }

    scanMs /= static_cast<double> (state.iterations());
    state.counters["scanMs"] = scanMs;
    state.counters["readingBytesMs"] = readingMs;
    state.counters["ratioToReading"] = scanMs / readingMs;
}
BENCHMARK (scanTwoThousandPatchFiles)->Unit (benchmark::kMillisecond)->Iterations (2);

// What the message thread does when a worker's scan is done: the new records replace the old ones.
void swapScanIntoLibrary (benchmark::State& state)
{
    auto& fixture = patchFolders();
    QVJuce_UPB_MDL_Manager library (fixture.libraryFile, nullptr);
    library.installScanResult ({fixture.scanned.createCopy()});

    const double copyMs = millisecondsOf ([&] { benchmark::DoNotOptimize (fixture.scanned.createCopy()); });

    double swapMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        QVJuce_UPB_MDL_Manager::ScanResult result;
        result.library = fixture.scanned.createCopy();
        state.ResumeTiming();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        library.installScanResult (std::move (result));
        swapMs += juce::Time::getMillisecondCounterHiRes() - start;
    }

    swapMs /= static_cast<double> (state.iterations());
    state.counters["swapMs"] = swapMs;
    state.counters["deepCopyMs"] = copyMs;
    state.counters["ratioToDeepCopy"] = swapMs / copyMs;
}
BENCHMARK (swapScanIntoLibrary)->Unit (benchmark::kMillisecond)->Iterations (20);

// Start-up: the library file read, every record's file checked, the records put in place.
void loadTwoThousandRecordLibrary (benchmark::State& state)
{
    auto& fixture = patchFolders();
    saveCompressedTree (fixture.scanned, fixture.libraryFile);
    QVJuce_UPB_MDL_Manager library (fixture.libraryFile, nullptr);

    const double decodeMs =
        millisecondsOf ([&] { benchmark::DoNotOptimize (loadCompressedTree (fixture.libraryFile).getNumChildren()); });

    double loadMs = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const bool loaded = library.loadLibrary();
        loadMs += juce::Time::getMillisecondCounterHiRes() - start;
        benchmark::DoNotOptimize (loaded);
    }

    loadMs /= static_cast<double> (state.iterations());
    state.counters["loadMs"] = loadMs;
    state.counters["decodeFileMs"] = decodeMs;
    state.counters["ratioToDecoding"] = loadMs / decodeMs;
    state.counters["records"] = library.getLibrary().getNumChildren();
}
BENCHMARK (loadTwoThousandRecordLibrary)->Unit (benchmark::kMillisecond)->Iterations (10);

// Start-up's look at the folders the library file records (each listed and its entries summed, no
// patch file opened), beside the load it follows: what a start that rescans nothing adds.
void checkTheFoldersOfATwoThousandRecordLibrary (benchmark::State& state)
{
    auto& fixture = patchFolders();
    saveCompressedTree (fixture.scanned, fixture.libraryFile);
    QVJuce_UPB_MDL_Manager library (fixture.libraryFile, nullptr);
    library.setListedFolders ({fixture.factory, fixture.user});

    const double loadMs = millisecondsOf ([&] { benchmark::DoNotOptimize (library.loadLibrary()); });

    bool agrees = false;
    const double checkMs = millisecondsPerFolderLook (state, library, agrees);
    state.counters["checkMs"] = checkMs;
    state.counters["loadMs"] = loadMs;
    state.counters["ratioToLoading"] = checkMs / loadMs;
    state.counters["agrees"] = agrees ? 1 : 0;
}
BENCHMARK (checkTheFoldersOfATwoThousandRecordLibrary)->Unit (benchmark::kMillisecond)->Iterations (20);

// 20,000 small patch files in 1,990 folders below one listed folder (199 folders of nine folders
// each, ten or eleven patches in each of them), and the library scanned from them, made once per
// run. What the look costs depends on the folders it lists and the entries in them, not on what
// the files hold, so the files are small: the fixture is made in seconds.
struct ManyFolders
{
    static constexpr int outerFolders = 199, innerFoldersEach = 9, patches = 20000;

    ManyFolders()
    {
        juce::Array<juce::File> leaves;
        for (int outer = 0; outer < outerFolders; ++outer)
        {
            const auto folder = user.getChildFile ("Set " + juce::String (outer));
            leaves.add (folder);
            for (int inner = 0; inner < innerFoldersEach; ++inner)
                leaves.add (folder.getChildFile ("Part " + juce::String (inner)));
        }
        for (const auto& folder : leaves)
            folder.createDirectory();

        for (int i = 0; i < patches; ++i)
        {
            const auto name = "Patch " + juce::String (i);
            const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<patch>\r\n  <metadata name=\"" +
                              name + "\" author=\"Tavrin\" collection=\"Bank " + juce::String (i % 20) +
                              "\" notes=\"\" category=\"Basses\" types=\"Bass,Mono,\" timbres=\"Dirty,Warm,\" "
                              "favourite=\"0\" instrument=\"Vorda\"/>\r\n  <parameter_data>\r\n"
                              "    <PARAM id=\"parameter0\" value=\"0.5\"/>\r\n  </parameter_data>\r\n</patch>\r\n";
            leaves[i % leaves.size()].getChildFile (name + ".xml").replaceWithText (text, false, false, nullptr);
        }

        QVJuce_UPB_MDL_Manager scanner{libraryFile, nullptr};
        scanner.setFileWildcard ("*.xml");
        juce::Array<juce::File> workingList;
        scanned = scanner.buildLibraryFromFolders (nullptr, {user}, workingList, {}).library;
        saveCompressedTree (scanned, libraryFile);
    }

    vorda::test::TemporaryXdgFolders folders;
    const juce::File user = folders.root.getChildFile ("User");
    const juce::File libraryFile = folders.root.getChildFile ("Data/UPB_md_lib.xml");
    juce::ValueTree scanned;
};

// A plain start over that collection: the library file read (its records and its record of the
// folders), then the look that decides whether a rescan is needed, which lists every one of the
// 1,991 folders (the listed one and the 1,990 below it) and sums their entries. Reported beside
// the decoding of the library file and the whole load it follows, in the same run.
void checkTheFoldersOfTwentyThousandPatchesInNineteenHundredNinetyFolders (benchmark::State& state)
{
    static ManyFolders fixture;
    QVJuce_UPB_MDL_Manager library (fixture.libraryFile, nullptr);
    library.setListedFolders ({fixture.user});

    const double decodeMs =
        millisecondsOf ([&] { benchmark::DoNotOptimize (loadCompressedTree (fixture.libraryFile).getNumChildren()); });
    const double loadMs = millisecondsOf ([&] { benchmark::DoNotOptimize (library.loadLibrary()); });

    bool agrees = false;
    const double checkMs = millisecondsPerFolderLook (state, library, agrees);
    state.counters["checkMs"] = checkMs;
    state.counters["decodeFileMs"] = decodeMs;
    state.counters["loadMs"] = loadMs;
    state.counters["ratioToDecoding"] = checkMs / decodeMs;
    state.counters["ratioToLoading"] = checkMs / loadMs;
    state.counters["agrees"] = agrees ? 1 : 0;
    state.counters["records"] = library.getLibrary().getNumChildren();
    // The listed folder and every folder below it: what the look lists.
    state.counters["folders"] = 1 + fixture.user.findChildFiles (juce::File::findDirectories, true).size();
}
BENCHMARK (checkTheFoldersOfTwentyThousandPatchesInNineteenHundredNinetyFolders)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (10);
} // namespace
