/*
 * Opens the whole editor on a processor and checks that the root view and the processor's
 * parameters, state tree and queues stay in step. Tests change one side, through a parameter, a
 * user setting, a queue or a key, and read the other, calling settle() where the change reaches
 * the editor through the message loop. The base fixture opens the editor at the design size, and a
 * derived one prepares the processor first, so that the editor has to show existing state when it
 * opens. Geometry is compared as exact integers, so the layout tests hold only at the sizes they
 * set.
 */
#include "EditorShellRig.h"

#include "processor/VordaAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::EditorShellRig;
using R = juce::Rectangle<int>;

class RootViewTest : public ::testing::Test
{
protected:
    // The callback goes to the rig ahead of open(), so a derived fixture can change the processor
    // before an editor exists; by default it is empty and does nothing.
    explicit RootViewTest (const std::function<void (VordaAudioProcessor&)>& beforeOpening = {}) : rig (beforeOpening)
    {
        rig.open();
        // The design size exactly (the window's constrainer may round it to its aspect ratio).
        rig.root().setBounds (0, 0, 2551, 1580);
    }

    QVJuce_VORDA_GUI& root() { return rig.root(); }

    // Each module shows the side its corner shows, with that side's panel as its own child.
    void expectModulesHoldTheirPanels()
    {
        for (int n = 1; n <= 8; ++n)
        {
            auto& module = rig.module (n);
            // A nonzero corner value means the rear panel. The casts give both branches the common
            // type juce::Component, which the conditional needs because the two panels are of
            // different classes.
            auto& shown = module.flipButton.getValue() != 0.0f ? static_cast<juce::Component&> (module.rearPanel)
                                                               : static_cast<juce::Component&> (module.frontPanel);
            EXPECT_EQ (shown.getParentComponent(), &module) << "module " << n;
            // Tab 0 is the front and tab 1 the rear, so the index has to equal the corner key's
            // value.
            EXPECT_EQ (module.getCurrentTabIndex(), static_cast<int> (module.flipButton.getValue())) << "module " << n;
        }
    }

    EditorShellRig rig;
};

TEST_F (RootViewTest, PanelsAlertAreaAndSplitStripAtTheDesignSize)
{
    // The views tile the window without gaps: 266 + 2285 = 2551 along the top, 545 + 546 = 1091
    // down the mixers, 837 + 1714 = 2551 along the bottom and 1091 + 489 = 1580 in height. Moving
    // one edge therefore changes the neighbour's rectangle too.
    EXPECT_EQ (root().upperMixer.getBounds(), R (0, 0, 266, 545));
    EXPECT_EQ (root().lowerMixer.getBounds(), R (0, 545, 266, 546));
    EXPECT_EQ (root().mainView.getBounds(), R (266, 0, 2285, 1091));
    EXPECT_EQ (root().globalView.getBounds(), R (0, 1091, 837, 489));
    EXPECT_EQ (root().keyPatchView.getBounds(), R (837, 1091, 1714, 489));
    EXPECT_EQ (root().alertManager.alertArea, R (79, 510, 2393, 560));
    // The strip starts at 545, the line where the upper mixer ends and the lower one begins, and
    // unzoomed it runs the full width.
    EXPECT_EQ (root().getSplitStripBounds(), R (0, 545, 2551, 5));
    // 1275 is 2551 / 2 rounded down, so the info view is centred across the window, though not
    // down it.
    EXPECT_EQ (root().infoView.getBounds().getCentre(), juce::Point<int> (1275, 948));
    EXPECT_FALSE (root().infoView.isVisible());

    // An alert takes the area at once; a smaller window gives it a smaller one.
    root().confirmClearAllMappings();
    // An assertion that ends the test, because front() on an empty list would be undefined
    // behaviour.
    ASSERT_EQ (root().alertManager.getAlerts().size(), 1u);
    EXPECT_EQ (root().alertManager.getAlerts().front()->getBounds(), R (79, 510, 2393, 560));
}

