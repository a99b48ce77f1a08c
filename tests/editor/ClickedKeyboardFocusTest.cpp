// The keyboard after a click that brings the window system's focus back into the editor's window:
// openbox moves the focus to the host's window and back on every press, any window manager when the
// musician comes back from another window. Here another program's window takes the focus, then the
// server's own pointer clicks a field and its own keys type, so the window events come in the
// server's order. The typed letters must land in what was clicked (or where its click hands the
// keyboard: SAVE to the save form's name, a tag adder's + to its field), and the focus given to
// another window stays there. The rename question takes the typed letters in its field however it
// opened. In a host's window, under a window manager that focuses the host's window on every press
// and a host that then puts the focus on a window of its own, sometimes after the editor took it for
// the press: the typed letters land in the field clicked after every press, the rename question
// takes its name and Escape, and a click on the host's own part of its window leaves the keys to the
// host. Needs a display; without one these skip, and CTest runs them again under a virtual X
// server. Compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS (tests/CMakeLists.txt): the framework's
// X11 declarations. The test framework comes before the X11 headers, whose macros (None, Bool)
// would meet its names.
#include <gtest/gtest.h>

#include "EditorShellRig.h"

#include "browser/CollectionRenameByPointer.h"
#include "browser/VORDA_PatchBrowser.h"
#include "support/ComponentSearch.h"
#include "support/HandledWindowEvents.h"
#include "support/ScreenPointer.h"
#include "support/ScriptedWindowManager.h"
#include "support/ShownPopupMenu.h"
#include "support/StandInHostWindow.h"
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"
#include "support/WindowEvents.h"
#include "widgets/PresetChooser.h"

#include <functional>
#include <memory>

namespace
{
using vorda::test::EditorShellRig;
using vorda::test::handleEveryWindowEvent;
using vorda::test::loopMessagesUntil;
using vorda::test::ScreenPointer;

class KeyboardFocusOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr || !pointer.isUsable())
            GTEST_SKIP() << "no display";
        vorda::test::ignoreXErrors();
        // In the screen's lower right corner, clear of the editor's window, which opens at its top left.
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        otherWindow = pointer.openWindow (
            screen.withTrimmedLeft (screen.getWidth() - 100).withTrimmedTop (screen.getHeight() - 60));
    }

    // The focus goes to the other window and comes back with a click on `target`; the letters are
    // typed once the click has brought it back; then the focus goes to the other window again, which
    // the window sees after the letters.
    // The focus already in the window, the window takes the keys.
    void comeBackWithAClickAndType (juce::Component& window, juce::Component& target, const char* letters)
    {
        const auto point = target.getScreenBounds().getCentre();
        auto* hit = juce::Desktop::getInstance().findComponentAt (point);
        ASSERT_TRUE (hit == &target || target.isParentOf (hit)) << "the target is in sight";
        ASSERT_TRUE (handleEveryWindowEvent());
        pointer.giveFocusTo (otherWindow);
        ASSERT_TRUE (handleEveryWindowEvent());
        ASSERT_FALSE (window.hasKeyboardFocus (true)) << "the window never heard that the focus went";

        pointer.clickAt (point);
        ASSERT_TRUE (handleEveryWindowEvent());
        ASSERT_TRUE (window.getPeer()->isFocused()) << "the click did not bring the focus back";
        pointer.typeLetters (letters);
        pointer.giveFocusTo (otherWindow);
        ASSERT_TRUE (handleEveryWindowEvent());
        ASSERT_TRUE (vorda::test::deliverPostedMessages());
        EXPECT_EQ (pointer.focusedWindow(), otherWindow) << "the focus given to another window was taken back";
    }

    // The rig first: it starts the framework, which opens the display.
    EditorShellRig rig{{}, std::nullopt};
    ScreenPointer pointer;
    unsigned long otherWindow = 0;
};

struct ComeBackCase
{
    const char* what;
    // Typed into before the focus goes (none: the root view holds the keyboard since the window showed).
    std::function<TextBar*(QVJuce_UPB_Saving&)> usedBefore;
    std::function<juce::Component&(QVJuce_UPB_Saving&)> clicked;
    // Where the click hands the keyboard on, when it does: the tag adder's + adds the tag typed in
    // its field (set here) and gives the keyboard back to that field as the button comes up.
    std::function<TextBar*(QVJuce_UPB_Saving&)> handedTo = [] (QVJuce_UPB_Saving&) { return nullptr; };
};

