// The voice module's per-sample rendering: note timing, glides, envelopes, LFO, the three
// oscillators, the filter, the amplifier and the pan stage. Audio thread only; nothing here
// allocates, locks or looks anything up by name. The steps of one sample are written as functions
// of their own and forced inline, so the compiler keeps the whole sample in one body as before.
#include "engine/vordavoice.h"

#include "engine/CutoffLaw.h"
#include "engine/OscillatorModulation.h"
#include "engine/PolyBlepOscillator.h"
#include "engine/VoiceModuleMath.h"
#include "engine/VoiceSmoothing.h"

using vorda::voice::clampValue;
namespace oscillatormodulation = vorda::voice::oscillatormodulation;
namespace smoothing = vorda::voice::smoothing;

namespace
{
constexpr float tableLength = static_cast<float> (ModWaveTables::tableSize);

// Fade-in phases run from 0 to the end of their curve and stay on its last entry.
inline void advanceIntro (float& phase, float increment) noexcept
{
    if (phase < tableLength)
        phase += increment;
    if (phase >= tableLength)
        phase = tableLength - 1.0f;
}

// The remainder of a phase that has passed the end of the table; anything not finite restarts at 0.
inline float wrapLfoPhase (float phase) noexcept
{
    if (!std::isfinite (phase))
        return 0.0f;
    const float wrapped = std::fmod (phase, tableLength);
    return wrapped < tableLength ? wrapped : 0.0f;
}
} // namespace

double vordavoice::readDrift (int& position) const noexcept
{
    const double sample = driftRing[position];
    if (++position >= vorda::voice::noiseRingLength)
        position = 0;
    return sample;
}

double vordavoice::modulationValue (ModulationSource source) const noexcept
{
    switch (source)
    {
    case ModulationSource::envelope1:
        return env1Settings.output;
    case ModulationSource::envelope2:
        return env2Settings.output;
    case ModulationSource::vco3Signal:
        return vco3ModulationSignal;
    case ModulationSource::lfo:
        return lfoValue;
    case ModulationSource::constantOne:
        return 1.0;
    }
    return 0.0;
}

float vordavoice::compensationGain (double frequency) const noexcept
{
    return compensationTable[static_cast<std::size_t> (oscillatormodulation::compensationPosition (frequency))];
}

// Note start and pending release at their offsets inside the block.
forcedinline void vordavoice::advanceNoteTiming() noexcept
{
    if (notePending)
    {
        if (sampleCounter < pendingOffset)
            ++sampleCounter;
        if (sampleCounter == pendingOffset)
        {
            notePending = false;
            ++sampleCounter;
            triggerNote (pendingNote, pendingVelocity);
        }
    }

    if (releasePending)
    {
        if (releaseCountdown == 0)
        {
            releasePending = false;
            releaseNow (pendingReleaseNote, pendingReleaseVelocity);
        }
        else
        {
            --releaseCountdown;
        }
    }
}

forcedinline void vordavoice::advanceGlides() noexcept
{
    for (auto* oscillator : {&vco1Settings.glide, &vco2Settings.glide, &vco3})
    {
        if (oscillator->counter < glideLength)
        {
            oscillator->current += oscillator->increment;
            ++oscillator->counter;
        }
        else
        {
            oscillator->current = static_cast<float> (oscillator->target);
        }
    }
}

// A short synced period at a high tempo, plus the pressure term, can step more than one cycle per
// sample: the wrap is a single remainder, so its cost never depends on the step.
forcedinline void vordavoice::advanceLfo() noexcept
{
    advanceIntro (lfoIntroPhase, lfoIntroIncrement);
    lfoPhase += std::max (0.0f, lfoIncrement + lfoPressureTerm);
    const bool lfoWrapped = !(lfoPhase < tableLength); // also true for a phase that is not finite
    if (lfoWrapped)
        lfoPhase = wrapLfoPhase (lfoPhase);
    const float introLevel = lfoIntroCurve[static_cast<int> (lfoIntroPhase)];
    if (lfoWaveIndex != ModWaveTables::noiseWave)
        lfoValue = introLevel * lfoTable[static_cast<std::size_t> (lfoPhase)];
    else if (lfoWrapped)
        lfoValue = introLevel * noiseRing[vco3ReadPosition]; // sample and hold: a new value per cycle
}

