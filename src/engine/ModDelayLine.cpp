#include "engine/ModDelayLine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <emmintrin.h>

ModDelayLine::ModDelayLine (double maximumDelay, double minimumDelay)
    : maximumDelaySeconds (std::max (0.0, maximumDelay)), minimumDelaySeconds (std::max (0.0, minimumDelay))
{
    // The table is built in single precision and spans 2047 steps per cycle, so its last entry
    // repeats the first.
    constexpr float twoPi = 6.28318530717958647692f;
    for (int k = 0; k < modTableSize; ++k)
        modSine[k] = static_cast<double> (std::sin (twoPi * static_cast<float> (k) / 2047.0f));

    // Sized for a default rate so the line is safe to run before its owner prepares it.
    resizeFor (defaultSampleRate);
    minDelay = std::clamp (minimumDelaySeconds * sampleRate, static_cast<double> (shortestDelaySamples),
                           static_cast<double> (maximumDelaySamples));
    setModRate (modRate);
}

bool ModDelayLine::resizeFor (double rate)
{
    maximumDelaySamples =
        std::max (shortestDelaySamples, static_cast<int> (std::ceil (maximumDelaySeconds * rate)) + 1);
    const int requiredSize =
        maximumDelaySamples + static_cast<int> (std::ceil (modulationMarginSeconds * rate)) + shortestDelaySamples + 1;

    if (requiredSize == bufferSize)
        return false;

    // Swapping in a fresh vector releases the old ring when the rate drops.
    std::vector<double> (static_cast<std::size_t> (requiredSize), 0.0).swap (buffer);
    bufferSize = requiredSize;
    writeIndex = 0;
    readPosition = 0.0;
    writeState = 0.0;
    highPassX1 = 0.0;
    highPassY1 = 0.0;
    lastOutput = 0.0;
    steadySteps = 0;
    return true;
}

void ModDelayLine::setSampleRate (double rate)
{
    if (!(rate > 0.0) || !std::isfinite (rate))
        return;

    const bool resized = resizeFor (rate);
    sampleRate = rate;
    minDelay = std::clamp (minimumDelaySeconds * rate, static_cast<double> (shortestDelaySamples),
                           static_cast<double> (maximumDelaySamples));

    // A fresh ring has no read position to glide from.
    const bool jumpWasOn = jumpOnDelayChange;
    if (resized)
        jumpOnDelayChange = true;
    setDelayWithGlide (static_cast<int> (std::min (delay, static_cast<double> (maximumDelaySamples))));
    jumpOnDelayChange = jumpWasOn;

    setModRate (modRate);
}

double ModDelayLine::wrapIndex (double position) const noexcept
{
    while (position < 0.0)
        position += bufferSize;
    return position;
}

