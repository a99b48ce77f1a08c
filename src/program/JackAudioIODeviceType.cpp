#include "program/JackAudioIODeviceType.h"

#include <jack/midiport.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace tavrin
{
namespace
{
constexpr const char* scanClientName = "Vorda-scan";

juce::String boundText (std::chrono::milliseconds bound)
{
    return juce::String (static_cast<double> (bound.count()) / 1000.0, 1) + " s";
}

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
struct JackAudioIODevice::CallbackLink
{
    explicit CallbackLink (JackAudioIODevice& linked) : owner (&linked), device (&linked) {}

    // The library's threads: the device, or nullptr while it is detached.
    template <typename Call> void withDevice (Call&& call)
    {
        // Counted out however the call ends, also where the library ends its thread by force.
        struct Inside
        {
            explicit Inside (std::atomic<int>& count) : counted (count) { counted.fetch_add (1); }
            ~Inside() { counted.fetch_sub (1); }
            std::atomic<int>& counted;
        } inThisCall (inside);
        if (auto* reached = device.load())
            call (*reached);
    }

    // Message thread: after this no call reaches the device. A call already inside ends within a
    // cycle, never waiting on anything.
    void detach()
    {
        device.store (nullptr);
        while (inside.load() != 0)
            std::this_thread::yield();
    }

    // Message thread: calls reach the device again (an open after a close).
    void attach() { device.store (owner); }

    JackAudioIODevice* const owner;
    std::atomic<JackAudioIODevice*> device;
    std::atomic<int> inside{0};
};

JackAudioIODevice::JackAudioIODevice (JackAudioIODeviceType& owner, const juce::String& outputClient,
                                      const juce::String& inputClient)
    : juce::AudioIODevice (outputClient.isNotEmpty() ? outputClient : inputClient, "JACK"),
      outputClientName (outputClient), inputClientName (inputClient), type (owner),
      link (std::make_shared<CallbackLink> (*this))
{
    bool gaveUp = false;
    client = type.openClient (JackAudioIODeviceType::clientName, gaveUp);
    if (client == nullptr)
    {
        lastError = gaveUp ? "The JACK server did not answer within " + boundText (type.calls.openBound)
                           : juce::String ("Cannot connect to the JACK server");
        return;
    }

    jack_set_process_callback (client, processCallback, link.get());
    jack_set_xrun_callback (client, xrunCallback, link.get());
    jack_on_info_shutdown (client, shutdownCallback, link.get());
    midiPort = jack_port_register (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    cycleMidi.ensureSize (midiBytesPerCycle);
    type.deviceCreated (this);
}

JackAudioIODevice::~JackAudioIODevice()
{
    cancelPendingUpdate();
    stop();
    releaseClient();
    deviceIsOpen = false;
    type.deviceDeleted (this);
}

bool JackAudioIODevice::isReachableFromTheLibrary() const noexcept
{
    return link->device.load() != nullptr;
}

void JackAudioIODevice::releaseClient()
{
    // The client may still be active, its process thread inside process() walking the port lists:
    // the link lets that call end, and no other begin, before the close frees the ports.
    link->detach();
    if (client == nullptr)
        return;
    // The thread holds the link, so a client whose close never ends keeps it, detached.
    const auto calls = type.calls;
    auto* closing = std::exchange (client, nullptr);
    midiPort = nullptr;
    if (!JackClientCalls::runWithinBound (calls.closeBound, [calls, closing, holder = link] { calls.close (closing); }))
        juce::Logger::writeToLog ("JACK: the server did not let the client " + outputClientName.quoted() +
                                  " go within " + boundText (calls.closeBound) +
                                  "; the program went on without waiting");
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

    link->attach();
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
    // The library's deactivation ends a process thread it finds inside a callback, and unregistering
    // frees the ports that thread walks: it is kept out of the device first.
    link->detach();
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

    void* buffer = type.calls.portBuffer (midiPort, static_cast<jack_nframes_t> (frames));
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

    const auto portBuffer = type.calls.portBuffer;
    for (std::size_t i = 0; i < outputPorts.size(); ++i)
        outputPointers[i] = static_cast<float*> (portBuffer (outputPorts[i], static_cast<jack_nframes_t> (frames)));
    for (std::size_t i = 0; i < inputPorts.size(); ++i)
        inputPointers[i] = static_cast<const float*> (portBuffer (inputPorts[i], static_cast<jack_nframes_t> (frames)));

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

int JackAudioIODevice::processCallback (jack_nframes_t frames, void* link)
{
    static_cast<CallbackLink*> (link)->withDevice ([frames] (JackAudioIODevice& device)
                                                   { device.process (static_cast<int> (frames)); });
    return 0;
}

int JackAudioIODevice::xrunCallback (void* link)
{
    static_cast<CallbackLink*> (link)->withDevice ([] (JackAudioIODevice& device)
                                                   { device.xruns.fetch_add (1, std::memory_order_relaxed); });
    return 0;
}

// A thread of the library, after the server went away (or dropped this client): the process
// thread has stopped. The rest happens on the message thread.
void JackAudioIODevice::shutdownCallback (jack_status_t, const char*, void* link)
{
    static_cast<CallbackLink*> (link)->withDevice (
        [] (JackAudioIODevice& device)
        {
            device.serverGone.store (true);
            device.triggerAsyncUpdate();
        });
}

void JackAudioIODevice::handleAsyncUpdate()
{
    if (!serverGone.load() || client == nullptr)
        return;

    stop();
    // The ports went with the server; the client handle is only freed.
    releaseClient();
    outputPorts.clear();
    inputPorts.clear();
    deviceIsOpen = false;
    lastError = "The JACK server has stopped";
    type.serverStopped();
}

//==============================================================================
JackAudioIODeviceType::JackAudioIODeviceType (JackClientCalls clientCalls)
    : juce::AudioIODeviceType ("JACK"), calls (std::move (clientCalls))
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

jack_client_t* JackAudioIODeviceType::openClient (const char* name, bool& gaveUp) const
{
    // The thread keeps the client when the caller has given up, and closes it.
    struct Opening
    {
        std::mutex lock;
        jack_client_t* client = nullptr;
        bool givenUp = false;
    };
    auto opening = std::make_shared<Opening>();
    const bool ended = JackClientCalls::runWithinBound (calls.openBound,
                                                        [opening, clientCalls = calls, clientName = std::string (name)]
                                                        {
                                                            auto* opened = clientCalls.open (clientName.c_str());
                                                            std::unique_lock<std::mutex> hold (opening->lock);
                                                            if (!opening->givenUp)
                                                            {
                                                                opening->client = opened;
                                                                return;
                                                            }
                                                            hold.unlock();
                                                            if (opened != nullptr)
                                                                clientCalls.close (opened);
                                                        });

    const std::lock_guard<std::mutex> hold (opening->lock);
    // A client that came just as the bound passed is taken all the same.
    gaveUp = !ended && opening->client == nullptr;
    opening->givenUp = gaveUp;
    if (gaveUp)
        juce::Logger::writeToLog ("JACK: the server did not answer within " + boundText (calls.openBound) +
                                  "; the program went on without a JACK client");
    return opening->client;
}

// What a scan found: filled by the scan's thread, read once it ended. Its client is closed after
// the list is taken, so a close that never returns keeps nobody waiting.
struct JackAudioIODeviceType::Scan
{
    std::mutex lock;
    juce::StringArray inputNames, outputNames;
    jack_client_t* scanner = nullptr;
    bool ended = false;
    // The scanner's close: the scan waits for it within its bound, so that no close of the library's
    // is left running as the program (or a test) goes on to end the process.
    std::condition_variable closedSignal;
    bool closed = false;
};

void JackAudioIODeviceType::scanForDevices()
{
    hasScanned = true;
    inputNames.clear();
    outputNames.clear();

    const juce::StringArray ownClients{clientName, scanClientName};
    auto collect = [ownClients] (juce::StringArray& names, const JackPortList& ports, const juce::String& self)
    {
        ports.forEach (
            [&] (const juce::String& owner, const juce::String&)
            {
                if (!ownClients.contains (owner) && owner != self)
                    names.addIfNotAlreadyThere (owner);
            });
    };

    // The open device's client can list the ports itself.
    if (openDevice != nullptr && openDevice->client != nullptr)
    {
        const auto self = juce::String::fromUTF8 (jack_get_client_name (openDevice->client));
        collect (inputNames, JackPortList (openDevice->client, JackPortIsOutput), self);
        collect (outputNames, JackPortList (openDevice->client, JackPortIsInput), self);
        scanGaveUp = false;
        return;
    }

    // Otherwise a short-lived client of a thread of its own looks, never starting a server. While a
    // scan given up on still waits in the library, no other joins it there.
    if (unfinishedScan != nullptr)
    {
        const std::lock_guard<std::mutex> hold (unfinishedScan->lock);
        if (!unfinishedScan->ended)
            return;
    }
    auto scan = std::make_shared<Scan>();
    const bool ended = JackClientCalls::runWithinBound (
        calls.openBound,
        [scan, clientCalls = calls, collect]
        {
            juce::StringArray inputs, outputs;
            auto* scanner = clientCalls.open (scanClientName);
            if (scanner != nullptr)
            {
                const auto self = juce::String::fromUTF8 (jack_get_client_name (scanner));
                collect (inputs, JackPortList (scanner, JackPortIsOutput), self);
                collect (outputs, JackPortList (scanner, JackPortIsInput), self);
            }
            const std::lock_guard<std::mutex> hold (scan->lock);
            scan->inputNames = inputs;
            scan->outputNames = outputs;
            scan->scanner = scanner;
            scan->ended = true;
        },
        [scan, clientCalls = calls]
        {
            if (scan->scanner != nullptr)
                clientCalls.close (scan->scanner);
            const std::lock_guard<std::mutex> hold (scan->lock);
            scan->closed = true;
            scan->closedSignal.notify_all();
        });

    scanGaveUp = !ended;
    if (scanGaveUp)
    {
        unfinishedScan = scan;
        juce::Logger::writeToLog ("JACK: the server did not answer the scan for its clients within " +
                                  boundText (calls.openBound) + "; none are listed");
        return;
    }
    unfinishedScan = nullptr;
    std::unique_lock<std::mutex> hold (scan->lock);
    inputNames = scan->inputNames;
    outputNames = scan->outputNames;
    // The list is taken; a close that does not end within its bound keeps it all the same.
    if (!scan->closedSignal.wait_for (hold, calls.closeBound, [&scan] { return scan->closed; }))
    {
        juce::Logger::writeToLog ("JACK: the server did not let the scan's client go within " +
                                  boundText (calls.closeBound) + "; the program went on without waiting");
    }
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
