/*
 * Renders the sounding voice modules by cutting the requested span into stretches in which no
 * module has an event due. For each stretch the modules' scalar state is copied into lanes, spare
 * lanes are padded, noise is laid out in rows, the kernel advances everything, and the state is
 * copied back. Where an event is due at once, or no kernel is chosen, one sample goes through each
 * module's own code instead. Both routes write to the same per-module buffers, which are panned
 * and added to the group sums only after the whole span is done. Module state is up to date only
 * between stretches, so gathering and scattering must stay paired.
 */
#include "engine/VoiceLaneRenderer.h"

#include "engine/ModDelayLine.h"
#include "engine/VoiceModuleMath.h"
#include "engine/vordavoice.h"

#include <algorithm>
#include <climits>

using namespace vorda::voice;
using namespace vorda::voice::lanes;

// Scratch memory allocated once with the renderer, so rendering itself needs no heap. Two index
// orders meet here: the kernel's results are held by sample, then lane, while amplified is held by
// module, then sample, counted from the start of the render call.
struct VoiceLaneRenderer::Working
{
    LaneState state;
    // A lane whose ENV1 ends partway keeps being advanced with the others to the end of the
    // stretch, so its state as of the ending sample is kept apart here for scatterLane.
    LaneState finished;
    LaneTables tables;
    LaneSamples samples;
    LaneResults results;
    // Each module's amplifier output over the stretch, before its pan stage.
    alignas (64) double amplified[laneCount][maximumSamples];
    // Where each lane's four noise columns (drift 1 to 3, white) come from over the stretch.
    NoiseStream noise[noiseColumns][laneCount];
};

VoiceLaneRenderer::VoiceLaneRenderer() : working (std::make_unique<Working>())
{
    // Until this call the members say perModule with a null kernel, which would send every sample
    // through the modules' own code.
    setInstructionSet (widestAvailable());
}

// Defaulted here because Working is only declared in the header, and unique_ptr needs the complete
// type to delete it.
VoiceLaneRenderer::~VoiceLaneRenderer() = default;

// The pointers are borrowed. A module's index picks its buffer, its group and its turn in the
// final sums, so the order given here matters.
void VoiceLaneRenderer::setModules (const std::array<vordavoice*, laneCount>& modulesInOrder) noexcept
{
    modules = modulesInOrder;
}

VoiceLaneRenderer::InstructionSet VoiceLaneRenderer::widestAvailable() noexcept
{
    __builtin_cpu_init();
    // AVX2 is asked for as well because kernelFor hands out the AVX2 build under the avx512
    // setting when three or four lanes are active.
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx2"))
        return InstructionSet::avx512;
    if (__builtin_cpu_supports ("avx2"))
        return InstructionSet::avx2;
    return InstructionSet::sse2;
}

void VoiceLaneRenderer::setInstructionSet (InstructionSet requested) noexcept
{
    // This relies on the enumerators running from narrowest to widest: avx512 requested on a
    // processor that has only AVX2 gives avx2, and perModule, the lowest, passes through
    // unchanged.
    instructionSet = std::min (requested, widestAvailable());
    switch (instructionSet)
    {
    case InstructionSet::perModule:
        // A null kernel is the signal on which render takes every sample through renderOneSample;
        // kernelFor is then not called.
        kernel = nullptr;
        break;
    case InstructionSet::sse2:
        kernel = renderLanesSse2;
        break;
    case InstructionSet::avx2:
        kernel = renderLanesAvx2;
        break;
    case InstructionSet::avx512:
        kernel = renderLanesAvx512;
        break;
    }
}

// Audio thread. A few sounding modules fit a narrower register: every build gives the same samples, and
// a wide one would advance its padding lanes for nothing.
KernelFunction VoiceLaneRenderer::kernelFor (int activeLanes) const noexcept
{
    // Sounding modules are packed into the lowest lanes, so the count alone decides the width.
    // Under avx512, two lanes take SSE2, three take AVX2 and five take the full width.
    if (instructionSet == InstructionSet::avx512 && activeLanes <= 4)
        return activeLanes <= 2 ? renderLanesSse2 : renderLanesAvx2;
    if (instructionSet == InstructionSet::avx2 && activeLanes <= 2)
        return renderLanesSse2;
    return kernel;
}

