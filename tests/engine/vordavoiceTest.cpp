/*
 * Checks one synthesiser module at a time by setting parameters by id, letting them settle,
 * starting a note and rendering it, then measuring the audio or reading the module's getters. Most
 * tests share a fixture whose harness has its noise zeroed and plays a plain sawtooth, so that
 * pitch and level can be compared with computed values. A note event only takes effect while
 * samples are rendered, and a module keeps its state between renders, so tests that compare two
 * renders reset it in between. The grouped-editing tests use all eight modules of one harness, and
 * the robustness tests build their own harness at other sample rates.
 */
#include "engine/VoiceModuleHarness.h"

#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using vorda::test::StereoSignal;
using vorda::test::VoiceModuleHarness;

namespace
{
// At this rate the sample counts used below are round times: 4800 samples are 100 ms, and a 480 Hz
// tone repeats every 100 samples.
constexpr double sampleRate = 48000.0;

class VoiceModuleTest : public ::testing::Test
{
protected:
    VoiceModuleTest()
    {
        // Without noise the pitch, level and onset measurements depend only on the oscillators and
        // the patch.
        harness.zeroNoiseRings();
        // The layout's defaults leave every oscillator silent until a patch sets them; this is a
        // plain VCO1 sawtooth.
        harness.setParameter ("voice1vco1mix", 0.0f);
        harness.settleParameters(); // runs every construction-time action and finishes the ramps
    }

    // Module numbers start at 1 and match the digit in the parameter ids, so this is the module
    // that "voice1..." ids change.
    vordavoice& voice() { return harness.module (1); }

    // A bright sawtooth on VCO1 alone through a wide-open filter.
    void openFilter()
    {
        // The default cutoff is below 1, which would weaken the upper harmonics that the spectrum
        // and pulse tests rely on.
        harness.setParameter ("voice1vcfcutoff", 1.0f);
        harness.settleParameters();
    }

    // Queues the note, then renders it; `offset` counts samples from the start of this render. The
    // note is not released and the module is not reset, so a second call carries on from whatever
    // the first one left behind.
    StereoSignal play (int note, int velocity, int samples, int offset = 0)
    {
        voice().noteOn (note, velocity, offset);
        return harness.render (1, samples);
    }

    // Copies the signal from sample `from` on, to leave the attack out of a measurement. `from`
    // must not exceed the signal's length.
    static vorda::test::Signal tail (const vorda::test::Signal& signal, std::size_t from)
    {
        return {signal.begin() + static_cast<long> (from), signal.end()};
    }

    VoiceModuleHarness harness{sampleRate};
};

// Equal temperament: seven semitones above 440 Hz is 440 * 2^(7/12), about 659.26 Hz.
double expectedFrequency (double tune, double semitones)
{
    return tune * std::pow (2.0, semitones / 12.0);
}
} // namespace

TEST_F (VoiceModuleTest, Note69SoundsAt440HertzWithinOneCent)
{
    // After the first 4800 samples are dropped, 0.9 s remain, about 396 cycles at 440 Hz, enough
    // to resolve a fraction of a cent.
    const auto out = play (69, 100, 48000);
    // Even with no detune each module sits a few hundredths of a cent off, and carries its own
    // random offset of at most 0.005 Hz.
    EXPECT_LT (std::abs (vorda::test::centsBetween (voice().getVco1Target(), 440.0)), 0.1);
    // The target is held to 0.1 cent, about 0.025 Hz here, which leaves room for the 0.005 Hz
    // offset (about 0.02 cent). The measured pitch gets a full cent, about 0.25 Hz, because it
    // also carries the error of the measurement.
    const double measured = vorda::test::frequencyByZeroCrossings (tail (out.left, 4800), sampleRate);
    EXPECT_LT (std::abs (vorda::test::centsBetween (measured, 440.0)), 1.0);
}

// One parameter changed from the defaults, and the frequency that note 69 must then have.
struct TuningCase
{
    const char* parameter;
    float value;
    double expectedHz;
};

