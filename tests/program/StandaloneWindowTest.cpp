// The standalone program's window, its placement, the settings dialogue as the program shows it
// (the audio and MIDI section, the channel box, the selector's layout), quitting with a question
// open, and clicks made by the window system's own pointer on a busy machine. The window tests need
// a display; without one they skip, and CTest runs them again under a virtual X server.
#include "browser/CollectionFiles.h"
#include "browser/QVJuce_UPB_PatchList.h"
#include "browser/VORDA_PatchBrowser.h"
#include "editor/VordaAudioProcessorEditor.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "processor/ProcessorTestHost.h"
#include "program/AudioMidiSettingsWindow.h"
#include "program/PluginStandalone.h"
#include "program/StandaloneFilterWindow.h"
#include "program/StandalonePluginHolder.h"
#include "standalone/PluginSettingsDialogue.h"
#include "support/BusyCores.h"
#include "support/ComponentSearch.h"
#include "support/OutsideWindowRequests.h"
#include "support/ScreenPointer.h"
#include "support/WaitLimits.h"
#include "support/WindowEvents.h"
#include "widgets/AlertReading.h"
#include "widgets/QVJuce_UPB_Alert.h"
#include "widgets/UPB_StyleSheet.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using tavrin::StandaloneFilterWindow;
using vorda::test::clickOn;

struct PlacementCase
{
    const char* what;
    int storedX, storedY, width, height;
    juce::BorderSize<int> frame;
    juce::Point<int> expected;
};

