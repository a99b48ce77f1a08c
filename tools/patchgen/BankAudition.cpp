/*
 * Plays a patch through real processors offline and boils the sound down to a few numbers. For
 * every render, measure builds a fresh processor with makeProcessor, and render turns timed notes
 * into one averaged signal. windowLevels then gives loudness and envelope figures, while
 * powerSpectrum feeds the two share functions. render also writes to the caller's peak and finite
 * flag, so one finite flag gathers the verdict of all four renders. checkCategory works on the
 * finished figures alone.
 */
#include "BankAudition.h"

#include "patches/VORDA_PatchManager.h"
#include "processor/VordaAudioProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct NoteEvent
{
    double seconds;
    int note;
    bool on;
};

using Mono = std::vector<double>;

// Renders the events (seconds from the start) for the length; the channels averaged.
Mono render (VordaAudioProcessor& processor, const std::vector<NoteEvent>& events, double lengthSeconds, bool& finite,
             double& peak, int warmUpBlocks = 8)
{
    // 1.5 s gives 72000 samples: 281 full blocks and a last one of 64.
    const int total = static_cast<int> (lengthSeconds * sampleRate);
    Mono out (static_cast<std::size_t> (total));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // The first blocks take the loaded patch's values and the settings applied at construction.
    for (int warmUp = 0; warmUp < warmUpBlocks; ++warmUp)
        processor.processBlock (buffer, midi);

    for (int start = 0; start < total; start += blockSize)
    {
        const int length = std::min (blockSize, total - start);
        // Only the last block is shorter; the final argument lets the buffer shrink without
        // reallocating.
        buffer.setSize (2, length, false, false, true);
        // The processor writes its output into this same buffer, so the previous block must be
        // wiped before it goes in as input.
        buffer.clear();
        midi.clear();
        for (const auto& event : events)
        {
            // Each event falls into the one block that contains its sample, at an offset from that
            // block's start. An event at or past the end of the render is never sent.
            const int at = static_cast<int> (event.seconds * sampleRate);
            if (at >= start && at < start + length)
                midi.addEvent (event.on ? juce::MidiMessage::noteOn (1, event.note, static_cast<juce::uint8> (100))
                                        : juce::MidiMessage::noteOff (1, event.note),
                               at - start);
        }
        processor.processBlock (buffer, midi);
        for (int i = 0; i < length; ++i)
        {
            const double left = buffer.getSample (0, i), right = buffer.getSample (1, i);
            if (!std::isfinite (left) || !std::isfinite (right))
                finite = false;
            // Peak is taken per channel before averaging, because opposite signals in left and
            // right would cancel in the mono sum.
            peak = std::max ({peak, std::abs (left), std::abs (right)});
            out[static_cast<std::size_t> (start + i)] = 0.5 * (left + right);
        }
    }
    return out;
}

double decibels (double gain)
{
    // The floor keeps silence away from the logarithm of zero and makes it read -200 dB.
    return 20.0 * std::log10 (std::max (gain, 1.0e-10));
}

// RMS of each consecutive window.
std::vector<double> windowLevels (const Mono& signal, int window)
{
    std::vector<double> levels;
    // A remainder shorter than a window is dropped, and a signal shorter than one window gives an
    // empty result.
    for (std::size_t start = 0; start + static_cast<std::size_t> (window) <= signal.size();
         start += static_cast<std::size_t> (window))
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
            sum += signal[start + static_cast<std::size_t> (i)] * signal[start + static_cast<std::size_t> (i)];
        levels.push_back (std::sqrt (sum / window));
    }
    return levels;
}

// Power spectrum of a Hann-windowed stretch (32768 points).
std::vector<double> powerSpectrum (const Mono& signal, std::size_t begin)
{
    constexpr int order = 15;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    // The transform works in place and needs twice as many floats as points. Whatever the signal
    // doesn't reach stays zero.
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size && begin + static_cast<std::size_t> (i) < signal.size(); ++i)
    {
        // Fading both ends to zero keeps a strong partial from leaking across distant bins, which
        // would blur the shares computed from them.
        const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (size - 1));
        data[static_cast<std::size_t> (i)] = static_cast<float> (signal[begin + static_cast<std::size_t> (i)] * hann);
    }
    fft.performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> power (size / 2);
    for (int k = 0; k < size / 2; ++k)
        power[static_cast<std::size_t> (k)] =
            static_cast<double> (data[static_cast<std::size_t> (k)]) * data[static_cast<std::size_t> (k)];
    return power;
}

