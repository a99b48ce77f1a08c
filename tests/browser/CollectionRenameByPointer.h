// The collection rename as a musician reaches it with the window system's own pointer and keys (the
// server's XTEST extension): a right-click on the collection row "Motion" opens its menu, and
// "Rename" is clicked there or chosen with Up and Return; or the question shows while another
// window has the window system's focus, which it takes back. Once the question shows and the window
// events it set off have been handled, letters are typed and Return pressed. Needs the framework's
// X11 declarations (support/HandledWindowEvents.h). Message thread (the test's thread).
#pragma once

#include "browser/VORDA_PatchBrowser.h"
#include "support/HandledWindowEvents.h"
#include "support/ScreenPointer.h"
#include "support/ShownPopupMenu.h"
#include "support/WaitLimits.h"
#include "support/WindowEvents.h"

#include <functional>

namespace vorda::test
{
// What the rename reached: the names the list was asked to rename with, the question's field as the
// letters were about to be typed, and the typed keys that went past the question to the window.
struct CollectionRenameHeard
{
    juce::String newName, oldName;
    bool fieldHeldTheKeyboard = false;
    bool questionAnswered = false;
    int keysPastTheQuestion = 0;
};

class KeysReachingTheWindow : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        ++count;
        return false;
    }
    int count = 0;
};

enum class QuestionOpening
{
    menuItemClicked,
    menuItemChosenWithKeys,
    // Another program's window (`elsewhere`) has the window system's focus as the question shows.
    whileAnotherWindowHasTheFocus
};

// `settle` runs once the question shows, before the letters: the window manager's part.
inline CollectionRenameHeard renameCollectionByPointer (juce::Component& window, VORDA_PatchBrowser& browser,
                                                        ScreenPointer& pointer, QuestionOpening opening,
                                                        const char* letters, unsigned long elsewhere = 0,
                                                        const std::function<void()>& settle = {})
{
    CollectionRenameHeard heard;
    auto& list = browser.library.collectionList;
    list.setRows ({"Motion"});
    list.flushPendingUpdate();
    list.onRename = [&heard] (const juce::Identifier& newName, const juce::Identifier& oldName)
    {
        heard.newName = newName.toString();
        heard.oldName = oldName.toString();
    };
    int row = -1;
    for (int r = 0; r < list.getNumRows(); ++r)
        if (list.getRowTree().getChild (r).getType().toString() == "Motion")
            row = r;
    if (row < 0 || !list.isShowing())
    {
        ADD_FAILURE() << "the collection list shows no row \"Motion\"";
        return heard;
    }

    KeysReachingTheWindow pastTheQuestion;
    window.addKeyListener (&pastTheQuestion);
    const auto finish = [&]
    {
        window.removeKeyListener (&pastTheQuestion);
        heard.keysPastTheQuestion = pastTheQuestion.count;
        return heard;
    };

    EXPECT_TRUE (handleEveryWindowEvent());
    if (opening == QuestionOpening::whileAnotherWindowHasTheFocus)
    {
        // The row chosen and holding the keyboard, as a click leaves it, before the focus goes.
        list.selectRowAndMark (row, true);
        list.grabKeyboardFocus();
        EXPECT_TRUE (handleEveryWindowEvent());
        pointer.giveFocusTo (elsewhere);
        EXPECT_TRUE (handleEveryWindowEvent());
        EXPECT_FALSE (window.hasKeyboardFocus (true)) << "the window never heard that the focus went";
        list.showRenameDialog();
    }
    else
    {
        pointer.rightClickAt (list.localAreaToGlobal (list.getRowPosition (row, true)).getCentre());
        if (!loopMessagesUntil ([] { return shownPopupMenuItems().size() == 2; }))
        {
            ADD_FAILURE() << "the collection's menu did not show its two items";
            return finish();
        }
        // A menu in a window of its own takes the window system's focus for the click on its item,
        // and the window manager gives it back to a window of its choice: in a host, the host's.
        EXPECT_NE (findShownPopupMenu (window), nullptr) << "the menu opened in a window of its own";
        // The menu lets no release choose an item in its first 250 ms (the release of the click that
        // opened it), as no hand can.
        const auto menuShown = juce::Time::getMillisecondCounter();
        loopMessagesUntil ([menuShown] { return juce::Time::getMillisecondCounter() > menuShown + 400; });
        EXPECT_TRUE (handleEveryWindowEvent());
        if (opening == QuestionOpening::menuItemClicked)
        {
            pointer.clickAt (shownPopupMenuItems()[1].getCentre());
        }
        else
        {
            pointer.pressKey (ScreenPointer::upKey);
            pointer.pressKey (ScreenPointer::returnKey);
        }
    }

    auto& alerts = browser.alertManager;
    const auto question = [&alerts]() -> QVJuce_UPB_Alert*
    {
        if (alerts.getAlerts().empty())
            return nullptr;
        auto* shown = alerts.getAlerts().back().get();
        return shown->isShowing() && shown->getTextEntry() != nullptr ? shown : nullptr;
    };
    if (!loopMessagesUntil ([&] { return question() != nullptr && shownPopupMenuItems().isEmpty(); }))
    {
        ADD_FAILURE() << "the rename question did not show, or the menu stayed";
        return finish();
    }
    // What the menu's going set off: the window system's focus coming back, posted messages.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_TRUE (handleEveryWindowEvent());
        EXPECT_TRUE (deliverPostedMessages());
    }
    if (settle)
        settle();
    EXPECT_TRUE (handleEveryWindowEvent());
    EXPECT_TRUE (deliverPostedMessages());
    if (auto* shown = question())
        heard.fieldHeldTheKeyboard = shown->getTextEntry()->hasKeyboardFocus (false);

    juce::Component::SafePointer<QVJuce_UPB_Alert> asked (question());
    pointer.typeLetters (letters);
    pointer.pressKey (ScreenPointer::returnKey);
    EXPECT_TRUE (handleEveryWindowEvent());
    EXPECT_TRUE (deliverPostedMessages());
    heard.questionAnswered = asked == nullptr || asked->isDismissed();
    if (!heard.questionAnswered)
        asked->cancel();
    EXPECT_TRUE (deliverPostedMessages());
    return finish();
}
} // namespace vorda::test
