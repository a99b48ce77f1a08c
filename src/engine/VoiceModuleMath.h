// Small arithmetic the voice module's files share. Pure functions; any thread.
#pragma once

#include <algorithm>
#include <cmath>

namespace vorda::voice
{
template <typename T> T clampValue (T x, T low, T high)
{
    return std::min (std::max (x, low), high);
}

// Signed power used by the velocity terms: the magnitude shaped, the sign kept.
inline float signedShape (float x, float exponent, float curveValue)
{
    return x >= 0.0f ? std::pow (x, exponent) * curveValue : -std::pow (std::abs (x), exponent) * curveValue;
}
} // namespace vorda::voice
