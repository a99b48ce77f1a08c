/*
 * Checks the strip with the keyboard, the patch row and the mode switches, together with what its
 * keys drive elsewhere: the section locks, the patch browser, the quick slots and the patch files.
 * Each test opens an editor of its own through the fixture. Derived fixtures prepare the processor
 * through a callback handed to the rig. The tests act through a control's own action, a mouse
 * event or a parameter change, and settle or pump messages where the result arrives later. They
 * then compare the controls with the state behind them, such as the parameters, the lock tree, the
 * user settings or a saved file.
 */
#include "editor/EditorShellRig.h"

#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "patches/SectionLockTree.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using vorda::test::EditorShellRig;
using R = juce::Rectangle<int>;

class KeyPatchViewTest : public ::testing::Test
{
protected:
    // The callback goes to the rig's constructor, ahead of rig.open(), so a derived fixture can
    // change the processor's state before an editor reads it.
    explicit KeyPatchViewTest (const std::function<void (VordaAudioProcessor&)>& beforeOpening = {})
        : rig (beforeOpening)
    {
        rig.open();
        rig.root().setBounds (0, 0, 2551, 1580);
    }

    QVJuce_VORDA_KeyPatchView& strip() { return rig.root().keyPatchView; }
    QVJuce_VORDA_SequencerDelayView& sequencer() { return rig.root().getSequencerView(); }
    juce::Component& browser() { return rig.root().patchBrowser; }
    juce::Component& saveForm() { return rig.root().patchBrowser.getSaveFormComponent(); }
    // Reads the lock from the state tree, not from the button, so a test sees what a click really
    // wrote.
    bool locked (const juce::Identifier& section) { return SectionLockTree::isLocked (rig.state().state, section); }

    // A click as the button gives it: its value toggled, then its action.
    static void click (QVJuce_Button& button)
    {
        const float toggled = button.getValue() != 0.0f ? 0.0f : 1.0f;
        button.setValue (toggled);
        button.onClick (toggled);
    }

    EditorShellRig rig;
};

TEST_F (KeyPatchViewTest, TheStripsLayoutAtItsBaseSize)
{
    strip().setBounds (0, 0, 978, 288);
    EXPECT_EQ (strip().parameterDisplay.getBounds(), R (284, 18, 410, 27)) << "410 x 27 centred at (489, 31)";
    for (auto* button : strip().getPatchRowButtons())
    {
        EXPECT_EQ (button->getWidth(), 27);
        EXPECT_EQ (button->getHeight(), 27);
        // Being direct children of the strip, the buttons have bounds in the strip's own
        // coordinates.
        EXPECT_EQ (button->getParentComponent(), &strip());
    }
    EXPECT_EQ (strip().keyboardSection.getBounds(), R (46, 11, 220, 93));
    EXPECT_EQ (strip().learnButton.getBounds(), R (12, 15, 21, 21));
    EXPECT_EQ (strip().clearButton.getBounds(), R (12, 63, 21, 21));
    // The centre lies 13 pixels from the right edge of the 978 wide strip.
    EXPECT_EQ (strip().viewSwitchButton.getBounds().getCentre(), juce::Point<int> (965, 109));
}

TEST_F (KeyPatchViewTest, TheLowerAreaTakesTheLowerFiftySevenPercentAtEverySize)
{
    // The top and the height are each cut down to whole pixels. At height 288 they are 123 and
    // 164, which end at 287, and at height 60 they are 25 and 34. Rounding them, or taking the
    // height as what is left below the top, would break the expectation.
    for (const auto& size : {juce::Point<int> (978, 288), {560, 170}, {1714, 489}, {40, 60}})
    {
        strip().setBounds (0, 0, size.x, size.y);
        // Both pages are shown at each size, because turning the page must not move the area.
        for (int page : {0, 1})
        {
            strip().showLowerArea (page);
            EXPECT_EQ (strip().keyboardTabs.getBounds(),
                       R (0, static_cast<int> (0.43 * size.y), size.x, static_cast<int> (0.57 * size.y)))
                << size.x << " x " << size.y;
        }
    }
    // Scaled with the strip, the button would sit less than a pixel from the left edge; at this
    // width it keeps its base position.
    strip().setBounds (0, 0, 40, 60);
    EXPECT_EQ (strip().learnButton.getPosition(), juce::Point<int> (12, 15)) << "narrower than 50";
}

