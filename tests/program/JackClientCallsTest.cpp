// The JACK library can wait for ever inside jack_client_open or jack_client_close (many clients
// coming and going on one server at once). The device type's scan, the device's open and its close
// give up after their bound and go on: stand-in calls that wait until the test lets them go show
// it, and a close that never returns while a real server keeps cycling the client leaves no call
// reaching the device after it is gone (the AddressSanitizer pass would see one).
#include "JackTestServer.h"

#include "program/JackAudioIODeviceType.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
using tavrin::JackAudioIODevice;
using tavrin::JackAudioIODeviceType;
using tavrin::JackClientCalls;
using vorda::test::JackTestServer;

// JACK calls that wait inside until the test lets them go, as the library's open and close did.
class CallsThatWait
{
public:
    // Lets every call go and waits until each has left the stand-ins.
    ~CallsThatWait()
    {
        letGo();
        while (inside.load() != 0)
            std::this_thread::yield();
    }

    // Open (when `openWaits`, counting each) and close (when `closeWaits`) wait until let go, and
    // are waited for a short time, so that a test gives up on them at once; the library's own are
    // waited for as long as the watchdog's limit.
    JackClientCalls calls (bool openWaits, bool closeWaits)
    {
        auto library = JackClientCalls::library();
        JackClientCalls result;
        constexpr std::chrono::milliseconds shortWait (50), watchdog (120000);
        result.openBound = openWaits ? shortWait : watchdog;
        result.closeBound = closeWaits ? shortWait : watchdog;
        result.open = [this, openWaits, library] (const char* name) -> jack_client_t*
        {
            inside.fetch_add (1);
            opens.fetch_add (1);
            jack_client_t* client = nullptr;
            if (openWaits)
                released.wait();
            else
                client = library.open (name);
            inside.fetch_sub (1);
            return client;
        };
        result.close = [this, closeWaits, library] (jack_client_t* client)
        {
            inside.fetch_add (1);
            if (closeWaits)
                released.wait();
            library.close (client);
            inside.fetch_sub (1);
        };
        return result;
    }

    void letGo() { released.signal(); }

    std::atomic<int> opens{0};

private:
    std::atomic<int> inside{0};
    juce::WaitableEvent released{true};
};

// Runs `work` on a thread of its own: whether it ended before the watchdog, which only catches a
// call that waits for ever (it lets the stand-ins go then, so the thread ends and the test fails).
bool endsBeforeTheWatchdog (CallsThatWait& standIns, std::function<void()> work)
{
    juce::WaitableEvent ended;
    std::thread runner (
        [&]
        {
            work();
            ended.signal();
        });
    const bool endedInTime = ended.wait (120000);
    if (!endedInTime)
        standIns.letGo();
    runner.join();
    return endedInTime;
}

class JackClientCallsConcurrency : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    CallsThatWait standIns;
};

TEST_F (JackClientCallsConcurrency, AScanWhoseOpenNeverReturnsGivesUpAndNoOtherScanJoinsIt)
{
    JackAudioIODeviceType type (standIns.calls (true, false));

    ASSERT_TRUE (endsBeforeTheWatchdog (standIns, [&] { type.scanForDevices(); }))
        << "the scan waited for an open that never returned";
    EXPECT_TRUE (type.lastScanGaveUp());
    EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
    EXPECT_TRUE (type.getDeviceNames (true).isEmpty());

    // The next scan (the settings look once a second) finds the first still waiting in the library
    // and starts no other client beside it.
    ASSERT_TRUE (endsBeforeTheWatchdog (standIns, [&] { type.refreshDevices(); }));
    EXPECT_EQ (standIns.opens.load(), 1);
}

TEST_F (JackClientCallsConcurrency, ADeviceWhoseOpenNeverReturnsGivesUpAndSaysSo)
{
    JackAudioIODeviceType type (standIns.calls (true, false));

    std::unique_ptr<JackAudioIODevice> device;
    ASSERT_TRUE (
        endsBeforeTheWatchdog (standIns, [&] { device = std::make_unique<JackAudioIODevice> (type, "system", ""); }))
        << "the device waited for an open that never returned";
    EXPECT_FALSE (device->hasClient());
    EXPECT_TRUE (device->getLastError().contains ("did not answer within")) << device->getLastError();
    EXPECT_NE (device->open ({}, 3, 48000.0, 256), "");
}

TEST (JackClientCallsWithAServer, ADeviceWhoseCloseNeverReturnsIsGoneWhileTheServerStillCyclesItsClient)
{
    juce::ScopedJuceInitialiser_GUI framework;
    JackTestServer server;
    ASSERT_TRUE (JackTestServer::isAvailable()) << "jackd is missing: scripts/install-deps.sh installs jackd2";
    ASSERT_TRUE (server.start()) << "the dummy JACK server did not start: " << server.whyNotStarted();

    CallsThatWait standIns;
    JackAudioIODeviceType type (standIns.calls (false, true));
    // The scan's close waits too, after its list is taken.
    ASSERT_TRUE (endsBeforeTheWatchdog (standIns, [&] { type.scanForDevices(); }));
    EXPECT_FALSE (type.lastScanGaveUp());
    EXPECT_TRUE (type.getDeviceNames (false).contains ("system")) << type.getDeviceNames (false).joinIntoString (", ");
    // The device's own cycles run, so the server calls the device while its close waits.
    struct Cycles : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            ran.signal();
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
        juce::WaitableEvent ran;
    } cycles;
    auto device = std::make_unique<JackAudioIODevice> (type, "system", "");
    ASSERT_TRUE (device->hasClient()) << device->getLastError();
    ASSERT_EQ (device->open ({}, 3, JackTestServer::sampleRate, JackTestServer::bufferSize), "");

    device->start (&cycles);
    ASSERT_TRUE (cycles.ran.wait (120000)) << "the server never ran the device's cycle";

    ASSERT_TRUE (endsBeforeTheWatchdog (standIns, [&] { device.reset(); }))
        << "the device waited for a close that never returned";
    EXPECT_GT (JackClientCalls::unfinishedCalls(), 0);

    // The client lives on in the server, which goes on cycling it after the device is gone: a
    // client of the test's own records a few dozen of those cycles through the left client's ports.
    vorda::test::JackTestClient listener;
    ASSERT_TRUE (listener.connect ("Vorda:midi_in", "Vorda:out_1", "Vorda:out_2"));
    listener.sendAndRecord ({0x80, 60, 0}, 0, JackTestServer::bufferSize * 32);
    EXPECT_TRUE (listener.waitForRecording());
    standIns.letGo();
}
} // namespace
