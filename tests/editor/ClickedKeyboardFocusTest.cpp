// The keyboard after a click that brings the window system's focus back into the editor's window:
// openbox moves the focus to the host's window and back on every press, any window manager when the
// musician comes back from another window. Here another program's window takes the focus, then the
// server's own pointer clicks a field and its own keys type, so the window events come in the
// server's order. The typed letters must land in what was clicked (or where its click hands the
// keyboard: SAVE to the save form's name, a tag adder's + to its field), and the focus given to
// another window stays there. The rename question takes the typed letters in its field however it
// opened. Needs a display; without one these skip, and CTest runs them again under a virtual X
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
#include "support/TemporaryXdgFolders.h"
#include "support/WaitLimits.h"
#include "support/WindowEvents.h"
#include "widgets/PresetChooser.h"

#include <functional>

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
} // namespace
