// A JACK server of the test's own: "jackd -d dummy" under a unique name (so tests running side by
// side never share one), which the process's clients reach through JACK_DEFAULT_SERVER. Start and
// stop wait for the server to answer or to be gone. The server runs synchronously: each cycle waits
// for every client, so a client that falls behind on a loaded machine loses no event and no cycle.
// Also a client of the test's own that sends MIDI into the program's port and records what the
// program plays. Message thread, apart from the client's process callback.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <jack/jack.h>

#include <atomic>
#include <sys/types.h>
#include <vector>

namespace vorda::test
{
class JackTestServer
{
public:
    static constexpr int sampleRate = 48000, bufferSize = 256;
    // The server's client timeout (milliseconds; a synchronous cycle waits up to ten times this for
    // its clients): far beyond any cycle of a loaded machine, so only a client that hangs is left out.
    static constexpr int clientTimeoutMilliseconds = 10000;

    static constexpr const char* installedServer = "/usr/bin/jackd";

    // `program` stands in for jackd in the tests of this class.
    explicit JackTestServer (juce::File program = juce::File (installedServer));
    ~JackTestServer();

    // Whether jackd is installed here at all.
    static bool isAvailable();

    // The first start takes the machine's JACK test lock, which is held until destruction, so a
    // server stopped and started again within a test never lets another test's server in between.
    // False when the lock stays taken past its limit or the server does not come up: whyNotStarted
    // then says which, with what jackd itself said.
    bool start();
    void stop();
    bool isRunning() const noexcept { return pid > 0; }
    juce::String getName() const { return name; }
    juce::String whyNotStarted() const { return startFailure; }

private:
    enum class Start
    {
        answering,
        died,
        silent
    };
    bool launch();
    Start waitUntilAnswering();
    juce::String serversWords() const;
    bool takeRunLock();
    // Tests of other programs hold the lock one after another, each for up to a minute or two.
    static constexpr int runLockLimitMilliseconds = 10 * 60 * 1000;
    void releaseRunLock();

    juce::File program;
    juce::String name;
    // What the server writes on its standard output and error, from its latest launch.
    juce::File output;
    juce::String startFailure;
    pid_t pid = -1;
    // One test server on the machine at a time: dummy servers started side by side stop each other.
    int runLock = -1;
};

// Sends events into a port of another client and records two of its audio outputs (audio thread of
// its own client).
class JackTestClient
{
public:
    JackTestClient();
    ~JackTestClient();

    bool isOpen() const noexcept { return client != nullptr; }
    bool connect (const juce::String& midiDestination, const juce::String& leftSource, const juce::String& rightSource);

    // The next cycle sends these bytes at this frame, then records this many frames.
    void sendAndRecord (std::vector<juce::uint8> message, int frame, int framesToRecord);
    // Sends a burst of this many note-on/note-off pairs in each cycle until stopped.
    void setBurst (int eventsPerCycle) noexcept { burst.store (eventsPerCycle); }
    // Waits for the recording to fill; whether it did. The limit only catches a server or program
    // that stopped: a loaded machine's slowest recording takes a small part of it.
    bool waitForRecording();
    static constexpr int recordingLimitMilliseconds = 120000;
    const juce::AudioBuffer<float>& getRecording() const noexcept { return recording; }

private:
    static int processCallback (jack_nframes_t frames, void* self);
    void process (int frames);

    jack_client_t* client = nullptr;
    jack_port_t* midiOut = nullptr;
    jack_port_t* audioIn[2]{};
    std::vector<juce::uint8> pending;
    int pendingFrame = 0;
    static constexpr int settlingCycles = 2;
    int connectedCycles = 0; // audio thread
    std::atomic<bool> sendRequested{false};
    std::atomic<int> burst{0};
    juce::AudioBuffer<float> recording;
    std::atomic<int> recorded{0};
    int wanted = 0;
    juce::WaitableEvent filled;
};
} // namespace vorda::test