TEST (StandaloneWindowPlacement, StoredPositionsArePulledOntoTheirDisplayWithTheFrame)
{
    const juce::Rectangle<int> area (0, 30, 1920, 1050), primary (0, 30, 1920, 1050);
    // A frame as twm draws it: its title bar above the window, a border of 2 around both.
    const juce::BorderSize<int> none, twm (21, 2, 2, 2);
    const PlacementCase cases[] = {
        {"first run: centred", -100, -100, 1000, 600, none, {460, 255}},
        {"-100 in one coordinate counts as none", -100, 200, 1000, 600, none, {460, 255}},
        {"inside stays", 100, 200, 1000, 600, none, {100, 200}},
        {"off the right and bottom", 1500, 900, 1000, 600, none, {920, 480}},
        {"off the left and top", -400, -50, 1000, 600, none, {0, 30}},
        {"larger than the area: its left and top edge", 300, 300, 2500, 1200, none, {0, 30}},
        {"framed, inside: the frame's corner there", 100, 200, 1000, 600, twm, {102, 221}},
        {"framed at the top edge: the title bar on the display", 300, 0, 1000, 600, twm, {302, 51}},
        {"framed at the left edge: the border on the display", -10, 200, 1000, 600, twm, {2, 221}},
        {"framed off the right and bottom", 1500, 900, 1000, 600, twm, {918, 478}},
        {"framed, first run: window and frame centred", -100, -100, 1000, 600, twm, {460, 265}},
        {"framed, larger than the area: the frame's left and top edge", 300, 300, 2500, 1200, twm, {2, 51}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (
            StandaloneFilterWindow::placeWindow (c.storedX, c.storedY, c.width, c.height, c.frame, area, primary),
            c.expected)
            << c.what;
}

TEST (SettingsDialogueTitle, NamesTheBuildAndTheVersion)
{
    const std::pair<juce::AudioProcessor::WrapperType, const char*> cases[] = {
        {juce::AudioProcessor::wrapperType_VST3, "Vorda (VST3) - v2.5.1"},
        {juce::AudioProcessor::wrapperType_Standalone, "Vorda (Standalone) - v2.5.1"},
        {juce::AudioProcessor::wrapperType_AAX, "Vorda (AAX) - v2.5.1"},
        {juce::AudioProcessor::wrapperType_Undefined, "Vorda (Undefined) - v2.5.1"},
        {juce::AudioProcessor::wrapperType_LV2, "Vorda () - v2.5.1"},
    };
    for (const auto& [type, title] : cases)
        EXPECT_EQ (tavrin::gui::PluginSettingsDialogue::titleFor (type), title);
}

//==============================================================================
juce::JUCEApplicationBase* makeNoApplication()
{
    return nullptr;
}

class StandaloneOnScreen : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;

    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";

        vorda::test::ignoreXErrors();

        // As the program runs: the standalone build, with an application object.
        previousCreate = juce::JUCEApplicationBase::createInstance;
        juce::JUCEApplicationBase::createInstance = makeNoApplication;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        settings = std::make_unique<juce::PropertiesFile> (tavrin::PluginStandalone::settingsOptions());
    }

    void TearDown() override
    {
        window.reset();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        if (previousCreate != nullptr || settings != nullptr)
            juce::JUCEApplicationBase::createInstance = previousCreate;
    }

    StandaloneFilterWindow& openWindow()
    {
        window = std::make_unique<StandaloneFilterWindow> ("Vorda", juce::Colours::black, settings.get(), false);
        window->setVisible (true);
        return *window;
    }

    QVJuce_VORDA_GUI& rootView()
    {
        return dynamic_cast<VordaAudioProcessorEditor&> (*window->getEditor()).getRootView();
    }

    // The settings dialogue the root view opened.
    tavrin::gui::PluginSettingsDialogue& openSettings()
    {
        rootView().openSettingsWindow();
        auto* dialogWindow = rootView().getSettingsWindow();
        return dynamic_cast<tavrin::gui::PluginSettingsDialogue&> (*dialogWindow->getContentComponent());
    }

    // What the last steps posted (an alert's showing, the dialogue's asynchronous selection) arrives.
    static void runPendingMessages() { ASSERT_TRUE (vorda::test::deliverPostedMessages()); }

    // Two patches whose sequencer steps lie far apart, and far from the resets' values: every step of
    // one short and loud, of the other long and quiet.
    struct StepPatch
    {
        const char* name;
        float gate, velocity;
    };
    static constexpr StepPatch stepPatches[2] = {{"Short Loud", 0.05f, 127.0f}, {"Long Quiet", 1.0f, 0.0f}};

    // The window open on the first of them, with the sequencer panel under the keyboard and the
    // browser above the modules; the browser's patch list.
    QVJuce_UPB_PatchList* openOnTheStepPatchesWithTheBrowser()
    {
        const auto steps = [] (const StepPatch& patch)
        {
            juce::String elements ("<PARAM id=\"SequencerRhythm\" value=\"0\"/>");
            for (int step = 1; step <= 8; ++step)
                elements << "<PARAM id=\"Sequencer" << step << "Velo\" value=\"" << patch.velocity << "\"/>"
                         << "<PARAM id=\"Sequencer" << step << "Gate\" value=\"" << patch.gate << "\"/>";
            return elements;
        };
        const juce::File folder (getUserPresetsDirectory());
        for (const auto& patch : stepPatches)
            vorda::test::writePatch (folder, juce::String (patch.name) + ".xml", patch.name, steps (patch));

        auto& shown = openWindow();
        if (!vorda::test::waitOnMessageLoopUntil ([&] { return shown.isShowing(); }))
            return nullptr;
        auto& manager = shown.getPluginHolder()->processor->getPatchManager();
        auto& library = manager.getLibrary();
        for (const auto& patch : stepPatches)
            if (!library.findRecord (patch.name).isValid())
                library.addPatchFiles ({folder.getChildFile (juce::String (patch.name) + ".xml").getFullPathName()});
        if (!manager.selectPatchByName (stepPatches[0].name))
            return nullptr;

        rootView().keyPatchView.showLowerArea (1);
        shown.getPeer()->handleKeyPress (juce::KeyPress ('l', juce::ModifierKeys::altModifier, 0));
        if (!vorda::test::waitOnMessageLoopUntil ([&] { return rootView().patchBrowser.isShowing(); }))
            return nullptr;
        runPendingMessages();
        return vorda::test::findFirstOfClass<QVJuce_UPB_PatchList> (rootView().patchBrowser, true);
    }

    // Where a click lands on screen, once nothing covers the spot.
    juce::Point<int> screenPointOf (juce::Component& target, juce::Point<int> local)
    {
        const auto inWindow = window->getLocalPoint (&target, local);
        auto* hit = window->getComponentAt (inWindow);
        EXPECT_TRUE (hit == &target || target.isParentOf (hit)) << "something covers " << target.getName();
        return window->localPointToGlobal (inWindow);
    }

    juce::Point<int> screenPointOfRow (QVJuce_UPB_PatchList& list, const char* name)
    {
        const int row = list.getRowTree().indexOf (list.getRowTree().getChildWithName (name));
        EXPECT_GE (row, 0) << name << " is not listed";
        const auto area = list.getRowPosition (row, true);
        return screenPointOf (list, {area.getX() + area.getWidth() / 3, area.getCentreY()});
    }

    // Every step of the sequencer plays this gate and velocity.
    ::testing::AssertionResult stepsPlay (float wantedGate, float wantedVelocity)
    {
        auto& processor = *window->getPluginHolder()->processor;
        for (int step = 1; step <= 8; ++step)
        {
            const auto gate = vorda::test::plainValue (processor, "Sequencer" + juce::String (step) + "Gate");
            const auto velocity = vorda::test::plainValue (processor, "Sequencer" + juce::String (step) + "Velo");
            if (std::abs (gate - wantedGate) > 1.0e-4f || std::abs (velocity - wantedVelocity) > 1.0e-4f)
                return ::testing::AssertionFailure()
                       << "step " << step << ": gate " << gate << ", velocity " << velocity << " (wanted " << wantedGate
                       << ", " << wantedVelocity << ")";
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<StandaloneFilterWindow> window;
    juce::JUCEApplicationBase* (*previousCreate)() = nullptr;
};

TEST_F (StandaloneOnScreen, TheWindowShowsTheEditorWithMinimiseAndCloseOnly)
{
    auto& shown = openWindow();
    EXPECT_EQ (shown.getName(), "Vorda");
    ASSERT_NE (dynamic_cast<VordaAudioProcessorEditor*> (shown.getEditor()), nullptr);
    EXPECT_NE (shown.getMinimiseButton(), nullptr);
    EXPECT_NE (shown.getCloseButton(), nullptr);
    EXPECT_EQ (shown.getMaximiseButton(), nullptr);
    for (auto* child : shown.getChildren())
        EXPECT_NE (child->getName(), "Options") << "no options menu";
    EXPECT_TRUE (shown.isResizable());
    EXPECT_EQ (shown.getContentComponent()->getBounds().getWidth(), shown.getEditor()->getWidth());
}

TEST_F (StandaloneOnScreen, TheWindowKeepsItsPlaceFromOneRunToTheNext)
{
    {
        auto& first = openWindow();
        EXPECT_EQ (settings->getIntValue ("windowX", -100), -100);
        first.setTopLeftPosition (37, 61);
        window.reset();
    }
    EXPECT_EQ (settings->getIntValue ("windowX"), 37);
    EXPECT_EQ (settings->getIntValue ("windowY"), 61);
    EXPECT_EQ (openWindow().getPosition(), juce::Point<int> (37, 61));
}

// The whole window, its resizable border included, comes back inside the display's user area.
TEST_F (StandaloneOnScreen, AStoredPositionOffTheDisplayBringsTheWholeWindowBack)
{
    settings->setValue ("windowX", 5000);
    settings->setValue ("windowY", 5000);
    auto& shown = openWindow();
    runPendingMessages();
    const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (shown.getBounds())->userArea;
    EXPECT_TRUE (area.contains (shown.getBounds())) << shown.getBounds().toString() << " in " << area.toString();
    EXPECT_EQ (shown.getBounds().getBottomRight(), area.getBottomRight());
}

TEST_F (StandaloneOnScreen, TheSettingsShowTheDeviceRowsAboveThePreferences)
{
    openWindow();
    auto& dialogue = openSettings();
    ASSERT_NE (dialogue.getViewport(), nullptr);
    auto& content = dialogue.getSettingsWindow();
    auto* section = dynamic_cast<tavrin::gui::AudioMidiSettingsWindow*> (content.getAudioMidiSettings());
    ASSERT_NE (section, nullptr);

    auto& selector = section->getSelector();
    const int width = selector.getWidth();
    ASSERT_NE (selector.getDeviceTypeBox(), nullptr) << "ALSA and JACK";
    EXPECT_EQ (selector.getDeviceTypeBox()->getBounds(),
               juce::Rectangle<int> (juce::roundToInt (width * 0.5), 15, juce::roundToInt (width * 0.45), 24));
    juce::StringArray types;
    for (int i = 0; i < selector.getDeviceTypeBox()->getNumItems(); ++i)
        types.add (selector.getDeviceTypeBox()->getItemText (i));
    EXPECT_EQ (types, juce::StringArray ({"ALSA", "JACK"}));
    ASSERT_NE (selector.getDevicePanel(), nullptr);
    EXPECT_EQ (selector.getDevicePanel()->getY(), 15 + 24 + 3 * 6);
    EXPECT_FALSE (section->getMuteToggle().isVisible()) << "no input, so no feedback loop";

    // The MIDI channel box stands under the inputs list; the rows under the section.
    auto& channelBox = *section->getMidiChannelSelector();
    EXPECT_EQ (channelBox.getY(), selector.getMidiInputsList().getBottom() + 6);
    EXPECT_EQ (selector.getHeight(), channelBox.getBottom() + 24);
    EXPECT_EQ (content.getSettingsComponent().getY(), section->getBottom() + 24);
    EXPECT_EQ (content.getHeight(), content.getContentHeight());

    if (juce::MidiInput::getAvailableDevices().isEmpty() && selector.getMidiInputsList().getNumRows() == 0)
    {
        EXPECT_EQ (selector.getMidiInputsList().getHeight(), 2 * 22 + 2) << "two empty rows and the outline";
    }
    if (window->getPluginHolder()->deviceManager.getCurrentAudioDevice() == nullptr)
    {
        EXPECT_TRUE (selector.getDeviceProblemLabel().isVisible()) << "which device failed is said";
    }

    rootView().getSettingsWindow()->closeButtonPressed();
    runPendingMessages();
}

// "Manual" where no program opens the manual: no desktop opener installed, or an opener that looks
// for a program a while and ends with an error. The user is told so, and where the manual is.
TEST_F (StandaloneOnScreen, AManualNoProgramOpensIsSaidWithItsPlace)
{
    openWindow();
    auto& dialogue = openSettings();
    juce::TemporaryFile manual (".md");
    ASSERT_TRUE (manual.getFile().replaceWithText ("# Playing Vorda\n"));
    auto& opener = dialogue.getManualOpener();
    opener.manual = manual.getFile();
    dialogue.getManualButton().setEnabled (true); // as where the manual is installed
    const auto findMessage = []() -> juce::AlertWindow*
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                return alert;
        return nullptr;
    };

    for (const auto& command : {juce::StringArray{"/nonexistent/vorda-opener"},
                                juce::StringArray{"/bin/sh", "-c", "sleep 1.5; exit 4", "opener"}})
    {
        SCOPED_TRACE (command.joinIntoString (" "));
        opener.command = command;
        clickOn (*rootView().getSettingsWindow(), dialogue.getManualButton());
        ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([&] { return findMessage() != nullptr; }))
            << "nothing was said";
        auto* message = findMessage();
        auto* text = vorda::test::findFirstOfClass<juce::Label> (*message); // the message as read out
        ASSERT_NE (text, nullptr);
        EXPECT_TRUE (text->getText().contains (manual.getFile().getFullPathName())) << text->getText();
        message->exitModalState (0);
        runPendingMessages();
        ASSERT_EQ (findMessage(), nullptr);
    }
}

