/*
 * Drives the value displays by handing made-up mouse events straight to their handlers, with no
 * window or real menu, then checks the value, its text and what was reported. Recorders attached
 * to a display count its value changes or collect the messages it sends. Where a menu would open,
 * a spy subclass notes the request, and the test passes the chosen item to menuItemChosen itself.
 * The name tables behind the texts are tested first as plain functions.
 */
#include "widgets/QVJuce_Display.h"
#include "widgets/QVJuce_VORDA_WaveDisplay.h"

#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::mouseEvent;

const auto rightButton = juce::ModifierKeys::rightButtonModifier;

// Shows no menu: records that one was asked for.
template <typename Display> class MenuSpy : public Display
{
public:
    // Overrides only the showing, so the display's own code still decides when to open a menu and
    // fills it. The item count is taken during the call, while the menu is known to exist.
    void showPopupMenu (juce::PopupMenu& menuToShow, const juce::MouseEvent&, bool attachToDisplay) override
    {
        ++menusShown;
        lastMenuItems = menuToShow.getNumItems();
        attached = attachToDisplay;
    }

    int menusShown = 0;
    int lastMenuItems = 0;
    bool attached = false;
};

class DisplayTest : public ::testing::Test
{
protected:
    // Presses and releases at the same point, so no drag is involved. Only y varies, because the
    // stepping displays choose their direction by upper or lower half.
    template <typename Display>
    static void click (Display& display, float y, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
    {
        display.mouseDown (mouseEvent (display, {5.0f, y}, modifiers));
        display.mouseUp (mouseEvent (display, {5.0f, y}, modifiers));
    }

    juce::ScopedJuceInitialiser_GUI framework;
};

TEST (NoteNames, FollowTheTableWithSharpsAndBFlatAndNameTheTopNote)
{
    // The octave is number / 12 - 1 and the remainder picks the name: 22 is 1 * 12 + 10, giving
    // Bb0, and 127 is 10 * 12 + 7, giving G9. Numbers below 12 show a bare minus in place of the
    // octave.
    const std::pair<int, const char*> cases[] = {{0, "C-"},   {1, "C#-"}, {10, "Bb-"}, {11, "B-"},   {12, "C0"},
                                                 {22, "Bb0"}, {60, "C4"}, {69, "A4"},  {126, "F#9"}, {127, "G9"}};
    for (const auto& [number, name] : cases)
        EXPECT_EQ (noteNameForNumber (number), juce::String (name)) << number;

    EXPECT_TRUE (noteNameForNumber (128).isEmpty());
    EXPECT_TRUE (noteNameForNumber (-1).isEmpty());
}

TEST (ScaleNames, RunOverTheFourKindsWithPaddedRoots)
{
    // After OFF come twelve roots for each kind, so (index - 1) / 12 gives the kind and the
    // remainder the root: 47 gives 3 and 10, A#Nat. Note names write that root as Bb instead.
    const std::pair<int, const char*> cases[] = {{0, "OFF"},    {1, "C Maj"},  {2, "C#Maj"},  {12, "B Maj"},
                                                 {13, "C Min"}, {14, "C#Min"}, {25, "C Mel"}, {37, "C Nat"},
                                                 {47, "A#Nat"}, {48, "B Nat"}};
    for (const auto& [index, name] : cases)
        EXPECT_EQ (scaleNameForIndex (index), juce::String (name)) << index;

    // Starts at 1 because OFF has three characters. A one-letter root is padded with a space, so
    // "C Maj" is as long as "C#Maj".
    for (int index = 1; index < QVJuce_Display::numScales; ++index)
        EXPECT_EQ (scaleNameForIndex (index).length(), 5) << index;
}

TEST (DestinationNames, NameTheFivePressureDestinations)
{
    const char* names[] = {"FILT", "AMPL", "MOD1", "MOD2", "LFOR"};
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ (pressureDestinationName (index), juce::String (names[index]));
    EXPECT_TRUE (pressureDestinationName (5).isEmpty());
}

TEST_F (DisplayTest, DragMovesTenPixelsAStepAndStopsAtTheRange)
{
    QVJuce_Display display;
    display.setBounds (0, 0, 60, 30);
    display.setValue (60.0f);
    // Attached after setValue, so the count below covers mouse events only.
    vorda::test::ListenerRecorder recorder (display);

    display.mouseDown (mouseEvent (display, {10.0f, 100.0f}));
    // Up is towards smaller y: 25 pixels above the press is 2.5 steps, added to 60.
    display.mouseDrag (mouseEvent (display, {10.0f, 75.0f}));
    EXPECT_FLOAT_EQ (display.getValue(), 62.0f) << "62.5 truncated";

    display.mouseDrag (mouseEvent (display, {10.0f, -2000.0f}));
    EXPECT_FLOAT_EQ (display.getValue(), 127.0f);
    display.mouseUp (mouseEvent (display, {10.0f, -2000.0f}));
    EXPECT_EQ (recorder.valueChanges, 4) << "press, two drags and release";

    // The drag left the value at 127, so 60 here is a real reset and not the starting value left
    // in place.
    display.mouseDoubleClick (mouseEvent (display, {}));
    EXPECT_FLOAT_EQ (display.getValue(), 60.0f) << "the default before binding";
}

TEST_F (DisplayTest, PressAndReleaseWithoutMovementNotifiesTwiceAndKeepsTheValue)
{
    QVJuce_Display display;
    display.setBounds (0, 0, 60, 30);
    display.setValue (40.0f);
    vorda::test::ListenerRecorder recorder (display);
    click (display, 10.0f);
    EXPECT_FLOAT_EQ (display.getValue(), 40.0f);
    EXPECT_EQ (recorder.valueChanges, 2);
}

TEST_F (DisplayTest, NoteNameModeShowsNamesAndTheTopNote)
{
    QVJuce_Display display;
    display.setShowNoteNames();
    display.setValue (127.0f);
    EXPECT_EQ (display.textForValue(), "G9");
    display.setValue (60.0f);
    EXPECT_EQ (display.textForValue(), "C4");
    // Continuous mode takes precedence over note names, as a fraction has no note.
    display.setContinuous (true);
    display.setValue (0.5f);
    EXPECT_EQ (display.textForValue(), "0.5");
}

TEST_F (DisplayTest, ScaleDisplayStepsByHalvesStopsAtItsEndsAndTakesMenuChoices)
{
    MenuSpy<QVJuce_ScaleDisplay> display;
    display.setBounds (0, 0, 80, 40);
    display.setMaximum (48.0f);

    // The value is already 0, so the step back stays there instead of wrapping to the last scale.
    click (display, 5.0f); // upper half: previous entry
    EXPECT_FLOAT_EQ (display.getValue(), 0.0f);
    EXPECT_EQ (display.textForValue(), "OFF");
    click (display, 35.0f);
    EXPECT_FLOAT_EQ (display.getValue(), 1.0f);

    display.setValue (48.0f);
    // Stepping forward from 48 likewise stays on the last entry.
    click (display, 35.0f);
    EXPECT_EQ (display.textForValue(), "B Nat");

    click (display, 35.0f, rightButton);
    EXPECT_EQ (display.menusShown, 1);
    // OFF plus four kinds of twelve roots.
    EXPECT_EQ (display.lastMenuItems, 49);
    EXPECT_FLOAT_EQ (display.getValue(), 48.0f) << "a pop-up click does not step";

    // Menu items count from 1, as JUCE keeps 0 for a dismissed menu, so item 14 selects index 13.
    display.menuItemChosen (14);
    EXPECT_FLOAT_EQ (display.getValue(), 13.0f);
    EXPECT_EQ (display.textForValue(), "C Min");
    display.menuItemChosen (0);
    EXPECT_FLOAT_EQ (display.getValue(), 13.0f) << "a dismissed menu changes nothing";
}

TEST_F (DisplayTest, ReverbDisplayWrapsAndSendsTheSizeWithEveryChange)
{
    MenuSpy<QVJuce_ReverbPresetDisplay> display;
    display.setBounds (0, 0, 40, 40);
    display.setValue (4.0f);
    vorda::test::MessageRecorder messages (display);

    // Clicks alternate between the upper and lower half, yet each moves one forward: 4 wraps to 0,
    // then 1, 2, 3 and 4. The half makes no difference on this display.
    for (int i = 0; i < 5; ++i)
        click (display, i % 2 == 0 ? 5.0f : 35.0f);
    EXPECT_EQ (messages.take(), juce::StringArray ({"lrp,0", "lrp,1", "lrp,2", "lrp,3", "lrp,4"}));

    click (display, 5.0f, rightButton);
    EXPECT_EQ (display.menusShown, 1);
    EXPECT_TRUE (display.attached);
    EXPECT_FLOAT_EQ (display.getValue(), 4.0f);
    // take also empties the recorder, or the five earlier messages would still be here.
    EXPECT_TRUE (messages.take().isEmpty());

    display.menuItemChosen (3);
    // The text counts from 1 while the value and the message count from 0: item 3 shows "3" but
    // sends 2.
    EXPECT_EQ (display.textForValue(), "3");
    EXPECT_EQ (messages.take(), juce::StringArray ({"lrp,2"}));
}

TEST_F (DisplayTest, WaveDisplayStepsByHalvesWithEveryButton)
{
    QVJuce_VORDA_WaveDisplay display;
    display.setBounds (0, 0, 60, 40);
    vorda::test::ListenerRecorder recorder (display);

    click (display, 5.0f);
    EXPECT_FLOAT_EQ (display.getValue(), 0.0f) << "already the first wave";
    // Press and release each notify, even though the value could not move.
    EXPECT_EQ (recorder.valueChanges, 2);
    click (display, 35.0f, rightButton);
    EXPECT_FLOAT_EQ (display.getValue(), 1.0f) << "a right click steps like a left click";
    display.setValue (5.0f);
    // 5 is the last wave, so the step forward stops there without wrapping.
    click (display, 35.0f);
    EXPECT_FLOAT_EQ (display.getValue(), 5.0f);
}

TEST_F (DisplayTest, AftertouchDisplayOpensItsMenuWithoutSteppingAndTakesTheChoice)
{
    MenuSpy<QVJuce_VORDA_AftertouchDisplay> display;
    display.setBounds (0, 0, 60, 40);
    // Clicks in the lower half, where a stepping display would move on to 1, so a value still at 0
    // shows that no step was taken.
    click (display, 35.0f, rightButton);
    EXPECT_EQ (display.menusShown, 1);
    EXPECT_EQ (display.lastMenuItems, 5);
    EXPECT_FLOAT_EQ (display.getValue(), 0.0f);

    // The last of the five items, counted from 1, becomes index 4.
    display.menuItemChosen (5);
    EXPECT_FLOAT_EQ (display.getValue(), 4.0f);
    EXPECT_EQ (display.textForValue(), "LFOR");
}
} // namespace
