/*
 * Drives one envelope sample by sample and checks its timing, levels and note handling against
 * worked-out numbers. Parameter changes go through a queue that the fixture drains by hand, as the
 * start of an audio block would. A note-on starts a countdown, after which the attack runs into a
 * decay that settles at the sustain level, and a note-off starts the release. The gain is 0 until
 * modulation is set, so tests that need output call prepare or setModulation first.
 */
#include "engine/AnalogEnvelope.h"

#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using vorda::test::Signal;
using ParamQueue = LockFreeQueue<SimpleParam*>;

class AnalogEnvelopeTest : public ::testing::Test
{
protected:
    // Declared before the envelope, which is constructed with it: members are destroyed in reverse
    // order, so the queue outlives the envelope.
    std::unique_ptr<ParamQueue> queue = std::make_unique<ParamQueue>();
    std::unique_ptr<AnalogEnvelope> envelope = std::make_unique<AnalogEnvelope> ("1", 3, *queue);
    std::vector<SimpleParam*> buffer = std::vector<SimpleParam*> (ParamQueue::capacity);

    // What the start of an audio block does with the changed-parameter queue.
    int drain()
    {
        const int count = queue->popAll (buffer.data());
        for (int i = 0; i < count; ++i)
            buffer[static_cast<std::size_t> (i)]->notifyChange();
        return count;
    }

    // Rate set, first block's parameter callbacks run, unity gain.
    void prepare (double sampleRate)
    {
        // The rate comes first, so the callbacks that drain runs find it already set.
        envelope->setSampleRate (sampleRate);
        drain();
        envelope->setModulation (0.0f, 0.0f, 0.0f);
    }

    void set (SimpleParam& parameter, float value)
    {
        // The host value is a position from 0 to 1 in the parameter's range: a value midway
        // between minimum and maximum is sent as 0.5. Minimum and maximum must differ.
        parameter.applyHostValue ((value - parameter.getMinimum()) / (parameter.getMaximum() - parameter.getMinimum()));
        drain();
    }

    double renderOne()
    {
        // Starts at a value the envelope should not produce, so a call that writes nothing can't
        // pass for silence.
        double output = -1.0;
        double unused = 0.0;
        envelope->renderSample (&output, &unused);
        return output;
    }

    Signal render (std::size_t length)
    {
        Signal signal (length);
        for (auto& sample : signal)
            sample = renderOne();
        return signal;
    }

    juce::ScopedNoDenormals noDenormals;
};

TEST_F (AnalogEnvelopeTest, ParametersAreNamedAndQueuedForTheFirstBlock)
{
    EXPECT_EQ (envelope->getAttackParam().getName(), "ENV1/Attack");
    EXPECT_EQ (envelope->getDecayParam().getHostParameterId(), "voice3env1decay");
    EXPECT_EQ (envelope->getSustainParam().getHostParameterId(), "voice3env1sustain");
    EXPECT_TRUE (envelope->getScaleParam().getHostParameterId().isEmpty());
    EXPECT_EQ (envelope->getNumParams(), 4u);

    EXPECT_EQ (drain(), 3) << "attack, decay and sustain; never Scale";
    auto child = std::make_unique<SimpleObject>();
    EXPECT_FALSE (envelope->addChild (child.get()));
    EXPECT_EQ (envelope->getNumChildren(), 0u);
}

struct OnsetCase
{
    double sampleRate;
    int sampleOffset;
};

class AnalogEnvelopeOnset : public AnalogEnvelopeTest, public ::testing::WithParamInterface<OnsetCase>
{
};

// The note starts 1 ms plus its offset after the note-on; the countdown's last sample switches to
// attack, so sound begins one sample later.
TEST_P (AnalogEnvelopeOnset, SoundBeginsExactlyOneMillisecondPlusTheOffsetAfterNoteOn)
{
    const auto c = GetParam();
    prepare (c.sampleRate);
    envelope->noteOn (60, 100, c.sampleOffset);

    // At 44100 Hz with offset 37, 44.1 is floored to 44 and the countdown is 81. Indices 0 to 80
    // count down, index 81 switches to attack, and index 82 is the first above zero.
    const long countdown = static_cast<long> (std::floor (c.sampleRate * 0.001)) + c.sampleOffset;
    EXPECT_EQ (envelope->getStartCountdown(), countdown);

    const auto signal = render (static_cast<std::size_t> (countdown) + 200);
    EXPECT_EQ (vorda::test::firstSampleAbove (signal, 0.0), countdown + 1);
}

