/*
 * Concatenates an ID and takes it apart again by consuming the prefix, then the whole run of
 * digits.
 */
#include "engine/ModuleParameterId.h"

juce::String ModuleParameterId::compose (int moduleNumber, const juce::String& baseId)
{
    // A base ID must not begin with a digit, since parse would read it into the module number.
    return prefix + juce::String (moduleNumber) + baseId;
}

std::optional<ModuleParameterId> ModuleParameterId::parse (const juce::String& id, int maxModuleNumber)
{
    if (!id.startsWith (prefix))
        return std::nullopt;

    const auto afterPrefix = id.substring (juce::String (prefix).length());
    const auto digits = afterPrefix.initialSectionContainingOnly ("0123456789");
    const auto baseId = afterPrefix.substring (digits.length());

    // No leading zero: "voice03x" is no module's parameter.
    if (digits.isEmpty() || digits.length() > 2 || digits[0] == '0' || baseId.isEmpty())
        return std::nullopt;

    // At most two digits get this far, so the conversion cannot overflow.
    const int moduleNumber = digits.getIntValue();
    if (moduleNumber < 1 || moduleNumber > maxModuleNumber)
        return std::nullopt;

    return ModuleParameterId (moduleNumber, baseId);
}
