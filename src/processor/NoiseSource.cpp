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

// Audio thread. Paul Kellet's refined pink filter: six one-pole sections and a direct term.
static inline double pinkStep (double (&b)[7], double w) noexcept
{
    b[0] = 0.99886 * b[0] + 0.0555179 * w;
    b[1] = 0.99332 * b[1] + 0.0750759 * w;
    b[2] = 0.969 * b[2] + 0.153852 * w;
    b[3] = 0.8665 * b[3] + 0.3104856 * w;
    b[4] = 0.55 * b[4] + 0.5329522 * w;
    b[5] = -0.7616 * b[5] - 0.016898 * w;
    const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * w;
    b[6] = 0.115926 * w;
    return pink;
}

void NoiseSource::advance() noexcept
{
    const double w = nextGaussian();
    whiteSample = w;

    double b[7];
    std::copy (pinkState.begin(), pinkState.end(), b);
    const double pink = pinkStep (b, w);
    std::copy (b, b + 7, pinkState.begin());

    whiteRing[static_cast<std::size_t> (writeIndex)] = w;
    pinkRing[static_cast<std::size_t> (writeIndex)] = pink;

    if (++writeIndex >= ringLength)
        writeIndex = 0;
}

// Audio thread. What count calls of nextGaussian() give, in two passes: first the candidate points of
// the polar method in the order the generator gives them, the accepted ones kept; then the logarithm
// and square root of each accepted point, no longer waiting on the accept test of the next.
void NoiseSource::drawWhite (double* out, int count) noexcept
{
    int done = 0;
    if (count > 0 && spareAvailable)
    {
        spareAvailable = false;
        out[done++] = spareGaussian * whiteStandardDeviation + 0.0;
    }

    const int pairs = (count - done + 1) / 2;
    int accepted = 0;
    while (accepted < pairs)
    {
        const double x = 2.0 * nextUniform() - 1.0;
        const double y = 2.0 * nextUniform() - 1.0;
        const double r2 = x * x + y * y;
        const auto k = static_cast<std::size_t> (accepted);
        pairX[k] = x;
        pairY[k] = y;
        pairR2[k] = r2;
        accepted += (r2 > 1.0 || r2 == 0.0) ? 0 : 1;
    }

    for (int k = 0; k < pairs; ++k)
    {
        const auto pair = static_cast<std::size_t> (k);
        const double r2 = pairR2[pair];
        const double scale = std::sqrt (-2 * std::log (r2) / r2);
        out[done++] = (pairY[pair] * scale) * whiteStandardDeviation + 0.0;
        const double second = pairX[pair] * scale;
        if (done < count)
            out[done++] = second * whiteStandardDeviation + 0.0;
        else
        {
            spareGaussian = second;
            spareAvailable = true;
        }
    }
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

    const int n = piece.length;
    drawWhite (whitePiece.data(), n);

    double b[7];
    std::copy (pinkState.begin(), pinkState.end(), b);
    for (int i = 0; i < n; ++i)
        pinkPiece[static_cast<std::size_t> (i)] = pinkStep (b, whitePiece[static_cast<std::size_t> (i)]);
    std::copy (b, b + 7, pinkState.begin());
    if (n > 0)
        whiteSample = whitePiece[static_cast<std::size_t> (n - 1)];

    // The rings in at most two runs: up to their end, then from their start.
    for (int i = 0; i < n;)
    {
        const int run = std::min (n - i, ringLength - writeIndex);
        const auto at = static_cast<std::ptrdiff_t> (writeIndex);
        std::copy_n (pinkRing.begin() + at, run, previousPink.begin() + i);
        std::copy_n (whiteRing.begin() + at, run, previousWhite.begin() + i);
        std::copy_n (pinkPiece.begin() + i, run, pinkRing.begin() + at);
        std::copy_n (whitePiece.begin() + i, run, whiteRing.begin() + at);
        i += run;
        writeIndex += run;
        if (writeIndex >= ringLength)
            writeIndex = 0;
    }
    return piece;
}
