#include "engine/OversampledSaturator.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <emmintrin.h>

OversampledSaturator::OversampledSaturator() noexcept
    : b{0.01434449, 0.08606697, 0.2151674, 0.2868899, 0.2151674, 0.08606697, 0.01434449}, c{1.076052,  -1.662847,
                                                                                            1.191063,  -0.7403087,
                                                                                            0.2752158, -0.05722251}
{
}

// Audio thread.
double OversampledSaturator::step (LowPass& filter, double input) const noexcept
{
    double sum = b[0] * input;
    for (int k = 0; k < 6; ++k)
        sum += b[k + 1] * filter.inputs[k];
    for (int k = 0; k < 6; ++k)
        sum += c[k] * filter.outputs[k];
    const double output = static_cast<float> (sum);

    for (int k = 5; k > 0; --k)
    {
        filter.inputs[k] = filter.inputs[k - 1];
        filter.outputs[k] = filter.outputs[k - 1];
    }
    filter.inputs[0] = input;
    filter.outputs[0] = output;
    return output;
}

// Audio thread.
void OversampledSaturator::processSample (double& sample) noexcept
{
    leaveRest();

    // Zero-stuffing to twice the rate: the sample, then a zero.
    const double upsampledFirst = step (state.interpolation, sample);
    const double upsampledSecond = step (state.interpolation, 0.0);

    state.saturatedFirst = std::tanh (1.2 * upsampledFirst);
    state.saturatedSecond = std::tanh (1.2 * upsampledSecond);

    // Decimation keeps every second output.
    step (state.decimation, state.saturatedFirst);
    sample = step (state.decimation, state.saturatedSecond);
}

bool OversampledSaturator::State::operator== (const State& other) const noexcept
{
    const auto same = [] (const LowPass& a, const LowPass& b)
    { return std::equal (a.inputs, a.inputs + 6, b.inputs) && std::equal (a.outputs, a.outputs + 6, b.outputs); };
    return same (interpolation, other.interpolation) && same (decimation, other.decimation) &&
           saturatedFirst == other.saturatedFirst && saturatedSecond == other.saturatedSecond;
}

// Audio thread. The state the rest cycle has reached becomes the unit's state again.
void OversampledSaturator::leaveRest() noexcept
{
    if (!atRest)
        return;
    state = restStates[(restPhase + restPeriod - 1) % restPeriod];
    atRest = false;
    heldSamples = 0;
}

