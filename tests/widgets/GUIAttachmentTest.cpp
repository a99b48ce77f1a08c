/*
 * Checks that a control and a parameter stay bound both ways, that edits spread to sibling modules
 * as the edit mode allows, and that objects may die while changes are still under way. The plain
 * tests bind a bare view to a small parameter host. The module tests run the real processor with
 * eight knobs: bind() comes first, then setEditMode() and lockModule() set the conditions, and
 * turn(), mouse events or parameter writes make the change. Changes from the message thread are
 * expected at once, those from other threads only after the message loop has run.
 */
#include "widgets/GUIAttachment.h"

#include "engine/SimpleParam.h"
#include "engine/TestParameterHost.h"
#include "engine/vordavoice.h"
#include "processor/ProcessorTestHost.h"
#include "support/AllocationGuard.h"
#include "support/WaitLimits.h"
#include "widgets/QVJuce_TextDisplay.h"
#include "widgets/QVJuce_VORDA_Knobs.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace
{
using vorda::test::mouseEvent;
using vorda::test::plainValue;
using vorda::test::setParameter;

//==============================================================================
// Plain bindings, on a small parameter host.
class AttachmentTest : public ::testing::Test
{
protected:
    std::unique_ptr<vorda::test::TestParameterHost> host = vorda::test::TestParameterHost::withStandardParameters();
};

TEST_F (AttachmentTest, TakesTheRangeDefaultAndValueButLeavesTheIdToTheOwner)
{
    auto& cutoff = host->parameter ("cutoff");
    // The parameter is moved off its default before the attachment exists, so the control can only
    // show 5000 if binding reads the current value and not the default of 1000.
    cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (5000.0f));
    QVJuce_View control;
    GUIAttachment attachment (cutoff, control, nullptr, nullptr);

    EXPECT_FLOAT_EQ (control.getMinimum(), 20.0f);
    EXPECT_FLOAT_EQ (control.getMaximum(), 20000.0f);
    EXPECT_FLOAT_EQ (control.getDefaultValue(), 1000.0f);
    EXPECT_NEAR (control.getValue(), 5000.0f, 0.01f);
    EXPECT_TRUE (control.getParameterID().isEmpty());
    EXPECT_EQ (control.getParameterAttachment(), &attachment.getParameterAttachment());
}

TEST_F (AttachmentTest, UserChangeComesBackSnappedToTheParametersLegalValues)
{
    auto& mode = host->parameter ("mode");
    QVJuce_View control;
    GUIAttachment attachment (mode, control, nullptr, nullptr);

    control.setValue (5.6f);
    // Delivers the control's change to its listeners by a direct call, so the test needs no
    // message loop. The same pair of calls stands for a user's edit throughout these tests.
    control.handleAsyncUpdate();
    EXPECT_FLOAT_EQ (mode.convertFrom0to1 (mode.getValue()), 6.0f);
    // The control held 5.6 after the edit; it reads 6 only because the parameter's rounded value
    // was sent back to it.
    EXPECT_FLOAT_EQ (control.getValue(), 6.0f);
}

TEST_F (AttachmentTest, DisabledControlsAndInactiveAttachmentsAreIgnoredBothWays)
{
    auto& level = host->parameter ("level0");
    QVJuce_View control;
    GUIAttachment attachment (level, control, nullptr, nullptr);

    // With the control disabled both directions are cut: the edit to 0.9 leaves the parameter at
    // 0.5, and the parameter's move to 0.1 leaves the control at 0.9.
    control.setDisabled (true);
    control.setValue (0.9f);
    control.handleAsyncUpdate();
    EXPECT_FLOAT_EQ (level.getValue(), 0.5f);
    level.setValueNotifyingHost (0.1f);
    EXPECT_FLOAT_EQ (control.getValue(), 0.9f) << "a locked module's control does not follow";

    // The control is enabled again, so from here on only the inactive attachment can block a
    // change. The control's 0.9 must not reach the parameter, nor the parameter's 0.3 the control.
    control.setDisabled (false);
    attachment.setActive (false);
    control.handleAsyncUpdate();
    EXPECT_FLOAT_EQ (level.getValue(), 0.1f);
    level.setValueNotifyingHost (0.3f);
    EXPECT_FLOAT_EQ (control.getValue(), 0.9f);
}

