// The voice modules rendered side by side in the lane renderer, beside the same modules rendered sample
// by sample through renderSample, in the same run: N modules sounding (a held chord with FM, an LFO on the
// filter and the pan spread), 512 samples per iteration, with each build of the lane kernel this machine
// runs (1 SSE2, 2 AVX2, 3 AVX-512).
#include "SideBySide.h"
#include "engine/VoiceLaneRenderer.h"
#include "engine/VoiceModuleHarness.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
constexpr int stretch = 512;

struct SoundingModules
{
    vorda::test::VoiceModuleHarness harness{48000.0};

    explicit SoundingModules (int voices)
    {
        harness.fillNoiseRings (1);
        for (int n = 1; n <= 8; ++n)
        {
            const auto v = "voice" + juce::String (n);
            harness.setParameter (v + "vco1mix", 0.2f);
            harness.setParameter (v + "vco2mix", 0.8f);
            harness.setParameter (v + "vco1mod", 0.3f);
            harness.setParameter (v + "vcfmodsource", 2.0f);
            harness.setParameter (v + "vcfresonance", 0.5f);
            harness.setParameter (v + "pan", 0.1f * static_cast<float> (n));
        }
        harness.settleParameters();
        for (int n = 1; n <= voices; ++n)
            harness.module (n).noteOn (45 + 4 * n, 100, 0);
    }
};

void voiceLanes (benchmark::State& state)
{
    // As the processor's audio callback runs: flush-to-zero on.
    const juce::ScopedNoDenormals noDenormals;
    const int voices = static_cast<int> (state.range (0));
    const auto set = static_cast<VoiceLaneRenderer::InstructionSet> (state.range (1));
    if (set > VoiceLaneRenderer::widestAvailable())
    {
        state.SkipWithError ("instruction set not available here");
        return;
    }

    auto reference = std::make_unique<SoundingModules> (voices);
    auto fast = std::make_unique<SoundingModules> (voices);
    VoiceLaneRenderer renderer;
    std::array<vordavoice*, 8> modules{};
    for (int n = 1; n <= 8; ++n)
        modules[static_cast<std::size_t> (n - 1)] = &fast->harness.module (n);
    renderer.setModules (modules);
    renderer.setInstructionSet (set);

    std::array<double, stretch> lowL{}, lowR{}, upL{}, upR{};
    std::array<float, stretch> vibrato{};
    vibrato.fill (1.0f);
    vorda::voice::VoiceBlockContext context;
    context.lowerLeft = lowL.data();
    context.lowerRight = lowR.data();
    context.upperLeft = upL.data();
    context.upperRight = upR.data();
    context.vibrato = vibrato.data();

    vorda::bench::runSideBySide (
        state, stretch,
        [&]
        {
            for (int i = 0; i < stretch; ++i)
            {
                double left = 0.0, right = 0.0;
                for (int n = 1; n <= 8; ++n)
                    if (!reference->harness.module (n).isIdle())
                        reference->harness.module (n).renderSample (&left, &right);
                lowL[static_cast<std::size_t> (i)] = left;
            }
            benchmark::DoNotOptimize (lowL.data());
        },
        [&]
        {
            renderer.render (context, 0, stretch);
            benchmark::DoNotOptimize (lowL.data());
        });
}
} // namespace

BENCHMARK (voiceLanes)
    ->ArgsProduct ({{1, 8}, {1, 2, 3}})
    ->ArgNames ({"voices", "set"})
    ->UseManualTime();
