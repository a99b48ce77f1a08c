// Cost of one sounding voice module per sample, with and without hard sync, and of the hard-synced
// slave oscillator alone at frequency ratios the parameters cannot reach (up to 1000), against the
// free-running oscillator in the same run.
#include "engine/VoiceModuleHarness.h"

#include "engine/PolyBlepOscillator.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int moduleSamplesPerIteration = vorda::test::VoiceModuleHarness::blockSize;

void renderSoundingModule (benchmark::State& state, bool sync, double ratio)
{
    vorda::test::VoiceModuleHarness harness (48000.0);
    harness.fillNoiseRings (1);
    if (sync)
    {
        // The widest the parameters allow is VCO1 two octaves down, VCO2 two octaves and a coarse
        // octave up: a ratio of 32.
        const auto semitones = static_cast<float> (12.0 * std::log2 (ratio));
        harness.setParameter ("voice1vco1frequency", -24.0f);
        harness.setParameter ("voice1vco2frequency", std::min (24.0f, semitones - 24.0f));
        harness.setParameter ("VCO2GlobalFrequency", std::max (0.0f, semitones - 48.0f));
        harness.setParameter ("voice1vco2mix", 0.0f);
        harness.setParameter ("voice1oscsync", 1.0f);
    }
    harness.drainChangedParameters();
    auto& voice = harness.module (1);
    voice.noteOn (57, 100, 0);

    double left[moduleSamplesPerIteration]{}, right[moduleSamplesPerIteration]{};
    for (auto _ : state)
    {
        harness.renderSamples (1, left, right, moduleSamplesPerIteration);
        benchmark::DoNotOptimize (left[0]);
    }

    state.SetItemsProcessed (state.iterations() * moduleSamplesPerIteration);
    state.counters["ns_per_sample"] =
        benchmark::Counter (static_cast<double> (state.iterations() * moduleSamplesPerIteration),
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void soundingModule (benchmark::State& state)
{
    renderSoundingModule (state, false, 1.0);
}
void soundingModuleHardSync (benchmark::State& state)
{
    renderSoundingModule (state, true, static_cast<double> (state.range (0)));
}

void freeRunningSlaveOscillator (benchmark::State& state)
{
    double phase = 0.0, sum = 0.0;
    for (auto _ : state)
    {
        sum += vorda::voice::fallingSawAndPulse (phase, 0.01, 0.5).saw;
        benchmark::DoNotOptimize (sum);
    }
}

void hardSyncedSlaveOscillator (benchmark::State& state)
{
    const auto ratio = static_cast<double> (state.range (0));
    const double masterStep = 0.01 / ratio;
    double masterPhase = 0.0, slavePhase = 0.0, sum = 0.0;
    for (auto _ : state)
    {
        sum += vorda::voice::hardSyncedSawAndPulse (masterPhase, ratio, 0.01, 0.5, slavePhase).saw;
        masterPhase += masterStep;
        if (masterPhase > 1.0)
            masterPhase -= 1.0;
        benchmark::DoNotOptimize (sum);
    }
}
} // namespace

BENCHMARK (soundingModule);
BENCHMARK (soundingModuleHardSync)->Arg (2)->Arg (32);
BENCHMARK (freeRunningSlaveOscillator);
BENCHMARK (hardSyncedSlaveOscillator)->Arg (2)->Arg (32)->Arg (1000);