TEST_F (AttachmentTest, ReactivatedAlternativeRebindsTheControl)
{
    QVJuce_View control;
    AttachmentMap alternatives;
    // Both attachments share one control, so at most one of them may be active at a time;
    // otherwise each edit would go to two parameters.
    alternatives["level0"] = std::make_unique<GUIAttachment> (host->parameter ("level0"), control, nullptr, nullptr);
    alternatives["mode"] = std::make_unique<GUIAttachment> (host->parameter ("mode"), control, nullptr, nullptr);
    EXPECT_EQ (alternatives.size(), 2u);

    // Switching means turning off first and on second. Activation then gives the control the id,
    // range, default and value of the newly active parameter.
    for (auto& [suffix, attachment] : alternatives)
        attachment->setActive (false);
    alternatives["level0"]->setActive (true);
    EXPECT_EQ (control.getParameterID(), "level0");
    EXPECT_FLOAT_EQ (control.getMaximum(), 1.0f);
    EXPECT_FLOAT_EQ (control.getValue(), 0.5f);

    // Full scale, 1.0 normalised, is 7 on this parameter's own scale. The control has to pick that
    // up later, when "mode" becomes active, although it ignored the change itself.
    host->parameter ("mode").setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (control.getValue(), 0.5f) << "the inactive alternative does not move the control";

    alternatives["level0"]->setActive (false);
    alternatives["mode"]->setActive (true);
    EXPECT_EQ (control.getParameterID(), "mode");
    EXPECT_FLOAT_EQ (control.getMaximum(), 7.0f);
    EXPECT_FLOAT_EQ (control.getDefaultValue(), 3.0f);
    EXPECT_FLOAT_EQ (control.getValue(), 7.0f);
    EXPECT_EQ (control.getParameterAttachment(), &alternatives["mode"]->getParameterAttachment());

    control.setValue (2.0f);
    control.handleAsyncUpdate();
    EXPECT_FLOAT_EQ (host->parameter ("mode").convertFrom0to1 (host->parameter ("mode").getValue()), 2.0f);
    EXPECT_FLOAT_EQ (host->parameter ("level0").getValue(), 0.5f);
}

TEST_F (AttachmentTest, DyingAttachmentLeavesItsControlAndADyingControlLeavesNothingBehind)
{
    auto& level = host->parameter ("level0");
    QVJuce_View control;
    {
        GUIAttachment attachment (level, control, nullptr, nullptr);
        EXPECT_EQ (control.getNumListeners(), 1);
        // Leaves a press open on the control, so the attachment is destroyed in the middle of an
        // interaction.
        control.mouseDown (mouseEvent (control, {}));
    }
    EXPECT_EQ (control.getNumListeners(), 0);
    EXPECT_EQ (control.getParameterAttachment(), nullptr);
    control.setValue (0.8f);
    control.handleAsyncUpdate(); // reaches no dead attachment
    level.setValueNotifyingHost (0.2f);

    // The wrong order (control first) must not crash either.
    auto early = std::make_unique<QVJuce_View>();
    auto attachment = std::make_unique<GUIAttachment> (level, *early, nullptr, nullptr);
    early.reset();
    level.setValueNotifyingHost (0.7f);
    attachment.reset();
}

