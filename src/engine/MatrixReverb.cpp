#include "engine/MatrixReverb.h"

#include "engine/MemoryPrefetch.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include <emmintrin.h>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;

// Base line lengths in seconds: primes in milliseconds, so the echoes of the eight lines rarely coincide.
constexpr std::array<float, MatrixReverb::lineCount> baseLineTimes{0.007f, 0.011f, 0.013f, 0.017f,
                                                                   0.019f, 0.023f, 0.029f, 0.031f};

constexpr float outputScale = 0.35f;

// Size 0..1 scales the line lengths from 1 to 10 times their base.
float lengthScaleFor (float size) noexcept
{
    return 1.0f + 9.0f * size;
}
constexpr float maximumFeedbackGain = 0.35f;
constexpr float channelOffsetSeconds = 0.0005f;

// Far below hearing (about -600 dB) yet far above the level where a one-pole's increment, state x
// coefficient, is flushed to zero: without snapping, a decaying state freezes there and the network
// circulates that constant for ever instead of falling silent.
constexpr float filterStateFloor = 1.0e-30f;

float snapToZero (float value) noexcept
{
    return std::abs (value) < filterStateFloor ? 0.0f : value;
}

// A buffer that cannot be had leaves the owner empty; an empty delay stores nothing and reads 0.
void assignZeroed (std::vector<float>& buffer, int size)
{
    try
    {
        buffer.assign (static_cast<std::size_t> (std::max (size, 0)), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        std::vector<float>().swap (buffer);
    }
}

// The 8 x 8 Hadamard matrix of signs in Sylvester order: row k, column j is +1 when k AND j has an even
// number of set bits.
constexpr std::array<std::array<float, MatrixReverb::lineCount>, MatrixReverb::lineCount> makeHadamard()
{
    std::array<std::array<float, MatrixReverb::lineCount>, MatrixReverb::lineCount> signs{};
    for (int k = 0; k < MatrixReverb::lineCount; ++k)
        for (int j = 0; j < MatrixReverb::lineCount; ++j)
        {
            int bits = k & j;
            int parity = 0;
            while (bits != 0)
            {
                parity ^= bits & 1;
                bits >>= 1;
            }
            signs[static_cast<std::size_t> (k)][static_cast<std::size_t> (j)] = parity == 0 ? 1.0f : -1.0f;
        }
    return signs;
}

constexpr auto hadamard = makeHadamard();

// The same signs stored column by column, aligned for whole-register loads.
struct alignas (32) SignColumn : std::array<float, MatrixReverb::lineCount>
{
};

constexpr std::array<SignColumn, MatrixReverb::lineCount> makeColumns()
{
    std::array<SignColumn, MatrixReverb::lineCount> columns{};
    for (std::size_t j = 0; j < MatrixReverb::lineCount; ++j)
        for (std::size_t k = 0; k < MatrixReverb::lineCount; ++k)
            columns[j][k] = hadamard[k][j];
    return columns;
}

alignas (32) constexpr auto hadamardColumns = makeColumns();
} // namespace

//==============================================================================
void MatrixReverb::Line::prepare (float sampleRate)
{
    lineSampleRate = sampleRate;
    lineLength = static_cast<int> (sampleRate * lineMaxTime);
    lineSize = lineLength + 2;
    assignZeroed (lineBuffer, lineSize);
    lineWriteIndex = 0;
}

void MatrixReverb::Line::clear() noexcept
{
    std::fill (lineBuffer.begin(), lineBuffer.end(), 0.0f);
    lineWriteIndex = 0;
    lineOutput = 0.0f;
}

float MatrixReverb::Line::writeAndRead (float input, float delaySamples) noexcept
{
    if (lineBuffer.empty())
        return 0.0f;

    lineBuffer[static_cast<std::size_t> (lineWriteIndex)] = input;

    const float delay = std::clamp (delaySamples, 0.0f, static_cast<float> (lineLength));
    float position = static_cast<float> (lineWriteIndex) - delay;
    if (position < 0.0f)
        position += static_cast<float> (lineSize);

    int index = static_cast<int> (position);
    const float fraction = position - static_cast<float> (index);
    // Float rounding can carry a wrapped position onto lineSize itself.
    if (index >= lineSize)
        index = 0;
    const int previous = index == 0 ? lineSize - 1 : index - 1;

    const float older = lineBuffer[static_cast<std::size_t> (previous)];
    lineOutput = older + (lineBuffer[static_cast<std::size_t> (index)] - older) * fraction;

    if (++lineWriteIndex >= lineSize)
        lineWriteIndex = 0;

    return lineOutput;
}

