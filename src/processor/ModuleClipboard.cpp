#include "processor/ModuleClipboard.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterCatalogue.h"
#include "engine/ParameterIdTables.h"
#include "engine/ParameterStateSync.h"

namespace
{
// A module keeps its own level and place in the stereo field when another module is pasted onto it.
bool staysWithTheModule (const char* suffix)
{
    const auto* slot = ParameterCatalogue::findHostSlot (ModuleParameterId::compose (1, suffix));
    return slot != nullptr && slot->row->staysWithModuleOnPaste;
}
} // namespace

ModuleClipboard::ModuleClipboard (juce::AudioProcessorValueTreeState& parameterState) : state (parameterState) {}

void ModuleClipboard::copy (int moduleNumber)
{
    if (moduleNumber < 1 || moduleNumber > 8)
        return;

    ParameterStateSync::resyncModuleParameters (state, moduleNumber);

    std::array<Entry, numEntries> copied;
    std::size_t next = 0;

    for (const char* suffix : ParameterIdTables::voiceParameterTable)
    {
        if (staysWithTheModule (suffix))
            continue;

        auto& entry = copied[next++];
        entry.suffix = suffix;
        if (const auto* held = state.getRawParameterValue (ModuleParameterId::compose (moduleNumber, suffix)))
            entry.value = held->load();
    }

    std::swap (entries, copied);
    valid = true;
}

void ModuleClipboard::paste (int moduleNumber)
{
    // Changes made just before are settled into the undo history first, so undoing the paste
    // restores exactly what it replaced and nothing else.
    ParameterStateSync::writePendingValuesToTree (state);

    if (state.undoManager != nullptr)
        state.undoManager->beginNewTransaction();

    if (!valid)
        return;

    for (const auto& entry : entries)
        if (entry.suffix.isNotEmpty())
            ParameterStateSync::setPlainValue (state, ModuleParameterId::compose (moduleNumber, entry.suffix),
                                               entry.value, state.undoManager);
}
