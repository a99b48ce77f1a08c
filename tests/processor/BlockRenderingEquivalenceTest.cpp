// The processor's block rendering against its sample-by-sample reference: whole phrases (a chord, a line,
// the sequencer) on a patch that keeps every part of the modules and effects busy, at three rates and
// three block sizes, and with each build of the lane kernel; and the block rendering's use of the heap
// (none). The patch corpus has its own test (PatchCorpusEquivalenceTest).
#include "processor/BlockRenderingHarness.h"

#include "engine/SimpleVoice.h"
#include "engine/vordavoice.h"
#include "patches/FolderScheme.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorda::test;

namespace
{
// Every module busy in its own way: the oscillators' mixes, FM and pulse-width modulation from each
// source, hard sync, all six LFO waves, VCO3 as modulator and voice, the filter's modes and resonance
// from none to full, key tracking, the pan positions; vibrato, glide and spread; delay and reverb on.
void busyPatch (VordaAudioProcessor& processor)
{
    for (int n = 1; n <= 8; ++n)
    {
        const auto v = "voice" + juce::String (n);
        const auto k = static_cast<float> (n - 1);
        setParameter (processor, v + "vco1mix", std::fmod (0.13f * k, 1.0f));
        setParameter (processor, v + "vco2mix", std::fmod (0.9f - 0.17f * k, 1.0f));
        setParameter (processor, v + "vco1mod", n % 3 == 0 ? 0.1f : (n % 3 == 1 ? 0.8f : 0.5f));
        setParameter (processor, v + "vco2mod", n % 2 == 0 ? 0.3f : 0.95f);
        setParameter (processor, v + "vco1modsource", static_cast<float> (n % 3));
        setParameter (processor, v + "vco2modsource", static_cast<float> ((n + 1) % 3));
        setParameter (processor, v + "vco2frequency", n % 4 == 0 ? 7.3f : -5.0f + k);
        setParameter (processor, v + "oscsync", n % 3 == 2 ? 1.0f : 0.0f);
        setParameter (processor, v + "LFOWV", static_cast<float> ((n - 1) % 6));
        setParameter (processor, v + "lforate", 0.7f + 1.9f * k);
        setParameter (processor, v + "LFOINT", n % 2 == 0 ? 0.2f : 0.0f);
        setParameter (processor, v + "VCO3MX", 0.25f + 0.07f * k);
        setParameter (processor, v + "VCO3WAVEOUT", static_cast<float> (n % 3));
        setParameter (processor, v + "VCO3LFOMODE", static_cast<float> (n % 3));
        setParameter (processor, v + "VCO3ENVSOURCE", static_cast<float> ((n + 2) % 3));
        setParameter (processor, v + "VCO3EXT", n == 6 ? 1.0f : 0.0f);
        setParameter (processor, v + "vcfcutoff", 0.35f + 0.08f * k);
        setParameter (processor, v + "vcfresonance", n == 1 ? 1.0f : (n == 2 ? 0.0f : 0.13f * k));
        setParameter (processor, v + "vcfmode", n == 3 ? 1.0f : 0.11f * k);
        setParameter (processor, v + "Bandpass", n == 5 ? 1.0f : 0.0f);
        setParameter (processor, v + "vcfmoddepth", 0.2f + 0.09f * k);
        setParameter (processor, v + "vcfmodsource", static_cast<float> ((n + 2) % 3));
        setParameter (processor, v + "vcfkeyscale", n % 2 == 0 ? 0.6f : -0.4f);
        setParameter (processor, v + "vcfkeyscalecurve", n == 7 ? 1.0f : 0.0f);
        setParameter (processor, v + "pan", std::fmod (0.07f + 0.29f * k, 1.0f));
        setParameter (processor, v + "env1attack", 0.01f * k);
        setParameter (processor, v + "env1decay", 0.3f + 0.1f * k);
        setParameter (processor, v + "env1sustain", 0.4f + 0.05f * k);
        setParameter (processor, v + "env2decay", 0.2f);
        setParameter (processor, v + "env2sustain", n % 2 == 0 ? 0.0f : 0.7f);
        setParameter (processor, v + "VCO1V", 0.3f);
        setParameter (processor, v + "vcfvelocity", -0.4f);
    }
    setParameter (processor, "KeyboardVoiceMode", 0.0f);
    setParameter (processor, "GlobalPortamento", 0.03f);
    setParameter (processor, "GlobalVibratoAmount", 0.4f);
    setParameter (processor, "GlobalVibratoSplit", 0.0f);
    setParameter (processor, "GlobalDetune", 0.6f);
    setParameter (processor, "GlobalVintage", 0.5f);
    setParameter (processor, "DelayBypass", 1.0f);
    setParameter (processor, "DelayFeedback", 0.6f);
    setParameter (processor, "MatrixReverbMix", 0.4f);
    setParameter (processor, "MatrixReverbSplit", 1.0f);
}

std::string describe (PhraseKind kind, double rate, int blockSize)
{
    return std::string (phraseName (kind)) + " at " + std::to_string (static_cast<int> (rate)) + " Hz in blocks of " +
           std::to_string (blockSize);
}

// Every phrase must reach -40 dBFS.
constexpr double soundingPeak = 1.0e-2;

// The default keyboard mode (mono) plays each note on the same modules; a quick decay and release, and
// a mix whose every part reads the noise rings: VCO1's saw and pulse (its width moved by the
// sample-and-hold LFO, which reads the white ring), VCO2's drift and VCO3's pink noise.
void noiseReadingPatch (VordaAudioProcessor& processor)
{
    makeAudible (processor);
    setParameter (processor, "KeyboardVoiceMode", 1.0f);
    for (int n = 1; n <= 8; ++n)
    {
        const auto v = "voice" + juce::String (n);
        setParameter (processor, v + "vco1mix", 0.8f);
        setParameter (processor, v + "vco1modsource", 2.0f);
        setParameter (processor, v + "vco1mod", 0.9f);
        setParameter (processor, v + "LFOWV", 5.0f);
        setParameter (processor, v + "lforate", 9.0f);
        setParameter (processor, v + "vco2mix", 0.0f);
        setParameter (processor, v + "VCO3MX", 0.8f);
        setParameter (processor, v + "vcfcutoff", 0.7f);
        setParameter (processor, v + "vcfresonance", 0.6f);
        setParameter (processor, v + "env1decay", 0.0f);
        setParameter (processor, v + "env1sustain", 1.0f);
    }
}

// Renders `seconds` of both processors in blocks of blockSize with one note (on at 10 ms, off at
// `heldFor` later) and compares them.
Equivalence playOneNote (ProcessorPair& pair, int noteNumber, double heldFor, double seconds, int blockSize)
{
    constexpr double rate = 48000.0;
    juce::MidiBuffer events;
    events.addEvent (juce::MidiMessage::noteOn (1, noteNumber, static_cast<juce::uint8> (100)), 480);
    events.addEvent (juce::MidiMessage::noteOff (1, noteNumber), 480 + static_cast<int> (heldFor * rate));
    const int numSamples = static_cast<int> (seconds * rate);
    const auto reference = renderPhrase (*pair.reference, events, numSamples, blockSize);
    const auto block = renderPhrase (*pair.block, events, numSamples, blockSize);
    return compareRenderings (reference, block);
}

bool everyModuleIdle (VordaAudioProcessor& processor)
{
    for (auto* module : processor.getVoiceModules())
        if (!module->isIdle())
            return false;
    return true;
}
} // namespace