//==============================================================================
void MatrixReverb::Network::OnePole::setFrequency (float newFrequency, float radiansPerSampleAtRate) noexcept
{
    if (newFrequency == frequency)
        return;
    frequency = newFrequency;
    coefficient = 1.0f - std::exp (-newFrequency * radiansPerSampleAtRate);
}

void MatrixReverb::Network::prepare (float sampleRate)
{
    for (auto& line : lines)
        line.prepare (sampleRate);
    radiansPerSample = twoPi / sampleRate;
    // The coefficients depend on the rate: force their recomputation on the next step.
    lowCut.frequency = -1.0f;
    highCut.frequency = -1.0f;
    clear();
}

void MatrixReverb::Network::clear() noexcept
{
    for (auto& line : lines)
        line.clear();
    feedback.fill (0.0f);
    lowCut.state = 0.0f;
    highCut.state = 0.0f;
}

float MatrixReverb::Network::processSample (float input, float size, float gain, float modulation, float tilt,
                                            float offset) noexcept
{
    const float lengthScale = lengthScaleFor (size);
    tilt = std::clamp (tilt, -1.0f, 1.0f);

    // All eight sums at once, each still added in column order (so the result is the same as row by
    // row): the rows run side by side in SIMD lanes instead of as eight chains of dependent additions.
    using Lanes = juce::dsp::SIMDRegister<float>;
    static_assert (Lanes::size() == 4 || Lanes::size() == 8, "rows are split into whole registers");
    constexpr std::size_t registers = lineCount / Lanes::size();
    std::array<Lanes, registers> sums{};
    for (std::size_t j = 0; j < lineCount; ++j)
    {
        const Lanes column = Lanes::expand (feedback[j]);
        for (std::size_t r = 0; r < registers; ++r)
            sums[r] += Lanes::fromRawArray (hadamardColumns[j].data() + r * Lanes::size()) * column;
    }
    alignas (Lanes::SIMDRegisterSize) std::array<float, lineCount> mixed;
    for (std::size_t r = 0; r < registers; ++r)
        sums[r].copyToRawArray (mixed.data() + r * Lanes::size());

    std::array<float, lineCount> outputs;
    for (std::size_t k = 0; k < lineCount; ++k)
    {
        auto& line = lines[k];
        const float sway = (k % 2 == 0) ? (offset + modulation) : -(offset + modulation);
        const float delaySamples = (lengthScale * baseLineTimes[k] + sway) * line.getSampleRate();
        outputs[k] = line.writeAndRead (mixed[k] * gain + input, delaySamples);
    }

    // Tilt: positive raises the low-cut from 20 Hz to 2 kHz, negative lowers the high-cut from 20 kHz.
    const float lowCutTilt = std::max (0.0f, tilt);
    const float highCutTilt = std::min (1.0f, tilt + 1.0f);
    lowCut.setFrequency (lowCutTilt * lowCutTilt * 1980.0f + 20.0f, radiansPerSample);
    highCut.setFrequency (highCutTilt * highCutTilt * 19980.0f + 20.0f, radiansPerSample);

    lowCut.state = snapToZero (lowCut.state + (outputs[0] - lowCut.state) * lowCut.coefficient);
    const float band = outputs[0] - lowCut.state;
    highCut.state = snapToZero (highCut.state + (band - highCut.state) * highCut.coefficient);
    outputs[0] = highCut.state;

    feedback = outputs;
    return outputs[0] * outputScale;
}

//==============================================================================
void MatrixReverb::PreDelay::prepare (float rate)
{
    sampleRate = rate;
    maximumDelay = static_cast<int> (rate);
    assignZeroed (buffer, maximumDelay + 1);
    writeIndex = 0;
    delaySamples = 0;
}

