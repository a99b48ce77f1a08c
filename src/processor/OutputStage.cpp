#include "processor/OutputStage.h"

#include "engine/ModWaveTables.h"

#include <cmath>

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
