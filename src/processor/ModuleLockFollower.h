// Keeps the module lock states in step with the modules' "Lock" host parameters, whichever thread
// moves them: a host's automation (often the audio thread), a group lock switch the audio thread
// acts on, or the lock tree's own write. The states change at once, so a save or a patch load that
// follows goes by them; the lock tree, which belongs to the message thread, is told to catch up.
// Attached and detached by the processor's constructor and destructor; the listener runs on any
// thread and never waits, locks or allocates.
#pragma once

#include "patches/ModuleLockStates.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class ModuleLockFollower : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ModuleLockFollower (ModuleLockStates& locksToKeep) : locks (locksToKeep) {}
    ~ModuleLockFollower() override { detach(); }

    // Construction: the "Lock" host parameter of modules 1..8 (null entries are skipped).
    void attach (const std::array<juce::AudioProcessorParameter*, ModuleLockStates::numModules>& lockParameters);
    void detach();

    // Message thread: whether a lock changed since the last call (the lock tree may be behind).
    bool takeTreeBehind() noexcept { return treeBehind.load() && treeBehind.exchange (false); }

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    ModuleLockStates& locks;
    std::array<juce::AudioProcessorParameter*, ModuleLockStates::numModules> parameters{};
    std::atomic<bool> treeBehind{false};
};
