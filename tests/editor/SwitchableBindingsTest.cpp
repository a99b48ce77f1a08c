/*
 * Checks which parameter a knob edits when a mode, sync or destination parameter decides that. A
 * test sets the deciding parameter through the rig, asks the panel's special attachments which
 * suffix is active on the knob, and compares the knob's own ID, continuity and value with that
 * parameter. The later tests reach the same bindings by other routes: a group edit, a state given
 * to the rig's constructor, and changes from a second thread, whose effect has to be waited for.
 */
#include "EditorTestRig.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using vorda::test::EditorTestRig;

// The suffix is used exactly as given, with its own mix of cases: id (4, "VCO3FQ") gives
// "voice4VCO3FQ".
juce::String id (int moduleNumber, const juce::String& suffix)
{
    return "voice" + juce::String (moduleNumber) + suffix;
}

// The suffixes of the alternatives that are active on `control`.
juce::StringArray activeOn (const QVJuce_VORDA_Panel& panel, const QVJuce_View& control)
{
    // All matches are collected instead of stopping at the first, so a switch that leaves the
    // former alternative active gives two entries and fails the comparison with a single suffix.
    juce::StringArray active;
    for (const auto& [suffix, attachment] : panel.getSpecialAttachments())
        if (attachment != nullptr && attachment->getView() == &control && attachment->isActive())
            active.add (suffix);
    return active;
}

class SwitchableBindingsTest : public ::testing::Test
{
protected:
    EditorTestRig rig;

    // The control must belong to the given panel, since only that panel's attachments are
    // searched. The control is asked as well as the attachments, so one that still names or shows
    // its former parameter fails even when the right attachment is active.
    void expectBinding (const QVJuce_VORDA_Panel& panel, const QVJuce_View& control, int moduleNumber,
                        const juce::String& suffix, bool continuous)
    {
        EXPECT_EQ (activeOn (panel, control), juce::StringArray (suffix));
        EXPECT_EQ (control.getParameterID(), id (moduleNumber, suffix));
        EXPECT_EQ (control.isContinuous(), continuous) << suffix;
        EXPECT_NEAR (control.getValue(), rig.plain (id (moduleNumber, suffix)), 1.0e-4f) << suffix;
    }

    // The AMOUNT knob's binding and ring target for a pressure destination.
    void expectDestination (int moduleNumber, int destination)
    {
        SCOPED_TRACE ("module " + std::to_string (moduleNumber) + " destination " + std::to_string (destination));
        auto& rear = rig.rear (moduleNumber);
        expectBinding (rear, rear.pressureAmountKnob, moduleNumber,
                       QVJuce_VORDA_KVORearPanel::pressureSuffix (destination), true);
    }
};

TEST_F (SwitchableBindingsTest, Vco3ModeChoosesTheParametersOfFrequencyAndIntro)
{
    auto& rear = rig.rear (4);
    // The two frequencies get distinct values first, so the value check in expectBinding can tell
    // a knob showing 7 from one still showing -5.5.
    rig.set (id (4, "VCO3SYNCFREQ"), 7.0f);
    rig.set (id (4, "VCO3FQ"), -5.5f);

    // Starting at mode 2 makes the loop leave the synced pair too: 2 to 1 swaps both knobs, while
    // 1 to 0 swaps the frequency and must keep VCO3Intro.
    const std::tuple<int, const char*, const char*, bool> table[] = {{2, "VCO3SYNCFREQ", "VCO3SYNCINTRO", false},
                                                                     {1, "VCO3LFOFREQ", "VCO3Intro", true},
                                                                     {0, "VCO3FQ", "VCO3Intro", true}};
    for (auto [mode, frequency, intro, continuous] : table)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        rig.set (id (4, "VCO3LFOMODE"), static_cast<float> (mode));
        expectBinding (rear, rear.vco3FrequencyKnob, 4, frequency, continuous);
        expectBinding (rear, rear.vco3IntroKnob, 4, intro, continuous);
    }

    // Synced, the FREQUENCY knob moves its own parameter in whole steps and leaves the free one alone.
    rig.set (id (4, "VCO3LFOMODE"), 2.0f);
    EditorTestRig::turn (rear.vco3FrequencyKnob, 9.0f);
    EXPECT_FLOAT_EQ (rig.plain (id (4, "VCO3SYNCFREQ")), 9.0f);
    EXPECT_FLOAT_EQ (rig.plain (id (4, "VCO3FQ")), -5.5f);
}