TEST_F (AttachmentTest, GestureOpenWhenTheAttachmentDiesIsClosed)
{
    auto& level = host->parameter ("level0");
    // Counts the begin and end calls the parameter receives, which must pair up even though the
    // attachment dies between press and release.
    vorda::test::GestureCounter gestures (level);
    QVJuce_VORDA_SmallKnob knob;
    knob.setBounds (0, 0, 40, 40);
    {
        GUIAttachment attachment (level, knob, nullptr, nullptr);
        knob.mouseDown (mouseEvent (knob, {20.0f, 20.0f}));
    }
    // The release comes after the attachment has gone. Its destruction already ended the gesture,
    // so this must not add a second end.
    knob.mouseUp (mouseEvent (knob, {20.0f, 20.0f}));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

// Changes on other threads reach the control through the message thread only.
class AttachmentConcurrencyTest : public AttachmentTest
{
};

TEST_F (AttachmentConcurrencyTest, ValueSetOnAnotherThreadMovesTheControlAfterTheMessageLoopRuns)
{
    auto& level = host->parameter ("level0");
    QVJuce_View control;
    GUIAttachment attachment (level, control, nullptr, nullptr);

    std::thread automation ([&level] { level.setValueNotifyingHost (0.9f); });
    // Joining first makes sure the parameter has its new value. If the control still shows 0.5
    // after that, the change is waiting for the message thread and is not merely late.
    vorda::test::joinWithinLimit (automation, "the automation thread");
    EXPECT_FLOAT_EQ (control.getValue(), 0.5f) << "not touched from the other thread";

    // Runs the loop until the value arrives, at most 20 times, so a lost delivery fails the
    // expectation below and does not hang the test.
    for (int i = 0; i < 20 && control.getValue() != 0.9f; ++i)
        vorda::test::runMessageLoop();
    EXPECT_FLOAT_EQ (control.getValue(), 0.9f);
}

TEST_F (AttachmentConcurrencyTest, ControlDestroyedWithADeliveryPendingCrashesNothing)
{
    auto& level = host->parameter ("level0");
    auto control = std::make_unique<QVJuce_VORDA_SmallKnob>();
    auto attachment = std::make_unique<GUIAttachment> (level, *control, nullptr, nullptr);

    std::thread automation ([&level] { level.setValueNotifyingHost (0.25f); });
    vorda::test::joinWithinLimit (automation, "the automation thread");
    // The order matters: the change is already queued when the attachment and then the control are
    // destroyed, and only afterwards does the message loop get to deliver it. Reaching the end is
    // the whole test.
    attachment.reset();
    control.reset();
    vorda::test::runMessageLoop (30);
    SUCCEED();
}

//==============================================================================
// Eight modules with the real processor: one knob per module on the same parameter, siblings wired
// as the all-modules view wires them.
class ModuleKnobsTest : public ::testing::Test
{
protected:
    static constexpr int modules = 8;

    ModuleKnobsTest()
    {
        for (int n = 1; n <= modules; ++n)
        {
            auto knob = std::make_unique<CountingKnob>();
            knob->setBounds (0, 0, 40, 40);
            parent.addAndMakeVisible (*knob);
            knobs.push_back (std::move (knob));
        }
        parent.setBounds (0, 0, 40, 40);
        parent.setVisible (true);
    }

    // Attachments are bound to the knobs, so they go first, while the knobs, the display and the
    // processor are all still alive.
    ~ModuleKnobsTest() override
    {
        attachments.clear();
        knobs.clear();
    }

    // Counts how often the knob really draws itself, then draws as usual.
    struct CountingKnob : QVJuce_VORDA_SmallKnob
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            QVJuce_VORDA_SmallKnob::paint (g);
        }
        int paints = 0;
    };

    // Builds the id from the suffix that bind() stored: module 3 with "vcfcutoff" gives
    // "voice3vcfcutoff". Before bind() the suffix is empty and the id names no bound parameter.
    juce::String id (int moduleNumber) const { return "voice" + juce::String (moduleNumber) + suffix; }
    // Module numbers run from 1 to 8, the vector from 0 to 7. The index is not checked, so a
    // number of 0 or 9 reads outside the vector.
    CountingKnob& knob (int moduleNumber) { return *knobs[static_cast<std::size_t> (moduleNumber - 1)]; }
    GroupAndOffsetAttachment& attachment (int moduleNumber)
    {
        return *attachments[static_cast<std::size_t> (moduleNumber - 1)];
    }

    // Binds every module's knob; `passive` gives the attachments that stop during a vintage gesture.
    void bind (const juce::String& parameterSuffix, bool passive = false)
    {
        // Call this once per test: attachments are appended, so a second call would leave
        // attachment() returning the first set.
        suffix = parameterSuffix;
        auto& state = processor->getParameterState();
        for (int n = 1; n <= modules; ++n)
        {
            // Seven pointers to the other knobs in ascending order, the own one left out: module 3
            // gets knobs 1, 2 and 4 to 8. `k` advances only when a knob is stored, so no gap is
            // left.
            std::array<QVJuce_View*, QVJuce_View::numSiblings> siblings{};
            for (int other = 1, k = 0; other <= modules; ++other)
                if (other != n)
                    siblings[static_cast<std::size_t> (k++)] = &knob (other);

            auto& parameter = *state.getParameter (id (n));
            // The id is set here because an attachment leaves it to the control's owner when it is
            // built.
            knob (n).setParameterID (id (n));
            knob (n).setSiblings (siblings);
            if (passive)
                attachments.push_back (std::make_unique<PassiveAttachment> (parameter, knob (n), siblings,
                                                                            state.undoManager, display.get(), state,
                                                                            processor->getVoiceModules()));
            else
                attachments.push_back (
                    std::make_unique<GroupAndOffsetAttachment> (parameter, knob (n), siblings, state.undoManager,
                                                                display.get(), state, processor->getVoiceModules()));
        }
    }

    // Modes as the table below uses them: 0 is group, 1 normal, 2 offset. The processor's
    // parameter and the attachments are both told, so that engine and controls follow the same
    // mode at once.
    void setEditMode (int mode)
    {
        setParameter (*processor, "EditMode", static_cast<float> (mode));
        for (auto& each : attachments)
            each->setEditMode (mode);
    }

    void lockModule (int moduleNumber)
    {
        // The tree's children count from 0, hence the subtraction. The null undo manager keeps the
        // lock out of the undo history.
        processor->getPerInstanceState().getChild (moduleNumber - 1).setProperty ("lock", true, nullptr);
        vorda::test::run (*processor, 256, 256); // the lock reaches the engine at the next block
        // The lock property is given to the engine, while the knob has to be disabled here by hand
        // for the attachments to leave it alone.
        knob (moduleNumber).setDisabled (true);
    }

    // As a user's drag step: the control changes, then tells its listeners.
    void turn (int moduleNumber, float plain)
    {
        knob (moduleNumber).setValue (plain);
        knob (moduleNumber).handleAsyncUpdate();
    }

    // The parameter state copies parameter values into its tree on a timer of its own.
    void waitForStateTree (const juce::String& parameterID, float plain)
    {
        // A ValueTree is a handle to shared data, so this entry shows later updates without being
        // looked up again.
        const auto entry = processor->getParameterState().state.getChildWithProperty ("id", parameterID);
        for (int i = 0; i < 200 && std::abs (static_cast<float> (entry["value"]) - plain) > 1.0e-5f; ++i)
            vorda::test::runMessageLoop (10);
        // A fatal assertion leaves only this helper. The calling test goes on, with the failure
        // recorded.
        ASSERT_NEAR (static_cast<float> (entry["value"]), plain, 1.0e-5f);
    }

    void paintAll()
    {
        juce::Image canvas (juce::Image::ARGB, 40, 40, true);
        vorda::test::paintInto (parent, canvas);
    }

    std::vector<int> paintCounts()
    {
        // Reading resets each counter to 0, so a result covers the time since the previous call.
        // Calling it and dropping the result starts a new count.
        std::vector<int> counts;
        for (auto& each : knobs)
            counts.push_back (std::exchange (each->paints, 0));
        return counts;
    }

    // Declared first so that the framework starts before the processor and the components and
    // shuts down after them.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = vorda::test::makeProcessor (48000.0, 256);
    std::unique_ptr<QVJuce_TextDisplay> display = std::make_unique<QVJuce_TextDisplay> (*processor, nullptr);
    juce::Component parent;
    std::vector<std::unique_ptr<CountingKnob>> knobs;
    std::vector<std::unique_ptr<GroupAndOffsetAttachment>> attachments;
    juce::String suffix;
};