float MatrixReverb::PreDelay::process (float input, float delaySeconds) noexcept
{
    if (buffer.empty())
        return 0.0f;

    // Clamped in float first so that out-of-range settings cannot overflow the conversion.
    delaySamples = static_cast<int> (std::clamp (delaySeconds * sampleRate, 0.0f, static_cast<float> (maximumDelay)));

    const int size = static_cast<int> (buffer.size());
    buffer[static_cast<std::size_t> (writeIndex)] = input;
    int readIndex = writeIndex - delaySamples;
    if (readIndex < 0)
        readIndex += size;
    const float output = buffer[static_cast<std::size_t> (readIndex)];

    if (++writeIndex >= size)
        writeIndex = 0;
    return output;
}

//==============================================================================
MatrixReverb::MatrixReverb (float sampleRate)
{
    for (int i = 0; i < lfoTableSize; ++i)
        lfoTable[static_cast<std::size_t> (i)] =
            std::sin (static_cast<float> (i) * twoPi / static_cast<float> (lfoTableSize));
    lfoTable[lfoTableSize] = lfoTable[0];

    prepare (sampleRate);
}

void MatrixReverb::prepare (float sampleRate)
{
    networkA.prepare (sampleRate);
    networkB.prepare (sampleRate);
    preDelayLeft.prepare (sampleRate);
    preDelayRight.prepare (sampleRate);
    lfoStep = 1.0f / sampleRate;

    // The chunked path needs every buffer, and rings far longer than a chunk, so that a pre-delay
    // chunk never reaches round to its own writes.
    const auto longEnough = [] (const PreDelay& p) { return p.buffer.size() > 2u * maximumChunk; };
    chunkedPathReady = networkA.hasAllBuffers() && networkB.hasAllBuffers() && longEnough (preDelayLeft) &&
                       longEnough (preDelayRight) && networkA.getLineSize() > 2 * maximumChunk;
    steadySteps = 0;
}

// Audio thread.
MatrixReverb::StereoSample MatrixReverb::processStereo (float left, float right, float preDelay, float size,
                                                        float decay, float modFrequency, float modDepth,
                                                        float tilt) noexcept
{
    // A step taken here is not watched for the steady state.
    steadySteps = 0;

    const float delayedLeft = preDelayLeft.process (left, preDelay);
    const float delayedRight = preDelayRight.process (right, preDelay);

    const float decayRemainder = 1.0f - decay;
    const float gain = (1.0f - decayRemainder * decayRemainder * decayRemainder) * maximumFeedbackGain;

    const float lfoValue = currentLfoValue();
    advanceLfo (modFrequency);

    const float modulation = lfoValue * modDepth * 0.001f;

    StereoSample out;
    out.left = networkA.processSample (delayedLeft, size, gain, modulation, tilt, -channelOffsetSeconds);
    out.right = networkB.processSample (delayedRight, size, gain, modulation, tilt, channelOffsetSeconds);
    return out;
}

//==============================================================================
// The block path. Every line is at least a chunk long, so within a chunk no step reads what another step
// of the chunk writes: all reads of the chunk come first, four steps per register, then the tilt filter
// runs through the chunk, then the matrix mixes the chunk's feedback into what the lines write, again
// four steps per register. Each value is computed with the same operations in the same order as
// processStereo, so the samples are the same, bit for bit.
namespace
{
constexpr int chunkStorage = MatrixReverb::Network::Chunk::storage;

// A held input leaves the network circulating values that flip between neighbouring floats for ever (a
// rounding cycle far below hearing) rather than standing still. The watch takes a step that moves no
// value by more than this (-240 dBFS) as standing still; a skipped block then repeats the last wet
// values. The per-sample steps would go on flipping those bits, or finish a decay that moves less than
// this per step: over the longest decay's time constant that adds up to less than -140 dBFS.
constexpr float restTolerance = 1.0e-12f;

bool movesBeyondRest (float now, float before) noexcept
{
    return !(std::abs (now - before) <= restTolerance);
}

int roundUpToFour (int length) noexcept
{
    return (length + 3) & ~3;
}

// A chunk's copies are short and many (two per line and chunk, a chunk every few dozen samples in small
// blocks): copied in place, where a library call would cost more than the copy.
void copyFloats (float* to, const float* from, int count) noexcept
{
    int n = 0;
    for (; n + 4 <= count; n += 4)
        _mm_storeu_ps (to + n, _mm_loadu_ps (from + n));
    if (n < count)
        to[n] = from[n];
    if (n + 1 < count)
        to[n + 1] = from[n + 1];
    if (n + 2 < count)
        to[n + 2] = from[n + 2];
}

// Whether the four steps' read indices follow one another inside the ring, so that two plain loads fetch
// both neighbours of all four (the common case: the delays sway far less than a sample per step).
bool isContiguousRun (__m128i indices, int first, int lineSize) noexcept
{
    const __m128i expected = _mm_add_epi32 (_mm_set1_epi32 (first), _mm_set_epi32 (3, 2, 1, 0));
    return _mm_movemask_epi8 (_mm_cmpeq_epi32 (indices, expected)) == 0xffff && first >= 1 && first + 3 < lineSize;
}
} // namespace

