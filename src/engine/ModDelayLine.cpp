#include "engine/ModDelayLine.h"

#include "engine/MemoryPrefetch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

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

// Audio thread. The cubic read takes one sample behind its position and two ahead; the wobble moves the
// position by a fraction of a sample per step at most.
void ModDelayLine::prefetchBlock (int numSamples) const noexcept
{
    // A steady line's block reads and writes nothing.
    if (numSamples <= 0 || isSteady() || !(readPosition >= 0.0 && readPosition < bufferSize))
        return;
    const double span = std::ceil (numSamples * std::clamp (readIncrement, 1.0, 2.0));
    vorda::prefetchRing (buffer.data(), bufferSize, static_cast<int> (readPosition) - 1, static_cast<int> (span) + 4);
    vorda::prefetchRing (buffer.data(), bufferSize, writeIndex, numSamples);
}

// Audio thread. processSample with what cannot happen on such a line left out and the state in locals.
void ModDelayLine::processScaledBlock (const double* input, float gain, double* sum, int numSamples) noexcept
{
    const auto size = static_cast<double> (bufferSize);
    double lag = writeIndex - readPosition;
    if (lag < 0.0)
        lag += size;
    const bool lean = !modulationEnabled && !highPassEnabled && feedback == 0.0 && crossFeedback == 0.0 &&
                      readIncrement == 1.0 && readPosition >= 0.0 && readPosition < size && writeIndex >= 0 &&
                      writeIndex <= bufferSize && lag >= shortestDelaySamples && lag <= size - 1.0;

    if (!lean)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            double output = 0.0;
            processSample (gain * input[i], output);
            if (sum != nullptr)
                sum[i] += output;
        }
        return;
    }

    // The read position keeps its distance behind the write position, so the lag checks never act.
    // Without feedback the fed-back terms are zero, so what is written does not wait for what is read
    // (the two differ from processSample's at most in the sign of a zero).
    steadySteps = 0;
    const double* ring = buffer.data();
    double* writable = buffer.data();
    double position = readPosition;
    int write = writeIndex;
    double state = writeState;
    double last = lastOutput;
    const double keep = oneMinusDamping, damp = damping, wetGain = wet;
    const bool undamped = damp == 0.0;

    // The write side: damping (when on) and the floor that turns tails into exact silence.
    const auto writeOne = [&] (double in)
    {
        const double damped = undamped ? gain * in * keep : gain * in * keep + damp * state;
        state = damped;
        writable[write] = std::abs (damped) < silenceThreshold ? 0.0 : damped;
        ++write;
    };

    if (position == std::floor (position))
    {
        // A whole-sample delay: the cubic read gives the sample at the read position itself, and both
        // positions run through the ring in stretches without a wrap.
        int read = static_cast<int> (position);
        for (int i = 0; i < numSamples;)
        {
            if (read >= bufferSize)
                read -= bufferSize;
            if (write >= bufferSize)
                write -= bufferSize;
            const int run = std::min ({numSamples - i, bufferSize - read, bufferSize - write});
            for (int k = 0; k < run; ++k, ++i)
            {
                const double sample = ring[read + k];
                writeOne (input[i]);
                if (sum != nullptr)
                    sum[i] += 0.0 + wetGain * sample;
                last = sample;
            }
            read += run;
        }
        position = static_cast<double> (read);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (position >= size)
                position -= size;
            if (write >= bufferSize)
                write -= bufferSize;

            const int index = static_cast<int> (position);
            const double fraction = position - index;
            const int before = index > 0 ? index - 1 : bufferSize - 1;
            const int after = index + 1 < bufferSize ? index + 1 : index + 1 - bufferSize;
            const int afterNext = index + 2 < bufferSize ? index + 2 : index + 2 - bufferSize;
            const double yBefore = ring[before];
            const double y0 = ring[index];
            const double y1 = ring[after];
            const double y2 = ring[afterNext];
            const double a = y2 - y1 - yBefore + y0;
            const double sample = ((a * fraction + (yBefore - y0 - a)) * fraction + (y1 - yBefore)) * fraction + y0;
            position += 1.0;
            last = sample;
            writeOne (input[i]);
            if (sum != nullptr)
                sum[i] += 0.0 + wetGain * sample;
        }
    }

    for (int i = 0; i < numSamples && glideCounter < glideLength; ++i)
        glideCounter += 1.0f;
    readPosition = position;
    writeIndex = write;
    writeState = state;
    lastOutput = last;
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
// The pair block path works a chunk of samples at a time, each line in three passes: the read positions
// step by step (the same branches and sums as processSample), then the cubic reads, two steps per
// register, then the writes step by step. The chunk is short enough that no read reaches a sample the
// chunk writes, so the reads may all come first; the partner's feedback needs only the partner's reads.
// Every value is computed with the operations and in the order of processSample, so the samples are the
// same, bit for bit.
namespace
{
constexpr int longestChunk = 128;
constexpr int shortestWorthwhileChunk = 16;
} // namespace

