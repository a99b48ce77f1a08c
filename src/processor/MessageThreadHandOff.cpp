#include "processor/MessageThreadHandOff.h"

#include <juce_events/juce_events.h>

#include <mutex>

// Shared with every piece of work on its way, so one that arrives after the owner ended finds
// out, and the owner's end waits for one that runs.
struct MessageThreadHandOff::Owner
{
    std::recursive_mutex lock;
    bool alive = true;
};

MessageThreadHandOff::MessageThreadHandOff() : owner (std::make_shared<Owner>()) {}

MessageThreadHandOff::~MessageThreadHandOff()
{
    close();
}

void MessageThreadHandOff::close()
{
    const std::lock_guard<std::recursive_mutex> ending (owner->lock);
    owner->alive = false;
}

bool MessageThreadHandOff::isOnMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

void MessageThreadHandOff::run (std::function<void()> work)
{
    if (isOnMessageThread())
    {
        const std::lock_guard<std::recursive_mutex> running (owner->lock);
        if (owner->alive)
            work();
        return;
    }

    juce::MessageManager::callAsync (
        [shared = owner, work = std::move (work)]
        {
            const std::lock_guard<std::recursive_mutex> running (shared->lock);
            if (shared->alive)
                work();
        });
}