// Row k of the matrix times the feedback terms, summed from column 0 up as processSample sums them (a sign
// of -1 subtracts the term, which gives the same float as adding it times -1), then scaled and added to
// the input.
template <std::size_t k, std::size_t... j>
__m128 mixRow (const __m128 (&terms)[MatrixReverb::lineCount], __m128 gain, __m128 input,
               std::index_sequence<j...>) noexcept
{
    __m128 sum = _mm_setzero_ps();
    ((sum = hadamard[k][j] > 0.0f ? _mm_add_ps (sum, terms[j]) : _mm_sub_ps (sum, terms[j])), ...);
    return _mm_add_ps (_mm_mul_ps (sum, gain), input);
}

template <std::size_t... k>
void mixRows (const __m128 (&terms)[MatrixReverb::lineCount], __m128 gain, __m128 input,
              float (&written)[MatrixReverb::lineCount][chunkStorage], int n, std::index_sequence<k...>) noexcept
{
    ((_mm_store_ps (written[k] + n,
                    mixRow<k> (terms, gain, input, std::make_index_sequence<MatrixReverb::lineCount>()))),
     ...);
}

bool MatrixReverb::Network::hasAllBuffers() const noexcept
{
    for (const auto& line : lines)
        if (line.lineBuffer.empty() || line.lineSize != lines[0].lineSize)
            return false;
    return true;
}

// Audio thread.
void MatrixReverb::Network::advanceWriteIndices (int steps) noexcept
{
    const int size = lines[0].lineSize;
    const int next = static_cast<int> ((static_cast<long long> (lines[0].lineWriteIndex) + steps) % size);
    for (auto& line : lines)
        line.lineWriteIndex = next;
}

// Audio thread. Each line reads about `delay` behind its write position, one sample further back for
// the interpolation.
void MatrixReverb::Network::prefetchSteps (int steps, float lengthScale, float sway) const noexcept
{
    const int lineSize = lines[0].lineSize;
    const int write = lines[0].lineWriteIndex;
    for (std::size_t k = 0; k < lineCount; ++k)
    {
        const Line& line = lines[k];
        const float seconds = lengthScale * baseLineTimes[k] + (k % 2 != 0 ? -sway : sway);
        const float delay = std::clamp (seconds * line.lineSampleRate, 0.0f, static_cast<float> (line.lineLength));
        vorda::prefetchRing (line.lineBuffer.data(), lineSize, write - static_cast<int> (delay) - 2, steps + 3);
        vorda::prefetchRing (line.lineBuffer.data(), lineSize, write, steps);
    }
}

