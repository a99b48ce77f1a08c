#include "processor/OutputStage.h"

#include "engine/FastMath.h"
#include "engine/ModWaveTables.h"

#include <algorithm>

#include <cmath>

OutputStage::OutputStage()
{
    // Until prepare() gives the real rate, the phase steps assume 44100 Hz.
    vibratoIncrement = tableLength / 44100.0;
    referenceToneIncrement = static_cast<float> (tableLength) * 440.0f / 44100.0f;

    // The index with its lowest bit flipped is the partner line: 0 and 1 feed each other, as do 2
    // and 3. Each line is given an address inside its partner, so the lines must not move in
    // memory afterwards.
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

// Only the pointer is kept, so the table must outlive its use here and hold at least tableLength
// values.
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

// Works the tone's step out from the remembered tuning, so a tuning set earlier survives a change
// of rate. Going from 44100 to 88200 Hz halves both steps and leaves the pitches as they were.
void OutputStage::prepareModulation (double newSampleRate)
{
    sampleRate = newSampleRate;
    vibratoIncrement = tableLength / newSampleRate;
    referenceToneIncrement = static_cast<float> (tableLength / newSampleRate * referenceToneTuning);
}

// Audio thread.
void OutputStage::setVibratoAmount (float amount) noexcept
{
    // The cube gives fine control at the low end: amount 0.5 gives 0.3 cubed = 0.027, amount 1
    // gives 0.216. The depth is an exponent of 2, so a wave value of 1 at full amount raises the
    // factor to about 1.16, roughly 2.6 semitones.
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
void OutputStage::advanceVibratoBlock (float* multipliers, int numSamples) noexcept
{
    // With no depth every factor is 2^0 = 1 exactly: the table reads and powers are skipped.
    if (vibratoDepth == 0.0)
    {
        // The phase keeps running at zero depth, so vibrato turned up later picks up where the
        // wave would have been.
        for (int i = 0; i < numSamples; ++i)
        {
            multipliers[i] = 1.0f;
            vibratoPhase += vibratoIncrement * vibratoRate;
            if (vibratoPhase >= tableLength)
                vibratoPhase -= tableLength;
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // The table is read before the phase moves on, so the first factor belongs to the
            // phase the last block ended on. One subtraction is enough to wrap as long as a step
            // is no longer than the table.
            multipliers[i] = static_cast<float> (vorda::fastmath::exp2 (
                static_cast<double> (modulationWave[static_cast<int> (vibratoPhase)]) * vibratoDepth));
            vibratoPhase += vibratoIncrement * vibratoRate;
            if (vibratoPhase >= tableLength)
                vibratoPhase -= tableLength;
        }
    }

    // An empty block has no last factor, so the earlier one stays.
    if (numSamples > 0)
        vibratoMultiplier = multipliers[numSamples - 1];
}

MatrixReverb::Settings OutputStage::blockReverbSettings() const noexcept
{
    const auto& r = reverbSettings;
    // The values are matched by position, so their order must follow MatrixReverb::Settings. The
    // mix is left out because mixBlock applies it to the wet signals itself.
    return {r.preDelay, r.size, r.decay, r.modulationFrequency, r.modulationDepth, r.damping};
}

// Audio thread. Only the start of a long piece is asked for: within a piece the processor's own
// prefetcher soon learns each walk.
void OutputStage::prefetchBlock (int numSamples) const noexcept
{
    if (effectsBypassed)
        return;
    constexpr int longestPrefetch = 64;
    numSamples = std::min (numSamples, longestPrefetch);
    // These conditions must match the ones in mixBlock, or memory is fetched for units that do not
    // run.
    if (runsFirstUnit (delaySplit))
        for (const std::size_t k : {0u, 1u})
            delayLines[k].prefetchBlock (numSamples);
    if (runsSecondUnit (delaySplit))
        for (const std::size_t k : {2u, 3u})
            delayLines[k].prefetchBlock (numSamples);

    const auto settings = blockReverbSettings();
    if (runsFirstUnit (reverbSplit))
        reverbA.prefetchBlock (numSamples, settings);
    if (runsSecondUnit (reverbSplit))
        reverbB.prefetchBlock (numSamples, settings);
}

// Audio thread. The same steps as mixSample, each over the whole block: every setting is held for the
// block (the parameter actions run at its start), so each unit can run its block path.
void OutputStage::mixBlock (double* lowL, double* lowR, double* upL, double* upR, float* out0, float* out1,
                            int numSamples) noexcept
{
    // The work arrays are filled up to numSamples, so a block must not be longer than they are.
    auto& a = *blockArrays;
    const int n = numSamples;

    for (int i = 0; i < n; ++i)
    {
        double tone = 6.7e-8;
        if (referenceToneOn)
        {
            // Here the phase moves before the read, unlike in the vibrato. At 440 Hz and a rate of
            // 44100 it wraps about every 100 samples.
            referenceTonePhase += referenceToneIncrement;
            if (referenceTonePhase >= static_cast<float> (tableLength))
                referenceTonePhase -= static_cast<float> (tableLength);
            tone = static_cast<double> (modulationWave[static_cast<int> (referenceTonePhase)]) * 0.7;
        }
        a.tone[i] = tone * headroom;
    }

    for (int i = 0; i < n; ++i)
    {
        // The caller's buffers are overwritten: they hold the scaled groups from here on, and the
        // delayed sums too once the delay lines have run.
        lowL[i] = lowL[i] * lowerVolume * headroom;
        lowR[i] = lowR[i] * lowerVolume * headroom;
        upL[i] = upperVolume * upL[i] * headroom;
        upR[i] = upperVolume * upR[i] * headroom;
    }

    double* mixL = a.mixed[0];
    double* mixR = a.mixed[1];

    if (effectsBypassed)
    {
        // The bypass sums the groups in double precision and calls neither delay lines nor
        // reverbs, so their state stands still meanwhile.
        for (int i = 0; i < n; ++i)
        {
            mixL[i] = lowL[i] + a.tone[i] + upL[i];
            mixR[i] = lowR[i] + a.tone[i] + upR[i];
        }
    }
    else
    {
        // The delay lines add their wet signals into the group sums in place, which become the slots.
        if (runsFirstUnit (delaySplit))
            ModDelayLine::processPairBlock (delayLines[0], delayLines[1], lowL, lowR, lowL, lowR, n);
        if (runsSecondUnit (delaySplit))
            ModDelayLine::processPairBlock (delayLines[2], delayLines[3], upL, upR, upL, upR, n);

        // Taken after the delays, so the reverbs receive the echoes as well as the dry sound.
        const double* slots[4] = {lowL, lowR, upL, upR};
        for (std::size_t k = 0; k < 4; ++k)
            for (int i = 0; i < n; ++i)
                a.slotsSingle[k][i] = static_cast<float> (slots[k][i]);

        const auto settings = blockReverbSettings();
        const float* f1 = a.slotsSingle[0];
        const float* f2 = a.slotsSingle[1];
        const float* f3 = a.slotsSingle[2];
        const float* f4 = a.slotsSingle[3];

        // A unit that does not run gives no wet signal.
        const auto runOrSilence = [&] (bool runs, MatrixReverb& reverb, const float* left, const float* right,
                                       float* wetLeft, float* wetRight)
        {
            if (runs)
            {
                reverb.processBlock (left, right, wetLeft, wetRight, n, settings);
                return;
            }
            // The wet arrays still hold an earlier block's output, which the sum below would
            // otherwise add again.
            std::fill (wetLeft, wetLeft + n, 0.0f);
            std::fill (wetRight, wetRight + n, 0.0f);
        };
        runOrSilence (runsFirstUnit (reverbSplit), reverbA, f1, f2, a.wet[0], a.wet[1]);
        runOrSilence (runsSecondUnit (reverbSplit), reverbB, f3, f4, a.wet[2], a.wet[3]);

        const float m = reverbSettings.mix;
        for (int i = 0; i < n; ++i)
        {
            // The mix scales only the wet part, and the dry part stays at full level: dry 1.0 and
            // wet 0.5 at mix 0.3 give 1.15. The tone joins here, after the effects, so it gets
            // neither delay nor reverb.
            mixL[i] = static_cast<double> (a.wet[0][i] * m) + (static_cast<double> (f1[i]) + a.tone[i]) +
                      static_cast<double> (f3[i]) + static_cast<double> (a.wet[2][i] * m);
            mixR[i] = static_cast<double> (a.wet[1][i] * m) + (static_cast<double> (f2[i]) + a.tone[i]) +
                      static_cast<double> (f4[i]) + static_cast<double> (a.wet[3][i] * m);
        }
    }

    // DC-blocking state-variable high-pass per channel: a recursion, so sample by sample; the two
    // channels' recursions run side by side, each filling the other's wait.
    const auto g = static_cast<float> (hpFrequency / sampleRate);
    {
        float hpLowLeft = hpLow[0], hpBandLeft = hpBand[0];
        float hpLowRight = hpLow[1], hpBandRight = hpBand[1];
        for (int i = 0; i < n; ++i)
        {
            // The order matters: low takes the band of the previous sample, high takes the new
            // low, and band takes the new high. From rest, an input of 1 gives high = 1 and band =
            // g; the next sample gives low = g * g and high = 1 - g * g - hpDamping * g. Under a
            // constant input low creeps up to that input and high falls to 0.
            hpLowLeft += g * hpBandLeft;
            hpLowRight += g * hpBandRight;
            const float highLeft = static_cast<float> (mixL[i]) - hpLowLeft - hpDamping * hpBandLeft;
            const float highRight = static_cast<float> (mixR[i]) - hpLowRight - hpDamping * hpBandRight;
            hpBandLeft = g * highLeft + hpBandLeft;
            hpBandRight = g * highRight + hpBandRight;
            mixL[i] = highLeft;
            mixR[i] = highRight;
        }
        // The next block carries on from these values; without them the filter would jump at each
        // block boundary.
        hpLow[0] = hpLowLeft;
        hpBand[0] = hpBandLeft;
        hpLow[1] = hpLowRight;
        hpBand[1] = hpBandRight;
    }

    // Runs in place after the high-pass, so a constant offset does not push the signal to one side
    // of the saturation curve.
    OversampledSaturator::processStereoBlock (saturatorLeft, saturatorRight, mixL, mixR, n);

    if (out1 != nullptr)
    {
        // The stereo result is added to what the buffers already hold, so their content must be
        // valid before the call.
        for (int i = 0; i < n; ++i)
        {
            out0[i] += static_cast<float> (mixL[i]);
            out1[i] += static_cast<float> (mixR[i]);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            out0[i] = static_cast<float> (mixL[i] + 0.5 * mixR[i]);
    }
}
