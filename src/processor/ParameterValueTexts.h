// The texts hosts show for parameter values and the readers that turn a typed text back into a
// value. Every reader is the inverse of its text, so a value shown and typed back stays the same.
// Stateless; called from whichever message or host thread asks for a display text, never the audio thread.
#pragma once

#include "engine/NoteLengths.h"

#include <juce_core/juce_core.h>

#include <array>

namespace ParameterValueTexts
{
// Number writing shared by the texts.
juce::String shortNumber (double value); // six significant digits, like a default stream
juce::String twoDecimalNumber (double value);
long roundHalfAwayFromZero (double value);

// The leading decimal number of a text (0 when there is none); units after it are ignored.
double readLeadingNumber (const juce::String& text);

// Texts of float parameters, in the shape the framework's float parameter takes.
juce::String secondsText (float value, int maximumLength);
juce::String hertzText (float value, int maximumLength);
juce::String percentText (float value, int maximumLength);
juce::String splitText (float value, int maximumLength);
juce::String cutoffText (float value, int maximumLength);
juce::String decibelText (float value, int maximumLength);

// Envelope times show three times their stored value, so they carry their factor.
struct MillisecondsText
{
    int factor = 1;
    juce::String operator() (float value, int maximumLength) const;
};

// A crossfade between two sources: the distance from the middle as a percentage and the side's label.
struct BalanceText
{
    const char* lowLabel;
    const char* highLabel;
    juce::String operator() (float value, int maximumLength) const;
};

// Readers of float parameters.
float plainValue (const juce::String& text);
float percentValue (const juce::String& text);
float splitValue (const juce::String& text);
float cutoffValue (const juce::String& text);
float decibelValue (const juce::String& text);

struct MillisecondsValue
{
    int factor = 1;
    float operator() (const juce::String& text) const;
};

struct BalanceValue
{
    const char* lowLabel;
    const char* highLabel;
    float operator() (const juce::String& text) const;
};

// Choice lists of integer parameters: entry i is the text of value i.
inline constexpr const auto& noteLengthText = NoteLengths::noteLengthNames;

// The intro lengths run the other way: the engine reads an intro value v as note length 15 - v.
inline constexpr const auto& introLengthText = NoteLengths::introLengthNames;

inline constexpr const auto& delayLengthText = NoteLengths::delayLengthNames;

inline constexpr const auto& sequencerModeText = NoteLengths::sequencerModeNames;

struct ChoiceList
{
    const char* const* entries;
    int size;

    template <std::size_t count>
    constexpr ChoiceList (const std::array<const char*, count>& list) : entries (list.data()), size ((int)count)
    {
    }
};

struct ChoiceText
{
    ChoiceList list;
    juce::String operator() (int value, int maximumLength) const;
};

// Finds a typed entry of the list (case and surrounding blanks ignored); any other text reads as a number.
struct ChoiceValue
{
    ChoiceList list;
    int operator() (const juce::String& text) const;
};

// The leading number, truncated toward zero.
int integerValue (const juce::String& text);

// Texts of the momentary switches (module copy and paste).
juce::String onOffText (bool value, int maximumLength);
bool onOffValue (const juce::String& text);
} // namespace ParameterValueTexts