// Three phrases at three rates and three block sizes: the block rendering gives the reference's
// samples to within -100 dBFS and starts sounding on the same sample.
TEST (BlockRenderingEquivalence, PhrasesMatchTheSampleBySampleRenderingAtEveryRateAndBlockSize)
{
    for (const double rate : equivalenceRates)
        for (const int blockSize : equivalenceBlockSizes)
            for (const auto kind : {PhraseKind::chord, PhraseKind::line, PhraseKind::sequencer})
            {
                ProcessorPair pair (rate, blockSize, busyPatch);
                expectEquivalent (playBoth (pair, kind, rate, 1.5, blockSize), describe (kind, rate, blockSize),
                                  soundingPeak);
            }
}

// A module's note dies away inside a stretch the lane kernel renders (its release takes thousands of
// samples, so the last one falls inside a stretch, not on an event); what that stretch leaves in the
// module (phases, filter, noise read positions, the envelopes' state) is only heard on the module's
// next note, which must still sound as the reference's does. Release points a little apart put the
// end at different places in the stretch.
TEST (BlockRenderingEquivalence, ANoteAfterOneThatDiedAwayInsideAStretchMatchesTheReference)
{
    for (const int blockSize : {64, 512, 4096})
        for (const double heldFor : {0.1, 0.1237})
        {
            const auto what =
                "blocks of " + std::to_string (blockSize) + ", first note held " + std::to_string (heldFor) + " s";
            ProcessorPair pair (48000.0, blockSize, noiseReadingPatch);
            expectEquivalent (playOneNote (pair, 60, heldFor, 0.3, blockSize), what + ", first note", soundingPeak);
            ASSERT_TRUE (everyModuleIdle (*pair.block)) << what << ": the first note should have died away";
            ASSERT_TRUE (everyModuleIdle (*pair.reference)) << what;
            expectEquivalent (playOneNote (pair, 67, 0.1, 0.3, blockSize), what + ", second note", soundingPeak);
        }
}

