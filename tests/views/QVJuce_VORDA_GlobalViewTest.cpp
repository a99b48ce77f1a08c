/*
 * Checks the global panel inside an open editor: its layout, the painted vibrato bracket, the edit
 * keys, the learn order and the parameter ranges. A fresh fixture opens the rig for each test.
 * Changes go in either through a key's own action or through rig.set, and the tests then compare
 * the parameter with what the controls show. Where a parameter change must first reach a control,
 * EditorShellRig::settle comes before the reads.
 */
#include "editor/EditorShellRig.h"

#include "processor/VordaAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::EditorShellRig;

class GlobalViewTest : public ::testing::Test
{
protected:
    GlobalViewTest()
    {
        // The editor is opened before its root is asked for and sized.
        rig.open();
        rig.root().setBounds (0, 0, 2551, 1580);
    }

    QVJuce_VORDA_GlobalView& panel() { return rig.root().globalView; }

    // Does by hand what a click does: 0 becomes 1, any other value becomes 0, and onClick gets the
    // new value. No mouse event is sent, so this says nothing about where the button can be hit.
    static void click (QVJuce_Button& button)
    {
        const float toggled = button.getValue() != 0.0f ? 0.0f : 1.0f;
        button.setValue (toggled);
        button.onClick (toggled);
    }

    // Compares the parameter and both keys at once. Mode 0 goes with GROUP lit, 2 with OFFSET lit
    // and 1 with neither, so the two keys are never expected lit together.
    void expectMode (float mode, float group, float offset, const char* when)
    {
        EditorShellRig::settle();
        EXPECT_EQ (rig.plain ("EditMode"), mode) << when;
        EXPECT_EQ (panel().groupButton.getValue(), group) << when;
        EXPECT_EQ (panel().offsetButton.getValue(), offset) << when;
    }

    EditorShellRig rig;
};

TEST_F (GlobalViewTest, TheVco1BoxAndEveryKnobAtTheBaseSize)
{
    panel().setBounds (0, 0, 478, 288);
    EXPECT_EQ (panel().vco1Section.getBounds(), juce::Rectangle<int> (23, 14, 112, 97));
    for (auto* knob : std::initializer_list<QVJuce_View*>{&panel().vco1Knob, &panel().vco2Knob, &panel().portamentoKnob,
                                                          &panel().vibratoRateKnob, &panel().vibratoAmountKnob,
                                                          &panel().detuneKnob, &panel().vintageKnob})
    {
        EXPECT_EQ (knob->getWidth(), 72);
        EXPECT_EQ (knob->getHeight(), 72);
    }
    // The edit keys' captions stand just below their box.
    EXPECT_GT (panel().getCaption (QVJuce_VORDA_GlobalView::groupCaption).getBounds().getCentreY(),
               panel().editSection.getBottom());
}

TEST_F (GlobalViewTest, TheVibratoBracketJoinsTheTopsOfRateAndAmountAtEverySize)
{
    // The second and third sizes are the base size times about 0.61 and 1.75, with its proportions
    // kept.
    for (const auto& size : {juce::Point<int> (478, 288), {292, 176}, {838, 505}})
    {
        panel().setBounds (0, 0, size.x, size.y);
        juce::Image image (juce::Image::RGB, size.x, size.y, true);
        juce::Graphics g (image);
        // Painting into an image of the panel's size spares the test from waiting for the window
        // to repaint.
        panel().paint (g);

        const auto bracket = panel().getVibratoBracket().getBounds();
        // The knobs' bounds count from the vibrato section; adding its position brings them into
        // the panel's coordinates, in which the bracket is measured.
        const auto rate = panel().vibratoRateKnob.getBoundsInParent() + panel().vibratoSection.getPosition();
        const auto amount = panel().vibratoAmountKnob.getBoundsInParent() + panel().vibratoSection.getPosition();
        EXPECT_NEAR (bracket.getX(), rate.getCentreX(), 1.0f) << size.x;
        EXPECT_NEAR (bracket.getRight(), amount.getCentreX(), 1.0f) << size.x;
        // The bracket's ends reach an eighth of the way down the knob: 9 pixels for a knob 72
        // high.
        EXPECT_NEAR (bracket.getBottom(), rate.getY() + 0.125f * static_cast<float> (rate.getHeight()), 1.0f);
    }
}