// In order, in one window: the first case meets the keyboard where the window's first showing put it.
TEST_F (KeyboardFocusOnScreen, WhatIsClickedToComeBackFromAnotherWindowTakesTheTypedKeys)
{
    auto& editor = rig.open();
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    editor.setVisible (true);
    ASSERT_TRUE (loopMessagesUntil ([&] { return editor.getRootView().hasKeyboardFocus (false); }));
    auto& browser = editor.getRootView().patchBrowser;
    browser.setVisible (true);
    browser.showSaveView();
    ASSERT_TRUE (vorda::test::deliverPostedMessages());
    auto& form = browser.saveForm;

    const ComeBackCase cases[] = {
        {"the save form's name, the root view holding the keyboard", [] (QVJuce_UPB_Saving&) { return nullptr; },
         [] (QVJuce_UPB_Saving& f) -> juce::Component& { return f.nameField; }},
        {"the author, a tag field used before", [] (QVJuce_UPB_Saving& f) { return &f.categoryAdder.field; },
         [] (QVJuce_UPB_Saving& f) -> juce::Component& { return f.authorField; }},
        {"a list, the name used before", [] (QVJuce_UPB_Saving& f) { return &f.nameField; },
         [] (QVJuce_UPB_Saving& f) -> juce::Component& { return f.categoryList; }},
        {"the + of a tag adder, a list held before", [] (QVJuce_UPB_Saving&) { return nullptr; },
         [] (QVJuce_UPB_Saving& f) -> juce::Component& { return f.typesAdder.addButton; },
         [] (QVJuce_UPB_Saving& f)
         {
             f.typesAdder.field.setText ("Wide", false);
             return &f.typesAdder.field;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (auto* field : {&form.nameField, &form.authorField, &form.categoryAdder.field})
            field->setText ({}, juce::dontSendNotification);
        auto* before = c.usedBefore (form);
        if (before != nullptr)
        {
            comeBackWithAClickAndType (editor, *before, "x");
            ASSERT_EQ (before->getText().toStdString(), "x");
        }

        auto& clicked = c.clicked (form);
        auto* handedTo = c.handedTo (form);
        comeBackWithAClickAndType (editor, clicked, "bell");
        auto& holder = handedTo != nullptr ? *handedTo : clicked;
        EXPECT_EQ (editor.getPeer()->getLastFocusedSubcomponent(), &holder) << "held the keyboard when the focus went";
        if (auto* field = dynamic_cast<TextBar*> (&holder))
        {
            EXPECT_EQ (field->getText().toStdString(), "bell");
        }
        if (before != nullptr)
        {
            EXPECT_EQ (before->getText().toStdString(), "x") << "the field used before took the keys";
        }
    }
    editor.removeFromDesktop();
    rig.close();
}

// SAVE on the strip opens the save form with the keyboard in its name, also when its click brings the
// window system's focus back from another window.
TEST_F (KeyboardFocusOnScreen, SaveOpensTheFormWithTheTypedKeysInTheName)
{
    auto& editor = rig.open();
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    editor.setVisible (true);
    ASSERT_TRUE (loopMessagesUntil ([&] { return editor.getRootView().hasKeyboardFocus (false); }));
    auto& browser = editor.getRootView().patchBrowser;
    ASSERT_FALSE (browser.isVisible());

    comeBackWithAClickAndType (editor, editor.getRootView().keyPatchView.saveButton, "bell");
    ASSERT_TRUE (browser.saveForm.isShowing()) << "SAVE did not open the save form";
    EXPECT_EQ (browser.saveForm.nameField.getText().toStdString(), "bell");
    EXPECT_EQ (editor.getPeer()->getLastFocusedSubcomponent(), &browser.saveForm.nameField)
        << "held the keyboard when the focus went";
    editor.removeFromDesktop();
    rig.close();
}

// The collection's rename question, its menu item clicked or chosen with the keys, or shown while
// another window has the window system's focus: the typed name lands in its field and Return answers
// it, whatever the window system's focus did as it showed; the window hears none of the letters. The
// editor's window as a host shows it.
TEST_F (KeyboardFocusOnScreen, TheRenameQuestionTakesTheTypedNameAndReturnHoweverItOpened)
{
    auto& editor = rig.open();
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    editor.setVisible (true);
    ASSERT_TRUE (loopMessagesUntil ([&] { return editor.getRootView().hasKeyboardFocus (false); }));
    auto& browser = editor.getRootView().patchBrowser;
    browser.setVisible (true);
    browser.showLibraryView();
    ASSERT_TRUE (vorda::test::deliverPostedMessages());

    using Opening = vorda::test::QuestionOpening;
    const std::pair<Opening, const char*> openings[] = {
        {Opening::menuItemClicked, "\"Rename\" clicked"},
        {Opening::menuItemChosenWithKeys, "\"Rename\" chosen with Up and Return"},
        {Opening::whileAnotherWindowHasTheFocus, "shown while another window has the focus"},
    };
    for (const auto& [opening, what] : openings)
    {
        SCOPED_TRACE (what);
        const auto heard =
            vorda::test::renameCollectionByPointer (editor, browser, pointer, opening, "zzq", otherWindow);
        EXPECT_TRUE (heard.fieldHeldTheKeyboard) << "no caret in the question's field";
        EXPECT_TRUE (heard.questionAnswered) << "Return did not answer the question";
        EXPECT_EQ (heard.newName.toStdString(), "zzq");
        EXPECT_EQ (heard.oldName.toStdString(), "Motion");
        EXPECT_EQ (heard.keysPastTheQuestion, 0) << "keys went past the question";
    }
    editor.removeFromDesktop();
    rig.close();
}

// The standalone program's window holds the editor, and the drawn file dialogue (where the desktop
// has no dialogue program) is drawn over the editor in that window, outside the editor itself.
TEST_F (KeyboardFocusOnScreen, TheDrawnFileDialoguesNameTakesTheTypedKeysInTheProgramsWindow)
{
    juce::DocumentWindow window ("Vorda", juce::Colours::black, 0);
    window.setContentNonOwned (&rig.open(), true);
    window.setVisible (true);
    ASSERT_TRUE (loopMessagesUntil ([&] { return rig.root().hasKeyboardFocus (false); }));

    // No dialogue program on the PATH: the drawn dialogue.
    vorda::test::ScopedEnvironmentVariable path ("PATH");
    path.set ("/nonexistent");
    PresetChooserRequest request;
    request.title = "Save Patch";
    request.startFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    request.owner = &rig.root();
    const auto dialogue = PresetChooserFactory::createNative()->launch (request, [] (const juce::File&) {});
    juce::TextEditor* name = nullptr;
    ASSERT_TRUE (loopMessagesUntil (
        [&]
        {
            auto* box = vorda::test::findFirstOfClass<juce::FileChooserDialogBox> (window);
            name = box != nullptr ? vorda::test::findFirstOfClass<juce::TextEditor> (*box, true) : nullptr;
            return name != nullptr && name->isShowing();
        }))
        << "the drawn dialogue never showed in the program's window";
    name->setText ({}, false);

    comeBackWithAClickAndType (window, *name, "bell");
    EXPECT_EQ (name->getText().toStdString(), "bell");
    window.clearContentComponent();
}

// How long the window system's focus may take to come back into the editor's window: a round trip
// to the server and a turn of the message loop, milliseconds even under a sanitizer on a loaded
// machine. Where it never comes back the wait ends well before the suite's time limit.
constexpr int focusComingBackMilliseconds = 20000;

// The editor in a host's window, as a VST3 host shows it, under a window manager that focuses the
// host's window on every press and asks it to take the focus (openbox's way with a window that takes
// the focus itself, as GTK's do).
class KeyboardFocusInAHostOnScreen : public ::testing::Test
{
protected:
    static constexpr int stripHeight = 40;

    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr || !pointer.isUsable())
            GTEST_SKIP() << "no display";
        vorda::test::ignoreXErrors();
        ASSERT_TRUE (manager.isRunning()) << "another window manager runs on the display";
        auto& editor = rig.open (juce::AudioProcessor::wrapperType_VST3);
        // At the screen's corner, where the framework places the window inside it on the screen.
        host = std::make_unique<vorda::test::StandInHostWindow> (
            juce::Rectangle<int> (0, 0, editor.getWidth(), editor.getHeight() + stripHeight), stripHeight);
        ASSERT_TRUE (host->isOpen());
        ASSERT_TRUE (loopMessagesUntil ([&] { return manager.hasShown (host->window()); }));
        editor.setTopLeftPosition (0, stripHeight);
        editor.addToDesktop (0, reinterpret_cast<void*> (host->window()));
        editor.setVisible (true);
        ASSERT_TRUE (loopMessagesUntil ([&] { return editor.getRootView().hasKeyboardFocus (false); }));
        auto& browser = editor.getRootView().patchBrowser;
        browser.setVisible (true);
        browser.showLibraryView();
        ASSERT_TRUE (vorda::test::deliverPostedMessages());
        ASSERT_TRUE (handleEveryWindowEvent());
    }

    void TearDown() override
    {
        if (rig.editor != nullptr)
        {
            rig.editor->removeFromDesktop();
            rig.close();
        }
        host.reset();
    }

    VordaAudioProcessorEditor& editor() { return *rig.editor; }
    QVJuce_UPB_PatchLibrary& library() { return editor().getRootView().patchBrowser.library; }
    TextBar& search() { return library().patchHeader.searchBar; }
    unsigned long editorWindow() { return reinterpret_cast<unsigned long> (editor().getPeer()->getNativeHandle()); }
    bool editorHasTheFocus() { return pointer.focusedWindow() == editorWindow(); }

    // The rig first: it starts the framework, which opens the display; then the manager, before any
    // window shows.
    EditorShellRig rig{vorda::test::addLibraryPatches ({"Bell One", "Bell Two"}),
                       juce::Rectangle<int> (0, 0, 950, 1000)};
    vorda::test::ScriptedWindowManager manager{[]
                                               {
                                                   vorda::test::ScriptedWindowManager::Rules rules;
                                                   rules.givesTheFocusOnPress = true;
                                                   rules.asksTheWindowToTakeTheFocus = true;
                                                   return rules;
                                               }()};
    ScreenPointer pointer;
    std::unique_ptr<vorda::test::StandInHostWindow> host;
};

