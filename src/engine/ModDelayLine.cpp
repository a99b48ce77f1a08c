#include "engine/ModDelayLine.h"

#include <algorithm>
#include <cmath>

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
    crossSource = source != nullptr ? source : &lastOutput;
}

// Audio thread.
void ModDelayLine::setDamping (double coefficient) noexcept
{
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
    highPassEnabled = true;
    highPassB0 = 1.0;
    highPassA1 = 1.0;
}

// Audio thread.
void ModDelayLine::setFeedbackHighPass (double amount) noexcept
{
    const double clamped = amount > 0.0 ? std::min (amount, 1.0) : 0.0;
    const double pole = static_cast<float> (1.0 - clamped * clamped * clamped);
    highPassB0 = (pole + 1.0) * 0.5;
    highPassA1 = pole;
}