class VoiceModuleTuningTest : public VoiceModuleTest, public ::testing::WithParamInterface<TuningCase>
{
};

TEST_P (VoiceModuleTuningTest, TuningOctaveAndCoarseStepsMoveThePitch)
{
    const auto& tuning = GetParam();
    // The change is settled before the note starts, so the whole measured stretch has one pitch.
    harness.setParameter (tuning.parameter, tuning.value);
    harness.settleParameters();

    const auto out = play (69, 100, 48000);
    EXPECT_LT (std::abs (vorda::test::centsBetween (voice().getVco1Target(), tuning.expectedHz)), 0.1);
    const double measured = vorda::test::frequencyByZeroCrossings (tail (out.left, 4800), sampleRate);
    EXPECT_LT (std::abs (vorda::test::centsBetween (measured, tuning.expectedHz)), 1.0);
}

// GlobalTune is the frequency of note 69 itself, the octave shift doubles or halves it, and the
// two frequency parameters count semitones, so -12 gives 220 Hz.
INSTANTIATE_TEST_SUITE_P (Steps, VoiceModuleTuningTest,
                          ::testing::Values (TuningCase{"GlobalTune", 430.0f, 430.0},
                                             TuningCase{"GlobalTune", 450.0f, 450.0},
                                             TuningCase{"GlobalOctaveShift", 1.0f, 880.0},
                                             TuningCase{"GlobalOctaveShift", -1.0f, 220.0},
                                             TuningCase{"VCO1GlobalFrequency", 7.0f, expectedFrequency (440, 7)},
                                             TuningCase{"voice1vco1frequency", -12.0f, 220.0}));

TEST_F (VoiceModuleTest, GlobalTuneRetunesTheReferenceTone)
{
    harness.setParameter ("GlobalTune", 442.0f);
    harness.settleParameters();
    EXPECT_FLOAT_EQ (harness.getReferenceToneTuning(), 442.0f);
}

TEST_F (VoiceModuleTest, GlideIsLinearInHertzOverThePortamentoTime)
{
    // This first note gives the glide a pitch to start from, 220 Hz. The portamento time is set
    // only afterwards, so it applies to the second note alone.
    play (57, 100, 4800);
    harness.setParameter ("GlobalPortamento", 0.1f);
    harness.settleParameters();

    // The length may be stretched by a factor between 1 and 1.36: for 0.1 s at 48 kHz, from 4801
    // to about 6529 samples.
    const int length = voice().getGlideLength();
    EXPECT_GE (length, static_cast<int> (0.1 * sampleRate) + 1);
    EXPECT_LE (length, static_cast<int> (1.36 * 0.1 * sampleRate) + 1);

    voice().noteOn (69, 100, 0);
    double left = 0, right = 0;
    voice().renderSample (&left, &right); // the note starts here
    // Read after the first sample, because the queued note sets its target only once rendering
    // reaches it. This sample counts as step 0 of the glide.
    const double start = voice().getVco1Current();
    const double target = voice().getVco1Target();
    EXPECT_LT (std::abs (vorda::test::centsBetween (target, 440.0)), 0.1);

    for (int i = 1; i < length; ++i)
    {
        voice().renderSample (&left, &right);
        if (i == length / 2)
        {
            // After step i the frequency has covered i/length of the distance in hertz. Halfway
            // from 220 to 440 Hz that is about 330 Hz, while a glide linear in pitch would be near
            // 311 Hz, far outside the tolerance.
            const double expected = start + (target - start) * (static_cast<double> (i) / length);
            EXPECT_NEAR (voice().getVco1Current(), expected, 0.05);
        }
    }
    // The loop ended at step length - 1; this sample is step `length`, where the glide must have
    // arrived.
    voice().renderSample (&left, &right);
    EXPECT_NEAR (voice().getVco1Current(), target, 0.01);
}

