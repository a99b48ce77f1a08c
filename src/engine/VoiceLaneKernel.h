// The voice modules' per-sample rendering (oscillators, envelopes, LFO, filter, amplifier) written once
// over a vector of lanes, one module per lane. Each instruction-set build (VoiceLaneKernelSse2.cpp,
// ...Avx2.cpp, ...Avx512.cpp) defines one of VORDA_LANES_SSE2, VORDA_LANES_AVX2, VORDA_LANES_AVX512 and
// includes this file once. Everything here has internal linkage on purpose: the builds are compiled
// with different instruction sets, and no function of one may stand in for another's at link time.
// The steps and their arithmetic follow vordavoice's per-sample rendering operation for operation,
// floats rounded where it keeps floats, so each lane gives that code's samples; only tan and 2^x come
// from FastMath's polynomials. Audio thread: no heap, no locks, no calls out.
#pragma once

#include "engine/FastMath.h"
#include "engine/VoiceLaneState.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace
{
using namespace vorda::voice::lanes;

// Asks for the cache line at `address`. Written out: GCC 12 at -O2 drops __builtin_prefetch in the kernel.
inline void prefetchAddress (std::uintptr_t address) noexcept
{
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*> (address)));
}

//==================================================================================================
// The register types: Lanes holds `width` doubles, LaneMask a truth value per lane.

#if defined(VORDA_LANES_SSE2)
struct Lanes
{
    static constexpr int width = 2;
    __m128d v;
};
struct LaneMask
{
    __m128d m;
};
inline Lanes load (const double* p) noexcept
{
    return {_mm_load_pd (p)};
}
inline void store (double* p, Lanes a) noexcept
{
    _mm_store_pd (p, a.v);
}
inline Lanes broadcast (double x) noexcept
{
    return {_mm_set1_pd (x)};
}
inline Lanes operator+ (Lanes a, Lanes b) noexcept
{
    return {_mm_add_pd (a.v, b.v)};
}
inline Lanes operator- (Lanes a, Lanes b) noexcept
{
    return {_mm_sub_pd (a.v, b.v)};
}
inline Lanes operator* (Lanes a, Lanes b) noexcept
{
    return {_mm_mul_pd (a.v, b.v)};
}
inline Lanes operator/ (Lanes a, Lanes b) noexcept
{
    return {_mm_div_pd (a.v, b.v)};
}
inline Lanes minimum (Lanes a, Lanes b) noexcept
{
    return {_mm_min_pd (a.v, b.v)};
}
inline Lanes maximum (Lanes a, Lanes b) noexcept
{
    return {_mm_max_pd (a.v, b.v)};
}
inline LaneMask operator<(Lanes a, Lanes b) noexcept
{
    return {_mm_cmplt_pd (a.v, b.v)};
}
inline LaneMask operator<= (Lanes a, Lanes b) noexcept
{
    return {_mm_cmple_pd (a.v, b.v)};
}
inline LaneMask operator> (Lanes a, Lanes b) noexcept
{
    return {_mm_cmpgt_pd (a.v, b.v)};
}
inline LaneMask operator>= (Lanes a, Lanes b) noexcept
{
    return {_mm_cmpge_pd (a.v, b.v)};
}
inline LaneMask operator== (Lanes a, Lanes b) noexcept
{
    return {_mm_cmpeq_pd (a.v, b.v)};
}
inline LaneMask operator!= (Lanes a, Lanes b) noexcept
{
    return {_mm_cmpneq_pd (a.v, b.v)};
}
inline LaneMask operator& (LaneMask a, LaneMask b) noexcept
{
    return {_mm_and_pd (a.m, b.m)};
}
inline LaneMask operator| (LaneMask a, LaneMask b) noexcept
{
    return {_mm_or_pd (a.m, b.m)};
}
inline LaneMask operator!(LaneMask a) noexcept
{
    return {_mm_xor_pd (a.m, _mm_castsi128_pd (_mm_set1_epi32 (-1)))};
}
inline Lanes select (LaneMask m, Lanes a, Lanes b) noexcept
{
    return {_mm_or_pd (_mm_and_pd (m.m, a.v), _mm_andnot_pd (m.m, b.v))};
}
inline int bits (LaneMask m) noexcept
{
    return _mm_movemask_pd (m.m);
}
inline Lanes roundToFloat (Lanes a) noexcept
{
    return {_mm_cvtps_pd (_mm_cvtpd_ps (a.v))};
}
inline Lanes operator- (Lanes a) noexcept
{
    return {_mm_xor_pd (a.v, _mm_set1_pd (-0.0))};
}

// Whole part towards minus infinity for |x| < 2^31.
inline Lanes floorSmall (Lanes x) noexcept
{
    const __m128d truncated = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (x.v));
    const __m128d tooHigh = _mm_cmpgt_pd (truncated, x.v);
    return {_mm_sub_pd (truncated, _mm_and_pd (tooHigh, _mm_set1_pd (1.0)))};
}

