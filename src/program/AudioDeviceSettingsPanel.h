// The device rows of the audio settings for one device type, as the framework's own device panel
// has them: "Output:" with its "Test" button, "Active output channels:" (in stereo pairs), "Sample
// rate:" and "Audio buffer size:". Every choice goes to the device manager at once; a device that
// fails to open says so in an alert. The controls sit in the same column as the rest of the
// settings (the right half, less a margin). The instrument has no audio input, so the panel has no
// input rows. Message thread only.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavrin::gui
{
class AudioDeviceSettingsPanel : public juce::Component, private juce::ChangeListener
{
public:
    struct Limits
    {
        int minimumOutputChannels = 0, maximumOutputChannels = 2;
        bool useStereoPairs = true;
    };

    // One row of a list with tick boxes (the channels here, the MIDI inputs in the selector): the
    // box, then the text in the settings' own face, near the height of the rows beside the lists.
    static void drawTickRow (juce::ListBox& list, juce::Graphics& g, const juce::String& text, int width, int height,
                             bool ticked);
    // The text of those lists' rows, and of their grey note when they have none.
    static juce::Font listFont (juce::Component& list, int rowHeight);

    // One row per channel, or per pair of channels, with a tick box each.
    class ChannelSelectorListBox : public juce::ListBox, private juce::ListBoxModel
    {
    public:
        ChannelSelectorListBox (juce::AudioDeviceManager& manager, Limits limits, const juce::String& noItemsText);

        void refresh();
        int getBestHeight (int maximumHeight);
        int getNumRows() override { return items.size(); }
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override { flipEnablement (row); }
        void returnKeyPressed (int row) override { flipEnablement (row); }
        void paintOverChildren (juce::Graphics& g) override;

        void flipEnablement (int row);
        bool isRowEnabled (int row) const;
        juce::StringArray getItems() const { return items; }

    private:
        juce::AudioDeviceManager& manager;
        const Limits limits;
        const juce::String noItemsText;
        juce::StringArray items;
    };

    AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, juce::AudioDeviceManager& manager, Limits limits,
                              int itemHeight);
    ~AudioDeviceSettingsPanel() override;

    // Fills every control from the device manager and takes the height they need.
    void updateAllControls();
    void resized() override;

    juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceBox.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateBox.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeBox.get(); }
    ChannelSelectorListBox* getOutputChannelList() const noexcept { return outputChannelList.get(); }
    juce::AudioIODeviceType& getType() const noexcept { return type; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateAllControls(); }
    void updateConfig (bool outputDevice, bool sampleRate, bool bufferSize);
    void updateOutputsBox();
    void updateSampleRateBox (juce::AudioIODevice& device);
    void updateBufferSizeBox (juce::AudioIODevice& device);

    juce::AudioIODeviceType& type;
    juce::AudioDeviceManager& manager;
    const Limits limits;
    const int itemHeight;

    std::unique_ptr<juce::ComboBox> outputDeviceBox, sampleRateBox, bufferSizeBox;
    std::unique_ptr<juce::Label> outputDeviceLabel, sampleRateLabel, bufferSizeLabel, outputChannelLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<ChannelSelectorListBox> outputChannelList;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceSettingsPanel)
};
} // namespace tavrin::gui
