// The fixed tables of parameter IDs that MIDI learn, the patch manager's snapshots, module copy, module
// and sequencer presets and the conversion of older presets walk over. Constant for the whole run and shared by every
// processor instance; safe to read from any thread. "deactivated" marks a slot that stands for no parameter.
#pragma once

#include <array>
#include <cstring>

namespace ParameterIdTables
{
inline constexpr const char* deactivated = "deactivated";

inline bool isDeactivated (const char* entry)
{
    return std::strcmp (entry, deactivated) == 0;
}

// Base IDs of a voice module's parameters; the full ID is "voice" + module number + entry.
extern const std::array<const char*, 68> voiceParameterTable;

// The sequencer's parameters, as the sequencer lock keeps them.
extern const std::array<const char*, 44> sequencerParameterTable;

// The delay's parameters, as the effects lock keeps them.
extern const std::array<const char*, 13> delayParameterTable;

// The reverb's parameters as the effects lock keeps them; the last five repeat the first five.
extern const std::array<const char*, 13> reverbParameterTable;

// Base IDs of a module preset's 60 numbers (".kvo"), in file order.
extern const std::array<const char*, 60> modulePresetTable;

// IDs of a sequencer preset's 38 numbers (".seq"), in file order.
extern const std::array<const char*, 38> sequencerPresetTable;

// The global part of the earlier versions' parameter numbering: entries 0 to 91 are the earlier
// numbers 0 to 91, entries 92 to 167 the earlier numbers 628 to 703. Entries 13 and 14 are the base
// IDs "copy" and "paste" of the per-module copy and paste parameters.
extern const std::array<const char*, 168> globalParameterTable;

// Parameters outside the voice modules that get an entry in the default MIDI controller mappings.
extern const std::array<const char*, 65> midiDefaultParameterTable;
} // namespace ParameterIdTables
