// The voice module's filter: a topology-preserving (trapezoidal) state-variable filter run at
// twice the sample rate, with high-pass, band-pass and low-pass outputs taken together; its arithmetic
// is StateVariableFilterLaw's, which the lane kernel runs too. Coefficients and processing run per
// sample on the audio thread.
#pragma once

#include "engine/CutoffLaw.h"
#include "engine/StateVariableFilterLaw.h"

#include <algorithm>
#include <cmath>

class VoiceLaneRenderer;

namespace vorda::voice
{
class OversampledStateVariableFilter
{
public:
    using Outputs = filterlaw::Outputs<double>;

    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        // tan() below turns negative past half the oversampled rate; keep well short of it so low
        // sample rates cannot make the filter unstable.
        ceilingHz = std::min (CutoffLaw::highestHertz, 0.45 * 2.0 * sampleRate);
    }

    double cutoffCeilingHz() const noexcept { return ceilingHz; }

    // cutoffHz is clamped to the audible range the rate allows; `resonance` 0..1 and `control`
    // (the cutoff control 0..1) set the damping, so resonance softens towards low cutoffs.
    // Audio thread.
    void setCoefficients (double cutoffHz, double resonance, double control) noexcept
    {
        coefficients = filterlaw::coefficients (CutoffLaw::limitedHertz (cutoffHz, ceilingHz), resonance, control,
                                                2.0 * sampleRate, [] (double x) { return std::tan (x); });
    }

    // One output sample: two filter steps, the first fed the midpoint of the previous and the
    // current input. Audio thread.
    Outputs process (double input) noexcept { return filterlaw::process (input, coefficients, s1, s2, previousInput); }

    void reset() noexcept { s1 = s2 = previousInput = 0.0; }

    double coefficientG() const noexcept { return coefficients.g; }

private:
    // The voice allocator's block rendering runs the same steps on many filters at once.
    friend class ::VoiceLaneRenderer;

    double sampleRate = 44100.0;
    double ceilingHz = CutoffLaw::highestHertz;
    filterlaw::Coefficients<double> coefficients{0.0, 1.0, 1.0};
    double s1 = 0.0, s2 = 0.0, previousInput = 0.0;
};
} // namespace vorda::voice