//==============================================================================
// The block path: left and right in the two lanes of one register, every filter value computed with the
// operations and in the order of step() and processSample(). The tanh is computed in the register too,
// within a few units in the last place of the library's; the filters round to float after it, so a
// sample comes out the same as the per-sample units' or, where a sum lands within those last bits of a
// float rounding boundary, one float step apart (below -130 dBFS, and dying away in the filters).
// Each filter step is one chain of dependent additions; the interpolation chain of one sample and the
// decimation chain of the sample before it are independent, which the processor overlaps.
namespace
{
__m128d pairOf (double left, double right) noexcept
{
    return _mm_set_pd (right, left);
}

double laneOf (__m128d pair, int lane) noexcept
{
    alignas (16) double lanes[2];
    _mm_store_pd (lanes, pair);
    return lanes[lane];
}

// The sum rounded to single precision and back, in both lanes.
__m128d roundToFloat (__m128d value) noexcept
{
    return _mm_cvtps_pd (_mm_cvtpd_ps (value));
}

// The hyperbolic tangent of both lanes, as expm1(2|x|) / (expm1(2|x|) + 2) with the sign of x put back.
// expm1 splits 2|x| into k ln 2 + r (ln 2 in two parts, so that k ln 2 is exact), sums the Taylor series
// of expm1(r) to r^13 (|r| <= ln 2 / 2: the first term left out is below 1e-17 of the sum), and scales
// by 2^k. Within 5 units in the last place of the library's tanh over the whole range; at 22 and above
// the result is 1, as there.
forcedinline __m128d stereoTanh (__m128d x) noexcept
{
    const __m128d signMask = _mm_set1_pd (-0.0);
    // The bound as the first operand lets a NaN through.
    const __m128d magnitude = _mm_min_pd (_mm_set1_pd (22.0), _mm_andnot_pd (signMask, x));
    const __m128d y = _mm_add_pd (magnitude, magnitude);

    constexpr double inverseLn2 = 1.44269504088896338700;
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    const __m128i k = _mm_cvtpd_epi32 (_mm_mul_pd (y, _mm_set1_pd (inverseLn2)));
    const __m128d kAsDouble = _mm_cvtepi32_pd (k);
    const __m128d r = _mm_sub_pd (_mm_sub_pd (y, _mm_mul_pd (kAsDouble, _mm_set1_pd (ln2High))),
                                  _mm_mul_pd (kAsDouble, _mm_set1_pd (ln2Low)));

    // expm1(r) = r p(r), p's coefficients 1 / (i + 1)! up to r^12, in Estrin's scheme: four levels of
    // independent products instead of a chain of twelve.
    const auto coefficient = [] (double value) { return _mm_set1_pd (value); };
    const auto pairTerm = [&coefficient, r] (double low, double high)
    { return _mm_add_pd (coefficient (low), _mm_mul_pd (coefficient (high), r)); };
    const __m128d r2 = _mm_mul_pd (r, r);
    const __m128d r4 = _mm_mul_pd (r2, r2);
    const __m128d r8 = _mm_mul_pd (r4, r4);
    const __m128d q0 = pairTerm (1.0, 1.0 / 2.0);
    const __m128d q1 = pairTerm (1.0 / 6.0, 1.0 / 24.0);
    const __m128d q2 = pairTerm (1.0 / 120.0, 1.0 / 720.0);
    const __m128d q3 = pairTerm (1.0 / 5040.0, 1.0 / 40320.0);
    const __m128d q4 = pairTerm (1.0 / 362880.0, 1.0 / 3628800.0);
    const __m128d q5 = pairTerm (1.0 / 39916800.0, 1.0 / 479001600.0);
    const __m128d q6 = coefficient (1.0 / 6227020800.0);
    const __m128d s0 = _mm_add_pd (q0, _mm_mul_pd (q1, r2));
    const __m128d s1 = _mm_add_pd (q2, _mm_mul_pd (q3, r2));
    const __m128d s2 = _mm_add_pd (q4, _mm_mul_pd (q5, r2));
    const __m128d t0 = _mm_add_pd (s0, _mm_mul_pd (s1, r4));
    const __m128d t1 = _mm_add_pd (s2, _mm_mul_pd (q6, r4));
    const __m128d expm1OfR = _mm_mul_pd (_mm_add_pd (t0, _mm_mul_pd (t1, r8)), r);

    // 2^k from its exponent bits; then expm1(y) = 2^k expm1(r) + (2^k - 1), exact in its second term.
    const __m128i exponent = _mm_add_epi64 (_mm_unpacklo_epi32 (k, _mm_setzero_si128()), _mm_set1_epi64x (1023));
    const __m128d twoToK = _mm_castsi128_pd (_mm_slli_epi64 (exponent, 52));
    const __m128d expm1OfY = _mm_add_pd (_mm_mul_pd (twoToK, expm1OfR), _mm_sub_pd (twoToK, _mm_set1_pd (1.0)));

    const __m128d magnitudeTanh = _mm_div_pd (expm1OfY, _mm_add_pd (expm1OfY, _mm_set1_pd (2.0)));
    return _mm_or_pd (magnitudeTanh, _mm_and_pd (signMask, x));
}
} // namespace

struct OversampledSaturator::StereoKernel
{
    struct LowPassPair
    {
        __m128d inputs[6];
        __m128d outputs[6];
    };

    struct StatePair
    {
        LowPassPair interpolation;
        LowPassPair decimation;
        __m128d saturatedFirst;
        __m128d saturatedSecond;
    };

    __m128d b[7];
    __m128d c[6];

    explicit StereoKernel (const OversampledSaturator& unit) noexcept
    {
        for (int k = 0; k < 7; ++k)
            b[k] = _mm_set1_pd (unit.b[k]);
        for (int k = 0; k < 6; ++k)
            c[k] = _mm_set1_pd (unit.c[k]);
    }

