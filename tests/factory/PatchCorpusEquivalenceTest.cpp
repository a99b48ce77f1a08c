// The block rendering against its sample-by-sample reference over a corpus of patches: a table of
// hand-made settings, each pressing on one unit (the filter's modes and resonance extremes, hard sync,
// the LFO waves, FM depths, the pan lines, delay and reverb settings), and every patch of the factory
// bank built into the program, each played as a chord, a line and (where the patch turns it on) with
// its sequencer for ten seconds; and two patch files made here, so the bank's path (file text, parse,
// apply through the patch manager) is covered before a bank is built in.
//
// A test run renders a subset: every unit case once for a second, three bank patches spread over the
// bank for four seconds, each phrase at one rate and block size taken in turn. With
// VORDA_EQUIVALENCE_ALL set in the environment every case and every bank patch plays every phrase for
// ten seconds at every rate and block size.
#include "processor/BlockRenderingHarness.h"

#include "patches/FactoryPatchExtraction.h"
#include "patches/PatchTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace vorda::test;

namespace
{
bool rendersEverything()
{
    return std::getenv ("VORDA_EQUIVALENCE_ALL") != nullptr;
}

struct Setting
{
    const char* id; // "voice*..." sets the parameter of every module
    float plainValue;
};

struct UnitCase
{
    const char* name;
    std::vector<Setting> settings;
};

void apply (VordaAudioProcessor& processor, const std::vector<Setting>& settings)
{
    for (const auto& setting : settings)
    {
        const juce::String id (setting.id);
        if (id.startsWith ("voice*"))
            for (int n = 1; n <= 8; ++n)
                setParameter (processor, "voice" + juce::String (n) + id.substring (6), setting.plainValue);
        else
            setParameter (processor, id, setting.plainValue);
    }
}

// Under every case: polyphonic, both oscillators sounding, the filter half open, the effects on.
const std::vector<Setting> baseSettings{
    {"KeyboardVoiceMode", 0.0f}, {"voice*vco1mix", 0.2f},     {"voice*vco2mix", 0.7f},
    {"voice*vcfcutoff", 0.6f},   {"voice*env1sustain", 0.8f}, {"DelayBypass", 1.0f},
};

const std::vector<UnitCase> unitCases{
    {"lowpass without resonance", {{"voice*vcfmode", 0.0f}, {"voice*vcfresonance", 0.0f}}},
    {"lowpass at full resonance", {{"voice*vcfmode", 0.0f}, {"voice*vcfresonance", 1.0f}, {"voice*vcfcutoff", 0.3f}}},
    {"mode halfway at full resonance", {{"voice*vcfmode", 0.5f}, {"voice*vcfresonance", 1.0f}}},
    {"highpass at full resonance", {{"voice*vcfmode", 1.0f}, {"voice*vcfresonance", 1.0f}}},
    {"bandpass at full resonance", {{"voice*Bandpass", 1.0f}, {"voice*vcfresonance", 1.0f}}},
    {"filter wide open at full resonance", {{"voice*vcfcutoff", 1.0f}, {"voice*vcfresonance", 1.0f}}},
    {"filter swept by the envelope with key tracking",
     {{"voice*vcfmodsource", 0.0f}, {"voice*vcfmoddepth", 1.0f}, {"voice*vcfkeyscale", 1.0f}}},
    {"hard sync, slave an octave and a fifth up", {{"voice*oscsync", 1.0f}, {"voice*vco2frequency", 19.0f}}},
    {"hard sync, slave swept by the envelope",
     {{"voice*oscsync", 1.0f}, {"voice*vco2frequency", 7.0f}, {"voice*vco2mod", 0.0f}, {"voice*vco2modsource", 0.0f}}},
    {"LFO triangle on pitch and filter",
     {{"voice*LFOWV", 0.0f}, {"voice*lforate", 6.0f}, {"voice*vco1modsource", 2.0f}, {"voice*vcfmodsource", 2.0f}}},
    {"LFO wave 1", {{"voice*LFOWV", 1.0f}, {"voice*lforate", 9.0f}, {"voice*vco1modsource", 2.0f}}},
    {"LFO wave 2", {{"voice*LFOWV", 2.0f}, {"voice*lforate", 3.0f}, {"voice*vcfmodsource", 2.0f}}},
    {"LFO wave 3", {{"voice*LFOWV", 3.0f}, {"voice*lforate", 12.0f}, {"voice*vco1modsource", 2.0f}}},
    {"LFO wave 4", {{"voice*LFOWV", 4.0f}, {"voice*lforate", 0.1f}, {"voice*vcfmodsource", 2.0f}}},
    {"LFO sample and hold", {{"voice*LFOWV", 5.0f}, {"voice*lforate", 7.0f}, {"voice*vco1modsource", 2.0f}}},
    {"no FM", {{"voice*vco1mod", 0.5f}, {"voice*vco2mod", 0.5f}}},
    {"deepest FM from VCO3", {{"voice*vco1mod", 0.0f}, {"voice*vco1modsource", 1.0f}, {"voice*VCO3MX", 0.0f}}},
    {"deepest pulse-width modulation", {{"voice*vco1mod", 1.0f}, {"voice*vco2mod", 1.0f}, {"voice*vco1mix", 1.0f}}},
    {"noise through VCO3", {{"voice*VCO3MX", 1.0f}, {"voice*VCO3EXT", 1.0f}}},
    {"pan lines at the edges, spread and detune",
     {{"voice*pan", 0.0f}, {"voice1pan", 1.0f}, {"voice6pan", 1.0f}, {"GlobalDetune", 1.0f}, {"GlobalVintage", 1.0f}}},
    {"vibrato and glide", {{"GlobalVibratoAmount", 1.0f}, {"GlobalPortamento", 0.2f}}},
    {"delay short and long, full feedback, modulated",
     {{"DelayTimeLeft", 0.01f},
      {"DelayTimeRight", 1.0f},
      {"DelayFeedback", 1.0f},
      {"DelayLFODepth", 0.25f},
      {"DelayLFORate", 7.0f}}},
    {"delay crossed over, high-passed",
     {{"DelayCrossover", 1.0f}, {"DelayHighpass", 1.0f}, {"DelayMix", 1.0f}, {"DelaySplit", 0.0f}}},
    {"delay bypassed", {{"DelayBypass", 0.0f}}},
    {"reverb large and long, fully wet",
     {{"MatrixReverbSize", 1.0f}, {"MatrixReverbDecay", 1.0f}, {"MatrixReverbMix", 1.0f}, {"MatrixReverbSplit", 2.0f}}},
    {"reverb small, damped and modulated",
     {{"MatrixReverbSize", 0.0f},
      {"MatrixReverbDamping", 1.0f},
      {"MatrixReverbModDepth", 1.0f},
      {"MatrixReverbModFrequency", 5.0f},
      {"MatrixReverbPreDelay", 0.0f}}},
    {"reverb bright, long pre-delay", {{"MatrixReverbDamping", -1.0f}, {"MatrixReverbPreDelay", 1.0f}}},
};

// The rates and block sizes a phrase plays at: all of them, or one pair taken in turn by `turn`.
std::vector<std::pair<double, int>> conditionsFor (std::size_t turn)
{
    std::vector<std::pair<double, int>> conditions;
    for (const double rate : equivalenceRates)
        for (const int blockSize : equivalenceBlockSizes)
            conditions.emplace_back (rate, blockSize);
    if (rendersEverything())
        return conditions;
    return {conditions[(turn * 4) % conditions.size()]};
}

std::string describe (const std::string& what, PhraseKind kind, double rate, int blockSize)
{
    return what + ", " + phraseName (kind) + " at " + std::to_string (static_cast<int> (rate)) + " Hz in blocks of " +
           std::to_string (blockSize);
}

// Every phrase must reach -60 dBFS.
constexpr double soundingPeak = 1.0e-3;

// The patch's "parameter_data", or an invalid tree when the file is not a patch.
juce::ValueTree parameterDataOf (const FactoryPatchFile& file)
{
    const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (file.data, static_cast<int> (file.size)));
    if (xml == nullptr)
        return {};
    const auto patch = juce::ValueTree::fromXml (*xml);
    return hasPatchStructure (patch) ? patch.getChildWithName (PatchIds::parameterData) : juce::ValueTree();
}

