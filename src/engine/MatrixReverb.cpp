#include "engine/MatrixReverb.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;

// Base line lengths in seconds: primes in milliseconds, so the echoes of the eight lines rarely coincide.
constexpr std::array<float, MatrixReverb::lineCount> baseLineTimes{0.007f, 0.011f, 0.013f, 0.017f,
                                                                   0.019f, 0.023f, 0.029f, 0.031f};

constexpr float outputScale = 0.35f;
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
    const float lengthScale = 1.0f + 9.0f * size;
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
}

MatrixReverb::StereoSample MatrixReverb::processStereo (float left, float right, float preDelay, float size,
                                                        float decay, float modFrequency, float modDepth,
                                                        float tilt) noexcept
{
    const float delayedLeft = preDelayLeft.process (left, preDelay);
    const float delayedRight = preDelayRight.process (right, preDelay);

    const float decayRemainder = 1.0f - decay;
    const float gain = (1.0f - decayRemainder * decayRemainder * decayRemainder) * maximumFeedbackGain;

    const float lfoPosition = lfoPhase * static_cast<float> (lfoTableSize - 1);
    const int lfoIndex = static_cast<int> (lfoPosition);
    const float lfoLower = lfoTable[static_cast<std::size_t> (lfoIndex)];
    const float lfoValue = lfoLower + (lfoTable[static_cast<std::size_t> (lfoIndex + 1)] - lfoLower) *
                                          (lfoPosition - static_cast<float> (lfoIndex));

    lfoPhase += modFrequency * lfoStep;
    if (lfoPhase >= 1.0f)
        lfoPhase -= 1.0f;
    else if (lfoPhase < 0.0f)
        lfoPhase += 1.0f;
    // A rate beyond one cycle per sample (never from the host range) must still leave a readable phase.
    if (!(lfoPhase >= 0.0f && lfoPhase <= 1.0f))
        lfoPhase = std::isfinite (lfoPhase) ? lfoPhase - std::floor (lfoPhase) : 0.0f;

    const float modulation = lfoValue * modDepth * 0.001f;

    StereoSample out;
    out.left = networkA.processSample (delayedLeft, size, gain, modulation, tilt, -channelOffsetSeconds);
    out.right = networkB.processSample (delayedRight, size, gain, modulation, tilt, channelOffsetSeconds);
    return out;
}
