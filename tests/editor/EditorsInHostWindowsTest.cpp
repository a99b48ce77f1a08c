// Two editors of two processor instances in one process, each inside a host's window of its own as a
// VST3 host shows them (Ardour shows two Vorda instances so), under a window manager that gives the
// focus to a window pressed; the server's own pointer and keys (XTEST). A question open in one
// editor holds that editor alone: a press in the other lands where it is pressed, whether the two
// host windows lie side by side or the other's lies over it. Needs a display; without one
// these skip, and CTest runs them again under a virtual X server. Compiled with
// JUCE_GUI_BASICS_INCLUDE_XHEADERS (tests/CMakeLists.txt); the test framework comes before the X11
// headers.
#include <gtest/gtest.h>

#include "EditorShellRig.h"

#include "browser/VORDA_PatchBrowser.h"
#include "support/HandledWindowEvents.h"
#include "support/ScreenPointer.h"
#include "support/ScriptedWindowManager.h"
#include "support/StandInHostWindow.h"
#include "support/WaitLimits.h"
#include "support/WindowEvents.h"

#include <functional>
#include <memory>

namespace
{
using vorda::test::EditorShellRig;
using vorda::test::loopMessagesUntil;
using vorda::test::ScreenPointer;
using vorda::test::StandInHostWindow;

class EditorsInHostWindowsOnScreen : public ::testing::Test
{
protected:
    static constexpr int stripHeight = 40;

    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr || !pointer.isUsable())
            GTEST_SKIP() << "no display";
        vorda::test::ignoreXErrors();
        ASSERT_TRUE (manager.isRunning()) << "another window manager runs on the display";
    }

    void TearDown() override
    {
        for (auto* rig : {&rigA, &rigB})
            if (rig->editor != nullptr)
            {
                rig->editor->removeFromDesktop();
                rig->close();
            }
        hostA.reset();
        hostB.reset();
    }

    // Each editor in a host's window of its own, B's shown after A's (so above it where they meet),
    // each with its browser showing.
    void openEditorsInHostWindows (juce::Point<int> hostAPlace, juce::Point<int> hostBPlace)
    {
        for (auto [rig, host, place] : {std::tuple{&rigA, &hostA, hostAPlace}, std::tuple{&rigB, &hostB, hostBPlace}})
        {
            auto& editor = rig->open (juce::AudioProcessor::wrapperType_VST3);
            *host = std::make_unique<StandInHostWindow> (
                juce::Rectangle<int> (place.x, place.y, editor.getWidth(), editor.getHeight() + stripHeight),
                stripHeight);
            ASSERT_TRUE ((*host)->isOpen());
            ASSERT_TRUE (waitUntil ([&] { return manager.hasShown ((*host)->window()); }));
            editor.setTopLeftPosition (0, stripHeight);
            editor.addToDesktop (0, reinterpret_cast<void*> ((*host)->window()));
            editor.setVisible (true);
            ASSERT_TRUE (waitUntil ([&] { return editor.getRootView().hasKeyboardFocus (false); }));
            auto& browser = editor.getRootView().patchBrowser;
            browser.setVisible (true);
            browser.showLibraryView();
        }
        handleEverythingSent();
    }

    bool waitUntil (const std::function<bool()>& condition)
    {
        return loopMessagesUntil (
            [&]
            {
                manager.handlePendingEvents();
                return condition();
            },
            awaitedMilliseconds);
    }

    void handleEverythingSent()
    {
        EXPECT_TRUE (vorda::test::handleEveryWindowEvent());
        manager.handlePendingEvents();
        EXPECT_TRUE (vorda::test::handleEveryWindowEvent());
        EXPECT_TRUE (vorda::test::deliverPostedMessages());
    }

    VordaAudioProcessorEditor& a() { return *rigA.editor; }
    VordaAudioProcessorEditor& b() { return *rigB.editor; }
    static QVJuce_UPB_PatchLibrary& library (VordaAudioProcessorEditor& editor)
    {
        return editor.getRootView().patchBrowser.library;
    }
    static TextBar& search (VordaAudioProcessorEditor& editor) { return library (editor).patchHeader.searchBar; }
    static juce::Point<int> patchRow (VordaAudioProcessorEditor& editor, const juce::String& name)
    {
        auto& list = library (editor).patchList;
        for (int row = 0; row < list.getNumRows(); ++row)
            if (list.getRowTree().getChild (row).getType().toString() == name)
                return list.localAreaToGlobal (list.getRowPosition (row, true)).getCentre();
        ADD_FAILURE() << "no row " << name;
        return {};
    }
    static juce::String playing (EditorShellRig& rig) { return rig.processor->getPatchManager().getCurrentPatchName(); }

    // The rigs first: they start the framework, which opens the display; then the manager, before
    // any window shows.
    EditorShellRig rigA{vorda::test::addLibraryPatches ({"Bell One", "Bell Two"}),
                        juce::Rectangle<int> (0, 0, 950, 1000)};
    EditorShellRig rigB{vorda::test::addLibraryPatches ({"Bell One", "Bell Two"}),
                        juce::Rectangle<int> (0, 0, 950, 1000)};
    std::unique_ptr<StandInHostWindow> hostA, hostB;
    ScreenPointer pointer;
    vorda::test::ScriptedWindowManager manager{[]
                                               {
                                                   vorda::test::ScriptedWindowManager::Rules rules;
                                                   rules.givesTheFocusOnPress = true;
                                                   rules.asksTheWindowToTakeTheFocus = true;
                                                   return rules;
                                               }()};
    // A minute: what a step awaits comes within a second even in a sanitizer build on a loaded
    // machine; one that never comes fails the test.
    static constexpr int awaitedMilliseconds = 60000;
};