//==================================================================================================
// Audio thread.

namespace
{
// The largest int leaves any std::min untouched, so a module with nothing due does not shorten the
// stretch.
constexpr int never = INT_MAX;

// Samples before a countdown that fires when it reads 0 and otherwise counts down.
int countdownEvent (int countdown) noexcept
{
    // A countdown of 5 leaves five plain samples before the event and 0 leaves none; a negative
    // one is not running and sets no limit.
    return countdown >= 0 ? countdown : never;
}

double sourceCode (int source) noexcept
{
    return static_cast<double> (source);
}
} // namespace

// Samples the module renders before the next one on which something happens to it (which its own
// per-sample code then renders).
int VoiceLaneRenderer::samplesBeforeEvent (const vordavoice& v) const noexcept
{
    int samples = never;

    // The kernel stops one sample short of the offset. With the counter at 10 and the offset at 14
    // this gives 3; scatterLane then moves the counter to 13, the next query gives 0, and the
    // module's own code takes over. A counter equal to the offset also gives 0.
    if (v.notePending && v.sampleCounter <= v.pendingOffset)
        samples = std::min (samples, v.sampleCounter < v.pendingOffset ? v.pendingOffset - v.sampleCounter - 1 : 0);
    if (v.releasePending)
        samples = std::min (samples, countdownEvent (v.releaseCountdown));
    // Either envelope may hold a delayed start, and the earlier one sets the limit.
    for (const auto* envelope : {v.env1Settings.envelope, v.env2Settings.envelope})
        if (envelope->startPending)
            samples = std::min (samples, countdownEvent (envelope->startCountdown));

    // An ENV1 already at rest ends the note on the next sample.
    if (v.env1Settings.envelope->isIdle())
        samples = 0;

    return samples;
}

// The module's own per-sample code, reading the noise rings as they stood at this sample.
double VoiceLaneRenderer::renderOneSample (vordavoice& v, const VoiceBlockContext& context, int sample) noexcept
{
    // One ring slot changed for the length of a single sample, with the value to put back.
    struct Patch
    {
        double* slot;
        double kept;
    };
    // Four entries are enough: at most three pink reads and one white read are patched per call.
    std::array<Patch, 4> patches{};
    int patchCount = 0;

    const auto& noise = context.noise;
    const auto patchRead = [&] (const double* ring, const double* previous, int position)
    {
        const double* found = noise.slotFor (ring, previous, position, sample);
        if (found == ring + position)
            return;
        // The module reads its ring directly, so the older value is put into the ring itself,
        // through a cast because the ring is const here. Each change must be undone before
        // returning, or later reads of that slot would get the wrong noise.
        auto* slot = const_cast<double*> (ring + position);
        patches[static_cast<std::size_t> (patchCount++)] = {slot, *slot};
        *slot = *found;
    };

    if (noise.isPink (v.driftRing))
        for (const int position :
             {v.vco1Settings.driftReadPosition, v.vco2Settings.driftReadPosition, v.vco3ReadPosition})
            patchRead (v.driftRing, noise.previousPink, position);
    if (noise.isWhite (v.noiseRing))
        patchRead (v.noiseRing, noise.previousWhite, v.vco3ReadPosition);

    // This must stand between patching and undoing, since the patched values exist only for this
    // call.
    const double amplified = v.renderModuleSample();

    // Undone in reverse, so a slot patched twice gets its own value back.
    while (patchCount > 0)
    {
        // If a slot held A and two reads patched it with B, the first entry kept A and the second
        // kept B. Going backwards writes B, then A; going forwards would leave B in the ring.
        const auto& patch = patches[static_cast<std::size_t> (--patchCount)];
        *patch.slot = patch.kept;
    }
    return amplified;
}

