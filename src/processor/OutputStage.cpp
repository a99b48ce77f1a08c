#include "processor/OutputStage.h"

#include "engine/ModWaveTables.h"

#include <cmath>

namespace
{
constexpr double tableLength = ModWaveTables::tableSize;
} // namespace

OutputStage::OutputStage()
{
    // Until prepare() gives the real rate, the phase steps assume 44100 Hz.
    vibratoIncrement = tableLength / 44100.0;
    referenceToneIncrement = static_cast<float> (tableLength) * 440.0f / 44100.0f;

    for (std::size_t i = 0; i < delayLines.size(); ++i)
    {
        auto& line = delayLines[i];
        line.setFeedback (0.5);
        line.setMix (0.5);
        line.setDamping (0.2);
        line.setCrossMode (false);
        line.setCrossSource (delayLines[i ^ 1u].getLastOutputAddress());
        line.enableFeedbackHighPass();
    }
}

void OutputStage::setModulationWave (const float* wave) noexcept
{
    modulationWave = wave;
}

void OutputStage::prepare (double newSampleRate)
{
    prepareDelayLines (newSampleRate);
    prepareReverbs (newSampleRate);
    prepareModulation (newSampleRate);
}

void OutputStage::prepareDelayLines (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& line : delayLines)
        line.setSampleRate (newSampleRate);
}

void OutputStage::prepareReverbs (double newSampleRate)
{
    reverbA.prepare (static_cast<float> (newSampleRate));
    reverbB.prepare (static_cast<float> (newSampleRate));
}

void OutputStage::prepareModulation (double newSampleRate)
{
    sampleRate = newSampleRate;
    vibratoIncrement = tableLength / newSampleRate;
    referenceToneIncrement = static_cast<float> (tableLength / newSampleRate * referenceToneTuning);
}

// Audio thread.
void OutputStage::setVibratoAmount (float amount) noexcept
{
    vibratoDepth = std::pow (static_cast<double> (amount) * 0.6, 3.0);
}

// Audio thread (the "Global Tune" action of the modules).
void OutputStage::setReferenceToneTuning (float tuningHz) noexcept
{
    referenceToneTuning = tuningHz;
    referenceToneIncrement = static_cast<float> (tableLength / sampleRate * tuningHz);
}

// Audio thread.
void OutputStage::setDelayMix (float mix) noexcept
{
    for (auto& line : delayLines)
        line.setMix (mix);
}

// Audio thread.
void OutputStage::setDelayModulationDepth (float depth) noexcept
{
    for (auto& line : delayLines)
        line.setModDepth (depth);
}

// Audio thread.
void OutputStage::setDelayModulationRate (float rate) noexcept
{
    for (auto& line : delayLines)
        line.setModRate (rate);
}

TempoTiming::DelayLines OutputStage::delayLinePointers() noexcept
{
    return {&delayLines[0], &delayLines[1], &delayLines[2], &delayLines[3]};
}

// Audio thread.
void OutputStage::advanceVibrato() noexcept
{
    vibratoMultiplier = static_cast<float> (
        std::pow (2.0, static_cast<double> (modulationWave[static_cast<int> (vibratoPhase)]) * vibratoDepth));
    vibratoPhase += vibratoIncrement * vibratoRate;
    if (vibratoPhase >= tableLength)
        vibratoPhase -= tableLength;
}

// Audio thread.
void OutputStage::mixSample (double lowL, double lowR, double upL, double upR, float* out0, float* out1, int i) noexcept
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

        if (delaySplit == 0 || delaySplit == 1)
        {
            delayLines[0].processSample (lowL, d1);
            delayLines[1].processSample (lowR, d2);
        }
        if (delaySplit != 0)
        {
            delayLines[2].processSample (upL, d3);
            delayLines[3].processSample (upR, d4);
        }

        const auto f1 = static_cast<float> (d1), f2 = static_cast<float> (d2);
        const auto f3 = static_cast<float> (d3), f4 = static_cast<float> (d4);
        MatrixReverb::StereoSample wetA{0.0f, 0.0f}, wetB{0.0f, 0.0f};
        const auto& r = reverbSettings;

        if (reverbSplit == 0 || reverbSplit == 1)
            wetA = reverbA.processStereo (f1, f2, r.preDelay, r.size, r.decay, r.modulationFrequency, r.modulationDepth,
                                          r.damping);
        if (reverbSplit != 0)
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
