/*
 * Registers with the manager for its whole life, so the manager must outlive it. Events that
 * arrive on the message thread go straight to the listeners; a save reported from another thread
 * leaves a flag and an async update, which handleAsyncUpdate turns into the listeners' call.
 */
#include "widgets/PatchManagerNameSource.h"

PatchManagerNameSource::PatchManagerNameSource (QVJuce_UniversalPatchManager& managerToFollow)
    : manager (managerToFollow)
{
    manager.addListener (this);
}

PatchManagerNameSource::~PatchManagerNameSource()
{
    // Unregistered before the cancel, so that a later save cannot trigger another update on an
    // object that is going.
    manager.removeListener (this);
    cancelPendingUpdate();
}

juce::String PatchManagerNameSource::getCurrentPatchName() const
{
    return manager.getCurrentPatchName();
}

void PatchManagerNameSource::addListener (PatchNameSource::Listener* listener)
{
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void PatchManagerNameSource::removeListener (PatchNameSource::Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void PatchManagerNameSource::patchAboutToLoad (QVJuce_UniversalPatchManager&)
{
    // Asked without creating, so a process with no message manager does not get one made on the
    // loading thread.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
        juce::MessageManager::getInstance()->isThisTheMessageThread())
        callListeners ([] (PatchNameSource::Listener& l) { l.patchAboutToLoad(); });
}

void PatchManagerNameSource::patchChanged (QVJuce_UniversalPatchManager&)
{
    callListeners ([] (PatchNameSource::Listener& l) { l.patchChanged(); });
}

void PatchManagerNameSource::currentPatchSaved (QVJuce_UniversalPatchManager&)
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
        juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        callListeners ([] (PatchNameSource::Listener& l) { l.currentPatchSaved(); });
        return;
    }

    // Set before the trigger, so the update finds it. Saves that come before the update runs are
    // told to the listeners once.
    savePending.store (true);
    triggerAsyncUpdate();
}

void PatchManagerNameSource::handleAsyncUpdate()
{
    if (savePending.exchange (false))
        callListeners ([] (PatchNameSource::Listener& l) { l.currentPatchSaved(); });
}