struct ModDelayLine::ChunkLine
{
    ModDelayLine& line;
    const double* ring;
    double* writableRing;
    const int size;
    double readPosition, modPhase, readIncrement, writeState, highPassX1, highPassY1;
    float glideCounter;
    int writeIndex;
    const double wobbleScale;

    // Per step of the chunk: where the read starts and which slot the write takes; the reads, with
    // reads[0] the output before the chunk and reads[n + 1] that of step n.
    alignas (16) double positions[longestChunk + 2];
    int writeSlots[longestChunk + 1];
    alignas (16) double reads[longestChunk + 2];

    explicit ChunkLine (ModDelayLine& l) noexcept
        : line (l), ring (l.buffer.data()), writableRing (l.buffer.data()), size (l.bufferSize),
          readPosition (l.readPosition), modPhase (l.modPhase), readIncrement (l.readIncrement),
          writeState (l.writeState), highPassX1 (l.highPassX1), highPassY1 (l.highPassY1),
          glideCounter (l.glideCounter), writeIndex (l.writeIndex),
          // Grouped as processSample groups it: ((rate / 70 + offset) x depth) x sine.
          wobbleScale ((l.modRate / 70.0 + l.modDepthOffset) * l.modDepth)
    {
        reads[0] = l.lastOutput;
    }

    void store() noexcept
    {
        line.readPosition = readPosition;
        line.modPhase = modPhase;
        line.readIncrement = readIncrement;
        line.writeState = writeState;
        line.highPassX1 = highPassX1;
        line.highPassY1 = highPassY1;
        line.glideCounter = glideCounter;
        line.writeIndex = writeIndex;
    }

    // The first part of processSample: the wraps and the read guard. Doing it twice changes nothing.
    static void guardReadPosition (double& position, int& write, int ringSize) noexcept
    {
        if (position >= ringSize)
            position -= ringSize;
        else if (position < 0.0)
            position += ringSize;
        if (write >= ringSize)
            write -= ringSize;

        double lag = write - position;
        if (lag < 0.0)
            lag += ringSize;
        if (lag < shortestDelaySamples)
            position = wrapped (static_cast<double> (write - shortestDelaySamples), ringSize);
        else if (lag > ringSize - 1)
            position = wrapped (static_cast<double> (write - (ringSize - 1)), ringSize);
    }

    static double wrapped (double position, int ringSize) noexcept
    {
        while (position < 0.0)
            position += ringSize;
        return position;
    }

    // How many steps from here read only samples written before them: the read lags the write by at
    // least three samples, and each step can shorten the lag by the read increment (at most 2 in a
    // glide) less one plus the largest wobble.
    int stepsReadingOnlyOlderSamples() noexcept
    {
        guardReadPosition (readPosition, writeIndex, size);
        double lag = writeIndex - readPosition;
        if (lag < 0.0)
            lag += size;
        const double shorteningPerStep = std::max (readIncrement, 1.0) + std::abs (wobbleScale);
        const double steps = (lag - shortestDelaySamples - 1.0) / shorteningPerStep;
        return steps >= longestChunk ? longestChunk : std::max (1, static_cast<int> (steps));
    }

