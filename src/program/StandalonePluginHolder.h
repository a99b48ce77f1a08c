// Where a host would stand in the standalone program: the holder creates and owns the processor,
// opens the audio device (ALSA or JACK, with the JACK MIDI port) and the MIDI inputs the user
// enabled, feeds the processor from the device in blocks no larger than the device announced, and
// keeps the processor state, the device setup and the input-mute switch in the settings file.
// Construction, destruction and the state operations run on the message thread; the device
// callbacks on the audio thread.
#pragma once

#include "program/JackAudioIODeviceType.h"
#include "program/SettingsFileCheck.h"
#include "program/StandaloneProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tavrin
{
// The device types the program offers, in this order: ALSA, then JACK with its MIDI port.
class StandaloneDeviceManager : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

    // The program's JACK type (null before the types exist).
    JackAudioIODeviceType* getJackDeviceType();
};

class StandalonePluginHolder : public juce::AudioIODeviceCallback,
                               public juce::Value::Listener,
                               private juce::ChangeListener
{
public:
    struct PluginInOuts
    {
        short numIns, numOuts;
    };

    // Hands an inner callback blocks of at most the size the device announced when it started,
    // with the channel pointers moved along, and moves the device MIDI window with them.
    class CallbackMaxSizeEnforcer : public juce::AudioIODeviceCallback
    {
    public:
        // Blocks handed on when the device announced no size (0): a size no processor refuses.
        static constexpr int fallbackBlockSize = 512;

        CallbackMaxSizeEnforcer (juce::AudioIODeviceCallback& innerCallback, DeviceMidiWindow* window = nullptr)
            : inner (innerCallback), midiWindow (window)
        {
        }

        void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
        void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                               float* const* outputChannelData, int numOutputChannels, int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceStopped() override { inner.audioDeviceStopped(); }

        int getMaximumSize() const noexcept { return maximumSize; }

    private:
        juce::AudioIODeviceCallback& inner;
        DeviceMidiWindow* midiWindow;
        int maximumSize = 0;
        std::vector<const float*> storedInputChannels;
        std::vector<float*> storedOutputChannels;
    };

    StandalonePluginHolder (juce::PropertySet* settings, bool takeOwnershipOfSettings,
                            const juce::String& preferredDefaultDeviceName = {},
                            const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                            const juce::Array<PluginInOuts>& channels = {});
    ~StandalonePluginHolder() override;

    virtual void createPlugin();
    virtual void deletePlugin();

    int getNumInputChannels() const;
    int getNumOutputChannels() const;
    // The largest input and output channel counts the device settings may offer.
    int getMaximumInputChannels() const;
    int getMaximumOutputChannels() const;

    juce::Value& getMuteInputValue() noexcept { return shouldMuteInput; }
    bool getProcessorHasPotentialFeedbackLoop() const noexcept { return processorHasPotentialFeedbackLoop; }
    void valueChanged (juce::Value& value) override;

    void startPlaying();
    void stopPlaying();

    void saveAudioDeviceState();
    void reloadAudioDeviceState (bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
                                 const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);
    void savePluginState();
    // Whether a stored state was there and taken.
    bool reloadPluginState();

    // What went wrong with the audio device, for the settings to show; empty while the chosen
    // device plays.
    juce::String getDeviceProblem() const { return deviceProblem; }
    // Why the settings of this run will not be kept (its settings file could neither be read nor
    // set aside, or cannot be written), for the settings to show; empty when they will.
    juce::String getSettingsProblem() const;

    // The JACK MIDI port's choice, remembered with the device setup.
    void setJackMidiInputEnabled (bool enabled);
    bool isJackMidiInputEnabled();

    // Audio thread, apart from the start and stop notices (the device's own thread).
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // The processor reads the device's MIDI through this; it outlives the processor.
    DeviceMidiWindow deviceMidi;

    juce::OptionalScopedPointer<juce::PropertySet> settings;
    std::unique_ptr<StandaloneProcessor> processor;
    StandaloneDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::Array<PluginInOuts> channelConfiguration;

    // Feedback is possible only with audio input and output; true until the processor says.
    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput{true};
    juce::Value shouldMuteInput;
    juce::AudioBuffer<float> emptyBuffer;

    CallbackMaxSizeEnforcer maxSizeEnforcer{*this, &deviceMidi};

private:
    void init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // The setup as the settings file keeps it, when the device manager has no explicit one yet.
    std::unique_ptr<juce::XmlElement> describeCurrentSetup();

    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> options;
    juce::String deviceProblem;
    juce::String lastOpenDevice;
    bool jackMidiChoiceMade = false;

    JUCE_DECLARE_NON_COPYABLE (StandalonePluginHolder)
};
} // namespace tavrin
