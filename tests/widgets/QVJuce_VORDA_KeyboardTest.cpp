#include "widgets/QVJuce_VORDA_Keyboard.h"

#include "engine/vordavoice.h"
#include "processor/ProcessorTestHost.h"
#include "support/AllocationGuard.h"
#include "support/WindowEvents.h"
#include "widgets/GUIAttachment.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::mouseEvent;
using vorda::test::setParameter;

// What the processor's keyboard state hears, with the channel.
class NoteLog : public juce::MidiKeyboardState::Listener
{
public:
    explicit NoteLog (juce::MidiKeyboardState& stateToWatch) : state (stateToWatch) { state.addListener (this); }
    ~NoteLog() override { state.removeListener (this); }

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        ons.push_back ({channel, note});
    }
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        offs.push_back ({channel, note});
    }

    std::vector<std::pair<int, int>> ons, offs;

private:
    juce::MidiKeyboardState& state;
};

class KeyboardTest : public ::testing::Test
{
protected:
    KeyboardTest()
    {
        keyboard->setSize (978, 200);
        // Presses find their key through what is shown.
        keyboard->setVisible (true);
    }

    auto& keys() { return keyboard->getKeyboardComponent(); }

    // (978 / 48) x 1.69 = 33.8 would put the top C 2 pixels outside: 978 over the 29 white keys.
    static constexpr float keyWidth = 978.0f / 29.0f;

    // A press in the middle of a white key's lower half (below the black keys). The framework keyboard
    // finds the key under the mouse only on a shown window: see KeyboardOnScreen.
    void press (int note)
    {
        const auto x = keys().getKeyStartPosition (note) + keys().getKeyWidth() * 0.5f;
        const juce::Point<float> position (x, static_cast<float> (keys().getHeight()) * 0.9f);
        keys().mouseDown (mouseEvent (keys(), position));
    }

    void release (int note)
    {
        const auto x = keys().getKeyStartPosition (note) + keys().getKeyWidth() * 0.5f;
        keys().mouseUp (mouseEvent (keys(), {x, static_cast<float> (keys().getHeight()) * 0.9f}));
    }