    // Whether `length` steps from here (read position just guarded) can leave out the wraps and the
    // read guard: neither ring index reaches the ring's end and the lag stays clear of both guard limits,
    // however the glide and the wobble move the read position.
    bool guardsCannotActWithin (int length) const noexcept
    {
        const double wobble = std::abs (wobbleScale);
        const double fastest = std::max (readIncrement, 1.0) + wobble;
        const double slowest = std::min (readIncrement, 1.0) - wobble;
        double lag = writeIndex - readPosition;
        if (lag < 0.0)
            lag += size;
        return writeIndex + length < size && readPosition + length * fastest < size - 1.0 &&
               readPosition + length * std::min (slowest, 0.0) >= 1.0 &&
               lag - length * (fastest - 1.0) >= shortestDelaySamples + 1.0 &&
               lag + length * std::max (1.0 - slowest, 0.0) <= size - 2.0;
    }

    // The read positions of `length` steps, moving on as processSample moves them (on locals, which the
    // stores to the step arrays cannot be taken to alias). Unguarded: see guardsCannotActWithin.
    template <bool modulated, bool guarded> void stepReadPositions (int length) noexcept
    {
        double position = readPosition, phase = modPhase, increment = readIncrement;
        float glide = glideCounter;
        int write = writeIndex;
        const double phaseStep = line.modIncrement;
        const float glideLength = line.glideLength;
        const double* const sine = line.modSine;
        const int ringSize = size;

        for (int n = 0; n < length; ++n)
        {
            if constexpr (guarded)
                guardReadPosition (position, write, ringSize);
            positions[n] = position;
            writeSlots[n] = write;

            if constexpr (modulated)
            {
                if (phase >= modTableSize)
                    phase -= modTableSize;
                const double wobble = wobbleScale * sine[static_cast<int> (phase)];
                phase += phaseStep;
                position = position + increment + wobble;
            }
            else
            {
                position += increment;
            }

            if (glide >= glideLength)
                increment = 1.0;
            else
                glide += 1.0f;
            ++write;
        }

        readPosition = position;
        modPhase = phase;
        readIncrement = increment;
        glideCounter = glide;
        writeIndex = write;
    }

    // The read positions of `length` steps, without the guards where they cannot act.
    void stepReadPositions (int length, bool modulated) noexcept
    {
        guardReadPosition (readPosition, writeIndex, size);
        if (guardsCannotActWithin (length))
            modulated ? stepReadPositions<true, false> (length) : stepReadPositions<false, false> (length);
        else
            modulated ? stepReadPositions<true, true> (length) : stepReadPositions<false, true> (length);
    }

    // The cubic reads, two steps per register: when the two steps' indices follow one another inside
    // the ring, plain loads fetch both steps' four neighbours.
    void readSteps (int length) noexcept
    {
        positions[length] = positions[length - 1];
        for (int n = 0; n < length; n += 2)
        {
            const __m128d position = _mm_load_pd (positions + n);
            const __m128i index = _mm_cvttpd_epi32 (position);
            const __m128d fraction = _mm_sub_pd (position, _mm_cvtepi32_pd (index));
            const int first = _mm_cvtsi128_si32 (index);
            const int second = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index, 1));

