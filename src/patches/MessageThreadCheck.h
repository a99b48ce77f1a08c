// Whether the calling thread may touch what belongs to the message thread (the library tree, the
// parameter state's undo manager): the message thread itself, or any thread while there is no
// message loop at all (tests and tools). Any thread.
#pragma once

#include <juce_events/juce_events.h>

inline bool isOnMessageThreadOrWithoutLoop()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}
