// Two editors of two processor instances in one process, as a host shows two Vorda instances, each
// in a window of its own, under a window manager that gives the focus to a window pressed (as
// openbox, metacity and xfwm4 do); the server's own pointer and keys (XTEST). A press outside an
// open menu only closes it, in its window or in the other editor's, and the keyboard follows the
// press: letters typed then land in the field pressed. The menus open inside their editor's
// window. A question of one editor holds that editor alone: the other editor takes clicks and keys
// as if it were not there, while the question keeps its field and its answers; a combo box closed
// without a choice opens again; the keyboard handed to a field while the window lacks the window system's focus
// stays there as the focus comes back; an editor shown after a click in another leaves the keyboard
// with the field clicked. Needs a display; without one these skip, and CTest runs them
// again under a virtual X server. Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS
// (tests/CMakeLists.txt); the test framework comes before the X11 headers.
#include <gtest/gtest.h>

#include "BrowserOnScreenSteps.h"

#include "support/ScreenPointer.h"
#include "support/ShownPopupMenu.h"
#include "widgets/InWindowMenus.h"
#include "widgets/QVJuce_Display.h"
#include "widgets/RememberedKeyboardHolder.h"

#include <functional>

namespace
{
using vorda::test::EditorShellRig;
using vorda::test::handleEveryWindowEvent;
using vorda::test::loopMessagesUntil;
using vorda::test::ScreenPointer;
using vorda::test::shownPopupMenuItems;
using namespace vorda::test::browser_on_screen;

vorda::test::ScriptedWindowManager::Rules clickToFocus()
{
    vorda::test::ScriptedWindowManager::Rules rules;
    rules.givesTheFocusOnPress = true;
    return rules;
}

// No window of the process is a menu's own.
bool noMenuHasAWindowOfItsOwn()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent (i)->getName() == "menu")
            return false;
    return true;
}

class TwoEditorsOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr || !pointer.isUsable())
            GTEST_SKIP() << "no display";
        vorda::test::ignoreXErrors();
        ASSERT_TRUE (manager.isRunning()) << "another window manager runs on the display";
        for (auto* rig : {&rigA, &rigB})
        {
            auto& editor = rig->open();
            editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor.setTopLeftPosition (rig == &rigA ? juce::Point<int> (0, 0) : juce::Point<int> (960, 40));
            editor.setVisible (true);
            // Asked to be the active window, as a host shows a plug-in's window: the manager gives it
            // the focus (the framework's own request, made with the time of its last event, may come
            // after the manager gave the other window the focus and be ignored by the server).
            editor.toFront (true);
            // The root view takes the keyboard as the window shows: one window after the other.
            ASSERT_TRUE (loopMessagesUntil ([&] { return editor.getRootView().hasKeyboardFocus (false); }));
            showBrowser (editor);
        }
        ASSERT_TRUE (
            loopMessagesUntil ([&] { return manager.hasShown (handle (a())) && manager.hasShown (handle (b())); }));
        settle();
        for (auto* rig : {&rigA, &rigB})
            ASSERT_EQ (library (*rig->editor).patchList.getNumRows(), 3);
    }

    void TearDown() override
    {
        for (auto* rig : {&rigA, &rigB})
            if (rig->editor != nullptr)
            {
                rig->editor->removeFromDesktop();
                rig->close();
            }
    }

    VordaAudioProcessorEditor& a() { return *rigA.editor; }
    VordaAudioProcessorEditor& b() { return *rigB.editor; }
    static unsigned long handle (juce::Component& window)
    {
        return reinterpret_cast<unsigned long> (window.getPeer()->getNativeHandle());
    }

    // Every window event (the manager's first: it holds a press until it has given the focus) and
    // every posted message that they set off, twice over.
    void settle()
    {
        for (int round = 0; round < 2; ++round)
        {
            manager.handlePendingEvents();
            EXPECT_TRUE (handleEveryWindowEvent());
            EXPECT_TRUE (vorda::test::deliverPostedMessages());
        }
    }

    bool waitUntil (const std::function<bool()>& condition, int limitMilliseconds = awaitedMilliseconds)
    {
        return vorda::test::browser_on_screen::waitUntil (manager, condition, limitMilliseconds);
    }
    void handleEverythingSent() { vorda::test::browser_on_screen::handleEverythingSent (manager); }

    // A press and the keyboard it hands over, awaited.
    void clickAndWaitForTheKeyboard (juce::Component& field)
    {
        pointer.clickAt (centreOf (field));
        expectTheKeyboardIn (field, "the field pressed");
    }

    // Waits until the component holds the keyboard; says who does where it never comes.
    void expectTheKeyboardIn (juce::Component& component, const char* what)
    {
        if (waitUntil ([&] { return component.hasKeyboardFocus (false); }))
            return;
        auto* holder = juce::Component::getCurrentlyFocusedComponent();
        auto* modal = juce::Component::getCurrentlyModalComponent();
        const auto focusedWindow = pointer.focusedWindow();
        ADD_FAILURE() << what << " never took the keyboard; it is held by "
                      << (holder == nullptr ? "nothing"
                                            : holder->getName().toStdString() + " of editor " + whichEditor (*holder))
                      << ", the window system's focus is with "
                      << (focusedWindow == handle (a())   ? "A"
                          : focusedWindow == handle (b()) ? "B"
                                                          : "another window")
                      << ", the front modal component "
                      << (modal == nullptr ? "none"
                                           : modal->getName().toStdString() + " of editor " + whichEditor (*modal));
    }

    std::string whichEditor (juce::Component& component)
    {
        return a().isParentOf (&component) || &component == &a()   ? "A"
               : b().isParentOf (&component) || &component == &b() ? "B"
                                                                   : "none";
    }

    // A question with a text field over editor A's browser, shown and holding the keyboard in its
    // field; `answers` hears its answer.
    QVJuce_UPB_Alert& openQuestion (
        VordaAudioProcessorEditor& editor, const juce::String& text, std::function<void (int)> answers = [] (int) {})
    {
        auto& alerts = editor.getRootView().patchBrowser.alertManager;
        alerts.presentAlert (std::move (answers), "RENAME COLLECTION", "Enter a new name.", "Confirm", "Cancel", {},
                             false, true);
        auto& question = *alerts.getAlerts().back();
        question.addTextEntry (text);
        EXPECT_TRUE (waitUntil (
            [&] { return question.isCurrentlyModal (false) && question.getTextEntry()->hasKeyboardFocus (false); }))
            << "the question's field without the keyboard once it showed";
        return question;
    }

    // Waits until a menu shows, inside the editor's window.
    void waitForTheMenuIn (juce::Component& window)
    {
        if (!loopMessagesUntil ([] { return !shownPopupMenuItems().isEmpty(); }, 10000))
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            auto* under = juce::Desktop::getInstance().findComponentAt (juce::Desktop::getMousePosition());
            FAIL() << "no menu showed; modal " << (modal ? modal->getName().toStdString() : "none")
                   << ", under the pointer " << (under ? under->getName().toStdString() : "nothing");
        }
        EXPECT_NE (vorda::test::findShownPopupMenu (window), nullptr) << "the menu is not in the editor's window";
        EXPECT_TRUE (noMenuHasAWindowOfItsOwn()) << "the menu opened in a window of its own";
        settle();
    }

    bool waitForNoMenu()
    {
        return waitUntil ([] { return shownPopupMenuItems().isEmpty(); });
    }

    // A patch row's menu and a quick slot's menu, opened by the pointer in editor A.
    struct MenuOpening
    {
        const char* what;
        std::function<void (TwoEditorsOnScreen&)> open;
    };
    static std::vector<MenuOpening> menuOpenings()
    {
        return {{"a patch row's menu",
                 [] (TwoEditorsOnScreen& t) { t.pointer.rightClickAt (patchRow (t.a(), "Bell Two")); }},
                {"a quick slot's menu", [] (TwoEditorsOnScreen& t)
                 {
                     auto& slot = *t.a().getRootView().keyPatchView.quickSlotButtons[0];
                     t.pointer.clickWithKeyHeld (centreOf (slot), ScreenPointer::controlKey);
                 }}};
    }

    // The rigs first: they start the framework, which opens the display; then the manager, before
    // any window shows.
    EditorShellRig rigA{vorda::test::addLibraryPatches ({"Bell One", "Bell Two", "Bell Three"}),
                        juce::Rectangle<int> (0, 0, 950, 1000)};
    EditorShellRig rigB{vorda::test::addLibraryPatches ({"Bell One", "Bell Two", "Bell Three"}),
                        juce::Rectangle<int> (0, 0, 950, 1000)};
    ScreenPointer pointer;
    vorda::test::ScriptedWindowManager manager{clickToFocus()};
};

