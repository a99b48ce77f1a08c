#include "processor/NoiseSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>

NoiseSource::NoiseSource()
    : generator (static_cast<std::uint32_t> (std::chrono::steady_clock::now().time_since_epoch().count())),
      whiteRing (ringLength, 0.0), pinkRing (ringLength, 0.0)
{
}

void NoiseSource::seed (std::uint32_t newSeed)
{
    generator.seed (newSeed);
    spareAvailable = false;
    pinkState.fill (0.0);
    whiteSample = 0.0;
    writeIndex = 0;
}

void NoiseSource::fillRings()
{
    for (int i = 0; i < ringLength; ++i)
        advance();
}

// Audio thread. generate_canonical<double, 53> over the 32-bit generator: two draws, the second the high
// part, scaled into [0, 1).
double NoiseSource::nextUniform() noexcept
{
    const auto low = static_cast<double> (generator());
    const auto high = static_cast<double> (generator());
    const double uniform = (low + high * 4294967296.0) / 18446744073709551616.0;
    return uniform < 1.0 ? uniform : std::nextafter (1.0, 0.0);
}

// Audio thread. The polar method as std::normal_distribution runs it: one pair per two calls.
double NoiseSource::nextGaussian() noexcept
{
    double value;
    if (spareAvailable)
    {
        spareAvailable = false;
        value = spareGaussian;
    }
    else
    {
        double x, y, r2;
        do
        {
            x = 2.0 * nextUniform() - 1.0;
            y = 2.0 * nextUniform() - 1.0;
            r2 = x * x + y * y;
        } while (r2 > 1.0 || r2 == 0.0);

        const double scale = std::sqrt (-2 * std::log (r2) / r2);
        spareGaussian = x * scale;
        spareAvailable = true;
        value = y * scale;
    }
    return value * whiteStandardDeviation + 0.0;
}

void NoiseSource::advance() noexcept
{
    const double w = nextGaussian();
    whiteSample = w;

    // Paul Kellet's refined pink filter: six one-pole sections and a direct term.
    auto& b = pinkState;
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

    if (++writeIndex >= ringLength)
        writeIndex = 0;
}

void NoiseSource::zeroRings() noexcept
{
    std::fill (whiteRing.begin(), whiteRing.end(), 0.0);
    std::fill (pinkRing.begin(), pinkRing.end(), 0.0);
}

// Audio thread.
vorda::voice::NoiseRingPiece NoiseSource::advancePiece (int numSamples) noexcept
{
    vorda::voice::NoiseRingPiece piece;
    piece.pinkRing = pinkRing.data();
    piece.whiteRing = whiteRing.data();
    piece.ringLength = ringLength;
    piece.firstWritten = writeIndex;
    piece.length = std::clamp (numSamples, 0, static_cast<int> (previousPink.size()));
    piece.previousPink = previousPink.data();
    piece.previousWhite = previousWhite.data();

    for (int i = 0; i < piece.length; ++i)
    {
        const auto position = static_cast<std::size_t> (writeIndex);
        previousPink[static_cast<std::size_t> (i)] = pinkRing[position];
        previousWhite[static_cast<std::size_t> (i)] = whiteRing[position];
        advance();
    }
    return piece;
}
