// Every reader of a data file at its size cap, on the worst shapes a crafted file can take, beside a
// plain file of the same reader and size timed in the same run: the global data file and the quick
// slot and controller mapping files at 4 MB, the metadata library at 64 MB. Each reports both
// times in milliseconds and their ratio; a reader linear in its input keeps the ratio near one
// whatever the shape (or below, for a shape it refuses early).
#include "SideBySide.h"

#include "patches/BinaryTreeWriter.h"
#include "patches/FolderScheme.h"
#include "patches/GlobalDataFile.h"
#include "patches/QVJuce_UPB_MDL_Manager.h"
#include "patches/QuickSlots.h"
#include "support/TemporaryXdgFolders.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
using vorda::test::BinaryTreeWriter;
constexpr int dataCap = static_cast<int> (largestDataFileBytes);
// The size the library file's reader took whole before it read a record at a time.
constexpr int libraryCap = 64 * 1024 * 1024;

// Every benchmark in this program runs in temporary user folders.
vorda::test::TemporaryXdgFolders& userFolders()
{
    static vorda::test::TemporaryXdgFolders folders;
    return folders;
}

juce::File fileNamed (const juce::String& name)
{
    return userFolders().root.getChildFile (name);
}

void writeCompressed (const juce::MemoryBlock& tree, const juce::File& file)
{
    BinaryTreeWriter::writeBytesTo (BinaryTreeWriter::compress (tree.getData(), tree.getSize()), file);
}

// Times the plain file's read and the crafted one's in alternation.
void againstPlain (benchmark::State& state, const std::function<void()>& plain, const std::function<void()>& crafted)
{
    const auto seconds = vorda::bench::timeAlternately (state, plain, crafted);
    const auto runs = static_cast<double> (state.iterations());
    state.counters["plainMs"] = seconds.first * 1000.0 / runs;
    state.counters["craftedMs"] = seconds.second * 1000.0 / runs;
    state.counters["ratio"] = seconds.first > 0.0 ? seconds.second / seconds.first : 0.0;
}

//==============================================================================
// The global data file at 4 MB: the plain file holds our trees and one long setting.
juce::MemoryBlock dataFileOf (const std::function<void (BinaryTreeWriter&)>& inside, int children)
{
    BinaryTreeWriter writer (static_cast<size_t> (dataCap));
    writer.tree ("props", 0).children (children);
    inside (writer);
    return writer.block();
}

juce::MemoryBlock plainDataFile()
{
    return dataFileOf (
        [] (BinaryTreeWriter& w)
        {
            w.tree ("user", 2)
                .property ("width", 900)
                .property ("notes", juce::String::repeatedString ("x", dataCap - 64));
            w.children (0);
        },
        1);
}

void readGlobalDataFile (benchmark::State& state, const juce::MemoryBlock& crafted)
{
    const auto plainFile = fileNamed ("plain.tavrin"), craftedFile = fileNamed ("crafted.tavrin");
    writeCompressed (plainDataFile(), plainFile);
    writeCompressed (crafted, craftedFile);
    againstPlain (
        state, [&] { benchmark::DoNotOptimize (loadPresetDirectoryList (GlobalDataFile::read (plainFile)).size()); },
        [&] { benchmark::DoNotOptimize (loadPresetDirectoryList (GlobalDataFile::read (craftedFile)).size()); });
}

juce::MemoryBlock dataFileOfSlots (const juce::MemoryBlock& slot)
{
    const int slots = (dataCap - 64) / static_cast<int> (slot.getSize());
    return dataFileOf (
        [&] (BinaryTreeWriter& w)
        {
            w.tree ("UPB_Props", 0).children (1).tree ("ProgChangeSlots", 0).children (slots);
            w.repeat (slot, slots);
        },
        1);
}

// 100,000 slots of a slot's size: read, and the first 128 kept.
void dataFileOfSlotSizedSlots (benchmark::State& state)
{
    readGlobalDataFile (state, dataFileOfSlots (BinaryTreeWriter()
                                                    .tree ("S", 2)
                                                    .property ("assigned_patch", "Empty")
                                                    .property ("path", "")
                                                    .children (0)
                                                    .block()));
}
BENCHMARK (dataFileOfSlotSizedSlots)->Unit (benchmark::kMillisecond)->Iterations (5);