TEST_F (GlobalViewTest, GroupAndOffsetSwitchTheEditModeEachInOneUndoStep)
{
    expectMode (1.0f, 0.0f, 0.0f, "at start");
    click (panel().offsetButton);
    expectMode (2.0f, 0.0f, 1.0f, "OFFSET");
    click (panel().groupButton);
    expectMode (0.0f, 1.0f, 0.0f, "GROUP while OFFSET is lit");
    click (panel().groupButton);
    expectMode (1.0f, 0.0f, 0.0f, "GROUP again");

    // The three clicks left modes 2, 0 and 1, so the undos must give 0 and then 2. A click that
    // recorded two steps would stop an undo short of these.
    auto* undo = rig.state().undoManager;
    ASSERT_NE (undo, nullptr);
    undo->undo();
    expectMode (0.0f, 1.0f, 0.0f, "one undo: group again");
    undo->undo();
    expectMode (2.0f, 0.0f, 1.0f, "two undos: offset again");
    undo->redo();
    expectMode (0.0f, 1.0f, 0.0f, "redo");
}

TEST_F (GlobalViewTest, TheEditKeysFollowTheEditModeFromTheHost)
{
    rig.set ("EditMode", 2.0f);
    expectMode (2.0f, 0.0f, 1.0f, "host: offset");
    rig.set ("EditMode", 0.0f);
    expectMode (0.0f, 1.0f, 0.0f, "host: group");
    rig.set ("EditMode", 1.0f);
    expectMode (1.0f, 0.0f, 0.0f, "host: normal");
}

TEST_F (GlobalViewTest, LearnModeReachesTheTenControlsInOrder)
{
    const char* ids[] = {"VCO1GlobalFrequency", "VCO2GlobalFrequency", "GlobalPortamento",   "GlobalPortamentoSplit",
                         "GlobalVibratoRate",   "GlobalVibratoAmount", "GlobalVibratoSplit", "GlobalDetune",
                         "GlobalVintage",       "GlobalOctaveShift"};
    const auto& learnable = panel().getLearnableControls();
    // Stops here on a different count, since the loop below indexes ids by the position in
    // learnable.
    ASSERT_EQ (learnable.size(), std::size (ids));
    for (std::size_t i = 0; i < learnable.size(); ++i)
        EXPECT_EQ (learnable[i]->getParameterID(), ids[i]);
    EXPECT_EQ (panel().getNumAttachments(), 13);

    rig.root().setMidiLearnMode (true);
    for (auto* control : learnable)
        EXPECT_TRUE (control->isInMidiLearnMode());
    for (auto* other : std::initializer_list<QVJuce_View*>{&panel().referenceToneButton, &panel().bendRangeDisplay,
                                                           &panel().globalTuneDisplay, &panel().groupButton})
        EXPECT_FALSE (other->isInMidiLearnMode());
    rig.root().setMidiLearnMode (false);
}

TEST_F (GlobalViewTest, ControlsTakeTheirParametersRanges)
{
    EXPECT_EQ (panel().octaveSwitch.getMinimum(), -1.0f);
    EXPECT_EQ (panel().portamentoSplitSwitch.getMaximum(), 2.0f);
    EXPECT_FALSE (panel().vco1Knob.isContinuous());
    EXPECT_TRUE (panel().portamentoKnob.hasCubeSkew());
    // The value is in the parameter's own units, not scaled to 0 to 1, and the display must show
    // it unchanged.
    rig.set ("GlobalTune", 442.0f);
    EditorShellRig::settle();
    EXPECT_EQ (panel().globalTuneDisplay.getValue(), 442.0f);
}
} // namespace