TEST_F (KeyPatchViewTest, TheKeyboardsLastKeyLiesInsideAtEveryWindowSize)
{
    // The size an editor first opens at on a 1920 x 1080 screen joins the list beside the smallest
    // size and two fixed ones.
    const auto firstRun = VordaAudioProcessorEditor::computeFirstRunSize (R (0, 0, 1920, 1080));
    std::vector<juce::Point<int>> sizes{
        {VordaAudioProcessorEditor::minimumWidth, VordaAudioProcessorEditor::minimumHeight},
        firstRun,
        {1456, 902},
        {2551, 1580}};
    // Steps of 37 run from 891 to exactly 3000, with the height kept at 902 to 1456 and cut to a
    // whole number: 891 gives 551, 3000 gives 1858. The many odd widths bring out rounding that a
    // few round sizes would miss.
    for (int width = 891; width <= 3000; width += 37)
        sizes.push_back ({width, width * 902 / 1456});

    auto& keyboard = strip().keyboard;
    auto& keys = keyboard.getKeyboardComponent();
    for (const auto& size : sizes)
    {
        rig.root().setBounds (0, 0, size.x, size.y);
        // The start of the highest key plus one key's width is the right edge of the keyboard's
        // last key.
        const float end = keys.getKeyStartPosition (QVJuce_VORDA_Keyboard::highestNote) + keys.getKeyWidth();
        // The hundredth of a pixel allows for floating-point error in the sum.
        EXPECT_LE (end, static_cast<float> (keys.getWidth()) + 0.01f) << size.x << " x " << size.y;
        EXPECT_LE (keys.getRight(), strip().getWidth());
        // Without this lower bound, keys far too narrow would pass the check above.
        EXPECT_GT (end, 0.95f * static_cast<float> (keys.getWidth())) << "the keys still fill the strip";
    }
}

TEST_F (KeyPatchViewTest, KeyboardModeSwitchesFollowAndSetTheirParameters)
{
    // One row sets a parameter to a plain value and names the control that must then show the same
    // number.
    struct Case
    {
        QVJuce_View* control;
        const char* id;
        float value;
    };
    // The voice mode comes twice, so its switch must move on to 1 and not merely arrive at 2. The
    // fxOnButton row expects the number of DelayBypass as it stands, with no inversion on the way.
    const Case cases[] = {{&strip().voiceModeSwitch, "KeyboardVoiceMode", 2.0f},
                          {&strip().voiceModeSwitch, "KeyboardVoiceMode", 1.0f},
                          {&strip().unisonSwitch, "KeyboardUnison", 1.0f},
                          {&strip().polyCycleSwitch, "KeyboardPolyCycle", 1.0f},
                          {&strip().splitSwitch, "KeyboardSplit", 1.0f},
                          {&strip().sequencerOnButton, "SequencerOn", 1.0f},
                          {&strip().fxOnButton, "DelayBypass", 0.0f}};
    for (const auto& c : cases)
    {
        rig.set (c.id, c.value);
        EditorShellRig::settle();
        EXPECT_EQ (c.control->getValue(), c.value) << c.id;
    }

    // The user's move reaches the parameter through the attachment.
    strip().unisonSwitch.setValue (0.0f);
    // Delivers the switch's pending change at once instead of on a later turn of the message loop.
    // The loop above left the parameter at 1, so reading 0 proves that the move arrived.
    strip().unisonSwitch.handleAsyncUpdate();
    EXPECT_EQ (rig.plain ("KeyboardUnison"), 0.0f);
}

TEST_F (KeyPatchViewTest, TheSequencerLampFollowsSequencerOnFromAnySource)
{
    // The change comes from the parameter, not from a click, and both the lamp and the button must
    // follow it.
    rig.set ("SequencerOn", 1.0f);
    EditorShellRig::settle();
    EXPECT_EQ (strip().sequencerLed.getValue(), 1.0f);
    EXPECT_EQ (strip().sequencerOnButton.getValue(), 1.0f);
    rig.set ("SequencerOn", 0.0f);
    EditorShellRig::settle();
    EXPECT_EQ (strip().sequencerLed.getValue(), 0.0f);
}

