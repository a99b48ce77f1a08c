// The reverb panel's five ready-made settings: small XML files in the reverb preset folder, each
// setting the eight matrix reverb parameters (the reverb's routing among them). Message thread.
//
// Shape read: a root of any name with one child per parameter, <anything id="(host ID)"
// value="0.4"/>; the value is the element's second attribute whatever its name, as the files the
// instrument ships have always been read. The writer of the shipped files is here too (the patch
// generator calls it), so what it writes is what the reader reads.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace ReverbPresets
{
inline constexpr int numberOfPresets = 5;
inline constexpr int numberOfParameters = 8;

// The IDs of the parameters a preset sets, in the order it sets them.
juce::StringArray getParameterIds();

// The file of a preset setting those parameters to these plain values, as the factory bank ships
// them: a root "ReverbPreset" holding one "PARAM" per parameter, "id" first and the value second,
// each value the text that reads back as the same number; the framework's XML text with its
// standard header, lines of 60 and CR LF line ends.
juce::String createPresetText (const std::array<double, numberOfParameters>& plainValues);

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
