#include "engine/ParameterStateSync.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterIdTables.h"
#include "engine/SimpleParam.h"

#include <cmath>

namespace ParameterStateSync
{
namespace
{
// The framework's parameter tree: one child per parameter with these two properties.
const juce::Identifier stateIdProperty{"id"};
const juce::Identifier parameterValueProperty{"value"};
} // namespace

bool setPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, float plainValue,
                    juce::UndoManager* undoManager)
{
    auto* parameter = state.getParameter (parameterId);
    if (parameter == nullptr)
        return false;

    const float normalised = juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (plainValue));
    parameter->setValue (normalised);
    parameter->setValueNotifyingHost (normalised);

    // The same plain value the state now holds, so its timer later finds nothing left to copy.
    auto child = state.state.getChildWithProperty (stateIdProperty, parameterId);
    if (child.isValid())
        child.setProperty (parameterValueProperty, parameter->convertFrom0to1 (parameter->getValue()), undoManager);

    return true;
}

void writePendingValuesToTree (juce::AudioProcessorValueTreeState& state)
{
    // Taking a copy is the framework's one public way to make it flush its values into the tree.
    juce::ignoreUnused (state.copyState());
}

void writePendingValuesOutsideHistory (juce::AudioProcessorValueTreeState& state)
{
    // The value the state holds for each parameter, as its timer would copy it; the timer then
    // finds the tree up to date.
    for (auto child : state.state)
    {
        const auto* held = state.getRawParameterValue (child[stateIdProperty].toString());
        if (held == nullptr)
            continue;

        const float value = held->load();
        const auto* shown = child.getPropertyPointer (parameterValueProperty);
        if (shown == nullptr || static_cast<float> (*shown) != value)
            child.setProperty (parameterValueProperty, value, nullptr);
    }
}

OutsideHistory::OutsideHistory (juce::AudioProcessorValueTreeState& stateToWrite, juce::StringArray ids)
    : state (stateToWrite), parameterIds (std::move (ids))
{
    for (const auto& id : parameterIds)
        state.addParameterListener (id, this);
}

OutsideHistory::~OutsideHistory()
{
    for (const auto& id : parameterIds)
        state.removeParameterListener (id, this);
}

void OutsideHistory::parameterChanged (const juce::String& parameterId, float plainValue)
{
    // Called once the state holds the new value: the tree taking the same value moves nothing back.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;

    auto child = state.state.getChildWithProperty (stateIdProperty, parameterId);
    if (child.isValid())
        child.setProperty (parameterValueProperty, plainValue, nullptr);
}

void resyncModuleParameters (juce::AudioProcessorValueTreeState& state, int moduleNumber)
{
    if (moduleNumber < 1 || moduleNumber > 8)
        return;

    for (const char* suffix : ParameterIdTables::voiceParameterTable)
    {
        if (ParameterIdTables::isDeactivated (suffix))
            continue;

        const auto id = ModuleParameterId::compose (moduleNumber, suffix);
        auto* parameter = state.getParameter (id);
        const auto* held = state.getRawParameterValue (id);
        if (parameter != nullptr && held != nullptr)
            resyncParameter (*parameter, *held);
    }
}

void resyncParameter (juce::RangedAudioParameter& parameter, const std::atomic<float>& heldPlainValue)
{
    const float normalised = juce::jlimit (0.0f, 1.0f, parameter.getValue());
    const auto& range = parameter.getNormalisableRange();
    const float own = range.snapToLegalValue (range.convertFrom0to1 (normalised));
    const float stateValue = heldPlainValue.load();

    // The engine has the value already: announced, it moves no link group (in offset editing a
    // member held at a limit would otherwise move every other module).
    if (!(std::isfinite (own) && std::isfinite (stateValue) && own == stateValue))
        SimpleParam::announceHeldValue (parameter);
}
} // namespace ParameterStateSync