// The alerts are laid out at the design size and drawn scaled with the window; in a small window
// their letters would shrink below reading size, so there the box grows instead.
TEST_F (RootViewTest, AlertLettersStayReadableAtEveryWindowSizeAndTheBoxStaysInside)
{
    struct Case
    {
        const char* name;
        juce::Point<int> size;
        int fontSize; // the browser font scale's index: 0 is 1.0, 5 is 1.5
    };
    const auto firstRun = VordaAudioProcessorEditor::computeFirstRunSize (R (0, 0, 1920, 1080));
    const Case cases[] = {{"minimum", {891, 552}, 0},
                          {"first run on 1920 x 1080", firstRun, 0},
                          {"design", {2551, 1580}, 0},
                          {"minimum, largest font", {891, 552}, 5},
                          {"design, largest font", {2551, 1580}, 5}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The font index is set before the alert is raised, so the alert is laid out with the
        // letters this case asks for.
        rig.processor->getUserSettings().setProperty ("upbFontSize", c.fontSize, nullptr);
        root().setBounds (0, 0, c.size.x, c.size.y);
        root().confirmClearAllMappings();
        ASSERT_FALSE (root().alertManager.getAlerts().empty());
        auto& alert = *root().alertManager.getAlerts().back();

        // Text height is in the alert's own units, so it is multiplied by the scale the component
        // is drawn at: letters 20 units high at a scale of 0.5 would be 10 on screen. The 0.01
        // below absorbs float rounding.
        const float onScreen =
            alert.getSmallestTextHeight() * juce::Component::getApproximateScaleFactorForComponent (&alert);
        EXPECT_GE (onScreen, AlertManager::minimumTextHeight - 0.01f);
        // The alert may carry a transform, so its box is converted to root coordinates before it
        // is compared with the window; the buttons are converted the same way to compare them with
        // the box.
        const auto box = root().getLocalArea (&alert, alert.getBoxBounds());
        EXPECT_TRUE (root().getLocalBounds().contains (box)) << box.toString();
        for (int index : {0, 1})
            EXPECT_TRUE (box.contains (root().getLocalArea (&alert, alert.getButton (index).getBounds())));
        // Both design cases come through here, so the largest font must not bring in a scale at
        // the design size either.
        if (c.size.x == 2551)
        {
            EXPECT_TRUE (alert.getTransform().isIdentity()) << "the design size shows the alert as laid out";
        }
        // Each case closes its alert, so the next one raises its own at the new window and font
        // size.
        alert.dismiss();
    }
    // Index 0 puts the font scale back to 1.0 for whatever runs after this test.
    rig.processor->getUserSettings().setProperty ("upbFontSize", 0, nullptr);
}

TEST_F (RootViewTest, TheZoomViewSplitsTheModuleAroundItsColumnOfModuleKeys)
{
    auto& zoom = root().mainView.zoomView;
    zoom.setBounds (0, 0, 2285, 1091);
    // Half of 2285 is 1142 in integers, so the two halves cover 2284 and the last pixel column
    // stays free.
    EXPECT_EQ (zoom.frontTabs.getBounds(), R (0, 0, 1142, 1091));
    EXPECT_EQ (zoom.rearTabs.getBounds(), R (1142, 0, 1142, 1091));
    // The origin is dropped here to check the size alone; the position is checked through the
    // centre on the next line.
    EXPECT_EQ (zoom.lowerButtonBox.getBounds().withZeroOrigin(), R (0, 0, 62, 218));
    // Both boxes sit on the seam at x = 1142 and equally far from the middle line at 545: 545 +
    // 136 = 681 and 545 - 136 = 409.
    EXPECT_EQ (zoom.lowerButtonBox.getBounds().getCentre(), juce::Point<int> (1142, 681));
    EXPECT_EQ (zoom.upperButtonBox.getBounds().getCentre(), juce::Point<int> (1142, 409));
    // Positions inside the lower box, with x = 31 as half its width of 62. The vertical steps are
    // 51, 53 and 49, so the centres are listed and not computed from one spacing.
    const juce::Point<int> centres[] = {{31, 32}, {31, 83}, {31, 136}, {31, 185}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (zoom.lowerButtons[i].getBounds().getCentre(), centres[i]);
        EXPECT_EQ (zoom.lowerButtons[i].getWidth(), 43);
    }
}