// Copies one module into column `lane` of the working state without changing the module.
// firstSample counts from the start of the context's piece, not of the render call, because the
// noise bookkeeping counts that way too.
void VoiceLaneRenderer::gatherLane (const vordavoice& v, int lane, const VoiceBlockContext& context, int firstSample,
                                    int numSamples) noexcept
{
    auto& s = working->state;
    auto& t = working->tables;
    const auto l = static_cast<std::size_t> (lane);
    const auto& o1 = v.vco1Settings;
    const auto& o2 = v.vco2Settings;

    s.glide1Current[l] = o1.glide.current;
    s.glide1Counter[l] = o1.glide.counter;
    s.glide1Target[l] = o1.glide.target;
    s.glide1Increment[l] = o1.glide.increment;
    s.glide2Current[l] = o2.glide.current;
    s.glide2Counter[l] = o2.glide.counter;
    s.glide2Target[l] = o2.glide.target;
    s.glide2Increment[l] = o2.glide.increment;
    s.glide3Current[l] = v.vco3.current;
    s.glide3Counter[l] = v.vco3.counter;
    s.glide3Target[l] = v.vco3.target;
    s.glide3Increment[l] = v.vco3.increment;
    s.glideLength[l] = v.glideLength;

    s.phase1[l] = o1.phase;
    s.phase2[l] = o2.phase;
    s.phase3[l] = v.vco3Phase;

    s.intro3Phase[l] = v.vco3IntroPhase;
    s.intro3Increment[l] = v.vco3IntroIncrement;
    s.lfoIntroPhase[l] = v.lfoIntroPhase;
    s.lfoIntroIncrement[l] = v.lfoIntroIncrement;
    s.lfoPhase[l] = v.lfoPhase;
    s.lfoValue[l] = v.lfoValue;
    // A pressure term more negative than the increment gives a step of 0, so the phase stands
    // still rather than running backwards: 0.001 with -0.003 becomes 0.
    s.lfoStep[l] = std::max (0.0f, v.lfoIncrement + v.lfoPressureTerm);
    s.lfoIsNoise[l] = v.lfoWaveIndex == ModWaveTables::noiseWave ? 1.0 : 0.0;

    s.internalBend[l] = v.internalBend;
    s.internalBendFactor[l] = v.internalBendFactor;
    s.midiBend[l] = v.midiBend;
    s.midiBendTarget[l] = v.midiBendTarget;
    // A module pointing at the shared vibrato factor is marked to follow its value per sample; one
    // with another factor has it read once for the stretch. The pointer is dereferenced either
    // way, so it must not be null.
    s.followsVibrato[l] = v.vibratoMultiplier == context.vibratoSource ? 1.0 : 0.0;
    s.ownVibrato[l] = *v.vibratoMultiplier;

    // The pointer steps through the lane envelopes in time with the settings list, ENV1 then ENV2.
    // scatterLane walks them in the same order and has to keep matching.
    auto* lanesOfEnvelope = s.envelopes;
    for (const auto* settings : {&v.env1Settings, &v.env2Settings})
    {
        auto& lanes = *lanesOfEnvelope++;
        const auto& envelope = *settings->envelope;
        lanes.level[l] = envelope.level;
        lanes.stage[l] = envelope.stage;
        lanes.output[l] = settings->output;
        lanes.attackCoef[l] = envelope.attackCoef;
        lanes.attackInput[l] = envelope.attackInput;
        lanes.decayCoef[l] = envelope.decayCoef;
        lanes.decayInput[l] = envelope.decayInput;
        lanes.sustain[l] = envelope.sustainLevel;
        lanes.releaseCoef[l] = envelope.releaseCoef;
        lanes.released[l] = envelope.note == -1 ? 1.0 : 0.0;
        lanes.gain[l] = envelope.gain;
    }

    s.vco3Signal[l] = v.vco3ModulationSignal;

    const auto codeOf = [] (vordavoice::ModulationSource source)
    {
        switch (source)
        {
        case vordavoice::ModulationSource::envelope1:
            return sourceCode (sourceEnvelope1);
        case vordavoice::ModulationSource::envelope2:
            return sourceCode (sourceEnvelope2);
        case vordavoice::ModulationSource::vco3Signal:
            return sourceCode (sourceVco3Signal);
        case vordavoice::ModulationSource::lfo:
            return sourceCode (sourceLfo);
        case vordavoice::ModulationSource::constantOne:
            // Leaves the switch for the return below, which also gives any unlisted value a
            // defined code.
            break;
        }
        return sourceCode (sourceConstantOne);
    };

    // The sums the per-sample code forms every sample, formed once with the same types and order.
    s.widthModulation1[l] = o1.widthVelocity + o1.pwmAmount + o1.widthPressure;
    s.width1[l] = o1.width;
    s.fmModulation1[l] = o1.fmVelocity + o1.fmAmount + o1.fmPressure;
    // Velocity moves the level from its setting towards 1: a level of 0.4 with velocity 0.5 gives
    // 0.5 * 0.6 + 0.4 = 0.7.
    s.sawLevel1[l] = o1.sawVelocity * (1.0f - o1.sawLevel) + o1.sawLevel;
    // The pulse moves towards -1 instead: a level of -0.4 with velocity 0.5 gives 0.5 * -0.6 - 0.4
    // = -0.7.
    s.pulseLevel1[l] = o1.pulseVelocity * (-1.0f - o1.pulseLevel) + o1.pulseLevel;
    s.source1[l] = codeOf (o1.source);
    s.widthModulation2[l] = o2.widthVelocity + o2.pwmAmount + o2.widthPressure;
    s.width2[l] = o2.width;
    s.fmModulation2[l] = o2.fmVelocity + o2.fmAmount + o2.fmPressure;
    s.sawLevel2[l] = o2.sawVelocity * (1.0f - o2.sawLevel) + o2.sawLevel;
    s.pulseLevel2[l] = o2.pulseVelocity * (-1.0f - o2.pulseLevel) + o2.pulseLevel;
    s.source2[l] = codeOf (o2.source);
    s.hardSync[l] = v.hardSync ? 1.0 : 0.0;

    s.waveLevel3[l] = v.vco3WaveLevel + v.vco3WaveVelocity;
    s.noiseLevel3[l] = v.vco3NoiseLevel + v.vco3NoiseVelocity;
    s.waveChoice3[l] = v.vco3WaveChoice;
    s.usesNoise3[l] = v.vco3UsesNoise ? 1.0 : 0.0;
    s.envelopeInput3[l] = codeOf (v.vco3EnvelopeInput);

    s.smoothedCutoff[l] = v.smoothedCutoff;
    s.cutoffTarget[l] = v.pressureFilterTerm + v.cutoffTerm + v.cutoffOffset;
    s.filterDepth[l] = v.filterDepth;
    s.filterSource[l] = codeOf (v.filterSource);
    s.cutoffSpread[l] = v.cutoffSpread;
    // Clamping keeps the amount and its remainder both within 0 to 1 and adding up to 1: a value
    // of 1.5 becomes 1 with a remainder of 0.
    const float keyscaleAmount = clampValue (v.value (vordavoice::filterKeyscale), 0.0f, 1.0f);
    // The atomic flag is read once per gather, so a change made during a stretch is picked up at
    // the next one. Relaxed order makes no promise about other data written alongside it.
    s.keyscaleExponential[l] = v.keyscaleExponential.load (std::memory_order_relaxed) != 0 ? 1.0 : 0.0;
    s.keyscaleRatio[l] = v.keyscaleRatio;
    s.keyscaleAmount[l] = keyscaleAmount;
    s.keyscaleRemainder[l] = 1.0f - keyscaleAmount;
    s.resonance[l] = v.resonanceTotal;
    s.ceilingHz[l] = v.filter.ceilingHz;
    s.bandPass[l] = v.bandPassOutput ? 1.0 : 0.0;
    s.highPassWeight[l] = v.highPassWeight;
    s.lowPassWeight[l] = v.lowPassWeight;
    s.filterS1[l] = v.filter.s1;
    s.filterS2[l] = v.filter.s2;
    s.filterPrevious[l] = v.filter.previousInput;
    s.filterG[l] = v.filter.coefficients.g;
    s.filterK[l] = v.filter.coefficients.k;
    s.filterH[l] = v.filter.coefficients.h;

    s.smoothedAmplitude[l] = v.smoothedAmplitude;
    s.amplitudeTarget[l] = v.pressureAmplitudeTerm + v.amplitudeTotal;

    s.sampleRateReciprocal[l] = v.sampleRateReciprocal;
    s.doubleSampleRate[l] = 2.0 * v.filter.sampleRate;

    // These tables stay owned elsewhere and must outlive the kernel call, which reads them through
    // the bare pointers.
    t.lfoTable[l] = v.lfoTable.get();
    t.lfoIntroCurve[l] = v.lfoIntroCurve;
    t.vco3IntroCurve[l] = v.vco3IntroCurve;
    t.compensation[l] = v.compensationTable.get();
    t.cosine[l] = v.cosineTable->table;

    // The noise this lane will read, sample by sample, as the rings stood at each sample; the rows
    // are filled for all lanes at once once every lane is gathered (fillNoiseRows).
    const auto& noise = context.noise;
    const bool pink = noise.isPink (v.driftRing);
    const bool white = noise.isWhite (v.noiseRing);
    const auto streamOf =
        [&noise, firstSample, numSamples] (const double* ring, const double* previous, bool tracked, int position)
    {
        // A read position and the source's write position both move one step per sample, so a read
        // that finds a position the piece has yet to overwrite (it reads what the ring held before)
        // keeps doing so until it passes the last position the piece wrote; then it reads the ring.
        NoiseStream stream;
        stream.ring = ring;
        stream.ringLength = noiseRingLength;
        stream.position = position;
        if (tracked)
        {
            // Steps from the first slot the piece wrote to this read position, around the ring. In
            // a ring of 1000 with the first write at 990, position 5 gives -985, then 15.
            int written = position - noise.firstWritten;
            if (written < 0)
                written += noise.ringLength;
            // The slot at distance n is overwritten on sample n of the piece. A distance equal to
            // firstSample therefore counts as already written and is read from the ring; only
            // larger ones need the older value.
            if (written < noise.length && written > firstSample)
            {
                stream.previous = previous + written;
                stream.fromPrevious = std::min (numSamples, noise.length - written);
                // After this, position names where ring reading resumes. With distance 15, a piece
                // of 64 and a long stretch, 49 values come from previous, and position 5 becomes
                // 54, the first slot the piece did not write.
                stream.position += stream.fromPrevious;
                if (stream.position >= noiseRingLength)
                    stream.position -= noiseRingLength;
            }
        }
        return stream;
    };

    auto& streams = working->noise;
    streams[0][l] = streamOf (v.driftRing, noise.previousPink, pink, o1.driftReadPosition);
    streams[1][l] = streamOf (v.driftRing, noise.previousPink, pink, o2.driftReadPosition);
    streams[2][l] = streamOf (v.driftRing, noise.previousPink, pink, v.vco3ReadPosition);
    // Only a noise-wave LFO needs the white column. Other lanes get zeros, because fillNoiseRows
    // fills every lane of every column.
    if (v.lfoWaveIndex == ModWaveTables::noiseWave)
        streams[3][l] = streamOf (v.noiseRing, noise.previousWhite, white, v.vco3ReadPosition);
    else
        streams[3][l] = NoiseStream::silent();
}