// A menu of one editor closed by a press into the other's search field: the letters typed then land
// in that field, and the other editor's window keeps the window system's focus, also where the
// manager raises the window pressed before it gives it the focus. Escape closes it with the keyboard
// back in the field that held it as the menu opened.
TEST_F (TwoEditorsOnScreen, TheKeyboardFollowsThePressThatClosesAMenu)
{
    enum class Closing
    {
        escape,
        press,
        pressRaisedBeforeFocused
    };
    const std::pair<Closing, const char*> closings[] = {
        {Closing::escape, "closed with Escape"},
        {Closing::press, "closed by a press"},
        {Closing::pressRaisedBeforeFocused, "closed by a press whose window is raised before it takes the focus"},
    };
    for (const auto& opening : menuOpenings())
    {
        for (const auto& [closing, what] : closings)
        {
            SCOPED_TRACE (std::string (opening.what) + ", " + what);
            for (auto* field : {&search (a()), &search (b())})
                field->setText ({}, false);
            clickAndWaitForTheKeyboard (search (a()));
            ASSERT_TRUE (waitUntil ([&] { return pointer.focusedWindow() == handle (a()); }));

            opening.open (*this);
            waitForTheMenuIn (a());
            const auto requestsOfA = manager.requestsToBeActive (handle (a()));
            if (closing == Closing::escape)
            {
                pointer.pressKey (ScreenPointer::escapeKey);
            }
            else
            {
                if (closing == Closing::pressRaisedBeforeFocused)
                    manager.raiseAloneOnTheNextPress();
                pointer.clickAt (centreOf (search (b())));
                if (closing == Closing::pressRaisedBeforeFocused)
                {
                    ASSERT_TRUE (waitUntil ([&] { return manager.holdsAPress(); }));
                    // What the raise sets off, the end of the menu included, before the focus moves.
                    handleEverythingSent();
                    EXPECT_TRUE (shownPopupMenuItems().isEmpty()) << "the menu stayed as another window came up";
                    manager.giveTheFocusForTheHeldPress();
                }
            }
            EXPECT_TRUE (waitForNoMenu()) << "the menu stayed";
            const bool byPress = closing != Closing::escape;
            auto& keptTheKeys = byPress ? b() : a();
            EXPECT_TRUE (waitUntil ([&] { return pointer.focusedWindow() == handle (keptTheKeys); }))
                << "the window system's focus";
            if (byPress)
                expectTheKeyboardIn (search (b()), "B's search pressed");
            handleEverythingSent();
            // A window manager answers such a request by giving the window the focus; one in a
            // process of its own (openbox, metacity, xfwm4) may do so after the letters came.
            if (byPress)
            {
                EXPECT_EQ (manager.requestsToBeActive (handle (a())), requestsOfA)
                    << "the menu's window asked to be brought to the front over the window pressed";
            }
            pointer.typeLetters ("ab");
            if (byPress)
            {
                EXPECT_TRUE (waitUntil ([&] { return search (b()).getText() == "ab"; }))
                    << "B's search has \"" << search (b()).getText() << "\"";
            }
            handleEverythingSent();

            // Escape: the keyboard back with what the menu's opening click left it to, in A.
            EXPECT_EQ (pointer.focusedWindow(), handle (keptTheKeys)) << "the window system's focus";
            EXPECT_TRUE (keptTheKeys.hasKeyboardFocus (true));
            EXPECT_EQ (search (b()).getText().toStdString(), byPress ? "ab" : "");
            EXPECT_EQ (search (a()).getText().toStdString(), "");
        }
    }
}

