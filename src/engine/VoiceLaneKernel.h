// The voice modules' per-sample rendering (oscillators, envelopes, LFO, filter, amplifier) written once
// over a vector of lanes, one module per lane. Each instruction-set build (VoiceLaneKernelSse2.cpp,
// ...Avx2.cpp, ...Avx512.cpp) defines one of VORDA_LANES_SSE2, VORDA_LANES_AVX2, VORDA_LANES_AVX512 and
// includes this file once. Everything here has internal linkage on purpose: the builds are compiled
// with different instruction sets, and no function of one may stand in for another's at link time (so
// the formula headers' templates are only ever instantiated on Lanes here, never on double).
// The steps follow vordavoice's per-sample rendering operation for operation, calling the same formula
// headers (cutoff law, filter, envelope, smoothing, oscillator modulation), floats rounded where it keeps
// floats, so each lane gives that code's samples; only tan and 2^x come from FastMath's polynomials.
// Audio thread: no heap, no locks, no calls out.
#pragma once

#include "engine/AnalogEnvelopeLaw.h"
#include "engine/CutoffLaw.h"
#include "engine/FastMath.h"
#include "engine/LaneVector.h"
#include "engine/ModWaveTables.h"
#include "engine/OscillatorModulation.h"
#include "engine/StateVariableFilterLaw.h"
#include "engine/VoiceLaneState.h"
#include "engine/VoiceSmoothing.h"

#include <cstddef>
#include <cstdint>

namespace
{
using namespace vorda::voice::lanes;
namespace filterlaw = vorda::voice::filterlaw;
namespace oscillatormodulation = vorda::voice::oscillatormodulation;
namespace smoothing = vorda::voice::smoothing;

// FastMath::exp2, lane by lane.
inline Lanes exp2Lanes (Lanes x) noexcept
{
    using namespace vorda::fastmath;
    x = clampValue (x, broadcast (-exp2Limit), broadcast (exp2Limit));
    const Lanes whole = floorSmall (x + broadcast (0.5));
    const Lanes f = x - whole;
    // Horner's steps paired up (Estrin's scheme) to shorten the chain of dependent operations.
    const auto c = [] (int k) { return broadcast (exp2Coefficients[k]); };
    const Lanes f2 = f * f;
    const Lanes f4 = f2 * f2;
    const Lanes p01 = c (0) * f + c (1), p23 = c (2) * f + c (3), p45 = c (4) * f + c (5);
    const Lanes p67 = c (6) * f + c (7), p89 = c (8) * f + c (9), p1011 = c (10) * f + c (11);
    const Lanes upper = (p01 * f2 + p23) * f4 + (p45 * f2 + p67);
    const Lanes lower = p89 * f2 + p1011;
    return (upper * f4 + lower) * powerOfTwo (whole);
}

// FastMath::tan, lane by lane (0 < x < pi/2).
inline Lanes tanLanes (Lanes x) noexcept
{
    using namespace vorda::fastmath;
    const LaneMask upper = x > broadcast (quarterPi);
    const Lanes reduced = ((x - broadcast (halfPiParts[0])) - broadcast (halfPiParts[1])) - broadcast (halfPiParts[2]);
    const Lanes z = select (upper, reduced, x);
    const Lanes zz = z * z;
    const Lanes p = (broadcast (tanP[0]) * zz + broadcast (tanP[1])) * zz + broadcast (tanP[2]);
    const Lanes q =
        (((zz + broadcast (tanQ[0])) * zz + broadcast (tanQ[1])) * zz + broadcast (tanQ[2])) * zz + broadcast (tanQ[3]);
    const Lanes numerator = z * (q + zz * p);
    return select (upper, -q, numerator) / select (upper, numerator, q);
}

// The per-sample code's polyBlep(t, dt), one division per lane.
inline Lanes polyBlepLanes (Lanes t, Lanes dt) noexcept
{
    const Lanes one = broadcast (1.0);
    const LaneMask rising = t < dt;
    const LaneMask falling = t > one - dt;
    const Lanes x = select (rising, t, t - one) / dt;
    const Lanes twoX = broadcast (2.0) * x;
    const Lanes start = twoX - x * x - one;
    const Lanes end = x * x + twoX + one;
    return select (rising, start, select (falling, end, broadcast (0.0)));
}

// pulsePhase(phase, width): shifted back by the width, folded into 0..1.
inline Lanes pulsePhaseLanes (Lanes phase, Lanes shift) noexcept
{
    const Lanes shifted = phase - shift;
    return select (shifted < broadcast (0.0), shifted + broadcast (1.0), shifted);
}

// slaveCyclePosition and syncedBlep of the per-sample code: the correction of a hard-synced slave wave.
inline Lanes syncedSlaveWave (Lanes scaled, Lanes dt, Lanes ratio, Lanes ratioWhole, Lanes& fraction) noexcept
{
    const Lanes zero = broadcast (0.0), one = broadcast (1.0);
    const LaneMask beyondFirst = scaled > one;
    const Lanes whole = select (beyondFirst, ceilNonNegative (scaled) - one, zero);
    fraction = select (beyondFirst, scaled - whole, scaled);

    Lanes lastCycle = select ((ratioWhole > zero) & (whole != ratioWhole), one, ratio - ratioWhole);
    const LaneMask start = fraction < dt;
    lastCycle = select (lastCycle - dt < zero, dt, lastCycle);
    const LaneMask end = fraction > lastCycle - dt;

    const Lanes x = select (start, fraction, fraction - lastCycle) / dt;
    const Lanes twoX = broadcast (2.0) * x;
    Lanes startCorrection = twoX - x * x - one;
    startCorrection = select (whole == zero, startCorrection * (ratio - ratioWhole), startCorrection);
    const Lanes endCorrection = (x * x + twoX + one) * lastCycle;
    const Lanes correction = select (start, startCorrection, select (end, endCorrection, zero));
    return -(broadcast (2.0) * fraction - one - correction);
}

// One modulation source of each lane (codes of SourceCode).
struct SourceMasks
{
    LaneMask envelope1, envelope2, vco3Signal, lfo;

