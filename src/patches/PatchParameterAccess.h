// The parameter facts the patch code needs, in one place: which host parameter an ID names and how
// a value from a file maps onto it. Everything the patch manager captures or applies goes through
// here, so the parameter tables stay the only source of those facts. Any thread that may set host
// parameters (message thread, host state thread).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace PatchParameterAccess
{
// The host parameter with exactly this ID, or nullptr.
juce::RangedAudioParameter* findHostParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id);

// A stored plain value snapped to the parameter's legal values, on its 0 to 1 scale.
float plainToNormalised (const juce::RangedAudioParameter& parameter, float plainValue);

// A normalised value read from a file: clamped to 0..1, or nothing when it is not a finite number.
std::optional<float> normalisedFromFile (const juce::var& value);
} // namespace PatchParameterAccess