// The tables of the group's lanes, and one entry of each: the entry at the whole part of `position`
// (0 <= position < 2^31), masked with `indexMask`.
struct TableBases
{
    const float* lane[2];
};
inline TableBases tableBases (const float* const* tables, int firstLane) noexcept
{
    return {{tables[firstLane], tables[firstLane + 1]}};
}
inline Lanes gatherTable (const TableBases& bases, Lanes position, int indexMask) noexcept
{
    const __m128i index = _mm_and_si128 (_mm_cvttpd_epi32 (position.v), _mm_set1_epi32 (indexMask));
    const int first = _mm_cvtsi128_si32 (index);
    const int second = _mm_cvtsi128_si32 (_mm_srli_si128 (index, 4));
    return {_mm_set_pd (static_cast<double> (bases.lane[1][second]), static_cast<double> (bases.lane[0][first]))};
}
// The addresses of the entries gatherTable reads at `position`.
inline __m128i tableAddresses (const TableBases& bases, Lanes position, int indexMask) noexcept
{
    const __m128i index = _mm_and_si128 (_mm_cvttpd_epi32 (position.v), _mm_set1_epi32 (indexMask));
    const float* first = bases.lane[0] + _mm_cvtsi128_si32 (index);
    const float* second = bases.lane[1] + _mm_cvtsi128_si32 (_mm_srli_si128 (index, 4));
    return _mm_set_epi64x (static_cast<long long> (reinterpret_cast<std::uintptr_t> (second)),
                           static_cast<long long> (reinterpret_cast<std::uintptr_t> (first)));
}

// 2^n for whole n in the normal exponent range.
inline Lanes powerOfTwo (Lanes whole) noexcept
{
    // Adding 2^52 + 1023 leaves n + 1023 in the low mantissa bits; shifted up it is the exponent field.
    const __m128d biased = _mm_add_pd (whole.v, _mm_set1_pd (4503599627370496.0 + 1023.0));
    return {_mm_castsi128_pd (_mm_slli_epi64 (_mm_castpd_si128 (biased), 52))};
}

#elif defined(VORDA_LANES_AVX2)
struct Lanes
{
    static constexpr int width = 4;
    __m256d v;
};
struct LaneMask
{
    __m256d m;
};
inline Lanes load (const double* p) noexcept
{
    return {_mm256_load_pd (p)};
}
inline void store (double* p, Lanes a) noexcept
{
    _mm256_store_pd (p, a.v);
}
inline Lanes broadcast (double x) noexcept
{
    return {_mm256_set1_pd (x)};
}
inline Lanes operator+ (Lanes a, Lanes b) noexcept
{
    return {_mm256_add_pd (a.v, b.v)};
}
inline Lanes operator- (Lanes a, Lanes b) noexcept
{
    return {_mm256_sub_pd (a.v, b.v)};
}
inline Lanes operator* (Lanes a, Lanes b) noexcept
{
    return {_mm256_mul_pd (a.v, b.v)};
}
inline Lanes operator/ (Lanes a, Lanes b) noexcept
{
    return {_mm256_div_pd (a.v, b.v)};
}
inline Lanes minimum (Lanes a, Lanes b) noexcept
{
    return {_mm256_min_pd (a.v, b.v)};
}
inline Lanes maximum (Lanes a, Lanes b) noexcept
{
    return {_mm256_max_pd (a.v, b.v)};
}
inline LaneMask operator<(Lanes a, Lanes b) noexcept
{
    return {_mm256_cmp_pd (a.v, b.v, _CMP_LT_OQ)};
}
inline LaneMask operator<= (Lanes a, Lanes b) noexcept
{
    return {_mm256_cmp_pd (a.v, b.v, _CMP_LE_OQ)};
}
inline LaneMask operator> (Lanes a, Lanes b) noexcept
{
    return {_mm256_cmp_pd (a.v, b.v, _CMP_GT_OQ)};
}
inline LaneMask operator>= (Lanes a, Lanes b) noexcept
{
    return {_mm256_cmp_pd (a.v, b.v, _CMP_GE_OQ)};
}
inline LaneMask operator== (Lanes a, Lanes b) noexcept
{
    return {_mm256_cmp_pd (a.v, b.v, _CMP_EQ_OQ)};
}
inline LaneMask operator!= (Lanes a, Lanes b) noexcept
{
    return {_mm256_cmp_pd (a.v, b.v, _CMP_NEQ_UQ)};
}
inline LaneMask operator& (LaneMask a, LaneMask b) noexcept
{
    return {_mm256_and_pd (a.m, b.m)};
}
inline LaneMask operator| (LaneMask a, LaneMask b) noexcept
{
    return {_mm256_or_pd (a.m, b.m)};
}
inline LaneMask operator!(LaneMask a) noexcept
{
    return {_mm256_xor_pd (a.m, _mm256_castsi256_pd (_mm256_set1_epi32 (-1)))};
}
inline Lanes select (LaneMask m, Lanes a, Lanes b) noexcept
{
    return {_mm256_blendv_pd (b.v, a.v, m.m)};
}
inline int bits (LaneMask m) noexcept
{
    return _mm256_movemask_pd (m.m);
}
inline Lanes roundToFloat (Lanes a) noexcept
{
    return {_mm256_cvtps_pd (_mm256_cvtpd_ps (a.v))};
}
inline Lanes operator- (Lanes a) noexcept
{
    return {_mm256_xor_pd (a.v, _mm256_set1_pd (-0.0))};
}
inline Lanes floorSmall (Lanes x) noexcept
{
    return {_mm256_round_pd (x.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)};
}
struct TableBases
{
    __m256i addresses;
};
inline TableBases tableBases (const float* const* tables, int firstLane) noexcept
{
    return {_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (tables + firstLane))};
}
inline __m256i tableAddresses (const TableBases& bases, Lanes position, int indexMask) noexcept
{
    const __m128i index = _mm_and_si128 (_mm256_cvttpd_epi32 (position.v), _mm_set1_epi32 (indexMask));
    const __m256i offsets = _mm256_slli_epi64 (_mm256_cvtepi32_epi64 (index), 2);
    return _mm256_add_epi64 (bases.addresses, offsets);
}
inline Lanes gatherTable (const TableBases& bases, Lanes position, int indexMask) noexcept
{
    const __m256i addresses = tableAddresses (bases, position, indexMask);
    return {_mm256_cvtps_pd (_mm256_i64gather_ps (static_cast<const float*> (nullptr), addresses, 1))};
}
inline Lanes powerOfTwo (Lanes whole) noexcept
{
    const __m256d biased = _mm256_add_pd (whole.v, _mm256_set1_pd (4503599627370496.0 + 1023.0));
    return {_mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (biased), 52))};
}

