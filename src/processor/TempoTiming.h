// How the tempo and the delay settings become the four delay lines' times, feedback and damping.
// Stateless functions over the lines and the settings the processor hands in; they run on the
// audio thread from the delay parameters' change actions and the tempo change (updateDelayTimes
// also where the processor prepares).
#pragma once

#include "engine/NoteLengths.h"

#include <array>

class ModDelayLine;

namespace TempoTiming
{
// Lines 1 to 4: 1 and 3 take the left time, 2 and 4 the right time.
using DelayLines = std::array<ModDelayLine*, 4>;

constexpr int numSyncedDelayChoices = NoteLengths::delayLengthCount;

// The delay section's time settings, plain values of their parameters.
struct DelayTimeSettings
{
    int sync = 0;               // "Delay Sync": 0 free times, 1 synced to the tempo
    float leftSeconds = 0.2f;   // "Delay Left"
    float rightSeconds = 0.25f; // "Delay Right"
    int leftSyncedChoice = 5;   // "Delay Left Sync", 0..13 ("1/32" .. "4/4")
    int rightSyncedChoice = 5;  // "Delay Right Sync"
};

// Quarter notes of a synced delay choice ("1/32" 0.125 .. "4/4" 4); 0 outside 0..13.
float syncedDelayBeats (int choice) noexcept;

// Samples of a synced delay at the tempo, which is held to the slowest tempo the lines can hold
// (ModDelayLine::slowestSyncedTempo) so four quarter notes always fit.
double syncedDelaySamples (int choice, double beatsPerMinute, double sampleRate) noexcept;

// Audio thread. Free times glide to whole samples (jumping while a line is in jump mode); synced
// times are set at once. A tempo of 0 or less, or a sync value other than 0 and 1, changes nothing.
void updateDelayTimes (const DelayLines& lines, const DelayTimeSettings& settings, double beatsPerMinute,
                       double sampleRate) noexcept;

// Audio thread. Feedback on every line; above 0.5 the damping grows with it (0.3 .. 0.4), below
// 0.5 it is 0.3, at exactly 0.5 it stays as it was.
void updateDelayFeedback (const DelayLines& lines, float feedback) noexcept;

// Audio thread: the delay section's part of a tempo change: times, then feedback, then every line
// set to jump at its next time change. The processor also stores the tempo, passes it to its node
// tree (setTempo) and to the step sequencer (StepSequencer::setTempo).
void tempoChanged (const DelayLines& lines, const DelayTimeSettings& settings, float feedback, double beatsPerMinute,
                   double sampleRate) noexcept;
} // namespace TempoTiming