// Press after press, into the search field or onto the host's strip above the editor, the host
// answering at once, after the editor took the focus for the press, or not at all: letters typed
// after a press into the field land there, and after a press on the strip they reach the host, also
// when the press into the field before it left the editor's window holding the focus.
TEST_F (KeyboardFocusInAHostOnScreen, EachPressIntoAFieldKeepsTheTypedLettersAndThoseOnTheHostGoToTheHost)
{
    enum class Answer
    {
        atOnce,
        late,
        never
    };
    struct Press
    {
        const char* what;
        bool intoTheField;
        Answer answer;
    };
    const Press presses[] = {
        {"into the field, the host answering late", true, Answer::late},
        {"into the field, the host answering at once", true, Answer::atOnce},
        {"into the field, the host not answering", true, Answer::never},
        {"onto the host's strip, the host answering at once", false, Answer::atOnce},
        {"into the field again, the host answering late", true, Answer::late},
        {"onto the host's strip, the host answering late", false, Answer::late},
    };
    constexpr int rounds = 10;
    for (int round = 0; round < rounds; ++round)
    {
        for (const auto& press : presses)
        {
            SCOPED_TRACE (std::string (press.what) + ", round " + std::to_string (round + 1));
            search().setText ({}, false);
            host->answerAtOnce (press.answer == Answer::atOnce);
            const auto requests = host->requestsHeard();
            const auto keys = host->keysReachingItsFocusWindow();
            const auto place = press.intoTheField ? search().getScreenBounds().getCentre()
                                                  : juce::Point<int> (editor().getWidth() / 2, stripHeight / 2);
            pointer.clickAt (place);
            if (press.intoTheField)
            {
                // The host asked, and the editor's window holding the focus with the field the keyboard.
                ASSERT_TRUE (loopMessagesUntil (
                    [&] {
                        return host->requestsHeard() > requests && editorHasTheFocus() &&
                               search().hasKeyboardFocus (false);
                    }))
                    << "the press gave the field no keyboard";
                if (press.answer == Answer::never)
                    host->forgetHeldRequests();
                host->answerHeldRequests();
                ASSERT_TRUE (loopMessagesUntil ([&]
                                                { return editorHasTheFocus() && search().hasKeyboardFocus (false); },
                                                focusComingBackMilliseconds))
                    << "the focus stayed with the host's window";
            }
            else
            {
                ASSERT_TRUE (loopMessagesUntil (
                    [&] { return host->requestsHeard() > requests && !editor().hasKeyboardFocus (true); }))
                    << "the editor never heard the focus go";
                host->answerHeldRequests();
                ASSERT_EQ (pointer.focusedWindow(), host->focusWindow());
            }

            pointer.typeLetters ("ab");
            ASSERT_TRUE (loopMessagesUntil (
                [&] { return search().getText().length() >= 2 || host->keysReachingItsFocusWindow() >= keys + 2; }))
                << "the letters went nowhere";
            EXPECT_EQ (search().getText().toStdString(), press.intoTheField ? "ab" : "");
            EXPECT_EQ (host->keysReachingItsFocusWindow() - keys, press.intoTheField ? 0 : 2);
            if (!press.intoTheField)
            {
                ASSERT_TRUE (handleEveryWindowEvent());
                EXPECT_EQ (pointer.focusedWindow(), host->focusWindow()) << "the editor took the host's focus";
            }
        }
    }
}

