/*
 * Listens to the lock parameters between attach and detach, and turns each change into a lock
 * state plus a flag for the message thread.
 */
#include "processor/ModuleLockFollower.h"

void ModuleLockFollower::attach (
    const std::array<juce::AudioProcessorParameter*, ModuleLockStates::numModules>& lockParameters)
{
    // Without this, parameters from an earlier attach would keep calling this listener.
    detach();
    parameters = lockParameters;
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->addListener (this);
}

void ModuleLockFollower::detach()
{
    for (auto*& parameter : parameters)
    {
        if (parameter != nullptr)
            parameter->removeListener (this);
        parameter = nullptr;
    }
}

void ModuleLockFollower::parameterValueChanged (int parameterIndex, float newValue)
{
    for (std::size_t k = 0; k < parameters.size(); ++k)
    {
        if (parameters[k] == nullptr || parameters[k]->getParameterIndex() != parameterIndex)
            continue;

        // Index 2 is module 3. The flag follows the state, so whoever takes it finds the new
        // state.
        locks.setLocked (static_cast<int> (k) + 1, newValue >= 0.5f);
        treeBehind.store (true);
        return;
    }
}
