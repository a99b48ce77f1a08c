/*
 * Turns each aftertouch amount change into second-ring positions on the knobs. The constructor
 * attaches one listener per existing amount parameter and seeds its ring and its entry in
 * lastValues; later changes arrive in parameterChanged, which picks the rings to move by editMode.
 * lastValues is the shared memory of plain values: offset mode measures its step against it, so
 * the changed parameter's own entry is written after the rings are done.
 */
#include "widgets/VORDA_ATCoronaHandler.h"

#include "engine/ModuleParameterId.h"

VORDA_ATCoronaHandler::VORDA_ATCoronaHandler (juce::AudioProcessorValueTreeState& state, const RingKnobs& ringKnobs,
                                              LockQuery lockQuery)
    : parameterState (&state), rings (ringKnobs), isModuleLocked (std::move (lockQuery))
{
    if (auto* mode = state.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::editMode)))
        editModeListener.attachToParameter (mode);
    editModeListener.callback = [this] { editMode = static_cast<int> (editModeListener.getValue()); };
    editModeListener.deliverValue();

    for (int amount = 0; amount < numAmounts; ++amount)
    {
        for (int module = 0; module < numModules; ++module)
        {
            const auto id = parameterId (amount, module);
            auto* parameter = state.getParameter (id);
            if (parameter == nullptr)
                continue;

            // The index runs amount by amount: amount 2 on module index 3 is listener 2 * 8 + 3 =
            // 19 of 0 to 39. The array never grows, so the reference the callback captures stays
            // valid as long as the handler.
            auto& listener = amountListeners[static_cast<std::size_t> (amount * numModules + module)];
            listener.attachToParameter (parameter);
            listener.callback = [this, id, &listener] { parameterChanged (id, listener.getValue()); };

            // Each ring starts at its own module's amount, whatever the Edit Mode.
            const auto& range = parameter->getNormalisableRange();
            // getValue is normalised, while the rings and lastValues hold plain values, so it is
            // converted and snapped to the parameter's steps.
            const float value =
                range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
            setRing (amount, module, value);
            // Without this seed the first offset step would count from 0: an amount going from 30
            // to 35 would move the others by 35, not 5.
            lastValues[id] = value;
        }
    }
}

VORDA_ATCoronaHandler::~VORDA_ATCoronaHandler()
{
    // The callbacks capture this, so they are dropped before any member is destroyed.
    for (auto& listener : amountListeners)
        listener.callback = nullptr;
    editModeListener.callback = nullptr;
}

juce::String VORDA_ATCoronaHandler::parameterId (int amount, int moduleIndex)
{
    return ModuleParameterId::compose (moduleIndex + 1, suffixes[static_cast<std::size_t> (amount)]);
}

int VORDA_ATCoronaHandler::suffixIndex (const juce::String& suffix)
{
    for (int amount = 0; amount < numAmounts; ++amount)
        if (suffix == suffixes[static_cast<std::size_t> (amount)])
            return amount;
    return -1;
}

float VORDA_ATCoronaHandler::getLastValue (const juce::String& parameterID) const
{
    // find, since operator[] would add an entry for an unknown ID.
    const auto found = lastValues.find (parameterID);
    return found != lastValues.end() ? found->second : 0.0f;
}

QVJuce_Knob* VORDA_ATCoronaHandler::ringKnob (int amount, int moduleIndex) const
{
    return rings[static_cast<std::size_t> (amount)][static_cast<std::size_t> (moduleIndex)];
}

void VORDA_ATCoronaHandler::setRing (int amount, int moduleIndex, float value)
{
    if (auto* knob = ringKnob (amount, moduleIndex))
        knob->setSecondRingAmount (value);
}

bool VORDA_ATCoronaHandler::followsOthers (int moduleIndex) const
{
    // The engine's link groups pass a locked module by.
    return !isModuleLocked || !isModuleLocked (moduleIndex);
}

float VORDA_ATCoronaHandler::clampToRange (int amount, int moduleIndex, float value) const
{
    // Clips to the ends of the range without snapping to its steps; a missing parameter leaves the
    // value as it is.
    if (auto* parameter = parameterState->getParameter (parameterId (amount, moduleIndex)))
        return parameter->getNormalisableRange().getRange().clipValue (value);
    return value;
}

void VORDA_ATCoronaHandler::parameterChanged (const juce::String& parameterID, float plainValue)
{
    const auto moduleId = ModuleParameterId::parse (parameterID, numModules);
    if (!moduleId)
        return;

    const int own = moduleId->getModuleNumber() - 1;
    const int amount = suffixIndex (moduleId->getBaseId());
    if (amount < 0)
        return;

    if (editMode == 1)
    {
        setRing (amount, own, plainValue);
    }
    else if (editMode == 0)
    {
        // The engine copies the value to every unlocked module; each of them now holds it.
        for (int module = 0; module < numModules; ++module)
        {
            // The changed module is shown even when locked; the lock keeps a module from following
            // others.
            if (module != own && !followsOthers (module))
                continue;
            setRing (amount, module, plainValue);
            // Recorded for the followers too, so that a later switch to offset mode steps from the
            // value they now hold.
            lastValues[parameterId (amount, module)] = plainValue;
        }
    }
    else if (editMode == 2)
    {
        // Has to be read before the last line of this method overwrites the stored value, or the
        // step would be 0.
        const float step = plainValue - getLastValue (parameterID);
        const bool ownSetDirectly =
            amount == suffixIndex (ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::pressureAmount)) ||
            amount ==
                suffixIndex (ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::amplitudePressure));

        for (int module = 0; module < numModules; ++module)
        {
            if (module == own)
            {
                auto* knob = ringKnob (amount, module);
                // For the first two suffixes the own ring takes the new value; for the other three
                // it moves by the step from where it stands. Without a knob the value goes to
                // setRing, which skips it.
                const float ownRing =
                    ownSetDirectly || knob == nullptr ? plainValue : knob->getSecondRingAmount() + step;
                setRing (amount, module, ownRing);
                continue;
            }
            if (!followsOthers (module))
                continue;

            // Each other module moved by the same step; the engine keeps it inside its range.
            const auto id = parameterId (amount, module);
            // Starts from the stored value, not the ring. In a range of 0 to 1, a step of 0.2
            // takes 0.5 to 0.7 and 0.9 to 1.0.
            const float moved = clampToRange (amount, module, getLastValue (id) + step);
            setRing (amount, module, moved);
            lastValues[id] = moved;
        }
    }

    lastValues[parameterID] = plainValue;
}
