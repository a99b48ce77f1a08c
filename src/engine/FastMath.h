// The transcendental functions of the engine's block paths: 2^x and tan(x) from polynomials, within a
// few units in the last place of the library functions over the ranges the engine uses (2^x for any
// x the oscillators' FM and the vibrato produce, tan for the filter's 0 < x < pi/2). The per-sample
// forms keep the library's; the vectorised voice renderer evaluates the same polynomials lane by lane.
// Pure functions; any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorda::fastmath
{
// 2^f on -0.5 <= f <= 0.5: a degree-11 Chebyshev fit (error about 3e-18); the constant is exactly 1,
// so 2^0 is exactly 1.
inline constexpr double exp2Coefficients[] = {
    4.455817908336064492979619e-10, 7.07419429728852100555915e-9,  1.017805708773394110461712e-7,
    1.321543253591237616649419e-6,  1.525273384155677258925467e-5, 1.540353046372435420860299e-4,
    1.333355814640647069705879e-3,  9.618129107587256668064659e-3, 5.550410866482162703948952e-2,
    2.402265069591015956717015e-1,  6.931471805599453092537366e-1, 1.0};

// Outside this the result is far beyond anything the engine can use; the argument is held to it so
// the exponent stays a normal double's.
inline constexpr double exp2Limit = 1000.0;

// tan z on |z| <= pi/4 as z (Q + z^2 P) / Q (the classic rational form, relative error about 2e-16),
// and pi/2 in three parts for the reduction of pi/4 < x < pi/2.
inline constexpr double tanP[] = {-1.30936939181383777646e4, 1.15351664838587416140e6, -1.79565251976484877988e7};
inline constexpr double tanQ[] = {1.36812963470692954678e4, -1.32089234440210967447e6, 2.50083801823357915839e7,
                                  -5.38695755929454629881e7};
inline constexpr double halfPiParts[] = {2.0 * 7.853981554508209228515625e-1, 2.0 * 7.94662735614792836714e-9,
                                         2.0 * 3.06161699786838294307e-17};
inline constexpr double quarterPi = 0.78539816339744830962;

// 2^n for a whole n in the normal range.
inline double powerOfTwo (int n) noexcept
{
    const auto bits = static_cast<std::uint64_t> (n + 1023) << 52;
    double result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

inline double exp2 (double x) noexcept
{
    x = x < -exp2Limit ? -exp2Limit : (x > exp2Limit ? exp2Limit : x);
    const double whole = std::floor (x + 0.5);
    const double f = x - whole;
    // Horner's steps paired up (Estrin's scheme), in the order the vectorised form uses.
    const auto* c = exp2Coefficients;
    const double f2 = f * f;
    const double f4 = f2 * f2;
    const double p01 = c[0] * f + c[1], p23 = c[2] * f + c[3], p45 = c[4] * f + c[5];
    const double p67 = c[6] * f + c[7], p89 = c[8] * f + c[9], p1011 = c[10] * f + c[11];
    const double upper = (p01 * f2 + p23) * f4 + (p45 * f2 + p67);
    const double lower = p89 * f2 + p1011;
    return (upper * f4 + lower) * powerOfTwo (static_cast<int> (whole));
}

// 0 < x < pi/2.
inline double tan (double x) noexcept
{
    const bool upper = x > quarterPi;
    const double z = upper ? ((x - halfPiParts[0]) - halfPiParts[1]) - halfPiParts[2] : x;
    const double zz = z * z;
    const double p = (tanP[0] * zz + tanP[1]) * zz + tanP[2];
    const double q = (((zz + tanQ[0]) * zz + tanQ[1]) * zz + tanQ[2]) * zz + tanQ[3];
    const double numerator = z * (q + zz * p);
    // Above pi/4, tan x = -1 / tan (x - pi/2).
    return upper ? -q / numerator : numerator / q;
}
} // namespace vorda::fastmath
