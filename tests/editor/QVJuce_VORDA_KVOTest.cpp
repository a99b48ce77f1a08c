/*
 * Tests the eight modules as units: the messages they send upward, turning between front and rear,
 * locking, copy and paste, and the velocity rings. Keys are clicked through their mouse handlers,
 * and a recorder on a module or on the view around them collects what arrives. Locks live in the
 * per-instance state tree, whose children count from 0 while modules count from 1, so module 3 is
 * child 2. Panels, keys and parameters are all expected to follow that tree.
 */
#include "EditorTestRig.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::EditorTestRig;
using vorda::test::MessageRecorder;
using vorda::test::mouseEvent;

class ModuleTest : public ::testing::Test
{
protected:
    EditorTestRig rig;

    // A press and release; the messages it sends upward arrive through the message loop.
    static void click (QVJuce_View& key)
    {
        key.mouseDown (mouseEvent (key, {3.0f, 3.0f}));
        key.mouseUp (mouseEvent (key, {3.0f, 3.0f}));
        // Without this a recorder read right after the click would still be empty.
        vorda::test::runMessageLoop (20);
    }

    static juce::String id (int moduleNumber, const char* suffix)
    {
        return "voice" + juce::String (moduleNumber) + suffix;
    }
};

TEST_F (ModuleTest, ZoomRequestsLeaveTheModuleWithItsNumber)
{
    // The key's click becomes "zoom,1,7" and a bare "zoom" becomes "zoom,7". Messages that only
    // resemble it, or are something else, go up unchanged, so "zoomed,1" gets no module number
    // added.
    MessageRecorder messages (rig.module (7));
    click (rig.front (7).zoomButton);
    rig.module (7).actionListenerCallback ("zoom");
    rig.module (7).actionListenerCallback ("zoomed,1");
    rig.module (7).actionListenerCallback ("cg,1,500");
    EXPECT_EQ (messages.take(), juce::StringArray ({"zoom,1,7", "zoom,7", "zoomed,1", "cg,1,500"}));

    // The rear panel's ZOOM goes the same way.
    MessageRecorder rearMessages (rig.module (2));
    click (rig.rear (2).zoomButton);
    EXPECT_EQ (rearMessages.take(), juce::StringArray ({"zoom,1,2"}));
}

TEST_F (ModuleTest, FlipCornerTurnsTheModuleAndTheViewSaysWhetherAllAreTurned)
{
    MessageRecorder moduleMessages (rig.module (1));
    // This message makes module 1 report "kvo flipped" without turning it; only its own corner key
    // does that below.
    rig.module (1).actionListenerCallback ("flip kvo,5");
    EXPECT_FALSE (rig.module (1).isFlipped());
    EXPECT_EQ (moduleMessages.take(), juce::StringArray ({"kvo flipped"}));

    MessageRecorder viewMessages (rig.modules);
    // Each turn makes the view look at all eight modules. Module 8 is still on its front during
    // these seven clicks, so the answer is the same seven times.
    for (int n = 1; n <= 7; ++n)
        click (rig.module (n).flipButton);
    EXPECT_TRUE (rig.module (1).isFlipped());
    EXPECT_EQ (rig.rear (1).getParentComponent(), &rig.module (1));
    juce::StringArray sevenTimes;
    for (int n = 1; n <= 7; ++n)
        sevenTimes.add ("not all kvos are flipped");
    EXPECT_EQ (viewMessages.take(), sevenTimes);

    // The eighth turn completes the set, and turning any one back, here module 4, ends it again.
    click (rig.module (8).flipButton);
    EXPECT_EQ (viewMessages.take(), juce::StringArray ({"all kvos are flipped"}));
    click (rig.module (4).flipButton);
    EXPECT_FALSE (rig.module (4).isFlipped());
    EXPECT_EQ (viewMessages.take(), juce::StringArray ({"not all kvos are flipped"}));
}

TEST_F (ModuleTest, RestoreSideTakesThePanelsBackAndShowsTheSideTheCornerShows)
{
    auto& module = rig.module (5);
    click (module.flipButton);

    // The zoom view borrows both panels.
    juce::Component zoomView;
    // Adding a component to a new parent takes it away from the old one, so from here on the
    // module holds neither panel.
    zoomView.addAndMakeVisible (module.frontPanel);
    zoomView.addAndMakeVisible (module.rearPanel);

    module.restoreSide();
    EXPECT_EQ (module.rearPanel.getParentComponent(), &module);
    EXPECT_TRUE (module.rearPanel.isVisible());
    // Only the side being shown gets the module as parent; the front stays without one until it is
    // turned to.
    EXPECT_EQ (module.frontPanel.getParentComponent(), nullptr);
    EXPECT_EQ (module.getCurrentTabIndex(), 1);
}

TEST_F (ModuleTest, LockWrittenToTheStateTreeLocksOnlyThatModule)
{
    // Child 2 is module 3. The lock is written as an integer here and as a double below, and both
    // have to be read as on or off.
    rig.processor->getPerInstanceState().getChild (2).setProperty ("lock", 1, nullptr);
    EXPECT_TRUE (rig.front (3).isDisabled());
    EXPECT_TRUE (rig.rear (3).isDisabled());
    EXPECT_FLOAT_EQ (rig.front (3).lockButton.getValue(), 1.0f);
    // The neighbours on both sides are checked, which would catch a count that is off by one.
    EXPECT_FALSE (rig.front (2).isDisabled() || rig.rear (4).isDisabled());

    rig.processor->getPerInstanceState().getChild (2).setProperty ("lock", 0.0, nullptr);
    EXPECT_FALSE (rig.front (3).isDisabled() || rig.rear (3).isDisabled());
    EXPECT_FLOAT_EQ (rig.front (3).lockButton.getValue(), 0.0f);
}

