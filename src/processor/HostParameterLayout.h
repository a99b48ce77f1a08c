// The host parameter list expanded from the row tables: the 753 parameters in host order with their
// composed IDs and names, lookups by ID, and the creation of the framework parameter objects.
// Expanded once on first use (the first processor's constructor); afterwards read-only from any thread.
#pragma once

#include "processor/HostParameterTables.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// One host parameter: where it stands, the row it comes from and, for a voice-module row, its module.
struct HostParameterEntry
{
    int hostIndex;
    const HostParameterRow* row;
    int moduleNumber; // 1 to 8 for a voice-module row, 0 otherwise
    juce::String id;
    juce::String name;
};

namespace HostParameterLayout
{
// Host index of the first parameter of each block in HostParameterTables::hostParameterBlocks.
constexpr int firstHostIndexOfBlock (std::size_t blockNumber)
{
    int index = 0;

    for (std::size_t block = 0; block < blockNumber; ++block)
        index += HostParameterTables::hostParameterBlocks[block].rowCount *
                 (HostParameterTables::hostParameterBlocks[block].perModule ? HostParameterTables::numberOfModules : 1);

    return index;
}

inline constexpr int moduleBlockStart = firstHostIndexOfBlock (1);
inline constexpr int sequencerAndDelayStart = firstHostIndexOfBlock (2);
inline constexpr int moduleActionStart = firstHostIndexOfBlock (3);
inline constexpr int reverbAndGlobalStart = firstHostIndexOfBlock (4);
inline constexpr int moduleFilterCurveStart = firstHostIndexOfBlock (5);
inline constexpr int legatoPortamentoIndex = firstHostIndexOfBlock (6);

inline constexpr int moduleBlockSize = (int)HostParameterTables::moduleRows.size();
inline constexpr int moduleActionBlockSize = (int)HostParameterTables::moduleActionRows.size();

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