    static SourceMasks of (Lanes code) noexcept
    {
        return {code == broadcast (sourceEnvelope1), code == broadcast (sourceEnvelope2),
                code == broadcast (sourceVco3Signal), code == broadcast (sourceLfo)};
    }

    Lanes pick (Lanes env1, Lanes env2, Lanes signal, Lanes lfoValue) const noexcept
    {
        return select (envelope1, env1,
                       select (envelope2, env2, select (vco3Signal, signal, select (lfo, lfoValue, broadcast (1.0)))));
    }
};

// Table indices as the per-sample code forms them (truncated; the cosine's wrapped into its table).
constexpr int wholeIndex = 0x7fffffff;
constexpr int wrappedIndex = 65535;
// Samples ahead of the one rendered whose wave table entries are asked for.
constexpr double lookaheadSamples = 16.0;

// The envelope's per-sample step on a lane each (AnalogEnvelope::renderSample without the start
// countdown, which the renderer keeps outside the stretch), in the fields of EnvelopeLaneState.
struct EnvelopeLanes
{
#define VORDA_ENVELOPE_LANES_MEMBER(name) Lanes name;
    VORDA_ENVELOPE_LANE_FIELDS (VORDA_ENVELOPE_LANES_MEMBER)
#undef VORDA_ENVELOPE_LANES_MEMBER

    static EnvelopeLanes loadFrom (const EnvelopeLaneState& state, int firstLane) noexcept
    {
        EnvelopeLanes envelope;
#define VORDA_LOAD_ENVELOPE_FIELD(name) envelope.name = load (state.name + firstLane);
        VORDA_ENVELOPE_LANE_FIELDS (VORDA_LOAD_ENVELOPE_FIELD)
#undef VORDA_LOAD_ENVELOPE_FIELD
        return envelope;
    }

    void storeAdvancedInto (EnvelopeLaneState& state, int firstLane) const noexcept
    {
#define VORDA_STORE_ENVELOPE_FIELD(name) store (state.name + firstLane, name);
        VORDA_ENVELOPE_LANE_ADVANCED_FIELDS (VORDA_STORE_ENVELOPE_FIELD)
#undef VORDA_STORE_ENVELOPE_FIELD
    }

