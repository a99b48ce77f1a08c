/*
 * Tests the text display, which shows the patch name and, for a limited time, a touched parameter
 * or a notice. A fake patch source stands in for the patch manager and calls its listeners when a
 * patch is loaded or saved, while the processor is a real one that supplies parameters, user
 * settings and the state loading flag. Timer callbacks are called directly, so the tests check
 * intervals without waiting for them. The second fixture adds two attached knobs in MIDI learn
 * mode and follows a press or double-click through the display to the processor's controller
 * handler.
 */
#include "widgets/QVJuce_TextDisplay.h"

#include "processor/ProcessorTestHost.h"
#include "widgets/GUIAttachment.h"
#include "widgets/QVJuce_VORDA_Knobs.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using vorda::test::mouseEvent;

// The patch manager as the display sees it.
class FakePatchNames : public PatchNameSource
{
public:
    juce::String getCurrentPatchName() const override { return name; }
    void addListener (Listener* listener) override { listeners.add (listener); }
    void removeListener (Listener* listener) override { listeners.remove (listener); }

    void load (const juce::String& newName)
    {
        // The name changes between the two calls, so a listener that asks for it in patchChanged
        // gets the new one.
        listeners.call ([] (Listener& l) { l.patchAboutToLoad(); });
        name = newName;
        listeners.call ([] (Listener& l) { l.patchChanged(); });
    }

    void save()
    {
        listeners.call ([] (Listener& l) { l.currentPatchSaved(); });
    }

    juce::String name;
    // Holds plain pointers and owns no listener, so a display has to remove itself before it dies.
    // The tests read the size to see that it did.
    juce::ListenerList<Listener> listeners;
};

class TextDisplayTest : public ::testing::Test
{
protected:
    TextDisplayTest() { display->setBounds (0, 0, 400, 50); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return vorda::test::hostParameter (*processor, id);
    }

