/*
 * Checks how the front and rear panels tie their controls to parameters, and how the lamp plays a
 * module's note. The first tests look at the kind and number of attachments, then at how edit
 * mode, locking and MIDI learning reach them. The audition tests press a lamp or call the panel
 * directly and read the queue of MIDI events meant for the audio thread. There every note-on has
 * to be followed by a note-off for the same note, also when the step changes, the queue is full or
 * the panel closes.
 */
#include "editor/QVJuce_VORDA_Panel.h"

#include "EditorTestRig.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::EditorTestRig;
using vorda::test::mouseEvent;
using vorda::test::takeUiMidi;

class PanelTest : public ::testing::Test
{
protected:
    EditorTestRig rig;

    // Not the opposite of isGrouped: the tests expect passive attachments to pass both casts, so
    // passive ones still take part in group and offset editing.
    static bool isPassive (const GUIAttachment& attachment)
    {
        return dynamic_cast<const PassiveAttachment*> (&attachment) != nullptr;
    }
    static bool isGrouped (const GUIAttachment& attachment)
    {
        return dynamic_cast<const GroupAndOffsetAttachment*> (&attachment) != nullptr;
    }
};

//==============================================================================
TEST_F (PanelTest, SuffixRuleGivesPassiveAttachmentsToFrequencyFilterModeVco3MixAndKeyscale)
{
    // These suffixes are the complete list for the knobs. Any other knob has to be non-passive, so
    // a new passive one must be added here as well.
    const juce::StringArray passive{"vco1frequency", "vco2frequency", "VCO3FQ", "vcfmode", "VCO3MX", "vcfkeyscale"};

    for (QVJuce_VORDA_Panel* panel : std::initializer_list<QVJuce_VORDA_Panel*>{&rig.front (5), &rig.rear (5)})
    {
        // Attachments and knobs are matched by index in the loop, so the sizes are asserted first
        // to keep it from reading past the shorter list.
        ASSERT_EQ (panel->getKnobAttachments().size(), panel->getGroupKnobs().size());
        for (std::size_t k = 0; k < panel->getGroupKnobs().size(); ++k)
        {
            const auto& attachment = *panel->getKnobAttachments()[k];
            const auto suffix = panel->getGroupKnobs()[k]->getParameterSuffix();
            EXPECT_EQ (attachment.getView(), panel->getGroupKnobs()[k]);
            EXPECT_TRUE (isGrouped (attachment)) << suffix;
            EXPECT_EQ (isPassive (attachment), passive.contains (suffix)) << suffix;
        }
        for (const auto& attachment : panel->getSwitchAttachments())
        {
            EXPECT_TRUE (isGrouped (*attachment));
            EXPECT_FALSE (isPassive (*attachment)) << attachment->getParameter().getParameterID();
        }
    }

    // The two cases the rule is named by, and the counts of each store.
    const auto attachmentFor = [] (QVJuce_VORDA_Panel& panel, const juce::String& id) -> const GUIAttachment*
    {
        for (const auto& attachment : panel.getKnobAttachments())
            if (attachment->getParameter().getParameterID() == id)
                return attachment.get();
        return nullptr;
    };
    ASSERT_NE (attachmentFor (rig.front (5), "voice5vcfmode"), nullptr);
    EXPECT_TRUE (isPassive (*attachmentFor (rig.front (5), "voice5vcfmode")));
    ASSERT_NE (attachmentFor (rig.front (5), "voice5vcfcutoff"), nullptr);
    EXPECT_FALSE (isPassive (*attachmentFor (rig.front (5), "voice5vcfcutoff")));

    // Exact counts, so adding or removing a control on a panel means changing these as well.
    EXPECT_EQ (rig.front (5).getKnobAttachments().size(), 19u);
    EXPECT_EQ (rig.front (5).getSwitchAttachments().size(), 6u);
    EXPECT_EQ (rig.front (5).getExtraAttachments().size(), 4u);
    EXPECT_EQ (rig.rear (5).getKnobAttachments().size(), 15u);
    EXPECT_EQ (rig.rear (5).getSwitchAttachments().size(), 8u);
}

