// The eight module locks as the threads other than the message thread read them: a host's thread
// restoring or saving the project, and the patch loads on it. The module lock tree
// ("perInstanceState") belongs to the message thread, where editors follow it; the processor keeps
// these in step with it, and sets them at once when a host's thread restores locks. Any thread.
#pragma once

#include "patches/ModuleLockTree.h"

#include <array>
#include <atomic>

class ModuleLockStates
{
public:
    static constexpr int numModules = 8;

    // Module 1 to 8; false for any other number.
    bool isLocked (int moduleNumber) const noexcept
    {
        return isModuleNumber (moduleNumber) && locks[static_cast<std::size_t> (moduleNumber - 1)].load();
    }

    void setLocked (int moduleNumber, bool locked) noexcept
    {
        if (isModuleNumber (moduleNumber))
            locks[static_cast<std::size_t> (moduleNumber - 1)].store (locked);
    }

    // A lock tree holding these locks: one "voice" child {"id" "1".."8", "lock" 0 or 1} a module.
    juce::ValueTree createTree() const
    {
        juce::ValueTree tree (ModuleLockTree::type);
        for (int n = 1; n <= numModules; ++n)
        {
            juce::ValueTree module (ModuleLockTree::module);
            module.setProperty (ModuleLockTree::number, juce::String (n), nullptr);
            module.setProperty (ModuleLockTree::locked, isLocked (n) ? 1 : 0, nullptr);
            tree.appendChild (module, nullptr);
        }
        return tree;
    }

private:
    static bool isModuleNumber (int moduleNumber) noexcept { return moduleNumber >= 1 && moduleNumber <= numModules; }

    std::array<std::atomic<bool>, numModules> locks{};
};
