// What the block-rendering equivalence tests share: two processors set up alike, one rendering sample
// by sample through the units' plain per-sample code (the reference), one piece by piece (the block
// rendering the host hears); the phrases they play (a chord, a line, the sequencer); and the comparison
// of the two renderings (largest difference at any sample, onsets). Test thread only.
#pragma once

#include "processor/ProcessorTestHost.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace vorda::test
{
inline constexpr double equivalenceRates[] = {44100.0, 48000.0, 96000.0};
inline constexpr int equivalenceBlockSizes[] = {1, 64, 4096};

// -100 dBFS.
inline constexpr double equivalenceTolerance = 1.0e-5;

enum class PhraseKind
{
    chord,
    line,
    sequencer
};

inline const char* phraseName (PhraseKind kind)
{
    switch (kind)
    {
    case PhraseKind::chord:
        return "chord";
    case PhraseKind::line:
        return "line";
    case PhraseKind::sequencer:
        return "sequencer";
    }
    return "?";
}

struct StereoRendering
{
    Signal left, right;
};

// The notes of a phrase, at sample positions of the whole rendering. The chord holds eight notes and
// lets them ring out; the line plays overlapping notes whose starts and ends fall inside blocks; the
// sequencer phrase holds one key for the sequencer to transpose while it runs through the allocator.
inline juce::MidiBuffer phraseEvents (PhraseKind kind, double rate, double seconds)
{
    juce::MidiBuffer midi;
    const auto at = [rate] (double time) { return static_cast<int> (time * rate); };
    const auto on = [&midi] (int note, int velocity, int position)
    { midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)), position); };
    const auto off = [&midi] (int note, int position)
    { midi.addEvent (juce::MidiMessage::noteOff (1, note), position); };

    switch (kind)
    {
    case PhraseKind::chord:
    {
        const int notes[] = {36, 48, 55, 60, 64, 67, 71, 79};
        for (int k = 0; k < 8; ++k)
            on (notes[k], 40 + 11 * k, at (0.013) + 3 * k);
        for (int k = 0; k < 8; ++k)
            off (notes[k], at (seconds * 0.45) + 7 * k);
        break;
    }
    case PhraseKind::line:
    {
        int note = 50;
        for (double time = 0.0071; time < seconds * 0.8; time += 0.137)
        {
            on (note, 30 + (note * 7) % 97, at (time));
            off (note, at (time + 0.19));
            note = 45 + (note * 5 + 3) % 30;
        }
        break;
    }
    case PhraseKind::sequencer:
        on (62, 90, at (0.021));
        off (62, at (seconds * 0.7));
        break;
    }
    return midi;
}

// What a phrase needs beyond the patch: the sequencer running through the allocator for its phrase.
inline void preparePhrase (VordaAudioProcessor& processor, PhraseKind kind)
{
    if (kind != PhraseKind::sequencer)
        return;
    setParameter (processor, "SequencerOutput", 1.0f);
    setParameter (processor, "SequencerRate", 13.0f);
    setParameter (processor, "SequencerHold", 1.0f);
    setParameter (processor, "SequencerMode", 2.0f);
    for (int step = 1; step <= 8; ++step)
        setParameter (processor, "Sequencer" + juce::String (step), 55.0f + 3.0f * static_cast<float> (step % 5));
    setParameter (processor, "SequencerOn", 1.0f);
}

// Renders numSamples in blocks of blockSize, handing each block its events.
inline StereoRendering renderPhrase (VordaAudioProcessor& processor, const juce::MidiBuffer& events, int numSamples,
                                     int blockSize)
{
    StereoRendering out;
    out.left.reserve (static_cast<std::size_t> (numSamples));
    out.right.reserve (static_cast<std::size_t> (numSamples));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer blockMidi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = std::min (blockSize, numSamples - start);
        buffer.setSize (2, length, false, false, true);
        blockMidi.clear();
        for (const auto event : events)
            if (event.samplePosition >= start && event.samplePosition < start + length)
                blockMidi.addEvent (event.getMessage(), event.samplePosition - start);

        processor.processBlock (buffer, blockMidi);

        for (int i = 0; i < length; ++i)
        {
            out.left.push_back (buffer.getSample (0, i));
            out.right.push_back (buffer.getSample (1, i));
        }
    }
    return out;
}

