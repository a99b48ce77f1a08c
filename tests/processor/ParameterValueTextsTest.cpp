/*
 * Checks the functions that write parameter values as display text and those that read typed text
 * back, with one table of cases for each direction. The tables hold their functions as
 * std::function, so plain functions and objects built with a factor or two labels run through the
 * same loop. A sweep then sends numeric pairs from value to text, back to a value and to text
 * again, which ties both directions together. Choice lists, integers and on/off switches have
 * tests of their own.
 */
#include "processor/ParameterValueTexts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ParameterValueTexts;

namespace
{
struct ValueTextCase
{
    const char* function;
    std::function<juce::String (float, int)> text;
    float value;
    const char* expected;
};

// The factor scales the seconds before they are shown: 2.2 with factor 3 is 2.2 * 3 * 1000 =
// 6600ms. The reader divides by its own factor, so a text and its reader must be built with the
// same number.
const MillisecondsText envelopeTime{3};
const MillisecondsText delayTime{1};
// The centre 0.5 is "Off"; the distance from it, doubled, is the share of the label on that side:
// 0.6 gives (0.6 - 0.5) * 2 = 20% of the second, 0.375 gives 25% of the first.
const BalanceText modulationBalance{"Frequency", "Pulse Width"};
const BalanceText oscillatorBalance{"Saw", "Square"};

const ValueTextCase textCases[] = {
    {"secondsText", secondsText, 0.1f, "0.1s"},
    {"secondsText", secondsText, 5.0f, "5s"},
    {"secondsText", secondsText, 0.25f, "0.25s"},
    {"secondsText", secondsText, 0.0004f, "0s"},
    {"hertzText", hertzText, 440.0f, "440Hz"},
    {"hertzText", hertzText, 0.1f, "0.1Hz"},
    {"hertzText", hertzText, 5.25f, "5.25Hz"},
    {"percentText", percentText, 0.5f, "50 %"},
    {"percentText", percentText, 0.125f, "13 %"},
    {"splitText", splitText, 0.5f, "50/50"},
    {"splitText", splitText, 0.0f, "100/0"},
    {"splitText", splitText, 0.7f, "30/70"},
    {"splitText", splitText, 0.25f, "75/25"},
    {"cutoffText", cutoffText, 0.0f, "40Hz"},
    {"cutoffText", cutoffText, 1.0f, "22000Hz"},
    {"cutoffText", cutoffText, 0.7f, "5313Hz"},
    {"decibelText", decibelText, 1.0f, "+0.00 dB"},
    {"decibelText", decibelText, 0.5f, "-6.02 dB"},
    {"decibelText", decibelText, 0.7f, "-3.10 dB"},
    {"decibelText", decibelText, 0.0f, "-INF dB"},
    {"decibelText", decibelText, -0.5f, "-INF dB"},
    {"decibelText", decibelText, 0.000001f, "-INF dB"},
    {"decibelText", decibelText, 0.9999f, "+0.00 dB"},
    {"millisecondsText x3", envelopeTime, 2.2f, "6600ms"},
    {"millisecondsText x3", envelopeTime, 0.1f, "300ms"},
    {"millisecondsText x1", delayTime, 0.2f, "200ms"},
    {"balanceText", modulationBalance, 0.5f, "Off"},
    {"balanceText", modulationBalance, 0.0f, "100% Frequency"},
    {"balanceText", modulationBalance, 1.0f, "100% Pulse Width"},
    {"balanceText", modulationBalance, 0.6f, "20% Pulse Width"},
    {"balanceText", oscillatorBalance, 0.375f, "25% Saw"},
};

TEST (ParameterValueTexts, FloatTextsWriteTheDocumentedShapes)
{
    for (const auto& c : textCases)
        EXPECT_EQ (c.text (c.value, 100), juce::String (c.expected)) << c.function << " at " << c.value;
}

TEST (ParameterValueTexts, TextsIgnoreTheMaximumLength)
{
    // The limits passed, 2 and 1, are shorter than the texts, which must still come out whole.
    EXPECT_EQ (modulationBalance (1.0f, 2), "100% Pulse Width");
    EXPECT_EQ (hertzText (440.0f, 1), "440Hz");
}

TEST (ParameterValueTexts, ShortNumberUsesSixSignificantDigits)
{
    // Zeros after the point are dropped, so 440.0 has no decimals. A million needs seven digits,
    // one more than is kept, and turns to exponent form.
    EXPECT_EQ (shortNumber (440.0), "440");
    EXPECT_EQ (shortNumber (200.0), "200");
    EXPECT_EQ (shortNumber (1.0e6), "1e+06");
    EXPECT_EQ (shortNumber (0.00001), "1e-05");
    EXPECT_EQ (shortNumber (1.0 / 3.0), "0.333333");
    EXPECT_EQ (twoDecimalNumber (-3.1), "-3.10");
    EXPECT_EQ (twoDecimalNumber (0.0), "0.00");
}

struct ParseCase
{
    const char* function;
    std::function<float (const juce::String&)> parse;
    const char* text;
    float expected;
    // Zero demands the exact value. Texts that were rounded need room: "-6.02 dB" reads as
    // 10^(-6.02 / 20) = 0.50003.
    float tolerance;
};

const MillisecondsValue envelopeTimeValue{3};
const BalanceValue modulationBalanceValue{"Frequency", "Pulse Width"};
// The first label has a digit of its own; in "50% VCO3 Wave" the 50 must be the number read,
// giving 0.5 - 0.25 = 0.25.
const BalanceValue mixBalanceValue{"VCO3 Wave", "Noise"};

// A split is read from the part after the slash, or from a lone number as a percentage. Cutoffs
// under 40 or over 22000 are held at exactly 0 and 1, and text without a usable number, "nan"
// included, reads as 0.
const ParseCase parseCases[] = {
    {"plainValue", ParameterValueTexts::plainValue, "0.25s", 0.25f, 0.0f},
    {"plainValue", ParameterValueTexts::plainValue, "440Hz", 440.0f, 0.0f},
    {"plainValue", ParameterValueTexts::plainValue, "Hz", 0.0f, 0.0f},
    {"plainValue", ParameterValueTexts::plainValue, "nan", 0.0f, 0.0f},
    {"percentValue", percentValue, "50 %", 0.5f, 1.0e-6f},
    {"splitValue", splitValue, "30/70", 0.7f, 1.0e-6f},
    {"splitValue", splitValue, "75/25", 0.25f, 1.0e-6f},
    {"splitValue", splitValue, "40", 0.4f, 1.0e-6f},
    {"cutoffValue", cutoffValue, "5313Hz", 0.7f, 1.0e-4f},
    {"cutoffValue", cutoffValue, "0", 0.0f, 0.0f},
    {"cutoffValue", cutoffValue, "", 0.0f, 0.0f},
    {"cutoffValue", cutoffValue, "-5", 0.0f, 0.0f},
    {"cutoffValue", cutoffValue, "20", 0.0f, 0.0f},
    {"cutoffValue", cutoffValue, "30000Hz", 1.0f, 0.0f},
    {"decibelValue", decibelValue, "-6.02 dB", 0.5f, 1.0e-3f},
    {"decibelValue", decibelValue, "+0.00 dB", 1.0f, 1.0e-6f},
    {"decibelValue", decibelValue, "-100 dB", 0.0f, 0.0f},
    {"decibelValue", decibelValue, "-140", 0.0f, 0.0f},
    {"decibelValue", decibelValue, "-INF dB", 0.0f, 0.0f},
    {"millisecondsValue x3", envelopeTimeValue, "6600ms", 2.2f, 1.0e-6f},
    {"balanceValue", modulationBalanceValue, "Off", 0.5f, 0.0f},
    {"balanceValue", modulationBalanceValue, "20% Pulse Width", 0.6f, 1.0e-6f},
    {"balanceValue", modulationBalanceValue, "100% Frequency", 0.0f, 1.0e-6f},
    {"balanceValue", mixBalanceValue, "50% VCO3 Wave", 0.25f, 1.0e-6f},
    {"balanceValue", modulationBalanceValue, "0.3", 0.3f, 1.0e-6f},
};

TEST (ParameterValueTexts, FloatReadersReadTheirTexts)
{
    for (const auto& c : parseCases)
        EXPECT_NEAR (c.parse (c.text), c.expected, c.tolerance) << c.function << " of \"" << c.text << "\"";
}

// A value a host shows and the user types back must come back as the same value, as far as the text
// resolves it, and must show the same text again. Cutoff texts are whole hertz, which cannot resolve the
// flat bottom of the curve, so only their text is compared.
TEST (ParameterValueTexts, EveryFloatTextReadsBackToItsValue)
{
    struct Pair
    {
        const char* name;
        std::function<juce::String (float, int)> text;
        std::function<float (const juce::String&)> parse;
        float minimum, maximum, tolerance;
    };

    // Each tolerance allows for the rounding in its text: 0.125 shows as "13 %" and reads back as
    // 0.13, off by 0.005, just inside 0.0051. A negative tolerance switches the value check off.
    const Pair pairs[] = {
        {"seconds", secondsText, ParameterValueTexts::plainValue, 0.0f, 5.0f, 0.0005f},
        {"hertz", hertzText, ParameterValueTexts::plainValue, 0.1f, 12.0f, 1.0e-4f},
        {"percent", percentText, percentValue, 0.0f, 1.0f, 0.0051f},
        {"split", splitText, splitValue, 0.0f, 1.0f, 0.0051f},
        {"cutoff", cutoffText, cutoffValue, 0.0f, 1.0f, -1.0f},
        {"decibel", decibelText, decibelValue, 0.001f, 1.0f, 0.001f},
        {"milliseconds x3", MillisecondsText{3}, MillisecondsValue{3}, 0.0f, 4.5f, 1.0e-4f},
        {"milliseconds x1", MillisecondsText{1}, MillisecondsValue{1}, 0.01f, 1.0f, 1.0e-5f},
        {"balance", BalanceText{"Saw", "Square"}, BalanceValue{"Saw", "Square"}, 0.0f, 1.0f, 1.0e-4f},
        {"balance", BalanceText{"Negative", "Positive"}, BalanceValue{"Negative", "Positive"}, 0.0f, 1.0f, 1.0e-4f},
        {"balance", BalanceText{"VCO3 Wave", "Noise"}, BalanceValue{"VCO3 Wave", "Noise"}, 0.0f, 1.0f, 1.0e-4f},
    };

    for (const auto& pair : pairs)
        for (int step = 0; step <= 40; ++step)
        {
            const auto value = pair.minimum + (pair.maximum - pair.minimum) * (float)step / 40.0f;
            const auto text = pair.text (value, 100);
            const auto readBack = pair.parse (text);
            EXPECT_EQ (pair.text (readBack, 100), text) << pair.name;

            // At the first cutoff step, 0.025, the curve rises less than 0.01 Hz above 40, so the
            // text is "40Hz" and reads back as 0.
            if (pair.tolerance >= 0.0f)
            {
                EXPECT_NEAR (readBack, value, pair.tolerance) << pair.name << " text \"" << text << "\"";
            }
        }
}

TEST (ParameterValueTexts, ChoiceListsHoldTheirEntriesInOrder)
{
    EXPECT_EQ (noteLengthText.size(), 16u);
    EXPECT_EQ (introLengthText.size(), 16u);
    EXPECT_EQ (delayLengthText.size(), 14u);
    EXPECT_EQ (sequencerModeText.size(), 5u);

    // The intro list is the note list reversed, so "1/8" is entry 12 there and entry 3 here. The
    // 15 is the last index of sixteen entries and has to change with the sizes above.
    for (std::size_t i = 0; i < noteLengthText.size(); ++i)
        EXPECT_STREQ (introLengthText[i], noteLengthText[15 - i]);

    EXPECT_EQ (ChoiceText{noteLengthText}(12, 100), "1/8");
    EXPECT_EQ (ChoiceText{delayLengthText}(5, 100), "1/8");
    EXPECT_EQ (ChoiceText{introLengthText}(9, 100), "4/4");
    EXPECT_EQ (ChoiceText{introLengthText}(10, 100), "5/4");
    EXPECT_EQ (ChoiceText{sequencerModeText}(2, 100), "-><-");
    EXPECT_EQ (ChoiceText{delayLengthText}(13, 100), "4/4");
}

TEST (ParameterValueTexts, EveryChoiceTextReadsBackToItsIndex)
{
    // This also fails if two entries of one list read alike, because a text can give back only one
    // index.
    for (const ChoiceList list : {ChoiceList (noteLengthText), ChoiceList (introLengthText),
                                  ChoiceList (delayLengthText), ChoiceList (sequencerModeText)})
        for (int index = 0; index < list.size; ++index)
            EXPECT_EQ (ChoiceValue{list}(ChoiceText{list}(index, 100)), index) << list.entries[index];
}

TEST (ParameterValueTexts, ChoiceReadersIgnoreCaseAndFallBackToANumber)
{
    // Entries are matched before a number is tried, or "1/8t" could read as 1. Unmatched text
    // gives its leading number, cut to a whole index, and 0 if it has none.
    EXPECT_EQ (ChoiceValue{noteLengthText}(" 1/8t "), 13);
    EXPECT_EQ (ChoiceValue{sequencerModeText}("random"), 3);
    EXPECT_EQ (ChoiceValue{noteLengthText}("7"), 7);
    EXPECT_EQ (ChoiceValue{noteLengthText}("2.9"), 2);
    EXPECT_EQ (ChoiceValue{sequencerModeText}("sideways"), 0);
}

TEST (ParameterValueTexts, IntegerValueTruncatesTheLeadingNumber)
{
    // Truncation goes towards zero, so -2.9 gives -2 and not -3. Huge numbers are capped at
    // 1000000000, since converting an out-of-range floating-point value to int is undefined.
    EXPECT_EQ (integerValue ("7"), 7);
    EXPECT_EQ (integerValue ("2.9"), 2);
    EXPECT_EQ (integerValue ("-2.9"), -2);
    EXPECT_EQ (integerValue ("1e30"), 1000000000);
}

TEST (ParameterValueTexts, OnOffTextReadsBack)
{
    EXPECT_EQ (onOffText (false, 100), "Off");
    EXPECT_EQ (onOffText (true, 100), "On");
    EXPECT_FALSE (onOffValue ("Off"));
    EXPECT_TRUE (onOffValue ("On"));
    EXPECT_TRUE (onOffValue (" on "));
    EXPECT_TRUE (onOffValue ("1"));
    EXPECT_FALSE (onOffValue ("0"));
    EXPECT_FALSE (onOffValue (""));
}
} // namespace
