/*
 * Drives the editor's two mixer panels with made-up keys, clicks and knob turns, and checks what
 * reaches the processor's parameters, the engine's group modes, the stored locks and the
 * highlights. The lower panel serves modules 1 to 4 and the upper 5 to 8, so a key event goes to
 * both panels whenever all eight levels are to be linked. The panels ask the rig's set of held
 * keys whether A is down, so a test changes that set before it sends the event.
 */
#include "EditorTestRig.h"

#include "engine/SimpleParam.h"
#include "engine/vordavoice.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using vorda::test::EditorTestRig;
using vorda::test::mouseEvent;

// Gives the parameter ID of a module's level; modules count from 1, so level (3) is
// "voice3master".
juce::String level (int moduleNumber)
{
    return "voice" + juce::String (moduleNumber) + "master";
}

class MixerTest : public ::testing::Test
{
protected:
    EditorTestRig rig;
    // Points into rig, which must stay declared above it so that the panels exist when the
    // addresses are taken.
    std::array<QVJuce_VORDA_VolumePanel*, 2> mixers{&rig.lowerMixer, &rig.upperMixer};

    // Both mixers hear every key of the editor, as the root view's key listeners.
    void pressAltA()
    {
        // The held set comes first: a panel that gets Alt+A while A is not in it ignores the
        // press.
        rig.keys.held.insert ('A');
        const juce::KeyPress altA ('a', juce::ModifierKeys::altModifier, 0);
        for (auto* mixer : mixers)
            mixer->keyPressed (altA, nullptr);
    }

    void releaseA()
    {
        // The event below names no key, so the panels can learn only from the held set that A has
        // gone up.
        rig.keys.held.erase ('A');
        for (auto* mixer : mixers)
            mixer->keyStateChanged (false, nullptr);
    }

    int engineGroupMode (int moduleNumber)
    {
        // Modules count from 1 and the array from 0, so module 8 is at index 7. The mode is read
        // from the engine's own parameter, not from a panel, so it shows that the link went all
        // the way through.
        auto* module = rig.processor->getVoiceModules()[static_cast<std::size_t> (moduleNumber - 1)];
        return module->paramForId (level (moduleNumber))->getGroupMode();
    }

    void expectGroupedAmpEdit (bool on)
    {
        for (auto* mixer : mixers)
        {
            // Mode 0 is grouped and 1 is single, the reverse of the bool passed in.
            EXPECT_EQ (mixer->getAmpEditMode(), on ? 0 : 1);
            EXPECT_EQ (mixer->masterKnob.hasGroupHighlight(), on);
            for (auto& knob : mixer->levelKnobs)
                EXPECT_EQ (knob.hasGroupHighlight(), on);
            // The MASTER knob keeps its own group's amp for its ID and its gestures.
            EXPECT_EQ (mixer->masterKnob.getParameterID(),
                       mixer->getGroup() == 2 ? "UpperModuleAmp" : "LowerModuleAmp");
        }
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ (engineGroupMode (n), on ? 0 : 1) << "module " << n;
    }

    static void click (QVJuce_View& key)
    {
        key.mouseDown (mouseEvent (key, {3.0f, 3.0f}));
        key.mouseUp (mouseEvent (key, {3.0f, 3.0f}));
    }

    bool locked (int moduleNumber)
    {
        // A lock that was never written has no property; the empty value converts to false and
        // reads as unlocked.
        return static_cast<bool> (
            rig.processor->getPerInstanceState().getChild (moduleNumber - 1).getProperty ("lock"));
    }
};

TEST_F (MixerTest, AltAMovesAllEightLevelsAndBothGroupAmpsUntilTheAIsReleased)
{
    // Starts from eight different levels, 0.1 to 0.8, none of them 0.45, so a module that fails to
    // follow the group shows up.
    for (int n = 1; n <= 8; ++n)
        rig.set (level (n), 0.1f * static_cast<float> (n));

    pressAltA();
    expectGroupedAmpEdit (true);

    // One knob of the lower panel must carry the upper panel's modules too, in the parameters as
    // well as on the knobs.
    EditorTestRig::turn (rig.levelKnob (2), 0.45f);
    for (int n = 1; n <= 8; ++n)
    {
        EXPECT_NEAR (rig.plain (level (n)), 0.45f, 1.0e-4f) << n;
        EXPECT_NEAR (rig.levelKnob (n).getValue(), 0.45f, 1.0e-4f) << n;
    }
    EditorTestRig::turn (rig.upperMixer.masterKnob, 0.3f);
    EXPECT_NEAR (rig.plain ("UpperModuleAmp"), 0.3f, 1.0e-4f);
    EXPECT_NEAR (rig.plain ("LowerModuleAmp"), 0.3f, 1.0e-4f);

    // Letting go of Alt first keeps the grouped edit while A is held.
    for (auto* mixer : mixers)
        mixer->keyStateChanged (false, nullptr);
    expectGroupedAmpEdit (true);

    releaseA();
    expectGroupedAmpEdit (false);
    // After the release level 2 moves alone. The others keep the last grouped value and do not
    // return to their old ones: level 3 stays at 0.45, not 0.3.
    EditorTestRig::turn (rig.levelKnob (2), 0.7f);
    EXPECT_NEAR (rig.plain (level (2)), 0.7f, 1.0e-4f);
    EXPECT_NEAR (rig.plain (level (3)), 0.45f, 1.0e-4f);
    EXPECT_NEAR (rig.levelKnob (7).getValue(), 0.45f, 1.0e-4f);
    EditorTestRig::turn (rig.lowerMixer.masterKnob, 0.9f);
    EXPECT_NEAR (rig.plain ("LowerModuleAmp"), 0.9f, 1.0e-4f);
    EXPECT_NEAR (rig.plain ("UpperModuleAmp"), 0.3f, 1.0e-4f);
}

