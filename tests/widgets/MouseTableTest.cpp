// One table of what every control does with the mouse: class x event x {normal, learn mode, disabled}
// -> value afterwards, action messages, listener calls and the parameter's gesture begin and end.
#include "engine/TestParameterHost.h"
#include "widgets/GUIAttachment.h"
#include "widgets/QVJuce_Display.h"
#include "widgets/QVJuce_ImageButton.h"
#include "widgets/QVJuce_Slider.h"
#include "widgets/QVJuce_VORDA_Button.h"
#include "widgets/QVJuce_VORDA_Knobs.h"
#include "widgets/QVJuce_VORDA_LED.h"
#include "widgets/QVJuce_VORDA_WaveDisplay.h"
#include "widgets/QVJuce_VORDA_ZoomButton.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using vorda::test::mouseEvent;

// The order of the enumerators is the order of the modes array in operator<<, which is indexed by
// the enum's value. Insert or move one here and the printed case names shift unless that array
// changes with it.
enum class Mode
{
    normal,
    learn,
    disabled
};

// The order must match the events array in operator<<. JUCE's y axis points down, so clickLow
// presses at 0.8 of the height and clickHigh at 0.2.
enum class Event
{
    click,     // press and release in the middle
    clickLow,  // press and release in the lower quarter
    clickHigh, // press and release in the upper quarter
    dragUp     // press in the middle, drag 14.7 pixels up (a tenth of a knob's travel), release there
};

// One row of the table: which control, what is done to it, and the results expected after the
// release. It stays an aggregate so that rows can be written as plain brace lists in field order.
struct MouseCase
{
    const char* widget;
    Event event;
    Mode mode;
    float value;
    // The whole list in order of sending; an extra, absent or swapped message fails the case.
    std::vector<const char*> messages;
    int listenerCalls;
    int gestureBegins;
    int gestureEnds;
    // Last and defaulted, so rows for controls without a click callback can leave it out.
    int clicks = 0; // onClick / onRelease calls
};

// Each control with the parameter it is bound to ("" for none), at a size that suits it.
struct Fixture
{
    std::unique_ptr<QVJuce_View> view;
    const char* parameterID;
};

// Maps the names used in the table to factories rather than to finished widgets, so a case builds
// just its own control and starts from fresh state. A new table name needs an entry here, or at()
// throws in the test.
std::map<std::string, std::function<Fixture()>> makeFixtures()
{
    // Takes ownership of the raw pointer passed in. The parameter is auto so that setBounds and
    // setWidgetNumber are called on the concrete type before the widget is held as a QVJuce_View.
    // The number 12 is what shows up in expected messages such as "bg,12" and "cg,1,12".
    const auto make = [] (auto* widget, int width, int height, const char* parameterID)
    {
        widget->setBounds (0, 0, width, height);
        widget->setWidgetNumber (12);
        return Fixture{std::unique_ptr<QVJuce_View> (widget), parameterID};
    };

    // The factories copy make with [=] because they are called after this function has returned;
    // capturing it by reference would leave them with a dangling lambda.
    return {
        {"SmallKnob", [=] { return make (new QVJuce_VORDA_SmallKnob(), 40, 40, "level0"); }},
        {"LargeKnob", [=] { return make (new QVJuce_VORDA_LargeKnob(), 60, 60, "level0"); }},
        {"Slider",
         [=]
         {
             auto* slider = new QVJuce_Slider();
             slider->setContinuous (false);
             return make (slider, 20, 100, "mode");
         }},
        {"VordaSwitch", [=] { return make (new QVJuce_VORDA_Switch(), 20, 60, "switch"); }},
        {"Button", [=] { return make (new QVJuce_Button(), 40, 20, "switch"); }},
        {"ImageButton", [=] { return make (new QVJuce_VORDA_ImageButton(), 40, 20, "switch"); }},
        {"VordaButton", [=] { return make (new QVJuce_VORDA_Button(), 40, 20, "switch"); }},
        {"MidiDragButton", [=] { return make (new QVJuce_VORDA_MidiDragButton(), 40, 20, ""); }},
        {"FlipCorner", [=] { return make (new QVJuce_VORDA_KvoFlipDiagonalButton(), 20, 20, "switch"); }},
        {"GlobalFlip", [=] { return make (new QVJuce_VORDA_GlobalFlipImageButton(), 40, 20, "switch"); }},
        {"ZoomKey", [=] { return make (new QVJuce_VORDA_ZoomButton(), 40, 20, "switch"); }},
        {"ZoomImageButton", [=] { return make (new QVJuce_VORDA_ZoomImageButton(), 40, 20, ""); }},
        {"LED", [=] { return make (new QVJuce_VORDA_LED(), 20, 20, ""); }},
        {"Display", [=] { return make (new QVJuce_Display(), 60, 40, ""); }},
        {"ScaleDisplay", [=] { return make (new QVJuce_ScaleDisplay(), 60, 40, ""); }},
        {"ReverbDisplay", [=] { return make (new QVJuce_ReverbPresetDisplay(), 40, 40, ""); }},
        {"WaveDisplay", [=] { return make (new QVJuce_VORDA_WaveDisplay(), 60, 40, ""); }},
    };
}

