// The test JACK server itself: a client that falls behind the server's cycle, as the program does on
// a loaded machine (a sanitizer build beside a full test run), still receives every event the test
// client sends it. An asynchronous server goes on without a late client, and the sending client's
// next cycle clears the event before the late one has read it: the program's tests then heard
// silence where a note had been sent.
#include "JackTestServer.h"

#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
using vorda::test::JackTestClient;
using vorda::test::JackTestServer;

// Takes three of the server's periods for each cycle; counts the MIDI events reaching its port and
// plays silence on two outputs (its own process thread, apart from construction and the counts).
class LateClient
{
public:
    LateClient()
    {
        jack_status_t status{};
        client = jack_client_open ("late-client", JackNoStartServer, &status);
        if (client == nullptr)
            return;
        midiIn = jack_port_register (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        for (int channel = 0; channel < 2; ++channel)
            outputs[channel] = jack_port_register (client, ("out_" + std::to_string (channel + 1)).c_str(),
                                                   JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, processCallback, this);
        jack_activate (client);
    }

    ~LateClient()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    bool isOpen() const noexcept { return client != nullptr; }
    int eventsReceived() const noexcept { return events.load(); }
    // Waits until this client has finished a cycle that began after the call.
    bool waitForNextCycles()
    {
        for (int cycle = 0; cycle < 2; ++cycle)
        {
            cycleDone.reset();
            if (!cycleDone.wait (JackTestClient::recordingLimitMilliseconds))
                return false;
        }
        return true;
    }

private:
    static int processCallback (jack_nframes_t frames, void* self)
    {
        static_cast<LateClient*> (self)->process (frames);
        return 0;
    }

    void process (jack_nframes_t frames)
    {
        events.fetch_add (static_cast<int> (jack_midi_get_event_count (jack_port_get_buffer (midiIn, frames))));
        for (auto* output : outputs)
            std::fill_n (static_cast<float*> (jack_port_get_buffer (output, frames)), frames, 0.0f);
        std::this_thread::sleep_for (
            std::chrono::microseconds (3 * JackTestServer::bufferSize * 1000000LL / JackTestServer::sampleRate));
        cycleDone.signal();
    }

    jack_client_t* client = nullptr;
    jack_port_t* midiIn = nullptr;
    jack_port_t* outputs[2]{};
    std::atomic<int> events{0};
    juce::WaitableEvent cycleDone;
};

TEST (JackTestServer, AClientThatFallsBehindTheServerReceivesEveryEvent)
{
    ASSERT_TRUE (JackTestServer::isAvailable()) << "jackd is missing: scripts/install-deps.sh installs jackd2";
    JackTestServer server;
    ASSERT_TRUE (server.start()) << server.whyNotStarted();
    LateClient late;
    ASSERT_TRUE (late.isOpen());
    JackTestClient sender;
    ASSERT_TRUE (sender.connect ("late-client:midi_in", "late-client:out_1", "late-client:out_2"));

    constexpr int notes = 10;
    for (int note = 0; note < notes; ++note)
    {
        sender.sendAndRecord ({0x90, static_cast<juce::uint8> (60 + note), 100}, 0, JackTestServer::bufferSize);
        ASSERT_TRUE (sender.waitForRecording());
    }
    ASSERT_TRUE (late.waitForNextCycles());
    EXPECT_EQ (late.eventsReceived(), notes);
}

// A server that refuses to start says why in its own words (jackd refuses a ninth server on one
// machine), and the failure passes them on: here from a stand-in that ends as jackd then does.
TEST (JackTestServer, AServerThatDoesNotStartIsReportedInItsOwnWords)
{
    const juce::TemporaryFile standIn;
    ASSERT_TRUE (standIn.getFile().replaceWithText (
        "#!/bin/sh\necho 'jackdmp stand-in'\necho 'Too many servers already active' >&2\nexit 255\n", false, false,
        "\n"));
    ASSERT_TRUE (standIn.getFile().setExecutePermission (true));

    JackTestServer server (standIn.getFile());
    ASSERT_FALSE (server.start());
    EXPECT_TRUE (server.whyNotStarted().contains ("Too many servers already active")) << server.whyNotStarted();
    EXPECT_TRUE (server.whyNotStarted().contains ("jackdmp stand-in")) << server.whyNotStarted();
}
} // namespace
