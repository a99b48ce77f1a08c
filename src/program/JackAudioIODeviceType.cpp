#include "program/JackAudioIODeviceType.h"

#include <jack/midiport.h>

namespace tavrin
{
namespace
{
constexpr const char* scanClientName = "Vorda-scan";

// The library prints every failed connection attempt; a program that looks for a server once a
// second while its settings are open would fill the terminal.
void ignoreJackMessage (const char*) {}

struct JackPortList
{
    JackPortList (jack_client_t* client, unsigned long flags)
        : names (client != nullptr ? jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags) : nullptr)
    {
    }
    ~JackPortList()
    {
        if (names != nullptr)
            jack_free (names);
    }

    template <typename Visit> void forEach (Visit&& visit) const
    {
        for (auto** name = names; name != nullptr && *name != nullptr; ++name)
        {
            const auto full = juce::String::fromUTF8 (*name);
            visit (full.upToFirstOccurrenceOf (":", false, false), full);
        }
    }

    const char** names;
    JUCE_DECLARE_NON_COPYABLE (JackPortList)
};
} // namespace

//==============================================================================
JackAudioIODevice::JackAudioIODevice (JackAudioIODeviceType& owner, const juce::String& outputClient,
                                      const juce::String& inputClient)
    : juce::AudioIODevice (outputClient.isNotEmpty() ? outputClient : inputClient, "JACK"),
      outputClientName (outputClient), inputClientName (inputClient), type (owner)
{
    jack_status_t status{};
    client = jack_client_open (JackAudioIODeviceType::clientName, JackNoStartServer, &status);
    if (client == nullptr)
    {
        lastError = "Cannot connect to the JACK server";
        return;
    }

    jack_set_process_callback (client, processCallback, this);
    jack_set_xrun_callback (client, xrunCallback, this);
    jack_on_info_shutdown (client, shutdownCallback, this);
    midiPort = jack_port_register (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    cycleMidi.ensureSize (midiBytesPerCycle);
    type.deviceCreated (this);
}

JackAudioIODevice::~JackAudioIODevice()
{
    cancelPendingUpdate();
    close();
    if (client != nullptr)
        jack_client_close (client);
    type.deviceDeleted (this);
}

juce::StringArray JackAudioIODevice::portsOf (const juce::String& clientName, bool wantInputs) const
{
    juce::StringArray names;
    JackPortList ports (client, wantInputs ? JackPortIsInput : JackPortIsOutput);
    ports.forEach (
        [&] (const juce::String& owner, const juce::String& full)
        {
            if (owner == clientName)
                names.add (full.fromFirstOccurrenceOf (":", false, false));
        });
    return names;
}

juce::StringArray JackAudioIODevice::getOutputChannelNames()
{
    return portsOf (outputClientName, true);
}

juce::StringArray JackAudioIODevice::getInputChannelNames()
{
    return portsOf (inputClientName, false);
}

juce::Array<double> JackAudioIODevice::getAvailableSampleRates()
{
    if (client == nullptr)
        return {};
    return {static_cast<double> (jack_get_sample_rate (client))};
}

juce::Array<int> JackAudioIODevice::getAvailableBufferSizes()
{
    if (client == nullptr)
        return {};
    return {static_cast<int> (jack_get_buffer_size (client))};
}

int JackAudioIODevice::getCurrentBufferSizeSamples()
{
    return client != nullptr ? static_cast<int> (jack_get_buffer_size (client)) : 0;
}

double JackAudioIODevice::getCurrentSampleRate()
{
    return client != nullptr ? static_cast<double> (jack_get_sample_rate (client)) : 0.0;
}

int JackAudioIODevice::getOutputLatencyInSamples()
{
    jack_latency_range_t range{0, 0};
    for (auto* port : outputPorts)
    {
        jack_latency_range_t portRange{};
        jack_port_get_latency_range (port, JackPlaybackLatency, &portRange);
        range.max = std::max (range.max, portRange.max);
    }
    return static_cast<int> (range.max);
}

int JackAudioIODevice::getInputLatencyInSamples()
{
    jack_latency_range_t range{0, 0};
    for (auto* port : inputPorts)
    {
        jack_latency_range_t portRange{};
        jack_port_get_latency_range (port, JackCaptureLatency, &portRange);
        range.max = std::max (range.max, portRange.max);
    }
    return static_cast<int> (range.max);
}

juce::String JackAudioIODevice::getMidiPortName() const
{
    return client != nullptr && midiPort != nullptr ? juce::String::fromUTF8 (jack_port_name (midiPort))
                                                    : juce::String();
}

juce::String JackAudioIODevice::getClientName() const
{
    return client != nullptr ? juce::String::fromUTF8 (jack_get_client_name (client)) : juce::String();
}

void JackAudioIODevice::registerPorts (std::vector<jack_port_t*>& ports, const juce::BigInteger& channels,
                                       const char* prefix, unsigned long flags)
{
    for (int bit = channels.findNextSetBit (0); bit >= 0; bit = channels.findNextSetBit (bit + 1))
    {
        const auto portName = juce::String (prefix) + juce::String (static_cast<int> (ports.size()) + 1);
        if (auto* port = jack_port_register (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags, 0))
            ports.push_back (port);
    }
}

void JackAudioIODevice::unregisterPorts()
{
    if (client != nullptr)
        for (auto* port : outputPorts)
            jack_port_unregister (client, port);
    if (client != nullptr)
        for (auto* port : inputPorts)
            jack_port_unregister (client, port);
    outputPorts.clear();
    inputPorts.clear();
}

juce::String JackAudioIODevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                      double, int)
{
    close();
    if (client == nullptr)
    {
        lastError = serverGone.load() ? "The JACK server has stopped" : "Cannot connect to the JACK server";
        return lastError;
    }
    lastError.clear();

    // One port per chosen channel, connected to the matching port of the chosen client.
    const auto destinations = getOutputChannelNames();
    const auto sources = getInputChannelNames();
    activeOutputChannels = outputChannels;
    activeOutputChannels.setRange (destinations.size(), std::max (0, activeOutputChannels.getHighestBit() + 1), false);
    activeInputChannels = inputChannels;
    activeInputChannels.setRange (sources.size(), std::max (0, activeInputChannels.getHighestBit() + 1), false);
    registerPorts (outputPorts, activeOutputChannels, "out_", JackPortIsOutput);
    registerPorts (inputPorts, activeInputChannels, "in_", JackPortIsInput);
    outputPointers.assign (outputPorts.size(), nullptr);
    inputPointers.assign (inputPorts.size(), nullptr);

    if (jack_activate (client) != 0)
    {
        unregisterPorts();
        lastError = "Cannot activate the JACK client";
        return lastError;
    }
    deviceIsOpen = true;

    std::size_t port = 0;
    for (int bit = activeOutputChannels.findNextSetBit (0); bit >= 0 && port < outputPorts.size();
         bit = activeOutputChannels.findNextSetBit (bit + 1))
        jack_connect (client, jack_port_name (outputPorts[port++]),
                      (outputClientName + ":" + destinations[bit]).toRawUTF8());
    port = 0;
    for (int bit = activeInputChannels.findNextSetBit (0); bit >= 0 && port < inputPorts.size();
         bit = activeInputChannels.findNextSetBit (bit + 1))
        jack_connect (client, (inputClientName + ":" + sources[bit]).toRawUTF8(), jack_port_name (inputPorts[port++]));
    return {};
}