// A million empty slots: refused by their count before the reader makes any.
void dataFileOfAMillionEmptySlots (benchmark::State& state)
{
    readGlobalDataFile (state, dataFileOfSlots (BinaryTreeWriter().leaf ("S").block()));
}
BENCHMARK (dataFileOfAMillionEmptySlots)->Unit (benchmark::kMillisecond)->Iterations (5);

void dataFileOfThousandsOfFolders (benchmark::State& state)
{
    constexpr int folders = 3000;
    readGlobalDataFile (state, dataFileOf (
                                   [] (BinaryTreeWriter& w)
                                   {
                                       w.tree ("UPB_Props", 0).children (1).tree ("GlobalDirectoryList", folders);
                                       const auto path =
                                           "/" + juce::String::repeatedString ("f", dataCap / folders - 32);
                                       for (int i = 0; i < folders; ++i)
                                           w.property ("Dir" + juce::String (i), path);
                                       w.children (0);
                                   },
                                   1));
}
BENCHMARK (dataFileOfThousandsOfFolders)->Unit (benchmark::kMillisecond)->Iterations (5);

void dataFileOfDistinctNames (benchmark::State& state)
{
    const int names = (dataCap - 64) / 11;
    readGlobalDataFile (state, dataFileOf (
                                   [names] (BinaryTreeWriter& w)
                                   {
                                       for (int i = names; --i >= 0;)
                                           w.leaf ("n" + juce::String (i).paddedLeft ('0', 7));
                                   },
                                   names));
}
BENCHMARK (dataFileOfDistinctNames)->Unit (benchmark::kMillisecond)->Iterations (5);

void dataFileOfTreesEachJustWithinTheLookups (benchmark::State& state)
{
    constexpr int propertiesEach = 11585;
    BinaryTreeWriter tree;
    tree.tree ("t", propertiesEach);
    for (int p = 0; p < propertiesEach; ++p)
        tree.property ("p" + juce::String (p % 1000));
    tree.children (0);
    const int trees = dataCap / (propertiesEach * 7);
    readGlobalDataFile (state, dataFileOf ([&] (BinaryTreeWriter& w) { w.repeat (tree.block(), trees); }, trees));
}
BENCHMARK (dataFileOfTreesEachJustWithinTheLookups)->Unit (benchmark::kMillisecond)->Iterations (5);

//==============================================================================
// The quick slot and controller mapping files at 4 MB: the plain file holds ours and one long value.
juce::String xmlOf (const juce::String& root, const juce::String& element, int count, const juce::String& longValue)
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" << root << " note=\"" << longValue << "\">";
    for (int i = 0; i < count; ++i)
        text << element;
    text << "</" << root << ">";
    return text.toString();
}

void againstPlainText (benchmark::State& state, const juce::String& plain, const juce::String& crafted,
                       const std::function<void (const juce::File&)>& read)
{
    const auto plainFile = fileNamed ("plain.xml"), craftedFile = fileNamed ("crafted.xml");
    plainFile.replaceWithText (plain, false, false, nullptr);
    craftedFile.replaceWithText (crafted, false, false, nullptr);
    againstPlain (
        state, [&] { read (plainFile); }, [&] { read (craftedFile); });
}

void quickSlotFileOfThousandsOfSlots (benchmark::State& state)
{
    const juce::String slot = "<Button name=\"m1\" path=\"\"/>";
    againstPlainText (state, xmlOf ("PresetBrowser", slot, 4, juce::String::repeatedString ("x", dataCap - 256)),
                      xmlOf ("PresetBrowser", slot, (dataCap - 256) / slot.length(), {}),
                      [] (const juce::File& file)
                      { benchmark::DoNotOptimize (QuickSlots::readFile (file).unreadable); });
}
BENCHMARK (quickSlotFileOfThousandsOfSlots)->Unit (benchmark::kMillisecond)->Iterations (5);