namespace
{
// Reads one line for a chunk, four steps per register. Without guards the clamp of the delay, the wrap
// of the read position and the index fix are left out: the caller has shown that none of them would
// change a value in this chunk.
template <bool guarded>
void readLineChunk (const float* buffer, int lineSize, int lineLength, float base, float rate, bool negated,
                    const float* sway, const float* writePositions, int padded, float* outputs) noexcept
{
    const __m128 lineSizeAsFloat = _mm_set1_ps (static_cast<float> (lineSize));
    const __m128 zero = _mm_setzero_ps();
    const __m128 baseLanes = _mm_set1_ps (base);
    const __m128 rateLanes = _mm_set1_ps (rate);
    const __m128 longest = _mm_set1_ps (static_cast<float> (lineLength));
    const __m128 swaySign = _mm_set1_ps (negated ? -0.0f : 0.0f);

    for (int n = 0; n < padded; n += 4)
    {
        const __m128 lineSway = _mm_xor_ps (_mm_load_ps (sway + n), swaySign);
        __m128 delay = _mm_mul_ps (_mm_add_ps (baseLanes, lineSway), rateLanes);
        if constexpr (guarded)
            delay = _mm_min_ps (_mm_max_ps (delay, zero), longest);

        __m128 position = _mm_sub_ps (_mm_load_ps (writePositions + n), delay);
        if constexpr (guarded)
            position = _mm_add_ps (position, _mm_and_ps (_mm_cmplt_ps (position, zero), lineSizeAsFloat));

        __m128i index = _mm_cvttps_epi32 (position);
        const __m128 fraction = _mm_sub_ps (position, _mm_cvtepi32_ps (index));
        // Float rounding can carry a wrapped position onto lineSize itself.
        if constexpr (guarded)
            index = _mm_andnot_si128 (_mm_cmpgt_epi32 (index, _mm_set1_epi32 (lineSize - 1)), index);

        __m128 older, newer;
        const int first = _mm_cvtsi128_si32 (index);
        if (isContiguousRun (index, first, lineSize))
        {
            older = _mm_loadu_ps (buffer + first - 1);
            newer = _mm_loadu_ps (buffer + first);
        }
        else
        {
            alignas (16) std::int32_t indices[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (indices), index);
            alignas (16) float olderValues[4], newerValues[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                const int i = indices[lane];
                olderValues[lane] = buffer[i == 0 ? lineSize - 1 : i - 1];
                newerValues[lane] = buffer[i];
            }
            older = _mm_load_ps (olderValues);
            newer = _mm_load_ps (newerValues);
        }
        _mm_storeu_ps (outputs + n, _mm_add_ps (older, _mm_mul_ps (_mm_sub_ps (newer, older), fraction)));
    }
}
} // namespace

// Audio thread.
void MatrixReverb::Network::readChunk (Chunk& chunk, int length, float lengthScale, const float* modulation,
                                       float offset) const noexcept
{
    const int padded = roundUpToFour (length);
    const int lineSize = lines[0].lineSize;
    const int firstWrite = lines[0].lineWriteIndex;

    // The sway shared by every line (odd lines take it negated) and each step's write index as a float.
    alignas (16) float sway[Chunk::storage];
    alignas (16) float writePositions[Chunk::storage];
    float widestSway = 0.0f;
    for (int n = 0; n < padded; ++n)
    {
        sway[n] = offset + modulation[n];
        widestSway = std::max (widestSway, std::abs (sway[n]));
        const int write = firstWrite + n;
        writePositions[n] = static_cast<float> (write >= lineSize ? write - lineSize : write);
    }
    const bool writesWrap = firstWrite + padded > lineSize;

    for (std::size_t k = 0; k < lineCount; ++k)
    {
        const Line& line = lines[k];
        float* outputs = k == 0 ? chunk.firstLineRaw : chunk.history[k] + 1;
        const float base = lengthScale * baseLineTimes[k];

        // The guards can only act when a delay may leave 0 .. lineLength or a read position may fall
        // before the ring's start (two samples of margin for the float rounding).
        const double shortest = (static_cast<double> (base) - widestSway) * line.lineSampleRate;
        const double longest = (static_cast<double> (base) + widestSway) * line.lineSampleRate;
        const bool guarded =
            writesWrap || !(shortest >= 2.0 && longest <= line.lineLength - 2.0 && firstWrite - longest >= 2.0);
        if (guarded)
            readLineChunk<true> (line.lineBuffer.data(), lineSize, line.lineLength, base, line.lineSampleRate,
                                 k % 2 != 0, sway, writePositions, padded, outputs);
        else
            readLineChunk<false> (line.lineBuffer.data(), lineSize, line.lineLength, base, line.lineSampleRate,
                                  k % 2 != 0, sway, writePositions, padded, outputs);
    }
}

