/*
 * Translates between units and their code texts by searching one shared table, so both directions
 * use the same pairs.
 */
#include "engine/ParameterUnit.h"

#include <array>
#include <utility>

namespace
{
// The size must equal the number of rows: a missing row would leave a null code pointer for the
// searches to compare.
constexpr std::array<std::pair<ParameterUnit, const char*>, 13> codes{{
    {ParameterUnit::none, ""},
    {ParameterUnit::percent, "%"},
    {ParameterUnit::cutoff, "cf"},
    {ParameterUnit::waveMix, "wx"},
    {ParameterUnit::vco3Mix, "3x"},
    {ParameterUnit::filterModulation, "fm"},
    {ParameterUnit::modulationMix, "mx"},
    {ParameterUnit::pan, "pn"},
    {ParameterUnit::envelopeTime, "ae"},
    {ParameterUnit::milliseconds, "ms"},
    {ParameterUnit::seconds, "s"},
    {ParameterUnit::hertz, "Hz"},
    {ParameterUnit::lowercaseHertz, "hz"},
}};
} // namespace

namespace ParameterUnits
{
const char* codeOf (ParameterUnit unit) noexcept
{
    for (const auto& [candidate, code] : codes)
        if (candidate == unit)
            return code;

    return "";
}

ParameterUnit fromCode (const std::string& code) noexcept
{
    // Compares text exactly, including case: "Hz" gives hertz, "hz" gives lowercaseHertz.
    for (const auto& [unit, candidate] : codes)
        if (code == candidate)
            return unit;

    return ParameterUnit::other;
}
} // namespace ParameterUnits
