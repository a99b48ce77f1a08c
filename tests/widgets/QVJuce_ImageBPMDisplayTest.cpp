/*
 * Drives the tempo display with mouse events and direct calls and checks its value against its
 * caption. The fixture makes a fresh display for each test, 106 by 68 pixels with widget number 7,
 * which starts at the default of 60 in drag mode. The earlier tests use the display alone; the
 * last one binds it to a processor's GlobalTempo parameter through a GUIAttachment and follows a
 * change from the parameter to the caption.
 */
#include "widgets/QVJuce_ImageBPMDisplay.h"

#include "processor/ProcessorTestHost.h"
#include "support/WaitLimits.h"
#include "widgets/GUIAttachment.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using vorda::test::mouseEvent;

class TempoDisplayTest : public ::testing::Test
{
protected:
    TempoDisplayTest()
    {
        display.setSize (106, 68);
        display.setWidgetNumber (7);
    }

    // A press at the given height, then a drag to another.
    void drag (float fromY, float toY)
    {
        display.mouseDown (mouseEvent (display, {50.0f, fromY}));
        // The drag event carries the press position as its last argument, next to the position the
        // mouse has reached.
        display.mouseDrag (mouseEvent (display, {50.0f, toY}, juce::ModifierKeys::leftButtonModifier, {50.0f, fromY}));
        display.mouseUp (mouseEvent (display, {50.0f, toY}));
    }

    juce::String caption() const { return display.getCaption().getText(); }

    // Must stay before the display: JUCE has to be running before the component is made and until
    // it is destroyed.
    juce::ScopedJuceInitialiser_GUI framework;
    QVJuce_ImageBPMDisplay display;
};

TEST_F (TempoDisplayTest, DraggingMovesTheValueBySixteenPerHundredFortySevenPixels)
{
    struct Case
    {
        float fromY, toY, expected;
    };
    // The first drag rises 147 pixels and adds 16, so 60 becomes 76. The other two ask for far
    // more and stop at the ends of the range, 127 and 0.
    const Case cases[] = {{200.0f, 53.0f, 76.0f}, {0.0f, -5000.0f, 127.0f}, {0.0f, 5000.0f, 0.0f}};
    for (const auto& c : cases)
    {
        display.setValue (60.0f);
        drag (c.fromY, c.toY);
        EXPECT_FLOAT_EQ (display.getValue(), c.expected) << c.toY;
        EXPECT_EQ (caption(), juce::String (static_cast<int> (c.expected)));
    }
}

TEST_F (TempoDisplayTest, SyncModeShowsSyncAndGivesTheNumberBack)
{
    EXPECT_EQ (caption(), "60");
    // The caption cuts the fraction off and does not round, so 99.9 reads 99.
    display.setValue (99.9f);
    EXPECT_EQ (caption(), "99");

    display.setSyncMode (true);
    // A value set in sync mode is stored though the caption hides it, and it appears once the mode
    // ends.
    display.setValue (140.0f);
    EXPECT_EQ (caption(), "SYNC");
    EXPECT_FLOAT_EQ (display.getValue(), 140.0f);

    display.setSyncMode (false);
    EXPECT_EQ (caption(), "140");
}

TEST_F (TempoDisplayTest, ADoubleClickRestoresTheDefaultInDragModeOnly)
{
    display.setValue (90.0f);
    display.mouseDoubleClick (mouseEvent (display, {10.0f, 10.0f}));
    EXPECT_FLOAT_EQ (display.getValue(), 60.0f);
    EXPECT_EQ (caption(), "60");

    display.setDragMode (false);
    display.setValue (90.0f);
    display.mouseDoubleClick (mouseEvent (display, {10.0f, 10.0f}));
    EXPECT_FLOAT_EQ (display.getValue(), 90.0f);
}

TEST_F (TempoDisplayTest, AClickStepsByOneAndTheCaptionFollows)
{
    display.setDragMode (false);
    // Outside drag mode the height of the click gives the direction: y 5 is near the top and steps
    // up, y 60 near the bottom and steps down.
    display.mouseDown (mouseEvent (display, {50.0f, 5.0f}));
    display.mouseUp (mouseEvent (display, {50.0f, 5.0f}));
    EXPECT_FLOAT_EQ (display.getValue(), 61.0f);
    EXPECT_EQ (caption(), "61");

    display.mouseDown (mouseEvent (display, {50.0f, 60.0f}));
    display.mouseUp (mouseEvent (display, {50.0f, 60.0f}));
    EXPECT_EQ (caption(), "60");
}

TEST_F (TempoDisplayTest, APressWithoutMovementSendsBeginAndEndAndChangesNothing)
{
    vorda::test::MessageRecorder messages (display);
    vorda::test::ListenerRecorder listener (display);
    display.mouseDown (mouseEvent (display, {50.0f, 30.0f}));
    display.mouseUp (mouseEvent (display, {50.0f, 30.0f}));

    EXPECT_FLOAT_EQ (display.getValue(), 60.0f);
    EXPECT_EQ (messages.take(), juce::StringArray ({"bg,7", "eg,7"}));
    // The listener is called twice although the value stays at 60.
    EXPECT_EQ (listener.valueChanges, 2);
}

// A value set by the attachment (automation, a patch, the host's tempo) reaches the caption too.
TEST_F (TempoDisplayTest, TheCaptionFollowsEveryChangeOfTheBoundTempo)
{
    auto processor = vorda::test::makeProcessor (48000.0, 256);
    auto& tempo = vorda::test::hostParameter (*processor, "GlobalTempo");
    GUIAttachment attachment (tempo, display, nullptr, nullptr);
    EXPECT_EQ (caption(), "120");

    vorda::test::setParameter (*processor, "GlobalTempo", 133.0f);
    EXPECT_EQ (caption(), "133");

    // From another thread, as a host's automation arrives.
    std::thread host ([&] { vorda::test::setParameter (*processor, "GlobalTempo", 87.0f); });
    vorda::test::joinWithinLimit (host, "the host's thread");
    // The change made on the other thread may reach the caption later, so the message loop runs up
    // to 20 times until it does.
    for (int i = 0; i < 20 && caption() != "87"; ++i)
        vorda::test::runMessageLoop (10);
    EXPECT_EQ (caption(), "87");

    attachment.refreshFromParameter();
    EXPECT_EQ (caption(), "87");
}
} // namespace