TEST_F (VoiceModuleTest, VelocityTermsFollowTheResponseCurve)
{
    harness.setParameter ("voice1AmpVelocity", 1.0f);
    harness.settleParameters();
    const float amplitude = harness.getParameter ("voice1master");

    for (int velocity : {0, 32, 64, 100, 127})
    {
        // Starts the note at once, without a queue, so the amplitude can be read before anything
        // is rendered.
        voice().triggerNote (60, velocity);
        // Repeats the truncation to a 16-bit table position. Velocity 64 gives index 33025, a
        // curve value of about 0.358 and so about 0.465 on top of the level.
        const double index = static_cast<int> (velocity / 127.0 * 65535.0);
        const double curve = std::pow (index / 65536.0, 1.5); // the default curve, r^1.5
        EXPECT_NEAR (voice().getAmplitudeTotal(), amplitude + 1.3 * curve, 1.0e-4) << "velocity " << velocity;
    }

    harness.setParameter ("voice1AmpVelocity", -1.0f);
    harness.settleParameters();
    // At full negative depth the top velocity subtracts more than the level itself, so the sum
    // must be clamped to exactly 0 and not turn into a negative gain.
    voice().triggerNote (60, 127);
    EXPECT_EQ (voice().getAmplitudeTotal(), 0.0f); // never below silence
}

TEST_F (VoiceModuleTest, LouderVelocityPlaysLouderWithAmplitudeVelocity)
{
    harness.setParameter ("voice1AmpVelocity", 0.5f);
    harness.settleParameters();
    const auto soft = play (60, 20, 9600);
    // Without the reset the loud note would start on top of the soft one, which is still held.
    voice().reset();
    const auto loud = play (60, 127, 9600);
    EXPECT_GT (vorda::test::rms (loud.left, 4800), 1.5 * vorda::test::rms (soft.left, 4800));
}

TEST_F (VoiceModuleTest, SawtoothHarmonicsFallAsOneOverTheirNumber)
{
    openFilter();
    // The harmonics checked reach only 660 Hz, far below half the sample rate.
    const auto out = play (45, 100, 48000); // 110 Hz
    const auto signal = tail (out.left, 4800);
    const double fundamental = vorda::test::amplitudeAt (signal, sampleRate, 110.0);
    // The ratios below divide by this value, so a silent render has to stop the test here.
    ASSERT_GT (fundamental, 0.05);

    // The tolerance is 5 % of each expected ratio: harmonic 4 must be 0.25 within 0.0125.
    for (int harmonic = 2; harmonic <= 6; ++harmonic)
        EXPECT_NEAR (vorda::test::amplitudeAt (signal, sampleRate, 110.0 * harmonic) / fundamental, 1.0 / harmonic,
                     0.05 / harmonic)
            << "harmonic " << harmonic;
}

TEST_F (VoiceModuleTest, DefaultsGiveCentredPanAndVco1SawOnly)
{
    EXPECT_FLOAT_EQ (voice().getLeftGain(), voice().getRightGain());
    const auto out = play (57, 100, 9600);
    EXPECT_GT (vorda::test::rms (out.left, 4800), 0.01);
    EXPECT_NEAR (vorda::test::rms (out.left, 4800), vorda::test::rms (out.right, 4800), 1.0e-9);
}

// The pulse keeps a sliver of each half at the ends of its width range: a pulse that became a
// constant there would leave the oscillator silent.
TEST_F (VoiceModuleTest, ThePulseOfBothOscillatorsSoundsAtBothEndsOfItsWidth)
{
    openFilter();
    for (const char* oscillator : {"vco1", "vco2"})
    {
        // This oscillator plays its pulse alone ("Mix" 1); the other is silent ("Mix" 0.5).
        harness.setParameter ("voice1vco1mix", 0.5f);
        // Both mixes go back to silence at the start of each pass, otherwise vco1 would still
        // sound while vco2 is measured.
        harness.setParameter ("voice1vco2mix", 0.5f);
        harness.setParameter (juce::String ("voice1") + oscillator + "mix", 1.0f);

        // Every width is measured on a fresh note, with the attack left out, so the levels differ
        // only through the width.
        auto level = [&] (float width)
        {
            harness.setParameter (juce::String ("voice1") + oscillator + "pulse", width);
            harness.settleParameters();
            voice().reset();
            return vorda::test::rms (play (57, 100, 9600).left, 4800);
        };

        // The half-width pulse of the same oscillator is the yardstick, so the limits below do not
        // depend on the patch's absolute level.
        const double square = level (0.5f);
        ASSERT_GT (square, 0.01) << oscillator;
        for (const float width : {0.0f, 1.0f})
            EXPECT_GT (level (width), 0.2 * square) << oscillator << " at width " << width;
    }
}

