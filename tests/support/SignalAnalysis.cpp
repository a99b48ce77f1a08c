/*
 * Measures level, onset and pitch of a signal held as a vector of doubles, and makes sines to
 * measure. Silence is decided by the same scan that finds the peak, while pitch comes either from
 * crossing times or from an FFT. The FFT and the single-frequency Goertzel pass both taper the
 * signal with one shared Hann window first. No state is kept between calls, and an empty signal
 * gives 0 from the level, pitch and amplitude functions.
 */
#include "support/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include <juce_dsp/juce_dsp.h>

namespace vorda::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Turns the default end, the largest size_t, into the signal's own length, so callers can leave
// the range open.
std::size_t clampEnd (const Signal& signal, std::size_t end)
{
    return std::min (end, signal.size());
}

std::vector<double> hannWindowed (const Signal& signal)
{
    std::vector<double> windowed (signal.size());
    const auto n = static_cast<double> (signal.size());

    // The taper falls to zero at both ends (dividing by n - 1 puts the last sample on the zero),
    // which keeps a tone that does not fit a whole number of periods from smearing across the
    // spectrum.
    for (std::size_t i = 0; i < signal.size(); ++i)
        windowed[i] = signal[i] * (0.5 - 0.5 * std::cos (2.0 * pi * static_cast<double> (i) / (n - 1.0)));

    return windowed;
}

// Magnitude of the discrete-time Fourier transform at one (fractional) bin frequency.
double goertzelMagnitude (const std::vector<double>& samples, double frequencyHz, double sampleRate)
{
    const double omega = 2.0 * pi * frequencyHz / sampleRate;
    const double coefficient = 2.0 * std::cos (omega);
    double previous = 0.0, beforePrevious = 0.0;

    for (const double x : samples)
    {
        const double current = x + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }

    // The last two states combine into the transform's real and imaginary parts, up to a phase
    // that the magnitude drops.
    const double real = previous - beforePrevious * std::cos (omega);
    const double imaginary = beforePrevious * std::sin (omega);
    return std::sqrt (real * real + imaginary * imaginary);
}
} // namespace

double rms (const Signal& signal, std::size_t begin, std::size_t end)
{
    end = clampEnd (signal, end);
    // An empty or reversed range returns here, before the subtraction below could wrap or the
    // division meet zero.
    if (begin >= end)
        return 0.0;

    double sum = 0.0;
    for (auto i = begin; i < end; ++i)
        sum += signal[i] * signal[i];

    return std::sqrt (sum / static_cast<double> (end - begin));
}

double peak (const Signal& signal, std::size_t begin, std::size_t end)
{
    end = clampEnd (signal, end);
    double largest = 0.0;

    for (auto i = begin; i < end; ++i)
        largest = std::max (largest, std::abs (signal[i]));

    return largest;
}

bool isSilent (const Signal& signal, double threshold)
{
    return peak (signal) <= threshold;
}

long firstSampleAbove (const Signal& signal, double threshold)
{
    for (std::size_t i = 0; i < signal.size(); ++i)
        if (std::abs (signal[i]) > threshold)
            return static_cast<long> (i);

    return -1;
}

double frequencyByZeroCrossings (const Signal& signal, double sampleRate, std::size_t begin)
{
    if (begin >= signal.size())
        return 0.0;

    double mean = 0.0;
    for (auto i = begin; i < signal.size(); ++i)
        mean += signal[i];
    mean /= static_cast<double> (signal.size() - begin);

    double firstCrossing = -1.0, lastCrossing = -1.0;
    int crossings = 0;

    for (auto i = begin + 1; i < signal.size(); ++i)
    {
        const double before = signal[i - 1] - mean;
        const double after = signal[i] - mean;

        // Strict on one side only, so a sample exactly at zero counts once and the divisor below
        // is never zero.
        if (before < 0.0 && after >= 0.0)
        {
            // Linear interpolation between the two samples: -0.1 followed by 0.3 crosses 0.1 / 0.4
            // = 0.25 of a sample after the first.
            const double position = static_cast<double> (i - 1) + before / (before - after);

            if (crossings == 0)
                firstCrossing = position;

            lastCrossing = position;
            ++crossings;
        }
    }

    if (crossings < 2)
        return 0.0;

    // N crossings enclose N - 1 periods: crossings at 100, 200 and 300 at 48000 Hz give 48000 * 2
    // / 200 = 480 Hz.
    return sampleRate * (crossings - 1) / (lastCrossing - firstCrossing);
}

double frequencyBySpectrum (const Signal& signal, double sampleRate, double minimumHz, double maximumHz)
{
    if (signal.size() < 16)
        return 0.0;

    // Rounds the length up to a power of two, from 16 on; 48000 samples take order 16, a transform
    // of 65536 points with zeros after the signal.
    int order = 4;
    while ((std::size_t (1) << order) < signal.size())
        ++order;

    const auto size = std::size_t (1) << order;
    const auto windowed = hannWindowed (signal);
    // The in-place transform needs room for twice its size, though only the first part is filled
    // with samples.
    std::vector<float> data (2 * size, 0.0f);
    for (std::size_t i = 0; i < windowed.size(); ++i)
        data[i] = static_cast<float> (windowed[i]);

    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());

    const double binHz = sampleRate / static_cast<double> (size);
    // Bin 0 and the top of the range are left out so that the peak's neighbours on both sides can
    // be read below.
    const auto firstBin = static_cast<std::size_t> (std::max (1.0, std::floor (minimumHz / binHz)));
    const auto lastBin =
        static_cast<std::size_t> (std::min (static_cast<double> (size / 2 - 2), std::ceil (maximumHz / binHz)));

    std::size_t bestBin = firstBin;
    for (auto bin = firstBin; bin <= lastBin; ++bin)
        if (data[bin] > data[bestBin])
            bestBin = bin;

    // The floor keeps the logarithm finite when a bin is exactly zero.
    const double left = std::log (std::max (static_cast<double> (data[bestBin - 1]), 1.0e-300));
    const double centre = std::log (std::max (static_cast<double> (data[bestBin]), 1.0e-300));
    const double right = std::log (std::max (static_cast<double> (data[bestBin + 1]), 1.0e-300));
    const double denominator = left - 2.0 * centre + right;
    // Vertex of the parabola through the three points, in bins: logs of 1, 2 and 1.5 give 0.5 *
    // -0.5 / -1.5, about 0.17 towards the louder right side. Three equal values have no vertex, so
    // the bin itself stands.
    const double offset = denominator == 0.0 ? 0.0 : 0.5 * (left - right) / denominator;

    return (static_cast<double> (bestBin) + offset) * binHz;
}

double amplitudeAt (const Signal& signal, double sampleRate, double frequencyHz)
{
    if (signal.empty())
        return 0.0;

    // The Hann window's coherent gain is 0.5, and a real sine splits into two half-size components.
    return goertzelMagnitude (hannWindowed (signal), frequencyHz, sampleRate) * 4.0 /
           static_cast<double> (signal.size());
}

double centsBetween (double frequencyHz, double referenceHz)
{
    return 1200.0 * std::log2 (frequencyHz / referenceHz);
}

Signal sine (double frequencyHz, double sampleRate, std::size_t length, double amplitude)
{
    Signal result (length);
    for (std::size_t i = 0; i < length; ++i)
        result[i] = amplitude * std::sin (2.0 * pi * frequencyHz * static_cast<double> (i) / sampleRate);
    return result;
}
} // namespace vorda::test
