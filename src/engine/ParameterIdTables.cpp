/*
 * Builds the parameter ID tables at compile time by walking the catalogue's rows and writing IDs
 * at the slots the rows name; the voice table then fills its remaining gaps in block order. The
 * lock tables and the global table start out "deactivated", so an unclaimed slot is legitimate
 * there. The others start as null pointers, and the assertions at the end stop the build if one is
 * left. A slot outside its table also fails to compile, because constant evaluation rejects the
 * access. Where two rows name the same slot, the later row wins without an error.
 */
#include "engine/ParameterIdTables.h"

#include "engine/ParameterCatalogue.h"

namespace ParameterIdTables
{
namespace
{
using ParameterCatalogue::HostBlock;
using ParameterCatalogue::LockTable;
using ParameterCatalogue::Row;

// Compares contents in constant expressions, for the assertions below, where std::strcmp cannot be
// used. If b is the shorter text, its terminator differs from *a and ends the loop, so neither
// text is read past its end.
constexpr bool sameText (const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }

    return *a == *b;
}

template <std::size_t size> constexpr std::array<const char*, size> allDeactivated()
{
    std::array<const char*, size> table{};
    for (auto& entry : table)
        entry = deactivated;
    return table;
}

// The voice table: the rows of a module's block in block order ("deactivated" for its placeholders),
// around the entries whose slot a row fixes (the filter tracking curve, a later addition that lives
// in a block of its own, right after the track centre).
constexpr std::array<const char*, 68> makeVoiceParameterTable()
{
    std::array<const char*, ParameterCatalogue::moduleBlockSize> block{};
    std::array<const char*, 68> table{};

    ParameterCatalogue::forEachRow (
        [&] (const Row& row)
        {
            if (!row.isPerModule())
                return;
            if (row.block == HostBlock::module)
                block[static_cast<std::size_t> (row.hostPosition)] = row.isPlaceholder() ? deactivated : row.id;
            if (row.voiceTableSlot >= 0)
                table[static_cast<std::size_t> (row.voiceTableSlot)] = row.id;
        });

    // Fixed entries must all be in place before this pass, which fits the block around them. With
    // only slot 5 fixed, block entries 0 to 4 keep their index and entry 5 lands in slot 6. Block
    // size and fixed slots together must come to 68: a surplus runs off the table and a shortfall
    // leaves nulls.
    std::size_t next = 0;
    for (const char* entry : block)
    {
        while (table[next] != nullptr)
            ++next;
        table[next++] = entry;
    }

    return table;
}

template <std::size_t size> constexpr std::array<const char*, size> makeLockTable (LockTable which)
{
    // Slots that no row claims stay "deactivated", so readers can compare every entry as text
    // without meeting a null pointer.
    auto table = allDeactivated<size>();

    ParameterCatalogue::forEachRow (
        [&] (const Row& row)
        {
            if (row.lockTable == which)
                table[static_cast<std::size_t> (row.lockSlot)] = row.id;
        });

    return table;
}

template <std::size_t size>
constexpr std::array<const char*, size> makePresetTable (ParameterCatalogue::PresetFile which)
{
    // Starts as null rather than "deactivated", so a preset position without a row is caught by
    // everyEntryFilled.
    std::array<const char*, size> table{};

    ParameterCatalogue::forEachRow (
        [&] (const Row& row)
        {
            if (row.presetFile == which)
                table[static_cast<std::size_t> (row.presetSlot)] = row.id;
        });

    return table;
}

// The effects lock walks the reverb's first five parameters a second time after its eight.
constexpr std::array<const char*, 13> makeReverbParameterTable()
{
    auto table = makeLockTable<13> (LockTable::reverb);
    // Entries 8 to 12 take the IDs of entries 0 to 4, replacing whatever the lock table held
    // there.
    for (std::size_t i = 8; i < table.size(); ++i)
        table[i] = table[i - 8];
    return table;
}

// Entries 0 to 91 are the earlier numbers 0 to 91, entries 92 to 167 the earlier numbers 628 to 703;
// the numbers in between belonged to the modules.
constexpr int firstLaterGlobalNumber = 628;
constexpr int firstLaterGlobalEntry = 92;

constexpr std::array<const char*, 168> makeGlobalParameterTable()
{
    auto table = allDeactivated<168>();

    ParameterCatalogue::forEachRow (
        [&] (const Row& row)
        {
            if (row.legacyNumber < 0 || row.block == HostBlock::module)
                return;
            const int number = row.legacyNumber;
            // Closes the gap between the two number ranges: 91 stays 91, 628 becomes 92 and 703
            // becomes 167. A number from 92 to 627 on a row outside the module block gives a
            // negative entry, and the build fails.
            const int entry =
                number < firstLaterGlobalEntry ? number : number - firstLaterGlobalNumber + firstLaterGlobalEntry;
            table[static_cast<std::size_t> (entry)] = row.id;
        });

    return table;
}

constexpr std::array<const char*, 65> makeMidiDefaultParameterTable()
{
    std::array<const char*, 65> table{};

    ParameterCatalogue::forEachRow (
        [&] (const Row& row)
        {
            if (row.midiDefaultSlot >= 0)
                table[static_cast<std::size_t> (row.midiDefaultSlot)] = row.id;
        });

    return table;
}

template <std::size_t size> constexpr bool everyEntryFilled (const std::array<const char*, size>& table)
{
    for (const char* entry : table)
        if (entry == nullptr)
            return false;
    return true;
}
} // namespace

// The header's extern declarations give these constexpr definitions external linkage, so sizes and
// element types must match there.
constexpr std::array<const char*, 68> voiceParameterTable = makeVoiceParameterTable();
constexpr std::array<const char*, 44> sequencerParameterTable = makeLockTable<44> (LockTable::sequencer);
constexpr std::array<const char*, 13> delayParameterTable = makeLockTable<13> (LockTable::delay);
constexpr std::array<const char*, 13> reverbParameterTable = makeReverbParameterTable();
constexpr std::array<const char*, 60> modulePresetTable = makePresetTable<60> (ParameterCatalogue::PresetFile::module);
constexpr std::array<const char*, 38> sequencerPresetTable =
    makePresetTable<38> (ParameterCatalogue::PresetFile::sequencer);
constexpr std::array<const char*, 168> globalParameterTable = makeGlobalParameterTable();
constexpr std::array<const char*, 65> midiDefaultParameterTable = makeMidiDefaultParameterTable();

static_assert (everyEntryFilled (voiceParameterTable) && everyEntryFilled (midiDefaultParameterTable));
static_assert (everyEntryFilled (modulePresetTable) && everyEntryFilled (sequencerPresetTable));
// Pins two placeholder positions, so a catalogue change that shifts them breaks the build.
static_assert (sameText (voiceParameterTable[0], deactivated) && sameText (voiceParameterTable[32], deactivated));
static_assert (sameText (sequencerParameterTable[34], deactivated));
} // namespace ParameterIdTables