// Audio thread.
double ModDelayLine::processSample (double input, double& output) noexcept
{
    steadySteps = 0;

    if (readPosition >= bufferSize)
        readPosition -= bufferSize;
    else if (readPosition < 0.0)
        readPosition += bufferSize;
    if (writeIndex >= bufferSize)
        writeIndex -= bufferSize;

    // The wobble and a glide move the read position freely; hold it where the cubic read finds
    // only written samples, never the slot about to be overwritten or the far end of the ring.
    double lag = writeIndex - readPosition;
    if (lag < 0.0)
        lag += bufferSize;
    if (lag < shortestDelaySamples)
        readPosition = wrapIndex (static_cast<double> (writeIndex - shortestDelaySamples));
    else if (lag > bufferSize - 1)
        readPosition = wrapIndex (static_cast<double> (writeIndex - (bufferSize - 1)));

    const int index = static_cast<int> (readPosition);
    const double fraction = readPosition - index;
    const int before = index > 0 ? index - 1 : bufferSize - 1;
    const int after = index + 1 < bufferSize ? index + 1 : index + 1 - bufferSize;
    const int afterNext = index + 2 < bufferSize ? index + 2 : index + 2 - bufferSize;

    const double yBefore = buffer[static_cast<std::size_t> (before)];
    const double y0 = buffer[static_cast<std::size_t> (index)];
    const double y1 = buffer[static_cast<std::size_t> (after)];
    const double y2 = buffer[static_cast<std::size_t> (afterNext)];
    const double a = y2 - y1 - yBefore + y0;
    const double sample = ((a * fraction + (yBefore - y0 - a)) * fraction + (y1 - yBefore)) * fraction + y0;

    if (modulationEnabled)
    {
        if (modPhase >= modTableSize)
            modPhase -= modTableSize;
        const double wobble = (modRate / 70.0 + modDepthOffset) * modDepth * modSine[static_cast<int> (modPhase)];
        modPhase += modIncrement;
        readPosition = readPosition + readIncrement + wobble;
    }
    else
    {
        readPosition += readIncrement;
    }

    lastOutput = sample;

    if (glideCounter >= glideLength)
        readIncrement = 1.0;
    else
        glideCounter += 1.0f;

    // The fed-back signal is subtracted, so successive echoes alternate in polarity.
    const double damped =
        (input - sample * feedback - *crossSource * crossFeedback) * oneMinusDamping + damping * writeState;
    writeState = damped;

    double written = damped;
    if (highPassEnabled)
    {
        // At a coefficient of 1 the filter is an identity whose state only gathers rounding
        // residue (or an offset left by an earlier setting), so it is bypassed there.
        if (highPassA1 < 1.0)
            written = highPassB0 * (damped - highPassX1) + highPassA1 * highPassY1;
        highPassX1 = damped;
        if (std::abs (written) < silenceThreshold)
            written = 0.0;
        highPassY1 = written;
    }
    else if (std::abs (written) < silenceThreshold)
    {
        written = 0.0;
    }

    buffer[static_cast<std::size_t> (writeIndex)] = written;
    ++writeIndex;

    output = output + wet * sample;
    return output;
}

// Audio thread.
void ModDelayLine::clear() noexcept
{
    steadySteps = 0;
    std::fill (buffer.begin(), buffer.end(), 0.0);
    modPhase = 0.0;
    // A cleared line must not replay the filters' memory of what it held.
    writeState = 0.0;
    highPassX1 = 0.0;
    highPassY1 = 0.0;
    lastOutput = 0.0;
}

// Audio thread.
void ModDelayLine::setDelay (double samples) noexcept
{
    if (!(samples >= 0.0))
        samples = 0.0;
    samples = std::min (samples, static_cast<double> (maximumDelaySamples));

    const double whole = std::floor (samples);
    const int wholeDelay = std::clamp (static_cast<int> (whole), shortestDelaySamples, maximumDelaySamples);
    readPosition = wrapIndex (static_cast<double> (writeIndex - wholeDelay));
    readIncrement = 1.0;
    glideCounter = 0.0f;
    delay = samples - whole + wholeDelay;
}

// Audio thread.
void ModDelayLine::setDelayWithGlide (int samples) noexcept
{
    if (minDelay >= samples)
        samples = static_cast<int> (minDelay);
    samples = std::min (samples, maximumDelaySamples);

    const double target = wrapIndex (static_cast<double> (writeIndex - samples));

    bool jump = jumpOnDelayChange;
    if (!jump)
    {
        const double writeEnd = readPosition > writeIndex ? writeIndex + static_cast<double> (bufferSize)
                                                          : static_cast<double> (writeIndex);
        const double error = writeEnd - readPosition - samples;
        const double ratio = std::pow (2.0, error / glideLength);
        // Running the read position at this ratio for glideLength samples covers about 0.69 of the
        // change; the last bit is left rather than overshot.
        if (ratio > 2.0 || error >= glideLength || ratio < 0.5 || error <= -glideLength)
            jump = true;
        else
            readIncrement = ratio;
    }

    if (jump)
    {
        readPosition = target;
        readIncrement = 1.0;
    }

    delay = samples;
    glideCounter = 0.0f;
}

// Audio thread.
void ModDelayLine::setFeedback (double amount) noexcept
{
    steadySteps = 0;
    const double clamped = amount > 0.0 ? std::min (amount, 0.97) : 0.0;
    if (crossMode)
    {
        crossFeedback = clamped;
        feedback = 0.0;
    }
    else
    {
        feedback = clamped;
        crossFeedback = 0.0;
    }
}

// Audio thread.
void ModDelayLine::setCrossSource (const double* source) noexcept
{
    steadySteps = 0;
    crossSource = source != nullptr ? source : &lastOutput;
}

