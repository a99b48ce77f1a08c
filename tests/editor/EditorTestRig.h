// The editor's voice-module section as the root view builds it, for the editor tests: a prepared
// processor, the eight modules in the all-modules view, both mixers with a key state the test sets,
// the parameter display, and the root view's wiring with its pressure-ring handler. Test thread
// (the message thread of the test).
#pragma once

#include "editor/KeyStateSource.h"
#include "editor/ModuleWiring.h"
#include "processor/ProcessorTestHost.h"
#include "support/WaitLimits.h"
#include "widgets/QVJuce_TextDisplay.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace juce
{
// Rectangles in failure messages as "x y w h".
inline void PrintTo (const Rectangle<int>& rectangle, std::ostream* stream)
{
    *stream << rectangle.toString();
}

inline void PrintTo (const StringArray& strings, std::ostream* stream)
{
    *stream << "{\"" << strings.joinIntoString ("\", \"") << "\"}";
}

inline void PrintTo (const String& text, std::ostream* stream)
{
    *stream << "\"" << text << "\"";
}
} // namespace juce

namespace vorda::test
{
// Keys the test holds down.
class FakeKeyState : public KeyStateSource
{
public:
    bool isKeyCurrentlyDown (int keyCode) const override { return held.count (keyCode) > 0; }
    std::set<int> held;
};

class EditorTestRig
{
public:
    static constexpr int moduleWidth = 571, moduleHeight = 545;

    // `beforeEditorOpens` sets the processor's state before any view exists, as a host or a patch
    // would before the editor opens.
    explicit EditorTestRig (const std::function<void (VordaAudioProcessor&)>& beforeEditorOpens = {})
        : processor (prepare (beforeEditorOpens))
    {
        rings = ModuleWiring::wireAll (state(), modules, lowerMixer, upperMixer, state().undoManager, &display);
        modules.setBounds (0, 0, 4 * moduleWidth + 1, 2 * moduleHeight + 1);
        lowerMixer.setBounds (0, 0, 266, 546);
        upperMixer.setBounds (0, 0, 266, 545);
    }

    static std::unique_ptr<VordaAudioProcessor> prepare (const std::function<void (VordaAudioProcessor&)>& setUp)
    {
        auto prepared = makeProcessor (48000.0, 256);
        if (setUp)
            setUp (*prepared);
        return prepared;
    }

    juce::AudioProcessorValueTreeState& state() { return processor->getParameterState(); }
    QVJuce_VORDA_KVO& module (int moduleNumber) { return modules.getModule (moduleNumber); }
    QVJuce_VORDA_KVOFrontPanel& front (int moduleNumber) { return module (moduleNumber).frontPanel; }
    QVJuce_VORDA_KVORearPanel& rear (int moduleNumber) { return module (moduleNumber).rearPanel; }
    QVJuce_VORDA_VolumePanel& mixerOf (int moduleNumber) { return moduleNumber <= 4 ? lowerMixer : upperMixer; }
    QVJuce_VORDA_LargeAmpKnob& levelKnob (int moduleNumber)
    {
        return mixerOf (moduleNumber).levelKnobs[static_cast<std::size_t> ((moduleNumber - 1) % 4)];
    }

    float plain (const juce::String& id) { return plainValue (*processor, id); }
    void set (const juce::String& id, float value) { setParameter (*processor, id, value); }

    // As the main view applies a new Edit Mode: the host parameter (the engine's link groups follow
    // it) and every module panel.
    void setEditMode (int mode)
    {
        set ("EditMode", static_cast<float> (mode));
        modules.setEditMode (mode);
    }

    void lockModule (int moduleNumber, bool locked)
    {
        module (moduleNumber).setModuleLocked (locked ? 1.0f : 0.0f);
        run (*processor, 64, 64); // the engine takes the lock at its next block
    }

    // A user's drag step on a control: the control changes and tells its attachments at once.
    static void turn (QVJuce_View& control, float value)
    {
        control.setValue (value);
        control.handleAsyncUpdate();
    }

    // Until `done` holds, running the message loop; the limit only ends a test whose change never
    // arrives (another thread's change reaches the message thread at its next poll, which a loaded
    // machine can put off for seconds).
    template <typename Predicate> static bool waitFor (Predicate done) { return loopMessagesUntil (done); }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor;
    FakeKeyState keys;
    QVJuce_TextDisplay display{*processor, nullptr};
    // In the root view's order: the modules go before the mixers whose knobs they show rings on.
    QVJuce_VORDA_VolumePanel lowerMixer{1, *processor, keys};
    QVJuce_VORDA_VolumePanel upperMixer{2, *processor, keys};
    QVJuce_VORDA_KVOView modules{*processor, processor->getParameterState()};
    std::unique_ptr<VORDA_ATCoronaHandler> rings;
};

// The editor's notes to the audio thread since the last call: (module, message) pairs.
inline std::vector<UiMidiEvent> takeUiMidi (VordaAudioProcessor& processor)
{
    static std::array<UiMidiEvent, LockFreeQueue<UiMidiEvent>::capacity> events;
    const int count = processor.uiMidiQueue.popAll (events.data());
    return {events.begin(), events.begin() + count};
}
} // namespace vorda::test
