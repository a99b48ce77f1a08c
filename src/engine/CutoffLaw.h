// The filter's cutoff law, shared by the engine, the parameter texts and the readers of typed values:
// a cutoff position p (0..1) sets the cutoff to p^4 x 21960 + 40 Hz, so the knob spends most of its
// travel in the low and middle range. The forms the voice modules render with are templates on the
// number type, for the per-sample code's doubles and the lane kernel's vectors. Stateless; any thread.
#pragma once

#include "engine/VoiceModuleMath.h"

#include <algorithm>
#include <cmath>

namespace CutoffLaw
{
inline constexpr double lowestHertz = 40.0;
inline constexpr double spanHertz = 21960.0;
inline constexpr double highestHertz = lowestHertz + spanHertz; // 22000 Hz

// The cutoff of a parameter position.
inline double hertzFromPosition (double position)
{
    return std::pow (position, 4.0) * spanHertz + lowestHertz;
}

// The filter's control signal (0..1): the smoothed cutoff control moved by the filter's modulation
// source at its depth, plus the module's spread.
template <typename Number> Number control (Number depth, Number source, Number smoothedControl, Number spread)
{
    using vorda::voice::clampValue;
    return clampValue (depth * source + smoothedControl + spread, Number (0.0), Number (1.0));
}

// The cutoff of the filter's control signal, which is already the square of a position (the engine
// squares the parameter once and adds its modulation to that).
template <typename Number> Number hertzFromControl (Number control)
{
    return control * control * Number (spanHertz) + Number (lowestHertz);
}

// Exponential key tracking: the keyscale ratio's share `amount` of the cutoff (rounded to float twice,
// as the module keeps the ratio and the amount in floats) plus the untracked share (1 - amount).
template <typename Number> Number keyTrackedHertz (Number hertz, Number ratio, Number amount, Number untracked)
{
    using vorda::voice::roundToFloat;
    return roundToFloat (roundToFloat (ratio * hertz) * amount) + untracked * hertz;
}

// The cutoff the filter runs at: never below the law's floor, never above the ceiling its rate allows.
template <typename Number> Number limitedHertz (Number hertz, Number ceilingHertz)
{
    using vorda::voice::clampValue;
    return clampValue (hertz, Number (lowestHertz), ceilingHertz);
}

// The position whose cutoff is this many Hz; 0 at or below 40 Hz, 1 at or above 22000 Hz.
inline float positionFromHertz (double hertz)
{
    const auto proportion = static_cast<float> ((hertz - lowestHertz) / spanHertz);

    if (proportion <= 0.0f)
        return 0.0f;

    return std::min (1.0f, std::pow (proportion, 0.25f));
}
} // namespace CutoffLaw