INSTANTIATE_TEST_SUITE_P (RatesAndOffsets, AnalogEnvelopeOnset,
                          ::testing::Values (OnsetCase{48000.0, 0}, OnsetCase{48000.0, 10}, OnsetCase{48000.0, 511},
                                             OnsetCase{44100.0, 0}, OnsetCase{44100.0, 37}, OnsetCase{96000.0, 0},
                                             OnsetCase{96000.0, 255}, OnsetCase{22050.0, 3}));

TEST_F (AnalogEnvelopeTest, OffsetTenAt48kSwitchesToAttackOnThe59thSample)
{
    prepare (48000.0);
    envelope->noteOn (60, 100, 10);
    EXPECT_EQ (envelope->getStartCountdown(), 58);

    render (58);
    // The countdown runs in the release stage, so a note-on during a release lets the level go on
    // falling until the attack.
    EXPECT_EQ (envelope->getStage(), AnalogEnvelope::releaseStage);
    render (1);
    EXPECT_EQ (envelope->getStage(), AnalogEnvelope::attackStage);
    EXPECT_EQ (envelope->getLevel(), 0.0);
    render (1);
    EXPECT_GT (envelope->getLevel(), 0.0) << "the 60th sample is the first attack sample";
}

TEST_F (AnalogEnvelopeTest, ZeroAttackReaches099On275thAttackSampleThenHoldsExactly099)
{
    prepare (48000.0);
    envelope->noteOn (60, 100, 0);
    render (49); // countdown of 48, then the switch to attack

    // With an attack of 0 the time constant is 0.002 s, or 96 samples. Rising towards 1.05, the
    // level needs ln (1.05 / 0.06) = 2.862 of them to reach 0.99: 274.8 samples, hence the 275th.
    for (int i = 1; i < 275; ++i)
    {
        render (1);
        ASSERT_LT (envelope->getLevel(), 0.99) << "attack sample " << i;
    }
    render (1);
    EXPECT_GE (envelope->getLevel(), 0.99);
    EXPECT_EQ (envelope->getStage(), AnalogEnvelope::attackStage);

    // The switch takes a sample of its own, which sets the level to 0.99 and drops the overshoot
    // of the sample before.
    render (1);
    EXPECT_EQ (envelope->getLevel(), 0.99);
    EXPECT_EQ (envelope->getStage(), AnalogEnvelope::decaySustainStage);
}

TEST_F (AnalogEnvelopeTest, HeldNoteSettlesAtTheFourthPowerOfSustain)
{
    prepare (48000.0);
    set (envelope->getSustainParam(), 0.5f);
    set (envelope->getDecayParam(), 0.0f); // 5 ms time constant
    envelope->noteOn (60, 100, 0);
    const auto signal = render (48000);
    // 0.5 to the fourth power is 0.0625; one second is about 200 time constants of 240 samples,
    // ample time to settle.
    EXPECT_NEAR (signal.back(), 0.0625, 1.0e-6);
}