TEST_F (PanelTest, SwitchableControlsHoldOneAttachmentPerParameterOfTheRightKind)
{
    struct Case
    {
        QVJuce_VORDA_Panel* panel;
        const char* suffix;
        bool passive;
    };
    // Controls that can change their parameter keep an attachment for each one, all present at the
    // same time whichever is in use. For the LFO rate, the free one is passive and the synced one
    // is not.
    const Case cases[] = {{&rig.front (2), "lforate", true},         {&rig.front (2), "LFOSYNCRATE", false},
                          {&rig.rear (2), "VCO3FQ", true},           {&rig.rear (2), "VCO3LFOFREQ", false},
                          {&rig.rear (2), "VCO3SYNCFREQ", false},    {&rig.rear (2), "VCO3Intro", false},
                          {&rig.rear (2), "VCO3SYNCINTRO", false},   {&rig.rear (2), "LFOINT", false},
                          {&rig.rear (2), "LFOSYNCINTRO", false},    {&rig.rear (2), "PRESSUREAMOUNT", false},
                          {&rig.rear (2), "AmpPressureTrim", false}, {&rig.rear (2), "V1MPressureTrim", false},
                          {&rig.rear (2), "V2MPressureTrim", false}, {&rig.rear (2), "LFORatePressureTrim", false}};

    for (const auto& each : cases)
    {
        const auto& map = each.panel->getSpecialAttachments();
        const auto found = map.find (each.suffix);
        // The null check runs only when the suffix was found, so the end iterator is never
        // dereferenced.
        ASSERT_TRUE (found != map.end() && found->second != nullptr) << each.suffix;
        EXPECT_EQ (found->second->getParameter().getParameterID(), juce::String ("voice2") + each.suffix);
        EXPECT_TRUE (isGrouped (*found->second)) << each.suffix;
        EXPECT_EQ (isPassive (*found->second), each.passive) << each.suffix;
    }
    // 2 and 12 are the front and rear rows of the table above, so an attachment missing from the
    // table shows up here.
    EXPECT_EQ (rig.front (2).getSpecialAttachments().size(), 2u);
    EXPECT_EQ (rig.rear (2).getSpecialAttachments().size(), 12u);
}

//==============================================================================
TEST_F (PanelTest, EditModeReachesKnobSpecialAndSwitchAttachmentsWithTheirHighlights)
{
    struct Expected
    {
        int mode;
        int switchMode;
        bool group;
        bool offset;
        bool switchGroup;
    };
    // Switches follow group mode but not offset mode: in the last row knobs are in mode 2 while
    // switches stay in mode 1 with no highlight, since they have no amount to shift.
    const Expected table[] = {{0, 0, true, false, true}, {1, 1, false, false, false}, {2, 1, false, true, false}};

    const auto check = [] (const GUIAttachment& attachment, int mode, bool group, bool offset, const char* kind)
    {
        const auto* grouped = dynamic_cast<const GroupAndOffsetAttachment*> (&attachment);
        // A failed assertion leaves only this lambda, not the test, so the remaining attachments
        // are still checked.
        ASSERT_NE (grouped, nullptr);
        EXPECT_EQ (grouped->getEditMode(), mode) << kind << " " << attachment.getParameter().getParameterID();
        EXPECT_EQ (attachment.getView()->hasGroupHighlight(), group) << kind;
        EXPECT_EQ (attachment.getView()->hasOffsetHighlight(), offset) << kind;
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE ("mode " + std::to_string (row.mode));
        rig.modules.setEditMode (row.mode);
        for (QVJuce_VORDA_Panel* panel : std::initializer_list<QVJuce_VORDA_Panel*>{&rig.front (7), &rig.rear (7)})
        {
            for (const auto& attachment : panel->getKnobAttachments())
                check (*attachment, row.mode, row.group, row.offset, "knob");
            for (const auto& [suffix, attachment] : panel->getSpecialAttachments())
                check (*attachment, row.mode, row.group, row.offset, "special");
            for (const auto& attachment : panel->getSwitchAttachments())
                check (*attachment, row.switchMode, row.switchGroup, false, "switch");
        }
    }

    // Group mode first switches the highlights on, so that normal mode has something to clear on
    // every control.
    rig.modules.setEditMode (0);
    rig.modules.setEditMode (1);
    for (QVJuce_VORDA_Panel* panel : std::initializer_list<QVJuce_VORDA_Panel*>{&rig.front (7), &rig.rear (7)})
        for (auto* control : panel->getControls())
            EXPECT_FALSE (control->hasGroupHighlight() || control->hasOffsetHighlight()) << control->getParameterID();
}

