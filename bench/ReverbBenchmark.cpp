#include "SideBySide.h"
#include "engine/MatrixReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// Cost of the matrix reverb per stereo sample, beside a stereo one-pole low-pass over the same input
// as the floor any per-sample stereo effect pays (loop, loads, stores).
namespace
{
constexpr int reverbBlockSize = 512;
constexpr float reverbSampleRate = 48000.0f;

struct StereoInput
{
    std::vector<float> left = std::vector<float> (reverbBlockSize);
    std::vector<float> right = std::vector<float> (reverbBlockSize);

    StereoInput()
    {
        std::mt19937 generator (1u);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int n = 0; n < reverbBlockSize; ++n)
        {
            left[static_cast<std::size_t> (n)] = noise (generator);
            right[static_cast<std::size_t> (n)] = noise (generator);
        }
    }
};
} // namespace

static void stereoOnePoleBaseline (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const StereoInput input;
    std::vector<float> outLeft (reverbBlockSize), outRight (reverbBlockSize);
    float stateLeft = 0.0f, stateRight = 0.0f;
    const float coefficient = 0.1f;

    for (auto _ : state)
    {
        for (std::size_t n = 0; n < reverbBlockSize; ++n)
        {
            stateLeft += (input.left[n] - stateLeft) * coefficient;
            stateRight += (input.right[n] - stateRight) * coefficient;
            outLeft[n] = stateLeft;
            outRight[n] = stateRight;
        }
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * reverbBlockSize);
}
BENCHMARK (stereoOnePoleBaseline);

// Arguments: size in percent; the rest at the instrument's defaults (pre-delay 0.1 s, decay 0.5,
// modulation 1 Hz at depth 0.3, tilt 0).
static void matrixReverbStereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const StereoInput input;
    std::vector<float> outLeft (reverbBlockSize), outRight (reverbBlockSize);
    MatrixReverb reverb (reverbSampleRate);
    const float size = static_cast<float> (state.range (0)) / 100.0f;

    for (auto _ : state)
    {
        for (std::size_t n = 0; n < reverbBlockSize; ++n)
        {
            const auto wet = reverb.processStereo (input.left[n], input.right[n], 0.1f, size, 0.5f, 1.0f, 0.3f, 0.0f);
            outLeft[n] = wet.left;
            outRight[n] = wet.right;
        }
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * reverbBlockSize);
}
BENCHMARK (matrixReverbStereo)->Arg (20)->Arg (100);

// The tilt moving every sample, so both filter coefficients are recomputed each step.
static void matrixReverbStereoSweptTilt (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const StereoInput input;
    std::vector<float> outLeft (reverbBlockSize), outRight (reverbBlockSize);
    MatrixReverb reverb (reverbSampleRate);
    float tilt = -1.0f;

    for (auto _ : state)
    {
        for (std::size_t n = 0; n < reverbBlockSize; ++n)
        {
            tilt = tilt >= 1.0f ? -1.0f : tilt + 1.0e-4f;
            const auto wet = reverb.processStereo (input.left[n], input.right[n], 0.1f, 0.2f, 0.5f, 1.0f, 0.3f, tilt);
            outLeft[n] = wet.left;
            outRight[n] = wet.right;
        }
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * reverbBlockSize);
}
BENCHMARK (matrixReverbStereoSweptTilt);

// The block path beside the per-sample reference, same input and settings, in blocks of 512.
// Arguments: size in percent, and 1 for a silent input after the tail has died (the idle case).
static void matrixReverbBlockPath (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const StereoInput input;
    const bool idle = state.range (1) != 0;
    const std::vector<float> silence (reverbBlockSize, 0.0f);
    const float* left = idle ? silence.data() : input.left.data();
    const float* right = idle ? silence.data() : input.right.data();
    std::vector<float> outLeft (reverbBlockSize), outRight (reverbBlockSize);

    MatrixReverb::Settings settings;
    settings.size = static_cast<float> (state.range (0)) / 100.0f;
    MatrixReverb reference (reverbSampleRate), fast (reverbSampleRate);

    // The idle case starts once the block path has found the reverb steady (silent buffers).
    for (int i = 0; idle && !fast.isSteady() && i < 1000; ++i)
        fast.processBlock (left, right, outLeft.data(), outRight.data(), reverbBlockSize, settings);

    vorda::bench::runSideBySide (
        state, reverbBlockSize,
        [&]
        {
            for (std::size_t n = 0; n < reverbBlockSize; ++n)
            {
                const auto wet =
                    reference.processStereo (left[n], right[n], settings.preDelay, settings.size, settings.decay,
                                             settings.modFrequency, settings.modDepth, settings.tilt);
                outLeft[n] = wet.left;
                outRight[n] = wet.right;
            }
            benchmark::DoNotOptimize (outLeft.data());
        },
        [&]
        {
            fast.processBlock (left, right, outLeft.data(), outRight.data(), reverbBlockSize, settings);
            benchmark::DoNotOptimize (outLeft.data());
        });
}
BENCHMARK (matrixReverbBlockPath)->Args ({20, 0})->Args ({100, 0})->Args ({20, 1})->UseManualTime();