// Audio thread.
void ModDelayLine::setDamping (double coefficient) noexcept
{
    steadySteps = 0;
    if (std::isnan (coefficient))
        coefficient = dampingMin;
    damping = std::clamp (coefficient, static_cast<double> (dampingMin), static_cast<double> (dampingMax));
    oneMinusDamping = 1.0 - damping;
}

// Audio thread.
void ModDelayLine::setModRate (double rateHz) noexcept
{
    modRate = rateHz > 0.0 ? std::min (rateHz, 1000.0) : 0.0;
    // Kept under half the table so one wrap per sample suffices even at low sample rates.
    modIncrement = std::min (modTableSize / sampleRate * (modRate + modRateOffset), modTableSize * 0.5);
}

// Audio thread.
void ModDelayLine::enableFeedbackHighPass() noexcept
{
    steadySteps = 0;
    highPassEnabled = true;
    highPassB0 = 1.0;
    highPassA1 = 1.0;
}

// Audio thread.
void ModDelayLine::setFeedbackHighPass (double amount) noexcept
{
    steadySteps = 0;
    const double clamped = amount > 0.0 ? std::min (amount, 1.0) : 0.0;
    const double pole = static_cast<float> (1.0 - clamped * clamped * clamped);
    highPassB0 = (pole + 1.0) * 0.5;
    highPassA1 = pole;
}

//==============================================================================
// The pair block path: the two lines in the two lanes of one register, every value computed with the
// operations and in the order of processSample, so the samples are the same, bit for bit. Only the ring
// reads and writes go lane by lane, each to its own line's ring.
namespace
{
__m128d pairOf (double first, double second) noexcept
{
    return _mm_set_pd (second, first);
}

__m128d select (__m128d mask, __m128d whenSet, __m128d otherwise) noexcept
{
    return _mm_or_pd (_mm_and_pd (mask, whenSet), _mm_andnot_pd (mask, otherwise));
}

__m128d maskOf (bool first, bool second) noexcept
{
    return _mm_castsi128_pd (_mm_set_epi64x (second ? -1 : 0, first ? -1 : 0));
}

// Adds size to the lanes that are negative.
__m128d wrapNegative (__m128d position, __m128d size) noexcept
{
    return _mm_add_pd (position, _mm_and_pd (_mm_cmplt_pd (position, _mm_setzero_pd()), size));
}
} // namespace

struct ModDelayLine::PairKernel
{
    std::array<ModDelayLine*, 2> lines;
    __m128d size, sizeLessOne, shortest, modIncrement, wobbleScale, tableSize, glideLength;
    __m128d feedback, crossFeedback, oneMinusDamping, damping, wet;
    __m128d highPassEnabled, highPassActive, highPassB0, highPassA1;
    // Lanes whose cross feedback is their own output of this sample; the others take the partner's:
    // the second line's of the sample before (the first line runs first), the first line's of this one.
    __m128d crossFromSelf;

    __m128d readPosition, modPhase, readIncrement, glideCounter, writeState, highPassX1, highPassY1, lastOutput;
    int writeIndex[2];

