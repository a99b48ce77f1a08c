// The audio and MIDI section of the standalone program's settings dialogue: the device selector
// and, only when the processor could feed its output back into its input (never for this
// instrument), the input-mute switch. It follows "activeMidiChannel" of the settings tree into the
// selector's channel box. Message thread only.
#pragma once

#include "program/AudioDeviceSelectorComponent.h"
#include "standalone/AudioMidiSettingsSource.h"

namespace tavrin
{
class StandalonePluginHolder;
}

namespace tavrin::gui
{
class AudioMidiSettingsWindow : public AudioMidiSettingsSection, private juce::ComponentListener
{
public:
    // The separator under the selector: the background made brighter by 0.8.
    static constexpr juce::uint32 backgroundColour = 0xff1f201f, separatorColour = 0xff828382;

    AudioMidiSettingsWindow (StandalonePluginHolder& holder, juce::AudioDeviceManager& manager,
                             int maximumInputChannels, int maximumOutputChannels);
    ~AudioMidiSettingsWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void setToRecommendedSize() override;
    std::shared_ptr<juce::ComboBox> getMidiChannelSelector() override { return selector.midiChannelSelector; }
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    AudioDeviceSelectorComponent& getSelector() noexcept { return selector; }
    const juce::ToggleButton& getMuteToggle() const noexcept { return muteToggle; }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;

    AudioDeviceSelectorComponent selector;
    StandalonePluginHolder& holder;
    juce::Label muteLabel{"Feedback Loop:", "Feedback Loop:"};
    juce::ToggleButton muteToggle{"Mute audio input"};
    bool isLayingOut = false;

    JUCE_DECLARE_NON_COPYABLE (AudioMidiSettingsWindow)
};
} // namespace tavrin::gui