TEST_F (RootViewTest, TheStripFollowsTheSplitAndHidesUnderTheBrowser)
{
    // With no split the strip is black and the keyboard's split slider is hidden; the parameter
    // below has to change both.
    EXPECT_EQ (root().getSplitStripColour(), juce::Colour (0xFF000000));
    EXPECT_FALSE (root().keyPatchView.keyboard.splitSlider.isVisible());

    rig.set ("KeyboardSplit", 1.0f);
    EditorShellRig::settle();
    EXPECT_EQ (root().getSplitStripColour(), juce::Colour (0xFFE0BE40));
    EXPECT_TRUE (root().keyPatchView.keyboard.splitSlider.isVisible());

    rig.set ("GlobalZoomState", 2.0f);
    EditorShellRig::settle();
    EXPECT_EQ (root().getSplitStripBounds().getWidth(), 266) << "zoomed: across the mixer column only";

    // The image starts fully transparent, so an alpha of 0 after painting shows that nothing was
    // drawn on that pixel.
    juce::Image canvas (juce::Image::ARGB, 2551, 1580, true);
    rig.processor->getUserSettings().setProperty ("isBrowserVisible", true, nullptr);
    // No settle() in between: the setting has to open the browser as soon as it is written.
    EXPECT_TRUE (root().patchBrowser.isVisible());
    {
        // The inner scope destroys the Graphics before the pixel is read, so drawing into the
        // image is finished by then.
        juce::Graphics g (canvas);
        root().paintOverChildren (g);
    }
    // The point (10, 546) lies within the strip's five rows, 545 to 549, and within the 266 pixels
    // left when zoomed, so a painted strip would show here.
    EXPECT_EQ (canvas.getPixelAt (10, 546).getAlpha(), 0) << "no strip over the browser";
}

TEST_F (RootViewTest, TheFontScaleSettingScalesTheBrowserFonts)
{
    // Each index adds a tenth: index 3 gives 1.0 + 3 * 0.1 = 1.3. The scale is reached without an
    // editor object, so the test ends by putting it back to 1.0.
    rig.processor->getUserSettings().setProperty ("upbFontSize", 3, nullptr);
    EXPECT_FLOAT_EQ (browserFontScale, 1.3f);
    rig.processor->getUserSettings().setProperty ("upbFontSize", 0, nullptr);
    EXPECT_FLOAT_EQ (browserFontScale, 1.0f);
}

TEST_F (RootViewTest, ZoomingFollowsTheParameterAndGivesThePanelsBack)
{
    // Module 6 is turned to its rear first, so giving the panels back has to restore the turned
    // side and not just the front. The corner key and the tab are both set because the helper
    // compares them with each other.
    rig.module (6).flipButton.setValue (1.0f);
    rig.module (6).setCurrentTabIndex (1);

    rig.set ("GlobalZoomState", 6.0f);
    EditorShellRig::settle();
    auto& zoom = root().mainView.zoomView;
    EXPECT_TRUE (root().mainView.isZoomed());
    EXPECT_EQ (rig.module (6).frontPanel.getParentComponent(), &zoom.frontTabs);
    EXPECT_EQ (rig.module (6).rearPanel.getParentComponent(), &zoom.rearTabs);
    EXPECT_TRUE (zoom.getModuleButton (6).isSelected());

    rig.set ("GlobalZoomState", 0.0f);
    EditorShellRig::settle();
    EXPECT_FALSE (root().mainView.isZoomed());
    // Runs over all eight modules, so a panel left behind in the zoom view or handed to the wrong
    // module fails here.
    expectModulesHoldTheirPanels();

    // Zooming to the same module again takes its panels again.
    rig.set ("GlobalZoomState", 6.0f);
    EditorShellRig::settle();
    EXPECT_EQ (rig.module (6).frontPanel.getParentComponent(), &zoom.frontTabs);
}

