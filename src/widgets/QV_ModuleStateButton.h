// The SOLO and MUTE keys of a mixer panel. The key is bound to its group's solo or mute parameter like
// any key, and also follows the solo or mute parameters of the group's four modules: it shows "on" only
// while all four are on. Those parameters may change on any thread; their changes reach the key on the
// message thread. Message thread only.
#pragma once

#include "processor/AsyncAudioParameterListener.h"
#include "widgets/QVJuce_VORDA_Button.h"

#include <array>

class QV_ModuleStateButton : public QVJuce_VORDA_Button
{
public:
    static constexpr int modulesPerGroup = 4;

    QV_ModuleStateButton() = default;
    // Detaches from the four parameters before the key goes.
    ~QV_ModuleStateButton() override;

    // The group parameter's ID (the lower or upper group's solo or mute) and the four modules' solo
    // or mute parameters in module order.
    void setParameters (juce::AudioProcessorValueTreeState& parameterState, const juce::String& groupParameterID,
                        const std::array<juce::RangedAudioParameter*, modulesPerGroup>& voiceParameters);

    bool isModuleOn (int index) const noexcept { return voiceOn[static_cast<std::size_t> (index)]; }
    const juce::String& getGroupParameterID() const noexcept { return groupParameterID; }

private:
    static bool isOn (const juce::RangedAudioParameter& parameter);
    void updateModule (int index);
    void showGroupState();

    std::array<Tavrin::AsyncAudioParameterListener, modulesPerGroup> voiceListeners;
    std::array<juce::RangedAudioParameter*, modulesPerGroup> voiceParameters{};
    std::array<bool, modulesPerGroup> voiceOn{};
    juce::AudioProcessorValueTreeState* parameterState = nullptr;
    juce::String groupParameterID;
};
