#include "processor/HostParameterLayout.h"

#include "processor/ParameterValueTexts.h"
#include "processor/QV_AudioParameters.h"

#include <map>

namespace HostParameterLayout
{
namespace
{
using namespace ParameterValueTexts;

HostParameterEntry makeEntry (int hostIndex, const HostParameterRow& row, int moduleNumber)
{
    juce::String id;

    if (moduleNumber == 0)
        id = row.id;
    else if (row.parameterClass == HostParameterClass::placeholder)
        id = juce::String (row.id) + juce::String (moduleNumber); // "kvo3", "vcfTypePlaceholder3"
    else
        id = moduleParameterId (moduleNumber, row.id);

    juce::String name;

    if (row.name == nullptr)
        name = id;
    else if (moduleNumber == 0 || row.sameNameInEveryModule)
        name = row.name;
    else
        name = "KVO " + juce::String (moduleNumber) + " " + row.name;

    return {hostIndex, &row, moduleNumber, id, name};
}

std::vector<HostParameterEntry> expandBlocks()
{
    std::vector<HostParameterEntry> list;
    list.reserve ((std::size_t)HostParameterTables::numberOfHostParameters);

    for (const auto& block : HostParameterTables::hostParameterBlocks)
    {
        const int modules = block.perModule ? HostParameterTables::numberOfModules : 1;

        for (int module = 1; module <= modules; ++module)
            for (int row = 0; row < block.rowCount; ++row)
                list.push_back (makeEntry ((int)list.size(), block.rows[row], block.perModule ? module : 0));
    }

    return list;
}

struct Lookup
{
    std::vector<HostParameterEntry> list = expandBlocks();
    std::map<juce::String, int> indexById = [this]
    {
        std::map<juce::String, int> map;

        for (const auto& entry : list)
            map.emplace (entry.id, entry.hostIndex);

        return map;
    }();
};

const Lookup& lookup()
{
    static const Lookup instance;
    return instance;
}

using FloatText = std::function<juce::String (float, int)>;
using FloatReader = std::function<float (const juce::String&)>;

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
    const auto choices = [] (ChoiceList list) { return std::make_pair (ChoiceText{list}, ChoiceValue{list}); };

    switch (row.text)
    {
    case ValueText::framework:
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

    jassert (row.text == ValueText::framework);
    return {};
}
} // namespace

juce::String moduleParameterId (int moduleNumber, const char* baseId)
{
    return "voice" + juce::String (moduleNumber) + baseId;
}

const std::vector<HostParameterEntry>& entries()
{
    return lookup().list;
}

const HostParameterEntry* findEntry (const juce::String& parameterId)
{
    const auto index = findHostIndex (parameterId);
    return index < 0 ? nullptr : &entries()[(std::size_t)index];
}

int findHostIndex (const juce::String& parameterId)
{
    const auto& map = lookup().indexById;
    const auto found = map.find (parameterId);
    return found == map.end() ? -1 : found->second;
}

std::unique_ptr<juce::RangedAudioParameter> createParameter (const HostParameterEntry& entry)
{
    const auto& row = *entry.row;
    const juce::ParameterID versionedId{entry.id, row.versionHint};

    switch (row.parameterClass)
    {
    case HostParameterClass::qvInt:
    {
        auto [text, reader] = integerTexts (row);
        auto parameter = std::make_unique<QV_AudioParameterInt> (
            entry.id, row.versionHint, entry.name, (int)row.minimum, (int)row.maximum, (int)row.defaultValue,
            juce::String(), std::move (text), std::move (reader));

        if (row.meta)
            parameter->setMetaParameter();

        if (!row.automatable)
            parameter->setNotAutomatable();

        return parameter;
    }

    case HostParameterClass::qvBool:
    {
        auto [text, reader] = booleanTexts (row);
        return std::make_unique<QV_AudioParameterBool> (entry.id, row.versionHint, entry.name, row.defaultValue != 0.0f,
                                                        row.meta, juce::String(), std::move (text), std::move (reader));
    }

    case HostParameterClass::placeholder:
        return std::make_unique<QV_AudioParameterPlaceholder> (entry.id, row.versionHint, entry.name, false,
                                                               juce::String(), nullptr, nullptr);

    case HostParameterClass::continuousFloat:
    {
        auto [text, reader] = floatTexts (row);
        return std::make_unique<juce::AudioParameterFloat> (
            versionedId, entry.name, juce::NormalisableRange<float> (row.minimum, row.maximum), row.defaultValue,
            juce::AudioParameterFloatAttributes()
                .withStringFromValueFunction (std::move (text))
                .withValueFromStringFunction (std::move (reader)));
    }

    case HostParameterClass::hundredthsFloat:
        return std::make_unique<juce::AudioParameterFloat> (versionedId, entry.name, row.minimum, row.maximum,
                                                            row.defaultValue);

    case HostParameterClass::frameworkBool:
    {
        auto [text, reader] = booleanTexts (row);
        return std::make_unique<juce::AudioParameterBool> (versionedId, entry.name, row.defaultValue != 0.0f,
                                                           juce::AudioParameterBoolAttributes()
                                                               .withStringFromValueFunction (std::move (text))
                                                               .withValueFromStringFunction (std::move (reader)));
    }

    case HostParameterClass::frameworkInt:
        return std::make_unique<juce::AudioParameterInt> (versionedId, entry.name, (int)row.minimum, (int)row.maximum,
                                                          (int)row.defaultValue);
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

    return {parameters.begin(), parameters.end()};
}
} // namespace HostParameterLayout

// Hosts address automation by these positions.
static_assert (HostParameterLayout::moduleBlockStart == 92);
static_assert (HostParameterLayout::sequencerAndDelayStart == 628);
static_assert (HostParameterLayout::moduleActionStart == 693);
static_assert (HostParameterLayout::reverbAndGlobalStart == 725);
static_assert (HostParameterLayout::moduleFilterCurveStart == 744);
static_assert (HostParameterLayout::legatoPortamentoIndex == 752);