void JackAudioIODevice::close()
{
    stop();
    if (deviceIsOpen && client != nullptr)
        jack_deactivate (client);
    unregisterPorts();
    deviceIsOpen = false;
}

void JackAudioIODevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (!deviceIsOpen || newCallback == callback)
        return;

    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    auto* oldCallback = callback;
    {
        const juce::ScopedLock lock (callbackLock);
        callback = newCallback;
    }

    if (oldCallback != nullptr)
        oldCallback->audioDeviceStopped();
}

void JackAudioIODevice::stop()
{
    start (nullptr);
}

// Audio thread.
void JackAudioIODevice::readMidi (int frames)
{
    cycleMidi.clear();
    if (midiPort == nullptr)
        return;

    void* buffer = jack_port_get_buffer (midiPort, static_cast<jack_nframes_t> (frames));
    if (buffer == nullptr || !type.midiInputChoice().load (std::memory_order_relaxed))
        return;

    // Each stored event takes its bytes plus a position and a size; what does not fit waits for no
    // one: dropping a flood beats allocating on this thread.
    constexpr int eventHeaderBytes = static_cast<int> (sizeof (juce::int32) + sizeof (juce::uint16));
    const auto count = jack_midi_get_event_count (buffer);
    for (jack_nframes_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event{};
        if (jack_midi_event_get (&event, buffer, i) != 0 || event.size == 0)
            continue;
        if (cycleMidi.data.size() + static_cast<int> (event.size) + eventHeaderBytes > midiBytesPerCycle)
            break;
        cycleMidi.addEvent (event.buffer, static_cast<int> (event.size),
                            juce::jlimit (0, frames - 1, static_cast<int> (event.time)));
    }
}

