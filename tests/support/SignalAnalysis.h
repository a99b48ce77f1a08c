// Measurements that audio tests assert on: level, silence, onset and pitch of a rendered signal.
#pragma once

#include <cstddef>
#include <vector>

namespace vorda::test
{
using Signal = std::vector<double>;

double rms (const Signal& signal, std::size_t begin = 0, std::size_t end = static_cast<std::size_t> (-1));
double peak (const Signal& signal, std::size_t begin = 0, std::size_t end = static_cast<std::size_t> (-1));

// True when no sample's magnitude exceeds the threshold.
bool isSilent (const Signal& signal, double threshold = 1.0e-9);

// Index of the first sample whose magnitude exceeds the threshold, or -1 when there is none.
long firstSampleAbove (const Signal& signal, double threshold);

// Fundamental frequency from the mean spacing of upward zero crossings (linearly interpolated),
// after removing the mean. Suits signals with one upward crossing per period. 0 when fewer than
// two crossings are found.
double frequencyByZeroCrossings (const Signal& signal, double sampleRate, std::size_t begin = 0);

// Frequency of the strongest spectral peak (Hann window, parabolic interpolation of the log
// magnitudes), searched between minimumHz and maximumHz.
double frequencyBySpectrum (const Signal& signal, double sampleRate, double minimumHz = 20.0,
                            double maximumHz = 20000.0);

// Magnitude of one frequency component (Goertzel on a Hann window), scaled so that a sine of
// amplitude A reads A.
double amplitudeAt (const Signal& signal, double sampleRate, double frequencyHz);

// Pitch difference in cents.
double centsBetween (double frequencyHz, double referenceHz);

// A sine of the given frequency and amplitude.
Signal sine (double frequencyHz, double sampleRate, std::size_t length, double amplitude = 1.0);
} // namespace vorda::test