    PairKernel (ModDelayLine& first, ModDelayLine& second) noexcept : lines{&first, &second}
    {
        const auto both = [&] (auto member) { return pairOf (first.*member, second.*member); };
        size = pairOf (first.bufferSize, second.bufferSize);
        sizeLessOne = _mm_sub_pd (size, _mm_set1_pd (1.0));
        shortest = _mm_set1_pd (shortestDelaySamples);
        modIncrement = both (&ModDelayLine::modIncrement);
        // Grouped as processSample groups it: ((rate / 70 + offset) x depth) x sine.
        const auto scale = [] (const ModDelayLine& l) { return (l.modRate / 70.0 + l.modDepthOffset) * l.modDepth; };
        wobbleScale = pairOf (scale (first), scale (second));
        tableSize = _mm_set1_pd (ModDelayLine::modTableSize);
        glideLength = pairOf (first.glideLength, second.glideLength);
        feedback = both (&ModDelayLine::feedback);
        crossFeedback = both (&ModDelayLine::crossFeedback);
        oneMinusDamping = both (&ModDelayLine::oneMinusDamping);
        damping = both (&ModDelayLine::damping);
        wet = both (&ModDelayLine::wet);
        highPassEnabled = maskOf (first.highPassEnabled, second.highPassEnabled);
        highPassActive = _mm_and_pd (highPassEnabled, maskOf (first.highPassA1 < 1.0, second.highPassA1 < 1.0));
        highPassB0 = both (&ModDelayLine::highPassB0);
        highPassA1 = both (&ModDelayLine::highPassA1);
        crossFromSelf = maskOf (first.crossSource == &first.lastOutput, second.crossSource == &second.lastOutput);

        readPosition = both (&ModDelayLine::readPosition);
        modPhase = both (&ModDelayLine::modPhase);
        readIncrement = both (&ModDelayLine::readIncrement);
        glideCounter = pairOf (first.glideCounter, second.glideCounter);
        writeState = both (&ModDelayLine::writeState);
        highPassX1 = both (&ModDelayLine::highPassX1);
        highPassY1 = both (&ModDelayLine::highPassY1);
        lastOutput = both (&ModDelayLine::lastOutput);
        writeIndex[0] = first.writeIndex;
        writeIndex[1] = second.writeIndex;
    }

    void store() const noexcept
    {
        alignas (16) double values[2];
        const auto put = [&] (__m128d pair, auto member)
        {
            _mm_store_pd (values, pair);
            lines[0]->*member = values[0];
            lines[1]->*member = values[1];
        };
        put (readPosition, &ModDelayLine::readPosition);
        put (modPhase, &ModDelayLine::modPhase);
        put (readIncrement, &ModDelayLine::readIncrement);
        put (writeState, &ModDelayLine::writeState);
        put (highPassX1, &ModDelayLine::highPassX1);
        put (highPassY1, &ModDelayLine::highPassY1);
        put (lastOutput, &ModDelayLine::lastOutput);
        _mm_store_pd (values, glideCounter);
        lines[0]->glideCounter = static_cast<float> (values[0]);
        lines[1]->glideCounter = static_cast<float> (values[1]);
        lines[0]->writeIndex = writeIndex[0];
        lines[1]->writeIndex = writeIndex[1];
    }

