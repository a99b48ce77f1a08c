// The voice module's modulators heard on its output: the LFO (period, fade-in, waves), VCO3 as a
// modulator, the Detune and Vintage spreads and key pressure. VCO1's pitch is the probe: routed
// to VCO1's FM input, a modulator's value is log2 (f / f0) / FM amount, read once per VCO1 cycle.
#include "engine/VoiceModuleConstants.h"
#include "engine/VoiceModuleHarness.h"

#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using vorda::test::StereoSignal;
using vorda::test::VoiceModuleHarness;
using Constants = vorda::voice::ModuleSpreadConstants;

namespace
{
constexpr double voiceSampleRate = 48000.0;
constexpr int carrierNote = 81; // 880 Hz: about 55 samples per cycle, so a modulator is read 880 times a second

// "VCO1 Modulation" 0.29 gives the FM amount ((0.49 - 0.29) * 2)^2.5.
constexpr float fmKnob = 0.29f;
const double fmAmount = std::pow (0.4, 2.5);
constexpr double lfoDepth = 0.4; // the internal "LFO Depth"

// One reading per cycle of a falling sawtooth: the cycle's centre (in samples) and its frequency.
struct CycleReading
{
    double time;
    double frequency;
};

// The falling ramp crosses zero downwards once per cycle, away from the jump.
std::vector<CycleReading> readCycles (const std::vector<double>& signal)
{
    std::vector<double> crossings;
    for (std::size_t i = 1; i < signal.size(); ++i)
        if (signal[i - 1] > 0.0 && signal[i] <= 0.0)
            crossings.push_back (static_cast<double> (i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]));

    std::vector<CycleReading> cycles;
    for (std::size_t k = 1; k < crossings.size(); ++k)
        cycles.push_back (
            {0.5 * (crossings[k] + crossings[k - 1]), voiceSampleRate / (crossings[k] - crossings[k - 1])});
    return cycles;
}

// After a reset the cutoff control glides up from 0 over a few hundred samples, and the filter's
// changing delay bends the cycle lengths meanwhile: readings start once it has settled.
constexpr double settled = 1000.0;

double meanFrequency (const std::vector<double>& signal)
{
    double sum = 0.0;
    int count = 0;
    for (const auto& cycle : readCycles (signal))
        if (cycle.time > settled)
        {
            sum += 1.0 / cycle.frequency;
            ++count;
        }
    return count / sum;
}

// The modulator value behind each cycle's pitch, from the settled part on.
std::vector<CycleReading> modulatorCurve (const std::vector<double>& signal, double f0, double amount)
{
    std::vector<CycleReading> curve;
    for (const auto& cycle : readCycles (signal))
        if (cycle.time > settled)
            curve.push_back ({cycle.time, std::log2 (cycle.frequency / f0) / amount});
    return curve;
}

// Mean spacing of the curve's upward crossings of its mid-range, in samples.
double curvePeriod (const std::vector<CycleReading>& curve)
{
    const auto [low, high] = std::minmax_element (
        curve.begin(), curve.end(), [] (const auto& a, const auto& b) { return a.frequency < b.frequency; });
    const double middle = 0.5 * (low->frequency + high->frequency);

    std::vector<double> crossings;
    for (std::size_t k = 1; k < curve.size(); ++k)
    {
        const double a = curve[k - 1].frequency - middle, b = curve[k].frequency - middle;
        if (a < 0.0 && b >= 0.0)
            crossings.push_back (curve[k - 1].time + (curve[k].time - curve[k - 1].time) * a / (a - b));
    }
    if (crossings.size() < 2)
        return 0.0;
    return (crossings.back() - crossings.front()) / static_cast<double> (crossings.size() - 1);
}

class VoiceModulationTest : public ::testing::Test
{
protected:
    VoiceModulationTest()
    {
        harness.zeroNoiseRings();
        for (int n = 1; n <= 8; ++n)
        {
            set (n, "vco1mix", 0.0f);
            set (n, "vcfcutoff", 1.0f);
        }
        harness.settleParameters();
    }

    void set (int module, const char* suffix, float value)
    {
        harness.setParameter ("voice" + juce::String (module) + suffix, value);
    }

