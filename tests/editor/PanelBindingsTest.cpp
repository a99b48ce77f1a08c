/*
 * Checks that panel and mixer controls are tied to the right parameters and carry the right widget
 * numbers. The binding test passes controls through one sweep, which changes the parameter from
 * the host side and reads the control, then turns the control and reads the parameter. The
 * numbering test compares freshly built modules with tables of offsets keyed by parameter suffix.
 * A control added to a panel therefore needs a matching change to the expected count and, if it is
 * numbered, to the tables.
 */
#include "EditorTestRig.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using vorda::test::EditorTestRig;

class PanelBindingsTest : public ::testing::Test
{
protected:
    EditorTestRig rig;

    // A legal plain value of the parameter at a position of its range.
    static float legalValueAt (juce::RangedAudioParameter& parameter, float position)
    {
        const auto& range = parameter.getNormalisableRange();
        return range.snapToLegalValue (range.convertFrom0to1 (position));
    }

    static float plainOf (juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    // Parameter exists, a host change moves the control, a user change reaches the host.
    void sweep (QVJuce_View& control, bool hostMovesControl = true)
    {
        SCOPED_TRACE (control.getParameterID().toStdString());
        auto* parameter = rig.state().getParameter (control.getParameterID());
        // A failed assertion leaves this sweep only; the caller carries on with its next control.
        ASSERT_NE (parameter, nullptr);

        if (hostMovesControl)
        {
            float target = legalValueAt (*parameter, 0.25f);
            if (juce::approximatelyEqual (target, plainOf (*parameter)))
                target = legalValueAt (*parameter, 0.75f);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (target));
            // The tolerance grows with the value, from 0.0001 at 0 to about 0.1 at 1000, because
            // the value passes through a normalised float.
            EXPECT_NEAR (control.getValue(), target, 1.0e-4f * (1.0f + std::abs (target)));
        }

        float chosen = legalValueAt (*parameter, 1.0f);
        if (juce::approximatelyEqual (chosen, plainOf (*parameter)))
            chosen = legalValueAt (*parameter, 0.0f);
        EditorTestRig::turn (control, chosen);
        EXPECT_NEAR (plainOf (*parameter), chosen, 1.0e-4f * (1.0f + std::abs (chosen)));
    }
};

TEST_F (PanelBindingsTest, EveryControlOfBothPanelsAndTheMixersIsBoundBothWays)
{
    auto& front = rig.front (6);
    auto& rear = rig.rear (6);

    int swept = 0;
    for (QVJuce_VORDA_Panel* panel : std::initializer_list<QVJuce_VORDA_Panel*>{&front, &rear})
        for (auto* control : panel->getControls())
        {
            EXPECT_TRUE (control->getParameterID().startsWith ("voice6")) << control->getParameterID();
            sweep (*control);
            ++swept;
        }
    for (QVJuce_View* key : std::initializer_list<QVJuce_View*>{&front.soloButton, &front.muteButton, &front.copyButton,
                                                                &front.pasteButton})
    {
        // The sweep looks up its parameter by the control's ID, so the key first takes the ID of
        // the parameter its attachment is bound to.
        key->setParameterID (key->getParameterAttachment()->getParameter().getParameterID());
        sweep (*key);
        ++swept;
    }
    // 57 in all: 53 from the control lists of the two panels and 4 from the keys swept separately.
    // It catches a control dropped from a list, which the loops would pass over in silence.
    EXPECT_EQ (swept, 20 + 6 + 19 + 8 + 4);

    for (auto* mixer : {&rig.lowerMixer, &rig.upperMixer})
    {
        for (auto* knob : mixer->knobs)
            sweep (*knob);
        // The group keys show their four modules' state; a press sets the group parameter.
        for (QVJuce_View* key : std::initializer_list<QVJuce_View*>{&mixer->soloButton, &mixer->muteButton})
        {
            key->setParameterID (key->getParameterAttachment()->getParameter().getParameterID());
            sweep (*key, false);
        }
    }
}

