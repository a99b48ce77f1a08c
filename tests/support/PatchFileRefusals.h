// What a patch manager says when it refuses a patch file, heard from construction to destruction.
// Message thread, where the manager tells its listeners.
#pragma once

#include "patches/QVJuce_UniversalPatchManager.h"

#include <juce_core/juce_core.h>

namespace vorda::test
{
struct PatchFileRefusals : QVJuce_UniversalPatchManager::Listener
{
    explicit PatchFileRefusals (QVJuce_UniversalPatchManager& heard) : manager (heard) { manager.addListener (this); }
    ~PatchFileRefusals() override { manager.removeListener (this); }
    void patchFileRefused (QVJuce_UniversalPatchManager&, const juce::String& message) override { said.add (message); }

    QVJuce_UniversalPatchManager& manager;
    juce::StringArray said;
};
} // namespace vorda::test