TEST_F (KeyPatchViewTest, TheSequencerLampTakesNoClicks)
{
    // The strip is laid out at its base size first, because the click below is aimed by the lamp's
    // bounds.
    strip().setBounds (0, 0, 978, 288);
    rig.set ("SequencerOn", 1.0f);
    EditorShellRig::settle();

    // A click where the lamp is goes to whatever the strip finds there, as the window's would.
    const auto centre = strip().sequencerLed.getBounds().getCentre();
    // Asks the strip which component takes a click at that point. A lamp that accepted clicks
    // would be found here and receive the two events below.
    auto* clicked = strip().getComponentAt (centre);
    ASSERT_NE (clicked, nullptr);
    // A mouse event carries its position in the coordinates of the component that receives it.
    const auto at = clicked->getLocalPoint (&strip(), centre).toFloat();
    clicked->mouseDown (vorda::test::mouseEvent (*clicked, at));
    clicked->mouseUp (vorda::test::mouseEvent (*clicked, at));
    EditorShellRig::settle();

    // A lamp that toggled itself would show 0 here even with the parameter untouched, so both are
    // checked.
    EXPECT_EQ (strip().sequencerLed.getValue(), 1.0f) << "the lamp still shows the running sequencer";
    EXPECT_EQ (rig.plain ("SequencerOn"), 1.0f);
}

TEST_F (KeyPatchViewTest, BothLockButtonsWriteTheirTreesAndLockTheirControls)
{
    click (strip().fxLockButton);
    EXPECT_TRUE (locked (SectionLockTree::effects));
    EXPECT_FALSE (locked (SectionLockTree::sequencer));
    for (auto* control : sequencer().getEffectsControls())
        EXPECT_TRUE (control->isDisabled());
    for (auto* control : sequencer().getSequencerControls())
        EXPECT_FALSE (control->isDisabled()) << "the effects lock leaves the sequencer alone";

    // The effects lock is still on here, so this also shows that the two locks can hold together.
    click (sequencer().lockButton);
    EXPECT_TRUE (locked (SectionLockTree::sequencer));
    for (auto* control : sequencer().getSequencerControls())
        EXPECT_TRUE (control->isDisabled());
    EXPECT_FALSE (sequencer().stepLights[0].isDisabled()) << "notes may still be entered";

    // Letting go of the effects must leave the sequencer locked; one shared flag for both would
    // fail here.
    click (strip().fxLockButton);
    EXPECT_FALSE (locked (SectionLockTree::effects));
    EXPECT_FALSE (sequencer().areEffectsLocked());
    EXPECT_TRUE (sequencer().isSequencerLocked());
}

TEST_F (KeyPatchViewTest, ALockedSectionKeepsItsValuesThroughAPatchLoad)
{
    const auto patch = vorda::test::writePatch (juce::File (getUserPresetsDirectory()), "Plain.xml", "Plain");
    // Both values are set before the lock goes on, and neither may equal what the load brings: a
    // match would hide a lost lock on the mix and would fail the check on the rate.
    rig.set ("DelayMix", 0.77f);
    rig.set ("SequencerRate", 3.0f);
    click (strip().fxLockButton);
    EXPECT_TRUE (rig.processor->getPatchManager().loadPatchFile (patch.getFullPathName()));
    EditorShellRig::settle();
    // The tolerance allows for rounding as the value passes through the parameter's range.
    EXPECT_NEAR (rig.plain ("DelayMix"), 0.77f, 1.0e-4f) << "locked effects keep their values";
    EXPECT_NE (rig.plain ("SequencerRate"), 3.0f) << "the unlocked sequencer takes the patch's";
}

// Sets both locks in the processor's state before there is an editor, as when a session with
// locked sections is opened again.
class KeyPatchViewReopenedTest : public KeyPatchViewTest
{
protected:
    KeyPatchViewReopenedTest()
        : KeyPatchViewTest (
              [] (VordaAudioProcessor& processor)
              {
                  auto& tree = processor.getParameterState().state;
                  SectionLockTree::setLocked (tree, SectionLockTree::sequencer, true, nullptr);
                  SectionLockTree::setLocked (tree, SectionLockTree::effects, true, nullptr);
              })
    {
    }
};