#elif defined(VORDA_LANES_AVX512)
struct Lanes
{
    static constexpr int width = 8;
    __m512d v;
};
struct LaneMask
{
    __mmask8 m;
};
inline Lanes load (const double* p) noexcept
{
    return {_mm512_load_pd (p)};
}
inline void store (double* p, Lanes a) noexcept
{
    _mm512_store_pd (p, a.v);
}
inline Lanes broadcast (double x) noexcept
{
    return {_mm512_set1_pd (x)};
}
inline Lanes operator+ (Lanes a, Lanes b) noexcept
{
    return {_mm512_add_pd (a.v, b.v)};
}
inline Lanes operator- (Lanes a, Lanes b) noexcept
{
    return {_mm512_sub_pd (a.v, b.v)};
}
inline Lanes operator* (Lanes a, Lanes b) noexcept
{
    return {_mm512_mul_pd (a.v, b.v)};
}
inline Lanes operator/ (Lanes a, Lanes b) noexcept
{
    return {_mm512_div_pd (a.v, b.v)};
}
inline Lanes minimum (Lanes a, Lanes b) noexcept
{
    return {_mm512_min_pd (a.v, b.v)};
}
inline Lanes maximum (Lanes a, Lanes b) noexcept
{
    return {_mm512_max_pd (a.v, b.v)};
}
inline LaneMask operator<(Lanes a, Lanes b) noexcept
{
    return {_mm512_cmp_pd_mask (a.v, b.v, _CMP_LT_OQ)};
}
inline LaneMask operator<= (Lanes a, Lanes b) noexcept
{
    return {_mm512_cmp_pd_mask (a.v, b.v, _CMP_LE_OQ)};
}
inline LaneMask operator> (Lanes a, Lanes b) noexcept
{
    return {_mm512_cmp_pd_mask (a.v, b.v, _CMP_GT_OQ)};
}
inline LaneMask operator>= (Lanes a, Lanes b) noexcept
{
    return {_mm512_cmp_pd_mask (a.v, b.v, _CMP_GE_OQ)};
}
inline LaneMask operator== (Lanes a, Lanes b) noexcept
{
    return {_mm512_cmp_pd_mask (a.v, b.v, _CMP_EQ_OQ)};
}
inline LaneMask operator!= (Lanes a, Lanes b) noexcept
{
    return {_mm512_cmp_pd_mask (a.v, b.v, _CMP_NEQ_UQ)};
}
inline LaneMask operator& (LaneMask a, LaneMask b) noexcept
{
    return {static_cast<__mmask8> (a.m & b.m)};
}
inline LaneMask operator| (LaneMask a, LaneMask b) noexcept
{
    return {static_cast<__mmask8> (a.m | b.m)};
}
inline LaneMask operator!(LaneMask a) noexcept
{
    return {static_cast<__mmask8> (~a.m)};
}
inline Lanes select (LaneMask m, Lanes a, Lanes b) noexcept
{
    return {_mm512_mask_blend_pd (m.m, b.v, a.v)};
}
inline int bits (LaneMask m) noexcept
{
    return m.m;
}
inline Lanes roundToFloat (Lanes a) noexcept
{
    return {_mm512_cvtps_pd (_mm512_cvtpd_ps (a.v))};
}
inline Lanes operator- (Lanes a) noexcept
{
    return {_mm512_castsi512_pd (_mm512_xor_si512 (
        _mm512_castpd_si512 (a.v), _mm512_set1_epi64 (static_cast<long long> (0x8000000000000000ull))))};
}
inline Lanes floorSmall (Lanes x) noexcept
{
    return {_mm512_roundscale_pd (x.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)};
}
struct TableBases
{
    __m512i addresses;
};
inline TableBases tableBases (const float* const* tables, int firstLane) noexcept
{
    return {_mm512_loadu_si512 (tables + firstLane)};
}
inline __m512i tableAddresses (const TableBases& bases, Lanes position, int indexMask) noexcept
{
    const __m512i index = _mm512_and_si512 (_mm512_cvttpd_epi64 (position.v), _mm512_set1_epi64 (indexMask));
    return _mm512_add_epi64 (bases.addresses, _mm512_slli_epi64 (index, 2));
}
inline Lanes gatherTable (const TableBases& bases, Lanes position, int indexMask) noexcept
{
    return {_mm512_cvtps_pd (_mm512_i64gather_ps (tableAddresses (bases, position, indexMask), nullptr, 1))};
}
inline Lanes powerOfTwo (Lanes whole) noexcept
{
    const __m512d biased = _mm512_add_pd (whole.v, _mm512_set1_pd (4503599627370496.0 + 1023.0));
    return {_mm512_castsi512_pd (_mm512_slli_epi64 (_mm512_castpd_si512 (biased), 52))};
}
#else
#error "Define the instruction set of this build of the voice lane kernel."
#endif

