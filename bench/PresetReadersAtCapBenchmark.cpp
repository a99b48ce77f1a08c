// The readers of the files a musician can be handed, each given a crafted file at its size cap (or
// the worst shape its bounds let through) beside a plain file of the same reader, in alternation in
// the same run. Counters: the plain file's and the crafted file's time, their ratio, the ratio of
// their sizes, and the ratio of their costs per byte (about 1 or below for a reader whose work
// grows linearly with its input; a reader that refuses the crafted file early stays far below).
//
// modulePreset/0      ".kvo" of 60 fields against one line of a million fields (4 MB), refused
// modulePreset/1      against 256 fields of 15,600 digits each (4 MB), read
// sequencerPreset     ".seq" of 38 fields against one line of a million fields (4 MB), refused
// patchFile           a captured patch file against one of up to 4 MB: 256 metadata attributes,
//                     4096 PARAMs of as many attributes each as the size allows (as many children
//                     and attributes as the XML check lets through)
// stateChunk          the instance's own chunk against one holding that patch on one line
// legacyChunk         an earlier version's 5556-byte chunk against its 39684-byte chunk whose XML
//                     tail fills all its 34,048 bytes
// aupreset            an ".aupreset" of 704 pairs against one of 1 MB (some 90,000 pairs)
// reverbPreset        a reverb preset of its eight settings against 4 MB of 4096 elements of 79
//                     attributes each, none naming a setting
// longestTexts        a captured patch file against the largest patch within the text bounds (every
//                     text at its bound in characters written as ten-byte references), loaded
// referencesInAValue  the checked parse of one attribute of 4 MB of plain text against one of 4 MB of
//                     "&lt;", which it decodes itself (the framework's parser takes minutes)
#include "SideBySide.h"

#include "engine/ParameterIdTables.h"
#include "patches/FolderScheme.h"
#include "patches/LegacyFixtures.h"
#include "patches/PatchTextsAtTheirBounds.h"
#include "patches/PatchTree.h"
#include "patches/ReverbPresets.h"
#include "patches/VORDA_PatchManager.h"
#include "patches/XmlDepthCheck.h"
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
constexpr int fourMegabytes = 4000000;

struct ReaderFixture
{
    ReaderFixture()
    {
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        folder.createDirectory();
    }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text, false, false, nullptr);
        return file;
    }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // A load's result kept from the optimiser, and the parameter changes it queued taken by the
    // processor, as its audio thread would between two loads.
    void load (juce::Result result)
    {
        benchmark::DoNotOptimize (result);
        processor->drainChangedParameters();
    }

    // The message system first: the patch manager tells its listeners there, as in the program.
    juce::ScopedJuceInitialiser_GUI framework;
    const vorda::test::TemporaryXdgFolders folders;
    std::unique_ptr<VordaAudioProcessor> processor = std::make_unique<VordaAudioProcessor>();
    const juce::File folder = juce::File (getModulePresetsDirectory()).getChildFile ("Crafted");
};

// Times the plain and the crafted read in alternation and reports the ratios.
template <typename Plain, typename Crafted>
void compareReads (benchmark::State& state, std::size_t plainBytes, std::size_t craftedBytes, Plain&& plain,
                   Crafted&& crafted)
{
    const auto seconds = vorda::bench::timeAlternately (state, plain, crafted);
    const auto runs = static_cast<double> (state.iterations());
    const double sizeRatio = static_cast<double> (craftedBytes) / static_cast<double> (plainBytes);

    state.counters["plain_ms"] = seconds.first * 1.0e3 / runs;
    state.counters["crafted_ms"] = seconds.second * 1.0e3 / runs;
    state.counters["crafted_per_plain"] = seconds.first > 0.0 ? seconds.second / seconds.first : 0.0;
    state.counters["size_ratio"] = sizeRatio;
    state.counters["per_byte_ratio"] = seconds.first > 0.0 ? seconds.second / seconds.first / sizeRatio : 0.0;
}

juce::String repeated (const juce::String& piece, int count)
{
    return juce::String::repeatedString (piece, count);
}

// An attribute list of `count` short attributes, " a0=\"12345\" a1=...".
juce::String paddingAttributes (int count)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"12345\"";
    return text.toString();
}

//==============================================================================
void modulePreset (benchmark::State& state)
{
    ReaderFixture fixture;
    const auto plainText = repeated ("0.5,", 60);
    const auto craftedText = state.range (0) == 0 ? repeated ("0.5,", fourMegabytes / 4)
                                                  : repeated ("0." + repeated ("3", 15598) + ",", 256);
    const auto plainFile = fixture.write ("Plain.kvo", plainText);
    const auto craftedFile = fixture.write ("Crafted.kvo", craftedText);
    auto& processor = *fixture.processor;

    compareReads (
        state, plainFile.getSize(), craftedFile.getSize(),
        [&] { fixture.load (processor.loadKvoPreset (plainFile, 1)); },
        [&] { fixture.load (processor.loadKvoPreset (craftedFile, 1)); });
}

