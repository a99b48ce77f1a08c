// The program's audio and MIDI device selector: "Audio device type:" (ALSA, JACK), the device rows,
// a line saying which device failed when the chosen one is not playing, "Active MIDI inputs:" (the
// ALSA sequencer's inputs and, while JACK plays, the program's JACK MIDI port) and "Active MIDI
// channel". It works on the device manager directly and rebuilds itself from it every second and on
// each change, so a MIDI device plugged in or a JACK server started shows within a second.
// Message thread only.
#pragma once

#include "program/AudioDeviceSettingsPanel.h"
#include "program/WrappingLabel.h"

#include <functional>
#include <memory>

namespace tavrin
{
class JackAudioIODevice;
}

namespace tavrin::gui
{
class AudioDeviceSelectorComponent : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    static constexpr int refreshMilliseconds = 1000;

    // One row per MIDI input, with a tick box for whether it plays the instrument.
    class MidiInputSelectorComponentListBox : public juce::ListBox, private juce::ListBoxModel
    {
    public:
        MidiInputSelectorComponentListBox (AudioDeviceSelectorComponent& owner, const juce::String& noItemsText);

        void updateDevices();
        int getBestHeight (int preferredHeight);
        int getNumRows() override { return items.size(); }
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override { flipEnablement (row); }
        void returnKeyPressed (int row) override { flipEnablement (row); }
        void paintOverChildren (juce::Graphics& g) override;

        void flipEnablement (int row);
        bool isRowEnabled (int row) const;
        juce::StringArray getRowNames() const;

        // The identifier of the JACK MIDI port's row (ALSA inputs have the sequencer's).
        static constexpr const char* jackMidiIdentifier = "jack-midi-input";

    private:
        AudioDeviceSelectorComponent& owner;
        const juce::String noItemsText;
        juce::Array<juce::MidiDeviceInfo> items;
    };

    AudioDeviceSelectorComponent (juce::AudioDeviceManager& manager, int minimumInputChannels, int maximumInputChannels,
                                  int minimumOutputChannels, int maximumOutputChannels);
    ~AudioDeviceSelectorComponent() override;

    void updateAllControls();
    void updateDeviceType();
    void resized() override;
    int getItemHeight() const noexcept { return itemHeight; }

    // The JACK MIDI port's row: what reading and flipping its tick box does (the holder remembers
    // the choice); unset, the row follows the JACK device type alone.
    std::function<void (bool)> setJackMidiInputEnabled;
    // What to say above the MIDI inputs when the chosen device is not playing (empty: nothing).
    std::function<juce::String()> describeDeviceProblem;

    juce::AudioDeviceManager& deviceManager;
    std::shared_ptr<juce::ComboBox> midiChannelSelector;

    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeBox.get(); }
    AudioDeviceSettingsPanel* getDevicePanel() const noexcept { return devicePanel.get(); }
    MidiInputSelectorComponentListBox& getMidiInputsList() noexcept { return midiInputsList; }
    const WrappingLabel& getDeviceProblemLabel() const noexcept { return deviceProblemLabel; }

private:
    friend class MidiInputSelectorComponentListBox;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateAllControls(); }
    void timerCallback() override;
    JackAudioIODevice* getOpenJackDevice() const;

    std::unique_ptr<juce::ComboBox> deviceTypeBox;
    std::unique_ptr<juce::Label> deviceTypeLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> devicePanel;
    juce::String devicePanelType;
    const int itemHeight = 24;
    const int minimumOutputChannels, maximumOutputChannels, minimumInputChannels, maximumInputChannels;
    const bool showChannelsAsStereoPairs = true;
    const bool hideAdvancedOptionsWithButton = false;

    WrappingLabel deviceProblemLabel;
    MidiInputSelectorComponentListBox midiInputsList;
    juce::Label midiInputsLabel;
    juce::Label midiChannelLabel;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceSelectorComponent)
};
} // namespace tavrin::gui
