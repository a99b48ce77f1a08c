/*
 * Checks the info box alone and then inside an editor, where the product badge opens it and its
 * done button hides it. The second test keeps the bounds of the first opening to compare with
 * those of the next.
 */
#include "editor/EditorShellRig.h"

#include "processor/VordaAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::EditorShellRig;

TEST (InfoView, TheProductLineNamesTheBuild)
{
    // A box made without an editor still needs the framework running, and for as long as the box
    // lives.
    juce::ScopedJuceInitialiser_GUI framework;
    for (const auto* build : {"VST3", "Standalone", "AAX"})
    {
        QVJuce_VORDA_InfoView box (build);
        EXPECT_EQ (box.getProductLine(), juce::String ("Vorda: ") + build);
        EXPECT_EQ (box.getText(), "Version: 2.5.1");
        EXPECT_FALSE (box.isVisible()) << "it starts hidden";
    }
    EXPECT_TRUE (QVJuce_VORDA_InfoView::manualPage().isLocalFile()) << "never a network address";
}

TEST (InfoView, TheBadgeOpensItDoneHidesItAndItIsTheSameWhenShownAgain)
{
    EditorShellRig rig;
    rig.open (juce::AudioProcessor::wrapperType_VST3);
    auto& root = rig.root();
    root.setBounds (0, 0, 1456, 902);
    auto& box = root.infoView;
    EXPECT_EQ (box.getProductLine(), "Vorda: VST3");

    auto& badge = root.keyPatchView.productBadge;
    // A single click without a drag, with the badge as the event's component, since it is the
    // strip's mouseUp that receives it.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(), 0.0f,
                                  0.0f, 0.0f, 0.0f, 0.0f, &badge, &badge, juce::Time(), {}, juce::Time(), 1, false);
    root.keyPatchView.mouseUp (click);
    EXPECT_TRUE (box.isVisible());
    const auto bounds = box.getBounds();
    // 728 is half the root's width of 1456, while 541 lies 90 below half its height of 902.
    EXPECT_EQ (bounds, juce::Rectangle<int> (0, 0, 334, 198).withCentre ({728, 541}));

    box.doneButton.onClick (1.0f);
    EXPECT_FALSE (box.isVisible());
    root.keyPatchView.mouseUp (click);
    EXPECT_TRUE (box.isVisible());
    EXPECT_EQ (box.getBounds(), bounds);
    EXPECT_EQ (box.getProductLine(), "Vorda: VST3");
}
} // namespace
