// The voice module's filter: a topology-preserving (trapezoidal) state-variable filter run at
// twice the sample rate, with high-pass, band-pass and low-pass outputs taken together.
// Coefficients and processing run per sample on the audio thread.
#pragma once

#include <algorithm>
#include <cmath>

class VoiceLaneRenderer;

namespace vorda::voice
{
class OversampledStateVariableFilter
{
public:
    static constexpr double lowestCutoffHz = 40.0;
    static constexpr double highestCutoffHz = 22000.0;

    struct Outputs
    {
        double highPass = 0.0;
        double bandPass = 0.0;
        double lowPass = 0.0;
    };

    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        // tan() below turns negative past half the oversampled rate; keep well short of it so low
        // sample rates cannot make the filter unstable.
        ceilingHz = std::min (highestCutoffHz, 0.45 * 2.0 * sampleRate);
    }

    double cutoffCeilingHz() const noexcept { return ceilingHz; }

    // cutoffHz is clamped to the audible range the rate allows; `resonance` 0..1 and `control`
    // (the cutoff control 0..1) set the damping, so resonance softens towards low cutoffs.
    // Audio thread.
    void setCoefficients (double cutoffHz, double resonance, double control) noexcept
    {
        const double hz = std::clamp (cutoffHz, lowestCutoffHz, ceilingHz);
        g = std::tan (pi * hz / (2.0 * sampleRate));
        k = 1.0 / (resonance * (0.7 * control + 0.3) * 21.55 + 0.45);
        h = 1.0 / (1.0 + g * (g + k));
    }

    // One output sample: two filter steps, the first fed the midpoint of the previous and the
    // current input. Audio thread.
    Outputs process (double input) noexcept
    {
        step ((input + previousInput) * 0.5);
        const Outputs out = step (input);
        previousInput = input;
        return out;
    }

    void reset() noexcept { s1 = s2 = previousInput = 0.0; }

    double coefficientG() const noexcept { return g; }

private:
    // The voice allocator's block rendering runs the same steps on many filters at once.
    friend class ::VoiceLaneRenderer;

    static constexpr double pi = 3.14159265358979323846;

    Outputs step (double u) noexcept
    {
        Outputs out;
        out.highPass = (u - (g + k) * s1 - s2) * h;
        out.bandPass = g * out.highPass + s1;
        out.lowPass = g * out.bandPass + s2;
        s1 = 2.0 * g * out.highPass + s1;
        s2 = 2.0 * g * out.bandPass + s2;
        return out;
    }

    double sampleRate = 44100.0;
    double ceilingHz = highestCutoffHz;
    double g = 0.0, k = 1.0, h = 1.0;
    double s1 = 0.0, s2 = 0.0, previousInput = 0.0;
};
} // namespace vorda::voice
