// The voice module's modulation: the LFO and its tempo-synced rates, the VCO3 modulator, the
// analogue spread the Detune and Vintage amounts scale, and key pressure. Audio thread, except the
// LFO table built once at construction.
#include "engine/vordavoice.h"

#include "engine/NoteLengths.h"
#include "engine/VoiceModuleMath.h"

using vorda::voice::clampValue;
using vorda::voice::ModuleSpreadConstants;

namespace
{
// One full table length in floating point. Dividing it by a number of samples gives the step per
// sample that crosses the table once in that time.
constexpr float tableScale = static_cast<float> (ModWaveTables::tableSize);
} // namespace

//==================================================================================================
// LFO and VCO3 modulator

float vordavoice::syncRateToSamples (float noteLengthIndex) noexcept
{
    // The fallback is written to the member, so later readers also see 120, and the division below
    // never meets a zero tempo.
    if (tempo == 0.0)
        tempo = 120.0;

    // Samples per beat: at 48000 Hz and 120 BPM this is 48000 / 2 = 24000.
    const auto beat = static_cast<float> (sampleRate / (tempo / 60.0));
    // The cast drops the fraction, so 3.9 selects entry 3. An index outside the table gives 0
    // samples, and callers must guard before dividing by the result.
    const int index = static_cast<int> (noteLengthIndex);
    if (index < 0 || index >= NoteLengths::noteLengthCount)
        return 0.0f;
    return beat * NoteLengths::noteLengthBeats (index);
}

// The intro parameters list the note lengths the other way round.
float vordavoice::syncedSamplesOfIntro (float introValue) noexcept
{
    // With N note lengths, intro value 0 reads index N - 1 and intro value N - 1 reads index 0.
    return syncRateToSamples (static_cast<float> (NoteLengths::noteLengthCount - 1) - introValue);
}

// Recomputes period and intro step together from the current parameters. setVintage calls it too,
// because lfoSpread is part of the period.
void vordavoice::updateLfoRate (float syncValue) noexcept
{
    lfoSynced = syncValue != 0.0f;
    if (lfoSynced)
    {
        // The spread is added in samples, 1000 per unit here and 2000 per unit in the free-running
        // branch.
        lfoPeriod = syncRateToSamples (value (lfoSyncRate)) + lfoSpread * 1000.0f;
        // The floor of one sample covers an intro of zero length: the step is then a whole table
        // length, with no division by zero.
        lfoIntroIncrement =
            tableScale /
            static_cast<float> (std::max (1, static_cast<int> (syncedSamplesOfIntro (value (lfoSyncIntro)))));
    }
    else
    {
        lfoPeriod = static_cast<float> (sampleRate / value (lfoRate)) + lfoSpread * 2000.0f;
        lfoIntroIncrement =
            tableScale / static_cast<float> (std::max (1, static_cast<int> (value (lfoIntro) * sampleRate)));
    }
    // A rejected note length counts as 0 samples and the spread is added on top, so the period is
    // held to at least one sample before it becomes a divisor.
    lfoPeriod = std::max (1.0f, lfoPeriod);
    lfoIncrement = tableScale / lfoPeriod;
}

// Audio thread (the "LFO Wave" action) and construction.
void vordavoice::buildLfoTable (int waveIndex, float depth) noexcept
{
    // The table is rewritten in place: the action runs on the audio thread, which must not allocate
    // or free.
    const float* wave = tables.getWave (clampValue (waveIndex, 0, tables.waveCount() - 1));
    // Depth is baked into the stored samples, so a new depth takes effect only when the table is
    // rebuilt. At depth 0 the whole table is zero.
    for (int i = 0; i < tableSize; ++i)
        lfoTable[static_cast<std::size_t> (i)] = depth == 0.0f ? 0.0f : depth * wave[i];
}

void vordavoice::applyLfoWave (float wave) noexcept
{
    // The index is recorded even for the noise wave, which leaves the old table contents in place.
    lfoWaveIndex = static_cast<int> (wave);
    if (lfoWaveIndex != ModWaveTables::noiseWave)
        buildLfoTable (lfoWaveIndex, parameters[lfoDepth]->getValue());
}