namespace
{
// Period-to-period difference of a signal, relative to its level: near 0 for a signal that
// repeats every `period` samples.
double periodicMismatch (const vorda::test::Signal& signal, std::size_t period)
{
    // Two unrelated stretches of equal level give about 1.41, since their squared difference is
    // twice their power. A silent signal, or one no longer than `period`, gives 0/0, a NaN that
    // fails either comparison.
    double difference = 0, level = 0;
    for (std::size_t i = 0; i + period < signal.size(); ++i)
    {
        difference += std::pow (signal[i + period] - signal[i], 2.0);
        level += signal[i] * signal[i];
    }
    return std::sqrt (difference / level);
}
} // namespace

TEST_F (VoiceModuleTest, HardSyncedVco2RepeatsAtVco1Period)
{
    // VCO1 at 480 Hz (100 samples) silent, VCO2 a sawtooth 2.37 times higher.
    const float vco1Offset = static_cast<float> (12.0 * std::log2 (480.0 / 440.0));
    harness.setParameter ("voice1vco1frequency", vco1Offset);
    // The ratio must not be whole: VCO2 runs at 1137.6 Hz and completes 2.37 cycles in 100
    // samples, so it matches itself at that distance only when VCO1 restarts it.
    harness.setParameter ("voice1vco2frequency", vco1Offset + static_cast<float> (12.0 * std::log2 (2.37)));
    // Mix 0.5 only silences VCO1; it still runs and sets the sync period.
    harness.setParameter ("voice1vco1mix", 0.5f);
    harness.setParameter ("voice1vco2mix", 0.0f);
    harness.settleParameters();

    // Rendered before sync is switched on, as the control: it shows that the mismatch really is
    // large without it.
    const auto free = tail (play (69, 100, 24000).left, 9600);
    voice().reset();
    harness.setParameter ("voice1oscsync", 1.0f);
    harness.settleParameters();
    const auto synced = tail (play (69, 100, 24000).left, 9600);

    EXPECT_LT (periodicMismatch (synced, 100), 0.02);
    EXPECT_GT (periodicMismatch (free, 100), 0.2);
}

TEST_F (VoiceModuleTest, PanGainsFollowThePanLaw)
{
    struct PanCase
    {
        float pan, left, right;
    };
    // Each side's gain is 0.25 + 0.75 * x^0.7, where x is the pan for the right and 1 - pan for
    // the left. The centre gives about 0.712 on both sides, and the far side never drops below
    // 0.25.
    const float centre = 0.25f + 0.75f * std::pow (0.5f, 0.7f);
    for (const auto& panCase : {PanCase{0.0f, 1.0f, 0.25f}, PanCase{0.5f, centre, centre}, PanCase{1.0f, 0.25f, 1.0f}})
    {
        harness.setParameter ("voice1pan", panCase.pan);
        harness.settleParameters();
        harness.render (1, 256); // let the smoothed pan settle
        EXPECT_NEAR (voice().getLeftGain(), panCase.left, 1.0e-5) << "pan " << panCase.pan;
        EXPECT_NEAR (voice().getRightGain(), panCase.right, 1.0e-5) << "pan " << panCase.pan;
    }
}

