// The 32-bit Mersenne Twister (MT19937) with the standard library's seeding and output: the same
// numbers as std::mt19937 seeded alike. It regenerates and tempers its whole state at once, four words
// at a time where the processor has SSE2 (every x86-64 has), and hands the tempered words out one by
// one. Seeded on any thread; drawn from on the audio thread, without heap or locks.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VORDA_MERSENNE_TWISTER_SSE2 1
#endif

class MersenneTwister
{
public:
    static constexpr int stateSize = 624;

    explicit MersenneTwister (std::uint32_t seedValue = 5489u) noexcept { seed (seedValue); }

    void seed (std::uint32_t seedValue) noexcept
    {
        state[0] = seedValue;
        for (std::uint32_t i = 1; i < static_cast<std::uint32_t> (stateSize); ++i)
            state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
        next = stateSize;
    }

    // Audio thread.
    std::uint32_t operator()() noexcept
    {
        if (next >= stateSize)
            regenerate();
        return tempered[static_cast<std::size_t> (next++)];
    }

private:
    static constexpr int shift = 397;
    static constexpr std::uint32_t matrix = 0x9908b0dfu;
    static constexpr std::uint32_t upperBit = 0x80000000u;
    static constexpr std::uint32_t lowerBits = 0x7fffffffu;

    static std::uint32_t twist (std::uint32_t current, std::uint32_t following, std::uint32_t distant) noexcept
    {
        const std::uint32_t y = (current & upperBit) | (following & lowerBits);
        return distant ^ (y >> 1) ^ ((y & 1u) != 0 ? matrix : 0u);
    }

    static std::uint32_t temper (std::uint32_t y) noexcept
    {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }

#if VORDA_MERSENNE_TWISTER_SSE2
    // Words i .. i + 3 at once: each reads words after it that are still the old ones, and (in the
    // second part) words stateSize - shift before it that are already new.
    void twistFour (int i, int distant) noexcept
    {
        auto* words = state.data();
        const auto load = [words] (int at) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (words + at)); };
        const __m128i y = _mm_or_si128 (_mm_and_si128 (load (i), _mm_set1_epi32 (static_cast<int> (upperBit))),
                                        _mm_and_si128 (load (i + 1), _mm_set1_epi32 (static_cast<int> (lowerBits))));
        const __m128i odd = _mm_sub_epi32 (_mm_setzero_si128(), _mm_and_si128 (y, _mm_set1_epi32 (1)));
        const __m128i result = _mm_xor_si128 (_mm_xor_si128 (load (distant), _mm_srli_epi32 (y, 1)),
                                              _mm_and_si128 (odd, _mm_set1_epi32 (static_cast<int> (matrix))));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (words + i), result);
    }
#endif

    void regenerate() noexcept
    {
        constexpr int firstPart = stateSize - shift;
        int i = 0;
#if VORDA_MERSENNE_TWISTER_SSE2
        for (; i + 4 <= firstPart; i += 4)
            twistFour (i, i + shift);
#endif
        for (; i < firstPart; ++i)
            state[static_cast<std::size_t> (i)] =
                twist (state[static_cast<std::size_t> (i)], state[static_cast<std::size_t> (i + 1)],
                       state[static_cast<std::size_t> (i + shift)]);
#if VORDA_MERSENNE_TWISTER_SSE2
        for (; i + 4 <= stateSize - 1; i += 4)
            twistFour (i, i - firstPart);
#endif
        for (; i < stateSize - 1; ++i)
            state[static_cast<std::size_t> (i)] =
                twist (state[static_cast<std::size_t> (i)], state[static_cast<std::size_t> (i + 1)],
                       state[static_cast<std::size_t> (i - firstPart)]);
        state[stateSize - 1] = twist (state[stateSize - 1], state[0], state[shift - 1]);

        int k = 0;
#if VORDA_MERSENNE_TWISTER_SSE2
        for (; k + 4 <= stateSize; k += 4)
        {
            __m128i y = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (state.data() + k));
            y = _mm_xor_si128 (y, _mm_srli_epi32 (y, 11));
            y = _mm_xor_si128 (y,
                               _mm_and_si128 (_mm_slli_epi32 (y, 7), _mm_set1_epi32 (static_cast<int> (0x9d2c5680u))));
            y = _mm_xor_si128 (y,
                               _mm_and_si128 (_mm_slli_epi32 (y, 15), _mm_set1_epi32 (static_cast<int> (0xefc60000u))));
            y = _mm_xor_si128 (y, _mm_srli_epi32 (y, 18));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (tempered.data() + k), y);
        }
#endif
        for (; k < stateSize; ++k)
            tempered[static_cast<std::size_t> (k)] = temper (state[static_cast<std::size_t> (k)]);
        next = 0;
    }

    std::array<std::uint32_t, stateSize> state{};
    std::array<std::uint32_t, stateSize> tempered{};
    int next = stateSize;
};