// An editor opened, then a click into a field of another instance's editor before the editor's
// window shows (or before it looks for the keyboard, a moment after it shows): the window system's
// focus and the keyboard stay with the field clicked, also once the editor has looked for the
// keyboard; letters typed then land in that field.
TEST_F (TwoEditorsOnScreen, AnEditorShownAfterAClickElsewhereLeavesTheKeyboardThere)
{
    EditorShellRig rigShownLater{vorda::test::addLibraryPatches ({"Bell One"}), juce::Rectangle<int> (0, 0, 950, 1000)};
    auto& shownLater = rigShownLater.open();
    search (a()).setText ({}, false);
    clickAndWaitForTheKeyboard (search (a()));
    ASSERT_TRUE (waitUntil ([&] { return pointer.focusedWindow() == handle (a()); }));

    // Until its window shows, the editor still waits to give its root view the keyboard.
    ASSERT_TRUE (shownLater.isTimerRunning());
    shownLater.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    shownLater.setTopLeftPosition (480, 20);
    shownLater.setVisible (true);
    ASSERT_TRUE (waitUntil ([&] { return manager.hasShown (handle (shownLater)) && !shownLater.isTimerRunning(); }));
    handleEverythingSent();
    EXPECT_EQ (pointer.focusedWindow(), handle (a())) << "the window system's focus left the window clicked";
    EXPECT_TRUE (search (a()).hasKeyboardFocus (false)) << "the field clicked lost the keyboard";
    pointer.typeLetters ("ab");
    EXPECT_TRUE (waitUntil ([&] { return search (a()).getText() == "ab"; }))
        << "A's search has \"" << search (a()).getText() << "\"";
    shownLater.removeFromDesktop();
    rigShownLater.close();
}

// A menu open in editor A while the window system's focus goes to another window, as a switch of
// windows with the keyboard gives it (Alt+Tab; xfwm4's switcher grabs the keyboard as it switches):
// the menu closes, the window switched to keeps the focus and takes the letters typed, and the
// menu's window asks for nothing.
TEST_F (TwoEditorsOnScreen, AMenuClosesAsItsWindowLosesTheFocusToAnotherWindow)
{
    const auto otherProgram = pointer.openWindow ({1500, 1000, 300, 60});
    ASSERT_TRUE (waitUntil ([&] { return manager.hasShown (otherProgram); }));
    struct Target
    {
        const char* what;
        unsigned long window;
    };
    const Target targets[] = {{"another program's window", otherProgram}, {"the other editor's window", handle (b())}};
    for (const bool grabbing : {true, false})
    {
        for (const auto& target : targets)
        {
            SCOPED_TRACE (std::string (target.what) + (grabbing ? ", the keyboard grabbed to switch" : ""));
            for (auto* field : {&search (a()), &search (b())})
                field->setText ({}, false);
            clickAndWaitForTheKeyboard (search (b()));
            clickAndWaitForTheKeyboard (search (a()));
            pointer.rightClickAt (patchRow (a(), "Bell Two"));
            waitForTheMenuIn (a());
            const auto requestsOfA = manager.requestsToBeActive (handle (a()));

            manager.switchWindowsWithTheKeyboard (target.window, grabbing);
            ASSERT_TRUE (waitForNoMenu()) << "the menu stayed open in the window behind";
            handleEverythingSent();
            EXPECT_EQ (manager.requestsToBeActive (handle (a())), requestsOfA)
                << "the menu's window asked to be brought to the front";
            EXPECT_EQ (pointer.focusedWindow(), target.window) << "the window system's focus";

            pointer.typeLetters ("ab");
            if (target.window == handle (b()))
            {
                EXPECT_TRUE (waitUntil ([&] { return search (b()).getText() == "ab"; }))
                    << "B's search: \"" << search (b()).getText() << "\"";
            }
            handleEverythingSent();
            EXPECT_EQ (search (a()).getText().toStdString(), "");
        }
    }
}

