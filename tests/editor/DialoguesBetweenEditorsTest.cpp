// Two editors of two processor instances in one process, as a host shows two Vorda instances, each
// in a window of its own, under a window manager that gives the focus to a window pressed; the
// server's own pointer and keys (XTEST). Every dialogue and message one editor can open in a host
// (the drawn file dialogue and its question to overwrite, the settings window's message, a job's
// progress) holds that editor alone: the other editor takes presses and typed letters as if it
// were not there, and the dialogue's fields take none of those letters. Needs a display; without
// one these skip, and CTest runs them again under a virtual X server. Compiled with
// JUCE_GUI_BASICS_INCLUDE_XHEADERS (tests/CMakeLists.txt); the test framework comes before the X11
// headers.
#include <gtest/gtest.h>

#include "BrowserOnScreenSteps.h"

#include "browser/ThreadTasks.h"
#include "standalone/PluginSettingsDialogue.h"
#include "support/ComponentSearch.h"
#include "support/ScreenPointer.h"
#include "support/TemporaryXdgFolders.h"

#include <functional>
#include <map>
#include <memory>

namespace
{
using vorda::test::EditorShellRig;
using vorda::test::handleEveryWindowEvent;
using vorda::test::loopMessagesUntil;
using vorda::test::ScreenPointer;
using namespace vorda::test::browser_on_screen;

vorda::test::ScriptedWindowManager::Rules clickToFocus()
{
    vorda::test::ScriptedWindowManager::Rules rules;
    rules.givesTheFocusOnPress = true;
    return rules;
}

// The text of every field below the component, by field.
std::map<juce::TextEditor*, juce::String> fieldTextsIn (juce::Component& component)
{
    std::map<juce::TextEditor*, juce::String> texts;
    if (auto* field = dynamic_cast<juce::TextEditor*> (&component))
        texts[field] = field->getText();
    for (auto* child : component.getChildren())
        texts.merge (fieldTextsIn (*child));
    return texts;
}

// The frontmost modal component that is not one of the zero-size ones standing in front of another.
juce::Component* frontDialogue()
{
    auto& manager = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager.getNumModalComponents(); ++i)
        if (auto* modal = manager.getModalComponent (i); modal != nullptr && !modal->getBounds().isEmpty())
            return modal;
    return nullptr;
}

class DialoguesBetweenEditorsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr || !pointer.isUsable())
            GTEST_SKIP() << "no display";
        vorda::test::ignoreXErrors();
        ASSERT_TRUE (manager.isRunning()) << "another window manager runs on the display";
        // No desktop dialogue program is found: the file dialogues are the drawn ones.
        emptyFolder.createDirectory();
        path.set (emptyFolder.getFullPathName());
        for (auto* rig : {&rigA, &rigB})
        {
            auto& editor = rig->open();
            editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor.setTopLeftPosition (rig == &rigA ? juce::Point<int> (0, 0) : juce::Point<int> (960, 40));
            editor.setVisible (true);
            editor.toFront (true);
            ASSERT_TRUE (loopMessagesUntil ([&] { return editor.getRootView().hasKeyboardFocus (false); }));
            showBrowser (editor);
        }
        ASSERT_TRUE (
            loopMessagesUntil ([&] { return manager.hasShown (handle (a())) && manager.hasShown (handle (b())); }));
        handleEverythingSent();
    }

    void TearDown() override
    {
        for (auto* rig : {&rigA, &rigB})
            if (rig->editor != nullptr)
            {
                rig->editor->removeFromDesktop();
                rig->close();
            }
        emptyFolder.deleteRecursively();
    }

    VordaAudioProcessorEditor& a() { return *rigA.editor; }
    VordaAudioProcessorEditor& b() { return *rigB.editor; }
    static unsigned long handle (juce::Component& window)
    {
        return reinterpret_cast<unsigned long> (window.getPeer()->getNativeHandle());
    }
    bool waitUntil (const std::function<bool()>& condition)
    {
        return vorda::test::browser_on_screen::waitUntil (manager, condition);
    }
    void handleEverythingSent() { vorda::test::browser_on_screen::handleEverythingSent (manager); }

    // The drawn file dialogue opened from editor A's browser; closed as the result goes.
    std::shared_ptr<void> openFileDialogue (int flags, const juce::File& start)
    {
        PresetChooserRequest request;
        request.title = "Export Collection";
        request.startFolder = start;
        request.patterns = "*.xml";
        request.flags = flags;
        request.owner = &a().getRootView().patchBrowser;
        return std::shared_ptr<PresetChooser> (choosers->launch (request, [] (const juce::File&) {}));
    }

    // Every message box of the framework's closed without an answer (each goes as it closes).
    static void answerMessageWindows()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* message = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                message->exitModalState (0);
    }

    struct Dialogue
    {
        const char* what;
        // Opens the dialogue in editor A; what it returns closes it as it goes.
        std::function<std::shared_ptr<void> (DialoguesBetweenEditorsOnScreen&)> open;
    };
    static std::vector<Dialogue> dialogues()
    {
        constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        constexpr int saveFlags =
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting;
        return {
            {"the drawn file dialogue",
             [] (DialoguesBetweenEditorsOnScreen& t) { return t.openFileDialogue (openFlags, t.emptyFolder); }},
            {"the drawn file dialogue's question to overwrite",
             [] (DialoguesBetweenEditorsOnScreen& t)
             {
                 const auto existing = t.emptyFolder.getChildFile ("Taken.xml");
                 existing.replaceWithText ("<taken/>");
                 auto dialogue = t.openFileDialogue (saveFlags, existing);
                 auto* box = vorda::test::findFirstOfClass<juce::FileChooserDialogBox> (t.a());
                 EXPECT_NE (box, nullptr) << "no drawn dialogue in editor A";
                 auto* answer = box != nullptr ? buttonSaying (*box, "Save") : nullptr;
                 EXPECT_NE (answer, nullptr) << "no Save button";
                 if (answer != nullptr)
                     answer->triggerClick();
                 EXPECT_TRUE (
                     t.waitUntil ([] { return dynamic_cast<juce::AlertWindow*> (frontDialogue()) != nullptr; }))
                     << "no question to overwrite";
                 return std::shared_ptr<void> (dialogue.get(),
                                               [dialogue] (void*) mutable
                                               {
                                                   answerMessageWindows();
                                                   dialogue.reset();
                                               });
             }},
            {"the settings window's message",
             [] (DialoguesBetweenEditorsOnScreen& t)
             {
                 auto& gui = t.a().getRootView();
                 gui.openSettingsWindow();
                 auto* window = gui.getSettingsWindow();
                 EXPECT_NE (window, nullptr);
                 auto* settings =
                     window != nullptr
                         ? dynamic_cast<tavrin::gui::PluginSettingsDialogue*> (window->getContentComponent())
                         : nullptr;
                 EXPECT_NE (settings, nullptr);
                 if (settings != nullptr)
                     settings->getManualOpener().onFailed();
                 return std::shared_ptr<void> (window,
                                               [] (void* shown)
                                               {
                                                   answerMessageWindows();
                                                   if (shown != nullptr)
                                                       static_cast<juce::DialogWindow*> (shown)->setVisible (false);
                                               });
             }},
            {"a job's progress",
             [] (DialoguesBetweenEditorsOnScreen& t)
             {
                 auto task =
                     std::make_shared<ThreadTasks::Task> ("RESCAN", t.a().getRootView().patchBrowser.alertManager);
                 task->job = [job = task.get()]
                 {
                     while (!job->isExitRequested())
                         juce::Thread::sleep (5);
                 };
                 task->launchThread();
                 return std::static_pointer_cast<void> (task);
             }},
        };
    }

    // The first button below `root` that shows the text.
    static juce::TextButton* buttonSaying (juce::Component& root, const juce::String& text)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == text)
                return button;
            if (auto* deeper = buttonSaying (*child, text))
                return deeper;
        }
        return nullptr;
    }

    // The rigs first: they start the framework, which opens the display; then the manager, before
    // any window shows.
    EditorShellRig rigA{vorda::test::addLibraryPatches ({"Bell One", "Bell Two", "Bell Three"}),
                        juce::Rectangle<int> (0, 0, 950, 1000)};
    EditorShellRig rigB{vorda::test::addLibraryPatches ({"Bell One", "Bell Two", "Bell Three"}),
                        juce::Rectangle<int> (0, 0, 950, 1000)};
    ScreenPointer pointer;
    vorda::test::ScriptedWindowManager manager{clickToFocus()};
    const juce::File emptyFolder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dialogues", "");
    vorda::test::ScopedEnvironmentVariable path{"PATH"};
    std::unique_ptr<PresetChooserFactory> choosers = PresetChooserFactory::createNative();
};

