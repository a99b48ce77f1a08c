/*
 * Pins the pixel layout of the panels, the mixer and the view of all modules, along with the
 * pairing of sibling controls. Most tests build one component directly on a processor, give it a
 * fixed size and compare child bounds, captions and fonts with exact numbers. Zooming is a
 * two-step affair: the zoom button holds the state, and a following layout pass applies it. The
 * expected values include integer rounding, so a change in how a position is rounded can fail a
 * test by one pixel.
 */
#include "EditorTestRig.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::EditorTestRig;

// Halves are whole numbers, so an odd size leaves its spare pixel on the right and bottom: 51 by
// 51 around (485, 1025) starts at (460, 1000).
juce::Rectangle<int> centredAt (int width, int height, int centreX, int centreY)
{
    return juce::Rectangle<int> (width, height).withCentre ({centreX, centreY});
}

class PanelLayoutTest : public ::testing::Test
{
protected:
    // The order of these members is required: JUCE's GUI must be up before the processor is made
    // and go down after it, and state refers into the processor.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = vorda::test::makeProcessor (48000.0, 256);
    juce::AudioProcessorValueTreeState& state = processor->getParameterState();
};

TEST_F (PanelLayoutTest, RearPanelAtItsSizeInTheAllModulesView)
{
    QVJuce_VORDA_KVORearPanel rear (8, *processor, state);
    rear.setBounds (0, 0, 571, 545);

    EXPECT_EQ (rear.titleLabel.getText(), "REAR PANEL - KVO 8");
    // The title is 109 high and centred on y = 19, so it starts at 19 - 54 = -35, above the
    // panel's edge.
    EXPECT_EQ (rear.titleLabel.getBounds(), juce::Rectangle<int> (0, -35, 571, 109));
    // The columns keep a margin of 23 pixels: 23 + 114 + 23 = 160, 160 + 114 + 23 = 297, and 297 +
    // 251 ends at 548, 23 short of 571. The two lower boxes end at 548 as well.
    EXPECT_EQ (rear.sectionVco3.getBounds(), juce::Rectangle<int> (23, 44, 114, 450));
    EXPECT_EQ (rear.sectionLfo.getBounds(), juce::Rectangle<int> (160, 44, 114, 332));
    EXPECT_EQ (rear.sectionVelocity.getBounds(), juce::Rectangle<int> (297, 44, 251, 332));
    EXPECT_EQ (rear.sectionFilterTrack.getBounds(), juce::Rectangle<int> (160, 384, 183, 106));
    EXPECT_EQ (rear.sectionAftertouch.getBounds(), juce::Rectangle<int> (365, 384, 183, 106));

    // Knob bounds are relative to their section: 18 + 39 = 57 is the middle of the 114 wide box.
    EXPECT_EQ (rear.vco3FrequencyKnob.getBounds(), juce::Rectangle<int> (18, 40, 79, 79));
    EXPECT_EQ (rear.vco3IntroKnob.getBounds(), juce::Rectangle<int> (18, 372, 79, 79));
    for (auto& knob : rear.velocityKnobs)
        EXPECT_EQ (knob.getBounds().getWidth(), 79);
    EXPECT_EQ (rear.vco3WaveShapeSwitch.getBounds().getWidth(), 68);
    EXPECT_EQ (rear.vco3WaveShapeSwitch.getBounds().getHeight(), 22);
    EXPECT_EQ (rear.vco3ModSourceSwitch.getBounds().getWidth(), 45);
    EXPECT_EQ (rear.lfoRetriggerSwitch.getBounds().getHeight(), 22);

    EXPECT_EQ (rear.loadButton.getBounds(), juce::Rectangle<int> (340, 496, 32, 32));
    EXPECT_EQ (rear.activityLed.getBounds(), juce::Rectangle<int> (267, 494, 37, 37));
    EXPECT_EQ (rear.zoomButton.getBounds(), juce::Rectangle<int> (201, 496, 32, 32));

    EXPECT_EQ (rear.sectionVco3.getCornerSize(), 17);
    EXPECT_EQ (rear.sectionVco3.getDashLength(), 8);
    EXPECT_EQ (rear.sectionVco3.getDashGap(), 5);
}