// Asks for the cache lines of the entries gatherTable would read at `position`.
inline void prefetchTable (const TableBases& bases, Lanes position, int indexMask) noexcept
{
    const auto vector = tableAddresses (bases, position, indexMask);
    std::uint64_t addresses[sizeof (vector) / sizeof (std::uint64_t)];
    std::memcpy (addresses, &vector, sizeof (vector));
    for (const std::uint64_t address : addresses)
        prefetchAddress (static_cast<std::uintptr_t> (address));
}

constexpr int width = Lanes::width;
constexpr int allLanes = (1 << width) - 1;

inline bool any (LaneMask m) noexcept
{
    return bits (m) != 0;
}

// std::min (std::max (x, low), high), as the per-sample code clamps.
inline Lanes clamp (Lanes x, Lanes low, Lanes high) noexcept
{
    return minimum (maximum (x, low), high);
}

// Whole part towards minus infinity of x >= 0, at any size.
inline Lanes floorNonNegative (Lanes x) noexcept
{
    const Lanes big = broadcast (4503599627370496.0); // 2^52: from here every double is whole
    const Lanes rounded = (x + big) - big;            // x rounded to the nearest whole number
    const Lanes floored = select (rounded > x, rounded - broadcast (1.0), rounded);
    return select (x < big, floored, x);
}

// Whole part towards plus infinity of x >= 0, at any size.
inline Lanes ceilNonNegative (Lanes x) noexcept
{
    const Lanes big = broadcast (4503599627370496.0);
    const Lanes rounded = (x + big) - big;
    const Lanes ceiled = select (rounded < x, rounded + broadcast (1.0), rounded);
    return select (x < big, ceiled, x);
}

// FastMath::exp2, lane by lane.
inline Lanes exp2Lanes (Lanes x) noexcept
{
    using namespace vorda::fastmath;
    x = clamp (x, broadcast (-exp2Limit), broadcast (exp2Limit));
    const Lanes whole = floorSmall (x + broadcast (0.5));
    const Lanes f = x - whole;
    // Horner's steps paired up (Estrin's scheme) to shorten the chain of dependent operations.
    const auto c = [] (int k) { return broadcast (exp2Coefficients[k]); };
    const Lanes f2 = f * f;
    const Lanes f4 = f2 * f2;
    const Lanes p01 = c (0) * f + c (1), p23 = c (2) * f + c (3), p45 = c (4) * f + c (5);
    const Lanes p67 = c (6) * f + c (7), p89 = c (8) * f + c (9), p1011 = c (10) * f + c (11);
    const Lanes upper = (p01 * f2 + p23) * f4 + (p45 * f2 + p67);
    const Lanes lower = p89 * f2 + p1011;
    return (upper * f4 + lower) * powerOfTwo (whole);
}

// FastMath::tan, lane by lane (0 < x < pi/2).
inline Lanes tanLanes (Lanes x) noexcept
{
    using namespace vorda::fastmath;
    const LaneMask upper = x > broadcast (quarterPi);
    const Lanes reduced = ((x - broadcast (halfPiParts[0])) - broadcast (halfPiParts[1])) - broadcast (halfPiParts[2]);
    const Lanes z = select (upper, reduced, x);
    const Lanes zz = z * z;
    const Lanes p = (broadcast (tanP[0]) * zz + broadcast (tanP[1])) * zz + broadcast (tanP[2]);
    const Lanes q =
        (((zz + broadcast (tanQ[0])) * zz + broadcast (tanQ[1])) * zz + broadcast (tanQ[2])) * zz + broadcast (tanQ[3]);
    const Lanes numerator = z * (q + zz * p);
    return select (upper, -q, numerator) / select (upper, numerator, q);
}