TEST_F (StandaloneOnScreen, TheChannelBoxShowsAndStoresTheChannel)
{
    openWindow();
    auto& user = window->getPluginHolder()->processor->getUserSettings();
    struct Case
    {
        int stored;
        const char* shown;
        int storedAfterOpening;
    };
    for (const auto& c : {Case{5, "5", 5}, Case{0, "ALL", 0}, Case{23, "ALL", 0}, Case{-1, "ALL", 0}})
    {
        user.setProperty ("activeMidiChannel", c.stored, nullptr);
        auto& dialogue = openSettings();
        runPendingMessages();
        auto* box = dialogue.getSettingsWindow().getMidiChannelSelector();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getText(), c.shown) << c.stored;
        EXPECT_EQ (static_cast<int> (user.getProperty ("activeMidiChannel")), c.storedAfterOpening) << c.stored;
    }

    auto* box =
        dynamic_cast<tavrin::gui::PluginSettingsDialogue&> (*rootView().getSettingsWindow()->getContentComponent())
            .getSettingsWindow()
            .getMidiChannelSelector();
    box->setSelectedItemIndex (7, juce::sendNotificationSync);
    EXPECT_EQ (static_cast<int> (user.getProperty ("activeMidiChannel")), 7);
    box->setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (static_cast<int> (user.getProperty ("activeMidiChannel")), 0) << "\"ALL\" stores 0";

    // Someone else's change reaches the box.
    user.setProperty ("activeMidiChannel", 12, nullptr);
    EXPECT_EQ (box->getText(), "12");
}

