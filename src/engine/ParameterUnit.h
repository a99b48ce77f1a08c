// The unit of an engine parameter: it picks the parameter's display text and whether its normalised
// position follows a cube law. Decided once, from the catalogue or a unit code, on the constructing
// thread; the audio thread only compares these values, never the code texts.
#pragma once

#include <string>

enum class ParameterUnit
{
    none,             // ""
    percent,          // "%"
    cutoff,           // "cf": filter cutoff position, shown in Hz
    waveMix,          // "wx": sawtooth on one side, square on the other
    vco3Mix,          // "3x": VCO3 wave on one side, noise on the other
    filterModulation, // "fm": negative or positive depth
    modulationMix,    // "mx": frequency modulation on one side, pulse width on the other
    pan,              // "pn": left/right shares
    envelopeTime,     // "ae": envelope times, a cube-law control shown as three times its value in ms
    milliseconds,     // "ms"
    seconds,          // "s": a cube-law control
    hertz,            // "Hz"
    lowercaseHertz,   // "hz", as the vibrato rate has always written it
    other             // any other code: shown after the number
};

namespace ParameterUnits
{
// The code text of a unit ("" for none); `other` has no code of its own.
const char* codeOf (ParameterUnit unit) noexcept;

// The unit a code text names; `other` for a code that names none of them.
ParameterUnit fromCode (const std::string& code) noexcept;

// Normalised positions of these units are cubed before they become values.
constexpr bool usesCubeLaw (ParameterUnit unit) noexcept
{
    return unit == ParameterUnit::envelopeTime || unit == ParameterUnit::seconds;
}
} // namespace ParameterUnits