// Audio thread. Both networks' tilt filters step through the chunk side by side: each is a chain of
// dependent operations, and two chains in one loop keep the processor busy twice as well as one.
void MatrixReverb::Network::filterChunks (Network& a, Chunk& chunkA, float* wetA, Network& b, Chunk& chunkB,
                                          float* wetB, int length, float tilt, bool trackChanges,
                                          bool& changed) noexcept
{
    const float lowCutTilt = std::max (0.0f, tilt);
    const float highCutTilt = std::min (1.0f, tilt + 1.0f);
    for (auto* network : {&a, &b})
    {
        network->lowCut.setFrequency (lowCutTilt * lowCutTilt * 1980.0f + 20.0f, network->radiansPerSample);
        network->highCut.setFrequency (highCutTilt * highCutTilt * 19980.0f + 20.0f, network->radiansPerSample);
    }

    float lowA = a.lowCut.state, highA = a.highCut.state;
    float lowB = b.lowCut.state, highB = b.highCut.state;
    const float lowCoefficientA = a.lowCut.coefficient, highCoefficientA = a.highCut.coefficient;
    const float lowCoefficientB = b.lowCut.coefficient, highCoefficientB = b.highCut.coefficient;
    bool moved = false;

    for (int n = 0; n < length; ++n)
    {
        const float inA = chunkA.firstLineRaw[n];
        const float inB = chunkB.firstLineRaw[n];
        const float newLowA = snapToZero (lowA + (inA - lowA) * lowCoefficientA);
        const float newLowB = snapToZero (lowB + (inB - lowB) * lowCoefficientB);
        const float newHighA = snapToZero (highA + ((inA - newLowA) - highA) * highCoefficientA);
        const float newHighB = snapToZero (highB + ((inB - newLowB) - highB) * highCoefficientB);
        moved = moved || movesBeyondRest (newLowA, lowA) || movesBeyondRest (newHighA, highA) ||
                movesBeyondRest (newLowB, lowB) || movesBeyondRest (newHighB, highB);
        lowA = newLowA;
        highA = newHighA;
        lowB = newLowB;
        highB = newHighB;
        chunkA.history[0][n + 1] = highA;
        chunkB.history[0][n + 1] = highB;
        wetA[n] = highA * outputScale;
        wetB[n] = highB * outputScale;
    }

    a.lowCut.state = lowA;
    a.highCut.state = highA;
    b.lowCut.state = lowB;
    b.highCut.state = highB;
    if (trackChanges && moved)
        changed = true;
}

// Audio thread.
void MatrixReverb::Network::mixAndWriteChunk (Chunk& chunk, const float* input, int length, float gain,
                                              bool trackChanges, bool& changed) noexcept
{
    const int padded = roundUpToFour (length);
    const int lineSize = lines[0].lineSize;
    const int firstWrite = lines[0].lineWriteIndex;

    for (std::size_t j = 0; j < lineCount; ++j)
        chunk.history[j][0] = feedback[j];
    for (int n = length; n < padded; ++n)
        chunk.history[0][n + 1] = 0.0f;

    // The matrix, in the same column order as processSample's sums, then the writes.
    const __m128 gainLanes = _mm_set1_ps (gain);
    alignas (16) float written[lineCount][Chunk::storage];
    for (int n = 0; n < padded; n += 4)
    {
        __m128 terms[lineCount];
        for (std::size_t j = 0; j < lineCount; ++j)
            terms[j] = _mm_loadu_ps (chunk.history[j] + n);
        mixRows (terms, gainLanes, _mm_loadu_ps (input + n), written, n, std::make_index_sequence<lineCount>());
    }

    for (std::size_t k = 0; k < lineCount; ++k)
    {
        Line& line = lines[k];
        float* buffer = line.lineBuffer.data();
        if (trackChanges)
        {
            float previous = buffer[firstWrite == 0 ? lineSize - 1 : firstWrite - 1];
            for (int n = 0; n < length; ++n)
            {
                changed = changed || movesBeyondRest (written[k][n], previous);
                previous = written[k][n];
            }
        }
        const int beforeWrap = std::min (length, lineSize - firstWrite);
        copyFloats (buffer + firstWrite, written[k], beforeWrap);
        copyFloats (buffer, written[k] + beforeWrap, length - beforeWrap);
        line.lineOutput = k == 0 ? chunk.firstLineRaw[length - 1] : chunk.history[k][length];
    }

    for (std::size_t j = 0; j < lineCount; ++j)
        feedback[j] = chunk.history[j][length];
    advanceWriteIndices (length);
}