// The window's own close and minimise buttons counted in place of what they do: the test has no
// application to quit, and a bare virtual display no window manager to minimise the window.
class ButtonCountingWindow : public StandaloneFilterWindow
{
public:
    using StandaloneFilterWindow::StandaloneFilterWindow;
    void closeButtonPressed() override { ++closes; }
    void minimiseButtonPressed() override { ++minimises; }
    int closes = 0, minimises = 0;
};

// A rescan's progress alert holds the editor, not the window around it: the title bar's close and
// minimise buttons still answer.
TEST_F (StandaloneOnScreen, TheTitleBarButtonsAnswerWhileABrowserAlertHoldsTheEditor)
{
    auto counting = std::make_unique<ButtonCountingWindow> ("Vorda", juce::Colours::black, settings.get(), false);
    auto& shown = *counting;
    window = std::move (counting);
    window->setVisible (true);
    runPendingMessages();

    auto& browser = rootView().patchBrowser;
    browser.setVisible (true);
    auto& alerts = browser.alertManager;
    double progress = 0.34;
    alerts.presentAlert ([] (int) {}, "REFRESHING...", {}, {}, {}, {}, true, false);
    alerts.getAlerts().back()->setProgressBar (std::make_unique<juce::ProgressBar> (progress));
    runPendingMessages();
    ASSERT_TRUE (alerts.getAlerts().back()->isCurrentlyModal (false));

    // The editor under the alert stays held...
    auto& save = rootView().keyPatchView.saveButton;
    const auto saveValue = save.getValue();
    clickOn (shown, save);
    EXPECT_EQ (save.getValue(), saveValue);

    // ...the title bar's buttons answer.
    ASSERT_NE (shown.getMinimiseButton(), nullptr);
    clickOn (shown, *shown.getMinimiseButton());
    EXPECT_EQ (shown.minimises, 1) << "minimise";
    ASSERT_NE (shown.getCloseButton(), nullptr);
    clickOn (shown, *shown.getCloseButton());
    EXPECT_EQ (shown.closes, 1) << "close";

    alerts.getAlerts().back()->dismiss();
    runPendingMessages();
}