TEST_F (PanelTest, LockDisablesBothPanelsAndTheirControlsButNotTheModuleKeys)
{
    rig.lockModule (4, true);

    for (QVJuce_VORDA_Panel* panel : std::initializer_list<QVJuce_VORDA_Panel*>{&rig.front (4), &rig.rear (4)})
    {
        EXPECT_TRUE (panel->isDisabled());
        for (auto* control : panel->getControls())
            EXPECT_TRUE (control->isDisabled()) << control->getParameterID();
    }
    // These keys act on the module as a whole and stay usable; with the lock key disabled, the
    // module could not be unlocked from its panel.
    for (QVJuce_View* key : std::initializer_list<QVJuce_View*>{&rig.front (4).soloButton, &rig.front (4).muteButton,
                                                                &rig.front (4).copyButton, &rig.front (4).pasteButton,
                                                                &rig.front (4).zoomButton, &rig.front (4).lockButton})
        EXPECT_FALSE (key->isDisabled());
    EXPECT_FLOAT_EQ (rig.front (4).lockButton.getValue(), 1.0f);
    EXPECT_FALSE (rig.front (3).isDisabled());

    // A group change made on another module leaves the locked module's control where it was.
    rig.setEditMode (0);
    // Module 1 is turned to 0.9 in group mode. Module 2 follows, which shows the group edit really
    // went out, and locked module 4 keeps the value read here.
    const float before = rig.front (4).vcfResonanceKnob.getValue();
    EditorTestRig::turn (rig.front (1).vcfResonanceKnob, 0.9f);
    EXPECT_FLOAT_EQ (rig.front (2).vcfResonanceKnob.getValue(), 0.9f);
    EXPECT_FLOAT_EQ (rig.front (4).vcfResonanceKnob.getValue(), before);
}

TEST_F (PanelTest, MidiLearnModeReachesEveryListedControl)
{
    rig.front (6).setMidiLearnMode (true, rig.state());
    rig.rear (6).setMidiLearnMode (true, rig.state());
    for (QVJuce_VORDA_Panel* panel : std::initializer_list<QVJuce_VORDA_Panel*>{&rig.front (6), &rig.rear (6)})
    {
        // Learning goes to the listed controls, not to the panel itself. The copy key is not among
        // them and stays out.
        EXPECT_FALSE (panel->isInMidiLearnMode());
        for (auto* control : panel->getControls())
            EXPECT_TRUE (control->isInMidiLearnMode()) << control->getParameterID();
    }
    EXPECT_FALSE (rig.front (6).copyButton.isInMidiLearnMode());
}

//==============================================================================
class AuditionTest : public PanelTest
{
protected:
    void pressLamp (QVJuce_VORDA_LED& lamp) { lamp.mouseDown (mouseEvent (lamp, {5.0f, 5.0f})); }
    void releaseLamp (QVJuce_VORDA_LED& lamp) { lamp.mouseUp (mouseEvent (lamp, {5.0f, 5.0f})); }

    // The status byte is 0x90 for note-on and 0x80 for note-off, both on the first MIDI channel;
    // the module is told apart by moduleNumber, not by channel. Note-on carries velocity 127,
    // note-off 0.
    static void expectNote (const UiMidiEvent& event, int moduleNumber, bool on, int note)
    {
        EXPECT_EQ (event.moduleNumber, moduleNumber);
        const auto* bytes = event.message.getRawData();
        // Asserted before the bytes are read, because a shorter message would be read past its
        // end.
        ASSERT_EQ (event.message.getRawDataSize(), 3);
        EXPECT_EQ (bytes[0], on ? 0x90 : 0x80);
        EXPECT_EQ (bytes[1], note);
        EXPECT_EQ (bytes[2], on ? 127 : 0);
    }