TEST_F (PanelLayoutTest, RearPanelZoomedMovesLoadAndSaveAndHidesZoomAndLamp)
{
    QVJuce_VORDA_KVORearPanel rear (3, *processor, state);
    rear.setBounds (0, 0, 1142, 1091);
    EXPECT_EQ (rear.velocityLabels[1].getText(), "CUTOFF");

    // Setting the button changes no caption by itself, so both directions of the zoom need the
    // explicit resized() call.
    rear.zoomButton.setValue (1.0f);
    EXPECT_EQ (rear.velocityLabels[1].getText(), "CUTOFF") << "captions change only with a layout";
    rear.resized();
    EXPECT_TRUE (rear.isZoomed());
    EXPECT_EQ (rear.loadButton.getBounds(), centredAt (51, 51, 485, 1025));
    EXPECT_EQ (rear.saveButton.getBounds(), centredAt (51, 51, 656, 1025));
    EXPECT_EQ (rear.loadLabel.getText(), "KVO LOAD");
    EXPECT_EQ (rear.saveLabel.getText(), "KVO SAVE");
    EXPECT_EQ (rear.velocityLabels[1].getText(), "FREQUENCY");
    EXPECT_EQ (rear.velocityLabels[3].getText(), "RESONANCE");
    EXPECT_FALSE (rear.zoomButton.isVisible() || rear.activityLed.isVisible() || rear.zoomLabel.isVisible());

    rear.zoomButton.setValue (0.0f);
    rear.resized();
    EXPECT_TRUE (rear.zoomButton.isVisible() && rear.activityLed.isVisible() && rear.zoomLabel.isVisible());
    EXPECT_EQ (rear.loadLabel.getText(), "LOAD");
    EXPECT_EQ (rear.velocityLabels[3].getText(), "RES");
    // Back in the normal layout the key is larger than its zoomed 51 pixels, and about twice the
    // 32 it has at half this panel width.
    EXPECT_EQ (rear.loadButton.getWidth(), 65);
}

TEST_F (PanelLayoutTest, FrontPanelAtAThousandPixelsNormalAndZoomed)
{
    QVJuce_VORDA_KVOFrontPanel front (5, *processor, state);
    EXPECT_EQ (front.titleLabel.getText(), "SYNTHESIZER EXPANDER MODULE 5");

    for (const bool zoomed : {false, true})
    {
        SCOPED_TRACE (zoomed ? "zoomed" : "normal");
        front.zoomButton.setValue (zoomed ? 1.0f : 0.0f);
        front.setBounds (0, 0, 1000, 1000);
        // The second pass sets the same bounds again, for which JUCE sends no resized(), so
        // without this call the zoomed layout would never be applied.
        front.resized();

        // Zooming shrinks the keys and the lamp around unchanged centres, while the knobs keep
        // their width.
        const int key = zoomed ? 45 : 57, lamp = zoomed ? 52 : 65;
        EXPECT_EQ (front.activityLed.getBounds(), centredAt (lamp, lamp, 500, 940));
        EXPECT_EQ (front.pasteButton.getBounds(), centredAt (key, key, 260, 940));
        EXPECT_EQ (front.soloButton.getBounds(), centredAt (key, key, 740, 940));
        for (auto* knob : front.getKnobs())
            EXPECT_EQ (knob->getBounds().getWidth(), 138) << knob->getParameterID();
        EXPECT_FLOAT_EQ (front.vcfLabels[1].getFont().getHeight(), zoomed ? 25.0f : 27.0f);
        // The PASTE caption sits at 0.55 of its key, the others at the middle.
        EXPECT_EQ (front.buttonLabels[1].getBounds().getCentreX(),
                   static_cast<int> (front.pasteButton.getX() + 0.55 * front.pasteButton.getWidth()));
        EXPECT_EQ (front.buttonLabels[4].getBounds().getCentreX(),
                   static_cast<int> (front.soloButton.getX() + 0.5 * front.soloButton.getWidth()));
    }

    // ENV 2 SUSTAIN stands a little higher than ATTACK and DECAY.
    const int height = front.sectionEnv2.getHeight();
    EXPECT_EQ (front.env2AttackKnob.getBounds().getCentreY(), static_cast<int> (0.675 * height));
    EXPECT_EQ (front.env2SustainKnob.getBounds().getCentreY(), static_cast<int> (0.67 * height));
}

TEST_F (PanelLayoutTest, EmptyPanelsLayOutWithoutFailing)
{
    QVJuce_VORDA_KVOFrontPanel front (1, *processor, state);
    QVJuce_VORDA_KVORearPanel rear (1, *processor, state);
    QVJuce_VORDA_VolumePanel mixer (1, *processor);
    // A new component may already be empty, in which case setBounds changes nothing, so the layout
    // is called directly. One zero side is enough for a child to count as empty.
    for (juce::Component* panel : std::initializer_list<juce::Component*>{&front, &rear, &mixer})
    {
        panel->setBounds (0, 0, 0, 0);
        panel->resized();
        for (auto* child : panel->getChildren())
            EXPECT_TRUE (child->getWidth() == 0 || child->getHeight() == 0);
    }
}

