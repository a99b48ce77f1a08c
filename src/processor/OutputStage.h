// Everything between the voice modules and the output: the vibrato that all modules' pitches follow,
// the reference tone, the two group volumes and the headroom, the delay lines and reverb units with
// their routing per group, the DC-blocking high-pass and the two saturators. The processor owns one;
// its settings change in parameter actions and every sample is mixed here, both on the audio thread.
// mixSample is the plain form, one sample at a time; mixBlock runs a block through the units' block
// paths with the same settings held and gives the same samples. Construction and prepare() run on the
// processor's constructing and preparing threads.
#pragma once

#include "engine/MatrixReverb.h"
#include "engine/ModDelayLine.h"
#include "engine/ModWaveTables.h"
#include "engine/OversampledSaturator.h"
#include "processor/TempoTiming.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <memory>

class OutputStage
{
public:
    // Plain values of the reverb parameters, which both units read every sample.
    struct ReverbSettings
    {
        float preDelay = 0.1f;
        float size = 0.2f;
        float decay = 0.5f;
        float modulationFrequency = 1.0f;
        float modulationDepth = 0.3f;
        float damping = 0.0f;
        float mix = 0.2f;
    };

    // The delay lines start with half feedback and mix, light damping, no cross feedback, each
    // pair (1 with 2, 3 with 4) listening to its partner, and the feedback high-pass in place.
    OutputStage();

    OutputStage (const OutputStage&) = delete;
    OutputStage& operator= (const OutputStage&) = delete;

    // Construction: the single-cycle wave the vibrato and the reference tone read (65536 entries).
    void setModulationWave (const float* wave) noexcept;

    // Preparation: the delay lines' and reverbs' rate and the phase steps of vibrato and tone.
    void prepare (double sampleRate);
    void prepareDelayLines (double sampleRate);
    void prepareReverbs (double sampleRate);
    void prepareModulation (double sampleRate);

    // --- settings (audio thread, from parameter actions) ---
    void setLowerVolume (float volume) noexcept { lowerVolume = volume; }
    void setUpperVolume (float volume) noexcept { upperVolume = volume; }
    void setVibratoRate (float rate) noexcept { vibratoRate = rate; }
    void setVibratoAmount (float amount) noexcept;
    void setReferenceToneOn (bool on) noexcept { referenceToneOn = on; }
    void setReferenceToneTuning (float tuningHz) noexcept;
    void setEffectsBypassed (bool bypassed) noexcept { effectsBypassed = bypassed; }
    void setDelaySplit (int split) noexcept { delaySplit = split; }
    void setReverbSplit (int split) noexcept { reverbSplit = split; }
    void setDelayMix (float mix) noexcept;
    void setDelayModulationDepth (float depth) noexcept;
    void setDelayModulationRate (float rate) noexcept;

    ReverbSettings reverbSettings;

    // The four delay lines, 1 to 4 (index 0..3): TempoTiming sets their times and feedback.
    std::array<ModDelayLine, 4>& getDelayLines() noexcept { return delayLines; }
    const ModDelayLine& getDelayLine (int index) const noexcept
    {
        return delayLines[static_cast<std::size_t> (index & 3)];
    }
    TempoTiming::DelayLines delayLinePointers() noexcept;

    // The frequency factors the modules' pitches follow: the vibrato, or a constant 1.
    const float* getVibratoMultiplier() const noexcept { return &vibratoMultiplier; }
    const float* getUnityMultiplier() const noexcept { return &unityMultiplier; }
    // The block rendering sets the factor sample by sample where a module's own code renders.
    float* getVibratoMultiplierSlot() noexcept { return &vibratoMultiplier; }

    float getLowerVolume() const noexcept { return lowerVolume; }
    float getUpperVolume() const noexcept { return upperVolume; }
    bool isEffectsBypassed() const noexcept { return effectsBypassed; }

    // --- per sample (audio thread) ---

    // Before the modules render: the vibrato factor of this sample.
    void advanceVibrato() noexcept;

    // --- per block (audio thread) ---

    // The longest block mixBlock takes; the processor renders longer host blocks in pieces.
    static constexpr int maximumBlock = 512;

    // The vibrato factors of the next numSamples samples (at most maximumBlock), as advanceVibrato
    // would leave them one by one; the last stays in place for the modules' pointers.
    void advanceVibratoBlock (float* multipliers, int numSamples) noexcept;

    // Before the modules render a piece of numSamples samples: asks for the memory the delay lines and
    // reverbs will read and write in mixBlock, so that it arrives while the modules render.
    void prefetchBlock (int numSamples) const noexcept;

    // What mixSample does for numSamples samples (at most maximumBlock), on the delay lines', reverbs'
    // and saturators' block paths. The four group sums are scaled, and take the delay lines' wet
    // signals, in place.
    void mixBlock (double* lowerLeft, double* lowerRight, double* upperLeft, double* upperRight, float* out0,
                   float* out1, int numSamples) noexcept;

    // After the modules rendered into the two groups' sums: tone, volumes, delay and reverb,
    // high-pass and saturation, added into the outputs (one mixed channel when out1 is null).
    void mixSample (double lowerLeft, double lowerRight, double upperLeft, double upperRight, float* out0, float* out1,
                    int sample) noexcept;

private:
    // Which units a split setting runs: the first pair (lower group) at 0 and 1, the second (upper
    // group) at every setting but 0. Holds for the delay pairs and the reverbs alike.
    static bool runsFirstUnit (int split) noexcept { return split == 0 || split == 1; }
    static bool runsSecondUnit (int split) noexcept { return split != 0; }

    // The reverb settings as the reverbs' block path takes them.
    MatrixReverb::Settings blockReverbSettings() const noexcept;

