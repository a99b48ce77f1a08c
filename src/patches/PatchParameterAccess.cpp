/*
 * Reads numbers from text and file values, brings parameter values to the 0 to 1 scale, and
 * recognises certain parameters by their catalogue row. numberFromText checks the syntax of the
 * whole text before the framework's lenient reader sees it; leadingNumberOrZero skips that check
 * and takes whatever number comes first. Both, like numberFromValue, test for a finite result
 * before clamping it to the float range, so a caller can narrow it to float.
 */
#include "patches/PatchParameterAccess.h"

#include "engine/ParameterCatalogue.h"

#include <cmath>
#include <limits>

namespace PatchParameterAccess
{
namespace
{
// The typed row indices of the two owners whose lock rows are asked for here.
struct VoiceModuleRow
{
    // The enumerators serve as indices into voiceModuleRows, so they must keep the order of its
    // rows.
    enum Index
    {
        VORDA_VOICE_MODULE_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR) count
    };
};

struct ProcessorRow
{
    enum Index
    {
        VORDA_PROCESSOR_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR) count
    };
};

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Sign, digits with at most one decimal point (at least one digit), then an optional exponent.
bool looksLikeNumber (juce::String::CharPointerType text)
{
    if (*text == '+' || *text == '-')
        ++text;

    // Counted on both sides of the point, so "5." and ".5" pass while "." and "-" fail.
    int digits = 0;
    while (isDigit (*text))
    {
        ++digits;
        ++text;
    }

    if (*text == '.')
    {
        ++text;
        while (isDigit (*text))
        {
            ++digits;
            ++text;
        }
    }

    if (digits == 0)
        return false;

    if (*text == 'e' || *text == 'E')
    {
        ++text;
        if (*text == '+' || *text == '-')
            ++text;
        if (!isDigit (*text))
            return false;
        while (isDigit (*text))
            ++text;
    }

    // Anything left over refuses the text: "12 Hz" and "1.2.3" are not numbers here.
    return text.isEmpty();
}

// Parameters hold 32-bit floats: a larger number is as far beyond every range as the largest float,
// and narrowing it unclamped would be undefined.
double withinFloatRange (double number)
{
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    return juce::jlimit (-largest, largest, number);
}

const ParameterCatalogue::Row* rowOf (const juce::String& id)
{
    // An ID without a slot gives nullptr, which isPlaceholder and isLockSwitch answer with false.
    const auto* slot = ParameterCatalogue::findHostSlot (id);
    return slot != nullptr ? slot->row : nullptr;
}
} // namespace

juce::RangedAudioParameter* findHostParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return id.isEmpty() ? nullptr : state.getParameter (id);
}

float plainToNormalised (const juce::RangedAudioParameter& parameter, float plainValue)
{
    const auto& range = parameter.getNormalisableRange();
    // Snapped first, so the position belongs to a legal value: in a linear range of 0 to 10 with
    // steps of 1, 3.4 becomes 3 and then 0.3.
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue (plainValue)));
}

std::optional<double> numberFromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (!looksLikeNumber (trimmed.getCharPointer()))
        return std::nullopt;

    // The framework's reader does not follow the user's locale: a full stop is always the point.
    const double number = trimmed.getDoubleValue();
    // Well-formed text can still be too large for a double, such as "1e999".
    if (!std::isfinite (number))
        return std::nullopt;

    return withinFloatRange (number);
}

double leadingNumberOrZero (const juce::String& text)
{
    const double number = text.trim().getDoubleValue();
    return std::isfinite (number) ? withinFloatRange (number) : 0.0;
}

std::optional<double> numberFromValue (const juce::var& value)
{
    // Text goes through the strict check, as the var's own conversion would turn unreadable text
    // into 0.
    if (value.isString())
        return numberFromText (value.toString());

    if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
    {
        const auto number = static_cast<double> (value);
        if (std::isfinite (number))
            return withinFloatRange (number);
    }

    return std::nullopt;
}

std::optional<float> normalisedFromFile (const juce::var& value)
{
    // Out of range is clamped, not refused: 1.5 gives 1. Only an unreadable value gives nothing,
    // so the caller can tell it from a real 0.
    if (const auto number = numberFromValue (value))
        return juce::jlimit (0.0f, 1.0f, static_cast<float> (*number));

    return std::nullopt;
}

void setNormalisedNotifying (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.setValue (normalisedValue);
    parameter.setValueNotifyingHost (normalisedValue);
}

const char* idOf (SpecialParameter parameter)
{
    using namespace ParameterCatalogue;
    switch (parameter)
    {
    case SpecialParameter::editMode:
        return hostOnlyRows[ParameterCatalogue::editMode].id;
    case SpecialParameter::globalTune:
        return voiceModuleRows[VoiceModuleRow::globalTune].id;
    case SpecialParameter::sequencerOn:
        return processorRows[ProcessorRow::sequencerOn].id;
    case SpecialParameter::sequencerDawSync:
        return processorRows[ProcessorRow::sequencerSync].id;
    }
    // A value that matches no case gets an empty ID, for which findHostParameter returns nullptr.
    return "";
}

bool isPlaceholder (const juce::String& id)
{
    const auto* row = rowOf (id);
    return row != nullptr && row->isPlaceholder();
}

bool isLockSwitch (const juce::String& id)
{
    using namespace ParameterCatalogue;
    const auto* row = rowOf (id);
    // Rows are compared by address, so the slot must point into these very arrays; a copy with
    // equal contents would not match.
    return row != nullptr &&
           (row == &voiceModuleRows[VoiceModuleRow::lock] || row == &processorRows[ProcessorRow::lowerModuleLock] ||
            row == &processorRows[ProcessorRow::upperModuleLock]);
}
} // namespace PatchParameterAccess
