// The processor as the standalone program plays it: the instrument's own processor, given, with
// each block, the MIDI events that the audio device delivered in the same cycle (the JACK MIDI
// port's) that fall within the block. DeviceMidiWindow says which those are: the holder points it
// at the open device's events when the device starts, and its block splitter moves the window
// before each block. Audio thread, apart from where a comment says otherwise.
#pragma once

#include "processor/VordaAudioProcessor.h"

namespace tavrin
{
class DeviceMidiWindow
{
public:
    // While no device runs (message thread, or the device's start and stop).
    void setSource (const juce::MidiBuffer* cycleEvents) noexcept { source = cycleEvents; }

    // The block about to be rendered: samples [start, start + length) of the device's cycle.
    void setWindow (int start, int length) noexcept
    {
        windowStart = start;
        windowLength = length;
    }

    bool hasEvents() const noexcept;

    // Adds the window's events to the block's MIDI, at their positions within the block, as far as
    // the destination has room without growing (it never allocates).
    void addTo (juce::MidiBuffer& destination, int capacityBytes) const noexcept;

private:
    const juce::MidiBuffer* source = nullptr;
    int windowStart = 0, windowLength = 0;
};

class StandaloneProcessor : public VordaAudioProcessor
{
public:
    // Room for one block's MIDI: the framework player's events and the device's.
    static constexpr int mergedMidiBytes = 65536;

    explicit StandaloneProcessor (const DeviceMidiWindow& deviceMidi);

    // Message or device thread, before the audio runs.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using VordaAudioProcessor::processBlock;

private:
    const DeviceMidiWindow& deviceMidi;
    juce::MidiBuffer merged;
};
} // namespace tavrin