TEST_F (KeyPatchViewReopenedTest, ReopeningWithBothLocksOnShowsBothLitAndLocked)
{
    // The buttons and the locks are checked apart, since a button could be lit while its section
    // stayed open.
    EXPECT_EQ (strip().fxLockButton.getValue(), 1.0f);
    EXPECT_EQ (sequencer().lockButton.getValue(), 1.0f);
    EXPECT_TRUE (sequencer().isSequencerLocked());
    EXPECT_TRUE (sequencer().areEffectsLocked());
}

TEST_F (KeyPatchViewTest, BrowseAndSaveShowAndHideTheBrowserLibraryAndSaveForm)
{
    // One click and what must hold after it. The browse and save numbers are the values of the two
    // keys, 1 when lit.
    struct Step
    {
        const char* action;
        bool browserShown, saveFormShown;
        float browse, save;
    };
    // From hidden: BROWSE opens on the library, BROWSE closes; SAVE opens the save form, BROWSE
    // turns it to the library and the browser stays, SAVE turns back, SAVE closes.
    const Step steps[] = {{"browse", true, false, 1.0f, 0.0f}, {"browse", false, false, 0.0f, 0.0f},
                          {"save", true, true, 0.0f, 1.0f},    {"browse", true, false, 1.0f, 0.0f},
                          {"save", true, true, 0.0f, 1.0f},    {"save", false, true, 0.0f, 0.0f},
                          {"browse", true, false, 1.0f, 0.0f}};
    // The steps run on one editor and each starts from the state the last one left, so their order
    // matters.
    for (const auto& step : steps)
    {
        if (juce::String (step.action) == "browse")
        {
            // The key's value is toggled before the handler runs, as in a click, and the handler
            // may then set both keys anew. A second BROWSE in a row thus goes from 1 to 0 and
            // closes the browser.
            strip().browseButton.setValue (strip().browseButton.getValue() != 0.0f ? 0.0f : 1.0f);
            strip().browseClicked();
        }
        else
        {
            strip().saveButton.setValue (strip().saveButton.getValue() != 0.0f ? 0.0f : 1.0f);
            strip().saveClicked (false);
        }
        EditorShellRig::settle();
        EXPECT_EQ (browser().isVisible(), step.browserShown) << step.action;
        // The form's own visibility is compared only while the browser is open. The row that
        // closes with SAVE therefore has its saveFormShown left unchecked.
        if (step.browserShown)
        {
            EXPECT_EQ (saveForm().isVisible(), step.saveFormShown) << step.action;
        }
        EXPECT_EQ (strip().browseButton.getValue(), step.browse) << step.action;
        EXPECT_EQ (strip().saveButton.getValue(), step.save) << step.action;
        // The stored setting must follow after each step, not only the component.
        EXPECT_EQ (static_cast<bool> (rig.processor->getUserSettings().getProperty ("isBrowserVisible")),
                   step.browserShown);
    }

    // Hidden and shown another way (a key command): the setting and both keys follow, the key of
    // the view in front lit.
    for (const bool saveView : {false, true})
    {
        // Hidden directly, without either key's handler, so the setting and the keys can only have
        // followed the browser itself.
        browser().setVisible (false);
        EXPECT_FALSE (static_cast<bool> (rig.processor->getUserSettings().getProperty ("isBrowserVisible")));
        EXPECT_EQ (strip().browseButton.getValue(), 0.0f);
        EXPECT_EQ (strip().saveButton.getValue(), 0.0f);

        // The view is chosen while the browser is still hidden, so showing it must light the key
        // of that view.
        if (saveView)
            rig.root().patchBrowser.showSaveView();
        else
            rig.root().patchBrowser.showLibraryView();
        browser().setVisible (true);
        EXPECT_TRUE (static_cast<bool> (rig.processor->getUserSettings().getProperty ("isBrowserVisible")));
        EXPECT_EQ (strip().browseButton.getValue(), saveView ? 0.0f : 1.0f) << saveView;
        EXPECT_EQ (strip().saveButton.getValue(), saveView ? 1.0f : 0.0f) << saveView;
    }
}

