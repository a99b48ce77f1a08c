/*
 * Keeps one on/off flag per module and shows the key as on only when the four flags agree on "on".
 * setParameters fills the flags and hooks a listener to each parameter; a later change runs
 * updateModule, which rereads that one parameter before the key is set again.
 */
#include "widgets/QV_ModuleStateButton.h"

QV_ModuleStateButton::~QV_ModuleStateButton()
{
    // The callbacks hold a bare pointer to this key, so they are emptied before its members are
    // destroyed.
    for (auto& listener : voiceListeners)
        listener.callback = nullptr;
}

bool QV_ModuleStateButton::isOn (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())) != 0.0f;
}

void QV_ModuleStateButton::setParameters (juce::AudioProcessorValueTreeState& state, const juce::String& groupID,
                                          const std::array<juce::RangedAudioParameter*, modulesPerGroup>& parameters)
{
    parameterState = &state;
    groupParameterID = groupID;
    voiceParameters = parameters;

    for (int index = 0; index < modulesPerGroup; ++index)
    {
        // A null entry is skipped and its flag stays as it was, false at first, which holds the
        // key off.
        auto* parameter = voiceParameters[static_cast<std::size_t> (index)];
        if (parameter == nullptr)
            continue;

        auto& listener = voiceListeners[static_cast<std::size_t> (index)];
        listener.attachToParameter (parameter);
        voiceOn[static_cast<std::size_t> (index)] = isOn (*parameter);
        listener.callback = [this, index] { updateModule (index); };
    }

    showGroupState();
}

void QV_ModuleStateButton::updateModule (int index)
{
    if (auto* parameter = voiceParameters[static_cast<std::size_t> (index)])
        voiceOn[static_cast<std::size_t> (index)] = isOn (*parameter);

    showGroupState();
}

void QV_ModuleStateButton::showGroupState()
{
    // Listeners are not told: the key shows the modules' state, and only a press moves the group
    // parameter.
    const bool allEqual = std::all_of (voiceOn.begin(), voiceOn.end(), [this] (bool on) { return on == voiceOn[0]; });
    // Equality alone is not enough: four modules off are also equal, and voiceOn[0] then gives 0.
    // On, on, on, off gives 0 as well.
    setValue (allEqual && voiceOn[0] ? 1.0f : 0.0f);
}
