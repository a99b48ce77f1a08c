/*
 * Drives the sequencer, delay and reverb panel inside an opened editor shell and checks its
 * layout, its parameter bindings and its locks. The fixture fixes the root's size and gives the
 * panel an atomic note number that a test can overwrite. Tests that involve a parameter set it
 * through the rig, let the editor settle, then compare what a control shows with what the
 * parameter holds. Presses and zooming are made by calling the controls' own callbacks, with no
 * mouse events.
 */
#include "editor/EditorShellRig.h"

#include "engine/SimpleVoice.h"
#include "processor/VordaAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::EditorShellRig;
using R = juce::Rectangle<int>;

// Counts the changes a parameter hears.
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    // Registers here and unregisters in the destructor, so the counter must go out of scope before
    // the parameter it refers to.
    explicit ChangeCounter (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ChangeCounter() override { parameter.removeListener (this); }
    // A plain int, so the count relies on the parameter being changed on the thread that reads it.
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}

    juce::RangedAudioParameter& parameter;
    int changes = 0;
};

class SequencerDelayViewTest : public ::testing::Test
{
protected:
    SequencerDelayViewTest()
    {
        rig.open();
        rig.root().setBounds (0, 0, 2551, 1580);
        // The panel gets the address of the fixture's atomic, so a test changes the held note by
        // assigning to currentNote.
        panel().setCurrentNoteSource (&currentNote);
    }

    QVJuce_VORDA_SequencerDelayView& panel() { return rig.root().getSequencerView(); }

    // A press and the release of a step light, as the light reports them.
    void pressAndRelease (int step)
    {
        // Steps count from 0 while parameter names count from 1: step 2 belongs to "Sequencer3".
        auto& light = panel().stepLights[static_cast<std::size_t> (step)];
        light.onClick (1.0f);
        light.onClick (0.0f);
    }

    EditorShellRig rig;
    std::atomic<int> currentNote{60};
};

TEST_F (SequencerDelayViewTest, NormalAndZoomedLayoutsAtTheBaseSize)
{
    auto& p = panel();
    // The three sections stand side by side: the sequencer ends at 4 + 645 = 649, the delay runs
    // from 655 to 811 and the reverb from 816 to 972.
    p.setBounds (0, 0, 978, 164);
    EXPECT_EQ (p.sequencerSection.getBounds(), R (4, 8, 645, 147));
    EXPECT_EQ (p.delaySection.getBounds(), R (655, 8, 156, 147));
    EXPECT_EQ (p.reverbSection.getBounds(), R (816, 8, 156, 147));
    // In the plug-ins MIDI stands in the last column, right of DAW SYNC.
    EXPECT_GT (p.midiDragButton.getX(), p.dawSyncButton.getRight());
    // The step lights lie between the step displays and the gate knobs.
    EXPECT_GT (p.stepLights[0].getY(), p.stepDisplays[0].getBottom() - 1);
    EXPECT_LT (p.stepLights[0].getBounds().getCentreY(), p.gateKnobs[0].getBounds().getCentreY());

    // Setting the flag moves nothing by itself, and the bounds stay the same, so resized has to be
    // called by hand. The sequencer then takes the whole row, 4 + 968 = 972, the right edge the
    // reverb had.
    p.zoomed = true;
    p.resized();
    EXPECT_EQ (p.sequencerSection.getBounds(), R (4, 4, 968, 155));
    EXPECT_FALSE (p.delaySection.isVisible());
    EXPECT_FALSE (p.reverbSection.isVisible());
    EXPECT_FALSE (p.getCaption (QVJuce_VORDA_SequencerDelayView::sequencerTitle).isVisible());
    EXPECT_GT (p.gateKnobs[0].getWidth(), 45) << "enlarged";
    // Zoomed, the lights lie between the gate and the velocity knobs.
    EXPECT_GT (p.stepLights[0].getBounds().getCentreY(), p.gateKnobs[0].getBounds().getCentreY());
    EXPECT_LT (p.stepLights[0].getBounds().getCentreY(), p.velocityKnobs[0].getBounds().getCentreY());

    // Going back must also show again what zooming hid, not just restore the bounds.
    p.zoomed = false;
    p.resized();
    EXPECT_EQ (p.sequencerSection.getBounds(), R (4, 8, 645, 147));
    EXPECT_TRUE (p.delaySection.isVisible());
}