// The per-sample code's polyBlep(t, dt), one division per lane.
inline Lanes polyBlepLanes (Lanes t, Lanes dt) noexcept
{
    const Lanes one = broadcast (1.0);
    const LaneMask rising = t < dt;
    const LaneMask falling = t > one - dt;
    const Lanes x = select (rising, t, t - one) / dt;
    const Lanes twoX = broadcast (2.0) * x;
    const Lanes start = twoX - x * x - one;
    const Lanes end = x * x + twoX + one;
    return select (rising, start, select (falling, end, broadcast (0.0)));
}

// pulsePhase(phase, width): shifted back by the width, folded into 0..1.
inline Lanes pulsePhaseLanes (Lanes phase, Lanes shift) noexcept
{
    const Lanes shifted = phase - shift;
    return select (shifted < broadcast (0.0), shifted + broadcast (1.0), shifted);
}

// slaveCyclePosition and syncedBlep of the per-sample code: the correction of a hard-synced slave wave.
inline Lanes syncedSlaveWave (Lanes scaled, Lanes dt, Lanes ratio, Lanes ratioWhole, Lanes& fraction) noexcept
{
    const Lanes zero = broadcast (0.0), one = broadcast (1.0);
    const LaneMask beyondFirst = scaled > one;
    const Lanes whole = select (beyondFirst, ceilNonNegative (scaled) - one, zero);
    fraction = select (beyondFirst, scaled - whole, scaled);

    Lanes lastCycle = select ((ratioWhole > zero) & (whole != ratioWhole), one, ratio - ratioWhole);
    const LaneMask start = fraction < dt;
    lastCycle = select (lastCycle - dt < zero, dt, lastCycle);
    const LaneMask end = fraction > lastCycle - dt;

    const Lanes x = select (start, fraction, fraction - lastCycle) / dt;
    const Lanes twoX = broadcast (2.0) * x;
    Lanes startCorrection = twoX - x * x - one;
    startCorrection = select (whole == zero, startCorrection * (ratio - ratioWhole), startCorrection);
    const Lanes endCorrection = (x * x + twoX + one) * lastCycle;
    const Lanes correction = select (start, startCorrection, select (end, endCorrection, zero));
    return -(broadcast (2.0) * fraction - one - correction);
}

// One modulation source of each lane (codes of SourceCode).
struct SourceMasks
{
    LaneMask envelope1, envelope2, vco3Signal, lfo;

    static SourceMasks of (Lanes code) noexcept
    {
        return {code == broadcast (sourceEnvelope1), code == broadcast (sourceEnvelope2),
                code == broadcast (sourceVco3Signal), code == broadcast (sourceLfo)};
    }

    Lanes pick (Lanes env1, Lanes env2, Lanes signal, Lanes lfoValue) const noexcept
    {
        return select (envelope1, env1,
                       select (envelope2, env2, select (vco3Signal, signal, select (lfo, lfoValue, broadcast (1.0)))));
    }
};

// Table indices as the per-sample code forms them (truncated; the cosine's wrapped into its table).
constexpr int wholeIndex = 0x7fffffff;
constexpr int wrappedIndex = 65535;
// Samples ahead of the one rendered whose wave table entries are asked for.
constexpr double lookaheadSamples = 16.0;

// The envelope's per-sample step (AnalogEnvelope::renderSample without the start countdown, which
// the renderer keeps outside the stretch); `floored` marks the lanes whose release reached its floor.
struct EnvelopeLanes
{
    Lanes& level;
    Lanes& stage;
    Lanes& output;
    Lanes attackCoef, attackInput, decayCoef, decayInput, sustain, releaseCoef, released, gain;

    LaneMask step() noexcept
    {
        const Lanes zero = broadcast (0.0);
        const LaneMask attack = stage == zero;
        const LaneMask decay = stage == broadcast (1.0);
        const LaneMask release = stage == broadcast (3.0);

        const LaneMask reached = level >= broadcast (0.99);
        const Lanes attackLevel =
            select (reached, broadcast (0.99), level * attackCoef + attackInput * broadcast (1.05));
        const Lanes decayLevel = sustain * decayInput + decayCoef * level;
        const LaneMask floored = release & (level <= broadcast (0.0005)) & (released != zero);
        const Lanes releaseLevel = select (floored, zero, level * releaseCoef);

        level = select (attack, attackLevel, select (decay, decayLevel, select (release, releaseLevel, level)));
        stage = select (attack & reached, broadcast (1.0), stage);

        const Lanes squared = level * level;
        const Lanes shaped = roundToFloat (squared * squared * gain);
        output = minimum (maximum (shaped, zero), broadcast (1.0));
        return floored;
    }
};

constexpr double tableScale = 65536.0;
constexpr double compensationIndexScale = (65536 - 1) / 11500.0;
constexpr double frequencyLimit = 11500.0;

