// Module presets (".kvo": one voice module's 60 settings) and sequencer presets (".seq": the step
// sequencer's 38 settings). Both are one line of plain values, each followed by a comma, in the
// fixed order of the catalogue's preset columns; a module preset also loads from two XML forms.
// The readers set the host parameters, so host, parameter tree and engine follow. Message thread.
//
// Shapes read:
// - text: "0.5,120,1e-05,...," (written by every version; numbers in the classic locale);
// - element XML: <anything><metadata><instrument>KVO</instrument>...</metadata>
//   <parameter_data><(base ID)>0.7</(base ID)>...</parameter_data></anything>;
// - patch XML: a child carrying instrument="KVO" and "parameter_data" whose PARAMs carry the bare
//   suffix as "id" and the plain "value".
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace PresetFiles
{
inline constexpr int modulePresetFields = 60;
inline constexpr int sequencerPresetFields = 38;

struct LoadOutcome
{
    juce::Result result = juce::Result::ok();
    bool readAsText = false; // the folder of a text preset becomes the next chooser's start
};

// Loads into module moduleNumber (1..8). Refused, changing nothing: a missing file, a text that is
// not one line with at least one number among its fields or that holds more than mostPresetFields
// fields, XML of another instrument. In the text form a field that is empty, no number or missing
// from a short line reads as 0 (clamped into the range); a setting an XML form lacks, or gives as
// no number, keeps its value.
LoadOutcome loadModulePreset (juce::AudioProcessorValueTreeState& state, const juce::File& file, int moduleNumber);

// Writes a preset taken earlier into the file it is called with. A failure leaves any file that was
// there as it was.
using PresetWriter = std::function<juce::Result (const juce::File&)>;
// Module moduleNumber's 60 values as they stand now, written when the writer is called (a save
// dialogue's answer): what is saved is what was there when Save was pressed.
PresetWriter holdModulePreset (juce::AudioProcessorValueTreeState& state, int moduleNumber);

// The same for the sequencer's 38 values.
LoadOutcome loadSequencerPreset (juce::AudioProcessorValueTreeState& state, const juce::File& file);
PresetWriter holdSequencerPreset (juce::AudioProcessorValueTreeState& state);

// A value as the text form writes it: six significant digits, fixed notation unless the exponent
// is below -4 or at least 6, no trailing zeros, a full stop as the point ("0.5", "120", "1e-05").
juce::String formatNumber (double value);

// The most fields a text preset's line is split into. The format holds 60 (a module) or 38 (the
// sequencer), earlier versions wrote fewer, and a hand-edited line may carry a few more; 256 is
// over four times the longest line the format has ever had, so a later version may add settings
// and its presets still read here. A line of more is no preset: it is refused before it is split
// (a line of a million fields would otherwise be split whole, only for the first 60 to count).
inline constexpr int mostPresetFields = 256;

struct PresetLine
{
    juce::StringArray fields;
    bool hasMoreFields = false;     // the text went on past the last field split: no preset
    juce::int64 charactersRead = 0; // what the split walked: each character of the text once at most
};

// The fields of a text preset: the pieces between commas; text after the last comma is one more.
// One walk over the text; it stops at the start of field mostFields + 1.
PresetLine splitFields (const juce::String& text, int mostFields = mostPresetFields);
} // namespace PresetFiles