TEST_F (SwitchableBindingsTest, LfoSyncRebindsTheRateAndIntroKnobsOfItsOwnModuleOnly)
{
    rig.set (id (2, "lfosync"), 1.0f);
    expectBinding (rig.front (2), rig.front (2).lfoRateKnob, 2, "LFOSYNCRATE", false);
    expectBinding (rig.rear (2), rig.rear (2).lfoIntroKnob, 2, "LFOSYNCINTRO", false);
    expectBinding (rig.front (1), rig.front (1).lfoRateKnob, 1, "lforate", true);
    expectBinding (rig.rear (1), rig.rear (1).lfoIntroKnob, 1, "LFOINT", true);

    const float freeRate = rig.plain (id (2, "lforate"));
    EditorTestRig::turn (rig.front (2).lfoRateKnob, 4.0f);
    EXPECT_FLOAT_EQ (rig.plain (id (2, "LFOSYNCRATE")), 4.0f);
    EXPECT_FLOAT_EQ (rig.plain (id (2, "lforate")), freeRate);

    // Unsyncing must also bring the free rate back to the knob: its value is compared with
    // lforate, not with the 4 just dialled in.
    rig.set (id (2, "lfosync"), 0.0f);
    expectBinding (rig.front (2), rig.front (2).lfoRateKnob, 2, "lforate", true);
    expectBinding (rig.rear (2), rig.rear (2).lfoIntroKnob, 2, "LFOINT", true);
}

TEST_F (SwitchableBindingsTest, EachPressureDestinationBindsTheAmountKnobAndItsRing)
{
    auto& rear = rig.rear (5);
    // The index is the PRESSUREDEST value, so the order matters: 0 is the cutoff, 1 the level, 2
    // and 3 the VCO mod knobs, 4 the LFO rate.
    const std::array<QVJuce_Knob*, 5> targets{&rig.front (5).vcfCutoffKnob, &rig.levelKnob (5),
                                              &rig.front (5).vco1ModKnob, &rig.front (5).vco2ModKnob,
                                              &rig.front (5).lfoRateKnob};

    for (int destination = 0; destination < 5; ++destination)
    {
        rig.set (id (5, "PRESSUREDEST"), static_cast<float> (destination));
        expectDestination (5, destination);

        // Turning the AMOUNT knob edits that destination's amount and shows it on its ring.
        const float amount = 0.1f * static_cast<float> (destination + 1);
        // Destination 0 gets 0.1 and destination 4 gets 0.5, so a ring still showing another
        // destination's amount fails.
        EditorTestRig::turn (rear.pressureAmountKnob, amount);
        const auto suffix = QVJuce_VORDA_KVORearPanel::pressureSuffix (destination);
        EXPECT_NEAR (rig.plain (id (5, suffix)), amount, 1.0e-4f);
        EXPECT_NEAR (targets[static_cast<std::size_t> (destination)]->getSecondRingAmount(), amount, 1.0e-4f);
    }
}

TEST_F (SwitchableBindingsTest, GroupModeDestinationChangeRebindsEveryRearPanelNormalModeOnlyItsOwn)
{
    rig.set (id (3, "PRESSUREDEST"), 2.0f);
    expectDestination (3, 2);
    expectDestination (4, 0);

    rig.setEditMode (0);
    // Only module 3 is set, yet all eight rear panels must land on 4, module 3 coming from 2 and
    // module 4 from 0.
    rig.set (id (3, "PRESSUREDEST"), 4.0f);
    for (int n = 1; n <= 8; ++n)
        expectDestination (n, 4);
}

