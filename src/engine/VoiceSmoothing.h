// The one-pole smoothing a voice module applies every sample to what its parameters and performance
// inputs set: the internal and MIDI pitch bend, the filter's cutoff control and the amplifier's level.
// Templates on the number type, so the module's per-sample code and the lane kernel smooth alike.
// Stateless; audio thread.
#pragma once

#include "engine/VoiceModuleMath.h"

namespace vorda::voice::smoothing
{
// The module's own pitch bend (its bend parameter over its range), and the MIDI pitch bend.
template <typename Number> Number internalBend (Number smoothed, Number factor)
{
    return Number (0.001) * factor + Number (0.999) * smoothed;
}

template <typename Number> Number midiBend (Number smoothed, Number target)
{
    return Number (0.01) * target + Number (0.99) * smoothed;
}

// The cutoff control: the cutoff term with its velocity offset and pressure term.
template <typename Number> Number cutoffControl (Number smoothed, Number target)
{
    return Number (0.01) * target + Number (0.99) * smoothed;
}

// The amplifier's level, kept in single precision.
template <typename Number> Number level (Number smoothed, Number target)
{
    using vorda::voice::roundToFloat;
    return roundToFloat (roundToFloat (Number (0.01f) * target) + roundToFloat (Number (0.99f) * smoothed));
}
} // namespace vorda::voice::smoothing