TEST_F (VoiceModuleTest, SampleOffsetShiftsTheOnsetExactly)
{
    const auto early = play (60, 100, 4096, 0);
    voice().reset();
    // An empty block comes first, so the offset has to count from the start of the block that
    // plays the note and not from the reset.
    harness.render (1, 4096);
    const auto late = play (60, 100, 4096, 37);

    // Before its attack the envelope holds the output at exactly zero.
    const long earlyOnset = vorda::test::firstSampleAbove (early.left, 0.0);
    const long lateOnset = vorda::test::firstSampleAbove (late.left, 0.0);
    ASSERT_GE (earlyOnset, 0);
    EXPECT_EQ (lateOnset - earlyOnset, 37);
    // The pan lines add a few samples, not the delay line's usual 10 ms.
    EXPECT_LT (earlyOnset, static_cast<long> (0.002 * sampleRate));
}

TEST_F (VoiceModuleTest, NoteThatStartsAndEndsInsideOneBlockStillSounds)
{
    // Both events are queued before any rendering, so the module has to handle the start and the
    // end within a single block.
    voice().noteOn (60, 100, 5);
    voice().noteOffAt (60, 0, 40);
    const auto out = harness.render (1, 48000);
    // 35 samples of attack: how loud they get depends on the oscillators' random starting phases,
    // but a silent module stays many times below this.
    EXPECT_GT (vorda::test::peak (out.left), 1.0e-4);
    EXPECT_TRUE (voice().isIdle());
    EXPECT_LT (vorda::test::peak (out.left, 40000), 1.0e-6);
}

TEST_F (VoiceModuleTest, NoteOffAtAnOffsetKeepsThePlayedLength)
{
    voice().noteOn (60, 100, 0);
    harness.render (1, 4800);
    voice().noteOffAt (60, 0, 30);
    // The note-off waits for its offset of 30 samples plus 1 ms, 48 samples. The note must survive
    // all 78 samples rendered here and be gone after the 79th.
    for (int i = 0; i < 30 + static_cast<int> (sampleRate * 0.001); ++i)
    {
        double left = 0, right = 0;
        voice().renderSample (&left, &right);
        ASSERT_TRUE (voice().hasNote()) << "released early at sample " << i;
    }
    double left = 0, right = 0;
    voice().renderSample (&left, &right);
    EXPECT_FALSE (voice().hasNote());
}

TEST_F (VoiceModuleTest, ResetWithSustainDownLeavesNoHeldNote)
{
    voice().setSustain (true);
    play (60, 100, 4800);
    voice().noteOff (60, 0);
    EXPECT_TRUE (voice().hasNote()); // held by the pedal
    // The reset must drop the pedal along with the note, or the next note would be held after its
    // key is released.
    voice().reset();
    EXPECT_TRUE (voice().isIdle());
    EXPECT_FALSE (voice().hasNote());
    EXPECT_FALSE (voice().isSustainHeld());
}

TEST_F (VoiceModuleTest, SustainReleaseEndsAHeldNote)
{
    voice().setSustain (true);
    play (60, 100, 4800);
    voice().noteOff (60, 0);
    harness.render (1, 4800);
    EXPECT_TRUE (voice().hasNote());
    // Lifting the pedal releases the note at once; nothing is rendered before the check.
    voice().setSustain (false);
    EXPECT_FALSE (voice().hasNote());
}

TEST_F (VoiceModuleTest, MuteRendersButAddsNothing)
{
    harness.setParameter ("voice1mute", 1.0f);
    harness.settleParameters();
    const auto out = play (60, 100, 4800);
    EXPECT_TRUE (vorda::test::isSilent (out.left));
    // The note keeps running while muted; only its output is left out.
    EXPECT_FALSE (voice().isIdle());
}