    static StatePair pack (const State& left, const State& right) noexcept
    {
        StatePair pair;
        const auto packFilter = [] (const LowPass& l, const LowPass& r, LowPassPair& out)
        {
            for (int k = 0; k < 6; ++k)
            {
                out.inputs[k] = pairOf (l.inputs[k], r.inputs[k]);
                out.outputs[k] = pairOf (l.outputs[k], r.outputs[k]);
            }
        };
        packFilter (left.interpolation, right.interpolation, pair.interpolation);
        packFilter (left.decimation, right.decimation, pair.decimation);
        pair.saturatedFirst = pairOf (left.saturatedFirst, right.saturatedFirst);
        pair.saturatedSecond = pairOf (left.saturatedSecond, right.saturatedSecond);
        return pair;
    }

    static State unpack (const StatePair& pair, int lane) noexcept
    {
        State state;
        const auto unpackFilter = [lane] (const LowPassPair& in, LowPass& out)
        {
            for (int k = 0; k < 6; ++k)
            {
                out.inputs[k] = laneOf (in.inputs[k], lane);
                out.outputs[k] = laneOf (in.outputs[k], lane);
            }
        };
        unpackFilter (pair.interpolation, state.interpolation);
        unpackFilter (pair.decimation, state.decimation);
        state.saturatedFirst = laneOf (pair.saturatedFirst, lane);
        state.saturatedSecond = laneOf (pair.saturatedSecond, lane);
        return state;
    }

    // The sum runs term by term in step()'s order; written out (not looped) so that the state stays
    // in registers and the shift is a renaming.
    template <std::size_t... k>
    __m128d sumTerms (const LowPassPair& filter, __m128d input, std::index_sequence<k...>) const noexcept
    {
        __m128d sum = _mm_mul_pd (b[0], input);
        ((sum = _mm_add_pd (sum, _mm_mul_pd (b[k + 1], filter.inputs[k]))), ...);
        ((sum = _mm_add_pd (sum, _mm_mul_pd (c[k], filter.outputs[k]))), ...);
        return sum;
    }

    template <std::size_t... k>
    static void shiftIn (LowPassPair& filter, __m128d input, __m128d output, std::index_sequence<k...>) noexcept
    {
        ((filter.inputs[5 - k] = filter.inputs[4 - k], filter.outputs[5 - k] = filter.outputs[4 - k]), ...);
        filter.inputs[0] = input;
        filter.outputs[0] = output;
    }

    __m128d step (LowPassPair& filter, __m128d input) const noexcept
    {
        const __m128d output = roundToFloat (sumTerms (filter, input, std::make_index_sequence<6>()));
        shiftIn (filter, input, output, std::make_index_sequence<5>());
        return output;
    }

    __m128d processSample (StatePair& state, __m128d input) const noexcept
    {
        const __m128d drive = _mm_set1_pd (1.2);
        const __m128d upsampledFirst = step (state.interpolation, input);
        const __m128d upsampledSecond = step (state.interpolation, _mm_setzero_pd());
        state.saturatedFirst = stereoTanh (_mm_mul_pd (drive, upsampledFirst));
        state.saturatedSecond = stereoTanh (_mm_mul_pd (drive, upsampledSecond));
        step (state.decimation, state.saturatedFirst);
        return step (state.decimation, state.saturatedSecond);
    }
};

// Audio thread. Runs the held inputs on from the current state, on a copy, looking for the step at which
// both units are back where they started: the states and outputs on the way are the cycle every further
// sample with these inputs goes round.
bool OversampledSaturator::findRestCycle (OversampledSaturator& left, OversampledSaturator& right,
                                          const StereoKernel& kernel) noexcept
{
    StereoKernel::StatePair probe = StereoKernel::pack (left.state, right.state);
    const __m128d input = pairOf (left.restInput, right.restInput);
    for (int period = 1; period <= longestRestCycle; ++period)
    {
        const __m128d output = kernel.processSample (probe, input);
        left.restStates[period - 1] = StereoKernel::unpack (probe, 0);
        right.restStates[period - 1] = StereoKernel::unpack (probe, 1);
        left.restOutputs[period - 1] = laneOf (output, 0);
        right.restOutputs[period - 1] = laneOf (output, 1);
        if (left.restStates[period - 1] == left.state && right.restStates[period - 1] == right.state)
        {
            for (auto* unit : {&left, &right})
            {
                unit->atRest = true;
                unit->restPeriod = period;
                unit->restPhase = 0;
            }
            return true;
        }
    }
    return false;
}