TEST_F (SequencerDelayViewTest, TheZoomKeyOfTheStripZoomsThePanel)
{
    auto& zoom = panel().zoomButton;
    // The value and the callback are separate steps here, since no mouse event links them.
    zoom.setValue (1.0f);
    zoom.onClick (1.0f);
    EXPECT_TRUE (panel().zoomed);
    EXPECT_FALSE (panel().delaySection.isVisible());
    zoom.setValue (0.0f);
    zoom.onClick (0.0f);
    EXPECT_TRUE (panel().delaySection.isVisible());
}

TEST_F (SequencerDelayViewTest, DelaySyncRebindsBothTimeKnobs)
{
    struct Case
    {
        // In both ID pairs index 0 is the left side and 1 the right, the same order as the knobs
        // array below.
        float sync;
        const char* active[2];
        const char* inactive[2];
        bool continuous;
    };
    // Sync on comes first and off second, so the second case also proves that the same two knobs
    // are bound back again.
    const Case cases[] = {
        {1.0f, {"DelayTimeLeftSynced", "DelayTimeRightSynced"}, {"DelayTimeLeft", "DelayTimeRight"}, false},
        {0.0f, {"DelayTimeLeft", "DelayTimeRight"}, {"DelayTimeLeftSynced", "DelayTimeRightSynced"}, true}};
    QVJuce_View* knobs[] = {&panel().delayTimeLeftKnob, &panel().delayTimeRightKnob};
    for (const auto& c : cases)
    {
        rig.set ("DelaySync", c.sync);
        EditorShellRig::settle();
        for (int side = 0; side < 2; ++side)
        {
            // Both attachments exist whichever way sync is set; only their active state differs.
            // The assertions end the test before a null one is used.
            auto* active = panel().getDelayTimeAttachment (c.active[side]);
            auto* inactive = panel().getDelayTimeAttachment (c.inactive[side]);
            ASSERT_NE (active, nullptr);
            ASSERT_NE (inactive, nullptr);
            EXPECT_TRUE (active->isActive()) << c.active[side];
            EXPECT_FALSE (inactive->isActive()) << c.inactive[side];
            EXPECT_EQ (knobs[side]->getParameterID(), c.active[side]);
            EXPECT_EQ (knobs[side]->isContinuous(), c.continuous);

            // A move reaches only the active parameter.
            const float before = rig.plain (c.inactive[side]);
            // The update callback is called directly, so the check needs no turn of the message
            // loop.
            knobs[side]->setNormalisedValue (0.75f);
            knobs[side]->handleAsyncUpdate();
            // The wide tolerance leaves room for a stepped parameter to land beside 0.75.
            EXPECT_NEAR (active->getParameter().getValue(), 0.75f, 0.05f) << c.active[side];
            EXPECT_EQ (rig.plain (c.inactive[side]), before) << c.inactive[side] << " stays silent";
        }
    }
}

TEST_F (SequencerDelayViewTest, AStepLightWritesTheHeldNoteOncePerPress)
{
    struct Case
    {
        const char* what;
        int note;
        float sequencerOn;
        bool locked;
        bool written;
    };
    const Case cases[] = {{"key 64 held, sequencer off", 64, 0.0f, false, true},
                          {"sequencer running", 67, 1.0f, false, false},
                          {"no key held", -1, 0.0f, false, false},
                          {"under the sequencer lock", 72, 0.0f, true, true}};
    auto& step3 = vorda::test::hostParameter (*rig.processor, "Sequencer3");
    for (const auto& c : cases)
    {
        // Every case starts from 48, which differs from all the notes in the table, so a write
        // cannot pass unnoticed.
        rig.set ("Sequencer3", 48.0f);
        rig.set ("SequencerOn", c.sequencerOn);
        panel().setSequencerLocked (c.locked);
        EditorShellRig::settle();
        currentNote = c.note;

        // Made after the reset to 48 has settled, so that change is not counted. Each case gets a
        // new counter starting at 0.
        ChangeCounter counter (step3);
        pressAndRelease (2);
        EditorShellRig::settle();
        EXPECT_EQ (rig.plain ("Sequencer3"), c.written ? static_cast<float> (c.note) : 48.0f) << c.what;
        // A count of 1 shows that the press writes and the release adds nothing.
        EXPECT_EQ (counter.changes, c.written ? 1 : 0) << c.what << ": once per press";
        // Holds for refused presses too, where display and parameter both stay at 48.
        EXPECT_EQ (panel().stepDisplays[2].getValue(), rig.plain ("Sequencer3")) << c.what << ": the display shows it";
    }
    panel().setSequencerLocked (false);
}