    // VCO1's FM input listens to the LFO.
    void routeLfoToPitch (int wave, float rateHz, int module = 1)
    {
        set (module, "vco1modsource", 2.0f);
        set (module, "vco1mod", fmKnob);
        set (module, "LFOWV", static_cast<float> (wave));
        set (module, "lforate", rateHz);
        set (module, "LFORetrigger", 1.0f);
        harness.settleParameters();
    }

    std::vector<double> play (int module, int note, int samples)
    {
        harness.module (module).noteOn (note, 100, 0);
        return harness.render (module, samples).left;
    }

    vordavoice& voice() { return harness.module (1); }

    VoiceModuleHarness harness{voiceSampleRate};
};
} // namespace

//==================================================================================================
// LFO period

struct LfoPeriodCase
{
    const char* name;
    bool synced;
    float rate; // Hz, or the note-length index
    double tempo;
    double beats;       // expected period without spread, in beats (synced) ...
    double freeSamples; // ... or in samples (free)
};

class LfoPeriodTest : public VoiceModulationTest, public ::testing::WithParamInterface<LfoPeriodCase>
{
};

TEST_P (LfoPeriodTest, PeriodIsTheRateOrNoteLengthPlusTheModulesVintageSpread)
{
    const auto& c = GetParam();
    routeLfoToPitch (0, c.synced ? 2.0f : c.rate);
    set (1, "LFOSYNCRATE", c.synced ? c.rate : 10.0f);
    set (1, "LFOSYNCINTRO", 0.0f); // the shortest fade-in, "1/32"
    set (1, "lfosync", c.synced ? 1.0f : 0.0f);
    harness.settleParameters();
    voice().setTempo (c.tempo, 0.0);
    voice().setVintage (1.0f); // as the processor's Vintage action does

    // Module 1 at Vintage 1: L = 1.01 * A[1]; it lengthens a synced period by L * 1000 samples and a
    // free one by L * 2000.
    const double spread = 1.01 * static_cast<double> (Constants::cutoffAndLfo.forModule (1));
    const double expected =
        c.synced ? voiceSampleRate * 60.0 / c.tempo * c.beats + spread * 1000.0 : c.freeSamples + spread * 2000.0;

    const auto out = play (1, carrierNote, static_cast<int> (expected * 4.5));
    const double measured = curvePeriod (modulatorCurve (out, voice().getVco1Target(), fmAmount * lfoDepth));
    // The single-precision phase rounds each step to its own precision, which may stretch or
    // shrink a period by up to about 0.06 %.
    EXPECT_NEAR (measured, expected, 3.0 + expected * 0.0008) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Rates, LfoPeriodTest,
                          ::testing::Values (LfoPeriodCase{"free 2 Hz", false, 2.0f, 120.0, 0.0, 24000.0},
                                             LfoPeriodCase{"free 7.5 Hz", false, 7.5f, 120.0, 0.0, 6400.0},
                                             LfoPeriodCase{"1/4 at 120", true, 10.0f, 120.0, 1.0, 0.0},
                                             LfoPeriodCase{"1/8T at 120", true, 13.0f, 120.0, 0.3333, 0.0},
                                             LfoPeriodCase{"1/4 at 90", true, 10.0f, 90.0, 1.0, 0.0}),
                          [] (const auto& testInfo)
                          {
                              std::string name = testInfo.param.name;
                              std::replace_if (
                                  name.begin(), name.end(), [] (char ch) { return !std::isalnum (ch); }, '_');
                              return name;
                          });

// "LFO Rate" changed after Vintage sets the period from the rate alone (the spread returns with the
// next Vintage, sync or tempo change), fractional rates included.
TEST_F (VoiceModulationTest, AnLfoRateChangedAfterVintageKeepsThePeriodOfTheRate)
{
    int module = 1;
    for (const float rate : {2.5f, 1.5f})
    {
        SCOPED_TRACE (rate);
        routeLfoToPitch (0, 2.0f, module);
        harness.module (module).setVintage (1.0f);
        set (module, "lforate", rate);
        harness.settleParameters();

        const double expected = voiceSampleRate / rate;
        const auto out = play (module, carrierNote, static_cast<int> (expected * 4.5));
        const double measured =
            curvePeriod (modulatorCurve (out, harness.module (module).getVco1Target(), fmAmount * lfoDepth));
        EXPECT_NEAR (measured, expected, 3.0 + expected * 0.0008);
        ++module;
    }
}

