/*
 * Tests the alerts and the AlertManager that creates, lays out and removes them for an owning
 * component. An alert is made hidden, turns visible and modal when the message loop next runs,
 * reports the index of the clicked button, and is then marked dismissed and deleted on a later
 * loop. Many tests therefore step the message loop by hand between showing, clicking and checking.
 * The others check geometry: buttons, text entry, progress bar and message area inside the box,
 * and how these follow the font scale, the owner's scale and changes of the window around it.
 */
#include "widgets/QVJuce_UPB_Alert.h"

#include "support/WindowEvents.h"
#include "widgets/AlertReading.h"
#include "widgets/QVJuce_VORDA_AlertLF.h"
#include "widgets/QVJuce_VORDA_DefaultLookAndFeel.h"
#include "widgets/TextBar.h"
#include "widgets/UPB_StyleSheet.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace
{
using vorda::test::runMessageLoop;

// An owner as the browser is one: it lays its alerts over itself.
class Owner : public juce::Component
{
public:
    Owner() { setSize (1000, 600); }
    // Takes the alerts down while the owner is still a whole component.
    ~Owner() override { manager.clear(); }
    // The constructor's setSize already leads here, which works because the manager member has
    // been made by then.
    void resized() override { manager.layoutAlerts(); }

    AlertManager manager{this};
};

// Gives each test an owner of 1000 by 600, the looks the alerts draw with, and a list of the
// answers received through show.
class AlertTest : public ::testing::Test
{
protected:
    // The editor's default look names the faces the alerts ask for.
    AlertTest() { juce::LookAndFeel::setDefaultLookAndFeel (&defaultLook); }
    ~AlertTest() override
    {
        // The alerts go first, while their look still exists. The font scale and the default look
        // are global and would carry over into the next test, and the default look must be unset
        // before the member it points to is destroyed.
        owner.manager.clear();
        browserFontScale = 1.0f;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The root view's way: its look passed with every alert.
    QVJuce_UPB_Alert& show (const juce::String& text1, const juce::String& text2 = {}, const juce::String& text3 = {})
    {
        // The answer callback records the button's index. The returned reference holds until the
        // manager removes the alert, which can happen on the first message loop after it is
        // dismissed.
        owner.manager.showAlert ([this] (int index) { answers.push_back (index); }, "TITLE", "Message.", &look, text1,
                                 text2, text3);
        return *owner.manager.getAlerts().back();
    }

    // A click as the framework delivers it: the button's click callback.
    static void click (juce::Button& button) { button.onClick(); }

    // Takes a part of the box given as fractions, cutting each product down to whole pixels. For
    // the box 250, 150, 500, 300 and the fractions 0.4375, 0.7875, 0.125, 0.125 the products are
    // 218.75, 236.25, 62.5 and 37.5, which gives 468, 386, 62, 37.
    static juce::Rectangle<int> fraction (juce::Rectangle<int> box, float fx, float fy, float fw, float fh)
    {
        const auto w = static_cast<float> (box.getWidth()), h = static_cast<float> (box.getHeight());
        return {box.getX() + static_cast<int> (w * fx), box.getY() + static_cast<int> (h * fy),
                static_cast<int> (w * fw), static_cast<int> (h * fh)};
    }

    juce::ScopedJuceInitialiser_GUI framework;
    QVJuce_VORDA_DefaultLookAndFeel defaultLook;
    QVJuce_VORDA_AlertLF look;
    // Comes after both looks so that it is destroyed before them.
    Owner owner;
    std::vector<int> answers;
};

TEST_F (AlertTest, ButtonsAreNamedAndPlacedForOneTwoAndThreeAnswers)
{
    // Half the owner's width and height, centred: 500 by 300 leaves 250 at each side and 150 above
    // and below.
    const juce::Rectangle<int> box (250, 150, 500, 300);

    auto& one = show ("OK");
    EXPECT_EQ (one.getBoxBounds(), box);
    EXPECT_EQ (one.getButton (0).getName(), "b1");
    EXPECT_EQ (one.getButton (0).getBounds(), fraction (box, 0.4375f, 0.7875f, 0.125f, 0.125f));
    EXPECT_EQ (one.getButton (1).getParentComponent(), nullptr) << "an empty text gives no button";

    auto& two = show ("Yes", "Cancel");
    for (int index : {0, 1})
    {
        auto& button = two.getButton (index);
        // With two answers the slots begin at 418 and 518. A button keeps its slot's position and
        // height but takes its width from its text.
        const auto slot = fraction (box, index == 0 ? 0.3375f : 0.5375f, 0.7875f, 0.125f, 0.125f);
        EXPECT_EQ (button.getName(), index == 0 ? "b1" : "b2");
        EXPECT_EQ (button.getPosition(), slot.getPosition());
        EXPECT_EQ (button.getHeight(), slot.getHeight());
        EXPECT_EQ (button.getWidth(), look.getTextButtonWidthToFitText (button, button.getHeight()));
    }

    auto& three = show ("A", "B", "C");
    for (int index : {0, 1, 2})
    {
        EXPECT_EQ (three.getButton (index).getName(), "b" + juce::String (index + 1));
        // Three short answers keep the slot width and step by a fifth of the box, which puts them
        // at 368, 468 and 568.
        EXPECT_EQ (three.getButton (index).getBounds(),
                   fraction (box, 0.2375f + 0.2f * static_cast<float> (index), 0.7875f, 0.125f, 0.125f));
    }

    auto& thirdOnly = show ({}, {}, "Odd");
    EXPECT_TRUE (thirdOnly.getButton (2).getBounds().isEmpty()) << "a third answer without a second is not placed";
}

TEST_F (AlertTest, LongAnswersGetButtonsWideEnoughApartAndInsideTheBox)
{
    for (const auto& texts : {juce::StringArray{"Overwrite", "Rename", "Cancel"},
                              juce::StringArray{"Overwrite all the patches", "Rename the new ones", "Cancel"}})
    {
        auto& alert = show (texts[0], texts[1], texts[2]);
        const auto box = alert.getBoxBounds();
        // Tells the two sets apart by the first text: "Overwrite" has 9 characters, the longer one
        // 25. In the longer set the buttons may be narrower than their text asks for, but must
        // still lie inside the box, apart and centred.
        const bool roomForAll = texts[0].length() < 10;

        for (int index : {0, 1, 2})
        {
            auto& button = alert.getButton (index);
            EXPECT_TRUE (box.contains (button.getBounds()))
                << button.getBounds().toString() << " in " << box.toString();
            if (roomForAll)
            {
                EXPECT_GE (button.getWidth(), look.getTextButtonWidthToFitText (button, button.getHeight()));
            }
            if (index > 0)
            {
                EXPECT_LT (alert.getButton (index - 1).getRight(), button.getX());
            }
        }
        EXPECT_NEAR (alert.getButton (0).getX() - box.getX(), box.getRight() - alert.getButton (2).getRight(), 2)
            << "the row is centred";
    }
}

TEST_F (AlertTest, EachButtonAnswersWithItsIndex)
{
    for (int index : {0, 1, 2})
    {
        // The dismissed alerts stay in the manager during this loop, since no message loop runs,
        // so each round works on a newly added one.
        auto& alert = show ("Save", "Discard", "Cancel");
        click (alert.getButton (index));
        EXPECT_TRUE (alert.isDismissed());
    }
    EXPECT_EQ (answers, (std::vector<int>{0, 1, 2}));

    juce::TextButton stranger ("x");
    // A button that is not one of an alert's own gives -1, which cannot be mistaken for an index.
    EXPECT_EQ (QVJuce_UPB_Alert::buttonIndex (stranger), -1);
}

TEST_F (AlertTest, AnAlertTurnsModalOnTheNextLoopAndLeavesTheModalStateWhenAnswered)
{
    auto& alert = show ("OK");
    // Showing only queues the alert; it becomes visible and modal when the message loop runs.
    EXPECT_FALSE (alert.isVisible());
    runMessageLoop();
    EXPECT_TRUE (alert.isVisible());
    EXPECT_TRUE (alert.isCurrentlyModal (false));

    click (alert.getButton (0));
    EXPECT_FALSE (alert.isCurrentlyModal (false));
}

TEST_F (AlertTest, AHiddenOwnerIsShownWhileTheAlertIsUpAndHiddenAfterTheAnswer)
{
    owner.setVisible (false);
    auto& alert = show ("OK");
    // The owner is shown at once, before the alert itself appears, since a child of a hidden
    // component cannot be seen.
    EXPECT_TRUE (owner.isVisible());
    runMessageLoop();

    click (alert.getButton (0));
    EXPECT_FALSE (owner.isVisible());

    // Whether to hide the owner afterwards depends on how it was when the alert was shown, so an
    // owner that was visible is left alone.
    owner.setVisible (true);
    click (show ("OK").getButton (0));
    EXPECT_TRUE (owner.isVisible()) << "a visible owner stays visible";
}

TEST_F (AlertTest, AnAnsweredAlertIsRemovedOnlyAfterItsClickHasBeenHandled)
{
    auto& alert = show ("OK");
    // A SafePointer turns null when its component is deleted, so the deletion can be checked
    // without touching the dead alert.
    juce::Component::SafePointer<QVJuce_UPB_Alert> watch (&alert);
    bool presentDuringCallback = false;
    alert.onButtonClicked = [&] (int) { presentDuringCallback = owner.manager.getAlerts().size() == 1; };

    click (alert.getButton (0));
    EXPECT_TRUE (presentDuringCallback);
    // The click handler belongs to a button inside the alert. Deleting the alert there would
    // destroy the button while its own callback is still running, so the removal waits for the
    // message loop.
    EXPECT_NE (watch, nullptr) << "still there when the click handler returns";

    runMessageLoop();
    EXPECT_EQ (watch, nullptr);
    EXPECT_TRUE (owner.manager.getAlerts().empty());
}

TEST_F (AlertTest, StackedAnsweredAlertsAreRemovedOldestFirst)
{
    auto& first = show ("OK");
    auto& second = show ("OK");
    juce::Component::SafePointer<QVJuce_UPB_Alert> older (&first), newer (&second);
    // Answered newest first on purpose, to show that the removal order follows age and not the
    // order of the answers.
    click (second.getButton (0));
    click (first.getButton (0));

    // Each call removes one dismissed alert and returns true; false means that none was left.
    EXPECT_TRUE (owner.manager.removeDismissed());
    EXPECT_EQ (older, nullptr);
    EXPECT_NE (newer, nullptr);
    EXPECT_TRUE (owner.manager.removeDismissed());
    EXPECT_EQ (newer, nullptr);
    EXPECT_FALSE (owner.manager.removeDismissed());
}

TEST_F (AlertTest, ClearingTheManagerFromAnAnswerOrWhileModalBreaksNothing)
{
    // The editor closes in answer to its own alert.
    auto& alert = show ("Close");
    // Clears the manager from inside the alert's own callback, the hardest moment for it.
    // Afterwards the manager has no alerts and no owner.
    alert.onButtonClicked = [this] (int) { owner.manager.clear(); };
    runMessageLoop();
    click (alert.getButton (0));
    EXPECT_TRUE (owner.manager.getAlerts().empty());
    EXPECT_EQ (owner.manager.getOwner(), nullptr);
    // Lets anything still queued for the cleared alert run, which must not reach the deleted
    // component.
    runMessageLoop();

    // The editor closes while an alert is up.
    Owner another;
    another.manager.showAlert ([] (int) {}, "T", "M", &look, "OK");
    runMessageLoop();
    ASSERT_TRUE (another.manager.getAlerts().back()->isCurrentlyModal (false));
    // Clearing has to end the modal state too; a modal component left behind would go on blocking
    // input to the rest of the interface.
    another.manager.clear();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    runMessageLoop();
}

TEST_F (AlertTest, AnAlertClosedWithoutAnAnswerIsNeverTakenForTheFirstButton)
{
    // A question whose first answer acts ("Delete", "Overwrite", "Clear") must not act when nobody
    // answered: the program quitting (every modal state cancelled with the result 0), the alert closed
    // by its owner, the editor closing.
    show ("Delete", "Cancel");
    runMessageLoop();
    // The result 0 is also the index of the first button, so the modal result by itself cannot
    // tell a cancelled alert from an answer of "Delete".
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    runMessageLoop();

    // Closed before the loop has run, so this alert was not modal yet.
    show ("Delete", "Cancel").dismiss();

    show ("Delete", "Cancel");
    runMessageLoop();
    owner.manager.clear();
    runMessageLoop();

    EXPECT_TRUE (answers.empty());
}

TEST_F (AlertTest, AtFontScaleOnePointTwoTheBoxGrowsAroundTheCentre)
{
    // 500 by 300 times 1.2 is 600 by 360. Centred in 1000 by 600 this starts at 200, 120.
    browserFontScale = 1.2f;
    auto& alert = show ("OK");
    EXPECT_EQ (alert.getBoxBounds(), juce::Rectangle<int> (200, 120, 600, 360));
    EXPECT_TRUE (alert.getBoxBounds().contains (alert.getButton (0).getBounds()));
}

TEST_F (AlertTest, AnOwnerShownSmallGetsItsAlertsDrawnLargeEnoughToRead)
{
    struct Case
    {
        float ownerScale;
        bool grows;
    };
    // The look's message is 17.4 pixels high; at half size it would be 8.7.
    const Case cases[] = {{1.0f, false}, {0.75f, false}, {0.5f, true}, {0.3f, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ownerScale);
        owner.setTransform (juce::AffineTransform::scale (c.ownerScale));
        auto& alert = show ("OK");
        owner.manager.layoutAlerts();

        // Text height in the alert's own units times its whole scale, which takes in the owner's
        // transform and the one the manager may put on the alert.
        const float onScreen =
            alert.getSmallestTextHeight() * juce::Component::getApproximateScaleFactorForComponent (&alert);
        EXPECT_GE (onScreen, AlertManager::minimumTextHeight - 0.01f);
        // At 0.75 the message is still 13.05 pixels high and the alert needs no transform of its
        // own; at 0.5 it would be 8.7 and it gets one.
        EXPECT_EQ (!alert.getTransform().isIdentity(), c.grows);
        // It grows about the owner's centre; inside, the box keeps its place in the alert.
        const auto box = owner.getLocalArea (&alert, alert.getBoxBounds().toFloat());
        EXPECT_NEAR (box.getCentreX(), 500.0f, 1.0f);
        EXPECT_NEAR (box.getCentreY(), 300.0f, 1.0f);
        EXPECT_EQ (alert.getBoxBounds(), juce::Rectangle<int> (250, 150, 500, 300));
        alert.dismiss();
    }
}

TEST_F (AlertTest, ChildrenArePlacedInTheBoxTheLookDraws)
{
    VORDA_UPB_LF browserLook (std::make_unique<VORDA_UPB_StyleSheet>());
    owner.setLookAndFeel (&browserLook);
    // No look is passed, so the alert takes the one set on its owner. Of the two flags at the end,
    // the first asks for a progress alert and the second for one with a text entry.
    owner.manager.presentAlert ([] (int) {}, "T", "M", "OK", {}, {}, false, false);
    auto& alert = *owner.manager.getAlerts().back();

    EXPECT_EQ (alert.getBoxBounds(), juce::Rectangle<int> (250, 150, 500, 300));
    // With this look the drawn area is 70 % of the owner, 700 by 420, while getBoxBounds still
    // gives the half-size box. The children are placed by the larger one: the button lands at 456,
    // 420.
    EXPECT_EQ (alert.getLayoutBox(), juce::Rectangle<int> (150, 90, 700, 420));
    EXPECT_EQ (alert.getButton (0).getBounds(), fraction (alert.getLayoutBox(), 0.4375f, 0.7875f, 0.125f, 0.125f));
    // The look is local to this test and the owner is not, so both the alerts and the owner must
    // let go of it before it is destroyed.
    owner.manager.clear();
    owner.setLookAndFeel (nullptr);
}

TEST_F (AlertTest, ATextEntryHandsItsTextOverBeforeTheAnswer)
{
    owner.manager.presentAlert ([this] (int index) { answers.push_back (index); }, "NAME", "Name it.", "Create",
                                "Cancel", {}, false, true);
    auto& alert = *owner.manager.getAlerts().back();
    alert.addTextEntry ("Evening Pads");
    ASSERT_NE (dynamic_cast<TextBar*> (alert.getTextEntry()), nullptr);
    EXPECT_EQ (alert.getTextEntry()->getFont().getHeight(), getBrowserTextFont().getHeight());
    // In the box of 500 by 300 this comes to 368, 326 with a size of 262 by 37.
    EXPECT_EQ (alert.getTextEntry()->getBounds(), fraction (alert.getBoxBounds(), 0.2375f, 0.5875f, 0.525f, 0.125f));

    juce::String entered;
    alert.onTextEntered = [&] (const juce::String& text)
    {
        entered = text;
        EXPECT_TRUE (answers.empty()) << "the text arrives first";
    };
    // Set without a change message; the alert reads the text when a button is clicked.
    alert.getTextEntry()->setText ("Night Pads", false);
    // The second button is "Cancel", and the text is handed over all the same. The receiver has to
    // look at the index that follows before it uses the text.
    click (alert.getButton (1));
    EXPECT_EQ (entered, "Night Pads");
    EXPECT_EQ (answers, std::vector<int>{1});
}

TEST_F (AlertTest, AProgressAlertHasNoButtonsAndKeepsItsBarBelowTheMessage)
{
    owner.manager.presentAlert ([] (int) {}, "REFRESHING...", {}, {}, {}, {}, true, false);
    auto& alert = *owner.manager.getAlerts().back();
    double progress = 0.5;
    alert.setProgressBar (std::make_unique<juce::ProgressBar> (progress));

    for (int index : {0, 1, 2})
        EXPECT_EQ (alert.getButton (index).getParentComponent(), nullptr);
    ASSERT_NE (alert.getProgressBar(), nullptr);
    const auto box = alert.getBoxBounds();
    EXPECT_TRUE (box.contains (alert.getProgressBar()->getBounds()));
    // 0.65 of 300 is 195, so the bar may start no higher than y 345.
    EXPECT_GE (alert.getProgressBar()->getY(), box.getY() + static_cast<int> (0.65f * box.getHeight()))
        << "below the message area";

    alert.setMessage ("Bass One.xml");
    EXPECT_EQ (alert.getMessage(), "Bass One.xml");
}

// The largest font: the box fills the owner and can grow no further.
TEST_F (AlertTest, ALongMessageTakesAllTheRoomBetweenTitleAndButtonsAndScrollsPastIt)
{
    browserFontScale = 1.5f;
    juce::StringArray numbered;
    for (int i = 1; i <= 60; ++i)
        numbered.add ("Line " + juce::String (i));
    owner.manager.showAlert ([] (int) {}, "WARNING", numbered.joinIntoString ("\n"), &look, "OK", "Cancel");
    auto& alert = *owner.manager.getAlerts().back();

    const auto& layout = alert.getLayout();
    // The gap allowed above and below the message, 7.5 % of the box height. Without an upper limit
    // a message area that wasted the room would pass.
    const float room = 0.075f * static_cast<float> (layout.box.getHeight());
    // Measures the title's glyphs as they are really arranged; -1 takes them to the end, and false
    // leaves white space out.
    const auto title = look.arrangeAlertTitle (layout, alert.getTitle()).getBoundingBox (0, -1, false);
    const auto area = layout.messageArea.toFloat();
    const auto buttonsTop = static_cast<float> (alert.getButton (0).getY());
    EXPECT_GE (area.getY(), title.getBottom());
    EXPECT_LE (area.getY() - title.getBottom(), room) << "right under the title";
    EXPECT_LE (area.getBottom(), buttonsTop);
    EXPECT_LE (buttonsTop - area.getBottom(), room) << "right above the buttons";

    auto& bar = alert.getMessageScrollBar();
    ASSERT_TRUE (bar.isVisible());
    EXPECT_TRUE (layout.messageArea.contains (bar.getBounds()));
    // The scroll bar counts in lines and not in pixels: its limit is the 60 lines of the message,
    // and its page is the number of lines shown at once.
    EXPECT_EQ (bar.getMaximumRangeLimit(), 60.0) << "one step a line";
    const auto first = vorda::test::shownMessageLines (alert);
    EXPECT_EQ (first[0], "Line 1");
    EXPECT_EQ (bar.getCurrentRangeSize(), static_cast<double> (first.size()));

    // The wheel over the text scrolls it.
    const juce::MouseWheelDetails down{0.0f, -1.0f, false, false, false};
    alert.mouseWheelMove (vorda::test::mouseEvent (alert, area.getCentre()), down);
    // The wheel moves the text by way of posted messages, so they must be delivered before the
    // first line is read again.
    ASSERT_TRUE (vorda::test::deliverPostedMessages());
    EXPECT_NE (vorda::test::shownMessageLines (alert)[0], "Line 1");

    // Gathers the message by scrolling through it, so that a line hidden at any position would be
    // missed here. It leaves the text at its end, which the last check relies on.
    EXPECT_EQ (vorda::test::readMessageWhole (alert), numbered);
    // Laid out again (the window resized), it stays at the end it was scrolled to.
    owner.manager.layoutAlerts();
    EXPECT_EQ (vorda::test::shownMessageLines (alert).strings.getLast(), "Line 60");
}

TEST_F (AlertTest, AProgressMessageMadeLongerWhileShownGetsTheRoomItNeeds)
{
    // The alert is presented without a look of its own, so the owner supplies it.
    owner.setLookAndFeel (&look);
    owner.manager.presentAlert ([] (int) {}, "REFRESHING...", "Bass One.xml", {}, {}, {}, true, false);
    auto& alert = *owner.manager.getAlerts().back();
    double progress = 0.5;
    alert.setProgressBar (std::make_unique<juce::ProgressBar> (progress));
    runMessageLoop();
    // A copy, since the layout it is taken from changes with the next message.
    const auto shortArea = alert.getLayout().messageArea;

    juce::StringArray files;
    for (int i = 1; i <= 8; ++i)
        files.add ("Night Strings Wide " + juce::String (i) + ".xml");
    // Nothing asks for a new layout after this call: setMessage has to do that itself, and the
    // area must then show all eight lines without scrolling.
    alert.setMessage (files.joinIntoString ("\n"));
    EXPECT_GT (alert.getLayout().messageArea.getHeight(), shortArea.getHeight());
    EXPECT_EQ (vorda::test::shownMessageLines (alert), files);
    EXPECT_LE (alert.getLayout().messageArea.getBottom(), alert.getProgressBar()->getY());
    // Removes the alert while the progress value its bar refers to still exists, and before the
    // owner loses its look.
    owner.manager.clear();
    owner.setLookAndFeel (nullptr);
}

// What a component is told to draw again, in its own coordinates (the framework tells a component's
// cached image, where it has one, of every repaint of it or of anything inside it).
class RedrawnAreas : public juce::CachedComponentImage
{
public:
    explicit RedrawnAreas (juce::Component& componentToWatch) : component (componentToWatch) {}
    // Draws nothing; the class serves only to record areas.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        // True lets the repaint go on as usual, so recording it does not change what is redrawn.
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    // The areas are kept as one region, so several smaller repaints can together cover the
    // rectangle a test asks about.
    juce::RectangleList<int> areas;

private:
    juce::Component& component;
};

// A window asked for less than its smallest size takes that size for a moment and snaps back, the
// alerts' owner (the editor) laid out at its smallest meanwhile and its size the same afterwards:
// the alert is laid out again and drawn anew.
TEST_F (AlertTest, AnAlertIsLaidOutAndDrawnAgainOnceTheWindowAroundItsOwnerHasSettled)
{
    juce::Component window;
    window.setSize (1000, 600);
    window.addAndMakeVisible (owner);
    window.setVisible (true);
    auto* redrawn = new RedrawnAreas (window);
    // The window takes ownership of the image. The raw pointer stays usable until the window is
    // given another image or none, as happens at the end of the test.
    window.setCachedComponentImage (redrawn);
    auto& alert = show ("OK");
    ASSERT_TRUE (vorda::test::deliverPostedMessages());
    const auto whole = alert.getLayoutBox();

    // The owner keeps its 1000 by 600 while the window around it shrinks, so the manager has to
    // look at the visible part to keep the alert in sight.
    window.setSize (200, 150);
    owner.manager.layoutAlerts();
    ASSERT_TRUE (juce::Rectangle<int> (200, 150).contains (alert.getLayoutBox())) << "kept in sight meanwhile";

    window.setSize (1000, 600);
    // Emptied after the resize, so the areas recorded from here on come from the messages
    // delivered next and not from the window's own repaint.
    redrawn->areas.clear();
    ASSERT_TRUE (vorda::test::deliverPostedMessages());
    EXPECT_EQ (alert.getLayoutBox(), whole);
    // The box is in the alert's coordinates and is converted to the window's, in which the areas
    // are recorded.
    EXPECT_TRUE (redrawn->areas.containsRectangle (window.getLocalArea (&alert, whole)));
    window.setCachedComponentImage (nullptr);
    // The window is destroyed before the owner, which is a fixture member, so the owner is taken
    // out of it first.
    window.removeChildComponent (&owner);
}

// An owner that lays its alerts out over an area of its own and shows them scaled (the editor does,
// at the window's scale) keeps them there when the window around it moves or changes size and its
// own size does not: the manager lays them out again as it was asked to, not over the whole owner.
TEST_F (AlertTest, AlertsLaidOutOverAnAreaAtAScaleKeepBothWhenTheWindowMovesOrChangesSize)
{
    juce::Component window;
    window.setSize (1000, 600);
    window.addAndMakeVisible (owner);
    auto& alert = show ("OK");
    const juce::Rectangle<int> area (20, 40, 600, 360);

    // Neither change alters the owner's own size, so its resized is not called and the manager has
    // to notice the window by itself.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"moved", [&window] { window.setTopLeftPosition (40, 30); }},
        {"resized", [&window] { window.setSize (1200, 800); }},
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        owner.manager.layoutAlerts (area, 1.5f);
        // Finishes what the layout call has queued, so that whatever runs after the change comes
        // from the change.
        ASSERT_TRUE (vorda::test::deliverPostedMessages());
        const auto box = alert.getLayoutBox();

        change();
        ASSERT_TRUE (vorda::test::deliverPostedMessages());
        EXPECT_EQ (alert.getBounds(), area);
        // The alert's bounds stay at the area, and a transform scales them from the owner's
        // origin: 20, 40, 600, 360 times 1.5 is 30, 60, 900, 540.
        EXPECT_EQ (owner.getLocalArea (&alert, alert.getLocalBounds()), juce::Rectangle<int> (30, 60, 900, 540))
            << "drawn at 150 %";
        EXPECT_EQ (alert.getLayoutBox(), box);
    }
    window.removeChildComponent (&owner);
}

TEST_F (AlertTest, AnAlertClosedBeforeItWasShownNeverTurnsModal)
{
    // Dismissed before the message loop could show it. The step queued by showAlert then still has
    // its turn and must find nothing to make modal.
    show ({}).dismiss();
    runMessageLoop();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (owner.manager.getAlerts().empty());
}
} // namespace
