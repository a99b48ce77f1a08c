// The processor's effects chain (delay split 1, reverb split 1: all four lines and both reverbs), the
// DC high-pass and the saturators, run the way the audio callback runs them sample by sample, beside the
// same chain on the units' block paths. The idle case feeds the constant offsets an instrument with no
// note playing sends through its effects.
#include "SideBySide.h"
#include "engine/MatrixReverb.h"
#include "engine/ModDelayLine.h"
#include "engine/OversampledSaturator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

namespace
{
constexpr int chainBlock = 512;
constexpr double chainRate = 48000.0;

// Holds all the state that carries from one sample to the next, so each path needs an instance of
// its own; sharing one would let each path advance the other's delays and filters.
struct EffectsChain
{
    std::array<ModDelayLine, 4> lines;
    MatrixReverb reverbA{static_cast<float> (chainRate)}, reverbB{static_cast<float> (chainRate)};
    OversampledSaturator saturatorLeft, saturatorRight;
    MatrixReverb::Settings reverbSettings;
    float reverbMix = 0.2f;
    float highPassLow[2]{}, highPassBand[2]{};

    EffectsChain()
    {
        for (std::size_t k = 0; k < lines.size(); ++k)
        {
            auto& line = lines[k];
            line.setSampleRate (chainRate);
            // k ^ 1 flips the lowest bit, so the lines cross in pairs: 0 with 1 and 2 with 3. Each
            // line is handed an address obtained from its partner in this array, so the chain
            // should stay where it was built; the benchmark holds it through a unique_ptr.
            line.setCrossSource (lines[k ^ 1u].getLastOutputAddress());
            line.setFeedback (0.7);
            line.setDamping (0.34);
            line.setMix (0.45);
            line.setModDepth (0.2);
            line.setModRate (0.1);
            line.enableFeedbackHighPass();
            // Even lines get 0.2 s, 9600 samples, and odd ones 0.25 s, 12000 samples, so the two
            // sides of a pair repeat at different times.
            line.setDelayWithGlide (static_cast<int> ((k % 2 == 0 ? 0.2 : 0.25) * chainRate));
        }
    }

    // The output high-pass, as the processor runs it.
    double highPass (std::size_t channel, double mix) noexcept
    {
        // The low state sums the band state and the band state sums the output, so a constant
        // input ends up wholly in the low state and the output falls to zero. With g = 60 / 48000
        // = 0.00125, an input held at 1 gives 1 for the first sample and about 0.998 for the
        // second.
        const auto g = static_cast<float> (60.0 / chainRate);
        highPassLow[channel] += g * highPassBand[channel];
        // Uses the low state just updated but the band state of the sample before; reordering
        // these steps changes the filter.
        const float high = static_cast<float> (mix) - highPassLow[channel] - 1.6f * highPassBand[channel];
        highPassBand[channel] = g * high + highPassBand[channel];
        return high;
    }
};

// Two stereo pairs, each for one pair of delay lines and its reverb, and a mono tone that skips
// both and joins both channels just before the high-pass.
struct ChainInput
{
    std::array<double, chainBlock> lowL{}, lowR{}, upL{}, upR{}, tone{};
};

void perSample (EffectsChain& c, const ChainInput& in, float* out0, float* out1) noexcept
{
    const auto& s = c.reverbSettings;
    for (std::size_t i = 0; i < chainBlock; ++i)
    {
        double d1 = in.lowL[i], d2 = in.lowR[i], d3 = in.upL[i], d4 = in.upR[i];
        c.lines[0].processSample (in.lowL[i], d1);
        c.lines[1].processSample (in.lowR[i], d2);
        c.lines[2].processSample (in.upL[i], d3);
        c.lines[3].processSample (in.upR[i], d4);
        const auto f1 = static_cast<float> (d1), f2 = static_cast<float> (d2);
        const auto f3 = static_cast<float> (d3), f4 = static_cast<float> (d4);
        const auto wetA =
            c.reverbA.processStereo (f1, f2, s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.tilt);
        const auto wetB =
            c.reverbB.processStereo (f3, f4, s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.tilt);
        const float m = c.reverbMix;
        // The sum is grouped as in inBlocks. Floating-point addition depends on the order, so
        // regrouping one of them could make the two outputs differ in their last bits.
        double left = static_cast<double> (wetA.left * m) + (static_cast<double> (f1) + in.tone[i]) +
                      static_cast<double> (f3) + static_cast<double> (wetB.left * m);
        double right = static_cast<double> (wetA.right * m) + (static_cast<double> (f2) + in.tone[i]) +
                       static_cast<double> (f4) + static_cast<double> (wetB.right * m);
        left = c.highPass (0, left);
        right = c.highPass (1, right);
        c.saturatorLeft.processSample (left);
        c.saturatorRight.processSample (right);
        out0[i] = static_cast<float> (left);
        out1[i] = static_cast<float> (right);
    }
}

// Works stage by stage over the whole block, which is possible because nothing flows backwards
// between stages: a reverb's output does not reach a delay line. The lines that read each other go
// through one call as a pair.
void inBlocks (EffectsChain& c, const ChainInput& in, float* out0, float* out1) noexcept
{
    std::array<double, chainBlock> d1 = in.lowL, d2 = in.lowR, d3 = in.upL, d4 = in.upR;
    ModDelayLine::processPairBlock (c.lines[0], c.lines[1], in.lowL.data(), in.lowR.data(), d1.data(), d2.data(),
                                    chainBlock);
    ModDelayLine::processPairBlock (c.lines[2], c.lines[3], in.upL.data(), in.upR.data(), d3.data(), d4.data(),
                                    chainBlock);
    std::array<float, chainBlock> f1, f2, f3, f4, wetAL, wetAR, wetBL, wetBR;
    for (std::size_t i = 0; i < chainBlock; ++i)
    {
        f1[i] = static_cast<float> (d1[i]);
        f2[i] = static_cast<float> (d2[i]);
        f3[i] = static_cast<float> (d3[i]);
        f4[i] = static_cast<float> (d4[i]);
    }
    c.reverbA.processBlock (f1.data(), f2.data(), wetAL.data(), wetAR.data(), chainBlock, c.reverbSettings);
    c.reverbB.processBlock (f3.data(), f4.data(), wetBL.data(), wetBR.data(), chainBlock, c.reverbSettings);
    std::array<double, chainBlock> left, right;
    const float m = c.reverbMix;
    for (std::size_t i = 0; i < chainBlock; ++i)
    {
        // Still one sample at a time, because each output depends on the state the previous sample
        // left. The channels have separate states, so they can alternate.
        left[i] = c.highPass (0, static_cast<double> (wetAL[i] * m) + (static_cast<double> (f1[i]) + in.tone[i]) +
                                     static_cast<double> (f3[i]) + static_cast<double> (wetBL[i] * m));
        right[i] = c.highPass (1, static_cast<double> (wetAR[i] * m) + (static_cast<double> (f2[i]) + in.tone[i]) +
                                      static_cast<double> (f4[i]) + static_cast<double> (wetBR[i] * m));
    }
    OversampledSaturator::processStereoBlock (c.saturatorLeft, c.saturatorRight, left.data(), right.data(), chainBlock);
    for (std::size_t i = 0; i < chainBlock; ++i)
    {
        out0[i] = static_cast<float> (left[i]);
        out1[i] = static_cast<float> (right[i]);
    }
}
} // namespace

