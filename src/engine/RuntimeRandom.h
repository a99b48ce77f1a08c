// The random generator the engine draws from wherever it needs the C runtime's rand():
// the same linear congruential sequence and range (0 to 32767) as the Windows runtime the
// instrument's sound was tuned on, but with one state per owner instead of a hidden global.
// Seeding makes runs reproducible; drawing never locks or allocates, so the audio thread may use it.
#pragma once

#include <cstdint>

class RuntimeRandom
{
public:
    static constexpr int maximum = 32767;
    static constexpr std::uint32_t defaultSeed = 1;

    explicit RuntimeRandom (std::uint32_t initialSeed = defaultSeed) noexcept : state (initialSeed) {}

    void seed (std::uint32_t newSeed) noexcept { state = newSeed; }

    // Next value in 0..32767.
    int next() noexcept
    {
        state = state * 214013u + 2531011u;
        return static_cast<int> ((state >> 16) & 0x7fffu);
    }

private:
    std::uint32_t state;
};