TEST_F (MixerTest, AltAWithoutTheAHeldOrWithoutAltDoesNothing)
{
    const juce::KeyPress altA ('a', juce::ModifierKeys::altModifier, 0);
    rig.lowerMixer.keyPressed (altA, nullptr); // the key state says A is already up
    rig.keys.held.insert ('A');
    rig.lowerMixer.keyPressed (juce::KeyPress ('a'), nullptr);
    EXPECT_EQ (rig.lowerMixer.getAmpEditMode(), 1);
    // With A held and Alt down this press meets both conditions, yet it must return false, as true
    // would stop the key here.
    EXPECT_FALSE (rig.lowerMixer.keyPressed (altA, nullptr)) << "the key travels on to the commands";
}

TEST_F (MixerTest, LosingTheKeyboardFocusEndsGroupedAmpEdit)
{
    // A stays in the held set for the whole test, so only the loss of focus can end the mode.
    pressAltA();
    for (auto* mixer : mixers)
        mixer->globalFocusChanged (nullptr); // the editor's window lost the focus: no key-up will come
    expectGroupedAmpEdit (false);
}

TEST_F (MixerTest, ClosingTheEditorWithAltAHeldUnlinksTheLevelsInTheEngine)
{
    {
        // Declared before the panels that refer to it, so it is destroyed after them.
        vorda::test::FakeKeyState keys;
        keys.held.insert ('A');
        // A second pair of panels on the rig's processor. Leaving the scope with A still held
        // plays the closing of the editor; upper, declared last, goes first, so lower briefly
        // outlives the knobs it was given.
        QVJuce_VORDA_VolumePanel lower (1, *rig.processor, keys), upper (2, *rig.processor, keys);
        lower.createAttachments (
            rig.state(), {&upper.levelKnobs[0], &upper.levelKnobs[1], &upper.levelKnobs[2], &upper.levelKnobs[3]});
        upper.createAttachments (
            rig.state(), {&lower.levelKnobs[0], &lower.levelKnobs[1], &lower.levelKnobs[2], &lower.levelKnobs[3]});
        const juce::KeyPress altA ('a', juce::ModifierKeys::altModifier, 0);
        lower.keyPressed (altA, nullptr);
        upper.keyPressed (altA, nullptr);
        // Stops here if the levels were never linked, since the check after the scope would then
        // prove nothing.
        for (int n = 1; n <= 8; ++n)
            ASSERT_EQ (engineGroupMode (n), 0);
    }
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ (engineGroupMode (n), 1) << "module " << n;

    // One module of each group gets its own value. With a link left behind, the second write would
    // pull level 1 to 0.8 as well.
    rig.set (level (1), 0.2f);
    rig.set (level (6), 0.8f);
    EXPECT_NEAR (rig.plain (level (6)), 0.8f, 1.0e-4f);
    EXPECT_NEAR (rig.plain (level (1)), 0.2f, 1.0e-4f);
}

