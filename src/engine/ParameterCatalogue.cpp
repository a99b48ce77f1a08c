/*
 * Turns the catalogue's rows and host slots into what the host and the engine use: choice names,
 * host IDs and display names, engine parameters, and lookups from an ID or a legacy number. Host
 * IDs come from hostIdOf, which also keys the lookup map, so a search has to use exactly that
 * spelling. The map is built from hostList on first use and only read afterwards; its values point
 * into hostList. A check at compile time stops the build if the rows leave a host index empty or
 * take one twice.
 */
#include "engine/ParameterCatalogue.h"

#include "engine/ModuleParameterId.h"
#include "engine/NoteLengths.h"

#include <map>

namespace ParameterCatalogue
{
namespace
{
// In these lists order matters: createEngineParameter adds the names by position, so moving one
// gives its position another meaning.
constexpr std::array<const char*, 6> lfoWaveNames{"Triangle", "Sine", "Ramp", "Half Square", "Square", "Noise"};
constexpr std::array<const char*, 3> vco1ModulationSourceNames{"ENV1", "EXT SRC", "LFO"};
constexpr std::array<const char*, 3> vco2ModulationSourceNames{"ENV2", "EXT SRC", "LFO"};
constexpr std::array<const char*, 3> vco3OutWaveNames{"Saw", "Sine", "Square"};
constexpr std::array<const char*, 5> pressureDestinationNames{"Filter", "Amplitude", "VCO1 MOD", "VCO2 MOD",
                                                              "LFO Rate"};

// Passes on the array's own address, so the array must outlive the result; the lists used here are
// constants with static storage.
template <std::size_t count> constexpr ChoiceNames namesOf (const std::array<const char*, count>& names)
{
    return {names.data(), static_cast<int> (count)};
}

// Every host ID once, built on first use (the first processor's constructor).
const std::map<juce::String, const HostSlot*>& slotsById()
{
    static const auto map = []
    {
        std::map<juce::String, const HostSlot*> slots;
        // The loop variable must stay a reference: the stored address has to be that of the
        // element in hostList, from which findHostIndex computes the index.
        for (const auto& slot : hostList)
            slots.emplace (hostIdOf (slot), &slot);
        return slots;
    }();
    return map;
}

// Host indices must stay where hosts stored their automation: each place taken exactly once.
constexpr bool everyHostIndexTakenOnce()
{
    std::array<int, numberOfHostParameters> uses{};
    // Tracked apart from the counts, which can't show a stray index: with places 0 to 752 each
    // taken once, an extra row at 753 would still leave every count at 1.
    bool inRange = true;

    forEachRow (
        [&] (const Row& row)
        {
            if (!row.hasHostParameter())
                return;
            for (int module = 1; module <= (row.isPerModule() ? numberOfModules : 1); ++module)
            {
                const int index = hostIndexOf (row, module);
                if (index < 0 || index >= numberOfHostParameters)
                    inRange = false;
                else
                    ++uses[static_cast<std::size_t> (index)];
            }
        });

    for (int count : uses)
        if (count != 1)
            return false;

    return inRange;
}

static_assert (everyHostIndexTakenOnce(), "the rows' places must cover the 753 host indices exactly once");
} // namespace

ChoiceNames choiceNamesOf (Choices list) noexcept
{
    switch (list)
    {
    case Choices::none:
        return {};
    case Choices::lfoWave:
        return namesOf (lfoWaveNames);
    case Choices::noteLength:
        return namesOf (NoteLengths::noteLengthNames);
    // Runs opposite to noteLength: position 0 is "1/32" here and "16/4" there.
    case Choices::introLength:
        return namesOf (NoteLengths::introLengthNames);
    case Choices::delayLength:
        return namesOf (NoteLengths::delayLengthNames);
    case Choices::sequencerMode:
        return namesOf (NoteLengths::sequencerModeNames);
    case Choices::vco1ModulationSource:
        return namesOf (vco1ModulationSourceNames);
    case Choices::vco2ModulationSource:
        return namesOf (vco2ModulationSourceNames);
    case Choices::vco3OutWave:
        return namesOf (vco3OutWaveNames);
    case Choices::pressureDestination:
        return namesOf (pressureDestinationNames);
    }
    return {};
}

juce::String hostIdOf (const HostSlot& slot)
{
    const auto& row = *slot.row;

    if (!row.isPerModule())
        return row.id;

    // A placeholder's number is appended directly, so an ID "x" in module 3 becomes "x3" instead
    // of a composed module ID.
    if (row.isPlaceholder())
        return juce::String (row.id) + juce::String (slot.moduleNumber);

    return ModuleParameterId::compose (slot.moduleNumber, row.id);
}

juce::String hostNameOf (const HostSlot& slot)
{
    const auto& row = *slot.row;

    // A row without a display name shows its ID.
    if (row.hostName == nullptr)
        return hostIdOf (slot);

    if (!row.isPerModule() || row.sameNameInEveryModule)
        return row.hostName;

    return "KVO " + juce::String (slot.moduleNumber) + " " + row.hostName;
}

std::string engineNameOf (const Row& row, int moduleNumber)
{
    std::string name = row.engineName;
    if (row.engineNameTakesModuleNumber)
        name += std::to_string (moduleNumber);
    return name;
}

// Empty for a row the host doesn't see, so test for that before using the result as an ID.
juce::String engineHostIdOf (const Row& row, int moduleNumber)
{
    if (!row.hasHostParameter())
        return {};

    return row.isPerModule() ? ModuleParameterId::compose (moduleNumber, row.id) : juce::String (row.id);
}

std::unique_ptr<SimpleParam> createEngineParameter (const Row& row, int moduleNumber)
{
    auto parameter = std::make_unique<SimpleParam> (engineNameOf (row, moduleNumber), row.engineDefault, row.minimum,
                                                    row.maximum, row.kind, row.smoothing, row.unit);

    if (row.choices != Choices::none)
    {
        parameter->setUsesChoiceNames (true);
        const auto list = choiceNamesOf (row.choices);
        for (int i = 0; i < list.count; ++i)
            parameter->addChoiceName (list.names[i]);
    }

    return parameter;
}

juce::String legacyParameterId (int number)
{
    // Numbers 92 to 627 are the eight modules' blocks of 67, in the module block's order.
    constexpr int firstModuleNumber = moduleBlockStart;
    constexpr int lastModuleNumber = moduleBlockStart + numberOfModules * moduleBlockSize - 1;
    const bool inModuleBlocks = number >= firstModuleNumber && number <= lastModuleNumber;
    // Number 160 gives 160 - 92 = 68, hence module 68 / 67 + 1 = 2 and place 68 % 67 = 1 in its
    // block.
    const int moduleNumber = inModuleBlocks ? (number - firstModuleNumber) / moduleBlockSize + 1 : 0;
    const int numberInBlock = inModuleBlocks ? (number - firstModuleNumber) % moduleBlockSize : number;

    juce::String id;
    forEachRow (
        [&] (const Row& row)
        {
            // Module rows hold their number within the block, so the block must match too: 97
            // becomes 5 in module 1 and must not find a row numbered 5 outside the modules.
            // Without a match the ID stays empty.
            if (row.legacyNumber != numberInBlock || (row.block == HostBlock::module) != inModuleBlocks)
                return;
            id = inModuleBlocks ? ModuleParameterId::compose (moduleNumber, row.id) : juce::String (row.id);
        });
    return id;
}

// Null for an unknown ID; otherwise a pointer into hostList, which the caller doesn't own.
const HostSlot* findHostSlot (const juce::String& hostId)
{
    const auto& map = slotsById();
    const auto found = map.find (hostId);
    return found == map.end() ? nullptr : found->second;
}

int findHostIndex (const juce::String& hostId)
{
    const auto* slot = findHostSlot (hostId);
    // The slot's distance from the start of hostList is its index; -1 means the ID is unknown.
    return slot == nullptr ? -1 : static_cast<int> (slot - hostList.data());
}
} // namespace ParameterCatalogue
