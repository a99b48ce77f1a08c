// What the processor tests need of a host: a prepared processor, parameter writes in plain units,
// a play head the test moves by hand, and block-by-block rendering. Test thread only.
#pragma once

#include "processor/VordaAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorda::test
{
// A host transport the test sets: tempo, position and playing state; advance() moves the position
// on by one block while playing, as a host does between callbacks.
class ManualPlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
    double sampleRate = 44100.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    void advance (int numSamples)
    {
        if (playing)
            ppq += numSamples / sampleRate * bpm / 60.0;
    }
};

inline std::unique_ptr<VordaAudioProcessor> makeProcessor (double rate, int maximumBlock = 512)
{
    auto processor = std::make_unique<VordaAudioProcessor>();
    processor->getNoiseSource().seed (1234);
    processor->getNoiseSource().fillRings();
    processor->setRateAndBufferSizeDetails (rate, maximumBlock);
    processor->prepareToPlay (rate, maximumBlock);
    return processor;
}

inline juce::RangedAudioParameter& hostParameter (VordaAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    if (parameter == nullptr)
        throw std::invalid_argument ("no host parameter " + id.toStdString());
    return *parameter;
}

// As an editor control or automation sets it: normalised, clamped, host and listeners told.
inline void setParameter (VordaAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto& parameter = hostParameter (processor, id);
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (plainValue)));
}

// The parameter's own plain value.
inline float plainValue (VordaAudioProcessor& processor, const juce::String& id)
{
    auto& parameter = hostParameter (processor, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

// A plain VCO1 sawtooth through an open filter on every module (a new instance has no patch and
// its oscillator mixes leave the modules silent).
inline void makeAudible (VordaAudioProcessor& processor)
{
    for (int n = 1; n <= 8; ++n)
    {
        const auto voice = "voice" + juce::String (n);
        setParameter (processor, voice + "vco1mix", 0.0f);
        setParameter (processor, voice + "vcfcutoff", 1.0f);
    }
}

// Runs numSamples through processBlock in blocks of blockSize; after each block the play head (if
// any) moves on and perBlock hears where the block started and how long it was.
inline void run (VordaAudioProcessor& processor, int numSamples, int blockSize, ManualPlayHead* playHead = nullptr,
                 const std::function<void (int start, int length)>& perBlock = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = std::min (blockSize, numSamples - start);
        buffer.setSize (2, length, false, false, true);
        processor.processBlock (buffer, midi);
        if (playHead != nullptr)
            playHead->advance (length);
        if (perBlock)
            perBlock (start, length);
    }
}

// Event codes the audio thread left for the editor since the last call.
inline std::vector<std::int32_t> takeUiEvents (VordaAudioProcessor& processor)
{
    static std::array<std::int32_t, LockFreeQueue<std::int32_t>::capacity> events;
    const int count = processor.uiEventQueue.popAll (events.data());
    return {events.begin(), events.begin() + count};
}
} // namespace vorda::test