// The press that closes a menu works nothing it lands on, in the menu's editor or in the other one;
// the same press then, with no menu open, does.
TEST_F (TwoEditorsOnScreen, APressOutsideAnOpenMenuOnlyClosesIt)
{
    struct Case
    {
        const char* what;
        EditorShellRig& pressedRig;
        std::function<juce::Rectangle<int>()> area;
        // The manager raises the window pressed, and the program hears of it, before the press
        // reaches the window.
        bool raisedBeforeFocused = false;
    };
    const Case cases[] = {
        {"another patch row", rigA, [this] { return patchRowArea (a(), "Bell One"); }},
        {"PREV", rigA, [this] { return a().getRootView().keyPatchView.prevButton.getScreenBounds(); }},
        {"a patch row of the other editor", rigB, [this] { return patchRowArea (b(), "Bell One"); }},
        {"a patch row of the other editor, its window raised before it takes the focus", rigB,
         [this] { return patchRowArea (b(), "Bell One"); }, true},
    };
    for (const auto& opening : menuOpenings())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (opening.what) + ", then a press on " + c.what);
            for (auto* rig : {&rigA, &rigB})
            {
                showBrowser (*rig->editor);
                rig->processor->getPatchManager().selectPatchByName ("Bell Two");
                ASSERT_TRUE (loopMessagesUntil ([&] { return playing (*rig) == "Bell Two"; }));
            }
            settle();

            opening.open (*this);
            waitForTheMenuIn (a());
            // Near its left edge, and the press with no menu open near its right edge: the framework
            // would count two presses in one place as a double click (which closes the browser as it
            // loads a patch).
            const auto area = c.area();
            const juce::Point<int> nearLeft{area.getX() + 2, area.getCentreY()},
                nearRight{area.getRight() - 3, area.getCentreY()};
            ASSERT_GE (nearRight.x - nearLeft.x, 8) << "too narrow to press twice out of a double click's reach";
            if (c.raisedBeforeFocused)
                manager.raiseAloneOnTheNextPress();
            pointer.clickAt (nearLeft);
            if (c.raisedBeforeFocused)
            {
                ASSERT_TRUE (waitUntil ([&] { return manager.holdsAPress(); }));
                handleEverythingSent();
                manager.giveTheFocusForTheHeldPress();
            }
            EXPECT_TRUE (waitForNoMenu()) << "the menu stayed";
            EXPECT_TRUE (waitUntil ([&] { return pointer.focusedWindow() == handle (*c.pressedRig.editor); }))
                << "the window system's focus";
            handleEverythingSent();
            EXPECT_EQ (playing (c.pressedRig).toStdString(), "Bell Two") << "the press that closed the menu worked";
            EXPECT_EQ (playing (&c.pressedRig == &rigA ? rigB : rigA).toStdString(), "Bell Two");

            pointer.clickAt (nearRight);
            EXPECT_TRUE (loopMessagesUntil ([&] { return playing (c.pressedRig) != "Bell Two"; }))
                << "the same press with no menu open did nothing";
        }
    }
}

// A display's menu opens inside the window of the display, through the display's own showing.
TEST_F (TwoEditorsOnScreen, ADisplaysMenuOpensInsideItsWindow)
{
    QVJuce_ScaleDisplay display;
    juce::Component window;
    window.setBounds (200, 700, 300, 200);
    window.addAndMakeVisible (display);
    display.setBounds (20, 20, 120, 40);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    ASSERT_TRUE (loopMessagesUntil ([&] { return manager.hasShown (handle (window)); }));
    settle();
    pointer.rightClickAt (centreOf (display));
    waitForTheMenuIn (window);
    pointer.pressKey (ScreenPointer::escapeKey);
    EXPECT_TRUE (waitForNoMenu());
    window.removeFromDesktop();
}

