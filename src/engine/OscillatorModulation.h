// How a voice module's oscillators are modulated each sample: their frequency (the glided pitch times
// the bend and VCO1's and VCO2's frequency modulation, plus a little of the pink noise as analogue
// drift, limited to the range the oscillators and their level-compensation table cover) and VCO1's and
// VCO2's pulse width. Templates on the number type, for the module's per-sample code and the lane
// kernel alike. Stateless; audio thread.
#pragma once

#include "engine/ModWaveTables.h"
#include "engine/VoiceModuleMath.h"

namespace vorda::voice::oscillatormodulation
{
inline constexpr double driftScale = 0.0005; // the pink noise's weight in the frequency
inline constexpr double limitHertz = 11500.0;
// The compensation table's entries span 0 .. limitHertz.
inline constexpr double compensationIndexScale = (ModWaveTables::tableSize - 1) / limitHertz;

// Below zero the phase would run backwards and the compensation index leave its table.
template <typename Number> Number limitedFrequency (Number hertz)
{
    using vorda::voice::clampValue;
    return clampValue (hertz, Number (0.0), Number (limitHertz));
}

// VCO3: its glided pitch bent, plus drift.
template <typename Number> Number frequencyOfVco3 (Number glided, Number bend, Number noise)
{
    return limitedFrequency (glided * bend + noise * Number (driftScale));
}

// VCO1 and VCO2: the bend scaled by the frequency modulation, plus drift, times the glided pitch.
template <typename Number> Number frequencyOfModulatedVco (Number glided, Number bend, Number modulation, Number noise)
{
    return limitedFrequency ((modulation * bend + noise * Number (driftScale)) * glided);
}

// VCO1's or VCO2's pulse width: its own width moved by its modulation source, within 0..1.
template <typename Number> Number pulseWidth (Number modulation, Number source, Number width)
{
    using vorda::voice::clampValue;
    return clampValue (modulation * source + width, Number (0.0), Number (1.0));
}

// The position in the compensation table of a limited frequency (its whole part is the entry).
template <typename Number> Number compensationPosition (Number hertz)
{
    return hertz * Number (compensationIndexScale);
}
} // namespace vorda::voice::oscillatormodulation