            __m128d yBefore, y0, y1, y2;
            if (second == first + 1 && first >= 1 && first + 3 < size)
            {
                yBefore = _mm_loadu_pd (ring + first - 1);
                y0 = _mm_loadu_pd (ring + first);
                y1 = _mm_loadu_pd (ring + first + 1);
                y2 = _mm_loadu_pd (ring + first + 2);
            }
            else
            {
                const auto at = [this] (int i) { return ring + (i < 0 ? i + size : (i >= size ? i - size : i)); };
                yBefore = _mm_loadh_pd (_mm_load_sd (at (first - 1)), at (second - 1));
                y0 = _mm_loadh_pd (_mm_load_sd (at (first)), at (second));
                y1 = _mm_loadh_pd (_mm_load_sd (at (first + 1)), at (second + 1));
                y2 = _mm_loadh_pd (_mm_load_sd (at (first + 2)), at (second + 2));
            }
            const __m128d a = _mm_add_pd (_mm_sub_pd (_mm_sub_pd (y2, y1), yBefore), y0);
            __m128d sum = _mm_add_pd (_mm_mul_pd (a, fraction), _mm_sub_pd (_mm_sub_pd (yBefore, y0), a));
            sum = _mm_add_pd (_mm_mul_pd (sum, fraction), _mm_sub_pd (y1, yBefore));
            _mm_storeu_pd (reads + n + 1, _mm_add_pd (_mm_mul_pd (sum, fraction), y0));
        }
    }

    // The write path's constants and state, as locals of the write loop.
    struct WriteState
    {
        double feedback, crossFeedback, oneMinusDamping, damping, wet, b0, a1;
        bool highPassEnabled, highPassActive;
        double state, x1, y1;
        double previousWritten;
        double* slots;
    };

    WriteState writeStateForChunk (bool watching) const noexcept
    {
        const ModDelayLine& l = line;
        double previous = 0.0;
        if (watching)
            previous = ring[writeSlots[0] > 0 ? writeSlots[0] - 1 : size - 1];
        return {l.feedback,   l.crossFeedback, l.oneMinusDamping, l.damping,          l.wet,
                l.highPassB0, l.highPassA1,    l.highPassEnabled, l.highPassA1 < 1.0, writeState,
                highPassX1,   highPassY1,      previous,          writableRing};
    }

    void keep (const WriteState& w) noexcept
    {
        writeState = w.state;
        highPassX1 = w.x1;
        highPassY1 = w.y1;
    }

    // One write of processSample. Flushing: values below the silence threshold are written as 0, as
    // processSample writes them; otherwise (the common case, with the test off the chain of dependent
    // operations) the caller checks afterwards that no value needed it. Returns the value written.
    template <bool flushing> static double write (WriteState& w, double input, double sample, double cross) noexcept
    {
        const double damped =
            (input - sample * w.feedback - cross * w.crossFeedback) * w.oneMinusDamping + w.damping * w.state;
        double written = damped;
        if (w.highPassEnabled)
        {
            if (w.highPassActive)
                written = w.b0 * (damped - w.x1) + w.a1 * w.y1;
            w.x1 = damped;
            if (flushing && std::abs (written) < silenceThreshold)
                written = 0.0;
            w.y1 = written;
        }
        else if (flushing && std::abs (written) < silenceThreshold)
        {
            written = 0.0;
        }
        w.state = damped;
        return written;
    }

    // Whether the flush would have changed this value.
    static bool needsFlush (double written) noexcept { return written != 0.0 && std::abs (written) < silenceThreshold; }

    // The writes of both lines for `length` steps, side by side so that their chains of dependent
    // operations overlap; cross arrays give what each line's cross feedback reads at each step.
    // Watching: reports whether a step wrote or damped something other than the step before.
    template <bool flushing, bool watching>
    static bool writeBoth (ChunkLine& a, ChunkLine& b, WriteState& wa, WriteState& wb, int length, const double* inputA,
                           const double* inputB, const double* crossA, const double* crossB, double* writtenA,
                           double* writtenB, bool& changed) noexcept
    {
        bool flushNeeded = false;
        for (int n = 0; n < length; ++n)
        {
            const double stateA = wa.state, stateB = wb.state;
            writtenA[n] = write<flushing> (wa, inputA[n], a.reads[n + 1], crossA[n]);
            writtenB[n] = write<flushing> (wb, inputB[n], b.reads[n + 1], crossB[n]);
            if constexpr (!flushing)
                flushNeeded = flushNeeded || needsFlush (writtenA[n]) || needsFlush (writtenB[n]);
            if constexpr (watching)
            {
                changed = changed || writtenA[n] != wa.previousWritten || wa.state != stateA ||
                          writtenB[n] != wb.previousWritten || wb.state != stateB;
                wa.previousWritten = writtenA[n];
                wb.previousWritten = writtenB[n];
            }
        }
        return flushNeeded;
    }

    template <bool watching>
    static bool writeChunk (ChunkLine& a, ChunkLine& b, int length, const double* inputA, const double* inputB,
                            const double* crossA, const double* crossB, double* outputA, double* outputB) noexcept
    {
        alignas (16) double writtenA[longestChunk], writtenB[longestChunk];
        WriteState wa = a.writeStateForChunk (watching), wb = b.writeStateForChunk (watching);
        const WriteState startA = wa, startB = wb;
        bool changed = false;
        if (writeBoth<false, watching> (a, b, wa, wb, length, inputA, inputB, crossA, crossB, writtenA, writtenB,
                                        changed))
        {
            // A value crossed the silence threshold: the chunk again, flushing as processSample does.
            wa = startA;
            wb = startB;
            changed = false;
            writeBoth<true, watching> (a, b, wa, wb, length, inputA, inputB, crossA, crossB, writtenA, writtenB,
                                       changed);
        }
        a.keep (wa);
        b.keep (wb);

        for (auto [line, written, output, w] : {std::tuple{&a, writtenA, outputA, &wa}, {&b, writtenB, outputB, &wb}})
        {
            for (int n = 0; n < length; ++n)
            {
                w->slots[line->writeSlots[n]] = written[n];
                output[n] = output[n] + w->wet * line->reads[n + 1];
            }
            line->line.lastOutput = line->reads[length];
        }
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
    const auto stepByStep = [&]
    {
        for (int n = 0; n < numSamples; ++n)
        {
            first.processSample (firstInput[n], firstOutput[n]);
            second.processSample (secondInput[n], secondOutput[n]);
        }
    };
    if (&first == &second || first.modulationEnabled != second.modulationEnabled || !takesFeedbackFromPair (first) ||
        !takesFeedbackFromPair (second))
    {
        stepByStep();
        return;
    }

    // The watch runs only while each input holds the value it had before the block.
    const auto holds = [numSamples] (const double* input, double value)
    { return std::all_of (input, input + numSamples, [value] (double x) { return x == value; }); };
    const bool held = holds (firstInput, first.steadyInput) && holds (secondInput, second.steadyInput);
    // Read now: an output array may be its input array.
    const double lastFirstInput = firstInput[numSamples - 1];
    const double lastSecondInput = secondInput[numSamples - 1];
    const bool steady = held && first.isSteady() && second.isSteady();
    const bool modulated = first.modulationEnabled;
    const bool firstFromSelf = first.crossSource == &first.lastOutput;
    const bool secondFromSelf = second.crossSource == &second.lastOutput;

    ChunkLine a (first), b (second);
    // Delays of a few samples (a voice module's near pan side) allow only chunks too short to gain
    // anything: such a block runs step by step.
    if (!steady &&
        std::min (a.stepsReadingOnlyOlderSamples(), b.stepsReadingOnlyOlderSamples()) < shortestWorthwhileChunk)
    {
        stepByStep();
        return;
    }
    bool changed = false;
    for (int start = 0; start < numSamples;)
    {
        const int remaining = numSamples - start;
        if (steady)
        {
            // Every slot of both rings holds what the lines write: only the read positions move on,
            // and each line repeats its last output.
            const int length = std::min (remaining, longestChunk);
            for (auto* line : {&a, &b})
                line->stepReadPositions (length, modulated);
            for (int n = 0; n < length; ++n)
            {
                firstOutput[start + n] = firstOutput[start + n] + first.wet * a.reads[0];
                secondOutput[start + n] = secondOutput[start + n] + second.wet * b.reads[0];
            }
            start += length;
            continue;
        }

        const int length = std::min ({remaining, a.stepsReadingOnlyOlderSamples(), b.stepsReadingOnlyOlderSamples()});
        for (auto* line : {&a, &b})
        {
            line->stepReadPositions (length, modulated);
            line->readSteps (length);
        }

        // The first line runs first in every sample: it hears the second's output of the sample
        // before, and the second hears the first's of the same sample.
        const double* firstCross = firstFromSelf ? a.reads + 1 : b.reads;
        const double* secondCross = secondFromSelf ? b.reads + 1 : a.reads + 1;
        if (held)
            changed = ChunkLine::writeChunk<true> (a, b, length, firstInput + start, secondInput + start, firstCross,
                                                   secondCross, firstOutput + start, secondOutput + start) ||
                      changed;
        else
            ChunkLine::writeChunk<false> (a, b, length, firstInput + start, secondInput + start, firstCross,
                                          secondCross, firstOutput + start, secondOutput + start);
        a.reads[0] = a.reads[length];
        b.reads[0] = b.reads[length];
        start += length;
    }
    a.store();
    b.store();

    for (auto* line : {&first, &second})
        line->steadySteps = held && !changed ? line->steadySteps + numSamples : 0;
    first.steadyInput = lastFirstInput;
    second.steadyInput = lastSecondInput;
}
