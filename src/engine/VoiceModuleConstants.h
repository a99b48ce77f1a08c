// The fixed per-module character of the eight voice modules: each row holds one value per module
// number, which the Detune and Vintage amounts scale into that module's own small deviations.
// Read-only data, shared by every thread.
#pragma once

#include <array>

namespace vorda::voice
{
struct ModuleSpreadRow
{
    std::array<float, 8> values;

    // Module numbers run 1..8.
    float forModule (int moduleNumber) const noexcept { return values[static_cast<std::size_t> (moduleNumber - 1)]; }

    // Some spreads read the row backwards, so module v takes the value of module 9 - v.
    float reversedForModule (int moduleNumber) const noexcept
    {
        return values[static_cast<std::size_t> (8 - moduleNumber)];
    }
};

struct ModuleSpreadConstants
{
    // clang-format off
    static constexpr ModuleSpreadRow cutoffAndLfo      { { -0.368462f, 0.255605f, -0.04135f, 0.032767f, -0.281041f, -0.452955f, 0.178865f, 0.179296f } };
    static constexpr ModuleSpreadRow vco1Tracking      { { 0.234693f, -0.316498f, 0.019416f, 0.330965f, -0.365428f, 0.306538f, 0.0497f, 0.071149f } };
    static constexpr ModuleSpreadRow vco2Tracking      { { -0.292302f, 0.136584f, -0.433158f, -0.152514f, 0.098773f, -0.188977f, 0.430436f, -0.246167f } };
    static constexpr ModuleSpreadRow vco1ReferenceHz   { { 70.0f, 38.109894f, 332.12265f, 50.0f, 137.005005f, 107.999733f, 232.059525f, 0.0f } };
    static constexpr ModuleSpreadRow vco2ReferenceHz   { { 202.37323f, 112.411713f, 201.0f, 212.351944f, 100.0f, 10.0f, 300.117126f, -0.48255f } };
    static constexpr ModuleSpreadRow env1Attack        { { -0.48255f, -0.22266f, -0.253356f, 0.151519f, -0.427314f, 0.131635f, 0.384707f, -0.22729f } };
    static constexpr ModuleSpreadRow env1Decay         { { -0.063589f, 0.266495f, -0.022268f, -0.262226f, -0.225093f, -0.140735f, -0.333493f, -0.013483f } };
    static constexpr ModuleSpreadRow env1Gain          { { 0.397656f, 0.409208f, -0.439436f, 0.204653f, 0.004523f, 0.016292f, -0.180967f, 0.486642f } };
    static constexpr ModuleSpreadRow env2Attack        { { -0.006023f, -0.233855f, -0.409267f, 0.447764f, -0.426251f, 0.000707f, -0.115858f, -0.222918f } };
    static constexpr ModuleSpreadRow env2Decay         { { 0.413817f, 0.029747f, -0.035554f, 0.44098f, -0.449916f, -0.261514f, 0.270205f, 0.327817f } };
    static constexpr ModuleSpreadRow env2Gain          { { 0.354635f, 0.484132f, -0.020846f, 0.308247f, 0.029543f, 0.236225f, -0.025412f, 0.109458f } };
    static constexpr ModuleSpreadRow vco1Width         { { 0.388572f, -0.266805f, -0.193678f, -0.148985f, 0.013274f, 0.091114f, 0.345982f, -0.087919f } };
    static constexpr ModuleSpreadRow vco2Width         { { 0.341511f, -0.230683f, -0.084605f, 0.037304f, -0.032083f, -0.212788f, -0.321672f, -0.34628f } };
    static constexpr ModuleSpreadRow resonanceAndMode  { { 0.071655f, 0.302406f, -0.166946f, 0.03445f, -0.00152f, 0.355361f, 0.248293f, 0.054584f } };
    // clang-format on
};

// Starting positions of each module's three reads into the processor's noise rings, so that the
// modules hear different sections of the same noise.
struct NoiseReadPositions
{
    int noise;
    int vco1Drift;
    int vco2Drift;
};

inline constexpr std::array<NoiseReadPositions, 8> moduleNoiseReadPositions{{
    {23, 5289, 27750},
    {2371, 15289, 7750},
    {4396, 1, 9999},
    {7323, 2891, 43750},
    {11077, 28943, 1753},
    {23499, 18333, 31088},
    {35761, 400, 19203},
    {40065, 906, 29150},
}};

inline constexpr int noiseRingLength = 48000;
} // namespace vorda::voice