// The state the sibling module is in when the own knob moves: only a free one may follow.
enum class Sibling
{
    free,
    locked,
    heldAtLimit,
    otherSuffix
};

struct EditModeCase
{
    const char* name;
    int editMode;
    Sibling sibling;
    // Start and expected values are used both as plain and as normalised ones, which works because
    // this parameter's plain range is 0 to 1.
    float siblingStart;
    float siblingExpected;
};

class EditModeTable : public ModuleKnobsTest, public ::testing::WithParamInterface<EditModeCase>
{
};

TEST_P (EditModeTable, SiblingControlFollowsAsTheEditModeAndItsModuleAllow)
{
    const auto& c = GetParam();
    bind ("vcfcutoff");
    // Module numbers, not indices. The own knob starts at 0.4 and is turned to 0.5, a change of
    // 0.1.
    constexpr int own = 3, sibling = 6;

    // Values are set in normal mode, so no module moves another.
    setEditMode (1);
    setParameter (*processor, id (own), 0.4f);
    setParameter (*processor, id (sibling), c.siblingStart);
    if (c.sibling == Sibling::locked)
        lockModule (sibling);
    if (c.sibling == Sibling::otherSuffix)
        knob (sibling).setParameterID ("voice6vcfresonance"); // a switched control bound elsewhere
    setEditMode (c.editMode);

    // In offset mode the change of 0.1 would take the sibling from 0.95 to 1.05. It stops at 1.0
    // and a group offset other than 0 remains; the second turn, to 0.6, must then leave the
    // control at 1.0.
    if (c.sibling == Sibling::heldAtLimit)
    {
        // A first move pushes the sibling against its limit; the engine keeps the overshoot.
        turn (own, 0.5f);
        ASSERT_NE (processor->getVoiceModules()[sibling - 1]->paramForId (id (sibling))->getGroupOffset(), 0.0f);
    }

    turn (own, c.sibling == Sibling::heldAtLimit ? 0.6f : 0.5f);

    EXPECT_NEAR (knob (own).getValue(), c.sibling == Sibling::heldAtLimit ? 0.6f : 0.5f, 1.0e-5f);
    EXPECT_NEAR (knob (sibling).getNormalisedValue(), c.siblingExpected, 1.0e-5f) << c.name;
    // Only for a free sibling is the processor's own parameter compared as well; the other cases
    // look at the control.
    if (c.sibling == Sibling::free)
    {
        EXPECT_NEAR (plainValue (*processor, id (sibling)), c.siblingExpected, 1.0e-5f) << "the engine moved it too";
    }
}