TEST_F (RootViewTest, ModuleKeysZoomInNormalModeAndToggleLocksInGroupMode)
{
    auto& zoom = root().mainView.zoomView;
    // The callback is called directly, without a mouse event, and nothing settles before the
    // checks: the parameter and the panels have to change within the call.
    zoom.getModuleButton (3).onRelease();
    EXPECT_EQ (rig.plain ("GlobalZoomState"), 3.0f);
    EXPECT_EQ (rig.module (3).frontPanel.getParentComponent(), &zoom.frontTabs);

    // Edit mode 0 is group mode, where the same keys stop zooming and toggle the lock of their
    // module instead.
    rig.set ("EditMode", 0.0f);
    EditorShellRig::settle();
    EXPECT_TRUE (zoom.isInLockMode());
    zoom.getModuleButton (6).onRelease();
    EXPECT_TRUE (rig.module (6).isLocked());
    EXPECT_TRUE (zoom.getModuleButton (6).isLatched());
    EXPECT_EQ (zoom.getShownModule(), 3) << "a lock key does not zoom";
    // A second release unlocks again, so the key is a toggle and does not depend on how long it is
    // held.
    zoom.getModuleButton (6).onRelease();
    EXPECT_FALSE (rig.module (6).isLocked());

    // A lock from the module's own key latches its zoom key.
    rig.module (2).setModuleLocked (1.0f);
    EXPECT_TRUE (zoom.getModuleButton (2).isLatched());
}

TEST_F (RootViewTest, ZoomMessagesBecomeTheZoomParameterAndNothingElse)
{
    struct Case
    {
        const char* message;
        float zoomAfter;
    };
    // The cases run on one editor, each starting where the last one ended: 3, 0, 5, 5, 1. A middle
    // field of 1 zooms to the module and 0 zooms out; 2 is neither, so the 5 from the case before
    // stays. A message with one number takes it as the module.
    const Case cases[] = {
        {"zoom,1,3", 3.0f}, {"zoom,0,3", 0.0f}, {"zoom,1,5", 5.0f}, {"zoom,2,7", 5.0f}, {"zoom,1", 1.0f}};
    // Listens to what the main view passes on. It is read only once, after the last message, so it
    // also shows that none of the zoom messages in the table was forwarded.
    vorda::test::MessageRecorder forwarded (root().mainView);
    for (const auto& c : cases)
    {
        root().mainView.actionListenerCallback (c.message);
        EXPECT_EQ (rig.plain ("GlobalZoomState"), c.zoomAfter) << c.message;
    }
    // Begins with the same letters as a zoom message but is a different word, so it has to go on
    // unchanged.
    root().mainView.actionListenerCallback ("zoomed,1,4");
    EXPECT_EQ (forwarded.take(), juce::StringArray ({"zoomed,1,4"}));
}

TEST_F (RootViewTest, RefreshTicksLightTheStepTheSequencerIsOnAndTheActivityLamps)
{
    auto& processor = *rig.processor;
    auto& lights = root().getSequencerView().stepLights;
    // Joins the indices of all lit lights into one string: nothing lit gives an empty string,
    // lights 2 and 5 give "25". One comparison thus checks that the right light is on and the
    // others are off.
    const auto litSteps = [&lights]
    {
        juce::String lit;
        for (std::size_t i = 0; i < lights.size(); ++i)
            if (lights[i].getValue() != 0.0f)
                lit << static_cast<int> (i);
        return lit;
    };
    // Counted from 0 like the lights. It is read once for all cases, so the test needs the
    // sequencer to stay on this step.
    const int step = processor.getSequencer().getCurrentStep();

    struct Case
    {
        std::vector<int> codes;
        bool lit;
    };
    // One tick handles all the codes waiting, and the last 8 or 9 decides: {8, 9} ends dark and
    // {9, 8} ends lit. Repeats change nothing, and a 5 alone lights nothing.
    const Case cases[] = {{{8, 9}, false}, {{9, 8}, true}, {{8, 8, 8}, true}, {{9}, false}, {{5}, false}};
    for (const auto& c : cases)
    {
        // Every case starts with all lights off, so a lit one can only come from this case's
        // codes.
        for (auto& light : lights)
            light.setValue (0.0f);
        for (int code : c.codes)
            processor.uiEventQueue.push (code);
        root().timerCallback();
        EXPECT_EQ (litSteps(), c.lit ? juce::String (step) : juce::String()) << c.codes.size() << " codes";
    }

    // The queue counts modules from 0, so 7 is module 8. The lamps on both of its panels follow,
    // whichever side is showing.
    processor.moduleActivityQueue.push ({7, true});
    root().timerCallback();
    EXPECT_EQ (rig.module (8).frontPanel.activityLed.getValue(), 1.0f);
    EXPECT_EQ (rig.module (8).rearPanel.activityLed.getValue(), 1.0f);
    processor.moduleActivityQueue.push ({7, false});
    processor.moduleActivityQueue.push ({42, true}); // no such module: ignored
    root().timerCallback();
    EXPECT_EQ (rig.module (8).frontPanel.activityLed.getValue(), 0.0f);
}