// VCO3's output, and the modulation signal it makes from its wave or the noise and an envelope.
forcedinline double vordavoice::renderVco3 (double bend) noexcept
{
    vco3Sine = cosineTable->table[static_cast<int> (tableLength * vco3Phase) & (tableSize - 1)];
    vco3Noise = readDrift (vco3ReadPosition);
    const double f3 = oscillatormodulation::frequencyOfVco3 (static_cast<double> (vco3.current), bend, vco3Noise);
    const float gain3 = compensationGain (f3);
    const double dt3 = f3 * sampleRateReciprocal;
    {
        const double t = vco3Phase;
        vco3Saw = 2.0 * t - 1.0 - vorda::voice::polyBlep (t, dt3);
        const double t2 = vorda::voice::pulsePhase (t, 0.5);
        vco3Phase -= dt3;
        while (vco3Phase < 0.0)
            vco3Phase += 1.0;
        vco3Square = vco3Saw - (2.0 * t2 - 1.0 - vorda::voice::polyBlep (t2, dt3));
    }
    const double vco3Wave = vco3WaveChoice == 0 ? vco3Saw : (vco3WaveChoice == 1 ? vco3Sine : vco3Square);
    const double vco3Output =
        ((vco3WaveLevel + vco3WaveVelocity) * vco3Wave + (vco3NoiseLevel + vco3NoiseVelocity) * vco3Noise) * gain3;

    const double envelopeInput = modulationValue (vco3EnvelopeInput);
    const double modulationInput = vco3UsesNoise ? vco3Noise : vco3Wave;
    vco3ModulationSignal =
        vco3IntroCurve[static_cast<int> (vco3IntroPhase)] * modulationInput * envelopeInput + envelopeInput;

    return vco3Output;
}

// VCO1 (rising) and VCO2 (falling, or hard-synced to VCO1) with their modulation.
forcedinline double vordavoice::renderVco1AndVco2 (double bend) noexcept
{
    auto& o1 = vco1Settings;
    auto& o2 = vco2Settings;

    const double source1 = modulationValue (o1.source);
    const double width1 =
        oscillatormodulation::pulseWidth (static_cast<double> (o1.widthVelocity + o1.pwmAmount + o1.widthPressure),
                                          source1, static_cast<double> (o1.width));
    const double fm1 = std::exp2 ((o1.fmVelocity + o1.fmAmount + o1.fmPressure) * source1);
    const double f1 = oscillatormodulation::frequencyOfModulatedVco (static_cast<double> (o1.glide.current), bend, fm1,
                                                                     readDrift (o1.driftReadPosition));
    const float gain1 = compensationGain (f1);

    const double source2 = modulationValue (o2.source);
    const double width2 =
        oscillatormodulation::pulseWidth (static_cast<double> (o2.widthVelocity + o2.pwmAmount + o2.widthPressure),
                                          source2, static_cast<double> (o2.width));
    const double fm2 = std::exp2 ((o2.fmVelocity + o2.fmAmount + o2.fmPressure) * source2);
    const double f2 = oscillatormodulation::frequencyOfModulatedVco (static_cast<double> (o2.glide.current), bend, fm2,
                                                                     readDrift (o2.driftReadPosition));
    const float gain2 = compensationGain (f2);

    const double dt1 = f1 * sampleRateReciprocal;
    const double dt2 = f2 * sampleRateReciprocal;
    const auto wave1 = vorda::voice::risingSawAndPulse (o1.phase, dt1, width1);

    // A master standing still never resets the slave, so it runs free.
    const bool syncing = hardSync && f1 > 0.0;
    const auto wave2 = syncing ? vorda::voice::hardSyncedSawAndPulse (o1.phase, f2 / f1, dt2, width2, o2.phase)
                               : vorda::voice::fallingSawAndPulse (o2.phase, dt2, width2);

    o1.phase += dt1;
    while (o1.phase > 1.0)
    {
        o1.phase -= 1.0;
        if (syncing)
            o2.phase = o1.phase;
    }

    const double vco2Output = (wave2.saw * (o2.sawVelocity * (1.0f - o2.sawLevel) + o2.sawLevel) +
                               wave2.pulse * (o2.pulseVelocity * (-1.0f - o2.pulseLevel) + o2.pulseLevel)) *
                              gain2;
    const double vco1Output = (wave1.saw * (o1.sawVelocity * (1.0f - o1.sawLevel) + o1.sawLevel) +
                               wave1.pulse * (o1.pulseVelocity * (-1.0f - o1.pulseLevel) + o1.pulseLevel)) *
                              gain1;
    return vco1Output + vco2Output;
}

