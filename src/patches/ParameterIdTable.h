// The parameter numbers of the instrument's earlier versions (0 to 703), each with the host
// parameter ID it stands for now: ".aupreset" files and earlier plug-in state chunks store a sound
// as pairs of number and value, and their readers look the numbers up here. Built from the
// catalogue's legacy-number column; constant after construction, so any thread may read it. The
// patch manager owns one; a chunk reader builds its own while it reads.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <optional>

class ParameterIdTable
{
public:
    static constexpr int numberOfEntries = 704;

    explicit ParameterIdTable (juce::AudioProcessorValueTreeState& parameterState);

    // The host ID of number n: "deactivated" for a number no parameter has now, and
    // "voice" + N + "deactivated" for such a number inside module N's block. Empty outside 0..703.
    const juce::String& getId (int number) const noexcept;

    // True for the numbers that stand for no parameter (and for numbers outside 0..703).
    bool isDeactivated (int number) const noexcept;

    juce::AudioProcessorValueTreeState& getParameterState() const noexcept { return parameterState; }

    // Where the chunk reader stands in the chunk it reads; unset until it starts.
    std::optional<std::size_t> readPosition;

private:
    juce::AudioProcessorValueTreeState& parameterState;
    std::array<juce::String, numberOfEntries> ids;
    std::array<bool, numberOfEntries> deactivated{};
};
