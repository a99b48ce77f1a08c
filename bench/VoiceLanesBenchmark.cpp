// The voice modules rendered side by side in the lane renderer, beside the same modules rendered sample
// by sample through renderSample, in the same run: N modules sounding (a held chord with FM, an LFO on the
// filter and the pan spread), 512 samples per iteration, with each build of the lane kernel this machine
// runs (1 SSE2, 2 AVX2, 3 AVX-512).
#include "PanLinePair.h"
#include "SideBySide.h"
#include "engine/ModDelayLine.h"
#include "engine/VoiceLaneRenderer.h"
#include "engine/VoiceModuleHarness.h"
#include "engine/vordavoice.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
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

BENCHMARK (voiceLanes)->ArgsProduct ({{1, 8}, {1, 2, 3}})->ArgNames ({"voices", "set"})->UseManualTime();

namespace
{
// A module's two pan lines (near side undamped at the shortest delay, far side damped 0.2 and 38 samples
// late) sample by sample through processSample, beside processScaledBlock, 512 samples per iteration.
void panLinesScaledBlock (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    auto reference = vorda::bench::makePanLinePair (48000.0);
    auto fast = vorda::bench::makePanLinePair (48000.0);
    std::array<double, stretch> input{}, left{}, right{};
    for (std::size_t i = 0; i < stretch; ++i)
        input[i] = std::sin (0.05 * static_cast<double> (i));

    vorda::bench::runSideBySide (
        state, stretch,
        [&]
        {
            for (std::size_t i = 0; i < stretch; ++i)
            {
                double l = 0.0, r = 0.0;
                (*reference)[0].processSample (0.7f * input[i], l);
                (*reference)[1].processSample (0.4f * input[i], r);
                left[i] += l;
                right[i] += r;
            }
            benchmark::DoNotOptimize (left.data());
        },
        [&]
        {
            (*fast)[0].processScaledBlock (input.data(), 0.7f, left.data(), stretch);
            (*fast)[1].processScaledBlock (input.data(), 0.4f, right.data(), stretch);
            benchmark::DoNotOptimize (left.data());
        });
}
} // namespace

BENCHMARK (panLinesScaledBlock)->UseManualTime();
