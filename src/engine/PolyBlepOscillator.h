// Band-limited sawtooth and pulse waves of the voice module's oscillators: the polyBLEP
// correction, the free-running waves and the hard-synced slave wave that follows a master phase.
// Pure functions of the oscillator state; called per sample on the audio thread.
#pragma once

#include <cmath>

namespace vorda::voice
{
// Residual that rounds off a sawtooth's step when the phase t (0..1) is within one phase step dt
// of the wrap point.
inline double polyBlep (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double x = t / dt;
        return 2.0 * x - x * x - 1.0;
    }

    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return x * x + 2.0 * x + 1.0;
    }

    return 0.0;
}

// Phase shifted back by the pulse width, folded into 0..1.
inline double pulsePhase (double phase, double width) noexcept
{
    double shifted = phase - width;
    if (shifted < 0.0)
        shifted += 1.0;
    return shifted;
}

struct SawAndPulse
{
    double saw = 0.0;
    double pulse = 0.0; // the shifted sawtooth; saw minus it is a pulse wave
};

// A phase that falls by dt per sample (VCO2 unsynced, VCO3). Renders at the current phase, then
// advances it. Audio thread.
inline SawAndPulse fallingSawAndPulse (double& phase, double dt, double width) noexcept
{
    const double t = phase;
    const double shifted = pulsePhase (t, width);
    SawAndPulse out;
    out.saw = 2.0 * t - 1.0 - polyBlep (t, dt);

    phase -= dt;
    while (phase < 0.0)
        phase += 1.0;

    out.pulse = 2.0 * shifted - 1.0 - polyBlep (shifted, dt);
    return out;
}

// VCO1's rising phase: inverted waves at the phase as it stands; the caller advances the phase
// afterwards because the synced slave reads it first. Audio thread.
inline SawAndPulse risingSawAndPulse (double phase, double dt, double width) noexcept
{
    const double shifted = pulsePhase (phase, width);
    return {-(2.0 * phase - 1.0 - polyBlep (phase, dt)), -(2.0 * shifted - 1.0 - polyBlep (shifted, dt))};
}

// Position of a slave phase inside the master cycle. The slave runs `scaled` = masterPhase x ratio
// of its own cycles since the master's last reset: `wholeCycles` completed ones and `fraction`
// (0..1] into the current one. Computed in one step, so the cost does not grow with the ratio.
struct SlaveCyclePosition
{
    double fraction = 0.0;
    double wholeCycles = 0.0;
};

inline SlaveCyclePosition slaveCyclePosition (double scaled) noexcept
{
    if (!(scaled > 1.0))
        return {scaled, 0.0};

    // The slave sits at 1 rather than 0 on an exact cycle boundary, as when counting cycles off one
    // by one while more than one remains.
    const double whole = std::ceil (scaled) - 1.0;
    return {scaled - whole, whole};
}

// Correction for a hard-synced slave wave at `position`; `lastCycleLength` is the length (in
// slave cycles) of the partial cycle that the master's reset cuts short.
inline double syncedBlep (const SlaveCyclePosition& position, double dt, double ratio, double ratioWhole) noexcept
{
    double lastCycleLength = (ratioWhole > 0.0 && position.wholeCycles != ratioWhole) ? 1.0 : ratio - ratioWhole;
    const double m = position.fraction;

    if (m < dt)
    {
        const double x = m / dt;
        double correction = 2.0 * x - x * x - 1.0;
        // The reset that started this master cycle cut the slave's last cycle short, so its step
        // was only as tall as that partial cycle.
        if (position.wholeCycles == 0.0)
            correction *= ratio - ratioWhole;
        return correction;
    }

    if (lastCycleLength - dt < 0.0)
        lastCycleLength = dt;

    if (m > lastCycleLength - dt)
    {
        const double x = (m - lastCycleLength) / dt;
        return (x * x + 2.0 * x + 1.0) * lastCycleLength;
    }

    return 0.0;
}

// VCO2 hard-synced to VCO1: the slave's phase restarts with every master cycle. masterPhase is
// VCO1's phase before it advances, ratio = f2 / f1 (finite, >= 0), dt the slave's phase step.
// Stores the slave's new phase. Audio thread.
inline SawAndPulse hardSyncedSawAndPulse (double masterPhase, double ratio, double dt, double width,
                                          double& slavePhase) noexcept
{
    const double ratioWhole = std::floor (ratio);

    const auto sawPosition = slaveCyclePosition (masterPhase * ratio);
    slavePhase = sawPosition.fraction;
    const double saw = -(2.0 * sawPosition.fraction - 1.0 - syncedBlep (sawPosition, dt, ratio, ratioWhole));

    const auto pulsePosition = slaveCyclePosition (pulsePhase (masterPhase, width) * ratio);
    const double pulse = -(2.0 * pulsePosition.fraction - 1.0 - syncedBlep (pulsePosition, dt, ratio, ratioWhole));

    return {saw, pulse};
}
} // namespace vorda::voice