// A's question open, A last brought to the front in the process (as a press in A does): a press into
// B's search field takes the keyboard there and the letters typed land in it, a press on B's patch
// row loads it, and the question keeps its field and stays open. With the host windows side by side,
// and with B's host window over A's (the window manager stacks it there; the process does not know).
TEST_F (EditorsInHostWindowsOnScreen, AQuestionInOneLeavesTheOtherItsPressesAndKeys)
{
    struct Placement
    {
        const char* what;
        juce::Point<int> hostB;
    };
    const Placement placement[] = {{"side by side", {960, 40}}, {"B over A", {100, 100}}};
    for (const auto& [what, hostBPlace] : placement)
    {
        SCOPED_TRACE (what);
        TearDown();
        rigB.processor->getPatchManager().selectPatchByName ("Bell One");
        ASSERT_TRUE (waitUntil ([&] { return playing (rigB) == "Bell One"; }));
        openEditorsInHostWindows ({0, 0}, hostBPlace);
        a().toFront (false);

        auto& alerts = a().getRootView().patchBrowser.alertManager;
        alerts.presentAlert ([] (int) {}, "RENAME COLLECTION", "Enter a new name.", "Confirm", "Cancel", {}, false,
                             true);
        auto& question = *alerts.getAlerts().back();
        question.addTextEntry ("User");
        ASSERT_TRUE (waitUntil ([&] { return question.isCurrentlyModal (false); }));
        auto& field = *question.getTextEntry();

        const auto hostAArea = juce::Rectangle<int> (a().getWidth(), a().getHeight() + stripHeight);
        const auto overA = hostAArea.contains (search (b()).getScreenBounds().getCentre()) &&
                           hostAArea.contains (patchRow (b(), "Bell Two"));
        ASSERT_EQ (overA, hostBPlace.x < hostAArea.getRight());

        // Over B's patch row: the pointer is over it in the program too (its hover, its wheel).
        pointer.moveTo (patchRow (b(), "Bell Two") + juce::Point<int> (0, 1));
        EXPECT_TRUE (waitUntil (
            [&]
            {
                auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
                return under != nullptr && library (b()).patchList.isParentOf (under);
            }))
            << "the pointer over B's patch row is over nothing of B's";

        pointer.clickAt (search (b()).getScreenBounds().getCentre());
        EXPECT_TRUE (waitUntil ([&] { return search (b()).hasKeyboardFocus (false); }))
            << "B's search never took the keyboard";
        pointer.typeLetters ("be");
        EXPECT_TRUE (waitUntil ([&] { return search (b()).getText() == "be"; }))
            << "B's search has \"" << search (b()).getText() << "\"";
        pointer.clickAt (patchRow (b(), "Bell Two"));
        EXPECT_TRUE (waitUntil ([&] { return playing (rigB) == "Bell Two"; })) << "B's patch row loaded nothing";
        handleEverythingSent();
        EXPECT_EQ (field.getText().toStdString(), "User") << "the question's field changed";
        EXPECT_TRUE (question.isCurrentlyModal (false)) << "the question closed";
        question.dismiss();
    }
}
} // namespace