TEST_F (KeyPatchViewTest, SaveWithCtrlAndNoPatchFileShowsWhyAndTheKeysTellTheView)
{
    // This instance plays no patch from a file: the browser shows itself to say so.
    strip().saveButton.setValue (0.0f);
    strip().saveButton.setValue (1.0f); // the click's own toggle
    // The argument stands for Ctrl being held; the plain SAVE clicks above pass false.
    strip().saveClicked (true);
    EXPECT_TRUE (browser().isVisible());
    EXPECT_FALSE (rig.root().patchBrowser.alertManager.getAlerts().empty());
    // Which view the browser opens on is left free here: the key only has to agree with it.
    EXPECT_EQ (strip().saveButton.getValue(), saveForm().isVisible() ? 1.0f : 0.0f);
}

// A slot key that could not do what it was asked says why over the editor.
TEST_F (KeyPatchViewTest, AQuickSlotWhoseFileIsGoneSaysSoInAnAlertWhenClicked)
{
    // This only names a path in the presets folder and creates nothing there.
    const auto gone = juce::File (getUserPresetsDirectory()).getChildFile ("Fay Pulse.xml");
    // Index 3 is the fourth slot, the M-4 of the message below.
    auto& key = *strip().quickSlotButtons[3];
    key.setPatchPath (gone.getFullPathName());
    // Pressed and let go at the same point, which makes it a click and not a drag.
    key.mouseDown (vorda::test::mouseEvent (key, {5.0f, 5.0f}));
    key.mouseUp (vorda::test::mouseEvent (key, {5.0f, 5.0f}));

    const auto& alerts = rig.root().alertManager.getAlerts();
    // The alert may come on a later turn of the message loop, so the test pumps until it is there.
    // It stops if none comes, because back() on an empty list is undefined.
    ASSERT_TRUE (vorda::test::pumpMessagesUntil ([&alerts] { return !alerts.empty(); }));
    EXPECT_EQ (alerts.back()->getTitle(), "Patch Not Loaded");
    // Only the start of the message is fixed, so text may follow it.
    EXPECT_TRUE (alerts.back()->getMessage().startsWith (
        "M-4 holds \"Fay Pulse\", whose file is gone: " + MessageNames::quotedPath (gone) + " is not there."))
        << alerts.back()->getMessage();
}

TEST_F (KeyPatchViewTest, TheCornerKeyTurnsTheLowerAreaAndItsCaption)
{
    // The caption names the view the next click would bring: KBD while page 1 is in front, SEQ/FX
    // while page 0 is.
    click (strip().viewSwitchButton);
    EXPECT_EQ (strip().keyboardTabs.getCurrentTabIndex(), 1);
    EXPECT_EQ (strip().viewSwitchCaption.getText(), "KBD");
    click (strip().viewSwitchButton);
    EXPECT_EQ (strip().keyboardTabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (strip().viewSwitchCaption.getText(), "SEQ/FX");
}

TEST_F (KeyPatchViewTest, LearnModeReachesTheStripsSevenControlsInOrder)
{
    // The list is compared as pointers and in order, so a control added, dropped or moved needs
    // the same change here.
    const auto& learnable = strip().getLearnableControls();
    const std::vector<QVJuce_View*> expected{
        &strip().voiceModeSwitch,   &strip().splitSwitch, &strip().polyCycleSwitch, &strip().unisonSwitch,
        &strip().sequencerOnButton, &strip().fxOnButton,  &strip().fxLockButton};
    EXPECT_EQ (learnable, expected);
    const char* ids[] = {
        "KeyboardVoiceMode", "KeyboardSplit", "KeyboardPolyCycle", "KeyboardUnison", "SequencerOn", "DelayBypass", ""};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (expected[i]->getParameterID(), ids[i]);

    // Switched on at the root, so the mode has to travel down to the strip's controls.
    rig.root().setMidiLearnMode (true);
    for (auto* control : learnable)
        EXPECT_TRUE (control->isInMidiLearnMode());
    EXPECT_FALSE (strip().browseButton.isInMidiLearnMode());
    EXPECT_FALSE (strip().viewSwitchButton.isInMidiLearnMode());

    // In learn mode the effects lock does not switch.
    strip().fxLockButton.mouseUp (juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        &strip().fxLockButton, &strip().fxLockButton, juce::Time(), {}, juce::Time(), 1, false));
    // Read from the state tree, so a lock written without the button showing it would be noticed
    // too.
    EXPECT_FALSE (locked (SectionLockTree::effects));
    rig.root().setMidiLearnMode (false);
}