// A window manager's frame, or a request from outside (`xdotool windowsize`), may ask the window for
// less than its smallest size: the window takes it for a moment and comes back to its smallest, from
// a larger size and from its smallest alike, with the alert it shows laid out for it again and read
// whole (the import's summary at the largest font).
TEST_F (StandaloneOnScreen, AWindowAskedForLessThanItsSmallestComesBackToItWithItsAlertFillingIt)
{
    vorda::test::OutsideWindowRequests outside;
    ASSERT_TRUE (outside.isUsable()) << "no connection to the display";
    auto& shown = openWindow();
    ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([&] { return shown.isShowing(); }));
    auto& settingsTree = shown.getPluginHolder()->processor->getUserSettings();
    // The font scale is the whole program's: the next tests start from the one they knew.
    const juce::ScopedValueSetter<float> keptFontScale (browserFontScale, browserFontScale);
    settingsTree.setProperty ("upbFontSize", 5, nullptr);
    settingsTree.setProperty ("isBrowserVisible", true, nullptr);

    CollectionImport summary;
    summary.imported = 3;
    for (int i = 1; i <= 3; ++i)
        summary.renamed.add ({"Pads/Evening " + juce::String (i), "Pads Evening " + juce::String (i)});
    summary.failed = 6;
    for (int i = 1; i <= 6; ++i)
        summary.failures.add ({"Night Strings Wide " + juce::String (i), "The patch's notes hold more than 32,768 "
                                                                         "characters."});
    auto& browser = rootView().patchBrowser;
    browser.saveFlows.showImportSummary (summary);
    runPendingMessages();
    auto& alert = *browser.alertManager.getAlerts().back();

    // The window's size changes as the window system tells it of them.
    struct ResizeCount : juce::ComponentListener
    {
        explicit ResizeCount (juce::Component& windowToHear) : heard (windowToHear)
        {
            heard.addComponentListener (this);
        }
        ~ResizeCount() override { heard.removeComponentListener (this); }
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            resizes += wasResized ? 1 : 0;
        }
        juce::Component& heard;
        int resizes = 0;
    } resizeCount (shown);
    auto* editor = shown.getEditor();
    auto* nativeWindow = shown.getPeer()->getNativeHandle();
    const std::pair<const char*, juce::Point<int>> starts[] = {
        {"from a larger size", {1100, 682}},
        {"from its smallest", {VordaAudioProcessorEditor::minimumWidth, VordaAudioProcessorEditor::minimumHeight}}};
    for (const auto& [name, start] : starts)
    {
        SCOPED_TRACE (name);
        editor->setSize (start.x, start.y);
        const auto asked = std::pair<unsigned int, unsigned int> (static_cast<unsigned int> (shown.getWidth()),
                                                                  static_cast<unsigned int> (shown.getHeight()));
        ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([&] { return outside.size (nativeWindow) == asked; }));
        runPendingMessages();

        const int resizesBefore = resizeCount.resizes;
        outside.resize (nativeWindow, 200, 150);
        ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([&] { return resizeCount.resizes > resizesBefore; }));
        runPendingMessages();

        EXPECT_EQ (editor->getWidth(), VordaAudioProcessorEditor::minimumWidth);
        EXPECT_EQ (shown.getContentComponent()->getLocalBounds(), editor->getLocalBounds())
            << "the window holds the whole editor";
        // Laid out as a fresh layout at this size lays it out.
        const auto settled = alert.getLayout().box;
        browser.alertManager.layoutAlerts();
        EXPECT_EQ (alert.getLayout().box, settled);
        EXPECT_EQ (vorda::test::withoutSpaces (vorda::test::readMessageWhole (alert).joinIntoString (" ")),
                   vorda::test::withoutSpaces (alert.getMessage()));
    }
    alert.dismiss();
    runPendingMessages();
    settingsTree.setProperty ("upbFontSize", 0, nullptr);
}

TEST_F (StandaloneOnScreen, QuittingWithAQuestionOpenRunsNoneOfItsAnswers)
{
    openWindow();
    juce::Component owner;
    owner.setSize (400, 300);
    window->getContentComponent()->addAndMakeVisible (owner);
    AlertManager alerts (&owner);
    int answers = 0;
    alerts.presentAlert ([&answers] (int) { ++answers; }, "WARNING", "Delete every patch?", "Delete", "Cancel", "",
                         false, false);
    runPendingMessages();
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    EXPECT_TRUE (tavrin::PluginStandalone::dismissModalComponents());
    runPendingMessages();
    EXPECT_EQ (answers, 0) << "quitting answers nothing, least of all the first button";
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (tavrin::PluginStandalone::dismissModalComponents());
}
// Keys as the window delivers them to a question: Escape cancels every one (its "Cancel", the only
// button of a message, or no answer at all where there is no "Cancel"), also from a text field;
// Return answers nothing but a message, and the name typed into a field. Where the keyboard focus
// went when the question showed, as the window put it there.
TEST_F (StandaloneOnScreen, EscapeCancelsEveryQuestionAndReturnAnswersOnlyAMessage)
{
    openWindow();
    juce::Component owner;
    owner.setSize (400, 300);
    window->getContentComponent()->addAndMakeVisible (owner);
    AlertManager alerts (&owner);

    constexpr int none = -1;
    const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);
    struct KeyCase
    {
        const char* what;
        std::array<const char*, 3> buttons;
        bool textField, progress;
        juce::KeyPress key;
        int answer;
        bool closed;
    };
    const KeyCase cases[] = {
        {"a deletion, Return", {"Delete", "Cancel", ""}, false, false, enter, none, false},
        {"a deletion, Escape", {"Delete", "Cancel", ""}, false, false, escape, 1, true},
        {"yes or no, Return", {"Yes", "No", ""}, false, false, enter, none, false},
        {"yes or no, Escape: no answer", {"Yes", "No", ""}, false, false, escape, none, true},
        {"three buttons, Escape", {"OK", "OK & Hide", "Cancel"}, false, false, escape, 2, true},
        {"a message, Return", {"OK", "", ""}, false, false, enter, 0, true},
        {"a message, Escape", {"OK", "", ""}, false, false, escape, 0, true},
        {"a name typed, Return", {"Confirm", "Cancel", ""}, true, false, enter, 0, true},
        {"a name typed, Escape", {"Confirm", "Cancel", ""}, true, false, escape, 1, true},
        {"a progress, Escape", {"", "", ""}, false, true, escape, none, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        int answer = none;
        alerts.presentAlert ([&answer] (int chosen) { answer = chosen; }, "WARNING", "Go on?", c.buttons[0],
                             c.buttons[1], c.buttons[2], c.progress, c.textField);
        // Gone once answered: the manager removes an answered alert.
        juce::Component::SafePointer<QVJuce_UPB_Alert> alert (alerts.getAlerts().back().get());
        if (c.textField)
            alert->addTextEntry ("Jon Set");
        // The keyboard comes to the question once its window has the focus, which a loaded machine
        // may give it later than the question shows.
        ASSERT_TRUE (vorda::test::loopMessagesUntil (
            [&] { return alert->isCurrentlyModal() && alert->hasKeyboardFocus (true); }));

        window->getPeer()->handleKeyPress (c.key);
        runPendingMessages();
        EXPECT_EQ (answer, c.answer);
        EXPECT_EQ (alert == nullptr || alert->isDismissed(), c.closed);
        if (alert != nullptr)
            alert->dismiss();
        runPendingMessages();
        ASSERT_TRUE (alerts.getAlerts().empty());
    }
}