// A combo box whose list was closed without a choice (Escape, a press outside it) opens it again,
// as the settings window's sample-rate and buffer-size lists must.
TEST_F (TwoEditorsOnScreen, AComboBoxClosedWithoutAChoiceOpensAgain)
{
    InWindowComboBox box;
    box.addItemList ({"44100", "48000", "96000"}, 1);
    box.setSelectedId (2, juce::dontSendNotification);
    juce::Component window;
    window.setBounds (200, 700, 300, 200);
    window.addAndMakeVisible (box);
    box.setBounds (20, 20, 160, 30);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    ASSERT_TRUE (waitUntil ([&] { return manager.hasShown (handle (window)); }));
    handleEverythingSent();

    struct Closing
    {
        const char* what;
        std::function<void()> close;
    };
    const Closing closings[] = {
        {"Escape", [this] { pointer.pressKey (ScreenPointer::escapeKey); }},
        {"a press outside it",
         [&] { pointer.clickAt (window.getScreenBounds().getBottomRight() - juce::Point<int> (20, 20)); }},
    };
    for (const auto& closing : closings)
    {
        SCOPED_TRACE (closing.what);
        pointer.clickAt (centreOf (box));
        ASSERT_TRUE (waitUntil ([] { return !shownPopupMenuItems().isEmpty(); })) << "the list did not open";
        closing.close();
        EXPECT_TRUE (waitForNoMenu());
        EXPECT_TRUE (waitUntil ([&] { return !box.isPopupActive(); })) << "the box still counts its list as open";
        EXPECT_EQ (box.getSelectedId(), 2);
    }
    pointer.clickAt (centreOf (box));
    EXPECT_TRUE (waitUntil ([] { return !shownPopupMenuItems().isEmpty(); })) << "the list never opened again";
    pointer.pressKey (ScreenPointer::escapeKey);
    EXPECT_TRUE (waitForNoMenu());
    window.removeFromDesktop();
}

// A question open in editor A holds A alone: editor B takes a press and typing in its search, and a
// press on its patch row loads the patch there, as if the question were not there; the question's
// field keeps its text, A stays held (a press on its patch row loads nothing and hands the keyboard
// back to the question's field), and Return or Escape typed in A answer the question.
TEST_F (TwoEditorsOnScreen, AQuestionHoldsItsOwnEditorAlone)
{
    struct Answer
    {
        const char* what;
        unsigned long key;
        int button;
    };
    for (const auto& answer :
         {Answer{"Return", ScreenPointer::returnKey, 0}, Answer{"Escape", ScreenPointer::escapeKey, 1}})
    {
        SCOPED_TRACE (answer.what);
        for (auto* rig : {&rigA, &rigB})
        {
            showBrowser (*rig->editor);
            rig->processor->getPatchManager().selectPatchByName ("Bell Two");
            ASSERT_TRUE (waitUntil ([&] { return playing (*rig) == "Bell Two"; }));
        }
        search (b()).setText ({}, true);
        clickAndWaitForTheKeyboard (search (a()));
        int answered = -2;
        auto& question = openQuestion (a(), "User", [&answered] (int button) { answered = button; });
        auto& field = *question.getTextEntry();

        clickAndWaitForTheKeyboard (search (b()));
        EXPECT_EQ (pointer.focusedWindow(), handle (b())) << "the window system's focus";
        pointer.typeLetters ("be");
        EXPECT_TRUE (waitUntil ([&] { return search (b()).getText() == "be"; }))
            << "B's search: \"" << search (b()).getText() << "\"";
        pointer.clickAt (patchRow (b(), "Bell One"));
        EXPECT_TRUE (waitUntil ([&] { return playing (rigB) == "Bell One"; })) << "B's patch row loaded nothing";
        handleEverythingSent();
        EXPECT_EQ (field.getText().toStdString(), "User") << "the question's field changed";
        EXPECT_TRUE (question.isCurrentlyModal (false));

        EXPECT_TRUE (search (a()).isCurrentlyBlockedByAnotherModalComponent()) << "A is no longer held";
        pointer.clickAt (patchRow (a(), "Bell One"));
        EXPECT_TRUE (
            waitUntil ([&] { return pointer.focusedWindow() == handle (a()) && field.hasKeyboardFocus (false); }))
            << "the question's field did not take the keyboard back";
        handleEverythingSent();
        EXPECT_EQ (playing (rigA).toStdString(), "Bell Two") << "a press on the editor the question holds worked";

        pointer.pressKey (answer.key);
        EXPECT_TRUE (waitUntil ([&] { return answered != -2; })) << "the question was not answered";
        EXPECT_EQ (answered, answer.button);
        EXPECT_EQ (playing (rigB).toStdString(), "Bell One");
    }
}