// The collection's rename question, its menu item clicked or chosen with the keys, while the host
// answers the presses after the editor took the focus for them: the typed name lands in its field
// and Escape closes it unanswered.
TEST_F (KeyboardFocusInAHostOnScreen, ARenameQuestionOpenedFromAMenuTakesItsNameAndEscape)
{
    host->answerAtOnce (false);
    auto& list = library().collectionList;
    auto& alerts = editor().getRootView().patchBrowser.alertManager;
    const auto question = [&alerts]() -> QVJuce_UPB_Alert*
    {
        if (alerts.getAlerts().empty())
            return nullptr;
        auto* shown = alerts.getAlerts().back().get();
        return shown->isShowing() && shown->getTextEntry() != nullptr && !shown->isDismissed() ? shown : nullptr;
    };
    for (const bool clicked : {true, false})
    {
        SCOPED_TRACE (clicked ? "\"Rename\" clicked" : "\"Rename\" chosen with Up and Return");
        list.setRows ({"Motion"});
        list.flushPendingUpdate();
        bool renamed = false;
        list.onRename = [&renamed] (const juce::Identifier&, const juce::Identifier&) { renamed = true; };
        int row = -1;
        for (int r = 0; r < list.getNumRows(); ++r)
            if (list.getRowTree().getChild (r).getType().toString() == "Motion")
                row = r;
        ASSERT_GE (row, 0) << "the collection list shows no row \"Motion\"";
        ASSERT_TRUE (handleEveryWindowEvent());
        const auto requests = host->requestsHeard();
        const auto keys = host->keysReachingItsFocusWindow();

        pointer.rightClickAt (list.localAreaToGlobal (list.getRowPosition (row, true)).getCentre());
        ASSERT_TRUE (loopMessagesUntil ([] { return vorda::test::shownPopupMenuItems().size() == 2; }))
            << "the collection's menu did not show its two items";
        if (clicked)
        {
            // The menu lets no release choose an item in its first 250 ms (the release of the click
            // that opened it), as no hand can.
            const auto menuShown = juce::Time::getMillisecondCounter();
            loopMessagesUntil ([menuShown] { return juce::Time::getMillisecondCounter() > menuShown + 400; });
            pointer.clickAt (vorda::test::shownPopupMenuItems()[1].getCentre());
        }
        else
        {
            pointer.pressKey (ScreenPointer::upKey);
            pointer.pressKey (ScreenPointer::returnKey);
        }
        ASSERT_TRUE (loopMessagesUntil (
            [&]
            {
                return host->requestsHeard() == requests + (clicked ? 2 : 1) && question() != nullptr &&
                       question()->getTextEntry()->hasKeyboardFocus (false) && editorHasTheFocus();
            }))
            << "the question did not show with the keyboard in its field";
        auto* field = question()->getTextEntry();
        juce::Component::SafePointer<QVJuce_UPB_Alert> asked (question());

        host->answerHeldRequests();
        ASSERT_TRUE (loopMessagesUntil ([&] { return editorHasTheFocus() && field->hasKeyboardFocus (false); },
                                        focusComingBackMilliseconds))
            << "the focus stayed with the host's window";
        pointer.typeLetters ("zzq");
        ASSERT_TRUE (
            loopMessagesUntil ([&] { return field->getText() == "zzq" || host->keysReachingItsFocusWindow() > keys; }))
            << "the letters went nowhere";
        EXPECT_EQ (field->getText().toStdString(), "zzq");
        pointer.pressKey (ScreenPointer::escapeKey);
        ASSERT_TRUE (loopMessagesUntil (
            [&] { return asked == nullptr || asked->isDismissed() || host->keysReachingItsFocusWindow() > keys; }))
            << "Escape went nowhere";
        EXPECT_TRUE (asked == nullptr || asked->isDismissed()) << "Escape did not close the question";
        EXPECT_EQ (host->keysReachingItsFocusWindow(), keys) << "keys went to the host's window";
        EXPECT_FALSE (renamed);
        if (asked != nullptr && !asked->isDismissed())
            asked->cancel();
        ASSERT_TRUE (vorda::test::deliverPostedMessages());
    }
}
} // namespace