TEST_F (KeyPatchViewTest, TheStripHasItsEightAttachments)
{
    EXPECT_EQ (strip().getNumAttachments(), 8);
    EXPECT_FALSE (strip().showsTempo()) << "only the standalone program shows the tempo";
    EXPECT_FALSE (strip().tempoDisplay.isVisible());
}
} // namespace

namespace
{
// Adds three named patches through the rig's callback, so the patch row has something to load and
// to save over.
class KeyPatchViewPatchRowTest : public KeyPatchViewTest
{
protected:
    KeyPatchViewPatchRowTest() : KeyPatchViewTest (vorda::test::addLibraryPatches ({"Mono", "Poly", "Bass"})) {}
};

// The value the patch file holds for a parameter (NaN when it holds none).
double savedValue (const juce::File& patchFile, const juce::String& id)
{
    const auto xml = juce::parseXML (patchFile);
    if (xml == nullptr)
        return std::numeric_limits<double>::quiet_NaN();
    // A child that is not found comes back as an invalid tree, and a search in that gives another
    // invalid one, so the chain needs a single check at its end.
    const auto entry = juce::ValueTree::fromXml (*xml)
                           .getChildWithName (PatchIds::parameterData)
                           .getChildWithProperty (PatchIds::id, id);
    // NaN compares as near to nothing, so a parameter missing from the file fails the caller's
    // EXPECT_NEAR instead of passing as 0.
    return entry.isValid() ? static_cast<double> (entry[PatchIds::value]) : std::numeric_limits<double>::quiet_NaN();
}

TEST_F (KeyPatchViewPatchRowTest, SaveWithCtrlQuickSavesAndLeavesTheKeyAsItWas)
{
    auto& manager = rig.processor->getPatchManager();
    // A quick save writes over the current patch's file, so a patch from the library has to be
    // current first.
    ASSERT_TRUE (manager.selectPatchByName ("Bass"));
    EditorShellRig::settle();
    const juce::File file (manager.getCurrentPatchFile());
    // "OK & Hide" answered once before: the quick save writes without asking.
    manager.getQuickSaveConfirmationState().setProperty ("state", false, nullptr);

    // Runs once with the key unlit and once lit. The cutoffs differ, 0.75 and then 0.25, so the
    // second round cannot pass on what the first one saved.
    for (float before : {0.0f, 1.0f})
    {
        const float cutoff = before != 0.0f ? 0.25f : 0.75f;
        rig.set ("voice1vcfcutoff", cutoff);
        // The key starts at before, the click's toggle turns it over, and the save must turn it
        // back: from 0 to 1 and to 0 again in the first round.
        strip().saveButton.setValue (before);
        strip().saveButton.setValue (before != 0.0f ? 0.0f : 1.0f); // the click's own toggle
        strip().saveClicked (true);
        EditorShellRig::settle();

        // Reads the file back from disk, so a save that changed only the state in memory would
        // fail.
        EXPECT_NEAR (savedValue (file, "voice1vcfcutoff"), cutoff, 1.0e-6) << "the current patch's file holds the edit";
        EXPECT_EQ (manager.getCurrentPatchName(), "Bass");
        EXPECT_FALSE (browser().isVisible()) << "nothing to say";
        EXPECT_EQ (strip().saveButton.getValue(), before);
    }
}

TEST_F (KeyPatchViewPatchRowTest, MonoAndPolyLoadTheirPatchesAndTheSlotsAreM1ToM4)
{
    auto& manager = rig.processor->getPatchManager();
    // Each key is followed by settling, so the first load is done before its name is read and the
    // second one begins.
    click (strip().monoButton);
    EditorShellRig::settle();
    EXPECT_EQ (manager.getCurrentPatchName(), "Mono");
    click (strip().polyButton);
    EditorShellRig::settle();
    EXPECT_EQ (manager.getCurrentPatchName(), "Poly");

    // Slots count from 0 and their names from 1, so slot 0 is m1.
    for (int slot = 0; slot < QuickSlots::numSlots; ++slot)
        EXPECT_EQ (strip().quickSlotButtons[static_cast<std::size_t> (slot)]->getSlotName(),
                   "m" + juce::String (slot + 1));
}
} // namespace