    // Shows the cutoff by the display's own entry point, without a control or an attachment.
    void showCutoff()
    {
        auto& cutoff = parameter ("voice3vcfcutoff");
        display->showParameterValue (cutoff.getCurrentValueAsText(), cutoff);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = vorda::test::makeProcessor (48000.0, 256);
    FakePatchNames patches;
    // Declared last and so destroyed first: the display was given the processor and the patch
    // source, and takes itself off the source's listener list when it goes.
    std::unique_ptr<QVJuce_TextDisplay> display = std::make_unique<QVJuce_TextDisplay> (*processor, &patches);
};

TEST_F (TextDisplayTest, GreetsWithoutAPatchShowsTheCurrentOneAndLeavesTheManagerWhenDestroyed)
{
    // The fake's name is still empty here, which brings up the greeting.
    EXPECT_EQ (display->getPatchNameText(), "Welcome to Vorda");
    EXPECT_EQ (patches.listeners.size(), 1);

    patches.load ("Glass Choir");
    EXPECT_EQ (display->getPatchNameText(), "Glass Choir");

    // Made after the load, so no patchChanged reaches it; it has to ask the source for the name
    // while it is being made.
    QVJuce_TextDisplay second (*processor, &patches);
    EXPECT_EQ (second.getPatchNameText(), "Glass Choir");

    // Two displays were registered; destroying one must leave exactly the other.
    display.reset();
    EXPECT_EQ (patches.listeners.size(), 1);
    patches.load ("Bells"); // reaches no destroyed display
    EXPECT_EQ (second.getPatchNameText(), "Bells");
}

TEST_F (TextDisplayTest, TouchedParameterShowsForTheStoredDisplayTimeThenThePatchNameReturns)
{
    patches.load ("Glass Choir");
    // The stored setting (2 s, the default) counts from the start: 4 s, not 15.
    EXPECT_EQ (display->getParameterDisplayTime(), 4000);

    showCutoff();
    EXPECT_TRUE (display->isShowingParameter());
    EXPECT_EQ (display->getParameterNameText(), "KVO 3 VCF Cutoff: ");
    EXPECT_EQ (display->getParameterValueText(), parameter ("voice3vcfcutoff").getCurrentValueAsText());
    EXPECT_TRUE (display->isTimerRunning());
    EXPECT_EQ (display->getTimerInterval(), 4000);

    // Stands for the end of the display time: the name comes back and the timer stops itself.
    display->timerCallback();
    EXPECT_FALSE (display->isShowingParameter());
    EXPECT_EQ (display->getPatchNameText(), "Glass Choir");
    EXPECT_FALSE (display->isTimerRunning());

    // The time shown is the stored number of seconds plus two: 4 gives 6000 ms, and 8 in the next
    // test gives 10000. A change of the setting reaches a display that already exists.
    processor->getUserSettings().setProperty ("parameterDisplayTimerLength", 4, nullptr);
    EXPECT_EQ (display->getParameterDisplayTime(), 6000);
    showCutoff();
    EXPECT_EQ (display->getTimerInterval(), 6000);
}

TEST_F (TextDisplayTest, StoredSettingIsReadWhenTheDisplayIsMade)
{
    processor->getUserSettings().setProperty ("parameterDisplayTimerLength", 8, nullptr);
    QVJuce_TextDisplay later (*processor, &patches);
    EXPECT_EQ (later.getParameterDisplayTime(), 10000);
}

TEST_F (TextDisplayTest, QuickSaveShowsItsNoticeForFourSecondsThenTheStoredName)
{
    patches.load ("Glass Choir");
    patches.save();
    EXPECT_EQ (display->getPatchNameText(), "Patch Quick Saved");
    auto& restore = display->getQuickSaveRestoreTimer();
    EXPECT_TRUE (restore.isTimerRunning());
    EXPECT_EQ (restore.getTimerInterval(), 4000);

    showCutoff(); // a parameter replaces the notice...
    EXPECT_TRUE (display->isShowingParameter());
    // The notice has its own timer, separate from the one that ends a parameter's display. Its
    // callback ends the parameter's display as well.
    restore.timerCallback(); // ...and the notice's end still brings the name back
    EXPECT_EQ (display->getPatchNameText(), "Glass Choir");
    EXPECT_FALSE (display->isShowingParameter());
    EXPECT_FALSE (restore.isTimerRunning());

    patches.save();
    patches.save();
    EXPECT_TRUE (restore.isTimerRunning()) << "a second save restarts the four seconds";
}

// A display made while a patch plays (the editor opened again), before any patch changes: a notice
// gives way to that patch's name, and to the greeting only where no patch plays.
TEST_F (TextDisplayTest, ANoticeGivesWayToThePatchPlayingWhenTheDisplayWasMade)
{
    struct Case
    {
        const char* playing;
        std::function<void (QVJuce_TextDisplay&)> notice;
        const char* shownAfter;
    };
    // The first notice comes through the patch source's listeners, the other two straight from the
    // display. The name left on show depends on what was playing and not on how the notice came.
    const Case cases[] = {
        {"Glass Choir", [this] (QVJuce_TextDisplay&) { patches.save(); }, "Glass Choir"},
        {"Glass Choir", [] (QVJuce_TextDisplay& d) { d.showNotice ("Not saved: the browser is busy"); }, "Glass Choir"},
        {"", [] (QVJuce_TextDisplay& d) { d.showNotice ("Not saved: the browser is busy"); }, "Welcome to Vorda"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.playing) + " playing");
        // Set directly and not through load, so no listener hears of it and the new display can
        // learn the name only by asking.
        patches.name = c.playing;
        QVJuce_TextDisplay reopened (*processor, &patches);
        c.notice (reopened);
        // Without this check the test would pass even if the notice had never replaced the name.
        ASSERT_NE (reopened.getPatchNameText(), juce::String (c.shownAfter)) << "the notice is shown";
        reopened.getQuickSaveRestoreTimer().timerCallback();
        EXPECT_EQ (reopened.getPatchNameText(), juce::String (c.shownAfter));
    }
}

TEST_F (TextDisplayTest, StateLoadHoldsParametersBackUntilItsTimerClearsTheFlag)
{
    processor->stateLoading = true;
    // With the flag set, a touched parameter is not shown; the display starts its hold-off timer
    // instead.
    showCutoff();
    EXPECT_FALSE (display->isShowingParameter());
    EXPECT_TRUE (display->isHoldingOff());
    EXPECT_EQ (display->getTimerInterval(), QVJuce_TextDisplay::holdOffMilliseconds);

    // The hold-off belongs to the display, so clearing the processor's flag does not end it early.
    processor->stateLoading = false;
    showCutoff();
    EXPECT_FALSE (display->isShowingParameter()) << "nothing shows during the hold-off";

    // Set again so that the check below proves the callback itself clears the flag.
    processor->stateLoading = true;
    display->timerCallback();
    EXPECT_FALSE (display->isHoldingOff());
    EXPECT_FALSE (processor->stateLoading.load());
    showCutoff();
    EXPECT_TRUE (display->isShowingParameter());
}

TEST_F (TextDisplayTest, MetadataAddedToTheSettingsNamesThePatch)
{
    juce::ValueTree metadata ("metadata");
    metadata.setProperty ("name", "Warm Strings", nullptr);
    // Adding the child is enough: the display reacts to the change in the settings tree, with no
    // call on the patch source.
    processor->getUserSettings().appendChild (metadata, nullptr);
    EXPECT_EQ (display->getPatchNameText(), "Warm Strings");
    EXPECT_EQ (display->getStoredPatchName(), "Warm Strings");
}

