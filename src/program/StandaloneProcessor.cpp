/*
 * Merges the device's MIDI for each block with the player's events, in a buffer reserved
 * beforehand and checked before each add so that it need not grow on the audio thread, then lets
 * the base processor render.
 */
#include "program/StandaloneProcessor.h"

namespace tavrin
{
namespace
{
// MidiBuffer stores a position and a length before each event's bytes, so a three-byte note takes
// 9.
constexpr int eventHeaderBytes = static_cast<int> (sizeof (juce::int32) + sizeof (juce::uint16));
}

bool DeviceMidiWindow::hasEvents() const noexcept
{
    if (source == nullptr || source->isEmpty() || windowLength <= 0)
        return false;
    const auto first = source->findNextSamplePosition (windowStart);
    return first != source->cend() && (*first).samplePosition < windowStart + windowLength;
}

void DeviceMidiWindow::addTo (juce::MidiBuffer& destination, int capacityBytes) const noexcept
{
    if (source == nullptr)
        return;

    for (auto it = source->findNextSamplePosition (windowStart); it != source->cend(); ++it)
    {
        const auto event = *it;
        if (event.samplePosition >= windowStart + windowLength)
            break;
        // Ends at the first event without room, so later, smaller ones are left out too.
        if (destination.data.size() + event.numBytes + eventHeaderBytes > capacityBytes)
            break;
        // With a window starting at 512, an event at 600 lands at 88.
        destination.addEvent (event.data, event.numBytes, event.samplePosition - windowStart);
    }
}

//==============================================================================
StandaloneProcessor::StandaloneProcessor (const DeviceMidiWindow& deviceMidiToUse) : deviceMidi (deviceMidiToUse)
{
    merged.ensureSize (mergedMidiBytes);
}

void StandaloneProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    merged.ensureSize (mergedMidiBytes);
    VordaAudioProcessor::prepareToPlay (newSampleRate, maximumExpectedSamplesPerBlock);
}

// Audio thread.
void StandaloneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    if (!deviceMidi.hasEvents())
    {
        VordaAudioProcessor::processBlock (buffer, midiMessages);
        return;
    }

    // Clearing keeps the reserved storage.
    merged.clear();
    for (const auto event : midiMessages)
        if (merged.data.size() + event.numBytes + eventHeaderBytes <= mergedMidiBytes)
            merged.addEvent (event.data, event.numBytes, event.samplePosition);
    // Added second, so at equal positions the device's events follow the player's.
    deviceMidi.addTo (merged, mergedMidiBytes);
    VordaAudioProcessor::processBlock (buffer, merged);
}
} // namespace tavrin