TEST_F (RootViewTest, LearnModeShowsTheOverlaysAndClearAsksFirst)
{
    auto& strip = root().keyPatchView;
    auto& cutoff = rig.module (2).frontPanel.vcfCutoffKnob;
    auto& handler = rig.processor->getMidiCCHandler();
    // The controller is assigned before learning starts, so the overlay has a number to show when
    // it appears.
    handler.assignController ("voice2vcfcutoff", {74, rig.state().getParameter ("voice2vcfcutoff")});

    // The click handler is called by hand, so the key's value is set first to match what a real
    // press would leave.
    strip.learnButton.setValue (1.0f);
    strip.learnButton.onClick (1.0f);
    EXPECT_TRUE (handler.isLearnActive());
    EXPECT_TRUE (strip.clearButton.isVisible());
    EXPECT_TRUE (cutoff.isInMidiLearnMode());
    EXPECT_TRUE (root().upperMixer.levelKnobs[0].isInMidiLearnMode());
    EXPECT_EQ (cutoff.getMidiCCNumber(), 74);

    struct Case
    {
        int button;
        int numberAfter;
    };
    // Cancel comes first, while the mapping still exists, and has to leave 74 in place. Yes then
    // clears it to -1, the number for no controller. In the other order Cancel would have nothing
    // left to keep.
    for (const auto& c : {Case{1, 74}, Case{0, -1}})
    {
        strip.clearButton.onClick (1.0f);
        ASSERT_EQ (root().alertManager.getAlerts().size(), 1u);
        const auto& alert = *root().alertManager.getAlerts().front();
        EXPECT_EQ (alert.getTitle(), "Clear MIDI CC Mappings");
        EXPECT_EQ (const_cast<QVJuce_UPB_Alert&> (alert).getButton (0).getButtonText(), "Yes");
        EXPECT_EQ (const_cast<QVJuce_UPB_Alert&> (alert).getButton (1).getButtonText(), "Cancel");
        // triggerClick only posts the click, so the alert closes while settle() runs. The alert
        // reference must not be used after that.
        const_cast<QVJuce_UPB_Alert&> (alert).getButton (c.button).triggerClick();
        EditorShellRig::settle();
        EXPECT_TRUE (root().alertManager.getAlerts().empty());
        EXPECT_EQ (cutoff.getMidiCCNumber(), c.numberAfter);
        EXPECT_EQ (handler.getControllerNumber ("voice2vcfcutoff"), c.numberAfter);
    }
    EXPECT_TRUE (handler.isLearnActive()) << "clearing keeps learning on";

    // The processor's word after a patch change switches the overlays on again.
    root().setMidiLearnMode (false);
    // Action messages are delivered through the message loop, so the overlays can come back only
    // after settle().
    rig.processor->sendActionMessage ("setLearnMode");
    EditorShellRig::settle();
    EXPECT_TRUE (cutoff.isInMidiLearnMode());

    strip.learnButton.setValue (0.0f);
    strip.learnButton.onClick (0.0f);
    EXPECT_FALSE (handler.isLearnActive());
    EXPECT_FALSE (strip.clearButton.isVisible());
    EXPECT_FALSE (cutoff.isInMidiLearnMode());
}

TEST_F (RootViewTest, ANewEditorShowsLearningTheProcessorStillDoes)
{
    rig.root().setLearning (true);
    // Closing destroys the first editor, so nothing may be held over from it; the checks go
    // through rig.root() and rig.module() again. Learning survives because the processor keeps it.
    rig.close();
    rig.open();
    EXPECT_EQ (rig.root().keyPatchView.learnButton.getValue(), 1.0f);
    EXPECT_TRUE (rig.module (1).frontPanel.vco1FrequencyKnob.isInMidiLearnMode());
    EXPECT_TRUE (rig.module (1).frontPanel.vco1FrequencyKnob.isLearnHighlighted());
    rig.root().setLearning (false);
}