// All sixteen note lengths of the synced rates, in beats, at 120 beats per minute and 48000 Hz.
TEST_F (VoiceModulationTest, EverySyncedNoteLengthLastsItsBeats)
{
    const double beats[] = {16, 12, 8, 7, 6, 5, 4, 3, 2, 1.5, 1, 0.75, 0.5, 0.3333, 0.25, 0.125};
    voice().setTempo (120.0, 0.0);
    for (int index = 0; index < 16; ++index)
        EXPECT_NEAR (voice().syncRateToSamples (static_cast<float> (index)), 24000.0 * beats[index],
                     24000.0 * beats[index] * 1.0e-6)
            << "note length " << index;
}

TEST_F (VoiceModulationTest, UnsetTempoCountsAsOneHundredAndTwentyBeatsPerMinute)
{
    EXPECT_FLOAT_EQ (voice().syncRateToSamples (10.0f), 24000.0f);
    EXPECT_FLOAT_EQ (voice().syncRateToSamples (13.0f), 7999.2f);
    EXPECT_FLOAT_EQ (voice().syncRateToSamples (16.0f), 0.0f);
}

TEST_F (VoiceModulationTest, ShortSyncedPeriodAtAnExtremeTempoStillRendersAFiniteNote)
{
    // Module 6 has the most negative spread: at Vintage 1 a 1/32 period at this tempo adds up to
    // far less than one sample, and full pressure on "LFO Rate Pressure" steps several cycles a sample.
    set (6, "vco1modsource", 2.0f);
    set (6, "vco1mod", fmKnob);
    set (6, "LFOSYNCRATE", 15.0f);
    set (6, "lfosync", 1.0f);
    set (6, "LFORatePressureTrim", 1.0f);
    harness.settleParameters();
    auto& module = harness.module (6);
    module.setTempo (100000.0, 0.0);
    module.setVintage (1.0f);
    module.noteOn (carrierNote, 100, 0);
    module.setPressure (1.0f);

    for (int wave : {static_cast<int> (ModWaveTables::triangleWave), static_cast<int> (ModWaveTables::noiseWave)})
    {
        set (6, "LFOWV", static_cast<float> (wave));
        StereoSignal out;
        out.left.assign (9600, 0.0);
        out.right.assign (9600, 0.0);
        {
            vorda::test::AllocationGuard guard;
            harness.renderInto (6, out, 9600);
        }
        for (double sample : out.left)
            ASSERT_TRUE (std::isfinite (sample)) << "wave " << wave;
        EXPECT_GT (vorda::test::rms (out.left, 4800), 0.01) << "wave " << wave;
    }
}

//==================================================================================================
// LFO waves and fade-in

class LfoWaveTest : public VoiceModulationTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (LfoWaveTest, PitchFollowsTheWaveTimesTheDepthFromTheNoteStart)
{
    const int wave = GetParam();
    constexpr float rate = 4.0f;
    routeLfoToPitch (wave, rate);

    ModWaveTables tables;
    tables.generate();
    const float* shape = tables.getWave (wave);

    // With retrigger the phase starts at the note; at Vintage 0 module 1's period is 7.37 samples short.
    const double period = voiceSampleRate / rate + 0.01 * Constants::cutoffAndLfo.forModule (1) * 2000.0;
    const double step = 65536.0 / period;
    const auto out = play (1, carrierNote, static_cast<int> (period * 2.5));
    const auto curve = modulatorCurve (out, voice().getVco1Target(), fmAmount * lfoDepth);