forcedinline double vordavoice::renderFilter (double input) noexcept
{
    smoothedCutoff =
        smoothing::cutoffControl (smoothedCutoff, static_cast<double> (pressureFilterTerm + cutoffTerm + cutoffOffset));
    const double control = CutoffLaw::control (static_cast<double> (filterDepth), modulationValue (filterSource),
                                               smoothedCutoff, static_cast<double> (cutoffSpread));
    double hz = CutoffLaw::hertzFromControl (control);
    if (keyscaleExponential.load (std::memory_order_relaxed) != 0)
    {
        const float k = clampValue (value (filterKeyscale), 0.0f, 1.0f);
        hz = CutoffLaw::keyTrackedHertz (hz, static_cast<double> (keyscaleRatio), static_cast<double> (k),
                                         static_cast<double> (1.0f - k));
    }
    filter.setCoefficients (hz, resonanceTotal, control);
    const auto filtered = filter.process (input);
    return bandPassOutput ? filtered.bandPass : highPassWeight * filtered.highPass + lowPassWeight * filtered.lowPass;
}

// Audio thread: steps 2 to 24 of a sample, up to the amplifier's output.
forcedinline double vordavoice::renderAmplifiedSample() noexcept
{
    advanceNoteTiming();
    advanceGlides();
    advanceIntro (vco3IntroPhase, vco3IntroIncrement);

    env1Settings.envelope->renderSample (&env1Settings.output, nullptr);
    env2Settings.envelope->renderSample (&env2Settings.output, nullptr);

    advanceLfo();

    // Bend.
    internalBend = smoothing::internalBend (internalBend, internalBendFactor);
    midiBend = smoothing::midiBend (midiBend, midiBendTarget);
    const double bend = internalBend * midiBend * *vibratoMultiplier;

    const double vco3Output = renderVco3 (bend);
    const double x = renderVco1AndVco2 (bend) + vco3Output;
    const double y = renderFilter (x);

    // Amplifier.
    smoothedAmplitude = smoothing::level (smoothedAmplitude, pressureAmplitudeTerm + amplitudeTotal);
    return smoothedAmplitude * y * env1Settings.output;
}

// Audio thread. The block rendering's form of one sample: the pan stage is left to the caller.
double vordavoice::renderModuleSample() noexcept
{
    const double s = renderAmplifiedSample();
    if (env1Settings.envelope->isIdle())
        finishNote();
    return s;
}

// Audio thread.
void vordavoice::renderSample (double* left, double* right)
{
    if (mutedBySolo)
        return;

    const double s = renderAmplifiedSample();

    // Pan.
    double leftOutput = 0.0, rightOutput = 0.0;
    leftLine->processSample (leftGain * s, leftOutput);
    rightLine->processSample (rightGain * s, rightOutput);

    if (env1Settings.envelope->isIdle())
        finishNote();

    if (!muted || soloed)
    {
        *left += leftOutput;
        *right += rightOutput;
    }
}