double binHz()
{
    // The divisor must equal the transform size in powerSpectrum; a bin is about 1.46 Hz wide.
    return sampleRate / 32768.0;
}

double shareBetween (const std::vector<double>& power, double lowHz, double highHz)
{
    double inside = 0.0, all = 0.0;
    // Bin 0 is left out so that a constant offset doesn't count as low-frequency energy.
    for (std::size_t k = 1; k < power.size(); ++k)
    {
        const double hz = k * binHz();
        all += power[k];
        if (hz >= lowHz && hz < highHz)
            inside += power[k];
    }
    return all > 0.0 ? inside / all : 0.0;
}

// The energy of the spectrum's stronger components that lies away from every harmonic of the
// note's fundamental: near 0 for a harmonic tone, large for a bell.
double inharmonicShare (const std::vector<double>& power, double fundamentalHz)
{
    double strongest = 0.0;
    for (const double p : power)
        strongest = std::max (strongest, p);

    double away = 0.0, all = 0.0;
    for (std::size_t k = 1; k < power.size(); ++k)
    {
        // Power below a ten-thousandth of the strongest bin, 40 dB down, is ignored, so a noise
        // floor spread between the harmonics doesn't add up.
        if (power[k] < strongest * 1.0e-4)
            continue;
        const double hz = k * binHz();
        if (hz < fundamentalHz * 0.5)
            continue;
        const double harmonic = hz / fundamentalHz;
        // Distance in Hz to the nearest harmonic. For C4 (261.6 Hz) a partial at 2.76 times the
        // fundamental lies 0.24 x 261.6, about 63 Hz, from the third harmonic; that exceeds the 12
        // Hz tolerance, so it counts as away.
        const double distance = std::abs (harmonic - std::round (harmonic)) * fundamentalHz;
        all += power[k];
        if (distance > std::max (12.0, 0.03 * fundamentalHz))
            away += power[k];
    }
    return all > 0.0 ? away / all : 0.0;
}

std::unique_ptr<VordaAudioProcessor> makeProcessor (const juce::ValueTree& patch)
{
    auto processor = std::make_unique<VordaAudioProcessor>();
    // The fixed seed is set before the rings are filled, so that repeated runs start from the same
    // noise.
    processor->getNoiseSource().seed (1234);
    processor->getNoiseSource().fillRings();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    processor->getPatchManager().loadPatch (patch);
    return processor;
}
} // namespace

