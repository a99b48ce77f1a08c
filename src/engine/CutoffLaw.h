// The filter's cutoff law, shared by the engine, the parameter texts and the readers of typed values:
// a cutoff position p (0..1) sets the cutoff to p^4 x 21960 + 40 Hz, so the knob spends most of its
// travel in the low and middle range. Stateless; any thread.
#pragma once

#include <algorithm>
#include <cmath>

namespace CutoffLaw
{
inline constexpr double lowestHertz = 40.0;
inline constexpr double spanHertz = 21960.0; // up to 22000 Hz

// The cutoff of a parameter position.
inline double hertzFromPosition (double position)
{
    return std::pow (position, 4.0) * spanHertz + lowestHertz;
}

// The cutoff of the filter's control signal, which is already the square of a position (the engine
// squares the parameter once and adds its modulation to that).
inline double hertzFromControl (double control)
{
    return control * control * spanHertz + lowestHertz;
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