    int compared = 0;
    for (const auto& reading : curve)
    {
        // A cycle is an average over about 55 samples: compare only where the wave stays put.
        const double halfCycle = 0.5 * voiceSampleRate / 880.0;
        auto waveAt = [&] (double time) { return shape[static_cast<int> (std::fmod ((time + 1.0) * step, 65536.0))]; };
        const double before = waveAt (reading.time - halfCycle), after = waveAt (reading.time + halfCycle);
        if (std::abs (after - before) > 0.1)
            continue;
        EXPECT_NEAR (reading.frequency, 0.5 * (before + after), 0.03) << "at sample " << reading.time;
        ++compared;
    }
    EXPECT_GT (compared, 300);
}

INSTANTIATE_TEST_SUITE_P (Waves, LfoWaveTest,
                          ::testing::Values (ModWaveTables::triangleWave, ModWaveTables::sineWave,
                                             ModWaveTables::rampWave, ModWaveTables::unipolarSquareWave,
                                             ModWaveTables::bipolarSquareWave));

TEST_F (VoiceModulationTest, NoiseWaveHoldsOneUnscaledValuePerCycle)
{
    harness.fillNoiseRings (3);
    constexpr float rate = 8.0f;
    routeLfoToPitch (ModWaveTables::noiseWave, rate);
    const double period = voiceSampleRate / rate + 0.01 * Constants::cutoffAndLfo.forModule (1) * 2000.0;

    const auto out = play (1, carrierNote, static_cast<int> (period * 8.0));
    // The depth does not apply to this wave: the value is the noise sample itself.
    const auto curve = modulatorCurve (out, voice().getVco1Target(), fmAmount);

    std::vector<double> levels;
    for (int cycle = 1; cycle < 8; ++cycle)
    {
        std::vector<double> values;
        for (const auto& reading : curve)
            if (reading.time > cycle * period + 200.0 && reading.time < (cycle + 1) * period - 200.0)
                values.push_back (reading.frequency);
        const auto [low, high] = std::minmax_element (values.begin(), values.end());
        EXPECT_LT (*high - *low, 0.01) << "cycle " << cycle << " level " << *low; // held (drift noise aside)
        levels.push_back (0.5 * (*low + *high));
    }

    const auto [low, high] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_GT (*high - *low, 0.05);                                // a new value at each wrap
    EXPECT_LT (std::max (std::abs (*low), std::abs (*high)), 0.6); // white noise of deviation 0.1, unscaled
}

TEST_F (VoiceModulationTest, IntroFadesTheLfoInAlongACubeOverTheIntroTime)
{
    routeLfoToPitch (ModWaveTables::bipolarSquareWave, 12.0f);
    constexpr double introSeconds = 0.5;
    set (1, "LFOINT", static_cast<float> (introSeconds));
    harness.settleParameters();

    const auto out = play (1, carrierNote, static_cast<int> (voiceSampleRate * 0.8));
    const auto curve = modulatorCurve (out, voice().getVco1Target(), fmAmount * lfoDepth);
    const double introSamples = introSeconds * voiceSampleRate;

    int compared = 0;
    for (std::size_t k = 1; k + 1 < curve.size(); ++k)
    {
        // The square's edges fall inside a cycle; its plateaus show the fade.
        if (std::abs (curve[k - 1].frequency - curve[k + 1].frequency) > 0.02)
            continue;
        const double progress = std::min (1.0, curve[k].time / introSamples);
        EXPECT_NEAR (std::abs (curve[k].frequency), progress * progress * progress, 0.03)
            << "at sample " << curve[k].time;
        ++compared;
    }
    EXPECT_GT (compared, 400);
}

TEST_F (VoiceModulationTest, LfoModulatesTheCutoffWhenTheFilterListensToIt)
{
    set (1, "vcfcutoff", 0.4f);
    set (1, "vcfmodsource", 2.0f);
    set (1, "vcfmoddepth", 1.0f); // depth +1: the LFO value is added to the cutoff control
    set (1, "LFOWV", static_cast<float> (ModWaveTables::bipolarSquareWave));
    set (1, "lforate", 1.0f);
    set (1, "LFORetrigger", 1.0f);
    harness.settleParameters();

    // Cutoff control 0.16 + 0.4 for the first half-second, 0.16 - 0.4 (closed) for the second.
    const auto out = play (1, 69, 48000);
    const double open = vorda::test::rms (out, 6000, 23000);
    const double closed = vorda::test::rms (out, 30000, 47000);
    EXPECT_GT (open, 0.1);
    EXPECT_LT (closed, open * 0.05);
}

