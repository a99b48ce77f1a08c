// The editor in a real window: the settings window, the keyboard focus and what an idle editor
// paints. These need a display; without one they skip, and CTest runs them again under a virtual
// X server.
#include "EditorShellRig.h"

#include "browser/PatchSaveFlows.h"
#include "browser/VORDA_PatchBrowser.h"
#include "processor/VordaAudioProcessor.h"
#include "support/WindowEvents.h"
#include "support/WindowEventsHandled.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::clickOn;
using vorda::test::EditorShellRig;
using vorda::test::typeKey;
using vorda::test::waitOnMessageLoopUntil;

bool haveDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// A window's content that counts what its window paints: every paint of the editor or of anything
// in it ends here (after the children, over the whole area being painted, opaque children included).
class PaintCountingHolder : public juce::Component
{
public:
    void paintOverChildren (juce::Graphics&) override { ++paints; }
    void resized() override
    {
        if (auto* child = getChildComponent (0))
            child->setBounds (getLocalBounds());
    }
    int paints = 0;
};

class EditorOnScreen : public ::testing::Test
{
protected:
    // The framework first, so the display is asked with the window system set up.
    juce::ScopedJuceInitialiser_GUI framework;

    void SetUp() override
    {
        if (!haveDisplay())
            GTEST_SKIP() << "no display";

        vorda::test::ignoreXErrors();
    }

    // The rig's editor in a window of its own on the display, as a host shows it.
    static VordaAudioProcessorEditor& openOnDesktop (EditorShellRig& rig)
    {
        auto& editor = rig.open();
        editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        editor.setVisible (true);
        return editor;
    }
};

juce::JUCEApplicationBase* makeNoApplication()
{
    return nullptr;
}

TEST_F (EditorOnScreen, TwoOpeningsLeaveOneSettingsWindowSizedForItsRows)
{
    EditorShellRig rig ({}, std::nullopt);
    auto& root = rig.open().getRootView();

    juce::ApplicationCommandTarget::InvocationInfo openSettings (11);
    root.perform (openSettings);
    auto* first = root.getSettingsWindow();
    ASSERT_NE (first, nullptr);
    juce::Component::SafePointer<juce::Component> firstWindow (first);
    root.perform (openSettings);
    EditorShellRig::settle();

    EXPECT_EQ (firstWindow.getComponent(), nullptr) << "the first window went";
    auto* window = root.getSettingsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Settings");
    EXPECT_TRUE (window->isVisible());
    auto* dialogue = dynamic_cast<tavrin::gui::PluginSettingsDialogue*> (window->getContentComponent());
    ASSERT_NE (dialogue, nullptr);
    // The size the editor gave it; a virtual server without a window manager may add the title
    // bar the missing window manager does not draw.
    EXPECT_EQ (root.getSettingsDialogueSize(), juce::Point<int> (600, 266));
    EXPECT_GE (dialogue->getWidth(), 600);
    EXPECT_GE (dialogue->getHeight(), 266);
    EXPECT_EQ (dialogue->getSettingsWindow().getSettingsComponent().getNumRows(), 3);

    // The standalone program keeps the dialogue's full height for its audio and MIDI settings.
    const auto previous = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = makeNoApplication;
    root.openSettingsWindow();
    juce::JUCEApplicationBase::createInstance = previous;
    dialogue = dynamic_cast<tavrin::gui::PluginSettingsDialogue*> (root.getSettingsWindow()->getContentComponent());
    ASSERT_NE (dialogue, nullptr);
    EXPECT_EQ (root.getSettingsDialogueSize(), juce::Point<int> (600, 700));
    rig.close();
}

// Alt with a key is one of the editor's commands, also while a text field of the browser has the
// keyboard focus: Alt+. loads the next patch, Alt+L closes the browser, and neither types anything.
TEST_F (EditorOnScreen, AltKeysInTheBrowsersTextFieldsAreCommandsNotText)
{
    EditorShellRig rig (vorda::test::addLibraryPatches ({"Bell One", "Bell Two", "Bell Three"}), std::nullopt);
    auto& editor = openOnDesktop (rig);
    ASSERT_TRUE (waitOnMessageLoopUntil ([&] { return editor.getRootView().hasKeyboardFocus (false); }));
    auto& browser = editor.getRootView().patchBrowser;
    auto& peer = *editor.getPeer();
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    struct Field
    {
        const char* what;
        TextBar& field;
        bool saveView;
    };
    for (const auto& [what, field, saveView] :
         {Field{"the Patch column's search", browser.library.patchHeader.searchBar, false},
          Field{"the save form's name", browser.saveForm.nameField, true}})
    {
        SCOPED_TRACE (what);
        typeKey (peer, 'l', alt);
        ASSERT_TRUE (browser.isVisible()) << "Alt+L opens the browser";
        if (saveView)
            browser.showSaveView();
        ASSERT_TRUE (vorda::test::deliverPostedMessages());
        clickOn (editor, field);
        ASSERT_TRUE (field.hasKeyboardFocus (false));
        field.setText ({}, true);
        for (const auto letter : juce::String ("bell"))
            typeKey (peer, letter);
        EXPECT_EQ (field.getText(), "bell");

        if (!saveView)
        {
            // The next patch in the list after the current one.
            auto& manager = rig.processor->getPatchManager();
            manager.selectPatchByName ("Bell One");
            ASSERT_TRUE (waitOnMessageLoopUntil ([&] { return manager.getCurrentPatchName() == "Bell One"; }));
            typeKey (peer, '.', alt);
            EXPECT_TRUE (waitOnMessageLoopUntil ([&] { return manager.getCurrentPatchName() != "Bell One"; }))
                << "Alt+. loads the next patch";
            EXPECT_EQ (field.getText(), "bell");
        }

        typeKey (peer, 'l', alt);
        EXPECT_FALSE (browser.isVisible()) << "Alt+L closes the browser";
        EXPECT_EQ (field.getText(), "bell") << "nothing typed";
    }

    editor.removeFromDesktop();
    rig.close();
}

