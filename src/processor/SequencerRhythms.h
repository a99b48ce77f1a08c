// The sequencer's rhythm presets and its three reset buttons as data: which step velocities and
// swings a preset sets, and which values a reset writes before its button springs back. The
// functions only compute; they are safe on the audio thread (no allocation), and the processor
// writes the host parameters they describe wherever it writes host parameters.
#pragma once

#include <array>
#include <optional>

namespace SequencerRhythms
{
constexpr int numRhythms = 15;
constexpr int numSteps = 8;
constexpr int numSwings = 4;

// Plain values for "SEQ Velo 1" .. "SEQ Velo 8", then for "SEQ 2 Swing", "SEQ 4 Swing",
// "SEQ 6 Swing", "SEQ 8 Swing", to be written in that order. Only "SEQ 2 Swing" moves the steps;
// the other three swings only keep their values.
struct RhythmRow
{
    std::array<int, numSteps> velocities;
    std::array<float, numSwings> swings;
};

// "SEQ Rhythm": the row of preset 0..14, or nullptr (nothing changes) for any other value,
// fractional values included.
const RhythmRow* applyRhythm (float rhythmValue) noexcept;

// Which parameters a reset button writes.
enum class ResetTarget
{
    stepGates,      // "SEQ Gate 1" .. "SEQ Gate 8", button "SEQ Reset Gate"
    stepVelocities, // "SEQ Velo 1" .. "SEQ Velo 8", button "SEQ Reset Vel"
    swings          // "SEQ 2 Swing", "SEQ 4 Swing", "SEQ 6 Swing", "SEQ 8 Swing", button "SEQ Reset Swing"
};

// What pressing a reset button does, in order: open the undo step undoDescription, write value
// into the first `count` target parameters, close the undo step, then set the button's own
// parameter to buttonValueAfter (0: every button springs back, so it can be pressed again).
struct StepReset
{
    ResetTarget target;
    const char* undoDescription;
    int count;
    float value;
    float buttonValueAfter = 0.0f;
};

// The reset a button asks for when its parameter reads exactly 1; nothing for any other value
// (including the 0 it springs back to).
std::optional<StepReset> resetStepGates (float buttonValue) noexcept;
std::optional<StepReset> resetStepVelocities (float buttonValue) noexcept;
std::optional<StepReset> resetSwings (float buttonValue) noexcept;

// Defaults the resets restore: the defaults of "SEQ Gate 1", "SEQ Velo 1" and "SEQ 2 Swing".
constexpr float defaultGate = 0.5f;
constexpr float defaultVelocity = 64.0f;
constexpr float defaultSwing = 0.5f;
} // namespace SequencerRhythms