// Ignored while synced; updateLfoRate reads the free rate again when sync is switched off.
void vordavoice::applyLfoRate (float rate) noexcept
{
    if (!lfoSynced)
    {
        lfoPeriod = std::max (1.0f, static_cast<float> (sampleRate / rate));
        lfoIncrement = tableScale / lfoPeriod;
    }
}

void vordavoice::applyLfoSyncRate (float index) noexcept
{
    if (lfoSynced)
    {
        lfoPeriod = std::max (1.0f, syncRateToSamples (index));
        lfoIncrement = tableScale / lfoPeriod;
    }
}

void vordavoice::applyLfoIntro (float seconds) noexcept
{
    if (!lfoSynced)
        lfoIntroIncrement = tableScale / static_cast<float> (std::max (1, static_cast<int> (seconds * sampleRate)));
}

void vordavoice::applyLfoSyncIntro (float index) noexcept
{
    if (lfoSynced)
        lfoIntroIncrement =
            tableScale / static_cast<float> (std::max (1, static_cast<int> (syncedSamplesOfIntro (index))));
}

void vordavoice::applyVco3Intro (float seconds) noexcept
{
    // Modes 0 and 1 take the intro in seconds, while mode 2 takes it from applyVco3SyncIntro as a
    // note length. In other modes both actions leave the step alone.
    const int mode = static_cast<int> (value (vco3LfoMode));
    if (mode == 0 || mode == 1)
        vco3IntroIncrement = tableScale / static_cast<float> (std::max (1, static_cast<int> (seconds * sampleRate)));
}

void vordavoice::applyVco3SyncIntro (float index) noexcept
{
    if (static_cast<int> (value (vco3LfoMode)) == 2)
        vco3IntroIncrement =
            tableScale / static_cast<float> (std::max (1, static_cast<int> (syncedSamplesOfIntro (index))));
}

void vordavoice::applyVco3OutWave (float wave) noexcept
{
    const int choice = static_cast<int> (wave);
    // A value outside 0 to 2 keeps the previous wave, but the noise flag is refreshed either way.
    if (choice >= 0 && choice <= 2)
        vco3WaveChoice = choice;
    vco3UsesNoise = value (vco3ExternalSource) != 0.0f;
}

void vordavoice::applyVco3ExternalSource (float external) noexcept
{
    vco3UsesNoise = external != 0.0f;
}

void vordavoice::applyVco3EnvSource (float source) noexcept
{
    // An unknown selection keeps the current input.
    switch (static_cast<int> (source))
    {
    case 0:
        vco3EnvelopeInput = ModulationSource::envelope1;
        break;
    case 1:
        vco3EnvelopeInput = ModulationSource::constantOne;
        break;
    case 2:
        vco3EnvelopeInput = ModulationSource::envelope2;
        break;
    default:
        break;
    }
}

//==================================================================================================
// Spread

// Detune spreads tracking, pitch and pulse width; even at 0 a little pitch and width spread stays.
void vordavoice::updateOscillatorDetune (OscillatorSettings& oscillator, float amount) noexcept
{
    // Tracking spread vanishes at amount 0. The pitch offset reads the same row in reverse module
    // order and runs from 0.01 to 0.06 times its entry as amount goes from 0 to 1.
    oscillator.trackingSpread = 0.008f * amount * oscillator.trackingRow->forModule (moduleNumber);
    oscillator.pitchOffset = (0.05f * amount + 0.01f) * oscillator.trackingRow->reversedForModule (moduleNumber);
}

void vordavoice::updateOscillatorWidth (OscillatorSettings& oscillator) noexcept
{
    // The clamp applies to the sum, so a width of 0.88 with a spread of 0.05 stops at 0.9.
    oscillator.width = clampValue (value (oscillator.pulseWidthParameter) + oscillator.widthSpread, 0.02f, 0.9f);
}