// GoogleTest uses this to print the parameter of a case, so a failure reads "SmallKnob drag up
// learn" instead of raw bytes.
std::ostream& operator<< (std::ostream& stream, const MouseCase& c)
{
    const char* modes[] = {"normal", "learn", "disabled"};
    const char* events[] = {"click", "click low", "click high", "drag up"};
    return stream << c.widget << " " << events[static_cast<int> (c.event)] << " " << modes[static_cast<int> (c.mode)];
}

class MouseTable : public ::testing::TestWithParam<MouseCase>
{
protected:
    // Belongs to the test fixture, so it outlives the attachment and gesture counter that the test
    // body ties to its parameters.
    std::unique_ptr<vorda::test::TestParameterHost> host = vorda::test::TestParameterHost::withStandardParameters();
};

TEST_P (MouseTable, ControlAnswersTheMouseAsSpecified)
{
    const auto& c = GetParam();
    // Declared ahead of the attachment, so the view is destroyed after it; the attachment holds on
    // to the view and must go first.
    auto fixture = makeFixtures().at (c.widget)();
    auto& view = *fixture.view;

    std::unique_ptr<GUIAttachment> attachment;
    std::unique_ptr<vorda::test::GestureCounter> gestures;
    // Controls with an empty parameter ID get neither attachment nor counter; gestures stays null
    // and the checks below count that as zero begins and ends.
    if (juce::String (fixture.parameterID).isNotEmpty())
    {
        auto& parameter = host->parameter (fixture.parameterID);
        attachment = std::make_unique<GUIAttachment> (parameter, view, nullptr, nullptr);
        view.setParameterID (fixture.parameterID);
        gestures = std::make_unique<vorda::test::GestureCounter> (parameter);
    }

    int clicks = 0;
    // Both callbacks feed the same counter, and a control of neither type leaves it at 0. A
    // callback may run more than once per click: the LED row expects 2, for its press and its
    // release.
    if (auto* button = dynamic_cast<QVJuce_Button*> (&view))
        button->onClick = [&clicks] (float) { ++clicks; };
    if (auto* zoom = dynamic_cast<QVJuce_VORDA_ZoomImageButton*> (&view))
        zoom->onRelease = [&clicks] { ++clicks; };

    // The mode is set after the attachment exists, so the control is already bound when it enters
    // learn mode or is disabled.
    if (c.mode == Mode::learn)
        view.setMidiLearnMode (true, host->state);
    if (c.mode == Mode::disabled)
        view.setDisabled (true);

    // The recorders are attached once binding and mode are in place, so notifications caused by
    // the setup don't count towards the expected numbers.
    vorda::test::ListenerRecorder listener (view);
    vorda::test::MessageRecorder messages (view);

    const auto width = static_cast<float> (view.getWidth()), height = static_cast<float> (view.getHeight());
    const auto middle = juce::Point<float> (width / 2.0f, height / 2.0f);
    const auto at = c.event == Event::clickLow    ? juce::Point<float> (width / 2.0f, 0.8f * height)
                    : c.event == Event::clickHigh ? juce::Point<float> (width / 2.0f, 0.2f * height)
                                                  : middle;

    // The handlers are called directly, so the component needs no window and no hit testing takes
    // place. A drag may therefore end outside the control: on the 20-pixel-high MidiDragButton it
    // goes from y = 10 to y = -4.7.
    view.mouseDown (mouseEvent (view, at));
    auto releaseAt = at;
    if (c.event == Event::dragUp)
    {
        // Up is negative y. On a knob with a travel of 147 pixels this is 14.7 / 147 = 0.1 of the
        // range, which takes level0 from 0.5 to 0.6.
        releaseAt = middle.translated (0.0f, -14.7f);
        view.mouseDrag (mouseEvent (view, releaseAt));
    }
    view.mouseUp (mouseEvent (view, releaseAt));
    // Has to come before the checks, so that anything posted to the message queue during the click
    // is delivered and counted.
    vorda::test::runMessageLoop();

    // A tolerance is needed because dragged values come out of float division, such as 14.7 / 147.
    EXPECT_NEAR (view.getValue(), c.value, 1.0e-4f);
    juce::StringArray expectedMessages;
    for (auto* message : c.messages)
        expectedMessages.add (message);
    EXPECT_EQ (messages.take(), expectedMessages);
    EXPECT_EQ (listener.valueChanges, c.listenerCalls);
    EXPECT_EQ (gestures != nullptr ? gestures->begins : 0, c.gestureBegins);
    EXPECT_EQ (gestures != nullptr ? gestures->ends : 0, c.gestureEnds);
    EXPECT_EQ (clicks, c.clicks);
}