TEST_F (PanelLayoutTest, MixerAtItsSizeBesideTheModules)
{
    QVJuce_VORDA_VolumePanel mixer (2, *processor);
    mixer.setBounds (0, 0, 266, 545);

    EXPECT_EQ (mixer.titleLabel.getText(), "UPPER MODULE");
    EXPECT_EQ (mixer.titleLabel.getBounds(), centredAt (266, 109, 133, 19));
    // Font heights are fractions of the panel height and stay unrounded: 0.045 * 545 = 24.525
    // here, and 0.0275 * 545 = 14.9875 for the SOLO caption.
    EXPECT_FLOAT_EQ (mixer.titleLabel.getFont().getHeight(), 24.525f);
    EXPECT_EQ (mixer.levelBox.getBounds(), juce::Rectangle<int> (27, 44, 213, 322));
    EXPECT_EQ (mixer.masterBox.getBounds(), juce::Rectangle<int> (27, 376, 213, 109));
    EXPECT_EQ (mixer.levelBox.getDashLength(), 8);
    EXPECT_EQ (mixer.levelBox.getDashGap(), 5);
    EXPECT_EQ (mixer.levelBox.getCornerSize(), 17);

    const int rows[] = {48, 122, 199, 273};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (mixer.levelKnobs[i].getBounds(), centredAt (79, 79, 63, rows[i]));
        EXPECT_EQ (mixer.panKnobs[i].getBounds(), centredAt (79, 79, 149, rows[i]));
    }
    // The three keys stand at a quarter, half and three quarters of the width, cut to whole
    // pixels: 66.5 becomes 66 and 199.5 becomes 199.
    EXPECT_EQ (mixer.lockButton.getBounds(), centredAt (33, 33, 66, 512));
    EXPECT_EQ (mixer.soloButton.getBounds(), centredAt (33, 33, 133, 512));
    EXPECT_EQ (mixer.muteButton.getBounds(), centredAt (33, 33, 199, 512));
    EXPECT_FLOAT_EQ (mixer.soloLabel.getFont().getHeight(), 14.9875f);
    // Mixer 2 serves the upper half, so its first strip is module 5.
    EXPECT_EQ (mixer.moduleLabels[0].getText(), "5");
    EXPECT_EQ (mixer.levelsLabel.getText(), "L\nE\nV\nE\nL\nS");
}

TEST_F (PanelLayoutTest, AllModulesInTwoRowsAtTheDesignSize)
{
    QVJuce_VORDA_KVOView view (*processor, state);
    view.setBounds (0, 0, 2285, 1091);

    // 2285 does not divide by four, so the last column takes the remainder, 2285 - 1713 = 572. The
    // height splits likewise into 545 for modules 5 to 8 on top and 546 for modules 1 to 4 below.
    const int columns[] = {0, 571, 1142, 1713};
    for (int i = 0; i < 4; ++i)
    {
        const int width = i == 3 ? 572 : 571;
        EXPECT_EQ (view.getModule (5 + i).getBounds(), juce::Rectangle<int> (columns[i], 0, width, 545));
        EXPECT_EQ (view.getModule (1 + i).getBounds(), juce::Rectangle<int> (columns[i], 545, width, 546));
    }

    // The module fills itself with its panel and puts the flip corner in its lower right corner.
    auto& module = view.getModule (3);
    EXPECT_EQ (module.frontPanel.getBounds(), module.getLocalBounds());
    EXPECT_EQ (module.flipButton.getBounds(), centredAt (42, 42, 545, 521));
    // The last child is frontmost in JUCE, so the corner is drawn over the panel that fills the
    // module and gets the mouse first.
    EXPECT_EQ (module.getIndexOfChildComponent (&module.flipButton), module.getNumChildComponents() - 1);
}

TEST_F (PanelLayoutTest, SiblingsArePairedByPositionInModuleOrder)
{
    QVJuce_VORDA_KVOView view (*processor, state);

    const auto& siblings = view.getModule (5).frontPanel.getControls()[3]->getSiblings();
    // Module 5 leaves itself out, and the remaining modules keep their ascending order.
    const int expected[] = {1, 2, 3, 4, 6, 7, 8};
    for (std::size_t k = 0; k < siblings.size(); ++k)
        EXPECT_EQ (siblings[k], view.getModule (expected[k]).frontPanel.getControls()[3]);

    // Every position pairs controls of the same parameter suffix, on both sides of the modules.
    for (int n = 1; n <= 8; ++n)
        for (auto* panel :
             std::initializer_list<QVJuce_VORDA_Panel*>{&view.getModule (n).frontPanel, &view.getModule (n).rearPanel})
            for (auto* control : panel->getControls())
                for (auto* sibling : control->getSiblings())
                {
                    ASSERT_NE (sibling, nullptr);
                    EXPECT_EQ (sibling->getParameterSuffix(), control->getParameterSuffix());
                }
}
} // namespace
