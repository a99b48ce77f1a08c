// What the effect units' block-path tests share: the rates and block sizes every case runs at, a test
// signal of bursts and held values, and the comparison of a block-path rendering with the plain
// per-sample one (largest difference, first sample above a threshold).
#pragma once

#include "support/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace vorda::test
{
inline constexpr double blockPathRates[] = {44100.0, 48000.0, 96000.0};
inline constexpr int blockPathBlockSizes[] = {1, 64, 4096};

// -100 dBFS.
inline constexpr double blockPathTolerance = 1.0e-5;

// One segment of a test signal: noise bursts (loud or quiet) or a held value (0 or a small offset
// such as the processor's idle level).
struct Segment
{
    double seconds;
    double noiseLevel;
    double heldValue;
};

inline Signal makeTestSignal (const std::vector<Segment>& segments, double sampleRate, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    Signal signal;
    for (const auto& segment : segments)
    {
        const auto length = static_cast<std::size_t> (segment.seconds * sampleRate);
        for (std::size_t n = 0; n < length; ++n)
            signal.push_back (segment.noiseLevel > 0.0 ? segment.noiseLevel * noise (generator) : segment.heldValue);
    }
    return signal;
}

struct Comparison
{
    double largestDifference = 0.0;
    long referenceOnset = -1;
    long blockOnset = -1;
};

// The onset is the first sample above -60 dBFS after `from`.
inline Comparison compareRenderings (const Signal& reference, const Signal& block, std::size_t from = 0)
{
    Comparison result;
    const std::size_t length = std::min (reference.size(), block.size());
    for (std::size_t n = 0; n < length; ++n)
        result.largestDifference = std::max (result.largestDifference, std::abs (reference[n] - block[n]));
    const auto onset = [from] (const Signal& s)
    {
        for (std::size_t n = from; n < s.size(); ++n)
            if (std::abs (s[n]) > 1.0e-3)
                return static_cast<long> (n);
        return -1L;
    };
    result.referenceOnset = onset (reference);
    result.blockOnset = onset (block);
    return result;
}
} // namespace vorda::test
