#include "JackTestServer.h"

#include "support/WaitLimits.h"

#include <jack/midiport.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorda::test
{
namespace
{
void ignoreJackMessage (const char*) {}

bool serverAnswers()
{
    jack_status_t status{};
    if (auto* probe = jack_client_open ("vorda-probe", JackNoStartServer, &status))
    {
        jack_client_close (probe);
        return true;
    }
    return false;
}
} // namespace

JackTestServer::JackTestServer (juce::File serverProgram)
    : program (std::move (serverProgram)), name ("vorda-test-" + juce::String (::getpid()) + "-" +
                                                 juce::String (juce::Random::getSystemRandom().nextInt (1000000))),
      output (juce::File::createTempFile (".jackd-output"))
{
    ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    ::setenv ("JACK_NO_START_SERVER", "1", 1);
    // The library reports every failed attempt while the server starts.
    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);
}

JackTestServer::~JackTestServer()
{
    stop();
    releaseRunLock();
    output.deleteFile();
    ::unsetenv ("JACK_DEFAULT_SERVER");
}

bool JackTestServer::isAvailable()
{
    return juce::File (installedServer).existsAsFile();
}

bool JackTestServer::start()
{
    if (pid > 0)
        return true;
    startFailure = {};
    if (!takeRunLock())
    {
        startFailure = "the machine's JACK test lock stayed taken for " +
                       juce::String (runLockLimitMilliseconds / 60000) + " minutes";
        return false;
    }

    // jackd now and then dies while it starts on a loaded machine (a crash inside the server):
    // another launch is tried then. Where it refuses to start (a ninth server on the machine, a
    // name already taken) it says why: that is what the failing test reports.
    constexpr int launches = 3;
    for (int tries = 0; tries < launches; ++tries)
    {
        if (!launch())
        {
            startFailure = program.getFullPathName() + " could not be run";
            return false;
        }
        switch (waitUntilAnswering())
        {
        case Start::answering:
            return true;
        case Start::died:
            continue;
        case Start::silent:
            stop();
            startFailure = "jackd did not answer within its limit; it said:\n" + serversWords();
            return false;
        }
    }
    pid = -1;
    startFailure = "jackd ended before it answered, at each of " + juce::String (launches) +
                   " launches; the last said:\n" + serversWords();
    return false;
}

juce::String JackTestServer::serversWords() const
{
    const auto words = output.loadFileAsString().trim();
    return words.isEmpty() ? "(nothing)" : words;
}

bool JackTestServer::takeRunLock()
{
    if (runLock >= 0)
        return true;
    // Test programs running in parallel (and the program's own JACK check) queue here.
    runLock = ::open ("/tmp/vorda-jack-test-server.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (runLock < 0)
        return true; // no lock to queue on: the server starts at once
    const bool taken = yieldUntil (
        [this]
        {
            if (::flock (runLock, LOCK_EX | LOCK_NB) == 0)
                return true;
            juce::Thread::sleep (20);
            return false;
        },
        runLockLimitMilliseconds);
    if (!taken)
        releaseRunLock();
    return taken;
}

bool JackTestServer::launch()
{
    const std::string server = name.toStdString(), rate = std::to_string (sampleRate),
                      period = std::to_string (bufferSize);
    const std::string timeout = std::to_string (clientTimeoutMilliseconds);
    const std::string jackd = program.getFullPathName().toStdString();
    std::vector<std::string> arguments{jackd, "--no-realtime", "--sync", "-t", timeout, "-n",  server,
                                       "-d",  "dummy",         "-r",     rate, "-p",    period};
    // A test program that is killed or crashes takes its server with it (the parent-death signal of
    // the thread that starts it, this one): a dummy server left behind would cycle for ever and load
    // every later run.
    const std::string setpriv = "/usr/bin/setpriv";
    if (juce::File (setpriv).existsAsFile())
        arguments.insert (arguments.begin(), {setpriv, "--pdeathsig", "TERM", "--"});
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    // Its words go to a file of this server's own, emptied at each launch: the failure reports them.
    const std::string outputPath = output.getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    const auto result = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
        pid = -1;
    return result == 0;
}

JackTestServer::Start JackTestServer::waitUntilAnswering()
{
    // The server is up once a client gets in (a few hundred milliseconds on a quiet machine, many
    // seconds while a parallel test run loads every core): the limit only stops a server that never
    // comes up.
    for (int attempt = 0; attempt < 2400; ++attempt)
    {
        if (serverAnswers())
            return Start::answering;
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return Start::died;
        }
        juce::Thread::sleep (25);
    }
    return Start::silent;
}