// Row by row, all lanes together: each row's eight values are one cache line, written once.
void VoiceLaneRenderer::fillNoiseRows (int numSamples) noexcept
{
    auto& samples = working->samples;
    // The order must match the stream indices set in gatherLane: three drift columns, then white.
    double (*columns[noiseColumns])[laneCount] = {samples.drift1, samples.drift2, samples.drift3, samples.white};

    for (int c = 0; c < noiseColumns; ++c)
    {
        // Each lane reads up to three runs: what the piece overwrote, the ring up to its end, the ring
        // from its start. source[l][i] is the value of row i while the lane is in a run.
        const double* source[laneCount];
        int runEnd[laneCount];
        int run[laneCount];
        // Points lane l at one run and records the row where that run ends. Returns false if the
        // run is already over at row `from`, so that the caller tries the next.
        const auto enterRun = [&] (std::size_t l, int which, int from)
        {
            const auto& stream = working->noise[c][l];
            // The row at which the lane reaches the ring's end. With 3 previous values, a ring of
            // 1000 and position 998 this is 5: rows 0 to 2 are previous values, rows 3 and 4 are
            // slots 998 and 999, and row 5 is slot 0.
            const int untilWrap = stream.fromPrevious + (stream.ringLength - stream.position);
            run[l] = which;
            if (which == 0)
            {
                source[l] = stream.previous;
                runEnd[l] = stream.fromPrevious;
            }
            else if (which == 1)
            {
                // The base is shifted back so the row number indexes it directly: in that example
                // row 3 lands on slot 998.
                source[l] = stream.ring + stream.position - stream.fromPrevious;
                runEnd[l] = untilWrap;
            }
            else
            {
                source[l] = stream.ring - untilWrap;
                // The last run has no end, so a lane wraps at most once per stretch; the rows
                // after the wrap must not outnumber the ring's slots.
                runEnd[l] = INT_MAX;
            }
            // An empty run hands over to the next at once.
            if (runEnd[l] <= from && which < 2)
                return false;
            return true;
        };
        // Finds each lane's first run that is not empty. The work is done in the loop condition,
        // so the body stays empty.
        for (std::size_t l = 0; l < static_cast<std::size_t> (laneCount); ++l)
            for (int which = 0; which < 3 && !enterRun (l, which, 0); ++which)
            {
            }

        auto* column = columns[c];
        // No step here: the copying loop moves i forward. Every lane's run ends beyond i at this
        // point, so each pass copies at least one row.
        for (int i = 0; i < numSamples;)
        {
            // The rows up to the earliest run end can be copied for all lanes without testing for
            // a handover.
            int end = numSamples;
            for (std::size_t l = 0; l < static_cast<std::size_t> (laneCount); ++l)
                end = std::min (end, runEnd[l]);
            for (; i < end; ++i)
                for (std::size_t l = 0; l < static_cast<std::size_t> (laneCount); ++l)
                    column[i][l] = source[l][i];
            // Lanes whose run ended at this row move on, skipping a run that is empty, while the
            // others stay where they are.
            for (std::size_t l = 0; l < static_cast<std::size_t> (laneCount); ++l)
                if (runEnd[l] <= i)
                    for (int which = run[l] + 1; which < 3 && !enterRun (l, which, i); ++which)
                    {
                    }
        }
    }
}

