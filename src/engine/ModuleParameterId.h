// The ID of a voice module's host parameter: "voice" + module number + base ID ("voice3vcfcutoff").
// Every place that builds or takes apart such an ID goes through here, so the module number is
// read whole (two digits would not be mistaken for one) and never by a fixed character position.
// Stateless values; any thread that may build strings (never the audio thread).
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

class ModuleParameterId
{
public:
    static constexpr const char* prefix = "voice";

    ModuleParameterId (int moduleNumberToUse, juce::String baseIdToUse)
        : moduleNumber (moduleNumberToUse), baseId (std::move (baseIdToUse))
    {
    }

    // "voice" + module number + base ID.
    static juce::String compose (int moduleNumber, const juce::String& baseId);

    // The module number and base ID of an ID of that shape with a module number from 1 to
    // maxModuleNumber and a non-empty base ID; nothing for any other text.
    static std::optional<ModuleParameterId> parse (const juce::String& id, int maxModuleNumber = 8);

    int getModuleNumber() const noexcept { return moduleNumber; }
    const juce::String& getBaseId() const noexcept { return baseId; }

    juce::String toString() const { return compose (moduleNumber, baseId); }

    // The same parameter of another module.
    ModuleParameterId withModule (int otherModuleNumber) const { return {otherModuleNumber, baseId}; }

private:
    int moduleNumber;
    juce::String baseId;
};