// The text field of a question (the collection rename's) while the question holds the editor: an
// Alt key there types nothing and is none of the editor's commands behind the question.
TEST_F (EditorOnScreen, AltKeysInAQuestionsTextFieldAreNeitherTextNorCommands)
{
    EditorShellRig rig ({}, std::nullopt);
    auto& editor = openOnDesktop (rig);
    ASSERT_TRUE (waitOnMessageLoopUntil ([&] { return editor.getRootView().hasKeyboardFocus (false); }));
    auto& browser = editor.getRootView().patchBrowser;
    auto& peer = *editor.getPeer();
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    typeKey (peer, 'l', alt);
    ASSERT_TRUE (browser.isVisible()) << "Alt+L opens the browser";

    auto& alerts = browser.alertManager;
    alerts.presentAlert ([] (int) {}, "RENAME COLLECTION", "Enter a new name.", "Confirm", "Cancel", {}, false, true);
    auto& question = *alerts.getAlerts().back();
    question.addTextEntry ("User");
    ASSERT_TRUE (waitOnMessageLoopUntil ([&] { return question.isCurrentlyModal (false); }));
    auto& field = *question.getTextEntry();
    clickOn (editor, field);
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    field.setText ({}, true);
    typeKey (peer, 'b');
    ASSERT_EQ (field.getText(), "b");

    typeKey (peer, 'l', alt);
    EXPECT_TRUE (browser.isVisible()) << "Alt+L closed the browser behind the question";
    EXPECT_EQ (field.getText(), "b") << "Alt+L typed";
    EXPECT_FALSE (question.isDismissed());

    question.dismiss();
    editor.removeFromDesktop();
    rig.close();
}

TEST_F (EditorOnScreen, AnIdleEditorPaintsNothingAndTakesTheKeyboardFocus)
{
    EditorShellRig rig ({}, std::nullopt);
    auto& editor = rig.open();
    PaintCountingHolder holder;
    holder.addAndMakeVisible (editor);
    holder.setSize (editor.getWidth(), editor.getHeight());
    holder.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    holder.setVisible (true);

    // The first paints, then the focus poll's first tick after the window shows.
    EXPECT_TRUE (
        waitOnMessageLoopUntil ([&] { return holder.paints > 0 && editor.getRootView().hasKeyboardFocus (false); }));
    // The window's first paint asks the server to place it again: what the server answers to that,
    // and to the showing and the focus, is handled (a busy server answers late, after any quiet
    // spell), and so is what those answers post; then every repaint they asked for is painted (one
    // asked for now comes after them).
    ASSERT_TRUE (vorda::test::handleEveryWindowEventSentSoFar());
    ASSERT_TRUE (vorda::test::deliverPostedMessages());
    const auto paintedBefore = holder.paints;
    holder.repaint();
    ASSERT_TRUE (waitOnMessageLoopUntil ([&] { return holder.paints > paintedBefore; }));

    holder.paints = 0;
    vorda::test::runMessageLoop (2000);
    EXPECT_EQ (holder.paints, 0) << "an idle editor repainted";

    // A lamp the sound lights is painted.
    rig.processor->moduleActivityQueue.push ({0, true});
    EXPECT_TRUE (waitOnMessageLoopUntil ([&] { return holder.paints > 0; }));

    holder.removeFromDesktop();
    holder.removeChildComponent (&editor);
    rig.close();
}