// Writes back only what the samples advanced and leaves the settings alone. numSamples is the
// number this module really rendered, which is shorter than the stretch if its note ended, and s
// is then the finished state.
void VoiceLaneRenderer::scatterLane (vordavoice& v, const LaneState& s, int lane, int numSamples) noexcept
{
    const auto l = static_cast<std::size_t> (lane);
    auto& o1 = v.vco1Settings;
    auto& o2 = v.vco2Settings;

    // The lanes hold values already rounded to float, so narrowing them loses nothing.
    o1.glide.current = static_cast<float> (s.glide1Current[l]);
    o1.glide.counter = static_cast<int> (s.glide1Counter[l]);
    o2.glide.current = static_cast<float> (s.glide2Current[l]);
    o2.glide.counter = static_cast<int> (s.glide2Counter[l]);
    v.vco3.current = static_cast<float> (s.glide3Current[l]);
    v.vco3.counter = static_cast<int> (s.glide3Counter[l]);

    o1.phase = s.phase1[l];
    o2.phase = s.phase2[l];
    v.vco3Phase = s.phase3[l];

    v.vco3IntroPhase = static_cast<float> (s.intro3Phase[l]);
    v.lfoIntroPhase = static_cast<float> (s.lfoIntroPhase[l]);
    v.lfoPhase = static_cast<float> (s.lfoPhase[l]);
    v.lfoValue = s.lfoValue[l];

    v.internalBend = s.internalBend[l];
    v.midiBend = s.midiBend[l];

    const auto* lanesOfEnvelope = s.envelopes;
    for (auto* settings : {&v.env1Settings, &v.env2Settings})
    {
        const auto& lanes = *lanesOfEnvelope++;
        settings->envelope->level = lanes.level[l];
        settings->envelope->stage = static_cast<int> (lanes.stage[l]);
        settings->output = lanes.output[l];
    }

    v.vco3ModulationSignal = s.vco3Signal[l];

    v.smoothedCutoff = s.smoothedCutoff[l];
    v.filter.s1 = s.filterS1[l];
    v.filter.s2 = s.filterS2[l];
    v.filter.previousInput = s.filterPrevious[l];
    v.filter.coefficients = {s.filterG[l], s.filterK[l], s.filterH[l]};
    v.smoothedAmplitude = static_cast<float> (s.smoothedAmplitude[l]);

    // The countdowns and read positions moved one step per sample.
    if (v.notePending && v.sampleCounter < v.pendingOffset)
        v.sampleCounter += numSamples;
    // The stretch was limited by this countdown, so one that was running stops at 0 at the lowest:
    // 5 less 5 samples gives 0, which makes the next query report an event.
    if (v.releasePending)
        v.releaseCountdown -= numSamples;
    for (auto* envelope : {v.env1Settings.envelope, v.env2Settings.envelope})
        if (envelope->startPending)
            envelope->startCountdown -= numSamples;

    // Wraps on the same ring length as the streams, so the next gather resumes at the slot after
    // the last one read.
    for (int* position : {&o1.driftReadPosition, &o2.driftReadPosition, &v.vco3ReadPosition})
        *position = (*position + numSamples) % noiseRingLength;
}

