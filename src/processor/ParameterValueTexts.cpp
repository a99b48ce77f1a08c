/*
 * Converts parameter values to the texts shown for them and typed texts back to values. The text
 * functions scale and round the value, then format it through shortNumber or twoDecimalNumber; the
 * value functions take the number through readLeadingNumber, which ignores a trailing unit, and
 * undo the scaling. Rounding makes the round trip approximate: 0.256 shows as "26 %" and reads
 * back as 0.26.
 */
#include "processor/ParameterValueTexts.h"

#include "engine/CutoffLaw.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace ParameterValueTexts
{
juce::String shortNumber (double value)
{
    // The classic locale keeps the decimal point a point whatever the host has set.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    // Default stream formatting keeps six significant digits, which hides float noise: 0.1f prints
    // as "0.1".
    stream << value;
    return juce::String (stream.str());
}

juce::String twoDecimalNumber (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << std::fixed << std::setprecision (2) << value;
    return juce::String (stream.str());
}

long roundHalfAwayFromZero (double value)
{
    // Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::lround (value);
}

double readLeadingNumber (const juce::String& text)
{
    // Typed texts can spell "nan" or "inf"; keep what reaches a parameter finite.
    const auto number = text.getDoubleValue();

    if (std::isnan (number))
        return 0.0;

    // The limits are those of float, so the callers' casts to float can't overflow to infinity.
    return juce::jlimit ((double)std::numeric_limits<float>::lowest(), (double)std::numeric_limits<float>::max(),
                         number);
}

juce::String secondsText (float value, int)
{
    // Rounds to whole milliseconds: 0.1234 shows as "0.123s".
    const auto milliseconds = roundHalfAwayFromZero (value * 1000.0f);
    return shortNumber ((double)milliseconds / 1000.0) + "s";
}

juce::String hertzText (float value, int)
{
    return shortNumber (value) + "Hz";
}

juce::String percentText (float value, int)
{
    return shortNumber ((double)roundHalfAwayFromZero (value * 100.0f)) + " %";
}

juce::String splitText (float value, int)
{
    const auto second = roundHalfAwayFromZero (value * 100.0f);
    // The first number is derived from the rounded second, so the two add up to 100: 0.7 gives
    // "30/70".
    return juce::String (100 - second) + "/" + juce::String (second);
}

juce::String cutoffText (float value, int)
{
    const auto hertz = CutoffLaw::hertzFromPosition (value);
    return juce::String (roundHalfAwayFromZero (hertz)) + "Hz";
}

juce::String decibelText (float value, int)
{
    auto decibels = -100.0f;

    // The logarithm needs a positive value; zero and below keep the -100 floor and show as "-INF
    // dB".
    if (value > 0.0f)
        decibels = std::max (20.0f * std::log10 (value), -100.0f);

    if (decibels <= -100.0f)
        return "-INF dB";

    // Just below unity rounds to "-0.00", which would read back as a different value than "+0.00" shows.
    auto number = twoDecimalNumber (decibels);

    if (number == "-0.00")
        number = "0.00";

    return juce::String (number.startsWithChar ('-') ? "" : "+") + number + " dB";
}

juce::String MillisecondsText::operator() (float value, int) const
{
    return shortNumber ((float)factor * (value * 1000.0f)) + "ms";
}

juce::String BalanceText::operator() (float value, int) const
{
    if (value == 0.5f)
        return "Off";

    const bool high = value > 0.5f;
    const auto distance = high ? (float)((double)value - 0.5) : (float)(0.5 - (double)value);
    // Doubling maps the half range to 0 to 100 %, then the value is rounded to two decimals: 0.75
    // is 0.25 from the middle and shows 50 %.
    const auto percent = std::trunc ((double)(distance * 2.0f * 100.0f) * 100.0 + 0.5) / 100.0;
    return shortNumber (percent) + "% " + (high ? highLabel : lowLabel);
}

float plainValue (const juce::String& text)
{
    return (float)readLeadingNumber (text);
}

float percentValue (const juce::String& text)
{
    return (float)(readLeadingNumber (text) / 100.0);
}

float splitValue (const juce::String& text)
{
    // "30/70" names the larger side second, which is the stored value; a lone number is that value in percent.
    const auto slash = text.indexOfChar ('/');
    const auto second = slash >= 0 ? text.substring (slash + 1) : text;
    return (float)(readLeadingNumber (second) / 100.0);
}

float cutoffValue (const juce::String& text)
{
    // Compares as text, not as a number: "", "0" and "-5" give 0, while "0.5" sorts after "0" and
    // goes through the law.
    if (text.compare ("0") <= 0)
        return 0.0f;

    return CutoffLaw::positionFromHertz (readLeadingNumber (text));
}

float decibelValue (const juce::String& text)
{
    // "-INF" reads as the lowest number and so lands on silence like anything at or below -100 dB.
    const auto decibels = readLeadingNumber (text);
    return decibels > -100.0 ? (float)std::pow (10.0, decibels * 0.05) : 0.0f;
}

float MillisecondsValue::operator() (const juce::String& text) const
{
    // Inverse of MillisecondsText, so factor must not be zero: with factor 2, 0.05 shows as
    // "100ms" and 100 / 1000 / 2 is 0.05 again.
    return (float)(readLeadingNumber (text) / 1000.0 / factor);
}

float BalanceValue::operator() (const juce::String& text) const
{
    const auto trimmed = text.trim();

    if (trimmed.equalsIgnoreCase ("Off"))
        return 0.5f;

    // 200 because 100 % is half the range: 50 % is 0.25 from the middle.
    const auto fromMiddle = readLeadingNumber (trimmed) / 200.0;

    if (trimmed.endsWithIgnoreCase (highLabel))
        return (float)(0.5 + fromMiddle);

    if (trimmed.endsWithIgnoreCase (lowLabel))
        return (float)(0.5 - fromMiddle);

    // Without a label the number is taken as the stored value itself.
    return plainValue (trimmed);
}

juce::String ChoiceText::operator() (int value, int) const
{
    if (value >= 0 && value < list.size)
        return list.entries[value];

    return juce::String (value);
}

int ChoiceValue::operator() (const juce::String& text) const
{
    const auto trimmed = text.trim();

    // Labels come before numbers, and the first match wins: an entry "8" at index 1 makes "8" read
    // as 1.
    for (int index = 0; index < list.size; ++index)
        if (trimmed.equalsIgnoreCase (list.entries[index]))
            return index;

    // Not limited to the list: "99" returns 99.
    return integerValue (trimmed);
}

int integerValue (const juce::String& text)
{
    const auto number = (float)readLeadingNumber (text);
    // Limiting first keeps the cast within int; the cast then drops the fraction, so "2.9" gives
    // 2.
    return (int)juce::jlimit (-1.0e9f, 1.0e9f, number);
}

juce::String onOffText (bool value, int)
{
    return value ? "On" : "Off";
}

bool onOffValue (const juce::String& text)
{
    const auto trimmed = text.trim();

    for (auto* word : {"on", "true", "yes"})
        if (trimmed.equalsIgnoreCase (word))
            return true;

    for (auto* word : {"off", "false", "no"})
        if (trimmed.equalsIgnoreCase (word))
            return false;

    // Other texts count as numbers: "1" is on, and "0" or an unknown word is off.
    return readLeadingNumber (trimmed) != 0.0;
}
} // namespace ParameterValueTexts
