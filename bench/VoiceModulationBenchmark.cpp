// Cost per sample of eight sounding voice modules with their modulators at work (LFO on VCO1's
// pitch and on the cutoff, VCO3 as a free-running modulator of VCO2, pressure on the LFO rate),
// against the same eight modules with every modulation route off, in the same run.
#include "engine/VoiceModuleHarness.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int samplesPerIteration = vorda::test::VoiceModuleHarness::blockSize;

void renderEightModules (benchmark::State& state, bool modulated, int lfoWave)
{
    vorda::test::VoiceModuleHarness harness (48000.0);
    harness.fillNoiseRings (1);

    for (int n = 1; n <= 8; ++n)
    {
        const auto voice = "voice" + juce::String (n);
        harness.setParameter (voice + "vco1mix", 0.0f);
        harness.setParameter (voice + "vco2mix", 1.0f);
        if (modulated)
        {
            harness.setParameter (voice + "LFOWV", static_cast<float> (lfoWave));
            harness.setParameter (voice + "lforate", 5.0f);
            harness.setParameter (voice + "vco1modsource", 2.0f);
            harness.setParameter (voice + "vco1mod", 0.3f);
            harness.setParameter (voice + "vcfmodsource", 2.0f);
            harness.setParameter (voice + "vcfmoddepth", 0.8f);
            harness.setParameter (voice + "VCO3LFOMODE", 1.0f);
            harness.setParameter (voice + "VCO3LFOFREQ", 3.0f);
            harness.setParameter (voice + "vco2modsource", 1.0f);
            harness.setParameter (voice + "vco2mod", 0.8f);
            harness.setParameter (voice + "LFORatePressureTrim", 0.5f);
        }
    }
    harness.settleParameters();

    for (int n = 1; n <= 8; ++n)
    {
        harness.module (n).noteOn (48 + 3 * n, 100, 0);
        harness.module (n).setPressure (0.5f);
    }

    double left[samplesPerIteration]{}, right[samplesPerIteration]{};
    for (auto _ : state)
    {
        for (int n = 1; n <= 8; ++n)
            harness.renderSamples (n, left, right, samplesPerIteration);
        benchmark::DoNotOptimize (left[0]);
    }

    // Items are output samples: the eight modules' work for one sample of the instrument.
    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
    state.counters["ns_per_sample"] =
        benchmark::Counter (static_cast<double> (state.iterations() * samplesPerIteration),
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void eightModulesUnmodulated (benchmark::State& state)
{
    renderEightModules (state, false, 0);
}

void eightModulesModulated (benchmark::State& state)
{
    renderEightModules (state, true, static_cast<int> (state.range (0)));
}
} // namespace

BENCHMARK (eightModulesUnmodulated);
BENCHMARK (eightModulesModulated)->Arg (ModWaveTables::triangleWave)->Arg (ModWaveTables::noiseWave);
