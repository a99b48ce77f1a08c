// The standalone program's JACK device: one JACK client that carries the audio outputs and a MIDI
// input port, so the notes a musician routes through JACK reach the processor in the cycle they
// arrive in, at their frame offsets. The device type lists the JACK clients as devices (as the
// framework's JACK type does) and keeps the choice of the MIDI port across devices. Everything
// here runs on the message thread except JackAudioIODevice::process and the shutdown notice,
// which the JACK server's threads call. Clients are opened and closed through JackClientCalls, so a
// start, a scan and a quit wait a bounded time for a server that does not answer.
#pragma once

#include "program/JackClientCalls.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tavrin
{
class JackAudioIODeviceType;

class JackAudioIODevice : public juce::AudioIODevice, private juce::AsyncUpdater
{
public:
    // Room for the MIDI bytes of one cycle; events past it are dropped rather than allocated for.
    static constexpr int midiBytesPerCycle = 32768;

    JackAudioIODevice (JackAudioIODeviceType& type, const juce::String& outputClient, const juce::String& inputClient);
    ~JackAudioIODevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return deviceIsOpen; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputChannels; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputChannels; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override { return xruns.load (std::memory_order_relaxed); }

    // The MIDI events of the cycle being processed, at their frame offsets; read by the audio
    // callback during that cycle only (audio thread).
    const juce::MidiBuffer& getCycleMidi() const noexcept { return cycleMidi; }
    // The MIDI port's full JACK name ("Vorda:midi_in"), empty without a client.
    juce::String getMidiPortName() const;
    // The client's name as the server gave it (a second instance gets "Vorda-01").
    juce::String getClientName() const;
    // Whether the client lives: false once the server has gone away.
    bool hasClient() const noexcept { return client != nullptr; }
    // Whether the library's threads still reach the device: false from the moment it lets its client
    // go (any thread).
    bool isReachableFromTheLibrary() const noexcept;

    const juce::String outputClientName, inputClientName;

private:
    friend class JackAudioIODeviceType;
    // What the library's threads call the device through: detached before the device goes, so a
    // client whose close was given up on never reaches a device that is no more.
    struct CallbackLink;
    static int processCallback (jack_nframes_t frames, void* device);
    static int xrunCallback (void* device);
    static void shutdownCallback (jack_status_t, const char*, void* device);
    void process (int frames);  // audio thread
    void readMidi (int frames); // audio thread
    void handleAsyncUpdate() override;
    void registerPorts (std::vector<jack_port_t*>& ports, const juce::BigInteger& channels, const char* prefix,
                        unsigned long flags);
    void unregisterPorts();
    // Lets the client go: first no call of the library's threads reaches the device any more, then
    // the client is closed within the type's bound (which drops its ports), saying so when it gave up.
    void releaseClient();
    juce::StringArray portsOf (const juce::String& clientName, bool wantInputs) const;

    JackAudioIODeviceType& type;
    std::shared_ptr<CallbackLink> link;
    jack_client_t* client = nullptr;
    jack_port_t* midiPort = nullptr;
    std::vector<jack_port_t*> outputPorts, inputPorts;
    std::vector<float*> outputPointers;
    std::vector<const float*> inputPointers;
    juce::BigInteger activeOutputChannels, activeInputChannels;
    juce::MidiBuffer cycleMidi;
    bool deviceIsOpen = false;
    juce::String lastError;

    // Swapped on the message thread; the process thread only tries the lock, and plays silence for
    // a cycle in which a swap is under way, so it never waits.
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;

    std::atomic<int> xruns{0};
    std::atomic<bool> serverGone{false};

    JUCE_DECLARE_NON_COPYABLE (JackAudioIODevice)
};

class JackAudioIODeviceType : public juce::AudioIODeviceType, private juce::AsyncUpdater
{
public:
    // The name the program's client asks for; the devices list every other client.
    static constexpr const char* clientName = "Vorda";

    explicit JackAudioIODeviceType (JackClientCalls calls = JackClientCalls::library());
    ~JackAudioIODeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    // Scans again and tells the device manager when the list changed: a server that started or
    // stopped since the last scan (message thread).
    void refreshDevices();

    // The choice of the MIDI input port: on until the user turns it off; the open device follows.
    void setMidiInputEnabled (bool enabled) noexcept { midiInputEnabled.store (enabled); }
    bool isMidiInputEnabled() const noexcept { return midiInputEnabled.load(); }
    // Read by the devices' process threads.
    const std::atomic<bool>& midiInputChoice() const noexcept { return midiInputEnabled; }

    // The open device of this type, if any (message thread).
    JackAudioIODevice* getOpenDevice() const noexcept { return openDevice; }

    // Whether the last scan gave up on a server that did not answer within the bound (message
    // thread); the lists are empty then.
    bool lastScanGaveUp() const noexcept { return scanGaveUp; }

private:
    friend class JackAudioIODevice;
    void deviceCreated (JackAudioIODevice* device) noexcept { openDevice = device; }
    void deviceDeleted (JackAudioIODevice* device) noexcept;
    // A device lost its server: the list is refreshed from the message loop, never from inside
    // the device, which the device manager may delete in answer.
    void serverStopped() { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override { refreshDevices(); }
    // Opens a client within the bound: nullptr when none answered or the bound passed (gaveUp).
    jack_client_t* openClient (const char* name, bool& gaveUp) const;

    struct Scan;
    const JackClientCalls calls;
    // A scan that was given up on and has not ended: no other starts beside it.
    std::shared_ptr<Scan> unfinishedScan;
    bool scanGaveUp = false;
    juce::StringArray inputNames, outputNames;
    bool hasScanned = false;
    std::atomic<bool> midiInputEnabled{true};
    JackAudioIODevice* openDevice = nullptr;

    JUCE_DECLARE_NON_COPYABLE (JackAudioIODeviceType)
};
} // namespace tavrin