// The browser's two delete questions, a patch's and a collection's: a stray Return trashes nothing,
// Escape closes the question and keeps every file.
TEST_F (StandaloneOnScreen, TheDeleteQuestionsOfAPatchAndACollectionTakeNoReturnAndCloseOnEscape)
{
    auto* list = openOnTheStepPatchesWithTheBrowser();
    ASSERT_NE (list, nullptr);
    auto& browser = rootView().patchBrowser;
    auto& library = window->getPluginHolder()->processor->getPatchManager().getLibrary();
    const juce::File folder (getUserPresetsDirectory());

    const std::pair<const char*, std::function<void()>> questions[] = {
        {"Delete Patch",
         [&] { list->deletePatch (list->getRowTree().indexOf (list->getRowTree().getChildWithName ("Long Quiet"))); }},
        {"the collection's Delete",
         [&]
         {
             auto& collections = browser.directoryMenu.collectionPanel;
             collections.selectedCollection = library.findRecord (stepPatches[0].name)[PatchIds::collection].toString();
             collections.confirmDelete();
         }},
    };
    for (const auto& [what, ask] : questions)
    {
        SCOPED_TRACE (what);
        ask();
        runPendingMessages();
        ASSERT_FALSE (browser.alertManager.getAlerts().empty()) << "nothing was asked";
        juce::Component::SafePointer<QVJuce_UPB_Alert> question (browser.alertManager.getAlerts().back().get());
        ASSERT_TRUE (question->isCurrentlyModal());

        for (const auto& key : {juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey)})
        {
            window->getPeer()->handleKeyPress (key);
            runPendingMessages();
            for (const auto& patch : stepPatches)
            {
                EXPECT_TRUE (folder.getChildFile (juce::String (patch.name) + ".xml").existsAsFile()) << patch.name;
                EXPECT_TRUE (library.findRecord (patch.name).isValid()) << patch.name;
            }
        }
        EXPECT_TRUE (question == nullptr || question->isDismissed()) << "Escape left the question open";
        if (question != nullptr)
            question->dismiss();
        runPendingMessages();
    }
}