TEST_F (PanelBindingsTest, WidgetNumbersAreModuleTimesSixtySevenPlusTheControlsOffset)
{
    // Offsets run from 25 for the lamp to 82, a span narrower than 67, so neighbouring modules
    // cannot collide: module 1 ends at 149 and module 2 starts at 159.
    const std::map<juce::String, int> frontOffsets{
        {"vco1frequency", 26}, {"vco2frequency", 27}, {"vco1pulse", 28},    {"vco2pulse", 29},
        {"vco1mix", 30},       {"vco2mix", 31},       {"vco1mod", 32},      {"vco2mod", 33},
        {"vco1modsource", 34}, {"vco2modsource", 35}, {"oscsync", 36},      {"vcfcutoff", 37},
        {"vcfresonance", 38},  {"vcfmode", 41},       {"vcfmodsource", 42}, {"vcfmoddepth", 43},
        {"env1attack", 44},    {"env1decay", 45},     {"env1sustain", 46},  {"env2attack", 47},
        {"env2decay", 48},     {"env2sustain", 49},   {"lforate", 50},      {"Bandpass", 56},
        {"VCO3MX", 59},        {"lfosync", 63}};
    const std::map<juce::String, int> rearOffsets{
        {"vcfvelocity", 39},   {"vcfkeyscale", 40},   {"VCO1V", 51},          {"VCO2V", 58},        {"VCO3V", 60},
        {"VCO3FQ", 61},        {"VCO3EXT", 62},       {"LFOINT", 65},         {"LFORetrigger", 66}, {"VCO3LFOMODE", 67},
        {"VCO3ENVSOURCE", 68}, {"VCO3WAVEOUT", 69},   {"PRESSUREAMOUNT", 72}, {"PRESSUREDEST", 73}, {"VCFRESVEL", 74},
        {"VCFMODEVEL", 75},    {"VCO1MODVEL", 76},    {"VCO2MODVEL", 77},     {"ENV1VEL", 78},      {"ENV2VEL", 79},
        {"VCO3Intro", 80},     {"VCO3Retrigger", 81}, {"AmpVelocity", 82}};

    for (const int n : {1, 8})
    {
        SCOPED_TRACE ("module " + std::to_string (n));
        // A module as built, before any binding switches a knob to another parameter.
        QVJuce_VORDA_KVO module (n, *rig.processor, rig.state());
        // For the cutoff knob this expects 67 + 37 = 104 in module 1 and 536 + 37 = 573 in module
        // 8. A suffix absent from the table makes at() throw, which fails the test.
        for (auto* control : module.frontPanel.getControls())
            EXPECT_EQ (control->getWidgetNumber(), n * 67 + frontOffsets.at (control->getParameterSuffix()))
                << control->getParameterID();
        for (auto* control : module.rearPanel.getControls())
        {
            if (control == &module.rearPanel.lfoWaveDisplay || control == &module.rearPanel.filterTrackCentreDisplay ||
                control == &module.rearPanel.filterTrackCurveSwitch)
                continue; // unnumbered
            // The wave knob is recognised by its address and takes 64 directly; its suffix has no
            // entry in the table.
            const int offset =
                control == &module.rearPanel.lfoWaveKnob ? 64 : rearOffsets.at (control->getParameterSuffix());
            EXPECT_EQ (control->getWidgetNumber(), n * 67 + offset) << control->getParameterID();
        }
        EXPECT_EQ (module.frontPanel.activityLed.getWidgetNumber(), n * 67 + 25);
        EXPECT_EQ (module.frontPanel.muteButton.getWidgetNumber(), n * 67 + 54);
        EXPECT_EQ (module.frontPanel.soloButton.getWidgetNumber(), n * 67 + 55);
    }

    // Mixer knobs follow the module rule too, with offset 52 for pan and 53 for level: module 5
    // gives 5 * 67 + 52 = 387. The master knobs' 11 and 12 lie below the first module's numbers.
    const std::array<int, 4> lowerPans{119, 186, 253, 320}, upperPans{387, 454, 521, 588};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (rig.lowerMixer.panKnobs[i].getWidgetNumber(), lowerPans[i]);
        EXPECT_EQ (rig.lowerMixer.levelKnobs[i].getWidgetNumber(), lowerPans[i] + 1);
        EXPECT_EQ (rig.upperMixer.panKnobs[i].getWidgetNumber(), upperPans[i]);
        EXPECT_EQ (rig.upperMixer.levelKnobs[i].getWidgetNumber(), upperPans[i] + 1);
    }
    EXPECT_EQ (rig.lowerMixer.masterKnob.getWidgetNumber(), 11);
    EXPECT_EQ (rig.upperMixer.masterKnob.getWidgetNumber(), 12);
}
} // namespace