TEST_F (RootViewTest, SettingsRowsAreTheThreePreferences)
{
    // Built by a static function, so the rows do not depend on an open editor's state.
    const auto rows = QVJuce_VORDA_GUI::buildSettingsItems();
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].property.toString(), "allowTailOffOnTransportStop");
    // Six choices in the order of the font index: position 0 is 100% and position 5 is 150%,
    // matching the scales used in the tests above.
    EXPECT_EQ (rows[1].choices.joinIntoString (" "), "100% 110% 120% 130% 140% 150%");
    EXPECT_EQ (rows[2].name, "Parameter display timer (seconds)");
    EXPECT_EQ (rows[2].choices.size(), 14);
    EXPECT_EQ (rows[2].choices[13], "15");
}

// UNDO and REDO as the musician presses them: a knob let go a moment ago (its last values not yet
// copied by the parameter state's timer) is the step taken back, and after a patch choice taken
// back with the sequencer locked since, every gate knob shows the gate that plays.
TEST_F (RootViewTest, UndoAndRedoTakeTheLastStepAndTheControlsShowWhatPlays)
{
    auto& sequencer = root().getSequencerView();
    auto& manager = rig.processor->getPatchManager();
    // Goes through the button's real mouse handlers, press and release at the same point, so
    // whatever the view does before an undo is tested too.
    const auto click = [] (QVJuce_View& button)
    {
        button.mouseDown (vorda::test::mouseEvent (button, {3.0f, 3.0f}));
        button.mouseUp (vorda::test::mouseEvent (button, {3.0f, 3.0f}));
    };
    // Compares each gate knob with the parameter the engine plays and names the first step that
    // differs. It says only that the two agree, not which value they hold. Steps count from 1 in
    // the parameter names and from 0 in the knob array.
    const auto gatesShown = [&]() -> ::testing::AssertionResult
    {
        for (int step = 1; step <= 8; ++step)
        {
            const float shown = sequencer.gateKnobs[static_cast<std::size_t> (step - 1)].getValue();
            const float plays = rig.plain ("Sequencer" + juce::String (step) + "Gate");
            if (std::abs (shown - plays) > 1.0e-4f)
                return ::testing::AssertionFailure() << "step " << step << " shows " << shown << ", plays " << plays;
        }
        return ::testing::AssertionSuccess();
    };

    // Gates at one end, then the other.
    const juce::File folder (getUserPresetsDirectory());
    juce::Array<juce::File> files;
    // SeqA has all eight gates at 0 and SeqB all at 1, so a knob still showing the wrong patch is
    // off by the full range.
    for (const auto& [name, gate] : {std::pair<const char*, const char*>{"SeqA", "0"}, {"SeqB", "1"}})
    {
        juce::String gates;
        for (int step = 1; step <= 8; ++step)
            gates << "<PARAM id=\"Sequencer" << step << "Gate\" value=\"" << gate << "\"/>";
        files.add (vorda::test::writePatch (folder, juce::String (name) + ".xml", name, gates));
    }
    manager.getLibrary().addPatchFiles (files);
    ASSERT_TRUE (manager.selectPatchByName ("SeqA"));
    // copyState() first writes pending parameter values into the tree. Only then is the history
    // cleared; otherwise those values could arrive later as an undo step of their own and the
    // first undo would take back the patch choice instead of the drag.
    juce::ignoreUnused (rig.state().copyState());
    rig.state().undoManager->clearUndoHistory();

    {
        SCOPED_TRACE ("a gate knob let go");
        auto& knob = sequencer.gateKnobs[2];
        knob.mouseDown (vorda::test::mouseEvent (knob, {5.0f, 5.0f}));
        vorda::test::EditorTestRig::turn (knob, 0.75f);
        knob.mouseUp (vorda::test::mouseEvent (knob, {5.0f, 5.0f}));
        // No copyState() between the drag and the undo, on purpose: the undo key itself has to
        // pick up the value just let go.
        ASSERT_EQ (rig.plain ("Sequencer3Gate"), 0.75f);

        click (root().globalView.undoButton);
        EXPECT_EQ (rig.plain ("Sequencer3Gate"), 0.0f) << "the drag is taken back";
        click (root().globalView.redoButton);
        EXPECT_EQ (rig.plain ("Sequencer3Gate"), 0.75f) << "and brought back";
        EXPECT_TRUE (gatesShown());
        // Takes the drag back once more, so the next block starts from SeqA with gate 3 at 0.
        click (root().globalView.undoButton);
    }
    {
        SCOPED_TRACE ("a choice, then the sequencer locked");
        ASSERT_TRUE (manager.selectPatchByName ("SeqB"));
        juce::ignoreUnused (rig.state().copyState()); // the parameter state's timer has come round
        click (sequencer.lockButton);
        ASSERT_TRUE (sequencer.isSequencerLocked());

        // The lock was pressed after the choice, yet this undo has to reach the patch choice and
        // bring the name SeqA back. With the sequencer locked, knobs and parameters still have to
        // agree, and again after unlocking.
        click (root().globalView.undoButton);
        EXPECT_EQ (manager.getCurrentPatchName(), "SeqA");
        EXPECT_TRUE (gatesShown());
        click (sequencer.lockButton);
        EXPECT_TRUE (gatesShown()) << "unlocked";
    }
}