TEST_F (VoiceModuleTest, UnknownIdFindsNothingAndAddsNothing)
{
    // A lookup that inserts missing keys, as a map's operator[] does, would return null and still
    // grow the map, so the size is compared as well.
    const auto sizeBefore = voice().getParamIdMap().size();
    EXPECT_EQ (voice().paramForId ("voice4vcfcutoff"), nullptr);
    EXPECT_EQ (voice().paramForId ("no such id"), nullptr);
    EXPECT_EQ (voice().getParamIdMap().size(), sizeBefore);
    EXPECT_EQ (harness.module (3).paramForId ("voice3vcfcutoff"),
               &harness.module (3).getParameter (vordavoice::filterCutoff));
    // A valid parameter id, used in the pan test, that this lookup does not cover.
    EXPECT_EQ (voice().paramForId ("voice1pan"), nullptr);
}

//==================================================================================================
// Grouped editing

class VoiceModuleGroupTest : public VoiceModuleTest
{
protected:
    // Sets all eight modules alike. Mode 0 gives the other modules the edited value, mode 2 adds
    // the same change to each.
    void setEditMode (int mode)
    {
        for (int number = 1; number <= 8; ++number)
            harness.module (number).setEditMode (mode);
    }
};

TEST_F (VoiceModuleGroupTest, GroupModeMovesEveryModuleToTheSameValue)
{
    setEditMode (0);
    harness.setParameter ("voice1lforate", 5.0f);
    for (int number = 2; number <= 8; ++number)
        EXPECT_NEAR (harness.getParameter ("voice" + juce::String (number) + "lforate"), 5.0f, 1.0e-4);
    harness.setParameter ("voice1master", 0.2f);
    EXPECT_NEAR (harness.getParameter ("voice2master"), 0.7f, 1.0e-6); // levels never move together
}

TEST_F (VoiceModuleGroupTest, OffsetModeMovesOthersByTheSameChangeAndStopsAtTheLimit)
{
    // These starting values are set before the mode changes, so they do not move the other
    // modules; module 2 stays at its default of 0.7.
    harness.setParameter ("voice1vcfcutoff", 0.3f);
    harness.setParameter ("voice3vcfcutoff", 0.9f);
    setEditMode (2);
    harness.setParameter ("voice1vcfcutoff", 0.5f);
    EXPECT_NEAR (harness.getParameter ("voice2vcfcutoff"), 0.9f, 1.0e-4); // 0.7 + 0.2
    // 0.9 + 0.2 would be 1.1.
    EXPECT_NEAR (harness.getParameter ("voice3vcfcutoff"), 1.0f, 1.0e-4); // held at the limit
    harness.settleParameters();
    // The lines above read the parameter through the harness; this one checks that the module's
    // own value has followed.
    EXPECT_NEAR (harness.module (2).getParameter (vordavoice::filterCutoff).getValue(), 0.9f, 1.0e-4);
}

TEST_F (VoiceModuleGroupTest, LockedModuleIgnoresWhatTheLockListNames)
{
    harness.module (4).setLocked (true);
    setEditMode (0);
    harness.setParameter ("voice1vcfcutoff", 0.2f);
    harness.setParameter ("voice1env1attack", 1.0f);
    EXPECT_NEAR (harness.module (4).getParameter (vordavoice::filterCutoff).getValue(), 0.7f, 1.0e-6);
    EXPECT_NEAR (harness.module (4).getEnvelope1().getAttackParam().getValue(), 0.0f, 1.0e-6);
    // An unlocked module did move, which proves that the edit reached the group and that module 4
    // was held by its lock.
    EXPECT_NEAR (harness.module (5).getParameter (vordavoice::filterCutoff).getValue(), 0.2f, 1.0e-4);

    harness.setParameter ("voice4vcfcutoff", 0.4f); // a direct change is ignored too
    EXPECT_NEAR (harness.module (4).getParameter (vordavoice::filterCutoff).getValue(), 0.7f, 1.0e-6);

    // Pan, level and the sync rate are not on the lock list.
    EXPECT_FALSE (harness.module (4).getParameter (vordavoice::pan).isLocked());
    EXPECT_FALSE (harness.module (4).getParameter (vordavoice::amplitude).isLocked());
    EXPECT_FALSE (harness.module (4).getParameter (vordavoice::lfoSyncRate).isLocked());
    EXPECT_TRUE (harness.module (4).getParameter (vordavoice::lfoRate).isLocked());
}

