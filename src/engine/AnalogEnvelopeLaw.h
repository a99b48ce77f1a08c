// The envelope's per-sample arithmetic: where the attack aims and ends, where the release counts as
// died away, each stage's one-pole step and the shaped output. Templates on the number type, so
// AnalogEnvelope and the lane kernel (which runs many envelopes at once) compute the same levels;
// each keeps its own way of choosing the stage. Stateless; audio thread.
#pragma once

#include "engine/VoiceModuleMath.h"

namespace vorda::voice::envelopelaw
{
// Stage numbers as the envelope keeps them.
enum Stage
{
    attackStage = 0,
    decaySustainStage = 1,
    releaseStage = 3
};

inline constexpr double attackAim = 1.05;      // the attack aims past full level, like a charging capacitor
inline constexpr double attackEnd = 0.99;      // the level where the attack hands over to decay-sustain
inline constexpr double releaseFloor = 0.0005; // at or below this a released note has died away

template <typename Number> Number attackStep (Number level, Number coefficient, Number input)
{
    return level * coefficient + input * Number (attackAim);
}

template <typename Number> Number decayStep (Number level, Number sustain, Number coefficient, Number input)
{
    return sustain * input + coefficient * level;
}

template <typename Number> Number releaseStep (Number level, Number coefficient)
{
    return level * coefficient;
}

// The output: the fourth power of the level times the gain, in single precision, within 0..1.
template <typename Number> Number shapedOutput (Number level, Number gain)
{
    using vorda::voice::clampValue;
    using vorda::voice::roundToFloat;
    const Number squared = level * level;
    return clampValue (roundToFloat (squared * squared * gain), Number (0.0), Number (1.0));
}
} // namespace vorda::voice::envelopelaw