// Ctrl+SAVE while one of the browser's alerts holds the editor (a rescan's "REFRESHING...", a
// question): the framework keeps the press from SAVE, yet the strip says that nothing was saved.
TEST_F (EditorOnScreen, AQuickSaveBehindABrowserAlertSaysThatNothingWasSaved)
{
    EditorShellRig rig ({}, std::nullopt);
    auto& editor = openOnDesktop (rig);
    vorda::test::runMessageLoop (300);
    auto& root = editor.getRootView();
    auto& display = root.keyPatchView.parameterDisplay;
    const auto patchName = display.getPatchNameText();

    double progress = 0.3;
    auto& alerts = root.patchBrowser.alertManager;
    alerts.presentAlert ([] (int) {}, "REFRESHING...", {}, {}, {}, {}, true, false);
    alerts.getAlerts().back()->setProgressBar (std::make_unique<juce::ProgressBar> (progress));
    ASSERT_TRUE (waitOnMessageLoopUntil ([&] { return alerts.getAlerts().back()->isCurrentlyModal (false); }));

    auto& save = root.keyPatchView.saveButton;
    const auto inWindow = editor.getLocalPoint (&save, save.getLocalBounds().getCentre()).toFloat();
    auto* hit = editor.getComponentAt (inWindow.roundToInt());
    ASSERT_TRUE (hit == &save || save.isParentOf (hit)) << "SAVE is in sight";
    const auto send = [&] (juce::ModifierKeys keys)
    {
        juce::ModifierKeys::currentModifiers = keys;
        editor.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, inWindow, keys, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    const auto click = [&] (juce::ModifierKeys held)
    {
        send (held);
        send (held.withFlags (juce::ModifierKeys::leftButtonModifier));
        send (held);
        juce::ModifierKeys::currentModifiers = {};
    };
    auto& restore = display.getQuickSaveRestoreTimer();

    // A plain press changes nothing, also once what it posted has arrived.
    click ({});
    ASSERT_TRUE (vorda::test::deliverPostedMessages());
    EXPECT_NE (display.getPatchNameText(), PatchSaveFlows::notSavedWhileBusy);
    EXPECT_FALSE (restore.isTimerRunning());

    // A Ctrl-press says why nothing was saved, for as long as the quick save's own notice stays.
    click (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (display.getPatchNameText(), PatchSaveFlows::notSavedWhileBusy);
    ASSERT_TRUE (restore.isTimerRunning()) << "the notice stays for good";
    EXPECT_EQ (restore.getTimerInterval(), QVJuce_TextDisplay::quickSaveMessageMilliseconds);

    // From here the test ticks the restore timer itself: a loaded machine can take longer than the
    // notice's four seconds to deliver what the press posted, and the notice would have given way
    // before it was looked at.
    restore.stopTimer();
    ASSERT_TRUE (vorda::test::deliverPostedMessages());
    EXPECT_EQ (display.getPatchNameText(), PatchSaveFlows::notSavedWhileBusy) << "what the press posted undid it";
    EXPECT_EQ (alerts.getAlerts().size(), 1u) << "nothing more is asked";

    // The notice gives way to the patch name as the quick save's own notice does, also after a
    // parameter shown meanwhile (a control touched in MIDI learn) has gone again.
    auto& cutoff = *rig.state().getParameter ("voice1vcfcutoff");
    display.showParameterValue (cutoff.getCurrentValueAsText(), cutoff);
    display.timerCallback();
    restore.timerCallback();
    EXPECT_EQ (display.getPatchNameText(), patchName);
    EXPECT_FALSE (display.isShowingParameter());
    EXPECT_FALSE (root.patchBrowser.saveForm.isVisible());

    alerts.getAlerts().back()->dismiss();
    editor.removeFromDesktop();
    rig.close();
}

// Ctrl+SAVE while a dialogue of the editor's own holds it (a module preset's question): the press is
// kept from SAVE and is no quick save of the browser's, which has nothing to say and stays shut.
TEST_F (EditorOnScreen, ACtrlPressOnSaveBehindTheEditorsOwnDialogueIsNoQuickSave)
{
    EditorShellRig rig ({}, std::nullopt);
    auto& editor = openOnDesktop (rig);
    vorda::test::runMessageLoop (300);
    auto& root = editor.getRootView();
    auto& display = root.keyPatchView.parameterDisplay;
    const auto shownBefore = display.getPatchNameText();

    root.alertManager.showAlert ([] (int) {}, "WARNING", "\"M1.kvo\" already exists.\nDo you want to replace it?",
                                 &root.alertLookAndFeel, "Replace", "Cancel");
    ASSERT_TRUE (
        waitOnMessageLoopUntil ([&] { return root.alertManager.getAlerts().back()->isCurrentlyModal (false); }));

    auto& save = root.keyPatchView.saveButton;
    const auto inWindow = editor.getLocalPoint (&save, save.getLocalBounds().getCentre()).toFloat();
    auto* hit = editor.getComponentAt (inWindow.roundToInt());
    ASSERT_TRUE (hit == &save || save.isParentOf (hit)) << "SAVE is in sight";
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    for (const auto& keys : {ctrl, ctrl.withFlags (juce::ModifierKeys::leftButtonModifier), ctrl})
    {
        juce::ModifierKeys::currentModifiers = keys;
        editor.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, inWindow, keys, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
    juce::ModifierKeys::currentModifiers = {};
    ASSERT_TRUE (vorda::test::deliverPostedMessages());

    EXPECT_TRUE (root.patchBrowser.alertManager.getAlerts().empty()) << "the browser was asked to quick-save";
    EXPECT_FALSE (root.patchBrowser.isVisible());
    EXPECT_EQ (display.getPatchNameText(), shownBefore);
    EXPECT_EQ (root.alertManager.getAlerts().size(), 1u);

    root.alertManager.getAlerts().back()->dismiss();
    editor.removeFromDesktop();
    rig.close();
}
} // namespace