void vordavoice::setDetune (float amount) noexcept
{
    updateOscillatorDetune (vco1Settings, amount);
    updateOscillatorDetune (vco2Settings, amount);
    updateVco1Pitch();
    updateVco2Pitch();

    for (auto* oscillator : {&vco1Settings, &vco2Settings})
    {
        // Must be set before updateOscillatorWidth, which reads it. An amount of 0.5 gives 0.03
        // times the row entry.
        oscillator->widthSpread = (0.05f * amount + 0.005f) * oscillator->widthRow->forModule (moduleNumber);
        updateOscillatorWidth (*oscillator);
    }
}

void vordavoice::updateEnvelopeVintage (EnvelopeSettings& envelope, float amount) noexcept
{
    envelope.envelope->setModulation (envelope.gain.at (amount, moduleNumber),
                                      envelope.attack.at (amount, moduleNumber),
                                      envelope.decay.at (amount, moduleNumber));
}

// Each spread is stored first, then whatever depends on it is recomputed: the LFO period directly,
// resonance and filter mode by running their change callbacks again with unchanged values.
void vordavoice::setVintage (float amount) noexcept
{
    using K = ModuleSpreadConstants;
    // Cutoff and LFO use the same row entry, so a module's two offsets move together. At amount 1
    // the factors are 0.26 and 1.01.
    cutoffSpread = (0.25f * amount + 0.01f) * K::cutoffAndLfo.forModule (moduleNumber);
    lfoSpread = (amount + 0.01f) * K::cutoffAndLfo.forModule (moduleNumber);
    updateLfoRate (value (lfoSync));

    updateEnvelopeVintage (env1Settings, amount);
    updateEnvelopeVintage (env2Settings, amount);

    resonanceSpread = (0.065f * amount + 0.007f) * K::resonanceAndMode.forModule (moduleNumber);
    parameters[filterResonance]->runChangeCallback (value (filterResonance));
    modeSpread = (0.02f * amount + 0.009f) * K::resonanceAndMode.reversedForModule (moduleNumber);
    parameters[filterMode]->runChangeCallback (value (filterMode));
}

//==================================================================================================
// Pressure

// A positive trim widens the pulse, a negative one bends the frequency.
void vordavoice::updateOscillatorPressure (OscillatorSettings& oscillator, float newPressure) noexcept
{
    const float trim = value (oscillator.modulationPressureParameter);
    const float modulation = trim * newPressure;
    // Just one of the two terms can be nonzero. A trim of -0.5 at pressure 0.8 gives an FM term of
    // 0.4 and no width term.
    oscillator.fmPressure = trim >= 0.0f ? 0.0f : std::abs (modulation);
    oscillator.widthPressure = trim >= 0.0f ? modulation : 0.0f;
}

void vordavoice::setPressure (float newPressure) noexcept
{
    pressure = newPressure;
    pressureFilterTerm = newPressure * value (pressureAmount);
    pressureAmplitudeTerm = newPressure * value (amplitudePressure);

    const float trim = value (lfoRatePressure);
    // Without this test the synced branch would look up note length 0 for a zero product instead
    // of leaving the rate alone. The free-running branch scales to 12 Hz: trim 0.5 at pressure 0.5
    // gives the table step of a 3 Hz cycle.
    if (newPressure == 0.0f || trim == 0.0f)
        lfoPressureTerm = 0.0f;
    else if (lfoSynced)
    {
        // 15.99: full pressure and trim reach the shortest note length.
        const float samples = syncRateToSamples (std::abs (trim * newPressure) * 15.99f);
        // The lookup used the absolute product, so the sign of the trim is put back here. Trim
        // -0.5 at pressure 0.5 gives 3.9975, hence index 3 and a negative step. A length of 0
        // samples gives no change.
        lfoPressureTerm = samples > 0.0f ? (trim > 0.0f ? 1.0f : -1.0f) * tableScale / samples : 0.0f;
    }
    else
        lfoPressureTerm = static_cast<float> (tableScale / ((1.0 / (trim * newPressure * 12.0)) * sampleRate));

    updateOscillatorPressure (vco1Settings, newPressure);
    updateOscillatorPressure (vco2Settings, newPressure);
}