//==============================================================================
class RootViewOpensWithState : public RootViewTest
{
protected:
    RootViewOpensWithState()
        : RootViewTest (
              [] (VordaAudioProcessor& processor)
              {
                  vorda::test::setParameter (processor, "GlobalZoomState", 3.0f);
                  vorda::test::setParameter (processor, "EditMode", 2.0f);
                  vorda::test::setParameter (processor, "KeyboardSplit", 1.0f);
                  // Copying a ValueTree copies a reference to the same data, so these writes reach
                  // the processor's own state. Both lock children must already exist, since a
                  // missing child would come back as an invalid tree. The null undo manager keeps
                  // the writes out of the undo history.
                  auto state = processor.getParameterState().state;
                  state.getChildWithName ("FXLockState").setProperty ("State", true, nullptr);
                  state.getChildWithName ("SequencerLockState").setProperty ("State", true, nullptr);
              })
    {
    }
};

TEST_F (RootViewOpensWithState, ZoomEditModeSplitAndLocksShowAtOnce)
{
    // Nothing settles before these checks: the editor has to read the stored state while it opens,
    // not wait for a change to be announced.
    auto& zoom = root().mainView.zoomView;
    EXPECT_TRUE (root().mainView.isZoomed());
    EXPECT_TRUE (zoom.isVisible());
    EXPECT_EQ (rig.module (3).frontPanel.getParentComponent(), &zoom.frontTabs);
    EXPECT_EQ (rig.module (3).rearPanel.getParentComponent(), &zoom.rearTabs);
    EXPECT_EQ (rig.module (3).frontPanel.getBounds(), R (0, 0, 1142, 1091));
    // The zoom keys light on all eight modules, not just on the zoomed one, and every module takes
    // the edit mode.
    for (int n = 1; n <= 8; ++n)
    {
        EXPECT_EQ (rig.module (n).frontPanel.zoomButton.getValue(), 1.0f);
        EXPECT_EQ (rig.module (n).rearPanel.zoomButton.getValue(), 1.0f);
        EXPECT_EQ (rig.module (n).getEditMode(), 2);
    }
    EXPECT_EQ (root().globalView.offsetButton.getValue(), 1.0f);
    EXPECT_EQ (root().globalView.groupButton.getValue(), 0.0f);
    EXPECT_EQ (root().getSplitStripColour(), juce::Colour (0xFFE0BE40));
    EXPECT_TRUE (root().keyPatchView.keyboard.splitSlider.isVisible());
    EXPECT_EQ (root().keyPatchView.fxLockButton.getValue(), 1.0f);
    EXPECT_TRUE (root().getSequencerView().areEffectsLocked());
    EXPECT_TRUE (root().getSequencerView().isSequencerLocked());
    EXPECT_EQ (root().getSequencerView().lockButton.getValue(), 1.0f);

    // Zooming out has to work although this editor never saw the zoom begin.
    rig.set ("GlobalZoomState", 0.0f);
    EditorShellRig::settle();
    expectModulesHoldTheirPanels();
    EXPECT_EQ (rig.module (3).frontPanel.zoomButton.getValue(), 0.0f);
}
} // namespace