void sequencerPreset (benchmark::State& state)
{
    ReaderFixture fixture;
    const auto plainFile = fixture.write ("Plain.seq", repeated ("1,", 38));
    const auto craftedFile = fixture.write ("Crafted.seq", repeated ("0.5,", fourMegabytes / 4));
    auto& processor = *fixture.processor;

    compareReads (
        state, plainFile.getSize(), craftedFile.getSize(),
        [&] { fixture.load (processor.loadSequencerPreset (plainFile)); },
        [&] { fixture.load (processor.loadSequencerPreset (craftedFile)); });
}

//==============================================================================
// A patch as large as a patch file may be, of as many children and attributes as the XML check
// lets through: its PARAMs name the instance's parameters in turn, each with attributesEach more.
juce::ValueTree craftedPatch (VORDA_PatchManager& manager, int attributesEach)
{
    auto patch = createEmptyPatchTree();
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    metadata.setProperty (PatchIds::name, "Crafted", nullptr);
    metadata.setProperty (PatchIds::collection, "User", nullptr);
    for (int i = metadata.getNumProperties(); i < mostXmlAttributes; ++i)
        metadata.setProperty ("own" + juce::String (i), i, nullptr);

    const auto captured = manager.captureParameterData();
    auto data = patch.getChildWithName (PatchIds::parameterData);
    for (int i = 0; i < mostXmlChildElements; ++i)
    {
        auto entry = captured.getChild (i % captured.getNumChildren()).createCopy();
        for (int a = 0; a < attributesEach; ++a)
            entry.setProperty ("a" + juce::String (a), 12345, nullptr);
        data.appendChild (entry, nullptr);
    }
    return patch;
}

juce::ValueTree capturedPatch (VORDA_PatchManager& manager)
{
    auto patch = createEmptyPatchTree();
    patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, "Plain", nullptr);
    patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::collection, "User", nullptr);
    patch.getChildWithName (PatchIds::parameterData)
        .copyPropertiesAndChildrenFrom (manager.captureParameterData(), nullptr);
    return patch;
}

// The crafted patch with as many attributes as a patch file of the largest size holds.
juce::ValueTree writeLargestCraftedPatch (VORDA_PatchManager& manager, const juce::File& file)
{
    for (int attributes = 95;; attributes -= 5)
    {
        auto patch = craftedPatch (manager, attributes);
        writePatchFile (patch, file);
        if (file.getSize() <= largestDataFileBytes)
            return patch;
    }
}

// Loads of the plain patch file against loads of the other one, through the patch manager.
void comparePatchLoads (benchmark::State& state, ReaderFixture& fixture, const juce::File& plainFile,
                        const juce::File& otherFile)
{
    auto& processor = *fixture.processor;
    auto& manager = processor.getPatchManager();
    const auto load = [&] (const juce::File& file)
    {
        benchmark::DoNotOptimize (manager.loadPatchFile (file.getFullPathName()));
        processor.drainChangedParameters();
    };
    compareReads (
        state, plainFile.getSize(), otherFile.getSize(), [&] { load (plainFile); }, [&] { load (otherFile); });
}

void patchFile (benchmark::State& state)
{
    ReaderFixture fixture;
    auto& manager = fixture.processor->getPatchManager();
    const auto plainFile = fixture.folder.getChildFile ("Plain.xml");
    const auto craftedFile = fixture.folder.getChildFile ("Crafted.xml");
    writePatchFile (capturedPatch (manager), plainFile);
    writeLargestCraftedPatch (manager, craftedFile);

    comparePatchLoads (state, fixture, plainFile, craftedFile);
}

//==============================================================================
void stateChunk (benchmark::State& state)
{
    ReaderFixture fixture;
    auto& processor = *fixture.processor;
    auto& manager = processor.getPatchManager();
    manager.setCurrentPatch (capturedPatch (manager));

    juce::MemoryBlock plainChunk;
    processor.getStateInformation (plainChunk);

    const auto plainXml =
        juce::AudioProcessor::getXmlFromBinary (plainChunk.getData(), static_cast<int> (plainChunk.getSize()));
    auto stateTree = juce::ValueTree::fromXml (*plainXml);
    stateTree.removeChild (stateTree.getChildWithName (PatchIds::patch), nullptr);
    stateTree.addChild (writeLargestCraftedPatch (manager, fixture.folder.getChildFile ("Crafted.xml")), 0, nullptr);
    juce::MemoryBlock craftedChunk;
    juce::AudioProcessor::copyXmlToBinary (*stateTree.createXml(), craftedChunk);

    const auto restore = [&processor] (const juce::MemoryBlock& chunk)
    {
        processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        processor.drainChangedParameters();
    };
    compareReads (
        state, plainChunk.getSize(), craftedChunk.getSize(), [&] { restore (plainChunk); },
        [&] { restore (craftedChunk); });
}