// With the own knob going from 0.4 to 0.5, group mode copies the position, so 0.2 becomes 0.5.
// Offset mode adds the change: 0.2 becomes 0.3, and 0.95 would become 1.05 but is clamped to 1.0.
// Test names may hold only letters, digits and underscores, so the cases are named by index and
// the readable text appears in the failure message.
INSTANTIATE_TEST_SUITE_P (
    Modes, EditModeTable,
    ::testing::Values (EditModeCase{"normal: nothing follows", 1, Sibling::free, 0.2f, 0.2f},
                       EditModeCase{"group: same position", 0, Sibling::free, 0.2f, 0.5f},
                       EditModeCase{"group: locked module stays", 0, Sibling::locked, 0.2f, 0.2f},
                       EditModeCase{"group: other parameter stays", 0, Sibling::otherSuffix, 0.2f, 0.2f},
                       EditModeCase{"offset: same change", 2, Sibling::free, 0.2f, 0.3f},
                       EditModeCase{"offset: clamped at the top", 2, Sibling::free, 0.95f, 1.0f},
                       EditModeCase{"offset: locked module stays", 2, Sibling::locked, 0.2f, 0.2f},
                       EditModeCase{"offset: held at its limit", 2, Sibling::heldAtLimit, 0.95f, 1.0f},
                       EditModeCase{"offset: other parameter stays", 2, Sibling::otherSuffix, 0.2f, 0.2f}),
    [] (const auto& testCase) { return "case" + std::to_string (testCase.index); });