void mappingFileOfThousandsOfMappings (benchmark::State& state)
{
    // The handler reads its file as the quick slots do (the same capped read, parse and element
    // count); this times that read, without a processor around it.
    const juce::String mapping = "<Mapping ParameterID=\"voice1vcfcutoff\" CCNumber=\"-1\"/>";
    againstPlainText (state,
                      xmlOf ("MidiCCMappings", mapping, 609, juce::String::repeatedString ("x", dataCap - 40000)),
                      xmlOf ("MidiCCMappings", mapping, (dataCap - 256) / mapping.length(), {}),
                      [] (const juce::File& file)
                      {
                          const auto xml = readXmlFile (file);
                          benchmark::DoNotOptimize (xml == nullptr ? 0 : xml->getNumChildElements());
                      });
}
BENCHMARK (mappingFileOfThousandsOfMappings)->Unit (benchmark::kMillisecond)->Iterations (5);

//==============================================================================
// The metadata library near 64 MB: the plain file holds as many records of ordinary names.
juce::MemoryBlock libraryFileOf (int records, const std::function<juce::String (int)>& nameOf, const juce::String& path)
{
    BinaryTreeWriter writer (static_cast<size_t> (libraryCap));
    writer.tree ("MD_LIB", 0).children (records);
    for (int i = 0; i < records; ++i)
        writer.tree ("Patch", 2).property ("name", nameOf (i)).property ("path", path).children (0);
    return writer.block();
}

struct LibraryFiles
{
    explicit LibraryFiles (int recordCount) : records (recordCount)
    {
        patch.replaceWithText ("<patch/>", false, false, nullptr);
        writeCompressed (libraryFileOf (records, plainName, patch.getFullPathName()), plain);
    }

    static juce::String plainName (int i) { return "Patch " + juce::String (i); }

    const int records;
    const juce::File patch = fileNamed ("Patch.xml");
    const juce::File plain = fileNamed ("plain library");
    const juce::File crafted = fileNamed ("crafted library");
    QVJuce_UPB_MDL_Manager plainLibrary{plain, nullptr}, craftedLibrary{crafted, nullptr};
};

// Names of two blocks the framework's text hash takes alike: every name of as many blocks hashes
// to the same value.
juce::String collidingName (int index, int blocks)
{
    const juce::String first = juce::String ("A") + juce::String::charToString (0x100);
    const juce::String second = juce::String ("B") + juce::String::charToString (0x9b);
    juce::String name ("Patch ");
    for (int block = 0; block < blocks; ++block)
        name += ((index >> block) & 1) != 0 ? second : first;
    return name;
}

void libraryOfNamesThatHashAlike (benchmark::State& state)
{
    constexpr int blocks = 18;
    LibraryFiles files (1 << blocks);
    writeCompressed (libraryFileOf (
                         1 << blocks, [] (int i) { return collidingName (i, blocks); }, files.patch.getFullPathName()),
                     files.crafted);
    againstPlain (
        state, [&] { benchmark::DoNotOptimize (files.plainLibrary.loadLibrary()); },
        [&] { benchmark::DoNotOptimize (files.craftedLibrary.loadLibrary()); });
    state.counters["craftedRecords"] = files.craftedLibrary.getLibrary().getNumChildren();
}
BENCHMARK (libraryOfNamesThatHashAlike)->Unit (benchmark::kMillisecond)->Iterations (3);

// Every record looked up by name once, after the load: names with a long common beginning.
void libraryLookedUpByEveryName (benchmark::State& state)
{
    LibraryFiles files (150000);
    const auto prefix = "Patch " + juce::String::repeatedString ("x", 200) + " ";
    const auto longName = [&prefix] (int i) { return prefix + juce::String (i); };
    writeCompressed (libraryFileOf (files.records, longName, files.patch.getFullPathName()), files.crafted);

    const auto loadAndLookUp =
        [&files] (QVJuce_UPB_MDL_Manager& library, const std::function<juce::String (int)>& nameOf)
    {
        library.loadLibrary();
        int found = 0;
        for (int i = 0; i < files.records; ++i)
            found += library.findRecord (nameOf (i)).isValid() ? 1 : 0;
        benchmark::DoNotOptimize (found);
    };
    againstPlain (
        state, [&] { loadAndLookUp (files.plainLibrary, LibraryFiles::plainName); },
        [&] { loadAndLookUp (files.craftedLibrary, longName); });
}
BENCHMARK (libraryLookedUpByEveryName)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