// Advances the lanes firstLane .. firstLane + width - 1 by numSamples samples.
inline void renderGroup (LaneState& s, LaneState& finished, const LaneTables& tables, const LaneSamples& samples,
                         int firstLane, int activeInGroup, int numSamples, LaneResults& results) noexcept
{
#define VORDA_LOAD_LANE_FIELD(name) Lanes name = load (s.name + firstLane);
    VORDA_VOICE_LANE_FIELDS (VORDA_LOAD_LANE_FIELD)
#undef VORDA_LOAD_LANE_FIELD

    const Lanes zero = broadcast (0.0), one = broadcast (1.0), two = broadcast (2.0);
    const Lanes table = broadcast (tableScale);
    const Lanes tableEnd = broadcast (tableScale - 1.0);
    const Lanes limit = broadcast (frequencyLimit);
    const Lanes indexScale = broadcast (compensationIndexScale);

    const SourceMasks sourceOf1 = SourceMasks::of (source1);
    const SourceMasks sourceOf2 = SourceMasks::of (source2);
    const SourceMasks sourceOfFilter = SourceMasks::of (filterSource);
    const SourceMasks sourceOfVco3Envelope = SourceMasks::of (envelopeInput3);
    const LaneMask noiseWave = lfoIsNoise != zero;
    const LaneMask follows = followsVibrato != zero;
    const LaneMask noiseInput3 = usesNoise3 != zero;
    const LaneMask sawWave3 = waveChoice3 == zero;
    const LaneMask sineWave3 = waveChoice3 == one;
    const LaneMask exponentialKeyscale = keyscaleExponential != zero;
    const LaneMask bandPassOutput = bandPass != zero;
    const LaneMask syncOn = hardSync != zero;
    const bool anyExponentialKeyscale = any (exponentialKeyscale);
    const bool anySync = any (syncOn);

    const TableBases lfoTables = tableBases (tables.lfoTable, firstLane);
    const TableBases lfoIntroCurves = tableBases (tables.lfoIntroCurve, firstLane);
    const TableBases vco3IntroCurves = tableBases (tables.vco3IntroCurve, firstLane);
    const TableBases compensationTables = tableBases (tables.compensation, firstLane);
    const TableBases cosineTables = tableBases (tables.cosine, firstLane);
    const bool anyFm1 = any (fmModulation1 != zero);
    const bool anyFm2 = any (fmModulation2 != zero);

    EnvelopeLanes envelope1{env1Level,       env1Stage,     env1Output,     env1AttackCoef,
                            env1AttackInput, env1DecayCoef, env1DecayInput, env1Sustain,
                            env1ReleaseCoef, env1Released,  env1Gain};
    EnvelopeLanes envelope2{env2Level,       env2Stage,     env2Output,     env2AttackCoef,
                            env2AttackInput, env2DecayCoef, env2DecayInput, env2Sustain,
                            env2ReleaseCoef, env2Released,  env2Gain};

    int alive = (1 << activeInGroup) - 1;
    int envelope2Floored = 0;
    const Lanes lookahead = broadcast (lookaheadSamples);
    Lanes phase3Step = zero; // VCO3's last phase step, for the lookahead

    for (int i = 0; i < numSamples; ++i)
    {
        // Glides.
        const auto glide = [&] (Lanes& current, Lanes& counter, Lanes target, Lanes increment)
        {
            const LaneMask moving = counter < glideLength;
            current = select (moving, roundToFloat (current + increment), roundToFloat (target));
            counter = select (moving, counter + one, counter);
        };
        glide (glide1Current, glide1Counter, glide1Target, glide1Increment);
        glide (glide2Current, glide2Counter, glide2Target, glide2Increment);
        glide (glide3Current, glide3Counter, glide3Target, glide3Increment);

        // Fade-in phases stop on the last entry of their curve.
        const auto advanceIntro = [&] (Lanes& phase, Lanes increment)
        {
            phase = select (phase < table, roundToFloat (phase + increment), phase);
            phase = select (phase >= table, tableEnd, phase);
        };
        advanceIntro (intro3Phase, intro3Increment);

        const LaneMask env1Floored = envelope1.step();
        const LaneMask env2FlooredNow = envelope2.step();
        envelope2Floored |= bits (env2FlooredNow) & alive;

        // LFO.
        advanceIntro (lfoIntroPhase, lfoIntroIncrement);
        lfoPhase = roundToFloat (lfoPhase + lfoStep);
        const LaneMask wrapped = !(lfoPhase < table);
        if (any (wrapped))
        {
            // The remainder past the table's end (exact for a float phase); anything not finite restarts
            // at 0, and a float this large is a whole number of cycles.
            const LaneMask finite = (lfoPhase - lfoPhase) == zero;
            const LaneMask huge = lfoPhase >= broadcast (549755813888.0); // 2^39
            const Lanes remainder = lfoPhase - floorSmall (lfoPhase * broadcast (1.0 / tableScale)) * table;
            lfoPhase = select (wrapped, select (finite & !huge, remainder, zero), lfoPhase);
        }
        // The wave tables are too large to stay in cache between blocks, and a short block gives the
        // processor's own prefetcher no time to learn the walk: ask for the entry a few samples on.
        prefetchTable (lfoTables, lfoPhase + lookahead * lfoStep, wrappedIndex);
        const Lanes introLevel = gatherTable (lfoIntroCurves, lfoIntroPhase, wholeIndex);
        const Lanes waveValue = gatherTable (lfoTables, lfoPhase, wholeIndex);
        const Lanes heldNoise = introLevel * load (samples.white[i] + firstLane);
        lfoValue = select (noiseWave, select (wrapped, heldNoise, lfoValue), roundToFloat (introLevel * waveValue));

        // Bend.
        internalBend = broadcast (0.001) * internalBendFactor + broadcast (0.999) * internalBend;
        midiBend = broadcast (0.01) * midiBendTarget + broadcast (0.99) * midiBend;
        const Lanes bend = internalBend * midiBend * select (follows, broadcast (samples.vibrato[i]), ownVibrato);

        // VCO3 and the modulation signal it makes.
        prefetchTable (cosineTables, table * (phase3 - lookahead * phase3Step), wrappedIndex);
        const Lanes sine3 = gatherTable (cosineTables, table * phase3, wrappedIndex);
        const Lanes noise3 = load (samples.drift3[i] + firstLane);
        const Lanes f3 = clamp (glide3Current * bend + noise3 * broadcast (0.0005), zero, limit);
        const Lanes gain3 = gatherTable (compensationTables, f3 * indexScale, wholeIndex);
        const Lanes dt3 = f3 * sampleRateReciprocal;
        const Lanes saw3 = two * phase3 - one - polyBlepLanes (phase3, dt3);
        const Lanes shifted3 = pulsePhaseLanes (phase3, broadcast (0.5));
        phase3 = phase3 - dt3;
        phase3Step = dt3;
        for (LaneMask below = phase3 < zero; any (below); below = phase3 < zero)
            phase3 = select (below, phase3 + one, phase3);
        const Lanes square3 = saw3 - (two * shifted3 - one - polyBlepLanes (shifted3, dt3));
        const Lanes wave3 = select (sawWave3, saw3, select (sineWave3, sine3, square3));
        const Lanes output3 = (waveLevel3 * wave3 + noiseLevel3 * noise3) * gain3;
        const Lanes envelopeInput =
            sourceOfVco3Envelope.pick (env1Output, env2Output, vco3Signal, lfoValue); // never the signal or LFO
        const Lanes modulationInput = select (noiseInput3, noise3, wave3);
        const Lanes intro3Level = gatherTable (vco3IntroCurves, intro3Phase, wholeIndex);
        vco3Signal = intro3Level * modulationInput * envelopeInput + envelopeInput;

        // VCO1 and VCO2 modulation.
        const Lanes source1Value = sourceOf1.pick (env1Output, env2Output, vco3Signal, lfoValue);
        const Lanes pulseWidth1 = clamp (widthModulation1 * source1Value + width1, zero, one);
        // Without FM the factor is 2^0 = 1 exactly.
        const Lanes fm1 = anyFm1 ? exp2Lanes (fmModulation1 * source1Value) : one;
        const Lanes f1 = clamp (
            (fm1 * bend + load (samples.drift1[i] + firstLane) * broadcast (0.0005)) * glide1Current, zero, limit);
        const Lanes gain1 = gatherTable (compensationTables, f1 * indexScale, wholeIndex);

        const Lanes source2Value = sourceOf2.pick (env1Output, env2Output, vco3Signal, lfoValue);
        const Lanes pulseWidth2 = clamp (widthModulation2 * source2Value + width2, zero, one);
        const Lanes fm2 = anyFm2 ? exp2Lanes (fmModulation2 * source2Value) : one;
        const Lanes f2 = clamp (
            (fm2 * bend + load (samples.drift2[i] + firstLane) * broadcast (0.0005)) * glide2Current, zero, limit);
        const Lanes gain2 = gatherTable (compensationTables, f2 * indexScale, wholeIndex);

        const Lanes dt1 = f1 * sampleRateReciprocal;
        const Lanes dt2 = f2 * sampleRateReciprocal;

        // VCO1 rises: inverted waves at the phase before it advances.
        const Lanes shifted1 = pulsePhaseLanes (phase1, pulseWidth1);
        const Lanes saw1 = -(two * phase1 - one - polyBlepLanes (phase1, dt1));
        const Lanes pulse1 = -(two * shifted1 - one - polyBlepLanes (shifted1, dt1));

        // VCO2 falls freely, or follows VCO1's phase where hard sync is on and the master moves.
        const Lanes shifted2 = pulsePhaseLanes (phase2, pulseWidth2);
        Lanes saw2 = two * phase2 - one - polyBlepLanes (phase2, dt2);
        Lanes freePhase2 = phase2 - dt2;
        for (LaneMask below = freePhase2 < zero; any (below); below = freePhase2 < zero)
            freePhase2 = select (below, freePhase2 + one, freePhase2);
        Lanes pulse2 = two * shifted2 - one - polyBlepLanes (shifted2, dt2);
        phase2 = freePhase2;

        const LaneMask syncing = syncOn & (f1 > zero);
        if (anySync && any (syncing))
        {
            const Lanes ratio = select (syncing, f2 / f1, zero);
            const Lanes ratioWhole = floorNonNegative (ratio);
            Lanes slavePhase, pulseFraction;
            const Lanes syncedSaw = syncedSlaveWave (phase1 * ratio, dt2, ratio, ratioWhole, slavePhase);
            const Lanes syncedPulse =
                syncedSlaveWave (pulsePhaseLanes (phase1, pulseWidth2) * ratio, dt2, ratio, ratioWhole, pulseFraction);
            saw2 = select (syncing, syncedSaw, saw2);
            pulse2 = select (syncing, syncedPulse, pulse2);
            phase2 = select (syncing, slavePhase, phase2);
        }

        phase1 = phase1 + dt1;
        for (LaneMask above = phase1 > one; any (above); above = phase1 > one)
        {
            phase1 = select (above, phase1 - one, phase1);
            phase2 = select (above & syncing, phase1, phase2);
        }

        const Lanes output2 = (saw2 * sawLevel2 + pulse2 * pulseLevel2) * gain2;
        const Lanes output1 = (saw1 * sawLevel1 + pulse1 * pulseLevel1) * gain1;
        const Lanes x = output1 + output2 + output3;

        // Filter: cutoff control, coefficients, two steps at the doubled rate.
        smoothedCutoff = broadcast (0.01) * cutoffTarget + broadcast (0.99) * smoothedCutoff;
        const Lanes control = clamp (filterDepth * sourceOfFilter.pick (env1Output, env2Output, vco3Signal, lfoValue) +
                                         smoothedCutoff + cutoffSpread,
                                     zero, one);
        Lanes hz = control * control * broadcast (21960.0) + broadcast (40.0);
        if (anyExponentialKeyscale)
        {
            const Lanes tracked =
                roundToFloat (roundToFloat (keyscaleRatio * hz) * keyscaleAmount) + keyscaleRemainder * hz;
            hz = select (exponentialKeyscale, tracked, hz);
        }
        hz = minimum (maximum (hz, broadcast (40.0)), ceilingHz);
        filterG = tanLanes (broadcast (3.14159265358979323846) * hz / doubleSampleRate);
        filterK =
            one / (resonance * (broadcast (0.7) * control + broadcast (0.3)) * broadcast (21.55) + broadcast (0.45));
        filterH = one / (one + filterG * (filterG + filterK));

        const Lanes twoG = two * filterG;
        const Lanes gPlusK = filterG + filterK;
        const Lanes u = (x + filterPrevious) * broadcast (0.5);
        Lanes hp = (u - gPlusK * filterS1 - filterS2) * filterH;
        Lanes bp = filterG * hp + filterS1;
        filterS1 = twoG * hp + filterS1;
        filterS2 = twoG * bp + filterS2;
        hp = (x - gPlusK * filterS1 - filterS2) * filterH;
        bp = filterG * hp + filterS1;
        const Lanes lp = filterG * bp + filterS2;
        filterS1 = twoG * hp + filterS1;
        filterS2 = twoG * bp + filterS2;
        filterPrevious = x;
        const Lanes y = select (bandPassOutput, bp, highPassWeight * hp + lowPassWeight * lp);

        // Amplifier, in single precision like the per-sample code.
        smoothedAmplitude = roundToFloat (roundToFloat (broadcast (static_cast<double> (0.01f)) * amplitudeTarget) +
                                          roundToFloat (broadcast (static_cast<double> (0.99f)) * smoothedAmplitude));
        store (results.amplified[i] + firstLane, smoothedAmplitude * y * env1Output);

        // A lane whose ENV1 died away ends its note after this sample: keep its state as it is now.
        const int finishing = bits (env1Floored) & alive;
        if (finishing != 0)
        {
            alignas (64) double staged[width];
#define VORDA_STORE_FINISHED_FIELD(name)                                                                               \
    store (staged, name);                                                                                              \
    for (int lane = 0; lane < width; ++lane)                                                                           \
        if ((finishing >> lane) & 1)                                                                                   \
            finished.name[firstLane + lane] = staged[lane];
            VORDA_VOICE_LANE_FIELDS (VORDA_STORE_FINISHED_FIELD)
#undef VORDA_STORE_FINISHED_FIELD
            for (int lane = 0; lane < width; ++lane)
                if ((finishing >> lane) & 1)
                    results.finishedAt[firstLane + lane] = i;
            alive &= ~finishing;
        }
    }

    for (int lane = 0; lane < activeInGroup; ++lane)
        results.envelope2Floored[firstLane + lane] = ((envelope2Floored >> lane) & 1) != 0;

#define VORDA_STORE_LANE_FIELD(name) store (s.name + firstLane, name);
    // Only what advanced goes back: the settings in the state are as they were gathered.
    VORDA_VOICE_LANE_ADVANCED_FIELDS (VORDA_STORE_LANE_FIELD)
#undef VORDA_STORE_LANE_FIELD
}

inline void renderAllGroups (LaneState& state, LaneState& finished, const LaneTables& tables,
                             const LaneSamples& samples, int activeLanes, int numSamples, LaneResults& results) noexcept
{
    for (int lane = 0; lane < laneCount; ++lane)
    {
        results.finishedAt[lane] = -1;
        results.envelope2Floored[lane] = false;
    }

    for (int first = 0; first < activeLanes; first += width)
    {
        const int inGroup = activeLanes - first < width ? activeLanes - first : width;
        renderGroup (state, finished, tables, samples, first, inGroup, numSamples, results);
    }
}
} // namespace