TEST_F (TextDisplayTest, TypedValueGoesToTheTouchedParameter)
{
    auto& cutoff = parameter ("voice3vcfcutoff");
    QVJuce_VORDA_SmallKnob knob;
    knob.setBounds (0, 0, 40, 40);
    // The attachment links the knob to the display, so the press below makes the cutoff the
    // display's current parameter, the one typed text goes to.
    GUIAttachment attachment (cutoff, knob, nullptr, display.get());
    knob.mouseDown (mouseEvent (knob, {20.0f, 20.0f}));
    knob.mouseUp (mouseEvent (knob, {20.0f, 20.0f}));
    ASSERT_EQ (display->getCurrentParameter(), &cutoff);

    // The text is the parameter's own wording for 0.25. Wording can round, so the result is
    // compared with the value that text converts back to and not with 0.25.
    const auto typed = cutoff.getText (0.25f, 100);
    // The synchronous notification applies the typed text before setText returns, so the checks
    // need no message loop.
    display->getParameterValueLabel().setText (typed, juce::sendNotificationSync);
    EXPECT_NEAR (cutoff.getValue(), cutoff.getValueForText (typed), 1.0e-6f);
    EXPECT_NEAR (knob.getNormalisedValue(), cutoff.getValue(), 1.0e-5f) << "the knob follows";
}

// While MIDI learn is on, a touched control becomes the learn target; a double-click forgets its
// controller.
class LearnRoutingTest : public TextDisplayTest
{
protected:
    LearnRoutingTest()
    {
        for (auto* knob : {&first, &second})
            knob->setBounds (0, 0, 40, 40);
        // The parameter IDs are given before learn mode is switched on below, where the knobs are
        // handed the parameter state.
        first.setParameterID ("voice3vcfcutoff");
        second.setParameterID ("voice3vcfresonance");
        processor->setMidiLearnActive (true);
        for (auto* knob : {&first, &second})
            knob->setMidiLearnMode (true, processor->getParameterState());
    }

    ~LearnRoutingTest() override
    {
        // Runs before the knobs are destroyed, so the handler is not left pointing at a control
        // that is gone.
        processor->setMidiLearnTarget (nullptr, nullptr);
        processor->setMidiLearnActive (false);
    }

    static void press (QVJuce_View& view)
    {
        view.mouseDown (mouseEvent (view, {20.0f, 20.0f}));
        view.mouseUp (mouseEvent (view, {20.0f, 20.0f}));
    }

    QVJuce_VORDA_SmallKnob first, second;
    // The attachments follow the knobs in the class and refer to them, so they are destroyed
    // first.
    GUIAttachment firstAttachment{parameter ("voice3vcfcutoff"), first, nullptr, display.get()};
    GUIAttachment secondAttachment{parameter ("voice3vcfresonance"), second, nullptr, display.get()};
};

TEST_F (LearnRoutingTest, PressInLearnModeMakesTheControlTheTargetOnce)
{
    auto& handler = processor->getMidiCCHandler();
    press (first);
    EXPECT_EQ (handler.getLearnTargetParameter(), &parameter ("voice3vcfcutoff"));
    EXPECT_EQ (handler.getLearnTargetControl(), &first);
    EXPECT_TRUE (first.isLearnHighlighted());

    press (first);
    EXPECT_TRUE (first.isLearnHighlighted()) << "the same control again changes nothing";

    // There is one target at a time: pressing the second knob takes the highlight from the first.
    press (second);
    EXPECT_EQ (handler.getLearnTargetControl(), &second);
    EXPECT_FALSE (first.isLearnHighlighted());
    EXPECT_TRUE (second.isLearnHighlighted());
    EXPECT_FLOAT_EQ (parameter ("voice3vcfresonance").getValue(), 0.0f) << "learning moves no value";
}

TEST_F (LearnRoutingTest, DoubleClickForgetsALearnedControllerAndIgnoresNone)
{
    auto& handler = processor->getMidiCCHandler();
    handler.assignController ("voice3vcfcutoff", {21, &parameter ("voice3vcfcutoff")});
    // Learn mode is set again once the mapping exists, and the knob then holds controller 21.
    first.setMidiLearnMode (true, processor->getParameterState());
    ASSERT_EQ (first.getMidiCCNumber(), 21);

    second.mouseDoubleClick (mouseEvent (second, {}));
    EXPECT_EQ (handler.getControllerNumber ("voice3vcfcutoff"), 21) << "a control without a controller clears nothing";

    first.mouseDoubleClick (mouseEvent (first, {}));
    // No controller is written as -1 in three places that must agree: the handler, the stored
    // mapping's CCNumber and the knob.
    EXPECT_EQ (handler.getControllerNumber ("voice3vcfcutoff"), -1);
    EXPECT_EQ (static_cast<int> (handler.findMapping ("voice3vcfcutoff")["CCNumber"]), -1);
    EXPECT_EQ (first.getMidiCCNumber(), -1);
}
} // namespace