using M = Mode;
using E = Event;

// To derive a row, take the slider's low click: y is 80 of 100, so 0.2 of the range 0..7 is 1.4,
// and adding 0.5 and truncating gives 1. Its press sends "bg,12" and the old value "3,12"; its
// release sends the new value "1,12" and then "eg,12".
INSTANTIATE_TEST_SUITE_P (
    Widgets, MouseTable,
    ::testing::Values (
        // Knobs: the press reports, each drag reports; learn mode reports without moving.
        MouseCase{"SmallKnob", E::click, M::normal, 0.5f, {}, 1, 1, 1},
        MouseCase{"SmallKnob", E::dragUp, M::normal, 0.6f, {}, 2, 1, 1},
        MouseCase{"SmallKnob", E::dragUp, M::learn, 0.5f, {}, 2, 0, 0},
        MouseCase{"SmallKnob", E::dragUp, M::disabled, 0.5f, {}, 0, 0, 0},
        MouseCase{"LargeKnob", E::dragUp, M::normal, 0.6f, {}, 2, 1, 1},
        MouseCase{"LargeKnob", E::click, M::learn, 0.5f, {}, 1, 0, 0},
        // Slider ("mode" 0..7, starts at 3): absolute position, gesture messages instead of gestures.
        MouseCase{"Slider", E::clickLow, M::normal, 1.0f, {"bg,12", "3,12", "1,12", "eg,12"}, 1, 0, 0},
        MouseCase{"Slider", E::clickLow, M::learn, 3.0f, {}, 0, 0, 0},
        MouseCase{"Slider", E::clickLow, M::disabled, 3.0f, {}, 0, 0, 0},
        // Lever switch with two positions toggles on release, holding the gesture from the press.
        MouseCase{"VordaSwitch", E::click, M::normal, 1.0f, {}, 1, 1, 1},
        MouseCase{"VordaSwitch", E::click, M::learn, 0.0f, {}, 1, 0, 0},
        MouseCase{"VordaSwitch", E::click, M::disabled, 0.0f, {}, 0, 0, 0},
        // Toggle buttons.
        MouseCase{"Button", E::click, M::normal, 1.0f, {}, 1, 1, 1, 1},
        MouseCase{"Button", E::click, M::learn, 0.0f, {}, 0, 0, 0, 0},
        MouseCase{"Button", E::click, M::disabled, 0.0f, {}, 0, 0, 0, 0},
        MouseCase{"ImageButton", E::click, M::normal, 1.0f, {}, 1, 1, 1, 1},
        MouseCase{"VordaButton", E::click, M::normal, 1.0f, {}, 1, 1, 1, 1},
        MouseCase{"VordaButton", E::click, M::disabled, 0.0f, {}, 0, 0, 0, 0},
        MouseCase{"MidiDragButton", E::click, M::normal, 1.0f, {}, 1, 0, 0, 1},
        MouseCase{"MidiDragButton", E::dragUp, M::normal, 1.0f, {"midiDrag"}, 1, 0, 0, 1},
        // Step buttons: the message carries the value; learn mode sends it unchanged; a disabled one
        // still steps on release.
        MouseCase{"FlipCorner", E::click, M::normal, 1.0f, {"flip kvo,1"}, 0, 1, 1},
        MouseCase{"FlipCorner", E::click, M::learn, 0.0f, {"flip kvo,0"}, 0, 0, 0},
        MouseCase{"FlipCorner", E::click, M::disabled, 1.0f, {"flip kvo,1"}, 0, 0, 0},
        MouseCase{"GlobalFlip", E::click, M::normal, 1.0f, {"global flip,1"}, 0, 1, 1},
        MouseCase{"GlobalFlip", E::click, M::learn, 0.0f, {"global flip,0"}, 0, 0, 0},
        MouseCase{"ZoomKey", E::click, M::normal, 1.0f, {"zoom,1"}, 0, 1, 1},
        MouseCase{"ZoomKey", E::click, M::learn, 0.0f, {"zoom,0"}, 0, 0, 0},
        MouseCase{"ZoomKey", E::click, M::disabled, 1.0f, {"zoom,1"}, 0, 0, 0},
        MouseCase{"ZoomImageButton", E::click, M::normal, 1.0f, {}, 0, 0, 0, 1},
        MouseCase{"ZoomImageButton", E::click, M::learn, 0.0f, {}, 0, 0, 0, 1},
        // LEDs: on while held, a message for press and release; the release speaks in every mode.
        MouseCase{"LED", E::click, M::normal, 0.0f, {"cg,1,12", "cg,0,12"}, 0, 0, 0, 2},
        MouseCase{"LED", E::click, M::learn, 0.0f, {"cg,0,12"}, 0, 0, 0, 0},
        MouseCase{"LED", E::click, M::disabled, 0.0f, {"cg,0,12"}, 0, 0, 0, 1},
        // Displays: drag mode reports press and release; the choosers step by the half clicked.
        MouseCase{"Display", E::dragUp, M::normal, 2.0f, {}, 3, 0, 0},
        MouseCase{"Display", E::click, M::disabled, 1.0f, {}, 1, 0, 0},
        MouseCase{"ScaleDisplay", E::clickLow, M::normal, 1.0f, {}, 2, 0, 0},
        MouseCase{"ScaleDisplay", E::clickLow, M::learn, 0.0f, {}, 1, 0, 0},
        MouseCase{"ScaleDisplay", E::clickLow, M::disabled, 0.0f, {}, 0, 0, 0},
        MouseCase{"ReverbDisplay", E::clickHigh, M::normal, 1.0f, {"lrp,1"}, 2, 0, 0},
        MouseCase{"ReverbDisplay", E::click, M::learn, 0.0f, {}, 0, 0, 0},
        MouseCase{"WaveDisplay", E::clickLow, M::normal, 1.0f, {}, 2, 0, 0},
        MouseCase{"WaveDisplay", E::clickHigh, M::normal, 0.0f, {}, 2, 0, 0},
        MouseCase{"WaveDisplay", E::clickLow, M::disabled, 0.0f, {}, 1, 0, 0}));

