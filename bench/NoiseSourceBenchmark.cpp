// The processor's noise source a piece of 512 samples at a time, beside the plain form it replaced in the
// same run: std::normal_distribution over std::mt19937 and the pink filter, one ring position per sample.
// Both give the same numbers (NoiseSourceTest).
#include "SideBySide.h"
#include "processor/NoiseSource.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

namespace
{
constexpr int piece = 512;

// The source as first written: one standard-library draw and one filter step per ring position.
struct PlainNoise
{
    std::mt19937 generator{99};
    std::normal_distribution<double> distribution{0.0, NoiseSource::whiteStandardDeviation};
    std::array<double, 7> b{};
    std::vector<double> whiteRing = std::vector<double> (NoiseSource::ringLength);
    std::vector<double> pinkRing = std::vector<double> (NoiseSource::ringLength);
    int writeIndex = 0;

    void advance()
    {
        const double w = distribution (generator);
        b[0] = 0.99886 * b[0] + 0.0555179 * w;
        b[1] = 0.99332 * b[1] + 0.0750759 * w;
        b[2] = 0.969 * b[2] + 0.153852 * w;
        b[3] = 0.8665 * b[3] + 0.3104856 * w;
        b[4] = 0.55 * b[4] + 0.5329522 * w;
        b[5] = -0.7616 * b[5] - 0.016898 * w;
        const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * w;
        b[6] = 0.115926 * w;
        whiteRing[static_cast<std::size_t> (writeIndex)] = w;
        pinkRing[static_cast<std::size_t> (writeIndex)] = pink;
        if (++writeIndex >= NoiseSource::ringLength)
            writeIndex = 0;
    }
};

void noiseSourcePiece (benchmark::State& state)
{
    PlainNoise plain;
    NoiseSource source;
    source.seed (99);

    vorda::bench::runSideBySide (
        state, piece,
        [&]
        {
            for (int i = 0; i < piece; ++i)
                plain.advance();
            benchmark::DoNotOptimize (plain.pinkRing.data());
        },
        [&]
        {
            const auto written = source.advancePiece (piece);
            benchmark::DoNotOptimize (written.length);
        });
}
} // namespace

BENCHMARK (noiseSourcePiece)->UseManualTime();