TEST_F (ModuleTest, LockKeyWritesTheStateTreeAsAnUndoableStep)
{
    click (rig.front (6).lockButton);
    EXPECT_TRUE (static_cast<bool> (rig.processor->getPerInstanceState().getChild (5).getProperty ("lock")));
    EXPECT_TRUE (rig.rear (6).isDisabled());

    // The click has to leave a step in the undo history, since undo() returns false when there is
    // nothing to take back. The panels and the key then follow the tree without another click.
    ASSERT_TRUE (rig.state().undoManager->undo());
    EXPECT_FALSE (rig.rear (6).isDisabled());
    EXPECT_FLOAT_EQ (rig.front (6).lockButton.getValue(), 0.0f);
}

TEST_F (ModuleTest, CopyAndPasteCarryAModulesSettingsButNotItsLevelAndPan)
{
    rig.set (id (2, "vcfcutoff"), 0.25f);
    rig.set (id (2, "VCO3LFOMODE"), 2.0f);
    // Module 2's level of 0.3 must not travel: module 6 has to keep its own 0.9 after the paste.
    rig.set (id (2, "master"), 0.3f);
    rig.set (id (6, "master"), 0.9f);

    click (rig.front (2).copyButton);
    click (rig.front (6).pasteButton);

    EXPECT_NEAR (rig.plain (id (6, "vcfcutoff")), 0.25f, 1.0e-4f);
    EXPECT_NEAR (rig.front (6).vcfCutoffKnob.getValue(), 0.25f, 1.0e-4f);
    EXPECT_FLOAT_EQ (rig.plain (id (6, "VCO3LFOMODE")), 2.0f);
    // The pasted mode 2 also changes which parameter the frequency knob edits, so the paste has to
    // switch the knob to the synced frequency and not just write values.
    EXPECT_EQ (rig.rear (6).vco3FrequencyKnob.getParameterID(), id (6, "VCO3SYNCFREQ"));
    EXPECT_NEAR (rig.plain (id (6, "master")), 0.9f, 1.0e-4f);
}

TEST_F (ModuleTest, LockedModuleRefusesAPaste)
{
    rig.set (id (2, "vcfcutoff"), 0.25f);
    rig.set (id (6, "vcfcutoff"), 0.8f);
    click (rig.front (2).copyButton);
    // Locked after the copy, so the refusal comes from the target module. The clipboard has to
    // outlive the refused paste, because the same copy is pasted once the lock is off.
    rig.lockModule (6, true);

    click (rig.front (6).pasteButton);
    EXPECT_NEAR (rig.plain (id (6, "vcfcutoff")), 0.8f, 1.0e-4f);
    EXPECT_NEAR (rig.front (6).vcfCutoffKnob.getValue(), 0.8f, 1.0e-4f);

    rig.lockModule (6, false);
    click (rig.front (6).pasteButton);
    EXPECT_NEAR (rig.plain (id (6, "vcfcutoff")), 0.25f, 1.0e-4f);
}

TEST_F (ModuleTest, CopyAutomationMovesOnlyTheKey)
{
    // A host can automate the copy parameter. That moves the key on screen but must not take a
    // copy, so the clipboard stays invalid.
    rig.set (id (3, "copy"), 1.0f);
    EXPECT_FLOAT_EQ (rig.front (3).copyButton.getValue(), 1.0f);
    EXPECT_FALSE (rig.processor->getModuleClipboard().isValid());
}

TEST_F (ModuleTest, VelocityAmountsShowAsRingsOfTheKnobsTheyModulate)
{
    // Pairs the index of a velocity knob on the rear with the knob or level control whose ring
    // shows it. The indices follow the rear panel's array, not the order of the front controls.
    const std::tuple<int, QVJuce_Knob*> links[] = {{8, &rig.front (4).mixVco1Knob},
                                                   {0, &rig.front (4).vcfCutoffKnob},
                                                   {1, &rig.front (4).vcfModeKnob},
                                                   {2, &rig.front (4).vcfResonanceKnob},
                                                   {9, &rig.front (4).mixVco2Knob},
                                                   {10, &rig.front (4).mixVco3Knob},
                                                   {3, &rig.front (4).vco1ModKnob},
                                                   {4, &rig.front (4).vco2ModKnob},
                                                   {6, &rig.front (4).env1AttackKnob},
                                                   {7, &rig.front (4).env2AttackKnob},
                                                   {5, &rig.levelKnob (4)}};

    for (auto [velocityKnob, ring] : links)
    {
        auto& amount = rig.rear (4).velocityKnobs[static_cast<std::size_t> (velocityKnob)];
        SCOPED_TRACE (amount.getParameterID().toStdString());
        // The amount is changed in two ways, by turning the knob and by setting the parameter,
        // with different values, so a ring that misses the second way still shows -0.35 and fails.
        EditorTestRig::turn (amount, -0.35f);
        EXPECT_NEAR (ring->getRingAmount(), -0.35f, 1.0e-4f);
        rig.set (amount.getParameterID(), 0.6f); // automation or a patch
        EXPECT_NEAR (ring->getRingAmount(), 0.6f, 1.0e-4f);
    }
    // Module 3's ring stays at zero, so the links do not cross between modules.
    EXPECT_FLOAT_EQ (rig.front (3).mixVco1Knob.getRingAmount(), 0.0f);
}
} // namespace
