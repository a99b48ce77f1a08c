/*
 * Builds the host's parameter objects from table rows: a row's class picks the parameter type, and
 * its text kind picks the pair of functions that turn a value into text and back. The catalogue's
 * host list is expanded into one static vector, which both lookups and creation read. createLayout
 * walks that vector in order and hands each entry to createParameter, so the order of the list
 * becomes the order hosts see. ID lookups ask the catalogue for an index and use it on the same
 * vector, so both must keep one order. The checks at the end stop the build if a block moves.
 */
#include "processor/HostParameterLayout.h"

#include "engine/ModuleParameterId.h"
#include "processor/ParameterValueTexts.h"
#include "processor/QV_AudioParameters.h"

namespace HostParameterLayout
{
namespace
{
using namespace ParameterValueTexts;
using ParameterCatalogue::HostClass;
using ParameterCatalogue::ValueText;
using HostParameterRow = ParameterCatalogue::Row;

std::vector<HostParameterEntry> expandHostList()
{
    std::vector<HostParameterEntry> list;
    list.reserve (ParameterCatalogue::hostList.size());

    // The size is read before the entry is added, so the first entry gets index 0 and each index
    // equals its position in the vector.
    for (const auto& slot : ParameterCatalogue::hostList)
        list.push_back ({(int)list.size(), slot.row, slot.moduleNumber, ParameterCatalogue::hostIdOf (slot),
                         ParameterCatalogue::hostNameOf (slot)});

    return list;
}

const std::vector<HostParameterEntry>& hostEntries()
{
    // Initialising a local static is thread-safe, so threads racing here still expand the list
    // once. The vector never changes afterwards, so pointers and references to its entries stay
    // valid.
    static const auto list = expandHostList();
    return list;
}

using FloatText = std::function<juce::String (float, int)>;
using FloatReader = std::function<float (const juce::String&)>;

// Text function first, reader second. The two must agree on the unit, so where a row brings its
// own factor or labels, both are built from the same ones.
std::pair<FloatText, FloatReader> floatTexts (const HostParameterRow& row)
{
    switch (row.text)
    {
    case ValueText::seconds:
        return {secondsText, plainValue};
    case ValueText::hertz:
        return {hertzText, plainValue};
    case ValueText::percent:
        return {percentText, percentValue};
    case ValueText::split:
        return {splitText, splitValue};
    case ValueText::cutoff:
        return {cutoffText, cutoffValue};
    case ValueText::decibel:
        return {decibelText, decibelValue};
    case ValueText::milliseconds:
        return {MillisecondsText{row.millisecondsFactor}, MillisecondsValue{row.millisecondsFactor}};
    case ValueText::balance:
        return {BalanceText{row.lowLabel, row.highLabel}, BalanceValue{row.lowLabel, row.highLabel}};
    case ValueText::framework:
    case ValueText::noteLength:
    case ValueText::introLength:
    case ValueText::delayLength:
    case ValueText::sequencerMode:
    case ValueText::onOff:
        break;
    }

    // A continuous float parameter always shows its value in its own units.
    jassertfalse;
    return {};
}

std::pair<std::function<juce::String (int, int)>, std::function<int (const juce::String&)>>
integerTexts (const HostParameterRow& row)
{
    // Making both directions from one list means that a choice's text is read back against the
    // same list that produced it.
    const auto choices = [] (ChoiceList list) { return std::make_pair (ChoiceText{list}, ChoiceValue{list}); };

    switch (row.text)
    {
    case ValueText::framework:
        // Both functions stay empty: the row brings no texts of its own.
        return {};
    case ValueText::noteLength:
        return choices (noteLengthText);
    case ValueText::introLength:
        return choices (introLengthText);
    case ValueText::delayLength:
        return choices (delayLengthText);
    case ValueText::sequencerMode:
        return choices (sequencerModeText);
    case ValueText::seconds:
    case ValueText::hertz:
    case ValueText::percent:
    case ValueText::split:
    case ValueText::cutoff:
    case ValueText::decibel:
    case ValueText::milliseconds:
    case ValueText::balance:
    case ValueText::onOff:
        break;
    }

    jassertfalse;
    return {};
}

std::pair<std::function<juce::String (bool, int)>, std::function<bool (const juce::String&)>>
booleanTexts (const HostParameterRow& row)
{
    if (row.text == ValueText::onOff)
        return {onOffText, onOffValue};

    // Checked in debug builds only; in a release build any text kind but onOff gives the empty
    // pair.
    jassert (row.text == ValueText::framework);
    return {};
}
} // namespace

juce::String moduleParameterId (int moduleNumber, const char* baseId)
{
    return ModuleParameterId::compose (moduleNumber, baseId);
}

const std::vector<HostParameterEntry>& entries()
{
    return hostEntries();
}

const HostParameterEntry* findEntry (const juce::String& parameterId)
{
    // The index is negative for an unknown ID and must be tested before the conversion to size_t,
    // which would turn -1 into a huge position.
    const auto index = findHostIndex (parameterId);
    return index < 0 ? nullptr : &entries()[(std::size_t)index];
}

int findHostIndex (const juce::String& parameterId)
{
    return ParameterCatalogue::findHostIndex (parameterId);
}

// Each call makes a new object that the caller owns. The entry's row must not be null.
std::unique_ptr<juce::RangedAudioParameter> createParameter (const HostParameterEntry& entry)
{
    const auto& row = *entry.row;
    const juce::ParameterID versionedId{entry.id, row.versionHint};

    switch (row.hostClass)
    {
    case HostClass::qvInt:
    {
        auto [text, reader] = integerTexts (row);
        // The row keeps its limits and default as floats; the casts drop any fraction, so 2.9
        // would become 2.
        auto parameter = std::make_unique<QV_AudioParameterInt> (
            entry.id, row.versionHint, entry.name, (int)row.minimum, (int)row.maximum, (int)row.hostDefault,
            juce::String(), std::move (text), std::move (reader));

        if (row.meta)
            parameter->setMetaParameter();

        // Only this case reads the automatable flag; on rows of other classes it has no effect
        // here.
        if (!row.automatable)
            parameter->setNotAutomatable();

        return parameter;
    }

    case HostClass::qvBool:
    {
        auto [text, reader] = booleanTexts (row);
        return std::make_unique<QV_AudioParameterBool> (entry.id, row.versionHint, entry.name, row.hostDefault != 0.0f,
                                                        row.meta, juce::String(), std::move (text), std::move (reader));
    }

    // Uses only the row's version hint besides the entry's ID and name. It still fills a position,
    // so the parameters after it keep their indices.
    case HostClass::placeholder:
        return std::make_unique<QV_AudioParameterPlaceholder> (entry.id, row.versionHint, entry.name, false,
                                                               juce::String(), nullptr, nullptr);

    case HostClass::continuousFloat:
    {
        auto [text, reader] = floatTexts (row);
        // A range given by its two ends alone has no step, so values are not rounded.
        return std::make_unique<juce::AudioParameterFloat> (
            versionedId, entry.name, juce::NormalisableRange<float> (row.minimum, row.maximum), row.hostDefault,
            juce::AudioParameterFloatAttributes()
                .withStringFromValueFunction (std::move (text))
                .withValueFromStringFunction (std::move (reader)));
    }

    case HostClass::hundredthsFloat:
        // This constructor gives the range a step of 0.01: with a minimum of 0, 0.123 snaps to
        // 0.12. The framework supplies the texts.
        return std::make_unique<juce::AudioParameterFloat> (versionedId, entry.name, row.minimum, row.maximum,
                                                            row.hostDefault);

    case HostClass::frameworkBool:
    {
        auto [text, reader] = booleanTexts (row);
        return std::make_unique<juce::AudioParameterBool> (versionedId, entry.name, row.hostDefault != 0.0f,
                                                           juce::AudioParameterBoolAttributes()
                                                               .withStringFromValueFunction (std::move (text))
                                                               .withValueFromStringFunction (std::move (reader)));
    }

    case HostClass::frameworkInt:
        return std::make_unique<juce::AudioParameterInt> (versionedId, entry.name, (int)row.minimum, (int)row.maximum,
                                                          (int)row.hostDefault);

    // Such a row has no host parameter and must not appear in the host list, since createLayout
    // adds the result without testing for null.
    case HostClass::none:
        break;
    }

    jassertfalse;
    return {};
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.reserve (entries().size());

    for (const auto& entry : entries())
        parameters.push_back (createParameter (entry));

    // The layout moves the pointers out of the vector and owns the parameters from here on.
    return {parameters.begin(), parameters.end()};
}
} // namespace HostParameterLayout

// Hosts address automation by these positions.
static_assert (HostParameterLayout::moduleBlockStart == 92);
// 628 - 92 leaves 536 positions, 67 for each of the eight modules.
static_assert (HostParameterLayout::sequencerAndDelayStart == 628);
static_assert (HostParameterLayout::moduleActionStart == 693);
static_assert (HostParameterLayout::reverbAndGlobalStart == 725);
static_assert (HostParameterLayout::moduleFilterCurveStart == 744);
// The curve of module 8 sits at 744 + 8 - 1 = 751, directly before this one.
static_assert (HostParameterLayout::legatoPortamentoIndex == 752);