    int soundingModules()
    {
        int sounding = 0;
        for (auto* module : processor->getVoiceModules())
            sounding += module->isIdle() ? 0 : 1;
        return sounding;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = vorda::test::makeProcessor (48000.0, 512);
    std::unique_ptr<QVJuce_VORDA_Keyboard> keyboard =
        std::make_unique<QVJuce_VORDA_Keyboard> (processor->getKeyboardState(), processor->getParameterState());
};

TEST_F (KeyboardTest, LaysOutTheSplitSliderAndFortyNineKeysAcrossTheWidth)
{
    EXPECT_EQ (keyboard->splitSlider.getBounds(), juce::Rectangle<int> (0, 0, 978, 20));
    EXPECT_EQ (keys().getBounds(), juce::Rectangle<int> (0, 20, 978, 180));
    EXPECT_FLOAT_EQ (keys().getKeyWidth(), keyWidth);
    EXPECT_EQ (keys().getRangeStart(), 36);
    EXPECT_EQ (keys().getRangeEnd(), 84);
    EXPECT_FLOAT_EQ (keys().getKeyStartPosition (36), 0.0f);
    EXPECT_FALSE (keys().getWantsKeyboardFocus()) << "the editor's key commands keep the focus";

    EXPECT_FLOAT_EQ (keyboard->splitSlider.getMinimum(), 36.0f);
    EXPECT_FLOAT_EQ (keyboard->splitSlider.getMaximum(), 85.0f);
    EXPECT_FLOAT_EQ (keyboard->splitSlider.getValue(), 60.0f);
    EXPECT_FALSE (keyboard->splitSlider.isVertical());
}

TEST_F (KeyboardTest, TheSplitTrianglePointsAtTheSplitKey)
{
    struct Case
    {
        int note;
        float tip;
    };
    const auto start = [this] (int note) { return keys().getKeyStartPosition (note); };
    const Case cases[] = {
        {60, start (60)},                   // C: a white key's start
        {61, start (61)},                   // C sharp: the black key's start
        {62, start (61) + 0.6f * keyWidth}, // D: the right edge of the black key below it
        {64, start (63) + 0.6f * keyWidth}, // E
        {65, start (65)},                   // F: no black key on its left
    };
    for (const auto& c : cases)
    {
        keyboard->splitSlider.setValue (static_cast<float> (c.note));
        EXPECT_FLOAT_EQ (keyboard->splitSlider.getTriangleTipX(), c.tip) << c.note;
    }
    EXPECT_NEAR (start (60), 14 * keyWidth, 1.0e-3f) << "fourteen white keys from C2 to C4";
}

TEST_F (KeyboardTest, TheSplitSliderFollowsItsParameter)
{
    auto& split = vorda::test::hostParameter (*processor, "KeyboardSplitPosition");
    GUIAttachment attachment (split, keyboard->splitSlider, nullptr, nullptr);
    setParameter (*processor, "KeyboardSplitPosition", 48.0f);
    EXPECT_FLOAT_EQ (keyboard->splitSlider.getValue(), 48.0f);
}

TEST_F (KeyboardTest, TheDrumModeMarkShowsOnlyWhileDrumModeIsOn)
{
    EXPECT_FALSE (keyboard->showsDrumModeMark());
    setParameter (*processor, "DrumMode", 1.0f);
    EXPECT_TRUE (keyboard->showsDrumModeMark());
    const auto mark = keyboard->getDrumModeMarkArea();
    EXPECT_FLOAT_EQ (mark.getX(), 6.75f * keyWidth);
    EXPECT_FLOAT_EQ (mark.getRight(), 12.0f * keyWidth);
    EXPECT_FLOAT_EQ (mark.getHeight(), 20.0f);
    setParameter (*processor, "DrumMode", 0.0f);
    EXPECT_FALSE (keyboard->showsDrumModeMark());

    keyboard->setSplitSliderVisible (false);
    EXPECT_FALSE (keyboard->splitSlider.isVisible());
}

// The keys the keyboard holds are played by the processor's next blocks without touching the heap
// (the host's event buffer keeps its room, as hosts keep it).
TEST_F (KeyboardTest, TheAudioThreadTouchesNoHeapWhileTheKeyboardPlays)
{
    if (!vorda::test::AllocationGuard::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    juce::AudioBuffer<float> buffer (2, 512);
    // A host's event buffer keeps its room from block to block.
    juce::MidiBuffer events;
    events.ensureSize (2048);

    auto& state = processor->getKeyboardState();
    for (int note : {60, 62, 64, 65})
    {
        // What a press and a release on the keyboard do: the keyboard state's note-on and note-off.
        state.noteOn (QVJuce_VORDA_Keyboard::midiChannel, note, 1.0f);
        {
            vorda::test::AllocationGuard guard;
            processor->processBlock (buffer, events);
        }
        events.clear();
        state.noteOff (QVJuce_VORDA_Keyboard::midiChannel, note, 0.0f);
        {
            vorda::test::AllocationGuard guard;
            processor->processBlock (buffer, events);
        }
        events.clear();
    }
}
//==============================================================================
// Mouse presses on the keys: the framework keyboard takes a press only inside a window on a screen.
// Without a display these skip; CTest runs them again under a virtual X server
// (Widgets.KeyboardPlaysUnderAVirtualDisplay).
class KeyboardOnScreen : public KeyboardTest
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs a display";

        vorda::test::ignoreXErrors();

        keyboard->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        keyboard->setVisible (true);
        // The window is shown once the X server has mapped it (seconds on a loaded machine).
        ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([this] { return keyboard->isShowing(); }));
        ASSERT_TRUE (vorda::test::deliverPostedMessages());
    }
};

TEST_F (KeyboardOnScreen, APressedKeyReachesTheNextBlockAsAChannelOneNote)
{
    NoteLog log (processor->getKeyboardState());
    press (64);
    EXPECT_EQ (log.ons, (std::vector<std::pair<int, int>>{{1, 64}}));
    EXPECT_TRUE (processor->getKeyboardState().isNoteOn (1, 64));

    vorda::test::run (*processor, 512, 512);
    EXPECT_EQ (soundingModules(), 1);

    release (64);
    EXPECT_EQ (log.offs, (std::vector<std::pair<int, int>>{{1, 64}}));
}

TEST_F (KeyboardOnScreen, ClosingTheEditorWithAKeyHeldReleasesThatNoteOnly)
{
    setParameter (*processor, "KeyboardVoiceMode", 0.0f); // polyphonic: each note its own module
    NoteLog log (processor->getKeyboardState());
    processor->getKeyboardState().noteOn (1, 40, 1.0f); // another source's note
    press (67);
    vorda::test::run (*processor, 512, 512);
    auto* module = [this]
    {
        for (auto* candidate : processor->getVoiceModules())
            if (!candidate->isIdle() && candidate->getPitchNote() == 67)
                return candidate;
        return static_cast<vordavoice*> (nullptr);
    }();
    ASSERT_NE (module, nullptr);

    keyboard.reset();
    EXPECT_EQ (log.offs, (std::vector<std::pair<int, int>>{{1, 67}}));
    EXPECT_FALSE (processor->getKeyboardState().isNoteOn (1, 67));
    EXPECT_TRUE (processor->getKeyboardState().isNoteOn (1, 40));

    vorda::test::run (*processor, 512, 512);
    EXPECT_EQ (module->getEnvelope1().getStage(), AnalogEnvelope::releaseStage);
}

} // namespace
