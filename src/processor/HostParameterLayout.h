// The host parameter list made from the parameter catalogue: the 753 parameters in host order with
// their composed IDs and names, lookups by ID, and the creation of the framework parameter objects.
// Expanded once on first use (the first processor's constructor); afterwards read-only from any thread.
#pragma once

#include "engine/ParameterCatalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// One host parameter: where it stands, the catalogue row it comes from and, for a voice-module row,
// its module.
struct HostParameterEntry
{
    int hostIndex;
    const ParameterCatalogue::Row* row;
    int moduleNumber; // 1 to 8 for a voice-module row, 0 otherwise
    juce::String id;
    juce::String name;
};

namespace HostParameterLayout
{
inline constexpr int moduleBlockStart = ParameterCatalogue::moduleBlockStart;
inline constexpr int sequencerAndDelayStart = ParameterCatalogue::sequencerAndDelayStart;
inline constexpr int moduleActionStart = ParameterCatalogue::moduleActionStart;
inline constexpr int reverbAndGlobalStart = ParameterCatalogue::reverbAndGlobalStart;
inline constexpr int moduleFilterCurveStart = ParameterCatalogue::moduleFilterCurveStart;
inline constexpr int legatoPortamentoIndex = ParameterCatalogue::legatoPortamentoIndex;

inline constexpr int moduleBlockSize = ParameterCatalogue::moduleBlockSize;
inline constexpr int moduleActionBlockSize = ParameterCatalogue::moduleActionBlockSize;

// Host index of row `row` of module `moduleNumber` (1 to 8) in each per-module block.
constexpr int moduleParameterIndex (int moduleNumber, int row)
{
    return moduleBlockStart + moduleBlockSize * (moduleNumber - 1) + row;
}

constexpr int moduleActionIndex (int moduleNumber, int row)
{
    return moduleActionStart + moduleActionBlockSize * (moduleNumber - 1) + row;
}

constexpr int moduleFilterCurveIndex (int moduleNumber)
{
    return moduleFilterCurveStart + moduleNumber - 1;
}

// "voice" + module number + base ID, the ID of a voice module's parameter.
juce::String moduleParameterId (int moduleNumber, const char* baseId);

// All host parameters in host order (index i is host index i).
const std::vector<HostParameterEntry>& entries();

// The entry with exactly this ID, or nullptr.
const HostParameterEntry* findEntry (const juce::String& parameterId);

// Host index of the parameter with exactly this ID, or -1.
int findHostIndex (const juce::String& parameterId);

std::unique_ptr<juce::RangedAudioParameter> createParameter (const HostParameterEntry& entry);

// Every host parameter, created in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace HostParameterLayout
