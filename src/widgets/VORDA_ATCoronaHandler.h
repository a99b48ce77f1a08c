// Keeps the pressure rings of the voice modules in step with their five aftertouch amounts (forty
// host parameters): the knob that key pressure moves (filter cutoff, VCO 1 and VCO 2 modulation,
// LFO rate, and the module's level knob on the mixer) shows the amount as its second ring. It follows
// the Edit Mode as the engine's link groups do: a change shows on its own module in normal mode, on
// every unlocked module in group mode, and moves every unlocked module's ring by the same step in
// offset mode. Every ring starts at its own module's amount. The amounts may change on any thread;
// the rings are touched on the message thread only.
#pragma once

#include "engine/ParameterCatalogue.h"
#include "processor/AsyncAudioParameterListener.h"
#include "widgets/QVJuce_Knob.h"

#include <array>
#include <functional>
#include <map>

class VORDA_ATCoronaHandler
{
public:
    static constexpr int numModules = 8;
    static constexpr int numAmounts = 5;

    // In this order; the ring knobs are given in the same order.
    static constexpr std::array<const char*, numAmounts> suffixes{
        ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::amplitudePressure),
        ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::pressureAmount),
        ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::vco1ModulationPressure),
        ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::vco2ModulationPressure),
        ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::lfoRatePressure)};

    // The ring knob of amount s (suffix order) on module m (index 0..7); null entries are skipped.
    using RingKnobs = std::array<std::array<QVJuce_Knob*, numModules>, numAmounts>;
    // Whether module index m is locked (its amounts do not follow the others'); none when empty.
    using LockQuery = std::function<bool (int moduleIndex)>;

    VORDA_ATCoronaHandler (juce::AudioProcessorValueTreeState& parameterState, const RingKnobs& ringKnobs,
                           LockQuery isModuleLocked = {});
    ~VORDA_ATCoronaHandler();

    // Message thread: the amount `parameterID` (a module's host ID with one of the suffixes) is now
    // `plainValue`.
    void parameterChanged (const juce::String& parameterID, float plainValue);

    int getEditMode() const noexcept { return editMode; }
    // The value last applied for a watched parameter (0 for any other ID).
    float getLastValue (const juce::String& parameterID) const;

    // The suffix position of an amount suffix, -1 for any other.
    static int suffixIndex (const juce::String& suffix);

private:
    QVJuce_Knob* ringKnob (int amount, int moduleIndex) const;
    void setRing (int amount, int moduleIndex, float value);
    bool followsOthers (int moduleIndex) const;
    float clampToRange (int amount, int moduleIndex, float value) const;
    static juce::String parameterId (int amount, int moduleIndex);

    juce::AudioProcessorValueTreeState* parameterState;
    RingKnobs rings;
    LockQuery isModuleLocked;
    Tavrin::AsyncAudioParameterListener editModeListener;
    int editMode = 1;
    std::map<juce::String, float> lastValues;
    std::array<Tavrin::AsyncAudioParameterListener, numModules * numAmounts> amountListeners;

    JUCE_DECLARE_NON_COPYABLE (VORDA_ATCoronaHandler)
};
