// Binds a control to one host parameter as the framework's ParameterAttachment does: gestures that
// open an undo transaction, value sets that notify the host, and a callback with the new plain value.
// A change made on the message thread calls back at once; one made on another thread (automation, a
// mapped controller on the audio thread) is picked up by the message thread's shared poll, so the
// changing thread never posts a message, takes a lock or allocates. Message thread, except the
// parameter's own change callback, which any thread may run.
#pragma once

#include "processor/AsyncAudioParameterListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class PolledParameterAttachment
{
public:
    PolledParameterAttachment (juce::RangedAudioParameter& parameter, std::function<void (float)> onPlainValueChanged,
                               juce::UndoManager* undoManager = nullptr);
    // Stops listening (nothing pending is delivered afterwards) and ends a gesture still open.
    ~PolledParameterAttachment();

    // Calls back with the parameter's current plain value.
    void sendInitialUpdate();

    // Sets the parameter from a plain value (snapped to its legal values) when that changes its
    // 0..1 value; host and listeners hear it.
    void setValueAsPartOfGesture (float plainValue);
    void setValueAsCompleteGesture (float plainValue);

    // A new undo transaction and the host's change gesture.
    void beginGesture();
    void endGesture();
    int getOpenGestureCount() const noexcept { return openGestures; }

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

private:
    juce::RangedAudioParameter& parameter;
    juce::UndoManager* undoManager;
    std::function<void (float)> onPlainValueChanged;
    Tavrin::AsyncAudioParameterListener follower;
    int openGestures = 0;

    JUCE_DECLARE_NON_COPYABLE (PolledParameterAttachment)
};