// Lanes past the last sounding one, up to the widest register, repeat lane 0 so they compute
// ordinary numbers; their results are never read.
void VoiceLaneRenderer::padLanes (int activeLanes) noexcept
{
    // Lane 0 must already be gathered, which holds because render stops before this when no module
    // is active. Padding covers all eight lanes whichever kernel width follows.
    auto& s = working->state;
    auto& t = working->tables;

    for (int lane = activeLanes; lane < laneCount; ++lane)
    {
        const auto l = static_cast<std::size_t> (lane);
// Expanding the field list that declares LaneState means a newly listed field is padded without a
// change here. gatherLane and scatterLane name their fields by hand and do need one.
#define VORDA_PAD_LANE_FIELD(name) s.name[l] = s.name[0];
        VORDA_VOICE_LANE_FIELDS (VORDA_PAD_LANE_FIELD)
#undef VORDA_PAD_LANE_FIELD
        for (auto& envelope : s.envelopes)
        {
#define VORDA_PAD_ENVELOPE_FIELD(name) envelope.name[l] = envelope.name[0];
            VORDA_ENVELOPE_LANE_FIELDS (VORDA_PAD_ENVELOPE_FIELD)
#undef VORDA_PAD_ENVELOPE_FIELD
        }
        // The table pointers are not in the field lists, so a new table needs its own line here.
        t.lfoTable[l] = t.lfoTable[0];
        t.lfoIntroCurve[l] = t.lfoIntroCurve[0];
        t.vco3IntroCurve[l] = t.vco3IntroCurve[0];
        t.compensation[l] = t.compensation[0];
        t.cosine[l] = t.cosine[0];
        // fillNoiseRows reads through all eight streams in each column, so unused ones must hold
        // valid pointers too. It therefore has to run after this.
        for (auto& streams : working->noise)
            streams[l] = streams[0];
    }
}