TEST_F (AnalogEnvelopeTest, GainScalesTheOutputAndIsZeroUntilModulationIsSet)
{
    // prepare isn't used because it would set the gain. The 4000 samples reach well past countdown
    // and attack, so the silence comes from the gain alone.
    envelope->setSampleRate (48000.0);
    drain();
    set (envelope->getDecayParam(), 0.0f);
    envelope->noteOn (60, 100, 0);
    EXPECT_TRUE (vorda::test::isSilent (render (4000), 0.0)) << "gain starts at 0";

    envelope->setModulation (-0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (envelope->getGain(), 0.5f);
    const auto signal = render (48000);
    EXPECT_NEAR (signal.back(), 0.5, 1.0e-6); // sustain 1: level settles at 1
}

TEST_F (AnalogEnvelopeTest, NoteOffMinusOneReleasesFastRegardlessOfDecayAndTheNextNoteRestoresIt)
{
    prepare (48000.0);
    set (envelope->getDecayParam(), 4.5f); // about 10 s
    envelope->noteOn (60, 100, 0);
    render (48000);

    envelope->noteOff (-1, 0);
    render (480 * 10); // ten 10 ms time constants
    EXPECT_TRUE (envelope->isIdle());
    EXPECT_EQ (renderOne(), 0.0);

    envelope->noteOn (61, 100, 0);
    render (48000);
    envelope->noteOff (61, 0);
    // The same 4800 samples that emptied the fast release are 0.1 s, a hundredth of the 10 s time
    // constant, so about 99 % of the level is left.
    render (480 * 10);
    EXPECT_FALSE (envelope->isIdle()) << "an ordinary release follows the 10 s decay again";
    EXPECT_GT (renderOne(), 0.1);
}

TEST_F (AnalogEnvelopeTest, NoteOnDuringReleaseFallsForTheStartDelayThenAttacksFromThere)
{
    prepare (48000.0);
    envelope->noteOn (60, 100, 0);
    render (48000);
    envelope->noteOff (60, 0);
    render (100);

    const double before = envelope->getLevel();
    envelope->noteOn (62, 100, 0);
    // Covers the 48 samples of countdown and the one that switches, so the next sample is the
    // first to rise.
    render (49);
    EXPECT_LT (envelope->getLevel(), before);
    EXPECT_GT (envelope->getLevel(), 0.0);
    const double atAttackStart = envelope->getLevel();
    render (1);
    EXPECT_GT (envelope->getLevel(), atAttackStart);
}

TEST_F (AnalogEnvelopeTest, NoRetriggerIgnoresANoteOnWhileANoteIsHeld)
{
    prepare (48000.0);
    envelope->setNoRetrigger (true);
    envelope->noteOn (60, 100, 0);
    render (1000);
    const auto stage = envelope->getStage();

    envelope->noteOn (64, 90, 0);
    EXPECT_EQ (envelope->getNote(), 60);
    EXPECT_EQ (envelope->getStage(), stage);
    EXPECT_FALSE (envelope->isStartPending());

    // No sample is rendered after this: the note-off alone lets note 64 in, without waiting for
    // the release to finish.
    envelope->noteOff (60, 0);
    envelope->noteOn (64, 90, 0);
    EXPECT_EQ (envelope->getNote(), 64);
    EXPECT_TRUE (envelope->isStartPending());
}

TEST_F (AnalogEnvelopeTest, VelocityMinusOneIsIgnored)
{
    prepare (48000.0);
    envelope->noteOn (60, -1, 0);
    EXPECT_FALSE (envelope->hasNote());
    EXPECT_TRUE (envelope->isIdle());
}

TEST_F (AnalogEnvelopeTest, LongerAttackTakesLongerAndScaleLengthensItFurther)
{
    const auto samplesToFull = [this]
    {
        // Without the reset, a run would start from the level the previous one left and take fewer
        // samples.
        envelope->reset();
        envelope->noteOn (60, 100, 0);
        int samples = 0;
        while (envelope->getStage() != AnalogEnvelope::decaySustainStage && samples < 1000000)
        {
            renderOne();
            ++samples;
        }
        envelope->noteOff (60, 0);
        return samples;
    };

    prepare (48000.0);
    const int shortest = samplesToFull();
    set (envelope->getAttackParam(), 0.1f);
    const int longer = samplesToFull();
    // Scale is never queued, so draining would not bring it in; applyScale has to follow the new
    // value.
    envelope->getScaleParam().setValue (0.1f);
    envelope->applyScale();
    const int scaled = samplesToFull();

    EXPECT_GT (longer, shortest);
    EXPECT_GT (scaled, longer);
    // Attack time 0.1 * 2.2 + 0.002 s: from 0 to 0.99 of 1.05 takes ln(1.05/0.06) time constants.
    EXPECT_NEAR (longer - 49, 0.222 * 48000.0 * std::log (1.05 / 0.06), 3.0);
}

TEST_F (AnalogEnvelopeTest, RenderingAllocatesNothing)
{
    prepare (48000.0);
    // renderOne is looped here because render returns a new vector, which would itself use the
    // heap.
    EXPECT_NO_HEAP_USE ({
        envelope->noteOn (60, 100, 3);
        for (int i = 0; i < 20000; ++i)
            renderOne();
        envelope->noteOff (60, 0);
        for (int i = 0; i < 20000; ++i)
            renderOne();
        envelope->setModulation (0.1f, 0.2f, 0.3f);
        envelope->applyScale();
        drain();
    });
}
} // namespace