// Audio thread.
void OversampledSaturator::processStereoBlock (OversampledSaturator& left, OversampledSaturator& right,
                                               double* leftSamples, double* rightSamples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    int start = 0;
    if (left.atRest && right.atRest && left.restPhase == right.restPhase && left.restPeriod == right.restPeriod)
    {
        const int period = left.restPeriod;
        int phase = left.restPhase;
        while (start < numSamples && leftSamples[start] == left.restInput && rightSamples[start] == right.restInput)
        {
            leftSamples[start] = left.restOutputs[phase];
            rightSamples[start] = right.restOutputs[phase];
            phase = phase + 1 == period ? 0 : phase + 1;
            ++start;
        }
        left.restPhase = right.restPhase = phase;
        if (start == numSamples)
            return;
    }
    left.leaveRest();
    right.leaveRest();

    const StereoKernel kernel (left);
    StereoKernel::StatePair state = StereoKernel::pack (left.state, right.state);

    // Each chunk runs as a pipeline of three streams a few samples apart: the interpolation filter, the
    // tanh, and the decimation filter. The two filters are long chains of dependent additions; with the
    // streams side by side in one loop their waits overlap instead of adding up.
    constexpr int chunk = 64;
    constexpr int tanhLag = 3;
    constexpr int decimationLag = 6;
    for (int chunkStart = start; chunkStart < numSamples; chunkStart += chunk)
    {
        const int length = std::min (chunk, numSamples - chunkStart);
        double* chunkLeft = leftSamples + chunkStart;
        double* chunkRight = rightSamples + chunkStart;
        __m128d upsampled[chunk][2];
        __m128d saturated[chunk][2];

        for (int n = 0; n < length + decimationLag; ++n)
        {
            if (n < length)
            {
                const __m128d input = pairOf (chunkLeft[n], chunkRight[n]);
                upsampled[n][0] = kernel.step (state.interpolation, input);
                upsampled[n][1] = kernel.step (state.interpolation, _mm_setzero_pd());
            }
            if (const int t = n - tanhLag; t >= 0 && t < length)
            {
                const __m128d drive = _mm_set1_pd (1.2);
                saturated[t][0] = stereoTanh (_mm_mul_pd (drive, upsampled[t][0]));
                saturated[t][1] = stereoTanh (_mm_mul_pd (drive, upsampled[t][1]));
            }
            if (const int d = n - decimationLag; d >= 0)
            {
                kernel.step (state.decimation, saturated[d][0]);
                const __m128d output = kernel.step (state.decimation, saturated[d][1]);

                // How long both inputs have held their value (read before the output replaces them).
                const double inputLeft = chunkLeft[d];
                const double inputRight = chunkRight[d];
                const bool held = inputLeft == left.restInput && inputRight == right.restInput;
                left.heldSamples = held ? left.heldSamples + 1 : 1;
                left.restInput = inputLeft;
                right.restInput = inputRight;

                _mm_storel_pd (chunkLeft + d, output);
                _mm_storeh_pd (chunkRight + d, output);
            }
        }
        state.saturatedFirst = saturated[length - 1][0];
        state.saturatedSecond = saturated[length - 1][1];
    }
    left.state = StereoKernel::unpack (state, 0);
    right.state = StereoKernel::unpack (state, 1);

    // After a change the filters take a while to settle into their cycle: look for it once the inputs
    // have held for a while, and then only now and again, so that a settling tail in small blocks costs
    // little more than the samples themselves.
    if (left.heldSamples >= restSearchInterval && left.heldSamples - left.lastRestSearch >= restSearchInterval)
    {
        left.lastRestSearch = left.heldSamples;
        findRestCycle (left, right, kernel);
    }
    else if (left.heldSamples < left.lastRestSearch)
    {
        left.lastRestSearch = 0;
    }
}