//==================================================================================================
// VCO3 as a modulator

struct Vco3Case
{
    const char* name;
    float mode;
    float rateHzOrIndex;
    double expectedPeriod; // samples
};

class Vco3ModulatorTest : public VoiceModulationTest, public ::testing::WithParamInterface<Vco3Case>
{
};

TEST_P (Vco3ModulatorTest, Vco3SineTimesTheConstantEnvelopeRidesOnTheEnvelope)
{
    const auto& c = GetParam();
    set (1, "vco1modsource", 1.0f); // "EXT SRC": the VCO3 modulation signal
    set (1, "vco1mod", fmKnob);
    set (1, "VCO3LFOMODE", c.mode);
    set (1, "VCO3LFOFREQ", c.mode == 1.0f ? c.rateHzOrIndex : 2.0f);
    set (1, "VCO3SYNCFREQ", c.mode == 2.0f ? c.rateHzOrIndex : 10.0f);
    set (1, "VCO3WAVEOUT", 1.0f);   // sine
    set (1, "VCO3ENVSOURCE", 1.0f); // the constant 1
    harness.settleParameters();

    // signal = sine * 1 + 1: the pitch swings over one FM amount above and below f0 * 2^FM.
    const auto out = play (1, carrierNote, static_cast<int> (c.expectedPeriod * 4.5));
    const auto curve = modulatorCurve (out, voice().getVco1Target(), fmAmount);
    const auto [low, high] = std::minmax_element (
        curve.begin(), curve.end(), [] (const auto& a, const auto& b) { return a.frequency < b.frequency; });
    EXPECT_NEAR (low->frequency, 0.0, 0.03) << c.name;
    EXPECT_NEAR (high->frequency, 2.0, 0.03) << c.name;
    // The module's random offset moves VCO3 by up to 0.005 Hz.
    EXPECT_NEAR (voice().getVco3Target(), voiceSampleRate / c.expectedPeriod, 0.006) << c.name;
    EXPECT_NEAR (curvePeriod (curve), voiceSampleRate / voice().getVco3Target(), 3.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Rates, Vco3ModulatorTest,
                          ::testing::Values (Vco3Case{"free5Hz", 1.0f, 5.0f, 9600.0},
                                             Vco3Case{"synced1_8", 2.0f, 12.0f, 12000.0}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (VoiceModulationTest, Vco3IntroFadesItsModulationInButNotTheEnvelopeOffset)
{
    set (1, "vco1modsource", 1.0f);
    set (1, "vco1mod", fmKnob);
    set (1, "VCO3LFOMODE", 1.0f);
    set (1, "VCO3LFOFREQ", 10.0f);
    set (1, "VCO3Intro", 1.0f);
    harness.settleParameters();

    const auto out = play (1, carrierNote, 72000);
    const auto curve = modulatorCurve (out, voice().getVco1Target(), fmAmount);
    double lowest = 2.0, highest = 0.0;
    for (const auto& reading : curve)
    {
        // Over the first quarter second the fade stays below 1/64: only the offset 1 is heard.
        if (reading.time < 12000.0)
        {
            ASSERT_NEAR (reading.frequency, 1.0, 0.03) << "at sample " << reading.time;
        }
        if (reading.time > 50000.0)
        {
            lowest = std::min (lowest, reading.frequency);
            highest = std::max (highest, reading.frequency);
        }
    }
    EXPECT_NEAR (lowest, 0.0, 0.03);
    EXPECT_NEAR (highest, 2.0, 0.03);
}

TEST_F (VoiceModulationTest, SwitchingTheLfoWaveWhilePlayingTouchesNoHeap)
{
    routeLfoToPitch (ModWaveTables::triangleWave, 3.0f);
    voice().noteOn (carrierNote, 100, 0);
    StereoSignal out;
    out.left.assign (4800, 0.0);
    out.right.assign (4800, 0.0);

    for (int wave : {1, 2, 3, 4, 5, 0})
    {
        set (1, "LFOWV", static_cast<float> (wave));
        vorda::test::AllocationGuard guard;
        harness.renderInto (1, out, 4800); // the wave action runs at the first block start
    }
    EXPECT_GT (vorda::test::rms (out.left), 0.01);
}

//==================================================================================================
// Detune

struct DetuneCase
{
    const char* oscillator;
    float amount;
};

class DetuneTest : public VoiceModulationTest, public ::testing::WithParamInterface<DetuneCase>
{
};

TEST_P (DetuneTest, EveryModulesPitchTakesItsTrackingSpreadAndPitchOffset)
{
    const auto& c = GetParam();
    const bool vco1 = std::string (c.oscillator) == "vco1";
    constexpr int note = 96; // far above every reference frequency, where tracking spreads most
    harness.prepare (voiceSampleRate, c.amount, 0.0f);
    for (int n = 1; n <= 8; ++n)
    {
        set (n, "vco1mix", vco1 ? 0.0f : 0.5f);
        set (n, "vco2mix", vco1 ? 0.5f : 0.0f);
    }
    harness.settleParameters();

    const auto& tracking = vco1 ? Constants::vco1Tracking : Constants::vco2Tracking;
    const auto& reference = vco1 ? Constants::vco1ReferenceHz : Constants::vco2ReferenceHz;
    const double x = c.amount;
    double lowestCents = 1.0e9, highestCents = -1.0e9;

    for (int n = 1; n <= 8; ++n)
    {
        const double s = 0.008 * x * tracking.forModule (n);
        const double offsetSemitones = (0.05 * x + 0.01) * tracking.reversedForModule (n);
        const double base = 440.0 * std::pow (2.0, (note + offsetSemitones - 69.0) / 12.0);
        const double expected = (1.0 + s) * base - s * reference.forModule (n);

        const double measured = meanFrequency (play (n, note, 24000));
        // The module's own random offset is at most 0.005 Hz.
        EXPECT_NEAR (measured, expected, 0.01) << c.oscillator << " module " << n;

        const double cents = vorda::test::centsBetween (measured, 440.0 * std::pow (2.0, (note - 69.0) / 12.0));
        lowestCents = std::min (lowestCents, cents);
        highestCents = std::max (highestCents, cents);
    }

    if (c.amount == 0.0f)
    {
        // Only the pitch offsets remain: at most 0.01 * 0.433 semitones either way.
        EXPECT_LT (std::max (std::abs (lowestCents), std::abs (highestCents)), 0.44);
    }
    else
    {
        EXPECT_GT (highestCents - lowestCents, 5.0); // audibly apart
    }
}

INSTANTIATE_TEST_SUITE_P (Amounts, DetuneTest,
                          ::testing::Values (DetuneCase{"vco1", 0.0f}, DetuneCase{"vco1", 1.0f},
                                             DetuneCase{"vco2", 0.0f}, DetuneCase{"vco2", 1.0f}),
                          [] (const auto& testInfo) {
                              return std::string (testInfo.param.oscillator) +
                                     (testInfo.param.amount == 0.0f ? "Off" : "Full");
                          });

//==================================================================================================
// Pressure

namespace
{
// What a single oscillator sounds like, whatever its phase: level and harmonic magnitudes.
struct SoundProfile
{
    double level;
    std::array<double, 6> harmonics;
};

SoundProfile profile (const std::vector<double>& signal, std::size_t from, double frequency)
{
    const std::vector<double> part (signal.begin() + static_cast<long> (from), signal.end());
    SoundProfile result{vorda::test::rms (part), {}};
    for (std::size_t h = 0; h < result.harmonics.size(); ++h)
        result.harmonics[h] = vorda::test::amplitudeAt (part, voiceSampleRate, frequency * static_cast<double> (h + 1));
    return result;
}

struct PressureCase
{
    const char* name;
    float vco1Mix;      // 0 sawtooth, 1 pulse
    float vco1Pressure; // below 0 FM, above 0 pulse width
};

class PressureTest : public ::testing::TestWithParam<PressureCase>
{
};
} // namespace

TEST_P (PressureTest, PressureRaisedAndReturnedToZeroLeavesTheSoundAsItWas)
{
    // Filter, amplitude, VCO1 (FM or width) and LFO rate pressure at once.
    const auto& c = GetParam();
    auto render = [&c] (bool withPressure, double& frequency)
    {
        VoiceModuleHarness harness (voiceSampleRate);
        harness.zeroNoiseRings();
        harness.setParameter ("voice1vco1mix", c.vco1Mix);
        harness.setParameter ("voice1vcfcutoff", 0.5f);
        harness.setParameter ("voice1PRESSUREAMOUNT", 0.8f);
        harness.setParameter ("voice1AmpPressureTrim", 0.5f);
        harness.setParameter ("voice1V1MPressureTrim", c.vco1Pressure);
        harness.setParameter ("voice1LFORatePressureTrim", 0.5f);
        harness.settleParameters();

        auto& module = harness.module (1);
        module.noteOn (57, 100, 0);
        std::vector<double> out = harness.render (1, 9600).left;
        if (withPressure)
            module.setPressure (1.0f);
        const auto during = harness.render (1, 9600).left;
        if (withPressure)
            module.setPressure (0.0f);
        const auto after = harness.render (1, 24000).left;
        out.insert (out.end(), during.begin(), during.end());
        out.insert (out.end(), after.begin(), after.end());
        frequency = module.getVco1Target();
        return out;
    };

    double frequency = 0.0, pressedFrequency = 0.0;
    const auto untouched = render (false, frequency);
    const auto pressed = render (true, pressedFrequency);
    EXPECT_EQ (pressedFrequency, frequency);

    // While pressed it sounds different ...
    const auto beforeDuring = profile (untouched, 12000, frequency);
    const auto whilePressed = profile (pressed, 12000, frequency);
    EXPECT_GT (std::abs (whilePressed.level - beforeDuring.level), 0.01) << c.name;

    // ... and once the smoothing has settled again it is the same sound (the oscillator's phase
    // may have moved).
    const auto before = profile (untouched, 28800, frequency);
    const auto after = profile (pressed, 28800, frequency);
    EXPECT_NEAR (after.level, before.level, before.level * 1.0e-4) << c.name;
    for (std::size_t h = 0; h < before.harmonics.size(); ++h)
        EXPECT_NEAR (after.harmonics[h], before.harmonics[h], before.harmonics[0] * 1.0e-3)
            << c.name << " harmonic " << h + 1;
}

INSTANTIATE_TEST_SUITE_P (Routes, PressureTest,
                          ::testing::Values (PressureCase{"sawtoothWithFm", 0.0f, -0.7f},
                                             PressureCase{"pulseWithWidth", 1.0f, 0.6f}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (VoiceModulationTest, NegativeLfoRatePressureBeyondTheRateStopsTheLfoWithoutReversingIt)
{
    routeLfoToPitch (ModWaveTables::triangleWave, 2.0f);
    set (1, "LFORatePressureTrim", -1.0f); // -12 Hz worth of phase steps at full pressure
    harness.settleParameters();

    voice().noteOn (carrierNote, 100, 0);
    harness.render (1, 3000); // the LFO has moved to about a quarter of its rise
    voice().setPressure (1.0f);
    const auto held = harness.render (1, 24000).left;
    const auto heldCurve = modulatorCurve (held, voice().getVco1Target(), fmAmount * lfoDepth);
    const auto [low, high] = std::minmax_element (heldCurve.begin(), heldCurve.end(),
                                                  [] (auto& a, auto& b) { return a.frequency < b.frequency; });
    EXPECT_LT (high->frequency - low->frequency, 0.01);
    EXPECT_NEAR (heldCurve.front().frequency, 3000.0 / 24000.0 * 4.0, 0.05);

    voice().setPressure (0.0f);
    const auto moving = harness.render (1, 2500).left; // read from sample 1000 on: a sixth of a rise
    const auto movingCurve = modulatorCurve (moving, voice().getVco1Target(), fmAmount * lfoDepth);
    EXPECT_GT (movingCurve.back().frequency, movingCurve.front().frequency + 0.15);
}