    // One sample of both lines. Reading: the rings are read and written; otherwise (a steady pair) the
    // read positions move on and each line repeats its last output. Watching: reports whether either
    // line wrote, or damped, something other than the step before.
    template <bool modulated, bool reading, bool watching>
    __m128d step (__m128d input, bool& changed) noexcept
    {
        const __m128d zero = _mm_setzero_pd();
        // The wraps and the read guard are rare: tested together and taken as branches, so that they
        // stay off the chain of dependent operations from one sample's read position to the next.
        if (_mm_movemask_pd (_mm_or_pd (_mm_cmpge_pd (readPosition, size), _mm_cmplt_pd (readPosition, zero))) != 0)
            readPosition = select (_mm_cmpge_pd (readPosition, size), _mm_sub_pd (readPosition, size),
                                   wrapNegative (readPosition, size));
        for (int lane = 0; lane < 2; ++lane)
            if (writeIndex[lane] >= lines[static_cast<std::size_t> (lane)]->bufferSize)
                writeIndex[lane] -= lines[static_cast<std::size_t> (lane)]->bufferSize;
        const __m128d written = pairOf (writeIndex[0], writeIndex[1]);

        // Hold the read position where the cubic read finds only written samples.
        const __m128d rawLag = _mm_sub_pd (written, readPosition);
        if (_mm_movemask_pd (_mm_or_pd (_mm_cmplt_pd (rawLag, shortest), _mm_cmpgt_pd (rawLag, sizeLessOne))) != 0)
        {
            const __m128d lag = wrapNegative (rawLag, size);
            const __m128d nearest = wrapNegative (_mm_sub_pd (written, shortest), size);
            const __m128d farthest = wrapNegative (_mm_sub_pd (written, sizeLessOne), size);
            readPosition = select (_mm_cmplt_pd (lag, shortest), nearest,
                                   select (_mm_cmpgt_pd (lag, sizeLessOne), farthest, readPosition));
        }

        __m128d sample = lastOutput;
        if constexpr (reading)
        {
            alignas (16) std::int32_t index[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (index), _mm_cvttpd_epi32 (readPosition));
            const __m128d fraction = _mm_sub_pd (readPosition, _mm_cvtepi32_pd (_mm_load_si128 (reinterpret_cast<__m128i*> (index))));
            // Each lane's four neighbours, loaded straight into their lanes.
            const double* tap[2][4];
            for (int lane = 0; lane < 2; ++lane)
            {
                const ModDelayLine& line = *lines[static_cast<std::size_t> (lane)];
                const int i = index[lane];
                const int ringSize = line.bufferSize;
                const double* ring = line.buffer.data();
                tap[lane][0] = ring + (i > 0 ? i - 1 : ringSize - 1);
                tap[lane][1] = ring + i;
                tap[lane][2] = ring + (i + 1 < ringSize ? i + 1 : i + 1 - ringSize);
                tap[lane][3] = ring + (i + 2 < ringSize ? i + 2 : i + 2 - ringSize);
            }
            const auto gather = [&tap] (int k) { return _mm_loadh_pd (_mm_load_sd (tap[0][k]), tap[1][k]); };
            const __m128d yBefore = gather (0);
            const __m128d y0 = gather (1);
            const __m128d y1 = gather (2);
            const __m128d y2 = gather (3);
            const __m128d a = _mm_add_pd (_mm_sub_pd (_mm_sub_pd (y2, y1), yBefore), y0);
            __m128d s = _mm_add_pd (_mm_mul_pd (a, fraction), _mm_sub_pd (_mm_sub_pd (yBefore, y0), a));
            s = _mm_add_pd (_mm_mul_pd (s, fraction), _mm_sub_pd (y1, yBefore));
            sample = _mm_add_pd (_mm_mul_pd (s, fraction), y0);
        }

        if constexpr (modulated)
        {
            const __m128d pastEnd = _mm_cmpge_pd (modPhase, tableSize);
            if (_mm_movemask_pd (pastEnd) != 0)
                modPhase = select (pastEnd, _mm_sub_pd (modPhase, tableSize), modPhase);
            alignas (16) std::int32_t entry[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (entry), _mm_cvttpd_epi32 (modPhase));
            const __m128d sine = pairOf (lines[0]->modSine[entry[0]], lines[1]->modSine[entry[1]]);
            const __m128d wobble = _mm_mul_pd (wobbleScale, sine);
            modPhase = _mm_add_pd (modPhase, modIncrement);
            readPosition = _mm_add_pd (_mm_add_pd (readPosition, readIncrement), wobble);
        }
        else
        {
            readPosition = _mm_add_pd (readPosition, readIncrement);
        }

        const __m128d previousOutput = lastOutput;
        lastOutput = sample;

        const __m128d glideDone = _mm_cmpge_pd (glideCounter, glideLength);
        if (_mm_movemask_pd (glideDone) == 3)
        {
            readIncrement = _mm_set1_pd (1.0);
        }
        else
        {
            readIncrement = select (glideDone, _mm_set1_pd (1.0), readIncrement);
            glideCounter = select (glideDone, glideCounter, _mm_add_pd (glideCounter, _mm_set1_pd (1.0)));
        }

        if constexpr (reading)
        {
            const __m128d cross = select (crossFromSelf, sample, _mm_shuffle_pd (previousOutput, sample, 1));
            const __m128d damped =
                _mm_add_pd (_mm_mul_pd (_mm_sub_pd (_mm_sub_pd (input, _mm_mul_pd (sample, feedback)),
                                                    _mm_mul_pd (cross, crossFeedback)),
                                        oneMinusDamping),
                            _mm_mul_pd (damping, writeState));
            __m128d value = select (
                highPassActive,
                _mm_add_pd (_mm_mul_pd (highPassB0, _mm_sub_pd (damped, highPassX1)), _mm_mul_pd (highPassA1, highPassY1)),
                damped);
            const __m128d tiny =
                _mm_cmplt_pd (_mm_andnot_pd (_mm_set1_pd (-0.0), value), _mm_set1_pd (silenceThreshold));
            if (_mm_movemask_pd (tiny) != 0)
                value = _mm_andnot_pd (tiny, value);

            if constexpr (watching)
            {
                const double* previousWritten[2];
                for (int lane = 0; lane < 2; ++lane)
                {
                    const ModDelayLine& line = *lines[static_cast<std::size_t> (lane)];
                    const int before = writeIndex[lane] > 0 ? writeIndex[lane] - 1 : line.bufferSize - 1;
                    previousWritten[lane] = line.buffer.data() + before;
                }
                const __m128d same = _mm_and_pd (_mm_cmpeq_pd (value, _mm_loadh_pd (_mm_load_sd (previousWritten[0]), previousWritten[1])),
                                                 _mm_cmpeq_pd (damped, writeState));
                changed = changed || _mm_movemask_pd (same) != 3;
            }

            highPassX1 = select (highPassEnabled, damped, highPassX1);
            highPassY1 = select (highPassEnabled, value, highPassY1);
            writeState = damped;

            alignas (16) double values[2];
            _mm_store_pd (values, value);
            for (int lane = 0; lane < 2; ++lane)
                lines[static_cast<std::size_t> (lane)]->buffer[static_cast<std::size_t> (writeIndex[lane])] = values[lane];
        }
        ++writeIndex[0];
        ++writeIndex[1];

        return _mm_mul_pd (wet, sample);
    }

