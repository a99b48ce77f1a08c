/*
 * Fills two arrays in the constructor from the catalogue's legacy numbers; both lookups then only
 * index them, behind a range check, so a number straight from a file can be passed in.
 */
#include "patches/ParameterIdTable.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterCatalogue.h"
#include "engine/ParameterIdTables.h"

ParameterIdTable::ParameterIdTable (juce::AudioProcessorValueTreeState& state) : parameterState (state)
{
    using namespace ParameterCatalogue;
    static_assert (numberOfEntries == numberOfLegacyNumbers);

    for (int number = 0; number < numberOfEntries; ++number)
    {
        auto id = legacyParameterId (number);
        const auto index = static_cast<std::size_t> (number);
        // Noted before the placeholder text goes in, because an unused number's id is no longer
        // empty after that.
        deactivated[index] = id.isEmpty();

        if (id.isEmpty())
        {
            // A module's unused numbers keep the module in their text, as the earlier versions did.
            const bool inModuleBlocks = number >= moduleBlockStart && number < sequencerAndDelayStart;
            // Blocks count from zero but modules from one: number moduleBlockStart gives 0 /
            // moduleBlockSize + 1 = 1.
            id = inModuleBlocks ? ModuleParameterId::compose ((number - moduleBlockStart) / moduleBlockSize + 1,
                                                              ParameterIdTables::deactivated)
                                : juce::String (ParameterIdTables::deactivated);
        }

        ids[index] = id;
    }
}

const juce::String& ParameterIdTable::getId (int number) const noexcept
{
    // Static because the result is a reference that must outlive the call.
    static const juce::String none;
    return number >= 0 && number < numberOfEntries ? ids[static_cast<std::size_t> (number)] : none;
}

bool ParameterIdTable::isDeactivated (int number) const noexcept
{
    return number < 0 || number >= numberOfEntries || deactivated[static_cast<std::size_t> (number)];
}