// Cases with a state of their own.
class WidgetMouseTest : public ::testing::Test
{
protected:
    // Keeps JUCE's message manager alive for the length of a test. As a fixture member it is built
    // before the widgets in the test body and destroyed after them.
    juce::ScopedJuceInitialiser_GUI framework;
};

// Works through the knob's drag variants in turn on two knobs. Values carry over between the
// steps, so the order of the blocks matters.
TEST_F (WidgetMouseTest, KnobFineDragAndIntegerStepping)
{
    QVJuce_VORDA_SmallKnob knob;
    knob.setBounds (0, 0, 40, 40);
    knob.setValue (0.2f);

    // What counts is the distance from the press, so the points may lie far outside the 40-pixel
    // knob. From y = 200 to y = 53 is 147 pixels, the full travel; a fifth of that adds 0.2 to the
    // starting 0.2. Shift is passed with the press and not with the drag event, so fine dragging
    // is settled at the press.
    knob.mouseDown (
        mouseEvent (knob, {20.0f, 200.0f}, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier));
    knob.mouseDrag (mouseEvent (knob, {20.0f, 53.0f}));
    EXPECT_NEAR (knob.getValue(), 0.4f, 1.0e-5f) << "a Shift drag moves a fifth as far";
    knob.mouseUp (mouseEvent (knob, {20.0f, 53.0f}));

    // Starts from the 0.4 left by the drag above. Without Shift the same 147 pixels would add 1.0
    // and reach 1.4, so the result shows the clamp.
    knob.mouseDown (mouseEvent (knob, {20.0f, 200.0f}));
    knob.mouseDrag (mouseEvent (knob, {20.0f, 53.0f}));
    EXPECT_FLOAT_EQ (knob.getValue(), 1.0f) << "147 pixels up from 0.4 stop at the maximum";
    knob.mouseUp (mouseEvent (knob, {20.0f, 53.0f}));

    QVJuce_VORDA_SmallKnob tuning;
    tuning.setBounds (0, 0, 40, 40);
    tuning.setMinimum (-24.0f);
    tuning.setMaximum (24.0f);
    // With this switched on, a Ctrl drag moves in whole steps: 10 pixels up take the value from 3
    // to 4. The plain drag further down covers the same distance and lands between integers.
    tuning.setStepDragWithModifiers (true);
    tuning.setValue (3.0f);
    tuning.mouseDown (mouseEvent (tuning, {20.0f, 100.0f},
                                  juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    tuning.mouseDrag (mouseEvent (tuning, {20.0f, 90.0f}));
    EXPECT_FLOAT_EQ (tuning.getValue(), 4.0f);
    tuning.mouseUp (mouseEvent (tuning, {20.0f, 90.0f}));

    // Back to 3 so that both drags start alike. The expected change is 10 / 147 * 24, about 1.63,
    // giving roughly 4.63; the factor is the maximum of 24, not the whole span of 48 from -24 to
    // 24.
    tuning.setValue (3.0f);
    tuning.mouseDown (mouseEvent (tuning, {20.0f, 100.0f}));
    tuning.mouseDrag (mouseEvent (tuning, {20.0f, 90.0f}));
    EXPECT_NEAR (tuning.getValue(), 3.0f + 10.0f / 147.0f * 24.0f, 1.0e-4f);
    tuning.mouseUp (mouseEvent (tuning, {20.0f, 90.0f}));

    tuning.setCentreFineMode (true);
    // The centre is at (20, 20), so this press is 5 pixels to its right. Fine mode starts with the
    // press, without a drag, and ends with the release.
    tuning.mouseDown (mouseEvent (tuning, {25.0f, 20.0f}));
    EXPECT_TRUE (tuning.isInFineMode()) << "5 pixels from the centre of a 40-pixel knob";
    tuning.mouseUp (mouseEvent (tuning, {25.0f, 20.0f}));
    EXPECT_FALSE (tuning.isInFineMode());
}

// Checks how a position turns into a value when the slider lies flat, when its range is narrower
// than 1, and when a switch has three positions.
TEST_F (WidgetMouseTest, SlidersAndSwitchesFollowTheirRangesAndOrientation)
{
    QVJuce_Slider slider;
    slider.setBounds (0, 0, 200, 20);
    slider.setMaximum (127.0f);
    slider.setContinuous (false);
    slider.setWidgetNumber (5);
    juce::Image canvas (juce::Image::ARGB, 200, 20, true);
    // Orientation is worked out while painting, so this must precede the mouse event; otherwise x
    // = 100 would not be read as half way along the slider.
    vorda::test::paintInto (slider, canvas); // painting wider than high makes it horizontal
    // An assertion that stops the test, since the value and messages below mean nothing for a
    // vertical slider.
    ASSERT_FALSE (slider.isVertical());
    vorda::test::MessageRecorder messages (slider);
    // A release with no press before it: the value is still set from the position, 100 / 200 * 127
    // = 63.5. No "bg" message appears, because that one belongs to the press.
    slider.mouseUp (mouseEvent (slider, {100.0f, 10.0f}));
    EXPECT_FLOAT_EQ (slider.getValue(), 64.0f) << "63.5 + 0.5 truncated";
    EXPECT_EQ (messages.take(), juce::StringArray ({"64,5", "eg,5"}));

    QVJuce_Slider narrow;
    narrow.setBounds (0, 0, 20, 100);
    narrow.setMaximum (0.5f);
    // y = 0 is the top of a vertical slider, where the maximum would be expected. The span of 0.5
    // is cut to the integer 0 first, so the value stays at the minimum.
    narrow.mouseUp (mouseEvent (narrow, {10.0f, 0.0f}));
    EXPECT_FLOAT_EQ (narrow.getValue(), 0.0f) << "a span below 1 truncates to none";

    QVJuce_VORDA_Switch threeWay;
    threeWay.setBounds (0, 0, 20, 100);
    // Three positions, 0 to 2. Releasing at y = 60 of 100 leaves 0.4 of the height below, and 0.4
    // * 2 = 0.8. The normalised value keeps the raw 0.4 while getValue() rounds to a position, so
    // the two don't correspond exactly.
    threeWay.setMaximum (2.0f);
    threeWay.mouseDown (mouseEvent (threeWay, {10.0f, 60.0f}));
    threeWay.mouseUp (mouseEvent (threeWay, {10.0f, 60.0f}));
    EXPECT_FLOAT_EQ (threeWay.getNormalisedValue(), 0.4f);
    EXPECT_FLOAT_EQ (threeWay.getValue(), 1.0f) << "0.8 rounds to 1";
}

TEST_F (WidgetMouseTest, ButtonsToggleResetAndShowPresses)
{
    QVJuce_Button button;
    button.setBounds (0, 0, 40, 20);
    // Starts at -1, a value no toggle produces, so a callback that never ran can't be mistaken for
    // one that reported 0.
    float clicked = -1.0f;
    button.onClick = [&clicked] (float newValue) { clicked = newValue; };
    button.setValue (1.0f);
    button.mouseDown (mouseEvent (button, {5.0f, 5.0f}));
    button.mouseUp (mouseEvent (button, {5.0f, 5.0f}));
    EXPECT_FLOAT_EQ (clicked, 0.0f);
    // A value between the two states goes to 1 when clicked, not to 0 or to its mirror image.
    button.setValue (0.5f);
    button.mouseDown (mouseEvent (button, {5.0f, 5.0f}));
    button.mouseUp (mouseEvent (button, {5.0f, 5.0f}));
    EXPECT_FLOAT_EQ (button.getValue(), 1.0f);

    button.setDefaultValue (0.0f);
    button.mouseDoubleClick (mouseEvent (button, {}));
    EXPECT_FLOAT_EQ (button.getValue(), 0.0f) << "a plain button resets";

    QVJuce_VORDA_ImageButton imageButton;
    imageButton.setValue (1.0f);
    imageButton.mouseDoubleClick (mouseEvent (imageButton, {}));
    EXPECT_FLOAT_EQ (imageButton.getValue(), 1.0f) << "an image button does not";

    QVJuce_VORDA_ZoomImageButton zoom;
    zoom.setBounds (0, 0, 40, 20);
    int releases = 0;
    zoom.onRelease = [&releases] { ++releases; };
    // Starts on and selected. An ordinary toggle would turn the value to 0 here; a selected button
    // keeps 1 yet still calls onRelease, so code relying on the callback hears about the click.
    zoom.setValue (1.0f);
    zoom.setSelected (true);
    zoom.mouseDown (mouseEvent (zoom, {5.0f, 5.0f}));
    zoom.mouseUp (mouseEvent (zoom, {5.0f, 5.0f}));
    EXPECT_FLOAT_EQ (zoom.getValue(), 1.0f) << "the shown module stays selected";
    EXPECT_EQ (releases, 1);
}

// A host expects every gesture begin to be matched by an end. The table's disabled knob is locked
// before the press and opens no gesture; here the lock arrives between press and release, so the
// release must close what the press opened even though the control is now disabled.
TEST_F (WidgetMouseTest, ReleaseAfterTheControlWasLockedStillClosesTheGesture)
{
    auto host = vorda::test::TestParameterHost::withStandardParameters();
    auto& parameter = host->parameter ("level0");
    QVJuce_VORDA_SmallKnob knob;
    knob.setBounds (0, 0, 40, 40);
    // Declared after the knob and the host, so it is destroyed before both of the objects it
    // connects.
    GUIAttachment attachment (parameter, knob, nullptr, nullptr);
    vorda::test::GestureCounter gestures (parameter);

    knob.mouseDown (mouseEvent (knob, {20.0f, 20.0f}));
    knob.setDisabled (true); // the module is locked while the knob is held
    knob.mouseUp (mouseEvent (knob, {20.0f, 20.0f}));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}
} // namespace

namespace
{
// Checks the drawn geometry, not the mouse: the lever's centre must spread evenly over the travel
// for three and for four positions, with position 0 at the bottom.
TEST_F (WidgetMouseTest, LeverSitsAtItsOwnPositionForEveryNumberOfPositions)
{
    QVJuce_VORDA_Switch lever;
    lever.setBounds (0, 0, 20, 100);

    // Height of the lever's centre within the slot, 0 at the top and 1 at the bottom. Being
    // relative to the slot, it doesn't depend on the margins around it.
    const auto centreFraction = [&lever]
    {
        const auto slot = lever.getSlotBounds();
        return (lever.getLeverBounds().getCentreY() - slot.getY()) / slot.getHeight();
    };

    lever.setMaximum (2.0f);
    // The travel runs from 0.9 down to 0.1 of the slot, so position 1 of 0..2 sits at 0.9 - 0.8 /
    // 2 = 0.5.
    const float threeWay[] = {0.9f, 0.5f, 0.1f};
    for (int position = 0; position < 3; ++position)
    {
        lever.setValue (static_cast<float> (position));
        EXPECT_NEAR (centreFraction(), threeWay[position], 1.0e-4f) << position;
    }

    // Four positions: each at its own height on the same travel, not three places shared by four.
    lever.setMaximum (3.0f);
    // The same travel in thirds: about 0.9, 0.633, 0.367 and 0.1.
    for (int position = 0; position < 4; ++position)
    {
        lever.setValue (static_cast<float> (position));
        EXPECT_NEAR (centreFraction(), 0.9f - 0.8f * static_cast<float> (position) / 3.0f, 1.0e-4f) << position;
        // At the end positions the lever reaches furthest, and any part beyond the component's
        // bounds would be clipped when painted.
        EXPECT_TRUE (lever.getLocalBounds().toFloat().contains (lever.getLeverBounds())) << position;
    }
}
} // namespace
