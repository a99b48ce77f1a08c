/*
 * Writes five pressure amounts for all eight modules in normal, group and offset mode and checks
 * the second ring of the knob that shows each amount. The fixture's helper turns a suffix and a
 * module number into that knob. The test goes through the modes in a fixed order, and the group
 * and offset stages rely on the values left by the stage before.
 */
#include "EditorTestRig.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::EditorTestRig;

class PressureRingsTest : public ::testing::Test
{
protected:
    EditorTestRig rig;

    // The knob that shows an amount of module n as its pressure ring.
    QVJuce_Knob& target (const juce::String& suffix, int n)
    {
        auto& front = rig.front (n);
        if (suffix == "PRESSUREAMOUNT")
            return front.vcfCutoffKnob;
        if (suffix == "V1MPressureTrim")
            return front.vco1ModKnob;
        if (suffix == "V2MPressureTrim")
            return front.vco2ModKnob;
        if (suffix == "LFORatePressureTrim")
            return front.lfoRateKnob;
        // AmpPressureTrim ends up here, as does any suffix not matched above, so a new amount
        // shown on another knob needs its own branch.
        return rig.levelKnob (n);
    }
};

TEST_F (PressureRingsTest, EachAmountShowsOnItsKnobFollowingTheEditMode)
{
    const char* suffixes[] = {"PRESSUREAMOUNT", "AmpPressureTrim", "V1MPressureTrim", "V2MPressureTrim",
                              "LFORatePressureTrim"};

    for (const juce::String suffix : suffixes)
    {
        SCOPED_TRACE (suffix.toStdString());
        const auto amountOf = [&suffix] (int n) { return "voice" + juce::String (n) + suffix; };

        rig.setEditMode (1);
        for (int n = 1; n <= 8; ++n)
            rig.set (amountOf (n), 0.05f * static_cast<float> (n));
        rig.set (amountOf (3), 0.4f);
        for (int n = 1; n <= 8; ++n)
            EXPECT_NEAR (target (suffix, n).getSecondRingAmount(), n == 3 ? 0.4f : 0.05f * static_cast<float> (n),
                         1.0e-5f)
                << "normal, module " << n;

        rig.setEditMode (0);
        rig.set (amountOf (3), -0.3f);
        for (int n = 1; n <= 8; ++n)
            EXPECT_NEAR (target (suffix, n).getSecondRingAmount(), -0.3f, 1.0e-5f) << "group, module " << n;

        // Group mode left all eight at -0.3. Module 2 alone goes to 0.1 in normal mode, so the
        // offset edit to 0.3 is a step of +0.2 and takes the other seven from -0.3 to -0.1.
        rig.setEditMode (1);
        rig.set (amountOf (2), 0.1f);
        rig.setEditMode (2);
        rig.set (amountOf (2), 0.3f);
        for (int n = 1; n <= 8; ++n)
        {
            const float expected = n == 2 ? 0.3f : -0.1f;
            EXPECT_NEAR (target (suffix, n).getSecondRingAmount(), expected, 1.0e-5f) << "offset, module " << n;
            EXPECT_NEAR (rig.plain (amountOf (n)), expected, 1.0e-5f) << "the engine moved the same way";
        }
    }
}
} // namespace