    std::array<ModDelayLine, 4> delayLines;
    MatrixReverb reverbA{48000.0f}, reverbB{48000.0f};
    OversampledSaturator saturatorLeft, saturatorRight;

    double sampleRate = 44100.0;
    float lowerVolume = 1.0f, upperVolume = 1.0f;
    float headroom = 0.4f;
    bool effectsBypassed = true;
    int delaySplit = 1, reverbSplit = 1;

    const float* modulationWave = nullptr;
    double vibratoPhase = 0.0, vibratoRate = 5.0, vibratoDepth = 0.0, vibratoIncrement = 0.0;
    float vibratoMultiplier = 1.0f;
    float unityMultiplier = 1.0f;

    bool referenceToneOn = false;
    float referenceTonePhase = 0.0f;
    float referenceToneIncrement = 0.0f;
    float referenceToneTuning = 440.0f;

    float hpFrequency = 60.0f, hpDamping = 1.6f;
    std::array<float, 2> hpLow{}, hpBand{};

    static constexpr double tableLength = ModWaveTables::tableSize;

    // mixBlock's working arrays: the tone, the four delay slots in single precision, the four wet
    // signals and the two outputs on their way through the high-pass and the saturators.
    struct BlockArrays
    {
        alignas (32) double tone[maximumBlock];
        alignas (32) float slotsSingle[4][maximumBlock];
        alignas (32) float wet[4][maximumBlock];
        alignas (32) double mixed[2][maximumBlock];
    };
    std::unique_ptr<BlockArrays> blockArrays = std::make_unique<BlockArrays>();
};

// Audio thread. Per sample, so it lives here to be inlined into the processor's frame loop.
forcedinline void OutputStage::advanceVibrato() noexcept
{
    vibratoMultiplier = static_cast<float> (
        std::pow (2.0, static_cast<double> (modulationWave[static_cast<int> (vibratoPhase)]) * vibratoDepth));
    vibratoPhase += vibratoIncrement * vibratoRate;
    if (vibratoPhase >= tableLength)
        vibratoPhase -= tableLength;
}

// Audio thread. Per sample, inlined like advanceVibrato.
forcedinline void OutputStage::mixSample (double lowL, double lowR, double upL, double upR, float* out0, float* out1,
                                          int i) noexcept
{
    // The small constants keep the sums clear of denormals when nothing sounds.
    double toneL = 6.7e-8, toneR = 6.7e-8;
    if (referenceToneOn)
    {
        referenceTonePhase += referenceToneIncrement;
        if (referenceTonePhase >= static_cast<float> (tableLength))
            referenceTonePhase -= static_cast<float> (tableLength);
        toneL = toneR = static_cast<double> (modulationWave[static_cast<int> (referenceTonePhase)]) * 0.7;
    }

    lowL *= lowerVolume;
    lowR *= lowerVolume;

    toneL *= headroom;
    toneR *= headroom;
    lowL *= headroom;
    lowR *= headroom;
    upL = upperVolume * upL * headroom;
    upR = upperVolume * upR * headroom;

    double mixL, mixR;

    if (effectsBypassed)
    {
        mixL = lowL + toneL + upL;
        mixR = lowR + toneR + upR;
    }
    else
    {
        double d1 = lowL, d2 = lowR, d3 = upL, d4 = upR;

        if (runsFirstUnit (delaySplit))
        {
            delayLines[0].processSample (lowL, d1);
            delayLines[1].processSample (lowR, d2);
        }
        if (runsSecondUnit (delaySplit))
        {
            delayLines[2].processSample (upL, d3);
            delayLines[3].processSample (upR, d4);
        }

        const auto f1 = static_cast<float> (d1), f2 = static_cast<float> (d2);
        const auto f3 = static_cast<float> (d3), f4 = static_cast<float> (d4);
        MatrixReverb::StereoSample wetA{0.0f, 0.0f}, wetB{0.0f, 0.0f};
        const auto& r = reverbSettings;

        if (runsFirstUnit (reverbSplit))
            wetA = reverbA.processStereo (f1, f2, r.preDelay, r.size, r.decay, r.modulationFrequency, r.modulationDepth,
                                          r.damping);
        if (runsSecondUnit (reverbSplit))
            wetB = reverbB.processStereo (f3, f4, r.preDelay, r.size, r.decay, r.modulationFrequency, r.modulationDepth,
                                          r.damping);

        const float m = r.mix;
        mixL = static_cast<double> (wetA.left * m) + (static_cast<double> (f1) + toneL) + static_cast<double> (f3) +
               static_cast<double> (wetB.left * m);
        mixR = static_cast<double> (wetA.right * m) + (static_cast<double> (f2) + toneR) + static_cast<double> (f4) +
               static_cast<double> (wetB.right * m);
    }

    // DC-blocking state-variable high-pass per channel.
    const auto g = static_cast<float> (hpFrequency / sampleRate);
    double channels[2] = {mixL, mixR};
    for (std::size_t c = 0; c < 2; ++c)
    {
        hpLow[c] += g * hpBand[c];
        const float high = static_cast<float> (channels[c]) - hpLow[c] - hpDamping * hpBand[c];
        hpBand[c] = g * high + hpBand[c];
        channels[c] = high;
    }

    saturatorLeft.processSample (channels[0]);
    saturatorRight.processSample (channels[1]);

    if (out1 != nullptr)
    {
        out0[i] += static_cast<float> (channels[0]);
        out1[i] += static_cast<float> (channels[1]);
    }
    else
    {
        out0[i] = static_cast<float> (channels[0] + 0.5 * channels[1]);
    }
}