// A question of editor A with a text field, opened as A has the window system's focus (as from A's
// menu): keys typed in editor B's window (its search field holding the keyboard there) never reach
// the question's field; and the question takes the keyboard back to its field from a component it
// holds and from itself.
TEST_F (TwoEditorsOnScreen, AQuestionKeepsItsFieldAndTakesNoKeyOfAnotherEditor)
{
    search (b()).setText ({}, false);
    clickAndWaitForTheKeyboard (search (b()));
    clickAndWaitForTheKeyboard (search (a()));
    ASSERT_TRUE (waitUntil ([&] { return pointer.focusedWindow() == handle (a()); }));

    auto& alerts = a().getRootView().patchBrowser.alertManager;
    alerts.presentAlert ([] (int) {}, "RENAME COLLECTION", "Enter a new name.", "Confirm", "Cancel", {}, false, true);
    auto& question = *alerts.getAlerts().back();
    question.addTextEntry ("User");
    ASSERT_TRUE (loopMessagesUntil ([&] { return question.isCurrentlyModal (false); }));
    auto& field = *question.getTextEntry();
    expectTheKeyboardIn (field, "the question's field");

    struct Taker
    {
        const char* what;
        juce::Component& taker;
    };
    for (const auto& [what, taker] :
         {Taker{"a field the question holds", search (a())}, Taker{"the question", question}})
    {
        SCOPED_TRACE (what);
        taker.grabKeyboardFocus();
        expectTheKeyboardIn (field, "the question's field, the keyboard taken from it,");
    }

    // The window manager gives editor B the focus (as Alt+Tab does): B's search holds the keyboard.
    field.setText ({}, false);
    pointer.giveFocusTo (handle (b()));
    expectTheKeyboardIn (search (b()), "B's search, its window given the focus,");
    pointer.typeLetters ("ab");
    EXPECT_TRUE (waitUntil ([&] { return search (b()).getText() == "ab"; }))
        << "B's search has \"" << search (b()).getText() << "\"";
    handleEverythingSent();
    EXPECT_EQ (field.getText().toStdString(), "") << "keys typed in the other editor reached the question";
    question.dismiss();
    settle();
}

// The keyboard handed to a field while its window lacks the window system's focus, which the
// handing brings back: the window's gain of the focus leaves it there, and typed letters land in it.
// The general helper and the save form's name as SAVE opens the form.
TEST_F (TwoEditorsOnScreen, TheKeyboardHandedOverWhileTheWindowLacksTheFocusStaysWhereItWasHanded)
{
    auto& browser = a().getRootView().patchBrowser;
    struct Case
    {
        const char* what;
        std::function<TextBar&()> hand;
    };
    const Case cases[] = {
        {"the general helper",
         [this]() -> TextBar&
         {
             RememberedKeyboardHolder::giveKeyboardTo (search (a()));
             return search (a());
         }},
        {"SAVE's name",
         [&browser]() -> TextBar&
         {
             browser.showSaveView();
             return browser.saveForm.nameField;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        browser.showLibraryView();
        a().getRootView().grabKeyboardFocus();
        ASSERT_TRUE (waitUntil ([&] { return a().getRootView().hasKeyboardFocus (false); }));
        pointer.giveFocusTo (handle (b()));
        ASSERT_TRUE (
            waitUntil ([&] { return pointer.focusedWindow() == handle (b()) && !a().hasKeyboardFocus (true); }));

        auto& field = c.hand();
        field.setText ({}, false);
        expectTheKeyboardIn (field, "the field handed the keyboard");
        pointer.typeLetters ("ab");
        EXPECT_TRUE (waitUntil ([&] { return field.getText() == "ab"; }))
            << "the field handed the keyboard has \"" << field.getText() << "\"";
    }
}
} // namespace
