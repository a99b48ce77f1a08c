/*
 * Times a single AnalogEnvelope called once per sample, beside a minimal filter loop over the same
 * 48000 samples. The envelope is built with a parameter queue, which is drained and its changes
 * delivered before the first note. In both loops the state carries over from one iteration to the
 * next.
 */
#include "engine/AnalogEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int samplesPerNote = 48000;

// One envelope through a note cycle (attack, decay-sustain, release) at 48 kHz.
void envelopePerSample (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    auto queue = std::make_unique<LockFreeQueue<SimpleParam*>>();
    AnalogEnvelope envelope ("1", 1, *queue);
    envelope.setSampleRate (48000.0);

    // Sized to the queue's full capacity, so there is room for whatever popAll hands over.
    std::vector<SimpleParam*> drained (LockFreeQueue<SimpleParam*>::capacity);
    const int count = queue->popAll (drained.data());
    for (int i = 0; i < count; ++i)
        drained[static_cast<std::size_t> (i)]->notifyChange();
    envelope.setModulation (0.0f, 0.0f, 0.0f);

    double output = 0.0;
    double unused = 0.0;

    for (auto _ : state)
    {
        envelope.noteOn (60, 100, 0);
        for (int i = 0; i < samplesPerNote / 2; ++i)
        {
            envelope.renderSample (&output, &unused);
            benchmark::DoNotOptimize (output);
        }
        envelope.noteOff (60, 0);
        for (int i = 0; i < samplesPerNote / 2; ++i)
        {
            envelope.renderSample (&output, &unused);
            benchmark::DoNotOptimize (output);
        }
    }

    state.SetItemsProcessed (state.iterations() * samplesPerNote);
    // Seconds of audio rendered per second of running: an iteration, one second of audio, done in
    // 0.5 ms counts as 2000.
    state.counters["realTimeFactor"] = benchmark::Counter (
        static_cast<double> (state.iterations() * samplesPerNote) / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK (envelopePerSample);

// Baseline in the same run: a one-pole filter step and a fourth power per sample, the least a
// sample of such an envelope can cost.
void onePoleBaselinePerSample (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    // A time constant of 5 ms is 240 samples, so the coefficient is exp(-1 / 240), about 0.9958.
    // Each half cycle lasts 100 time constants, so the level settles close to 1 and then close to
    // 0.
    const double coefficient = std::exp (-1.0 / (0.005 * 48000.0));
    double level = 0.0;

    for (auto _ : state)
    {
        for (int i = 0; i < samplesPerNote; ++i)
        {
            const double target = i < samplesPerNote / 2 ? 1.0 : 0.0;
            level = target * (1.0 - coefficient) + coefficient * level;
            const double squared = level * level;
            double output = static_cast<double> (static_cast<float> (squared * squared));
            benchmark::DoNotOptimize (output);
        }
    }

    state.SetItemsProcessed (state.iterations() * samplesPerNote);
}
BENCHMARK (onePoleBaselinePerSample);
} // namespace
