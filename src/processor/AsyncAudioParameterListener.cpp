#include "processor/AsyncAudioParameterListener.h"

namespace Tavrin
{
// One message-thread timer shared by every listener of the process. A change on a thread other than
// the message thread only sets the listener's flag: the framework's asynchronous updater would post
// a message from the changing thread, which takes the message queue's lock and may allocate there.
class AsyncAudioParameterListener::DeliveryTimer : private juce::Timer
{
public:
    ~DeliveryTimer() override { stopTimer(); }

    void add (AsyncAudioParameterListener* listener)
    {
        listeners.add (listener);
        if (!isTimerRunning())
            startTimer (pollIntervalMilliseconds);
    }

    void remove (AsyncAudioParameterListener* listener) { listeners.remove (listener); }

private:
    static constexpr int pollIntervalMilliseconds = 10;

    void timerCallback() override
    {
        // A callback may destroy the last listener (an editor closing); this keeps the timer alive
        // until the walk is over.
        juce::SharedResourcePointer<DeliveryTimer> keepAlive;
        listeners.call ([] (AsyncAudioParameterListener& listener) { listener.deliverPendingChange(); });
    }

    // Listeners come and go on the message thread or on a constructing host thread, so the list locks;
    // the changing threads never touch it.
    juce::ListenerList<AsyncAudioParameterListener, juce::Array<AsyncAudioParameterListener*, juce::CriticalSection>>
        listeners;
};

AsyncAudioParameterListener::AsyncAudioParameterListener()
{
    deliveryTimer->add (this);
}

AsyncAudioParameterListener::~AsyncAudioParameterListener()
{
    // After removeListener returns no change of the parameter is still calling in.
    if (parameter != nullptr)
        parameter->removeListener (this);

    deliveryTimer->remove (this);
}

void AsyncAudioParameterListener::attachToParameter (juce::RangedAudioParameter* newParameter)
{
    jassert (newParameter != nullptr);

    if (parameter != nullptr)
        parameter->removeListener (this);

    parameter = newParameter;
    parameter->addListener (this);
    value.store (parameter->getNormalisableRange().convertFrom0to1 (parameter->getValue()), std::memory_order_release);
}

// Any thread. The plain value is not snapped to the range's interval: it is what the host sent.
void AsyncAudioParameterListener::parameterValueChanged (int, float newNormalisedValue)
{
    value.store (parameter->getNormalisableRange().convertFrom0to1 (newNormalisedValue), std::memory_order_release);
    deliverValue();
}

void AsyncAudioParameterListener::deliverValue()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        changePending.store (false, std::memory_order_relaxed);
        handleAsyncUpdate();
    }
    else
    {
        changePending.store (true, std::memory_order_release);
    }
}

void AsyncAudioParameterListener::deliverPendingChange()
{
    if (changePending.exchange (false, std::memory_order_acq_rel))
        handleAsyncUpdate();
}

void AsyncAudioParameterListener::handleAsyncUpdate()
{
    if (callback)
        callback();
}

void AsyncAudioParameterListener::setValue (float plainValue)
{
    jassert (parameter != nullptr);

    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
}
} // namespace Tavrin