TEST_F (MixerTest, LockIsOnOnlyWhileAllFourModulesAreLockedWhoeverLockedThem)
{
    for (int n : {1, 2, 3})
        rig.lockModule (n, true);
    EXPECT_FLOAT_EQ (rig.lowerMixer.lockButton.getValue(), 0.0f);

    // The fourth lock comes from the module's own key, not from the mixer's, so the mixer's key
    // has to follow the stored locks and not just its own clicks.
    click (rig.front (4).lockButton);
    EXPECT_TRUE (locked (4));
    EXPECT_FLOAT_EQ (rig.lowerMixer.lockButton.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (rig.upperMixer.lockButton.getValue(), 0.0f);

    rig.lockModule (2, false);
    EXPECT_FLOAT_EQ (rig.lowerMixer.lockButton.getValue(), 0.0f);
}

TEST_F (MixerTest, LockWritesTheFourLocksAsOneUndoStepOfItsOwn)
{
    auto& undo = *rig.state().undoManager;
    // Module 2 is locked beforehand in a step of its own, so undoing the mixer's click must bring
    // back a mixed state and not simply unlock all four.
    rig.lockModule (2, true);
    EditorTestRig::turn (rig.front (1).vcfCutoffKnob, 0.2f); // a change the state has not yet copied

    click (rig.lowerMixer.lockButton);
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE (locked (n)) << n;
    EXPECT_FALSE (locked (5));
    EXPECT_FLOAT_EQ (rig.lowerMixer.lockButton.getValue(), 1.0f);
    for (int n = 1; n <= 4; ++n)
    {
        EXPECT_TRUE (rig.front (n).isDisabled() && rig.rear (n).isDisabled()) << n;
        EXPECT_FLOAT_EQ (rig.front (n).lockButton.getValue(), 1.0f);
    }

    // A single undo has to clear locks 1, 3 and 4 together; one step per module would leave some
    // of them set.
    ASSERT_TRUE (undo.undo());
    for (int n : {1, 3, 4})
        EXPECT_FALSE (locked (n)) << n;
    EXPECT_TRUE (locked (2)) << "locked before, by its own step";
    EXPECT_FLOAT_EQ (rig.lowerMixer.lockButton.getValue(), 0.0f);
    EXPECT_FALSE (rig.front (3).isDisabled());
    EXPECT_NEAR (rig.plain ("voice1vcfcutoff"), 0.2f, 1.0e-4f) << "the knob change is not part of the lock step";
}

TEST_F (MixerTest, GroupLevelAtZeroLightsTheLevelAlertsAtOnce)
{
    rig.set ("UpperModuleAmp", 0.0f);
    for (int n = 5; n <= 8; ++n)
        EXPECT_TRUE (rig.levelKnob (n).hasAlertHighlight()) << n;
    EXPECT_FALSE (rig.levelKnob (1).hasAlertHighlight());

    // The ring marks silence, not a low level: 0.01 is enough to put it out.
    rig.set ("UpperModuleAmp", 0.01f);
    for (int n = 5; n <= 8; ++n)
        EXPECT_FALSE (rig.levelKnob (n).hasAlertHighlight()) << n;

    // A muted module keeps its ring when its group comes back, and loses it with the mute.
    rig.set ("voice7mute", 1.0f);
    rig.set ("UpperModuleAmp", 0.0f);
    rig.set ("UpperModuleAmp", 0.5f);
    EXPECT_TRUE (rig.levelKnob (7).hasAlertHighlight());
    EXPECT_FALSE (rig.levelKnob (8).hasAlertHighlight());
    // The mute and the silent group each light the ring, and it goes out only when neither is
    // left.
    rig.set ("UpperModuleAmp", 0.0f);
    rig.set ("voice7mute", 0.0f);
    EXPECT_TRUE (rig.levelKnob (7).hasAlertHighlight()) << "unmuting a module of a silent group";

    // Nothing changes after this rig is built, so its rings must come from the values the panel
    // starts with, not from a change it hears of.
    EditorTestRig opened ([] (VordaAudioProcessor& processor)
                          { vorda::test::setParameter (processor, "LowerModuleAmp", 0.0f); });
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE (opened.levelKnob (n).hasAlertHighlight()) << n;
}

TEST_F (MixerTest, KnobsByIndexAreClamped)
{
    // Level knobs start at index 0 and pan knobs at 4, so 5 is the second pan knob. The master
    // comes last and takes what lies beyond the end.
    EXPECT_EQ (rig.lowerMixer.getKnob (-3), &rig.lowerMixer.levelKnobs[0]);
    EXPECT_EQ (rig.lowerMixer.getKnob (5), &rig.lowerMixer.panKnobs[1]);
    EXPECT_EQ (rig.lowerMixer.getKnob (12), &rig.lowerMixer.masterKnob);
}

// Adds nothing to the fixture; its own suite name lets a filter pick out the tests that use
// threads.
class MixerConcurrencyTest : public MixerTest
{
};

TEST_F (MixerConcurrencyTest, MuteFromAutomationLightsMuteAndTheLevelAlert)
{
    std::thread automation ([this] { rig.set ("voice6mute", 1.0f); });
    vorda::test::joinWithinLimit (automation, "the automation thread");
    // The join shows only that the parameter is written. The panel may follow later on the message
    // thread, so the ring is waited for, and the mute key must have changed by the time it lights.
    ASSERT_TRUE (EditorTestRig::waitFor ([this] { return rig.levelKnob (6).hasAlertHighlight(); }));
    EXPECT_FLOAT_EQ (rig.front (6).muteButton.getValue(), 1.0f);
    EXPECT_FALSE (rig.levelKnob (5).hasAlertHighlight());

    std::thread clearing ([this] { rig.set ("voice6mute", 0.0f); });
    vorda::test::joinWithinLimit (clearing, "the automation thread");
    ASSERT_TRUE (EditorTestRig::waitFor ([this] { return !rig.levelKnob (6).hasAlertHighlight(); }));
    EXPECT_FLOAT_EQ (rig.front (6).muteButton.getValue(), 0.0f);
}
} // namespace