// Audio thread. The read comes before the chunk's writes when the delay is at least a chunk (every read
// finds an older sample) and after them when it is shorter (every read finds a sample of this chunk or
// one far older than the ring is long).
void MatrixReverb::PreDelay::processChunk (const float* input, float* output, int length, float delaySeconds) noexcept
{
    delaySamples = static_cast<int> (std::clamp (delaySeconds * sampleRate, 0.0f, static_cast<float> (maximumDelay)));
    const int size = static_cast<int> (buffer.size());

    // Both run as at most two contiguous copies, split where the ring wraps.
    float* const ring = buffer.data();
    const auto read = [&]
    {
        int readIndex = writeIndex - delaySamples;
        readIndex += readIndex < 0 ? size : 0;
        const int beforeWrap = std::min (length, size - readIndex);
        copyFloats (output, ring + readIndex, beforeWrap);
        copyFloats (output + beforeWrap, ring, length - beforeWrap);
    };
    const auto write = [&]
    {
        const int beforeWrap = std::min (length, size - writeIndex);
        copyFloats (ring + writeIndex, input, beforeWrap);
        copyFloats (ring, input + beforeWrap, length - beforeWrap);
    };

    if (delaySamples >= length)
    {
        read();
        write();
    }
    else
    {
        write();
        read();
    }
    writeIndex = (writeIndex + length) % size;
}

// Audio thread.
void MatrixReverb::PreDelay::skip (int steps, float delaySeconds) noexcept
{
    delaySamples = static_cast<int> (std::clamp (delaySeconds * sampleRate, 0.0f, static_cast<float> (maximumDelay)));
    writeIndex = static_cast<int> ((static_cast<long long> (writeIndex) + steps) % static_cast<int> (buffer.size()));
}

void MatrixReverb::PreDelay::prefetchSteps (int steps, float delaySeconds) const noexcept
{
    const int delay =
        static_cast<int> (std::clamp (delaySeconds * sampleRate, 0.0f, static_cast<float> (maximumDelay)));
    const int size = static_cast<int> (buffer.size());
    vorda::prefetchRing (buffer.data(), size, writeIndex - delay, steps);
    vorda::prefetchRing (buffer.data(), size, writeIndex, steps);
}

// Audio thread.
void MatrixReverb::prefetchBlock (int numSamples, const Settings& s) const noexcept
{
    // A steady reverb's block reads and writes no line.
    if (numSamples <= 0 || !chunkedPathReady || isSteady())
        return;
    preDelayLeft.prefetchSteps (numSamples, s.preDelay);
    preDelayRight.prefetchSteps (numSamples, s.preDelay);

    // The sway where the block starts, as processBlock will compute it.
    const float modulation = currentLfoValue() * s.modDepth * 0.001f;
    const float lengthScale = lengthScaleFor (s.size);
    networkA.prefetchSteps (numSamples, lengthScale, modulation - channelOffsetSeconds);
    networkB.prefetchSteps (numSamples, lengthScale, modulation + channelOffsetSeconds);
}

int MatrixReverb::longestChunkFor (const Settings& settings) const noexcept
{
    // The shortest line delay the settings can give: line 0's base minus the channel offset and the
    // deepest sway, less two samples for the float rounding of the per-step delay.
    const float lengthScale = lengthScaleFor (settings.size);
    const double shortestSeconds = static_cast<double> (lengthScale * baseLineTimes[0]) - channelOffsetSeconds -
                                   std::abs (static_cast<double> (settings.modDepth)) * 0.001;
    const double shortest = shortestSeconds * preDelayLeft.sampleRate - 2.0;
    if (!(shortest >= 1.0))
        return 0;
    return static_cast<int> (std::min (shortest, static_cast<double> (maximumChunk)));
}

bool MatrixReverb::isSteady() const noexcept
{
    return steadySteps > networkA.getLineSize();
}

// Audio thread.
void MatrixReverb::processStepByStep (const float* left, const float* right, float* wetLeft, float* wetRight,
                                      int numSamples, const Settings& s) noexcept
{
    for (int n = 0; n < numSamples; ++n)
    {
        const auto wet =
            processStereo (left[n], right[n], s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.tilt);
        wetLeft[n] = wet.left;
        wetRight[n] = wet.right;
    }
}

