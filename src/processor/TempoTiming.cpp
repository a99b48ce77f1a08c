/*
 * Turns delay settings and tempo into delay lengths, feedback and damping for four delay lines,
 * where indices 0 and 2 take the left time and 1 and 3 the right. Free times in seconds go through
 * a glide call, while synced times are looked up in beats and converted to samples at the current
 * tempo. A tempo change reapplies times first, then feedback with its damping, and finally sets
 * the jump flag on each line. Nothing is stored here; all state lives in the lines passed in.
 */
#include "processor/TempoTiming.h"

#include "engine/ModDelayLine.h"
#include "engine/NoteLengths.h"

#include <algorithm>
#include <cmath>

namespace TempoTiming
{
namespace
{
// Damping rises from 0.3 at half feedback to 0.4 at full, so long tails darken as they repeat.
constexpr double baseDamping = 0.3;
constexpr double dampingPerFeedback = 0.2;
constexpr float dampingKnee = 0.5f;

void setFreeTime (ModDelayLine* line, float seconds, double sampleRate) noexcept
{
    // For example, 0.5 s at 48000 Hz gives 24000 samples. A NaN or infinite product becomes 0,
    // because clamp would let NaN through to the integer cast.
    const auto samples = static_cast<float> (static_cast<double> (seconds) * sampleRate);
    // Out-of-range requests reach the line's own lower bound rather than overflowing the cast.
    const auto whole = std::isfinite (samples) ? static_cast<int> (std::clamp (samples, 0.0f, 2.0e9f)) : 0;
    line->setDelayWithGlide (whole);
}
} // namespace

float syncedDelayBeats (int choice) noexcept
{
    if (choice < 0 || choice >= numSyncedDelayChoices)
        return 0.0f;
    return NoteLengths::delayLengths[static_cast<std::size_t> (choice)].beats;
}

double syncedDelaySamples (int choice, double beatsPerMinute, double sampleRate) noexcept
{
    // The tempo floor caps the delay length: below it, slower tempos no longer lengthen the delay.
    // At 120 BPM and 48000 Hz, one beat is 24000 samples.
    const double tempo = std::max (beatsPerMinute, ModDelayLine::slowestSyncedTempo);
    const auto samplesPerBeat = static_cast<float> (sampleRate / (tempo / 60.0));
    return static_cast<double> (syncedDelayBeats (choice) * samplesPerBeat);
}

// Audio thread.
void updateDelayTimes (const DelayLines& lines, const DelayTimeSettings& settings, double beatsPerMinute,
                       double sampleRate) noexcept
{
    // Written as a negation so that NaN is rejected along with zero and negative tempos; the lines
    // then keep their previous delays.
    if (!(beatsPerMinute > 0.0))
        return;

    if (settings.sync == 0)
    {
        setFreeTime (lines[0], settings.leftSeconds, sampleRate);
        setFreeTime (lines[2], settings.leftSeconds, sampleRate);
        setFreeTime (lines[1], settings.rightSeconds, sampleRate);
        setFreeTime (lines[3], settings.rightSeconds, sampleRate);
    }
    else if (settings.sync == 1)
    {
        const double left = syncedDelaySamples (settings.leftSyncedChoice, beatsPerMinute, sampleRate);
        const double right = syncedDelaySamples (settings.rightSyncedChoice, beatsPerMinute, sampleRate);
        lines[0]->setDelay (left);
        lines[2]->setDelay (left);
        lines[1]->setDelay (right);
        lines[3]->setDelay (right);
    }
}

// Audio thread.
void updateDelayFeedback (const DelayLines& lines, float feedback) noexcept
{
    for (auto* line : lines)
        line->setFeedback (feedback);

    if (feedback > dampingKnee)
    {
        // Feedback 0.75 gives 0.25 * 0.2 + 0.3 = 0.35.
        const auto damping =
            static_cast<float> ((static_cast<double> (feedback) - 0.5) * dampingPerFeedback + baseDamping);
        for (auto* line : lines)
            line->setDamping (damping);
    }
    else if (feedback < dampingKnee)
    {
        for (auto* line : lines)
            line->setDamping (baseDamping);
    }
}

// Audio thread.
void tempoChanged (const DelayLines& lines, const DelayTimeSettings& settings, float feedback, double beatsPerMinute,
                   double sampleRate) noexcept
{
    updateDelayTimes (lines, settings, beatsPerMinute, sampleRate);
    updateDelayFeedback (lines, feedback);
    for (auto* line : lines)
        line->setJumpOnDelayChange (true);
}
} // namespace TempoTiming
