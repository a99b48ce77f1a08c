#include "patches/PatchParameterAccess.h"

#include <cmath>

namespace PatchParameterAccess
{
juce::RangedAudioParameter* findHostParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return id.isEmpty() ? nullptr : state.getParameter (id);
}

float plainToNormalised (const juce::RangedAudioParameter& parameter, float plainValue)
{
    const auto& range = parameter.getNormalisableRange();
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue (plainValue)));
}

std::optional<float> normalisedFromFile (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined())
        return std::nullopt;

    // Files hold the number as text; text that is not a number would otherwise read as 0.
    if (value.isString())
    {
        const auto text = value.toString().trim();
        if (text.isEmpty() || !text.containsOnly ("0123456789+-.eE"))
            return std::nullopt;
    }

    const auto number = static_cast<double> (value);
    if (!std::isfinite (number))
        return std::nullopt;

    return juce::jlimit (0.0f, 1.0f, static_cast<float> (number));
}
} // namespace PatchParameterAccess
