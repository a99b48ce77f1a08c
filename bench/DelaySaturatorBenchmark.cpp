// Cost per stereo sample of the delay lines and the output saturators, next to a trivial stereo
// gain in the same run so the figures can be compared across machines.
#include "PanLinePair.h"
#include "SideBySide.h"
#include "engine/ModDelayLine.h"
#include "engine/OversampledSaturator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
constexpr int blockLength = 512;
constexpr double sampleRate = 48000.0;

struct StereoInput
{
    std::array<double, blockLength> left{};
    std::array<double, blockLength> right{};

    StereoInput()
    {
        std::uint32_t state = 12345u;
        for (int n = 0; n < blockLength; ++n)
        {
            state = state * 1664525u + 1013904223u;
            left[static_cast<std::size_t> (n)] = static_cast<double> (state >> 8) / 8388608.0 - 1.0;
            right[static_cast<std::size_t> (n)] = std::sin (n * 0.05);
        }
    }
};

const StereoInput input;

void reportPerStereoSample (benchmark::State& state)
{
    const auto samples = static_cast<double> (state.iterations()) * blockLength;
    state.SetItemsProcessed (static_cast<std::int64_t> (samples));
    state.counters["time_per_stereo_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Lines set up the way the processor's delay section runs them: modulated, fed back, damped,
// high-passed, with free times that differ per channel.
void configureSectionLine (ModDelayLine& line, const ModDelayLine& partner, int delaySamples)
{
    line.setSampleRate (sampleRate);
    line.setCrossSource (partner.getLastOutputAddress());
    line.setFeedback (0.7);
    line.setDamping (0.34);
    line.setMix (0.45);
    line.setModDepth (0.2);
    line.setModRate (0.1);
    line.enableFeedbackHighPass();
    line.setFeedbackHighPass (0.3);
    line.setDelayWithGlide (delaySamples);
}
} // namespace

static void stereoGainBaseline (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    double gain = 0.7;
    for (auto _ : state)
    {
        double sumLeft = 0.0;
        double sumRight = 0.0;
        for (int n = 0; n < blockLength; ++n)
        {
            sumLeft += gain * input.left[static_cast<std::size_t> (n)];
            sumRight += gain * input.right[static_cast<std::size_t> (n)];
        }
        benchmark::DoNotOptimize (sumLeft);
        benchmark::DoNotOptimize (sumRight);
        benchmark::ClobberMemory();
    }
    reportPerStereoSample (state);
}
BENCHMARK (stereoGainBaseline);

// One modulated line per channel.
static void delayLineStereoPair (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    ModDelayLine left;
    ModDelayLine right;
    configureSectionLine (left, right, 9600);
    configureSectionLine (right, left, 12000);
    for (auto _ : state)
    {
        for (int n = 0; n < blockLength; ++n)
        {
            double outLeft = 0.0;
            double outRight = 0.0;
            left.processSample (input.left[static_cast<std::size_t> (n)], outLeft);
            right.processSample (input.right[static_cast<std::size_t> (n)], outRight);
            benchmark::DoNotOptimize (outLeft);
            benchmark::DoNotOptimize (outRight);
        }
    }
    reportPerStereoSample (state);
}
BENCHMARK (delayLineStereoPair);

// The processor's whole section: four lines, two per channel.
static void delaySectionFourLines (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    std::array<ModDelayLine, 4> lines;
    for (std::size_t k = 0; k < lines.size(); ++k)
        configureSectionLine (lines[k], lines[k ^ 1u], 9600 + 2400 * static_cast<int> (k));
    for (auto _ : state)
    {
        for (int n = 0; n < blockLength; ++n)
        {
            double outLeft = 0.0;
            double outRight = 0.0;
            const double inLeft = input.left[static_cast<std::size_t> (n)];
            const double inRight = input.right[static_cast<std::size_t> (n)];
            lines[0].processSample (inLeft, outLeft);
            lines[1].processSample (inRight, outRight);
            lines[2].processSample (inLeft, outLeft);
            lines[3].processSample (inRight, outRight);
            benchmark::DoNotOptimize (outLeft);
            benchmark::DoNotOptimize (outRight);
        }
    }
    reportPerStereoSample (state);
}
BENCHMARK (delaySectionFourLines);

// A voice module's pan stage: two short unmodulated lines, the far one damped.
static void panLinePair (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    ModDelayLine near (0.001, 0.0);
    ModDelayLine far (0.001, 0.0);
    for (auto* line : {&near, &far})
    {
        line->setSampleRate (sampleRate);
        line->setMix (1.0);
        line->disableModulation();
    }
    near.setDamping (0.0);
    near.setDelayWithGlide (0);
    far.setDamping (0.2);
    far.setDelayWithGlide (38);
    for (auto _ : state)
    {
        for (int n = 0; n < blockLength; ++n)
        {
            double outLeft = 0.0;
            double outRight = 0.0;
            const double voice = input.left[static_cast<std::size_t> (n)];
            near.processSample (voice, outLeft);
            far.processSample (voice, outRight);
            benchmark::DoNotOptimize (outLeft);
            benchmark::DoNotOptimize (outRight);
        }
    }
    reportPerStereoSample (state);
}
BENCHMARK (panLinePair);

// One saturator per channel, as at the end of the output chain.
static void saturatorStereoPair (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    OversampledSaturator left;
    OversampledSaturator right;
    for (auto _ : state)
    {
        for (int n = 0; n < blockLength; ++n)
        {
            double sampleLeft = 1.5 * input.left[static_cast<std::size_t> (n)];
            double sampleRight = 1.5 * input.right[static_cast<std::size_t> (n)];
            left.processSample (sampleLeft);
            right.processSample (sampleRight);
            benchmark::DoNotOptimize (sampleLeft);
            benchmark::DoNotOptimize (sampleRight);
        }
    }
    reportPerStereoSample (state);
}
BENCHMARK (saturatorStereoPair);

// The stereo block path beside the two per-sample units, blocks of 512. Argument: 0 loud noise (the
// tanh works hard), 1 the processor's idle input (a held tiny offset, after the units have come to
// rest), 2 quiet noise at -40 dB (the filters' cost).
static void saturatorBlockPath (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const bool idle = state.range (0) == 1;
    const double level = state.range (0) == 0 ? 1.5 : 0.01;
    std::array<double, blockLength> sourceLeft{}, sourceRight{};
    for (std::size_t n = 0; n < blockLength; ++n)
    {
        sourceLeft[n] = idle ? 1.0e-17 : level * input.left[n];
        sourceRight[n] = idle ? 1.0e-17 : level * input.right[n];
    }
    OversampledSaturator referenceLeft, referenceRight, fastLeft, fastRight;
    std::array<double, blockLength> left{}, right{};
    for (int i = 0; idle && !fastLeft.isAtRest() && i < 100; ++i)
    {
        left = sourceLeft;
        right = sourceRight;
        OversampledSaturator::processStereoBlock (fastLeft, fastRight, left.data(), right.data(), blockLength);
    }

    vorda::bench::runSideBySide (
        state, blockLength,
        [&]
        {
            left = sourceLeft;
            right = sourceRight;
            for (std::size_t n = 0; n < blockLength; ++n)
            {
                referenceLeft.processSample (left[n]);
                referenceRight.processSample (right[n]);
            }
            benchmark::DoNotOptimize (left.data());
        },
        [&]
        {
            left = sourceLeft;
            right = sourceRight;
            OversampledSaturator::processStereoBlock (fastLeft, fastRight, left.data(), right.data(), blockLength);
            benchmark::DoNotOptimize (left.data());
        });
}
BENCHMARK (saturatorBlockPath)->Arg (0)->Arg (1)->Arg (2)->UseManualTime();

// The processor's four lines as two partner pairs, block path beside the per-sample reference, blocks
// of 512 (per stereo sample: both pairs). Argument 1: the idle case (the processor's held offset, once
// the pairs are steady).
static void delaySectionBlockPath (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const bool idle = state.range (0) != 0;
    std::array<double, blockLength> left{}, right{};
    for (std::size_t n = 0; n < blockLength; ++n)
    {
        left[n] = idle ? 4.0e-8 : input.left[n];
        right[n] = idle ? 4.0e-8 : input.right[n];
    }

    const auto makeSection = []
    {
        auto lines = std::make_unique<std::array<ModDelayLine, 4>>();
        for (std::size_t k = 0; k < 4; ++k)
            configureSectionLine ((*lines)[k], (*lines)[k ^ 1u], 9600 + 2400 * static_cast<int> (k));
        return lines;
    };
    auto reference = makeSection();
    auto fast = makeSection();
    std::array<std::array<double, blockLength>, 4> outputs{};

    const auto runFast = [&]
    {
        for (std::size_t pair = 0; pair < 4; pair += 2)
        {
            outputs[pair] = left;
            outputs[pair + 1] = right;
            ModDelayLine::processPairBlock ((*fast)[pair], (*fast)[pair + 1], left.data(), right.data(),
                                            outputs[pair].data(), outputs[pair + 1].data(), blockLength);
        }
        benchmark::DoNotOptimize (outputs.data());
    };
    // The idle case: the section's feedback leaves a tail that takes a while to settle.
    for (int i = 0; idle && !((*fast)[0].isSteady() && (*fast)[2].isSteady()) && i < 20000; ++i)
        runFast();

    vorda::bench::runSideBySide (
        state, blockLength,
        [&]
        {
            for (std::size_t pair = 0; pair < 4; pair += 2)
            {
                outputs[pair] = left;
                outputs[pair + 1] = right;
            }
            for (std::size_t n = 0; n < blockLength; ++n)
            {
                (*reference)[0].processSample (left[n], outputs[0][n]);
                (*reference)[1].processSample (right[n], outputs[1][n]);
                (*reference)[2].processSample (left[n], outputs[2][n]);
                (*reference)[3].processSample (right[n], outputs[3][n]);
            }
            benchmark::DoNotOptimize (outputs.data());
        },
        runFast);
    if (idle)
        state.counters["steady"] = (*fast)[0].isSteady() && (*fast)[2].isSteady() ? 1.0 : 0.0;
}
BENCHMARK (delaySectionBlockPath)->Arg (0)->Arg (1)->UseManualTime();

// A voice module's pan pair on the pair block path beside the per-sample lines: the near line's 3-sample
// delay allows chunks of one step only, so this shows what the block path costs at its worst.
static void panLinePairBlockPath (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    auto reference = vorda::bench::makePanLinePair (sampleRate);
    auto fast = vorda::bench::makePanLinePair (sampleRate);
    std::array<double, blockLength> near{}, far{};

    vorda::bench::runSideBySide (
        state, blockLength,
        [&]
        {
            for (std::size_t n = 0; n < blockLength; ++n)
            {
                near[n] = far[n] = 0.0;
                (*reference)[0].processSample (input.left[n], near[n]);
                (*reference)[1].processSample (input.left[n], far[n]);
            }
            benchmark::DoNotOptimize (near.data());
        },
        [&]
        {
            near.fill (0.0);
            far.fill (0.0);
            ModDelayLine::processPairBlock ((*fast)[0], (*fast)[1], input.left.data(), input.left.data(), near.data(),
                                            far.data(), blockLength);
            benchmark::DoNotOptimize (near.data());
        });
}
BENCHMARK (panLinePairBlockPath)->UseManualTime();