TEST_F (ModuleKnobsTest, DragOf147PixelsMovesTheParameterFullyInOneGestureAndOneUndoStep)
{
    bind ("vcfcutoff");
    auto& state = processor->getParameterState();
    auto& cutoff = *state.getParameter (id (3));
    setParameter (*processor, id (3), 0.0f);
    // The state tree lags behind the parameter. Without this wait, the setup change to 0 could
    // enter the history after it was cleared and count as a second undo step.
    waitForStateTree (id (3), 0.0f); // before the history is cleared
    state.undoManager->clearUndoHistory();
    vorda::test::GestureCounter gestures (cutoff);

    auto& dragged = knob (3);
    dragged.mouseDown (mouseEvent (dragged, {20.0f, 200.0f}));
    // Drags upwards from 190 to 60 in steps of 10, since 50 would pass the end. The last event
    // lands exactly on 53, and 200 - 53 = 147 pixels.
    for (float y = 190.0f; y >= 53.0f; y -= 10.0f)
        dragged.mouseDrag (mouseEvent (dragged, {20.0f, y}));
    dragged.mouseDrag (mouseEvent (dragged, {20.0f, 53.0f}));
    dragged.mouseUp (mouseEvent (dragged, {20.0f, 53.0f}));

    EXPECT_FLOAT_EQ (plainValue (*processor, id (3)), 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    waitForStateTree (id (3), 1.0f); // the undo history records the change from the state tree
    ASSERT_TRUE (state.undoManager->canUndo());
    state.undoManager->undo();
    EXPECT_NEAR (plainValue (*processor, id (3)), 0.0f, 1.0e-5f);
    EXPECT_FALSE (state.undoManager->canUndo()) << "the whole drag was one step";
    EXPECT_NEAR (dragged.getValue(), 0.0f, 1.0e-5f) << "undo moves the knob back";
}

TEST_F (ModuleKnobsTest, GroupDragMovesTheOtherModulesKnobsAndParametersExceptLockedOnes)
{
    bind ("vcfcutoff");
    // Normal mode while the start values 0.1 to 0.8 are set; in group mode each write would move
    // the other modules too.
    setEditMode (1);
    for (int n = 1; n <= modules; ++n)
        setParameter (*processor, id (n), 0.1f * static_cast<float> (n));
    lockModule (5);
    setEditMode (0);

    auto& dragged = knob (3);
    dragged.mouseDown (mouseEvent (dragged, {20.0f, 100.0f}));
    // 100 - 70.6 = 29.4 pixels, a fifth of the 147 that cover the whole range.
    dragged.mouseDrag (mouseEvent (dragged, {20.0f, 70.6f})); // 0.3 + 0.2
    dragged.mouseUp (mouseEvent (dragged, {20.0f, 70.6f}));

    for (int n = 1; n <= modules; ++n)
    {
        const float expected = n == 5 ? 0.5f : knob (3).getValue();
        EXPECT_NEAR (knob (n).getNormalisedValue(), expected, 1.0e-4f) << "module " << n;
        EXPECT_NEAR (plainValue (*processor, id (n)), expected, 1.0e-4f) << "module " << n;
    }
    EXPECT_NEAR (knob (3).getValue(), 0.5f, 1.0e-4f);
}

TEST_F (ModuleKnobsTest, DragRepaintsOnlyTheKnobsItMoves)
{
    bind ("vcfcutoff");
    setEditMode (1);
    for (int n = 1; n <= modules; ++n)
        setParameter (*processor, id (n), 0.3f);
    lockModule (5);
    // The first painting draws every knob, and the dropped counts clear that away, so the checks
    // below see only repaints caused by the drag.
    paintAll();
    paintCounts();

    auto& dragged = knob (3);
    dragged.mouseDown (mouseEvent (dragged, {20.0f, 100.0f}));
    // Same position as the press, so the value does not change.
    dragged.mouseDrag (mouseEvent (dragged, {20.0f, 100.0f}));
    paintAll();
    EXPECT_EQ (paintCounts(), std::vector<int> (8, 0)) << "a drag that changes nothing paints nothing";

    dragged.mouseDrag (mouseEvent (dragged, {20.0f, 90.0f}));
    paintAll();
    EXPECT_EQ (paintCounts(), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0})) << "normal mode: only the knob";
    dragged.mouseUp (mouseEvent (dragged, {20.0f, 90.0f}));

    // Starts a second gesture in group mode. All free siblings now take the dragged knob's
    // position; module 5 is locked and keeps its zero.
    setEditMode (0);
    dragged.mouseDown (mouseEvent (dragged, {20.0f, 100.0f}));
    dragged.mouseDrag (mouseEvent (dragged, {20.0f, 80.0f}));
    paintAll();
    EXPECT_EQ (paintCounts(), (std::vector<int>{1, 1, 1, 1, 0, 1, 1, 1}))
        << "group mode: the knob and its free siblings";
    dragged.mouseUp (mouseEvent (dragged, {20.0f, 80.0f}));
}

