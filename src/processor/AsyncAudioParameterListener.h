// Follows one host parameter for message-thread code (editor views, the MIDI controller handler).
// The parameter may change on any thread; the latest plain value is kept atomically and the owner's
// callback runs on the message thread: at once when the change happens there, otherwise from a
// shared message-thread poll, so any number of changes in between give one call with the newest value.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace Tavrin
{
class AsyncAudioParameterListener : public juce::AudioProcessorParameter::Listener
{
public:
    AsyncAudioParameterListener();
    ~AsyncAudioParameterListener() override;

    // Message thread (or the owner's constructing thread). Moves the listener to `newParameter`
    // (not null, must outlive the listener) and reads its current value; the callback is not run.
    void attachToParameter (juce::RangedAudioParameter* newParameter);

    // Any thread, the audio thread included: no allocation, no lock of this class's own.
    void parameterValueChanged (int parameterIndex, float newNormalisedValue) override;
    void parameterGestureChanged (int, bool) override {}

    // Runs the callback now on the message thread; from any other thread, marks it due for the
    // next poll of the message thread. Owners call it after setting `callback` to show the value.
    void deliverValue();

    // Message thread: runs the callback if one is set.
    void handleAsyncUpdate();

    // Sets the watched parameter from a plain value, snapped to its legal values, and tells the
    // host and every listener (this one included).
    void setValue (float plainValue);

    float getValue() const noexcept { return value.load (std::memory_order_acquire); }
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    // Set by the owner after attachToParameter, before changes can arrive; reads getValue().
    std::function<void()> callback;

private:
    class DeliveryTimer;
    friend class DeliveryTimer;

    // Message thread: runs the callback when a change from another thread is waiting.
    void deliverPendingChange();

    juce::RangedAudioParameter* parameter = nullptr;
    std::atomic<float> value{0.0f};
    std::atomic<bool> changePending{false};
    juce::SharedResourcePointer<DeliveryTimer> deliveryTimer;

    JUCE_DECLARE_NON_COPYABLE (AsyncAudioParameterListener)
};
} // namespace Tavrin