// Argument 1: idle (no note playing: the constant offsets only), measured once the block path has
// settled into its skips; 0: a sounding input in both groups.
static void effectsChainBlockPath (benchmark::State& state)
{
    // Feedback tails decay towards zero; flushing denormals keeps such tiny values from slowing
    // the arithmetic and skewing the times.
    juce::ScopedNoDenormals noDenormals;
    const bool idle = state.range (0) != 0;
    ChainInput input;
    for (std::size_t i = 0; i < chainBlock; ++i)
    {
        // The group sums start from their offsets and pass the volume and headroom gains.
        input.lowL[i] = input.lowR[i] = 9.7e-8 * 0.4f;
        input.upL[i] = input.upR[i] = 7e-8 * 0.4f;
        input.tone[i] = 6.7e-8 * 0.4f;
        if (!idle)
        {
            // The sines are added to the offsets. The same block is fed each time, and 512 * 0.031
            // is about 15.9 radians, not a whole number of turns, so the input jumps where blocks
            // meet.
            input.lowL[i] += 0.1 * std::sin (static_cast<double> (i) * 0.031);
            input.lowR[i] += 0.1 * std::sin (static_cast<double> (i) * 0.029);
            input.upL[i] += 0.1 * std::sin (static_cast<double> (i) * 0.043);
            input.upR[i] += 0.1 * std::sin (static_cast<double> (i) * 0.047);
        }
    }

    auto reference = std::make_unique<EffectsChain>();
    auto fast = std::make_unique<EffectsChain>();
    std::array<float, chainBlock> out0{}, out1{};

    const auto settled = [&]
    {
        return fast->lines[0].isSteady() && fast->lines[2].isSteady() && fast->reverbA.isSteady() &&
               fast->reverbB.isSteady() && fast->saturatorLeft.isAtRest();
    };
    // Up to two minutes of audio for the delay tails, the rings and the reverbs to settle.
    for (int i = 0; idle && !settled() && i < 12000; ++i)
        inBlocks (*fast, input, out0.data(), out1.data());

    vorda::bench::runSideBySide (
        state, chainBlock,
        [&]
        {
            perSample (*reference, input, out0.data(), out1.data());
            benchmark::DoNotOptimize (out0.data());
        },
        [&]
        {
            inBlocks (*fast, input, out0.data(), out1.data());
            benchmark::DoNotOptimize (out0.data());
        });
    // The warm-up can also end at its limit of 12000 blocks. A 0 here means that a unit asked was
    // still not at rest after the timing, so the idle figure may include unskipped work.
    if (idle)
        state.counters["settled"] = settled() ? 1.0 : 0.0;
}
// Manual time makes the library use the time reported to it instead of its own clock.
BENCHMARK (effectsChainBlockPath)->Arg (0)->Arg (1)->UseManualTime();