TEST_F (ModuleKnobsTest, ProcessBlockAllocatesNothingWhileKnobsAreDraggedBetweenBlocks)
{
    bind ("vcfcutoff");
    setEditMode (0);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Run once outside the check, so that whatever the first block sets up is not counted.
    processor->processBlock (buffer, midi); // warm-up

    auto& dragged = knob (3);
    dragged.mouseDown (mouseEvent (dragged, {20.0f, 100.0f}));
    for (int step = 0; step < 20; ++step)
    {
        dragged.mouseDrag (mouseEvent (dragged, {20.0f, 100.0f - 3.0f * static_cast<float> (step)}));
        // Only the block is guarded. The mouse events run outside the check and may allocate.
        EXPECT_NO_HEAP_USE (processor->processBlock (buffer, midi));
    }
    dragged.mouseUp (mouseEvent (dragged, {20.0f, 40.0f}));
    EXPECT_NO_HEAP_USE (processor->processBlock (buffer, midi));
}

// The "GlobalVintage" gesture comes from another thread; while it is held only the own knob follows.
class PassiveAttachmentConcurrencyTest : public ModuleKnobsTest
{
};

TEST_F (PassiveAttachmentConcurrencyTest, VintageGestureFromAnotherThreadKeepsTheSiblingsAndDisplayStill)
{
    bind ("vco1frequency", true);
    setEditMode (0);
    auto& vintage = *processor->getParameterState().getParameter ("GlobalVintage");
    // A cast to a reference throws when the type does not match, so the test fails here if bind()
    // made the wrong kind of attachment.
    auto& passive = dynamic_cast<PassiveAttachment&> (attachment (3));

    std::thread host ([&vintage] { vintage.beginChangeGesture(); });
    vorda::test::joinWithinLimit (host, "the host's thread");
    // The gesture began on another thread and becomes visible to the attachment through the
    // message loop, so it is polled for a limited number of rounds.
    for (int i = 0; i < 20 && !passive.isVintageGestureInProgress(); ++i)
        vorda::test::runMessageLoop();
    ASSERT_TRUE (passive.isVintageGestureInProgress());

    display->timerCallback(); // back to the patch name
    // Only the own knob goes to 7. Knob 4 stays at 0 despite group mode, and the display keeps the
    // patch name.
    setParameter (*processor, id (3), 7.0f);
    EXPECT_NEAR (knob (3).getValue(), 7.0f, 1.0e-4f);
    EXPECT_NEAR (knob (4).getValue(), 0.0f, 1.0e-4f) << "no propagation while the vintage is held";
    EXPECT_FALSE (display->isShowingParameter());

    std::thread release ([&vintage] { vintage.endChangeGesture(); });
    vorda::test::joinWithinLimit (release, "the releasing thread");
    for (int i = 0; i < 20 && passive.isVintageGestureInProgress(); ++i)
        vorda::test::runMessageLoop();

    // With the gesture over, the same kind of change spreads again: knob 4 jumps from 0 to -5 and
    // the display shows the parameter.
    setParameter (*processor, id (3), -5.0f);
    EXPECT_NEAR (knob (4).getValue(), -5.0f, 1.0e-4f);
    EXPECT_TRUE (display->isShowingParameter());
}
} // namespace

namespace
{
class ModuleKnobsConcurrencyTest : public ModuleKnobsTest
{
};

TEST_F (ModuleKnobsConcurrencyTest, AutomationFromAnotherThreadMovesTheKnobAndADestroyedKnobHearsNothing)
{
    bind ("vcfcutoff");
    std::thread automation ([this] { setParameter (*processor, id (3), 0.9f); });
    vorda::test::joinWithinLimit (automation, "the automation thread");
    EXPECT_NE (knob (3).getValue(), 0.9f);
    for (int i = 0; i < 20 && knob (3).getValue() != 0.9f; ++i)
        vorda::test::runMessageLoop();
    EXPECT_NEAR (knob (3).getValue(), 0.9f, 1.0e-5f);

    // Leaves a second change waiting in the message queue, then destroys attachments and knobs
    // before the loop runs. The fixture's destructor later clears the same vectors again, which
    // does nothing when they are empty.
    std::thread more ([this] { setParameter (*processor, id (3), 0.1f); });
    vorda::test::joinWithinLimit (more, "the automation thread");
    attachments.clear();
    knobs.clear();
    vorda::test::runMessageLoop (30);
    SUCCEED();
}
} // namespace