// The noise source writes one position of each ring per sample, and a module reading the position
// written in the same sample hears the new value (the reference advances the noise before the
// modules). Every read position of every module is put where the source writes the sample the
// next note starts rendering on, so each sample of the note reads the position written in that
// sample, through the lane kernel and through the modules' own code alike.
TEST (BlockRenderingEquivalence, AModuleReadingTheNoiseWhereTheSourceWritesMatchesTheReference)
{
    for (const int blockSize : {1, 64, 512})
    {
        ProcessorPair pair (48000.0, blockSize, noiseReadingPatch);
        for (auto* processor : {pair.reference.get(), pair.block.get()})
        {
            const int written = processor->getNoiseSource().getWriteIndex();
            for (auto* module : processor->getVoiceModules())
            {
                module->setNoiseReadIndex (written);
                module->setVco1DriftIndex (written);
                module->setVco2DriftIndex (written);
            }
        }
        ASSERT_EQ (pair.reference->getNoiseSource().getWriteIndex(), pair.block->getNoiseSource().getWriteIndex());

        // The note arrives in the next block, and a module renders from the start of the block its
        // note arrives in.
        juce::MidiBuffer events;
        events.addEvent (juce::MidiMessage::noteOn (1, 57, static_cast<juce::uint8> (100)), 0);
        events.addEvent (juce::MidiMessage::noteOff (1, 57), 9000);
        const auto reference = renderPhrase (*pair.reference, events, 12000, blockSize);
        const auto block = renderPhrase (*pair.block, events, 12000, blockSize);
        expectEquivalent (compareRenderings (reference, block), "blocks of " + std::to_string (blockSize),
                          soundingPeak);
    }
}

// Every build of the lane kernel this machine runs, and the modules' own code alone, give the same.
TEST (BlockRenderingEquivalence, EveryInstructionSetMatchesTheReference)
{
    using Set = VoiceLaneRenderer::InstructionSet;
    for (const auto set : {Set::perModule, Set::sse2, Set::avx2, Set::avx512})
    {
        if (set > VoiceLaneRenderer::widestAvailable())
            continue;
        ProcessorPair pair (48000.0, 256, busyPatch);
        pair.block->getAllocator().getLaneRenderer().setInstructionSet (set);
        expectEquivalent (playBoth (pair, PhraseKind::chord, 48000.0, 1.0, 256),
                          "instruction set " + std::to_string (static_cast<int> (set)), soundingPeak);
    }
}

// The block rendering of eight sounding modules with delay and reverb, at the smallest and largest
// block sizes and one in between, with notes starting and ending inside blocks, never touches the heap.
TEST (BlockRenderingRealTime, EightModulesWithEffectsRenderWithoutTouchingTheHeapAtEveryBlockSize)
{
    if (!AllocationGuard::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    for (const int blockSize : equivalenceBlockSizes)
    {
        auto processor = makeProcessor (48000.0, blockSize);
        busyPatch (*processor);
        run (*processor, 4800, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer notes;
        const int notesAt = blockSize / 2;
        for (int k = 0; k < 8; ++k)
            notes.addEvent (juce::MidiMessage::noteOn (1, 40 + 5 * k, static_cast<juce::uint8> (100)), notesAt);
        juce::MidiBuffer releases;
        for (int k = 0; k < 8; ++k)
            releases.addEvent (juce::MidiMessage::noteOff (1, 40 + 5 * k), notesAt);
        juce::MidiBuffer midi, none;
        midi.ensureSize (4096);

        const int blocks = std::max (8, 24000 / blockSize);
        AllocationGuard guard;
        for (int block = 0; block < blocks; ++block)
        {
            midi.clear();
            if (block == 1)
                midi.addEvents (notes, 0, -1, 0);
            if (block == blocks - 2)
                midi.addEvents (releases, 0, -1, 0);
            processor->processBlock (buffer, midi);
        }
        EXPECT_EQ (guard.allocations(), 0u) << "blocks of " << blockSize;
        EXPECT_EQ (guard.deallocations(), 0u) << "blocks of " << blockSize;
    }
}
