// What the widget tests need: synthetic mouse events, a recorder of a view's action messages and
// listener calls, and a counter of a parameter's gestures. Message thread (the test's thread).
#pragma once

#include "widgets/QVJuce_View.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vorda::test
{
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                    juce::Point<float> downPosition = {}, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, juce::Time(), downPosition, juce::Time(), clicks,
                             false);
}

// Runs the message loop long enough for posted messages and asynchronous updates to arrive.
inline void runMessageLoop (int milliseconds = 5)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Collects a broadcaster's action messages (they arrive through the message loop).
class MessageRecorder : public juce::ActionListener
{
public:
    explicit MessageRecorder (juce::ActionBroadcaster& source) : broadcaster (source)
    {
        broadcaster.addActionListener (this);
    }
    ~MessageRecorder() override { broadcaster.removeActionListener (this); }

    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    // The messages that arrived since the last call.
    juce::StringArray take()
    {
        runMessageLoop();
        auto taken = messages;
        messages.clear();
        return taken;
    }

private:
    juce::ActionBroadcaster& broadcaster;
    juce::StringArray messages;
};

class ListenerRecorder : public QVJuce_View::Listener
{
public:
    explicit ListenerRecorder (QVJuce_View& viewToWatch) : view (viewToWatch) { view.addListener (this); }
    ~ListenerRecorder() override { view.removeListener (this); }

    void viewValueChanged (QVJuce_View&) override { ++valueChanges; }
    void midiMappingClearRequested (QVJuce_View&) override { ++clearRequests; }

    int valueChanges = 0;
    int clearRequests = 0;

private:
    QVJuce_View& view;
};

class GestureCounter : public juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& parameterToWatch) : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0;
    int ends = 0;
    int valueChanges = 0;

private:
    juce::AudioProcessorParameter& parameter;
};

// Paints the view (and what it holds) into an image, as a parent would, so that a buffered view's
// drawing runs only when the view asked to be drawn again.
inline void paintInto (juce::Component& component, juce::Image& canvas)
{
    juce::Graphics g (canvas);
    component.paintEntireComponent (g, false);
}
} // namespace vorda::test