void legacyChunk (benchmark::State& state)
{
    ReaderFixture fixture;
    auto& processor = *fixture.processor;
    namespace legacy = vorda::test::legacy;

    const auto shortChunk = legacy::shortChunk ({});
    // Mappings up to the tail's last bytes.
    std::vector<std::pair<juce::String, int>> mappings;
    while (legacy::legacyTail ("Tail", mappings).getNumBytesAsUTF8() < 34048 - 64)
        mappings.emplace_back (
            ParameterIdTables::midiDefaultParameterTable[mappings.size() %
                                                         ParameterIdTables::midiDefaultParameterTable.size()],
            static_cast<int> (mappings.size() % 128));
    const auto longChunk = legacy::longChunk (legacy::numbered (704), legacy::legacyTail ("Tail", mappings));

    const auto restore = [&processor] (const juce::MemoryBlock& chunk)
    {
        processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        processor.drainChangedParameters();
    };
    compareReads (
        state, shortChunk.getSize(), longChunk.getSize(), [&] { restore (shortChunk); }, [&] { restore (longChunk); });
}

//==============================================================================
// A property list holding the block in base64, 68 characters a line, as the earlier versions wrote.
juce::String aupresetOf (const vorda::test::legacy::Pairs& pairs)
{
    const auto block = vorda::test::legacy::pairBlock (pairs);
    const auto base64 = juce::Base64::toBase64 (block.getData(), block.getSize()).toStdString();
    std::string lines;
    for (std::size_t start = 0; start < base64.size(); start += 68)
        lines.append ("\r\n\t").append (base64, start, 68);

    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plist version=\"1.0\">\r\n<dict>\r\n\t<key>data</key>\r\n"
           "\t<data>" +
           juce::String (lines) + "\r\n\t</data>\r\n</dict>\r\n</plist>\r\n";
}

void aupreset (benchmark::State& state)
{
    ReaderFixture fixture;
    auto& processor = *fixture.processor;
    namespace legacy = vorda::test::legacy;

    // About 1 MB of base64 lines: three quarters of it pairs, every number many times over.
    legacy::Pairs many;
    for (int i = 0; i < 90000; ++i)
        many.emplace_back (i % 704, 0.5f);
    const auto plainFile = fixture.write ("Plain.aupreset", aupresetOf (legacy::numbered (704)));
    const auto craftedFile = fixture.write ("Crafted.aupreset", aupresetOf (many));

    compareReads (
        state, plainFile.getSize(), craftedFile.getSize(),
        [&] { fixture.load (processor.loadPatchFromPath (plainFile)); },
        [&] { fixture.load (processor.loadPatchFromPath (craftedFile)); });
}

//==============================================================================
void reverbPreset (benchmark::State& state)
{
    ReaderFixture fixture;
    auto& parameters = fixture.processor->getParameterState();

    // The reverb's eight settings lead the effects lock's reverb table.
    juce::String plainText = "<ReverbPreset>";
    for (std::size_t i = 0; i < 8; ++i)
        plainText << "<PARAM id=\"" << ParameterIdTables::reverbParameterTable[i] << "\" value=\"0.5\"/>";
    plainText << "</ReverbPreset>";

    const auto craftedText = "<ReverbPreset>" +
                             repeated ("<PARAM id=\"none\"" + paddingAttributes (78) + "/>", mostXmlChildElements) +
                             "</ReverbPreset>";
    const auto plainFile = fixture.write ("Plain Reverb.xml", plainText);
    const auto craftedFile = fixture.write ("Crafted Reverb.xml", craftedText);

    compareReads (
        state, plainFile.getSize(), craftedFile.getSize(),
        [&] { fixture.load (ReverbPresets::loadPresetFile (parameters, plainFile)); },
        [&] { fixture.load (ReverbPresets::loadPresetFile (parameters, craftedFile)); });
}
} // namespace

//==============================================================================
void longestTexts (benchmark::State& state)
{
    ReaderFixture fixture;
    auto& manager = fixture.processor->getPatchManager();
    const auto plainFile = fixture.folder.getChildFile ("Plain.xml");
    const auto longestFile = fixture.folder.getChildFile ("Longest.xml");
    writePatchFile (capturedPatch (manager), plainFile);
    auto longest = vorda::test::largestPatch();
    longest.getChildWithName (PatchIds::parameterData)
        .copyPropertiesAndChildrenFrom (manager.captureParameterData(), nullptr);
    writePatchFile (longest, longestFile);

    comparePatchLoads (state, fixture, plainFile, longestFile);
}

void referencesInAValue (benchmark::State& state)
{
    const auto plain = "<r v=\"" + repeated ("x", fourMegabytes) + "\"/>";
    const auto references = "<r v=\"" + repeated ("&lt;", fourMegabytes / 4) + "\"/>";
    compareReads (
        state, plain.getNumBytesAsUTF8(), references.getNumBytesAsUTF8(),
        [&] { benchmark::DoNotOptimize (parseXmlWithinDepth (plain)); },
        [&] { benchmark::DoNotOptimize (parseXmlWithinDepth (references)); });
}

BENCHMARK (modulePreset)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (sequencerPreset)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (patchFile)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (stateChunk)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (legacyChunk)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (aupreset)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (reverbPreset)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (longestTexts)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (referencesInAValue)->UseManualTime()->Unit (benchmark::kMillisecond);
