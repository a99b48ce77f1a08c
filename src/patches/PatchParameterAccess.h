// The parameter facts the patch code needs, in one place: which host parameter an ID names, how a
// value from a file maps onto it, and what the catalogue says of the instrument's parameters
// (placeholders, lock switches). Everything the patch managers capture or apply and every preset
// reader goes through here. Any thread that may set host parameters (message thread, host state
// thread).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace PatchParameterAccess
{
// The host parameter with exactly this ID, or nullptr.
juce::RangedAudioParameter* findHostParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id);

// A stored plain value snapped to the parameter's legal values, on its 0 to 1 scale.
float plainToNormalised (const juce::RangedAudioParameter& parameter, float plainValue);

// A finite number written as files write numbers ("0.5", " -11.87", "1e-05", "+3."); nothing for
// empty text, anything else in the text ("12abc", "nan", "0x10") or a value beyond a double's range.
// A number beyond a float's range is given as the largest float of its sign.
std::optional<double> numberFromText (const juce::String& text);

// The number a text starts with, as the preset readers of every version took it: "0.5abc" is 0.5,
// empty text or text that starts with no number is 0, a number beyond a float's range is the
// largest float of its sign.
double leadingNumberOrZero (const juce::String& text);

// The same for a property or attribute value: a number held as such, or text read as above.
std::optional<double> numberFromValue (const juce::var& value);

// A normalised value read from a file: clamped to 0..1, or nothing when it is not a finite number.
std::optional<float> normalisedFromFile (const juce::var& value);

// Sets the parameter so that the host and every listener hear it (the value first, then the
// notification with the same value).
void setNormalisedNotifying (juce::RangedAudioParameter& parameter, float normalisedValue);

// --- the instrument's parameters, from the catalogue ------------------------------------------------

// The parameters a patch load treats apart from the others.
enum class SpecialParameter
{
    editMode,        // written first as normal editing, the patch's own value last
    globalTune,      // never taken from a patch
    sequencerOn,     // the standalone program keeps it through a load
    sequencerDawSync // the standalone program switches it off at a load
};
const char* idOf (SpecialParameter parameter);

// A place an earlier version's parameter held: it keeps its ID and does nothing.
bool isPlaceholder (const juce::String& id);

// A module's own lock switch ("voice" + N + "lock") or one of the two group lock switches
// (the lower and the upper group's): the module locks a patch load must leave alone.
bool isLockSwitch (const juce::String& id);
} // namespace PatchParameterAccess
