// The reverb panel's five ready-made settings: small XML files in the reverb preset folder, each
// setting the eight matrix reverb parameters (the reverb's routing among them). Message thread.
//
// Shape read: a root of any name with one child per parameter, <anything id="(host ID)"
// value="0.4"/>; the value is the element's second attribute whatever its name, as the files the
// instrument ships have always been read.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ReverbPresets
{
inline constexpr int numberOfPresets = 5;

// The preset file of number 0..4 in the reverb preset folder; an empty File for other numbers.
juce::File getPresetFile (int number);

// Sets the reverb from preset number 0..4. Another number, a missing file or a file that is no XML
// changes nothing and says why. A parameter whose element is missing keeps its value; one whose
// element has no second attribute, or one that is no number, is set to 0; values beyond a
// parameter's range are taken as its nearest end.
juce::Result loadPreset (juce::AudioProcessorValueTreeState& state, int number);

// The same from any file of that shape.
juce::Result loadPresetFile (juce::AudioProcessorValueTreeState& state, const juce::File& file);
} // namespace ReverbPresets