bool turnsSequencerOn (const juce::ValueTree& parameterData)
{
    for (const auto& param : parameterData)
        if (param.getProperty (PatchIds::id).toString() == "SequencerOn")
            return static_cast<double> (param.getProperty (PatchIds::value)) >= 0.5;
    return false;
}

// In a test run, at most this many bank patches, spread evenly over the bank.
constexpr std::size_t bankPatchesInATestRun = 3;
} // namespace

TEST (PatchCorpusEquivalence, EveryUnitCaseMatchesTheSampleBySampleRendering)
{
    const double seconds = rendersEverything() ? 10.0 : 1.0;
    for (std::size_t c = 0; c < unitCases.size(); ++c)
    {
        const auto& unitCase = unitCases[c];
        for (const auto& [rate, blockSize] : conditionsFor (c))
        {
            ProcessorPair pair (rate, blockSize,
                                [&unitCase] (VordaAudioProcessor& processor)
                                {
                                    apply (processor, baseSettings);
                                    apply (processor, unitCase.settings);
                                });
            expectEquivalent (
                playBoth (pair, c % 2 == 0 ? PhraseKind::chord : PhraseKind::line, rate, seconds, blockSize),
                describe (unitCase.name, c % 2 == 0 ? PhraseKind::chord : PhraseKind::line, rate, blockSize),
                soundingPeak);
        }
    }
}