// Audio thread. A steady reverb repeats its last wet values; only the LFO, the write positions and the
// pre-delays move on, exactly as the steps would move them.
void MatrixReverb::skipSteadyBlock (float* wetLeft, float* wetRight, int numSamples, const Settings& s) noexcept
{
    std::fill (wetLeft, wetLeft + numSamples, steadyWet.left);
    std::fill (wetRight, wetRight + numSamples, steadyWet.right);
    for (int n = 0; n < numSamples; ++n)
        advanceLfo (s.modFrequency);
    networkA.advanceWriteIndices (numSamples);
    networkB.advanceWriteIndices (numSamples);
    preDelayLeft.skip (numSamples, s.preDelay);
    preDelayRight.skip (numSamples, s.preDelay);
    steadySteps += numSamples;
}

// Audio thread.
void MatrixReverb::processBlock (const float* left, const float* right, float* wetLeft, float* wetRight, int numSamples,
                                 const Settings& s) noexcept
{
    if (numSamples <= 0)
        return;

    const int longestChunk = chunkedPathReady ? longestChunkFor (s) : 0;
    if (longestChunk < 1)
    {
        processStepByStep (left, right, wetLeft, wetRight, numSamples, s);
        return;
    }

    const float decayRemainder = 1.0f - s.decay;
    const float gain = (1.0f - decayRemainder * decayRemainder * decayRemainder) * maximumFeedbackGain;
    const float tilt = std::clamp (s.tilt, -1.0f, 1.0f);

    // The steady state is watched only while the input holds the value it had before the block.
    bool inputHeld = true;
    for (int n = 0; n < numSamples; ++n)
        if (left[n] != steadyInputLeft || right[n] != steadyInputRight)
        {
            inputHeld = false;
            break;
        }
    const bool settingsHeld = gain == steadyGain && tilt == steadyTilt;

    if (inputHeld && settingsHeld && isSteady())
    {
        skipSteadyBlock (wetLeft, wetRight, numSamples, s);
        return;
    }

    const float lengthScale = lengthScaleFor (s.size);
    bool changed = !inputHeld;
    // Read before the wet values may overwrite them.
    const float lastLeft = left[numSamples - 1];
    const float lastRight = right[numSamples - 1];

    Network::Chunk chunkA, chunkB;
    for (int start = 0; start < numSamples;)
    {
        const int length = std::min (longestChunk, numSamples - start);
        const int padded = roundUpToFour (length);

        alignas (16) float delayedLeft[chunkStorage];
        alignas (16) float delayedRight[chunkStorage];
        alignas (16) float modulation[chunkStorage];
        preDelayLeft.processChunk (left + start, delayedLeft, length, s.preDelay);
        preDelayRight.processChunk (right + start, delayedRight, length, s.preDelay);

        for (int n = 0; n < length; ++n)
        {
            const float lfoValue = currentLfoValue();
            advanceLfo (s.modFrequency);
            modulation[n] = lfoValue * s.modDepth * 0.001f;
        }
        // The padding lanes compute reads that are never used; they only need valid positions.
        for (int n = length; n < padded; ++n)
        {
            delayedLeft[n] = delayedRight[n] = 0.0f;
            modulation[n] = modulation[length - 1];
        }

        const bool trackChanges = !changed;
        networkA.readChunk (chunkA, length, lengthScale, modulation, -channelOffsetSeconds);
        networkB.readChunk (chunkB, length, lengthScale, modulation, channelOffsetSeconds);
        Network::filterChunks (networkA, chunkA, wetLeft + start, networkB, chunkB, wetRight + start, length, tilt,
                               trackChanges, changed);
        networkA.mixAndWriteChunk (chunkA, delayedLeft, length, gain, trackChanges, changed);
        networkB.mixAndWriteChunk (chunkB, delayedRight, length, gain, trackChanges, changed);
        start += length;
    }

    // The whole block ran with the same input, settings and state as the step before it, or the watch
    // starts again.
    steadySteps = changed || !settingsHeld ? 0 : steadySteps + numSamples;
    steadyInputLeft = lastLeft;
    steadyInputRight = lastRight;
    steadyGain = gain;
    steadyTilt = tilt;
    steadyWet = {wetLeft[numSamples - 1], wetRight[numSamples - 1]};
}