TEST_F (SequencerDelayViewTest, TheAllocatorsCurrentNoteIsTheFirstHeldKey)
{
    auto& allocator = rig.processor->getAllocator();
    EXPECT_EQ (allocator.getCurrentNote().load(), 60) << "before the first note";
    allocator.noteOn (64, 100, 0);
    allocator.noteOn (67, 100, 0);
    EXPECT_EQ (allocator.getCurrentNote().load(), 64) << "the note that started the keys held";
    // Letting go of 64 while 67 is still down does not move the note to 67; it becomes -1 only
    // when the last key is up.
    allocator.noteOff (64, 0);
    EXPECT_EQ (allocator.getCurrentNote().load(), 64);
    allocator.noteOff (67, 0);
    EXPECT_EQ (allocator.getCurrentNote().load(), -1) << "no key held";
}

TEST_F (SequencerDelayViewTest, TheListsHoldTheirControlsInOrder)
{
    const auto& learnable = panel().getLearnableControls();
    EXPECT_EQ (learnable.size(), 49u);
    EXPECT_EQ (panel().getSequencerControls().size(), 39u);
    EXPECT_EQ (panel().getEffectsControls().size(), 19u);
    // 49 learnable less 2 times is 47, plus 8 steps and 4 times makes 59.
    EXPECT_EQ (panel().getNumAttachments(), 59) << "the learnable ones but the two times, the eight steps, four times";

    const char* firstIds[] = {"SequencerOutput", "SequencerSet", "SequencerHold", "Sequencer1Gate"};
    for (std::size_t i = 0; i < std::size (firstIds); ++i)
        EXPECT_EQ (learnable[i]->getParameterID(), firstIds[i]);
    EXPECT_EQ (learnable.back()->getParameterID(), "MatrixReverbMix");
    // Compared by address: the step displays must not appear among the learnable controls at all.
    for (const auto& display : panel().stepDisplays)
        EXPECT_EQ (std::count (learnable.begin(), learnable.end(), &display), 0);

    // Switched on at the root, so this also covers the way the mode travels down to the panel.
    rig.root().setMidiLearnMode (true);
    for (auto* control : learnable)
        EXPECT_TRUE (control->isInMidiLearnMode()) << control->getParameterID();
    EXPECT_FALSE (panel().stepDisplays[0].isInMidiLearnMode());
    EXPECT_FALSE (panel().lockButton.isInMidiLearnMode());
    rig.root().setMidiLearnMode (false);
}

TEST_F (SequencerDelayViewTest, ALockedControlNeitherFollowsNorSetsItsParameter)
{
    // Locked before the first change, so a knob that still followed would move from 0.2 to 0.9 and
    // fail the comparison.
    panel().setEffectsLocked (true);
    rig.set ("DelayMix", 0.2f);
    EditorShellRig::settle();
    const float shown = panel().delayMixKnob.getValue();
    rig.set ("DelayMix", 0.9f);
    EditorShellRig::settle();
    EXPECT_EQ (panel().delayMixKnob.getValue(), shown);

    panel().setEffectsLocked (false);
    // No settling in between: unlocking itself has to bring the knob up to date.
    EXPECT_NEAR (panel().delayMixKnob.getValue(), 0.9f, 1.0e-4f) << "unlocked, it shows the parameter again";
}

TEST_F (SequencerDelayViewTest, StoppingTheSequencerPutsOutTheLitStep)
{
    rig.set ("SequencerOn", 1.0f);
    // Lights the step directly, without waiting for a running sequencer to reach it.
    panel().showStep (5);
    EXPECT_EQ (panel().stepLights[5].getValue(), 1.0f);
    rig.set ("SequencerOn", 0.0f);
    EditorShellRig::settle();
    EXPECT_EQ (panel().stepLights[5].getValue(), 0.0f);
}
} // namespace
