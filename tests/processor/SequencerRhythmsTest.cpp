/*
 * Checks the sequencer's rhythm presets and reset buttons as plain calls: a parameter value goes
 * in, and a row, a reset or nothing comes out. The expected rows and defaults are spelled out here
 * as literals, and the reset defaults are also matched against the host parameter table, so the
 * two sources cannot drift apart.
 */
#include "processor/SequencerRhythms.h"

#include "processor/HostParameterLayout.h"

#include <gtest/gtest.h>

#include <array>

TEST (SequencerRhythms, PresetsGiveTheirVelocityAndSwingRows)
{
    struct RowCase
    {
        float preset;
        // One velocity for each of the eight steps, where 0 silences a step, and four swings,
        // since swing exists for steps 2, 4, 6 and 8.
        std::array<int, 8> velocities;
        std::array<float, 4> swings;
    };
    for (const auto& c : {RowCase{0.0f, {127, 127, 127, 127, 127, 127, 127, 127}, {0.5f, 0.5f, 0.5f, 0.5f}},
                          RowCase{2.0f, {127, 127, 127, 127, 127, 127, 127, 0}, {0.5f, 0.75f, 0.5f, 0.5f}},
                          RowCase{10.0f, {0, 127, 0, 127, 0, 127, 0, 127}, {0.5f, 0.5f, 0.5f, 0.5f}},
                          RowCase{13.0f, {127, 127, 0, 127, 127, 127, 0, 127}, {0.75f, 0.5f, 0.75f, 0.5f}},
                          RowCase{14.0f, {127, 127, 127, 127, 0, 127, 127, 127}, {0.75f, 0.25f, 0.25f, 0.5f}}})
    {
        const auto* row = SequencerRhythms::applyRhythm (c.preset);
        // Asserted, because the next lines dereference the row.
        ASSERT_NE (row, nullptr) << c.preset;
        EXPECT_EQ (row->velocities, c.velocities) << "preset " << c.preset;
        EXPECT_EQ (row->swings, c.swings) << "preset " << c.preset;
    }
}

TEST (SequencerRhythms, ValuesOutsideThePresetsChangeNothing)
{
    // 15 is the first value past the highest preset, 14, and 2.5 shows that a value between two
    // presets is not rounded to either.
    for (const float value : {-1.0f, 15.0f, 2.5f, 100.0f})
        EXPECT_EQ (SequencerRhythms::applyRhythm (value), nullptr) << value;
}

TEST (SequencerRhythms, EveryResetButtonSpringsBackAfterWritingItsDefaults)
{
    using SequencerRhythms::ResetTarget;
    struct ResetCase
    {
        // A plain function pointer lets the three reset functions share one table and the same
        // checks.
        std::optional<SequencerRhythms::StepReset> (*press) (float) noexcept;
        ResetTarget target;
        const char* description;
        int count;
        float value;
    };
    for (const auto& c :
         {ResetCase{SequencerRhythms::resetStepGates, ResetTarget::stepGates, "Seq Reset Gate", 8, 0.5f},
          ResetCase{SequencerRhythms::resetStepVelocities, ResetTarget::stepVelocities, "Seq Reset Vel", 8, 64.0f},
          ResetCase{SequencerRhythms::resetSwings, ResetTarget::swings, "Seq Reset Swing", 4, 0.5f}})
    {
        const auto reset = c.press (1.0f);
        // An empty optional must end the test here, before its fields are read.
        ASSERT_TRUE (reset.has_value()) << c.description;
        EXPECT_EQ (reset->target, c.target);
        // Compares the text, since equal literals need not share an address.
        EXPECT_STREQ (reset->undoDescription, c.description);
        EXPECT_EQ (reset->count, c.count);
        EXPECT_EQ (reset->value, c.value);
        EXPECT_EQ (reset->buttonValueAfter, 0.0f) << c.description << " must spring back";

        // The spring-back itself (and anything but exactly 1) asks for nothing.
        EXPECT_FALSE (c.press (0.0f).has_value()) << c.description;
        EXPECT_FALSE (c.press (0.5f).has_value()) << c.description;
    }
}

TEST (SequencerRhythms, ResetsRestoreTheHostParametersDefaults)
{
    for (int step = 1; step <= 8; ++step)
    {
        // Parameter names count steps from 1, so step 3 looks up "Sequencer3Gate".
        const auto* gate = HostParameterLayout::findEntry ("Sequencer" + juce::String (step) + "Gate");
        const auto* velocity = HostParameterLayout::findEntry ("Sequencer" + juce::String (step) + "Velo");
        ASSERT_NE (gate, nullptr);
        ASSERT_NE (velocity, nullptr);
        EXPECT_EQ (gate->row->hostDefault, SequencerRhythms::defaultGate);
        EXPECT_EQ (velocity->row->hostDefault, SequencerRhythms::defaultVelocity);
    }
    // These four names match the count of 4 that the swing reset reports.
    for (const char* swing : {"Sequencer2Swing", "Sequencer4Swing", "Sequencer6Swing", "Sequencer8Swing"})
        EXPECT_EQ (HostParameterLayout::findEntry (swing)->row->hostDefault, SequencerRhythms::defaultSwing);
}