namespace BankAudition
{
AuditionFigures measure (const juce::ValueTree& patch, const juce::String& category, bool printLevels)
{
    AuditionFigures figures;

    // The phrase the bank test plays too: a chord held 0.8 s (the sequencer runs from it where it
    // is on), then a short line. Free-running oscillators and LFOs meet the notes at other phases
    // each time, so the loudness is the mean of three starts.
    std::vector<NoteEvent> phrase;
    for (const int note : {48, 52, 55, 60})
    {
        phrase.push_back ({0.0, note, true});
        phrase.push_back ({0.8, note, false});
    }
    const int line[] = {60, 62, 64, 67};
    for (int i = 0; i < 4; ++i)
    {
        // Notes start every 0.12 s and last 0.1 s, so they never overlap. The last ends at 1.36 s,
        // leaving 0.14 s of the render for its release.
        phrase.push_back ({0.9 + 0.12 * i, line[i], true});
        phrase.push_back ({0.9 + 0.12 * i + 0.1, line[i], false});
    }

    double loudnessSum = 0.0;
    // The warm-up lengths come to about 43, 197 and 485 ms of running time before the first note.
    for (const int warmUpBlocks : {8, 37, 91})
    {
        auto processor = makeProcessor (patch);
        double peak = 0.0;
        const auto signal = render (*processor, phrase, 1.5, figures.finite, peak, warmUpBlocks);
        // The peak keeps the worst of the three starts, whereas loudness is averaged.
        figures.peakDb = std::max (figures.peakDb, decibels (peak));

        // The loudest 400 ms, in steps of 100 ms.
        const auto levels = windowLevels (signal, static_cast<int> (sampleRate * 0.1));
        double loudest = -200.0;
        for (std::size_t i = 0; i + 4 <= levels.size(); ++i)
        {
            double sum = 0.0;
            // Levels are squared again so that the mean is taken over energy; averaging the RMS
            // values directly would read low on uneven sound.
            for (std::size_t j = i; j < i + 4; ++j)
                sum += levels[j] * levels[j];
            loudest = std::max (loudest, decibels (std::sqrt (sum / 4.0)));
        }
        loudnessSum += loudest;
    }
    // This averages decibels, not gains, and the divisor must match the number of warm-up lengths
    // above.
    figures.loudnessDb = loudnessSum / 3.0;

    // One note held 1.6 s: the category figures.
    {
        auto processor = makeProcessor (patch);
        // C2 puts its first three harmonics (65, 131 and 196 Hz) below the 250 Hz limit of
        // lowShare; C4's fundamental already lies above it.
        const int note = category == "Basses" ? 36 : 60;
        double peak = 0.0;
        // The note-off falls exactly on the render's length and so is never sent: the key stays
        // down throughout, and the decay and sustain figures contain no release.
        const auto signal = render (*processor, {{0.0, note, true}, {1.6, note, false}}, 1.6, figures.finite, peak);
        // The spectrum skips the first 50 ms and covers the next 0.68 s.
        const auto power = powerSpectrum (signal, static_cast<std::size_t> (0.05 * sampleRate));
        figures.lowShare = shareBetween (power, 0.0, 250.0);
        figures.presenceShare = shareBetween (power, 1000.0, 4000.0);
        figures.inharmonicShare = inharmonicShare (power, 440.0 * std::pow (2.0, (note - 69) / 12.0));

        // With 10 ms windows, an index times 0.01 is the time in seconds; 1.6 s gives 160 levels.
        const auto levels = windowLevels (signal, static_cast<int> (sampleRate * 0.01));
        if (printLevels)
        {
            for (std::size_t i = 0; i < levels.size(); i += 10)
                std::printf ("%.0f ", decibels (levels[i]));
            std::printf ("\n");
        }
        std::size_t loudest = 0;
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (levels[i] > levels[loudest])
                loudest = i;
        const double top = levels.empty() ? 0.0 : levels[loudest];
        // The loudest window itself passes this test, so the search finds a result whenever there
        // are levels.
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (decibels (levels[i]) >= decibels (top) - 1.0)
            {
                figures.attackSeconds = i * 0.01;
                break;
            }
        figures.decaySeconds = -1.0;
        // The first window more than 20 dB down settles the decay, even if the sound rises again
        // later. With the loudest at index 3 and the drop at index 45, the result is 0.42 s.
        for (std::size_t i = loudest; i < levels.size(); ++i)
            if (decibels (levels[i]) < decibels (top) - 20.0)
            {
                figures.decaySeconds = (i - loudest) * 0.01;
                break;
            }
        // Window 140 starts at 1.4 s. The size test guards the index, and -200 stands for a note
        // too short to tell.
        figures.sustainDb = levels.size() > 140 ? decibels (levels[140]) - decibels (top) : -200.0;
    }

    return figures;
}

juce::String checkCategory (const AuditionFigures& f, const juce::String& category)
{
    if (category == "Basses" && f.lowShare < 0.5)
        return "a bass keeps most of its energy below 250 Hz";
    // A decay of -1 means the level never fell by 20 dB, so it needs its own test; the upper limit
    // alone would let it through.
    if (category == "Plucks" && (f.decaySeconds < 0.0 || f.decaySeconds > 1.0))
        return "a pluck decays by 20 dB within a second";
    if (category == "Pads" && (f.attackSeconds < 0.15 || f.sustainDb < -9.0))
        return "a pad swells (0.15 s or more) and sustains (within 9 dB)";
    if (category == "Bells" && f.inharmonicShare < 0.2)
        return "a bell is inharmonic (a fifth of its energy off the harmonics)";
    if (category == "Leads" && f.presenceShare < 0.1)
        return "a lead cuts through (a tenth of its energy at 1-4 kHz)";
    // Categories without a rule here end up at this line too, and so pass.
    return {};
}
} // namespace BankAudition
