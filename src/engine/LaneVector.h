// The vector register type of the voice lane kernel: Lanes holds two, four or eight doubles (one
// per voice module), LaneMask a truth value per lane, with the arithmetic, comparisons, selection,
// table gathers and prefetches the kernel is written in. The engine's formula headers are templates
// on the number type, so they take Lanes as they take double or float. Each instruction-set build of
// the kernel defines one of VORDA_LANES_SSE2, VORDA_LANES_AVX2, VORDA_LANES_AVX512 before including
// this; everything has internal linkage, so no build's code can stand in for another's at link time.
// Audio thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace
{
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

    Lanes() = default;
    Lanes (__m128d vector) noexcept : v (vector) {}
    // A number stands for itself in every lane, so the engine's formulas read the same on lanes.
    Lanes (double x) noexcept : v (_mm_set1_pd (x)) {}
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

    Lanes() = default;
    Lanes (__m256d vector) noexcept : v (vector) {}
    // A number stands for itself in every lane, so the engine's formulas read the same on lanes.
    Lanes (double x) noexcept : v (_mm256_set1_pd (x)) {}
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

    Lanes() = default;
    Lanes (__m512d vector) noexcept : v (vector) {}
    // A number stands for itself in every lane, so the engine's formulas read the same on lanes.
    Lanes (double x) noexcept : v (_mm512_set1_pd (x)) {}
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

// std::min (std::max (x, low), high), as the per-sample code clamps (vorda::voice::clampValue).
inline Lanes clampValue (Lanes x, Lanes low, Lanes high) noexcept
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
} // namespace