void VoiceLaneRenderer::panAndAdd (vordavoice& v, int moduleIndex, const VoiceBlockContext& context, int start,
                                   int numSamples) noexcept
{
    // Modules 0 to 3 go to the lower group and 4 to 7 to the upper.
    const bool lower = moduleIndex < laneCount / 2;
    const bool heard = !v.muted || v.soloed;
    // Solo overrides mute. An unheard module still goes through both lines below, with null in
    // place of the outputs.
    double* left = heard ? (lower ? context.lowerLeft : context.upperLeft) + start : nullptr;
    double* right = heard ? (lower ? context.lowerRight : context.upperRight) + start : nullptr;
    // Counted from the start of the render call, so unlike the group sums it takes no `start`
    // offset.
    const double* amplified = working->amplified[moduleIndex];

    v.leftLine->processScaledBlock (amplified, v.leftGain, left, numSamples);
    v.rightLine->processScaledBlock (amplified, v.rightGain, right, numSamples);
}

// Audio thread.
void VoiceLaneRenderer::render (const VoiceBlockContext& context, int start, int numSamples) noexcept
{
    // How many samples each module has produced from the start of the call. They have no gaps, so
    // one length describes the filled part of its buffer; 0 means it took no part.
    std::array<int, laneCount> rendered{};
    std::array<bool, laneCount> renders{};
    // The single-sample route overwrites the shared factor as it goes, so its value on entry is
    // kept and put back at the end.
    const float vibratoAfterPiece = context.vibratoSource != nullptr ? *context.vibratoSource : 1.0f;
    // Decided once per call, so a change in solo takes effect with the next call. Idleness is
    // tested again before every stretch, because notes can end in between.
    for (std::size_t m = 0; m < modules.size(); ++m)
        renders[m] = modules[m] != nullptr && !modules[m]->isIdle() && !modules[m]->mutedBySolo;

    int t = 0;
    while (t < numSamples)
    {
        // Maps packed lanes back to modules: with modules 1, 4 and 6 sounding, lanes 0, 1 and 2
        // hold them in that order.
        std::array<int, laneCount> laneModule{};
        int activeLanes = 0;
        int stretch = numSamples - t;
        for (int m = 0; m < laneCount; ++m)
        {
            const auto index = static_cast<std::size_t> (m);
            if (!renders[index] || modules[index]->isIdle())
                continue;
            laneModule[static_cast<std::size_t> (activeLanes++)] = m;
            stretch = std::min (stretch, samplesBeforeEvent (*modules[index]));
        }
        if (activeLanes == 0)
            break;

        // An event in one module sends all active modules through their own code for this sample,
        // which keeps them in step.
        if (kernel == nullptr || stretch == 0)
        {
            // One sample through the modules' own code, in module order.
            if (context.vibratoSource != nullptr)
                *context.vibratoSource = context.vibrato[start + t];
            for (int lane = 0; lane < activeLanes; ++lane)
            {
                const int m = laneModule[static_cast<std::size_t> (lane)];
                const auto index = static_cast<std::size_t> (m);
                working->amplified[index][t] = renderOneSample (*modules[index], context, start + t);
                rendered[index] = t + 1;
            }
            ++t;
            continue;
        }

        for (int lane = 0; lane < activeLanes; ++lane)
            gatherLane (*modules[static_cast<std::size_t> (laneModule[static_cast<std::size_t> (lane)])], lane, context,
                        start + t, stretch);
        // Padding copies lane 0's streams and the row filling reads them, so gathering, padding
        // and filling must stay in this order, ahead of the kernel.
        padLanes (activeLanes);
        fillNoiseRows (stretch);
        for (int i = 0; i < stretch; ++i)
            working->samples.vibrato[i] = context.vibrato[start + t + i];

        auto& results = working->results;
        kernelFor (activeLanes) (working->state, working->finished, working->tables, working->samples, activeLanes,
                                 stretch, results);

        for (int lane = 0; lane < activeLanes; ++lane)
        {
            const auto l = static_cast<std::size_t> (lane);
            const auto index = static_cast<std::size_t> (laneModule[l]);
            auto& module = *modules[index];
            const bool finished = results.finishedAt[l] >= 0;
            // The sample on which the note ended is included: finishedAt of 9 gives 10 samples.
            // Later values in that lane belong to no note and are dropped.
            const int count = finished ? results.finishedAt[l] + 1 : stretch;

            for (int i = 0; i < count; ++i)
                working->amplified[index][t + i] = results.amplified[i][l];
            rendered[index] = t + count;

            scatterLane (module, finished ? working->finished : working->state, lane, count);
            // The idle flag is not a lane field, so the kernel reports it separately and it is set
            // here.
            if (results.envelope2Floored[l])
                module.env2Settings.envelope->idle = true;
            if (finished)
            {
                module.env1Settings.envelope->idle = true;
                // Called after scatterLane, so that the copied state cannot overwrite what
                // finishing the note leaves behind.
                module.finishNote();
            }
        }
        t += stretch;
    }

    if (context.vibratoSource != nullptr)
        *context.vibratoSource = vibratoAfterPiece;

    // Floating-point sums depend on the order of adding, so the modules are added in index order
    // here rather than as the stretches finish.
    for (std::size_t m = 0; m < modules.size(); ++m)
        if (rendered[m] > 0)
            panAndAdd (*modules[m], static_cast<int> (m), context, start, rendered[m]);
}