struct Equivalence
{
    double largestDifference = 0.0;
    long worstSample = -1;
    long referenceOnset = -1;
    long blockOnset = -1;
    double referencePeak = 0.0;
};

// The onset is the first sample above -60 dBFS.
inline Equivalence compareRenderings (const StereoRendering& reference, const StereoRendering& block)
{
    Equivalence result;
    const auto onset = [] (const StereoRendering& r)
    {
        for (std::size_t n = 0; n < r.left.size(); ++n)
            if (std::abs (r.left[n]) > 1.0e-3 || std::abs (r.right[n]) > 1.0e-3)
                return static_cast<long> (n);
        return -1L;
    };

    const std::size_t length = std::min (reference.left.size(), block.left.size());
    for (std::size_t n = 0; n < length; ++n)
    {
        const double difference =
            std::max (std::abs (reference.left[n] - block.left[n]), std::abs (reference.right[n] - block.right[n]));
        if (difference > result.largestDifference)
        {
            result.largestDifference = difference;
            result.worstSample = static_cast<long> (n);
        }
        result.referencePeak =
            std::max ({result.referencePeak, std::abs (reference.left[n]), std::abs (reference.right[n])});
    }
    result.referenceOnset = onset (reference);
    result.blockOnset = onset (block);
    return result;
}

// The block rendering within -100 dBFS of the reference at every sample, sounding from the same
// sample, and the phrase reaching at least `soundingPeak` (set VORDA_SHOW_DIFFERENCES to print each
// comparison).
inline void expectEquivalent (const Equivalence& result, const std::string& what, double soundingPeak)
{
    if (std::getenv ("VORDA_SHOW_DIFFERENCES") != nullptr)
        std::printf ("%s: largest difference %.3g (peak %.3g), onsets %ld %ld\n", what.c_str(),
                     result.largestDifference, result.referencePeak, result.referenceOnset, result.blockOnset);
    EXPECT_LT (result.largestDifference, equivalenceTolerance)
        << what << ": largest difference " << result.largestDifference << " at sample " << result.worstSample;
    EXPECT_EQ (result.referenceOnset, result.blockOnset) << what;
    EXPECT_GT (result.referencePeak, soundingPeak) << what << ": the phrase should sound";
}

// A reference processor and a block-rendering one, built and prepared alike (the same noise, the same
// random draws), each handed to `setUp` (a patch load, parameter writes) and settled.
struct ProcessorPair
{
    std::unique_ptr<VordaAudioProcessor> reference;
    std::unique_ptr<VordaAudioProcessor> block;

    ProcessorPair (double rate, int blockSize, const std::function<void (VordaAudioProcessor&)>& setUp)
        : reference (makeProcessor (rate, blockSize)), block (makeProcessor (rate, blockSize))
    {
        reference->setRendersSampleBySample (true);
        for (auto* processor : {reference.get(), block.get()})
        {
            if (setUp)
                setUp (*processor);
            // The queued actions run and the parameter ramps settle before the phrase.
            run (*processor, static_cast<int> (rate * 0.05), blockSize);
        }
    }
};

// A patch that brings its own sequencer settings plays the sequencer phrase with them
// (ownSequencer); otherwise the phrase sets the sequencer up first.
inline Equivalence playBoth (ProcessorPair& pair, PhraseKind kind, double rate, double seconds, int blockSize,
                             bool ownSequencer = false)
{
    for (auto* processor : {pair.reference.get(), pair.block.get()})
    {
        if (!ownSequencer)
            preparePhrase (*processor, kind);
        run (*processor, blockSize, blockSize);
    }
    const auto events = phraseEvents (kind, rate, seconds);
    const int numSamples = static_cast<int> (rate * seconds);
    const auto reference = renderPhrase (*pair.reference, events, numSamples, blockSize);
    const auto block = renderPhrase (*pair.block, events, numSamples, blockSize);
    return compareRenderings (reference, block);
}
} // namespace vorda::test