// A musician on a loaded machine, with the sequencer panel and the browser open, clicks the row of the
// patch that is not playing and, 50 ms later, a RESET of the sequencer: real pointer events through
// the window system, so the clicks wait in the server's queue while the program is busy, as a
// mouse's do. Each reset lands on the patch just chosen, fifty rounds running, gates and velocities by
// turns.
TEST_F (StandaloneOnScreen, ARowClickedAndARowResetFiftyMillisecondsLaterResetTheChosenPatchOnALoadedMachine)
{
    vorda::test::ScreenPointer pointer;
    ASSERT_TRUE (pointer.isUsable()) << "the display offers no pointer of its own (XTEST)";

    auto* list = openOnTheStepPatchesWithTheBrowser();
    ASSERT_NE (list, nullptr);
    auto& shown = *window;
    auto& processor = *shown.getPluginHolder()->processor;
    auto& manager = processor.getPatchManager();
    const auto& patches = stepPatches;

    const auto resetButton = [&] (const char* id) -> QVJuce_View*
    {
        std::vector<juce::Component*> below{&rootView().getSequencerView()};
        while (!below.empty())
        {
            auto* component = below.back();
            below.pop_back();
            if (auto* view = dynamic_cast<QVJuce_View*> (component); view != nullptr && view->getParameterID() == id)
                return view;
            for (auto* child : component->getChildren())
                below.push_back (child);
        }
        return nullptr;
    };
    struct Reset
    {
        const char* id;
        QVJuce_View* button;
    };
    const Reset resets[] = {{"SequencerGatesReset", resetButton ("SequencerGatesReset")},
                            {"SequencerVelosReset", resetButton ("SequencerVelosReset")}};

    juce::Point<int> rowPoints[2], resetPoints[2];
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE (resets[i].button, nullptr) << resets[i].id;
        ASSERT_TRUE (resets[i].button->isShowing()) << resets[i].id;
        rowPoints[i] = screenPointOfRow (*list, patches[i].name);
        resetPoints[i] = screenPointOf (*resets[i].button, resets[i].button->getLocalBounds().getCentre());
    }
    ASSERT_FALSE (HasFailure());

    // The buttons' releases as the window delivers them.
    struct Releases : juce::MouseListener
    {
        void mouseUp (const juce::MouseEvent&) override { ++count; }
        int count = 0;
    } releases;
    for (const auto& reset : resets)
        reset.button->addMouseListener (&releases, false);

    const vorda::test::BusyCores busy;

    const auto rowHolds = [this] (const StepPatch& patch, const char* reset)
    {
        const bool gates = juce::String (reset) == "SequencerGatesReset";
        return stepsPlay (gates ? 0.5f : patch.gate, gates ? patch.velocity : 64.0f);
    };

    constexpr int rounds = 50;
    int resetOntoTheChosenPatch = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const int target = round % 2 == 0 ? 1 : 0;
        const auto& reset = resets[round % 4 < 2 ? 0 : 1];
        SCOPED_TRACE (juce::String ("round ") + juce::String (round) + ": " + reset.id + " after choosing " +
                      patches[target].name);
        const int releasesBefore = releases.count;

        std::atomic<bool> clicked{false};
        std::thread hand (
            [&]
            {
                pointer.clickAt (rowPoints[target]);
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
                pointer.clickAt (resetPoints[&reset - resets]);
                clicked = true;
            });
        // A click the program never took shows as a button that never hears its release.
        const bool delivered = vorda::test::waitOnMessageLoopUntil (
            [&] { return clicked.load() && releases.count > releasesBefore; }, 60000);
        hand.join();
        EXPECT_TRUE (delivered) << "the RESET click never reached its button";
        if (!delivered)
            break;

        // The patch is chosen, the reset written and the button back up; a reset that went missing
        // leaves a row that never turns, and the wait's cap then ends the test.
        const bool landed = vorda::test::waitOnMessageLoopUntil (
            [&]
            {
                return manager.getCurrentPatchName() == patches[target].name &&
                       vorda::test::hostParameter (processor, reset.id).getValue() == 0.0f &&
                       rowHolds (patches[target], reset.id);
            },
            60000);
        EXPECT_TRUE (landed) << "current " << manager.getCurrentPatchName() << "; "
                             << rowHolds (patches[target], reset.id).message();
        if (!landed)
            break;
        ++resetOntoTheChosenPatch;
    }

    for (const auto& reset : resets)
        reset.button->removeMouseListener (&releases);
    EXPECT_EQ (resetOntoTheChosenPatch, rounds);
}