    template <bool modulated, bool reading, bool watching>
    bool run (const double* firstInput, const double* secondInput, double* firstOutput, double* secondOutput,
              int numSamples) noexcept
    {
        // The loop runs on a local copy: the rings' stores could otherwise alias the members and keep
        // every state value in memory.
        PairKernel work = *this;
        bool changed = false;
        for (int n = 0; n < numSamples; ++n)
        {
            const __m128d wetSample =
                work.step<modulated, reading, watching> (pairOf (firstInput[n], secondInput[n]), changed);
            // Each output gains the wet sample as processSample adds it.
            const __m128d sum = _mm_add_pd (pairOf (firstOutput[n], secondOutput[n]), wetSample);
            _mm_storel_pd (firstOutput + n, sum);
            _mm_storeh_pd (secondOutput + n, sum);
        }
        *this = work;
        return changed;
    }
};

// Audio thread.
void ModDelayLine::processPairBlock (ModDelayLine& first, ModDelayLine& second, const double* firstInput,
                                     const double* secondInput, double* firstOutput, double* secondOutput,
                                     int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto takesFeedbackFromPair = [&] (const ModDelayLine& line)
    { return line.crossSource == &first.lastOutput || line.crossSource == &second.lastOutput; };
    if (&first == &second || first.modulationEnabled != second.modulationEnabled || !takesFeedbackFromPair (first) ||
        !takesFeedbackFromPair (second))
    {
        for (int n = 0; n < numSamples; ++n)
        {
            first.processSample (firstInput[n], firstOutput[n]);
            second.processSample (secondInput[n], secondOutput[n]);
        }
        return;
    }

    // The watch runs only while each input holds the value it had before the block.
    const auto holds = [numSamples] (const double* input, double value)
    { return std::all_of (input, input + numSamples, [value] (double x) { return x == value; }); };
    const bool held = holds (firstInput, first.steadyInput) && holds (secondInput, second.steadyInput);
    const bool steady = held && first.isSteady() && second.isSteady();

    PairKernel kernel (first, second);
    bool changed = false;
    if (first.modulationEnabled)
    {
        if (steady)
            kernel.run<true, false, false> (firstInput, secondInput, firstOutput, secondOutput, numSamples);
        else if (held)
            changed = kernel.run<true, true, true> (firstInput, secondInput, firstOutput, secondOutput, numSamples);
        else
            kernel.run<true, true, false> (firstInput, secondInput, firstOutput, secondOutput, numSamples);
    }
    else
    {
        if (steady)
            kernel.run<false, false, false> (firstInput, secondInput, firstOutput, secondOutput, numSamples);
        else if (held)
            changed = kernel.run<false, true, true> (firstInput, secondInput, firstOutput, secondOutput, numSamples);
        else
            kernel.run<false, true, false> (firstInput, secondInput, firstOutput, secondOutput, numSamples);
    }
    kernel.store();

    for (auto* line : {&first, &second})
        line->steadySteps = held && !changed ? line->steadySteps + numSamples : 0;
    first.steadyInput = firstInput[numSamples - 1];
    second.steadyInput = secondInput[numSamples - 1];
}
