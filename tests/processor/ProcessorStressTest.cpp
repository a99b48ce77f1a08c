// Every host parameter thrown to random and extreme values (0, 1, random whole steps, anything in
// between) while eight notes play, round after round, at 44.1 and 96 kHz: the output stays finite
// and bounded, and once every note is off the modules fall silent within a few seconds.
#include "processor/VordaAudioProcessor.h"

#include "engine/vordavoice.h"
#include "processor/ProcessorTestHost.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vorda::test;

namespace
{
struct StressCase
{
    double sampleRate;
    int blockSize;
    unsigned seed;
};

class ProcessorStressTest : public ::testing::TestWithParam<StressCase>
{
protected:
    // The output of one block, checked as it comes.
    struct Level
    {
        double peak = 0.0;
        bool finite = true;
    };

    Level renderBlock (juce::MidiBuffer& midi)
    {
        processor->processBlock (buffer, midi);
        midi.clear();

        Level level;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const double sample = buffer.getSample (channel, i);
                level.finite = level.finite && std::isfinite (sample);
                level.peak = std::max (level.peak, std::abs (sample));
            }
        return level;
    }

    // Every host parameter to 0, 1, a random whole step or a random value.
    void throwEveryParameter()
    {
        for (auto* parameter : processor->getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const int steps = ranged->getNumSteps();
            float value = 0.0f;
            switch (std::uniform_int_distribution<int> (0, 3) (random))
            {
            case 0:
                value = 0.0f;
                break;
            case 1:
                value = 1.0f;
                break;
            case 2:
                value = steps > 1 ? static_cast<float> (std::uniform_int_distribution<int> (0, steps - 1) (random)) /
                                        static_cast<float> (steps - 1)
                                  : 0.5f;
                break;
            default:
                value = std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
                break;
            }
            ranged->setValueNotifyingHost (value);
        }
    }

    std::unique_ptr<VordaAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    std::mt19937 random;
};

TEST_P (ProcessorStressTest, RandomAndExtremeParametersKeepTheOutputFiniteBoundedAndEndingInSilence)
{
    const auto& c = GetParam();
    random.seed (c.seed);
    processor = makeProcessor (c.sampleRate, c.blockSize);
    buffer.setSize (2, c.blockSize);
    juce::MidiBuffer midi;
    const int blocksPerSecond = static_cast<int> (c.sampleRate / c.blockSize);

    double loudest = 0.0;
    for (int round = 0; round < 8; ++round)
    {
        throwEveryParameter();
        for (int note = 0; note < 8; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 7 * note + round, static_cast<juce::uint8> (127)),
                           note % c.blockSize);

        for (int block = 0; block < blocksPerSecond / 4; ++block)
        {
            const auto level = renderBlock (midi);
            ASSERT_TRUE (level.finite) << "round " << round << " block " << block;
            loudest = std::max (loudest, level.peak);
        }
    }
    EXPECT_LT (loudest, 4.0) << "the saturators keep the output bounded";

    // Every note off. The sequencer and the reference tone would go on by design; the delay and
    // reverb may ring on for longer than a few seconds, so their tails are judged apart.
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
    setParameter (*processor, "SequencerOn", 0.0f);
    setParameter (*processor, "GlobalReferenceTone", 0.0f);

    std::vector<double> secondPeaks;
    for (int second = 0; second < 3; ++second)
    {
        double peak = 0.0;
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            const auto level = renderBlock (midi);
            ASSERT_TRUE (level.finite);
            peak = std::max (peak, level.peak);
        }
        secondPeaks.push_back (peak);
    }
    EXPECT_LE (secondPeaks.back(), secondPeaks.front() + 1.0e-6) << "the effects' tails fade, they never grow";

    // A module another module's solo mutes stands still, silent, until the solo ends.
    for (auto* module : processor->getVoiceModules())
        if (!module->mutedBySolo)
            EXPECT_TRUE (module->isIdle()) << "module " << module->getModuleNumber() << " still sounds";

    // The effects out, and a moment for the output high-pass to settle from the cut: what is left
    // is the modules'.
    setParameter (*processor, "DelayBypass", 0.0f);
    double rest = 0.0;
    for (int block = 0; block < blocksPerSecond / 2; ++block)
    {
        const double peak = renderBlock (midi).peak;
        if (block >= blocksPerSecond / 10)
            rest = std::max (rest, peak);
    }
    EXPECT_LT (rest, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Rates, ProcessorStressTest,
                          ::testing::Values (StressCase{44100.0, 256, 1u}, StressCase{44100.0, 37, 2u},
                                             StressCase{96000.0, 512, 3u}, StressCase{96000.0, 64, 4u}));
} // namespace