// A dialogue or message open in editor A holds A alone: editor B takes a press and typing in its
// search, and a press on its patch row loads the patch there, as if the dialogue were not there;
// the dialogue's fields keep their text, and A stays held (a press on its patch row loads nothing).
TEST_F (DialoguesBetweenEditorsOnScreen, ADialogueHoldsItsOwnEditorAlone)
{
    for (const auto& dialogue : dialogues())
    {
        SCOPED_TRACE (dialogue.what);
        for (auto* rig : {&rigA, &rigB})
        {
            showBrowser (*rig->editor);
            rig->processor->getPatchManager().selectPatchByName ("Bell Two");
            ASSERT_TRUE (waitUntil ([&] { return playing (*rig) == "Bell Two"; }));
        }
        search (b()).setText ({}, true);
        a().getRootView().grabKeyboardFocus();

        auto shown = dialogue.open (*this);
        ASSERT_TRUE (waitUntil (
            [&]
            {
                auto* front = frontDialogue();
                return front != nullptr && front->isShowing() &&
                       search (a()).isCurrentlyBlockedByAnotherModalComponent();
            }))
            << "the dialogue never showed";
        handleEverythingSent();
        auto& front = *frontDialogue();
        const auto fieldTexts = fieldTextsIn (*front.getTopLevelComponent());

        pointer.clickAt (centreOf (search (b())));
        EXPECT_TRUE (waitUntil ([&] { return search (b()).hasKeyboardFocus (false); }))
            << "B's search pressed never took the keyboard";
        pointer.typeLetters ("be");
        EXPECT_TRUE (waitUntil ([&] { return search (b()).getText() == "be"; }))
            << "B's search: \"" << search (b()).getText() << "\"";
        pointer.clickAt (patchRow (b(), "Bell One"));
        EXPECT_TRUE (waitUntil ([&] { return playing (rigB) == "Bell One"; })) << "B's patch row loaded nothing";
        handleEverythingSent();
        EXPECT_EQ (fieldTextsIn (*front.getTopLevelComponent()), fieldTexts) << "the dialogue's fields changed";
        EXPECT_EQ (frontDialogue(), &front) << "the dialogue is no longer in front";

        EXPECT_TRUE (search (a()).isCurrentlyBlockedByAnotherModalComponent()) << "A is no longer held";
        pointer.clickAt (patchRow (a(), "Bell One"));
        handleEverythingSent();
        handleEverythingSent();
        EXPECT_EQ (playing (rigA).toStdString(), "Bell Two") << "a press on the editor the dialogue holds worked";

        shown.reset();
        EXPECT_TRUE (waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }))
            << "the dialogue did not close";
        handleEverythingSent();
    }
}
} // namespace
