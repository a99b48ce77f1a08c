// Small arithmetic the voice module's files share, and the two steps the engine's formula headers
// (CutoffLaw.h and the others written on any number type) take from here for plain numbers; the
// lane kernel's vector type brings its own of the same names. Pure functions; any thread.
#pragma once

#include <algorithm>
#include <cmath>

namespace vorda::voice
{
template <typename T> T clampValue (T x, T low, T high)
{
    return std::min (std::max (x, low), high);
}

// Where the per-sample code keeps a float, a formula rounds to float; on a float that is nothing,
// on a double it is the rounding the float would have made.
inline float roundToFloat (float x) noexcept
{
    return x;
}
inline double roundToFloat (double x) noexcept
{
    return static_cast<double> (static_cast<float> (x));
}

// Signed power used by the velocity terms: the magnitude shaped, the sign kept.
inline float signedShape (float x, float exponent, float curveValue)
{
    return x >= 0.0f ? std::pow (x, exponent) * curveValue : -std::pow (std::abs (x), exponent) * curveValue;
}
} // namespace vorda::voice