// A musician on a loaded machine chooses patches with real pointer events and takes the choices back
// with UNDO and REDO: two rows clicked 100 ms apart, a gate knob dragged 100 ms after a row click,
// and a single row click, each followed by a pause and the history's buttons. Every step brings back
// one patch whole: its name in the manager and the highlighted row, its sequencer steps and the
// steps' knobs.
TEST_F (StandaloneOnScreen, UndoAndRedoAfterRowClicksOnALoadedMachineBringBackNameAndSoundTogether)
{
    vorda::test::ScreenPointer pointer;
    ASSERT_TRUE (pointer.isUsable()) << "the display offers no pointer of its own (XTEST)";
    auto* list = openOnTheStepPatchesWithTheBrowser();
    ASSERT_NE (list, nullptr);
    auto& manager = window->getPluginHolder()->processor->getPatchManager();
    auto& undoButton = rootView().globalView.undoButton;
    auto& redoButton = rootView().globalView.redoButton;
    auto& knob = rootView().getSequencerView().gateKnobs[0];

    const juce::Point<int> rowPoints[] = {screenPointOfRow (*list, stepPatches[0].name),
                                          screenPointOfRow (*list, stepPatches[1].name)};
    const auto undoPoint = screenPointOf (undoButton, undoButton.getLocalBounds().getCentre());
    const auto redoPoint = screenPointOf (redoButton, redoButton.getLocalBounds().getCentre());
    const auto knobPoint = screenPointOf (knob, knob.getLocalBounds().getCentre());
    ASSERT_FALSE (HasFailure());

    // Every press let go, as the window delivers it: a gesture has landed once all of its have.
    struct Releases : juce::MouseListener
    {
        void mouseUp (const juce::MouseEvent&) override { ++count; }
        int count = 0;
    } releases;
    list->addMouseListener (&releases, true);
    juce::Component* const controls[] = {&undoButton, &redoButton, &knob};
    for (auto* control : controls)
        control->addMouseListener (&releases, false);

    const vorda::test::BusyCores busy;

    const auto perform = [&] (int presses, const std::function<void()>& gestures)
    {
        const int releasesBefore = releases.count;
        std::atomic<bool> done{false};
        std::thread hand (
            [&]
            {
                gestures();
                done = true;
            });
        const bool delivered = vorda::test::waitOnMessageLoopUntil (
            [&] { return done.load() && releases.count >= releasesBefore + presses; }, 60000);
        hand.join();
        EXPECT_TRUE (delivered) << "a press never reached its control";
        return delivered;
    };
    const auto click = [&] (juce::Point<int> at) { return perform (1, [&] { pointer.clickAt (at); }); };
    const auto pause = []
    {
        // As long as the musician looks before the next press: the message thread's timers come round.
        const auto until = juce::Time::getMillisecondCounter() + 600;
        vorda::test::waitOnMessageLoopUntil ([until] { return juce::Time::getMillisecondCounter() >= until; });
    };
    const auto plays = [&] (int patch) -> ::testing::AssertionResult
    {
        const juce::String name (stepPatches[patch].name);
        const int row = list->getSelectedRow();
        const auto highlighted = row >= 0 ? list->getRowTree().getChild (row).getType().toString() : juce::String();
        if (manager.getCurrentPatchName() != name || highlighted != name)
            return ::testing::AssertionFailure() << "current " << manager.getCurrentPatchName() << ", highlighted "
                                                 << highlighted << " (wanted " << name << ")";
        const auto& sequencer = rootView().getSequencerView();
        for (std::size_t step = 0; step < sequencer.gateKnobs.size(); ++step)
            if (std::abs (sequencer.gateKnobs[step].getValue() - stepPatches[patch].gate) > 1.0e-4f ||
                std::abs (sequencer.velocityKnobs[step].getValue() - stepPatches[patch].velocity) > 1.0e-4f)
                return ::testing::AssertionFailure()
                       << "step " << step + 1 << " shows gate " << sequencer.gateKnobs[step].getValue() << ", velocity "
                       << sequencer.velocityKnobs[step].getValue();
        return stepsPlay (stepPatches[patch].gate, stepPatches[patch].velocity);
    };
    // The step has come and stays after a pause.
    const auto settlesOn = [&] (int patch) -> ::testing::AssertionResult
    {
        vorda::test::waitOnMessageLoopUntil ([&] { return static_cast<bool> (plays (patch)); }, 20000);
        pause();
        return plays (patch);
    };

    int current = 0;
    for (int round = 0; round < 9; ++round)
    {
        const int from = current, other = 1 - current;
        switch (round % 3)
        {
        case 0:
        {
            SCOPED_TRACE ("round " + juce::String (round) + ": two rows 100 ms apart, from " + stepPatches[from].name);
            ASSERT_TRUE (perform (2,
                                  [&]
                                  {
                                      pointer.clickAt (rowPoints[other]);
                                      std::this_thread::sleep_for (std::chrono::milliseconds (100));
                                      pointer.clickAt (rowPoints[from]);
                                  }));
            ASSERT_TRUE (settlesOn (from));
            ASSERT_TRUE (click (undoPoint));
            EXPECT_TRUE (settlesOn (other)) << "the first UNDO";
            ASSERT_TRUE (click (undoPoint));
            EXPECT_TRUE (settlesOn (from)) << "the second UNDO";
            ASSERT_TRUE (click (redoPoint));
            EXPECT_TRUE (settlesOn (other)) << "the first REDO";
            ASSERT_TRUE (click (redoPoint));
            EXPECT_TRUE (settlesOn (from)) << "the second REDO";
            break;
        }
        case 1:
        {
            SCOPED_TRACE ("round " + juce::String (round) + ": a knob dragged 100 ms after choosing " +
                          stepPatches[other].name);
            ASSERT_TRUE (perform (2,
                                  [&]
                                  {
                                      pointer.clickAt (rowPoints[other]);
                                      std::this_thread::sleep_for (std::chrono::milliseconds (100));
                                      pointer.dragFrom (knobPoint, {0, other == 0 ? -40 : 40});
                                  }));
            vorda::test::waitOnMessageLoopUntil (
                [&] { return manager.getCurrentPatchName() == stepPatches[other].name; }, 20000);
            pause();
            EXPECT_FALSE (plays (other)) << "the drag moved the first gate";
            ASSERT_TRUE (click (undoPoint));
            EXPECT_TRUE (settlesOn (other)) << "the UNDO of the drag";
            ASSERT_TRUE (click (undoPoint));
            EXPECT_TRUE (settlesOn (from)) << "the UNDO of the choice";
            break;
        }
        default:
        {
            SCOPED_TRACE ("round " + juce::String (round) + ": " + stepPatches[other].name + " chosen alone");
            ASSERT_TRUE (click (rowPoints[other]));
            ASSERT_TRUE (settlesOn (other));
            ASSERT_TRUE (click (undoPoint));
            EXPECT_TRUE (settlesOn (from)) << "the UNDO";
            ASSERT_TRUE (click (redoPoint));
            EXPECT_TRUE (settlesOn (other)) << "the REDO";
            current = other;
            break;
        }
        }
        if (HasFailure())
            break;
    }

    list->removeMouseListener (&releases);
    for (auto* control : controls)
        control->removeMouseListener (&releases);
}

} // namespace