namespace
{
// Each chosen patch of the bank: a chord, a line and (where the patch turns it on) its sequencer.
void expectBankEquivalent (const std::vector<FactoryPatchFile>& files, double seconds)
{
    // The bank holds the reverb presets too: only its patches play phrases.
    std::vector<FactoryPatchFile> bank;
    for (const auto& file : files)
        if (juce::String (file.relativePath).startsWith ("Presets/"))
            bank.push_back (file);
    ASSERT_FALSE (bank.empty());

    std::vector<std::size_t> chosen;
    const std::size_t count = rendersEverything() ? bank.size() : std::min (bank.size(), bankPatchesInATestRun);
    for (std::size_t k = 0; k < count; ++k)
        chosen.push_back (k * bank.size() / count);

    std::size_t turn = 0;
    for (const auto index : chosen)
    {
        const auto& file = bank[index];
        const auto parameterData = parameterDataOf (file);
        ASSERT_TRUE (parameterData.isValid()) << file.relativePath << " is not a patch";

        std::vector<PhraseKind> phrases{PhraseKind::chord, PhraseKind::line};
        if (turnsSequencerOn (parameterData))
            phrases.push_back (PhraseKind::sequencer);

        for (const auto kind : phrases)
            for (const auto& [rate, blockSize] : conditionsFor (turn++))
            {
                ProcessorPair pair (rate, blockSize,
                                    [&parameterData] (VordaAudioProcessor& processor)
                                    { processor.getPatchManager().applyPatchParameters (parameterData); });
                expectEquivalent (playBoth (pair, kind, rate, seconds, blockSize, true),
                                  describe (file.relativePath, kind, rate, blockSize), soundingPeak);
            }
    }
}
} // namespace

TEST (PatchCorpusEquivalence, EveryFactoryPatchMatchesTheSampleBySampleRendering)
{
    const auto& bank = FactoryPatches::getCompiledInBank();
    if (bank.empty())
        GTEST_SKIP() << "this build has no factory bank";
    expectBankEquivalent (bank, rendersEverything() ? 10.0 : 4.0);
}

// The bank's path on patch files made here: settings captured from a processor, written as a patch
// file's text, read back and applied, one of them with its sequencer on.
TEST (PatchCorpusEquivalence, PatchFilesAppliedThroughThePatchManagerMatchTheSampleBySampleRendering)
{
    std::vector<std::string> texts;
    for (const bool sequencer : {false, true})
    {
        auto processor = makeProcessor (48000.0, 512);
        apply (*processor, baseSettings);
        apply (*processor, unitCases[sequencer ? 9 : 1].settings);
        if (sequencer)
        {
            preparePhrase (*processor, PhraseKind::sequencer);
            setParameter (*processor, "SequencerOn", 1.0f);
        }
        auto patch = createEmptyPatchTree();
        patch.removeChild (patch.getChildWithName (PatchIds::parameterData), nullptr);
        patch.appendChild (processor->getPatchManager().captureParameterData(), nullptr);
        texts.push_back (createPatchFileText (patch).toStdString());
    }

    const std::vector<FactoryPatchFile> bank{
        {"Presets/Made Here/Made Here.xml", texts[0].data(), texts[0].size()},
        {"Presets/Made Here/Made Here Sequenced.xml", texts[1].data(), texts[1].size()}};
    expectBankEquivalent (bank, 1.0);
}