void JackTestServer::stop()
{
    if (pid > 0)
    {
        // A server that does not end on SIGTERM within the limit is killed.
        ::kill (pid, SIGTERM);
        int status = 0;
        if (!yieldUntil (
                [this, &status]
                {
                    if (::waitpid (pid, &status, WNOHANG) == pid)
                        return true;
                    juce::Thread::sleep (5);
                    return false;
                }))
        {
            std::fprintf (stderr, "the JACK test server did not end on SIGTERM; killed\n");
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
        pid = -1;
    }
}

void JackTestServer::releaseRunLock()
{
    if (runLock >= 0)
        ::close (runLock); // closing lets the next waiting server start
    runLock = -1;
}

//==============================================================================
JackTestClient::JackTestClient()
{
    jack_status_t status{};
    client = jack_client_open ("vorda-test-client", JackNoStartServer, &status);
    if (client == nullptr)
        return;
    midiOut = jack_port_register (client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    audioIn[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    audioIn[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    recording.setSize (2, JackTestServer::sampleRate * 2);
    pending.reserve (64);
    jack_set_process_callback (client, processCallback, this);
    jack_activate (client);
}

JackTestClient::~JackTestClient()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

bool JackTestClient::connect (const juce::String& midiDestination, const juce::String& leftSource,
                              const juce::String& rightSource)
{
    if (client == nullptr)
        return false;
    bool ok = jack_connect (client, jack_port_name (midiOut), midiDestination.toRawUTF8()) == 0;
    ok = jack_connect (client, leftSource.toRawUTF8(), jack_port_name (audioIn[0])) == 0 && ok;
    ok = jack_connect (client, rightSource.toRawUTF8(), jack_port_name (audioIn[1])) == 0 && ok;
    return ok;
}

void JackTestClient::sendAndRecord (std::vector<juce::uint8> message, int frame, int framesToRecord)
{
    filled.reset();
    wanted = std::min (framesToRecord, recording.getNumSamples());
    recording.clear();
    pending = std::move (message);
    pendingFrame = frame;
    recorded.store (0);
    sendRequested.store (true);
}

bool JackTestClient::waitForRecording()
{
    return filled.wait (recordingLimitMilliseconds);
}

int JackTestClient::processCallback (jack_nframes_t frames, void* self)
{
    static_cast<JackTestClient*> (self)->process (static_cast<int> (frames));
    return 0;
}

void JackTestClient::process (int frames)
{
    void* midi = jack_port_get_buffer (midiOut, static_cast<jack_nframes_t> (frames));
    jack_midi_clear_buffer (midi);

    // A connection made a moment ago may not be in this cycle's graph yet, and the server may still
    // reorder the clients around it (the program feeds this client and this client feeds the
    // program): an event sent then can be lost. Nothing is sent until the connections have been in
    // the graph for a few cycles.
    const bool connected = jack_port_connected (midiOut) > 0 && jack_port_connected (audioIn[0]) > 0 &&
                           jack_port_connected (audioIn[1]) > 0;
    connectedCycles = connected ? connectedCycles + 1 : 0;
    if (connectedCycles <= settlingCycles)
        return;

    const bool starting = sendRequested.exchange (false);
    if (starting && !pending.empty())
        jack_midi_event_write (midi, static_cast<jack_nframes_t> (juce::jlimit (0, frames - 1, pendingFrame)),
                               pending.data(), pending.size());

    for (int i = 0, events = burst.load(); i < events; ++i)
    {
        const juce::uint8 noteOn[] = {0x90, static_cast<juce::uint8> (40 + i % 40), 100};
        const juce::uint8 noteOff[] = {0x80, static_cast<juce::uint8> (40 + i % 40), 0};
        const auto frame = static_cast<jack_nframes_t> ((i * 7) % frames);
        jack_midi_event_write (midi, frame, noteOn, sizeof (noteOn));
        jack_midi_event_write (midi, frame, noteOff, sizeof (noteOff));
    }

    const int already = recorded.load();
    if (already >= wanted)
        return;
    // The recording starts in the cycle that sent the event, so its frame stays where it was sent.
    if (already == 0 && !starting)
        return;
    const int count = std::min (frames, wanted - already);
    for (int channel = 0; channel < 2; ++channel)
        recording.copyFrom (
            channel, already,
            static_cast<const float*> (jack_port_get_buffer (audioIn[channel], static_cast<jack_nframes_t> (frames))),
            count);
    recorded.store (already + count);
    if (already + count >= wanted)
        filled.signal();
}
} // namespace vorda::test