    // Advances one sample; gives the lanes whose release reached its floor.
    LaneMask step() noexcept
    {
        namespace law = vorda::voice::envelopelaw;
        const LaneMask attack = stage == Lanes (law::attackStage);
        const LaneMask decay = stage == Lanes (law::decaySustainStage);
        const LaneMask release = stage == Lanes (law::releaseStage);

        const LaneMask reached = level >= Lanes (law::attackEnd);
        const Lanes attackLevel = select (reached, law::attackEnd, law::attackStep (level, attackCoef, attackInput));
        const Lanes decayLevel = law::decayStep (level, sustain, decayCoef, decayInput);
        const LaneMask floored = release & (level <= Lanes (law::releaseFloor)) & (released != 0.0);
        const Lanes releaseLevel = select (floored, 0.0, law::releaseStep (level, releaseCoef));

        level = select (attack, attackLevel, select (decay, decayLevel, select (release, releaseLevel, level)));
        stage = select (attack & reached, Lanes (law::decaySustainStage), stage);
        output = law::shapedOutput (level, gain);
        return floored;
    }
};

constexpr double tableScale = ModWaveTables::tableSize;

// Advances the lanes firstLane .. firstLane + width - 1 by numSamples samples.
inline void renderGroup (LaneState& s, LaneState& finished, const LaneTables& tables, const LaneSamples& samples,
                         int firstLane, int activeInGroup, int numSamples, LaneResults& results) noexcept
{
#define VORDA_LOAD_LANE_FIELD(name) Lanes name = load (s.name + firstLane);
    VORDA_VOICE_LANE_FIELDS (VORDA_LOAD_LANE_FIELD)
#undef VORDA_LOAD_LANE_FIELD

    const Lanes zero = broadcast (0.0), one = broadcast (1.0), two = broadcast (2.0);
    const Lanes table = broadcast (tableScale);
    const Lanes tableEnd = broadcast (tableScale - 1.0);

    const SourceMasks sourceOf1 = SourceMasks::of (source1);
    const SourceMasks sourceOf2 = SourceMasks::of (source2);
    const SourceMasks sourceOfFilter = SourceMasks::of (filterSource);
    const SourceMasks sourceOfVco3Envelope = SourceMasks::of (envelopeInput3);
    const LaneMask noiseWave = lfoIsNoise != zero;
    const LaneMask follows = followsVibrato != zero;
    const LaneMask noiseInput3 = usesNoise3 != zero;
    const LaneMask sawWave3 = waveChoice3 == zero;
    const LaneMask sineWave3 = waveChoice3 == one;
    const LaneMask exponentialKeyscale = keyscaleExponential != zero;
    const LaneMask bandPassOutput = bandPass != zero;
    const LaneMask syncOn = hardSync != zero;
    const bool anyExponentialKeyscale = any (exponentialKeyscale);
    const bool anySync = any (syncOn);

    const TableBases lfoTables = tableBases (tables.lfoTable, firstLane);
    const TableBases lfoIntroCurves = tableBases (tables.lfoIntroCurve, firstLane);
    const TableBases vco3IntroCurves = tableBases (tables.vco3IntroCurve, firstLane);
    const TableBases compensationTables = tableBases (tables.compensation, firstLane);
    const TableBases cosineTables = tableBases (tables.cosine, firstLane);
    const bool anyFm1 = any (fmModulation1 != zero);
    const bool anyFm2 = any (fmModulation2 != zero);

    EnvelopeLanes envelope1 = EnvelopeLanes::loadFrom (s.envelopes[0], firstLane);
    EnvelopeLanes envelope2 = EnvelopeLanes::loadFrom (s.envelopes[1], firstLane);

    int alive = (1 << activeInGroup) - 1;
    int envelope2Floored = 0;
    const Lanes lookahead = broadcast (lookaheadSamples);
    Lanes phase3Step = zero; // VCO3's last phase step, for the lookahead

    for (int i = 0; i < numSamples; ++i)
    {
        // Glides.
        const auto glide = [&] (Lanes& current, Lanes& counter, Lanes target, Lanes increment)
        {
            const LaneMask moving = counter < glideLength;
            current = select (moving, roundToFloat (current + increment), roundToFloat (target));
            counter = select (moving, counter + one, counter);
        };
        glide (glide1Current, glide1Counter, glide1Target, glide1Increment);
        glide (glide2Current, glide2Counter, glide2Target, glide2Increment);
        glide (glide3Current, glide3Counter, glide3Target, glide3Increment);

        // Fade-in phases stop on the last entry of their curve.
        const auto advanceIntro = [&] (Lanes& phase, Lanes increment)
        {
            phase = select (phase < table, roundToFloat (phase + increment), phase);
            phase = select (phase >= table, tableEnd, phase);
        };
        advanceIntro (intro3Phase, intro3Increment);

        const LaneMask env1Floored = envelope1.step();
        const LaneMask env2FlooredNow = envelope2.step();
        envelope2Floored |= bits (env2FlooredNow) & alive;

        // LFO.
        advanceIntro (lfoIntroPhase, lfoIntroIncrement);
        lfoPhase = roundToFloat (lfoPhase + lfoStep);
        const LaneMask wrapped = !(lfoPhase < table);
        if (any (wrapped))
        {
            // The remainder past the table's end (exact for a float phase); anything not finite restarts
            // at 0, and a float this large is a whole number of cycles.
            const LaneMask finite = (lfoPhase - lfoPhase) == zero;
            const LaneMask huge = lfoPhase >= broadcast (549755813888.0); // 2^39
            const Lanes remainder = lfoPhase - floorSmall (lfoPhase * broadcast (1.0 / tableScale)) * table;
            lfoPhase = select (wrapped, select (finite & !huge, remainder, zero), lfoPhase);
        }
        // The wave tables are too large to stay in cache between blocks, and a short block gives the
        // processor's own prefetcher no time to learn the walk: ask for the entry a few samples on.
        prefetchTable (lfoTables, lfoPhase + lookahead * lfoStep, wrappedIndex);
        const Lanes introLevel = gatherTable (lfoIntroCurves, lfoIntroPhase, wholeIndex);
        const Lanes waveValue = gatherTable (lfoTables, lfoPhase, wholeIndex);
        const Lanes heldNoise = introLevel * load (samples.white[i] + firstLane);
        lfoValue = select (noiseWave, select (wrapped, heldNoise, lfoValue), roundToFloat (introLevel * waveValue));

        // Bend.
        internalBend = smoothing::internalBend (internalBend, internalBendFactor);
        midiBend = smoothing::midiBend (midiBend, midiBendTarget);
        const Lanes bend = internalBend * midiBend * select (follows, broadcast (samples.vibrato[i]), ownVibrato);

        // VCO3 and the modulation signal it makes.
        prefetchTable (cosineTables, table * (phase3 - lookahead * phase3Step), wrappedIndex);
        const Lanes sine3 = gatherTable (cosineTables, table * phase3, wrappedIndex);
        const Lanes noise3 = load (samples.drift3[i] + firstLane);
        const Lanes f3 = oscillatormodulation::frequencyOfVco3 (glide3Current, bend, noise3);
        const Lanes gain3 =
            gatherTable (compensationTables, oscillatormodulation::compensationPosition (f3), wholeIndex);
        const Lanes dt3 = f3 * sampleRateReciprocal;
        const Lanes saw3 = two * phase3 - one - polyBlepLanes (phase3, dt3);
        const Lanes shifted3 = pulsePhaseLanes (phase3, broadcast (0.5));
        phase3 = phase3 - dt3;
        phase3Step = dt3;
        for (LaneMask below = phase3 < zero; any (below); below = phase3 < zero)
            phase3 = select (below, phase3 + one, phase3);
        const Lanes square3 = saw3 - (two * shifted3 - one - polyBlepLanes (shifted3, dt3));
        const Lanes wave3 = select (sawWave3, saw3, select (sineWave3, sine3, square3));
        const Lanes output3 = (waveLevel3 * wave3 + noiseLevel3 * noise3) * gain3;
        const Lanes envelopeInput = sourceOfVco3Envelope.pick (envelope1.output, envelope2.output, vco3Signal,
                                                               lfoValue); // never the signal or LFO
        const Lanes modulationInput = select (noiseInput3, noise3, wave3);
        const Lanes intro3Level = gatherTable (vco3IntroCurves, intro3Phase, wholeIndex);
        vco3Signal = intro3Level * modulationInput * envelopeInput + envelopeInput;

        // VCO1 and VCO2 modulation.
        const Lanes source1Value = sourceOf1.pick (envelope1.output, envelope2.output, vco3Signal, lfoValue);
        const Lanes pulseWidth1 = oscillatormodulation::pulseWidth (widthModulation1, source1Value, width1);
        // Without FM the factor is 2^0 = 1 exactly.
        const Lanes fm1 = anyFm1 ? exp2Lanes (fmModulation1 * source1Value) : one;
        const Lanes f1 = oscillatormodulation::frequencyOfModulatedVco (glide1Current, bend, fm1,
                                                                        load (samples.drift1[i] + firstLane));
        const Lanes gain1 =
            gatherTable (compensationTables, oscillatormodulation::compensationPosition (f1), wholeIndex);

        const Lanes source2Value = sourceOf2.pick (envelope1.output, envelope2.output, vco3Signal, lfoValue);
        const Lanes pulseWidth2 = oscillatormodulation::pulseWidth (widthModulation2, source2Value, width2);
        const Lanes fm2 = anyFm2 ? exp2Lanes (fmModulation2 * source2Value) : one;
        const Lanes f2 = oscillatormodulation::frequencyOfModulatedVco (glide2Current, bend, fm2,
                                                                        load (samples.drift2[i] + firstLane));
        const Lanes gain2 =
            gatherTable (compensationTables, oscillatormodulation::compensationPosition (f2), wholeIndex);

        const Lanes dt1 = f1 * sampleRateReciprocal;
        const Lanes dt2 = f2 * sampleRateReciprocal;

        // VCO1 rises: inverted waves at the phase before it advances.
        const Lanes shifted1 = pulsePhaseLanes (phase1, pulseWidth1);
        const Lanes saw1 = -(two * phase1 - one - polyBlepLanes (phase1, dt1));
        const Lanes pulse1 = -(two * shifted1 - one - polyBlepLanes (shifted1, dt1));

        // VCO2 falls freely, or follows VCO1's phase where hard sync is on and the master moves.
        const Lanes shifted2 = pulsePhaseLanes (phase2, pulseWidth2);
        Lanes saw2 = two * phase2 - one - polyBlepLanes (phase2, dt2);
        Lanes freePhase2 = phase2 - dt2;
        for (LaneMask below = freePhase2 < zero; any (below); below = freePhase2 < zero)
            freePhase2 = select (below, freePhase2 + one, freePhase2);
        Lanes pulse2 = two * shifted2 - one - polyBlepLanes (shifted2, dt2);
        phase2 = freePhase2;

        const LaneMask syncing = syncOn & (f1 > zero);
        if (anySync && any (syncing))
        {
            const Lanes ratio = select (syncing, f2 / f1, zero);
            const Lanes ratioWhole = floorNonNegative (ratio);
            Lanes slavePhase, pulseFraction;
            const Lanes syncedSaw = syncedSlaveWave (phase1 * ratio, dt2, ratio, ratioWhole, slavePhase);
            const Lanes syncedPulse =
                syncedSlaveWave (pulsePhaseLanes (phase1, pulseWidth2) * ratio, dt2, ratio, ratioWhole, pulseFraction);
            saw2 = select (syncing, syncedSaw, saw2);
            pulse2 = select (syncing, syncedPulse, pulse2);
            phase2 = select (syncing, slavePhase, phase2);
        }

        phase1 = phase1 + dt1;
        for (LaneMask above = phase1 > one; any (above); above = phase1 > one)
        {
            phase1 = select (above, phase1 - one, phase1);
            phase2 = select (above & syncing, phase1, phase2);
        }

        const Lanes output2 = (saw2 * sawLevel2 + pulse2 * pulseLevel2) * gain2;
        const Lanes output1 = (saw1 * sawLevel1 + pulse1 * pulseLevel1) * gain1;
        const Lanes x = output1 + output2 + output3;

        // Filter: cutoff control, coefficients, two steps at the doubled rate.
        smoothedCutoff = smoothing::cutoffControl (smoothedCutoff, cutoffTarget);
        const Lanes control = CutoffLaw::control (
            filterDepth, sourceOfFilter.pick (envelope1.output, envelope2.output, vco3Signal, lfoValue), smoothedCutoff,
            cutoffSpread);
        Lanes hz = CutoffLaw::hertzFromControl (control);
        if (anyExponentialKeyscale)
            hz = select (exponentialKeyscale,
                         CutoffLaw::keyTrackedHertz (hz, keyscaleRatio, keyscaleAmount, keyscaleRemainder), hz);
        const auto coefficients =
            filterlaw::coefficients (CutoffLaw::limitedHertz (hz, ceilingHz), resonance, control, doubleSampleRate,
                                     [] (Lanes angle) { return tanLanes (angle); });
        filterG = coefficients.g;
        filterK = coefficients.k;
        filterH = coefficients.h;
        const auto filtered = filterlaw::process (x, coefficients, filterS1, filterS2, filterPrevious);
        const Lanes y = select (bandPassOutput, filtered.bandPass,
                                highPassWeight * filtered.highPass + lowPassWeight * filtered.lowPass);

        // Amplifier, in single precision like the per-sample code.
        smoothedAmplitude = smoothing::level (smoothedAmplitude, amplitudeTarget);
        store (results.amplified[i] + firstLane, smoothedAmplitude * y * envelope1.output);

        // A lane whose ENV1 died away ends its note after this sample: keep its state as it is now.
        const int finishing = bits (env1Floored) & alive;
        if (finishing != 0)
        {
            const auto keep = [&] (double* field, Lanes value)
            {
                alignas (64) double staged[width];
                store (staged, value);
                for (int lane = 0; lane < width; ++lane)
                    if ((finishing >> lane) & 1)
                        field[firstLane + lane] = staged[lane];
            };
#define VORDA_KEEP_FINISHED_FIELD(name) keep (finished.name, name);
            VORDA_VOICE_LANE_FIELDS (VORDA_KEEP_FINISHED_FIELD)
#undef VORDA_KEEP_FINISHED_FIELD
#define VORDA_KEEP_FINISHED_ENVELOPE_FIELD(name)                                                                       \
    keep (finished.envelopes[0].name, envelope1.name);                                                                 \
    keep (finished.envelopes[1].name, envelope2.name);
            VORDA_ENVELOPE_LANE_FIELDS (VORDA_KEEP_FINISHED_ENVELOPE_FIELD)
#undef VORDA_KEEP_FINISHED_ENVELOPE_FIELD
            for (int lane = 0; lane < width; ++lane)
                if ((finishing >> lane) & 1)
                    results.finishedAt[firstLane + lane] = i;
            alive &= ~finishing;
        }
    }

    for (int lane = 0; lane < activeInGroup; ++lane)
        results.envelope2Floored[firstLane + lane] = ((envelope2Floored >> lane) & 1) != 0;

#define VORDA_STORE_LANE_FIELD(name) store (s.name + firstLane, name);
    // Only what advanced goes back: the settings in the state are as they were gathered.
    VORDA_VOICE_LANE_ADVANCED_FIELDS (VORDA_STORE_LANE_FIELD)
#undef VORDA_STORE_LANE_FIELD
    envelope1.storeAdvancedInto (s.envelopes[0], firstLane);
    envelope2.storeAdvancedInto (s.envelopes[1], firstLane);
}

inline void renderAllGroups (LaneState& state, LaneState& finished, const LaneTables& tables,
                             const LaneSamples& samples, int activeLanes, int numSamples, LaneResults& results) noexcept
{
    for (int lane = 0; lane < laneCount; ++lane)
    {
        results.finishedAt[lane] = -1;
        results.envelope2Floored[lane] = false;
    }

    for (int first = 0; first < activeLanes; first += width)
    {
        const int inGroup = activeLanes - first < width ? activeLanes - first : width;
        renderGroup (state, finished, tables, samples, first, inGroup, numSamples, results);
    }
}
} // namespace