//==================================================================================================
// Robustness

class VoiceModuleSweepTest : public ::testing::TestWithParam<double>
{
};

TEST_P (VoiceModuleSweepTest, RandomisedParametersRenderFiniteOutputWithoutAllocating)
{
    const double rate = GetParam();
    VoiceModuleHarness harness (rate);
    harness.fillNoiseRings (7);
    harness.settleParameters();
    auto& voice = harness.module (1);

    // Seeded from the rate, so a failure comes back on the next run of the same build, while each
    // rate gets its own sequence.
    std::mt19937 generator (static_cast<unsigned int> (rate));
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    StereoSignal out;
    // The buffers get their full size here, because renderInto runs under the allocation guard.
    out.left.assign (4096, 0.0);
    out.right.assign (4096, 0.0);

    for (int round = 0; round < 24; ++round)
    {
        // The envelope times belong to the envelope objects, so the loop over the module's own
        // parameters below does not reach them.
        for (auto* parameter : {&voice.getEnvelope1().getAttackParam(), &voice.getEnvelope1().getDecayParam(),
                                &voice.getEnvelope2().getAttackParam(), &voice.getEnvelope2().getDecayParam()})
            harness.hostParameter (parameter->getHostParameterId()).setValueNotifyingHost (unit (generator));
        for (int which = 0; which < vordavoice::parameterCount; ++which)
        {
            auto& parameter = voice.getParameter (static_cast<vordavoice::Parameter> (which));
            // Parameters without a host id cannot be set this way, and a muted module would output
            // only zeros, leaving nothing to check.
            if (parameter.getHostParameterId().isEmpty() || which == vordavoice::mute || which == vordavoice::solo ||
                which == vordavoice::lock)
                continue;
            harness.hostParameter (parameter.getHostParameterId()).setValueNotifyingHost (unit (generator));
        }
        voice.setPressure (unit (generator));
        voice.setDetune (unit (generator));
        voice.setVintage (unit (generator));

        // Nothing settles or resets between rounds, so notes start while parameters are still
        // moving. The note stays within 0 to 127 and the velocity is at least 1.
        voice.noteOn (static_cast<int> (unit (generator) * 127.0f), 1 + static_cast<int> (unit (generator) * 126.0f),
                      static_cast<int> (unit (generator) * 60.0f));
        {
            // The guard covers only rendering and the queued note-off; setting parameters and
            // reporting failures stay outside it.
            vorda::test::AllocationGuard guard;
            harness.renderInto (1, out, 4096);
            // After every third round the note-off falls into the next round's block; in the other
            // rounds the next note starts over one that was not released.
            if (round % 3 == 2)
                voice.noteOffAt (-1, 0, 10);
        }

        for (std::size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i]))
                << "round " << round << " sample " << i << " at " << rate << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, VoiceModuleSweepTest, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (VoiceModuleLowRateTest, FilterStaysStableBelowFortyFourKilohertz)
{
    for (double rate : {8000.0, 22050.0, 32000.0})
    {
        VoiceModuleHarness harness (rate);
        harness.zeroNoiseRings();
        // Cutoff and resonance both at maximum are the hardest case for the filter, more so as
        // half the sample rate drops to 4 kHz.
        harness.setParameter ("voice1vcfcutoff", 1.0f);
        harness.setParameter ("voice1vcfresonance", 1.0f);
        harness.settleParameters();
        harness.module (1).noteOn (100, 127, 0);
        const auto out = harness.render (1, 8000);
        // The limit is far above any normal level, so it catches only runaway growth. A NaN
        // compares false with everything and can slip through a peak search, so each sample is
        // also checked.
        EXPECT_LT (vorda::test::peak (out.left), 100.0) << rate;
        for (double sample : out.left)
            ASSERT_TRUE (std::isfinite (sample)) << rate;
    }
}