TEST_F (SwitchableBindingsTest, OpeningTheEditorBindsWhatTheStateHolds)
{
    // A second rig is needed because the fixture's is already constructed, and the callback that
    // sets the state is a constructor argument.
    EditorTestRig opened (
        [] (VordaAudioProcessor& processor)
        {
            vorda::test::setParameter (processor, "voice6lfosync", 1.0f);
            vorda::test::setParameter (processor, "voice6VCO3LFOMODE", 2.0f);
            vorda::test::setParameter (processor, "voice6PRESSUREDEST", 3.0f);
            vorda::test::setParameter (processor, "voice6PRESSUREAMOUNT", 0.3f);
            vorda::test::setParameter (processor, "voice6V2MPressureTrim", -0.4f);
            vorda::test::setParameter (processor, "voice6AmpPressureTrim", 0.6f);
        });
    auto& front = opened.front (6);
    auto& rear = opened.rear (6);
    EXPECT_EQ (activeOn (front, front.lfoRateKnob), juce::StringArray ("LFOSYNCRATE"));
    EXPECT_EQ (activeOn (rear, rear.lfoIntroKnob), juce::StringArray ("LFOSYNCINTRO"));
    EXPECT_EQ (activeOn (rear, rear.vco3FrequencyKnob), juce::StringArray ("VCO3SYNCFREQ"));
    EXPECT_EQ (activeOn (rear, rear.pressureAmountKnob), juce::StringArray ("V2MPressureTrim"));

    // Every destination's amount shows on its ring, not only the chosen one.
    EXPECT_NEAR (front.vcfCutoffKnob.getSecondRingAmount(), 0.3f, 1.0e-4f);
    // This is destination 3, the one bound to the AMOUNT knob; 0.3 and 0.6 belong to destinations
    // 0 and 1.
    EXPECT_NEAR (front.vco2ModKnob.getSecondRingAmount(), -0.4f, 1.0e-4f);
    EXPECT_NEAR (opened.levelKnob (6).getSecondRingAmount(), 0.6f, 1.0e-4f);
}

// Automation and mapped controllers change these on other threads.
class SwitchableBindingsConcurrencyTest : public SwitchableBindingsTest
{
};

TEST_F (SwitchableBindingsConcurrencyTest, RebindingFromAnotherThreadHappensOnTheMessageThread)
{
    std::thread automation (
        [this]
        {
            rig.set (id (7, "VCO3LFOMODE"), 2.0f);
            rig.set (id (7, "lfosync"), 1.0f);
            rig.set (id (7, "PRESSUREDEST"), 1.0f);
        });
    // Joined before anything is checked, so all three values are set and only the rebinding can
    // still be outstanding.
    vorda::test::joinWithinLimit (automation, "the automation thread");

    auto& front = rig.front (7);
    auto& rear = rig.rear (7);
    // Each condition follows one of the three parameters the thread set. The ASSERT ends the test
    // on a timeout, so the checks below don't report knobs that were never rebound.
    ASSERT_TRUE (EditorTestRig::waitFor (
        [&]
        {
            return activeOn (rear, rear.pressureAmountKnob) == juce::StringArray ("AmpPressureTrim") &&
                   activeOn (front, front.lfoRateKnob) == juce::StringArray ("LFOSYNCRATE") &&
                   activeOn (rear, rear.vco3IntroKnob) == juce::StringArray ("VCO3SYNCINTRO");
        }));
    expectDestination (7, 1);
    expectBinding (rear, rear.vco3FrequencyKnob, 7, "VCO3SYNCFREQ", false);
    expectBinding (rear, rear.lfoIntroKnob, 7, "LFOSYNCINTRO", false);
}
} // namespace