    void fillQueue()
    {
        const UiMidiEvent filler{1, juce::MidiMessage::noteOff (1, 1)};
        // push() returns false once the queue is full, which ends the loop; the work is done in
        // the condition.
        while (rig.processor->uiMidiQueue.push (filler))
        {
        }
    }
};

TEST_F (AuditionTest, PlaysTheModulesStepNoteAndReleasesIt)
{
    // The note comes from the sequencer step with the module's own number, so step 3 at 60 makes
    // module 3 play note 60.
    rig.set ("Sequencer3", 60.0f);
    rig.front (3).auditionModule (1);
    rig.front (3).auditionModule (0);

    const auto notes = takeUiMidi (*rig.processor);
    ASSERT_EQ (notes.size(), 2u);
    expectNote (notes[0], 3, true, 60);
    expectNote (notes[1], 3, false, 60);
}

TEST_F (AuditionTest, ReleaseEndsTheNoteThatWasSentEvenAfterTheStepChanged)
{
    rig.set ("Sequencer3", 60.0f);
    pressLamp (rig.rear (3).activityLed);
    // The step moves to 67 while the lamp is held. A release that read the step again would end 67
    // and leave 60 sounding, so the panel has to remember what it sent.
    rig.set ("Sequencer3", 67.0f);
    releaseLamp (rig.rear (3).activityLed);

    const auto notes = takeUiMidi (*rig.processor);
    ASSERT_EQ (notes.size(), 2u);
    expectNote (notes[0], 3, true, 60);
    expectNote (notes[1], 3, false, 60);
}

TEST_F (AuditionTest, SecondPressWithoutReleaseEndsTheFirstNote)
{
    rig.set ("Sequencer5", 48.0f);
    rig.front (5).auditionModule (1);
    rig.set ("Sequencer5", 50.0f);
    // The second press has to end 48 before it starts 50, and the one release then ends only 50:
    // four events, with no note left on.
    rig.front (5).auditionModule (1);
    rig.front (5).auditionModule (0);

    const auto notes = takeUiMidi (*rig.processor);
    ASSERT_EQ (notes.size(), 4u);
    expectNote (notes[0], 5, true, 48);
    expectNote (notes[1], 5, false, 48);
    expectNote (notes[2], 5, true, 50);
    expectNote (notes[3], 5, false, 50);
}

TEST_F (AuditionTest, ReleaseRefusedByAFullQueueIsSentOnceThereIsRoom)
{
    rig.set ("Sequencer2", 62.0f);
    rig.front (2).auditionModule (1);
    // Takes the note-on out first, so the only real event still to come is the release.
    takeUiMidi (*rig.processor);

    fillQueue();
    // The full queue refuses this note-off. It is kept as pending, since a lost one would leave
    // the note sounding.
    rig.front (2).auditionModule (0);
    EXPECT_TRUE (rig.front (2).getAudition().isReleasePending());

    takeUiMidi (*rig.processor); // the audio thread drains the queue
    // The retry comes by itself some time after there is room, so the test polls for it. The queue
    // was emptied before, so the one event found afterwards is the late release.
    ASSERT_TRUE (EditorTestRig::waitFor ([this] { return !rig.front (2).getAudition().isReleasePending(); }));

    const auto notes = takeUiMidi (*rig.processor);
    ASSERT_EQ (notes.size(), 1u);
    expectNote (notes[0], 2, false, 62);
}

TEST_F (AuditionTest, PanelClosedWhileTheLampIsHeldReleasesTheNote)
{
    rig.set ("Sequencer8", 72.0f);
    {
        // A panel of its own, separate from the rig's, so it can be destroyed at the end of the
        // scope with the lamp still pressed. No mouse-up arrives; destroying it has to send the
        // note-off.
        QVJuce_VORDA_KVOFrontPanel panel (8, *rig.processor, rig.state());
        panel.setBounds (0, 0, 571, 545);
        pressLamp (panel.activityLed);
    }

    const auto notes = takeUiMidi (*rig.processor);
    ASSERT_EQ (notes.size(), 2u);
    expectNote (notes[0], 8, true, 72);
    expectNote (notes[1], 8, false, 72);
}
} // namespace