// Audio thread.
void JackAudioIODevice::process (int frames)
{
    readMidi (frames);

    for (std::size_t i = 0; i < outputPorts.size(); ++i)
        outputPointers[i] =
            static_cast<float*> (jack_port_get_buffer (outputPorts[i], static_cast<jack_nframes_t> (frames)));
    for (std::size_t i = 0; i < inputPorts.size(); ++i)
        inputPointers[i] =
            static_cast<const float*> (jack_port_get_buffer (inputPorts[i], static_cast<jack_nframes_t> (frames)));

    const juce::ScopedTryLock lock (callbackLock);
    if (lock.isLocked() && callback != nullptr)
    {
        callback->audioDeviceIOCallbackWithContext (inputPointers.data(), static_cast<int> (inputPointers.size()),
                                                    outputPointers.data(), static_cast<int> (outputPointers.size()),
                                                    frames, {});
        return;
    }

    for (auto* out : outputPointers)
        juce::FloatVectorOperations::clear (out, frames);
}

int JackAudioIODevice::processCallback (jack_nframes_t frames, void* device)
{
    static_cast<JackAudioIODevice*> (device)->process (static_cast<int> (frames));
    return 0;
}

int JackAudioIODevice::xrunCallback (void* device)
{
    static_cast<JackAudioIODevice*> (device)->xruns.fetch_add (1, std::memory_order_relaxed);
    return 0;
}

// A thread of the library, after the server went away (or dropped this client): the process
// thread has stopped. The rest happens on the message thread.
void JackAudioIODevice::shutdownCallback (jack_status_t, const char*, void* device)
{
    auto* self = static_cast<JackAudioIODevice*> (device);
    self->serverGone.store (true);
    self->triggerAsyncUpdate();
}

void JackAudioIODevice::handleAsyncUpdate()
{
    if (!serverGone.load() || client == nullptr)
        return;

    stop();
    // The ports went with the server; the client handle is only freed.
    outputPorts.clear();
    inputPorts.clear();
    midiPort = nullptr;
    jack_client_close (client);
    client = nullptr;
    deviceIsOpen = false;
    lastError = "The JACK server has stopped";
    type.serverStopped();
}

//==============================================================================
JackAudioIODeviceType::JackAudioIODeviceType() : juce::AudioIODeviceType ("JACK")
{
    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);
}

JackAudioIODeviceType::~JackAudioIODeviceType()
{
    cancelPendingUpdate();
}

void JackAudioIODeviceType::deviceDeleted (JackAudioIODevice* device) noexcept
{
    if (openDevice == device)
        openDevice = nullptr;
}

void JackAudioIODeviceType::scanForDevices()
{
    hasScanned = true;
    inputNames.clear();
    outputNames.clear();

    // The open device's client can list the ports itself; otherwise a short-lived client looks,
    // and never starts a server of its own.
    const bool useOpenClient = openDevice != nullptr && openDevice->client != nullptr;
    jack_status_t status{};
    jack_client_t* scanner =
        useOpenClient ? openDevice->client : jack_client_open (scanClientName, JackNoStartServer, &status);
    if (scanner == nullptr)
        return;

    const juce::StringArray ownClients{clientName, scanClientName,
                                       juce::String::fromUTF8 (jack_get_client_name (scanner))};
    auto collect = [&ownClients] (juce::StringArray& names, const JackPortList& ports)
    {
        ports.forEach (
            [&] (const juce::String& owner, const juce::String&)
            {
                if (!ownClients.contains (owner))
                    names.addIfNotAlreadyThere (owner);
            });
    };
    collect (inputNames, JackPortList (scanner, JackPortIsOutput));
    collect (outputNames, JackPortList (scanner, JackPortIsInput));

    if (!useOpenClient)
        jack_client_close (scanner);
}

juce::StringArray JackAudioIODeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackAudioIODeviceType::getDefaultDeviceIndex (bool forInput) const
{
    // The sound card's own ports, when the server has them.
    return std::max (0, getDeviceNames (forInput).indexOf ("system"));
}

int JackAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jack = dynamic_cast<JackAudioIODevice*> (device))
        return asInput ? inputNames.indexOf (jack->inputClientName) : outputNames.indexOf (jack->outputClientName);
    return -1;
}

juce::AudioIODevice* JackAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                          const juce::String& inputDeviceName)
{
    if (!outputNames.contains (outputDeviceName) && !inputNames.contains (inputDeviceName))
        return nullptr;
    return new JackAudioIODevice (*this, outputDeviceName, inputDeviceName);
}

void JackAudioIODeviceType::refreshDevices()
{
    const auto previousInputs = inputNames, previousOutputs = outputNames;
    scanForDevices();
    if (inputNames != previousInputs || outputNames != previousOutputs)
        callDeviceChangeListeners();
}
} // namespace tavrin
