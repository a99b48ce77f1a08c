/*
 * Turns the raw float of a rhythm or reset parameter into constant data describing what to write.
 * A rhythm value picks a table row, while the three reset functions share one press test and
 * differ only in target, undo text, count and value. Nothing here changes state, so calls may come
 * in any order.
 */
#include "processor/SequencerRhythms.h"

#include <cmath>

namespace SequencerRhythms
{
namespace
{
constexpr int on = 127;
// StepSequencer::advance starts no note for a step with velocity 0.
constexpr int rest = 0;

// Row order is the preset number, so new rows belong at the end, with numRhythms raised to match.
// A missing row would compile as all zeros.
constexpr std::array<RhythmRow, numRhythms> rhythmRows{{
    {{on, on, on, on, on, on, on, on}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{on, on, on, on, on, on, on, on}, {0.75f, 0.75f, 0.75f, 0.75f}},
    {{on, on, on, on, on, on, on, rest}, {0.5f, 0.75f, 0.5f, 0.5f}},
    {{on, on, on, on, on, on, on, on}, {0.25f, 0.75f, 0.5f, 0.5f}},
    {{on, on, on, on, on, on, on, on}, {0.25f, 0.25f, 0.75f, 0.5f}},
    {{on, on, on, on, on, on, rest, on}, {0.75f, 0.75f, 0.75f, 0.5f}},
    {{on, on, on, on, rest, on, on, rest}, {0.75f, 0.75f, 0.5f, 0.5f}},
    {{on, rest, on, rest, on, on, on, rest}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{on, rest, on, on, on, rest, on, rest}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{on, on, on, on, rest, on, on, rest}, {0.25f, 0.5f, 0.5f, 0.5f}},
    {{rest, on, rest, on, rest, on, rest, on}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{on, rest, on, rest, rest, on, on, rest}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{on, on, rest, on, on, rest, on, on}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{on, on, rest, on, on, on, rest, on}, {0.75f, 0.5f, 0.75f, 0.5f}},
    {{on, on, on, on, rest, on, on, on}, {0.75f, 0.25f, 0.25f, 0.5f}},
}};

std::optional<StepReset> resetWhenPressed (float buttonValue, StepReset reset) noexcept
{
    // Exact comparison: 0.5 or NaN yields no reset.
    if (buttonValue != 1.0f)
        return std::nullopt;
    return reset;
}
} // namespace

const RhythmRow* applyRhythm (float rhythmValue) noexcept
{
    // The negated test also rejects NaN, so the cast below only sees whole numbers from 0 to 14;
    // 3.5 fails the floor test.
    if (!(rhythmValue >= 0.0f) || rhythmValue > static_cast<float> (numRhythms - 1) ||
        rhythmValue != std::floor (rhythmValue))
        return nullptr;
    // Points into the static table, so the caller never frees it.
    return &rhythmRows[static_cast<std::size_t> (rhythmValue)];
}

std::optional<StepReset> resetStepGates (float buttonValue) noexcept
{
    return resetWhenPressed (buttonValue, {ResetTarget::stepGates, "Seq Reset Gate", numSteps, defaultGate});
}

std::optional<StepReset> resetStepVelocities (float buttonValue) noexcept
{
    return resetWhenPressed (buttonValue, {ResetTarget::stepVelocities, "Seq Reset Vel", numSteps, defaultVelocity});
}

std::optional<StepReset> resetSwings (float buttonValue) noexcept
{
    // Four values, not eight.
    return resetWhenPressed (buttonValue, {ResetTarget::swings, "Seq Reset Swing", numSwings, defaultSwing});
}
} // namespace SequencerRhythms
