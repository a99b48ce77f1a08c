// The JACK library's process thread walks the device's port lists in every cycle. A device that goes
// away (deleted, or closed to be opened again) must keep that thread out before its client lets the
// ports go: the library frees them on close, and its deactivation ends a process thread it finds
// inside a callback. A stand-in for the port-buffer call holds one cycle inside the port loop while
// the device goes, and notes what came first: the device cutting its link with the library, or the
// client's close.
#include "JackTestServer.h"

#include "program/JackAudioIODeviceType.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

namespace
{
using tavrin::JackAudioIODevice;
using tavrin::JackAudioIODeviceType;
using tavrin::JackClientCalls;
using vorda::test::JackTestServer;

enum class FirstSeen
{
    nothing,
    linkCut,
    closeBegun
};

std::ostream& operator<< (std::ostream& out, FirstSeen seen)
{
    switch (seen)
    {
    case FirstSeen::nothing:
        return out << "neither the link cut nor the client's close";
    case FirstSeen::linkCut:
        return out << "the link cut";
    case FirstSeen::closeBegun:
        return out << "the client's close";
    }
    return out;
}

// Process thread (portBuffer) and message thread: a plain function stands in for the library's call,
// so its state is the program's own for the one device of a test.
struct HeldPortCall
{
    static inline std::atomic<bool> armed{false}, holding{false}, closeBegun{false}, letGo{false};
    static inline std::atomic<JackAudioIODevice*> device{nullptr};
    static inline std::atomic<FirstSeen> firstSeen{FirstSeen::nothing};
    static inline std::atomic<int> callsReachingTheDevice{0};

    static void reset (JackAudioIODevice* watched)
    {
        armed = false;
        holding = false;
        closeBegun = false;
        letGo = false;
        firstSeen = FirstSeen::nothing;
        callsReachingTheDevice = 0;
        device = watched;
    }

    // The second output port's call of the first cycle after arming waits, inside the port loop,
    // until the device has cut its link or its client's close has begun.
    static void* portBuffer (jack_port_t* port, jack_nframes_t frames)
    {
        callsReachingTheDevice.fetch_add (1);
        if (std::strcmp (jack_port_short_name (port), "out_2") == 0 && armed.exchange (false))
        {
            holding = true;
            vorda::test::yieldUntil ([] { return !device.load()->isReachableFromTheLibrary() || closeBegun.load(); });
            firstSeen = closeBegun.load()
                            ? FirstSeen::closeBegun
                            : (device.load()->isReachableFromTheLibrary() ? FirstSeen::nothing : FirstSeen::linkCut);
            letGo = true;
            holding = false;
        }
        return jack_port_get_buffer (port, frames);
    }

    static JackClientCalls calls()
    {
        auto library = JackClientCalls::library();
        auto result = library;
        result.closeBound = result.openBound = std::chrono::milliseconds (vorda::test::waitLimitMilliseconds);
        result.portBuffer = portBuffer;
        // A close that begins while the cycle is held would free the ports under it: that client is
        // left to the server's end instead.
        result.close = [library] (jack_client_t* client)
        {
            closeBegun = true;
            if (!holding.load())
                library.close (client);
        };
        return result;
    }
};

struct GoingAway
{
    const char* what;
    std::function<void (std::unique_ptr<JackAudioIODevice>&)> go;
    bool opensAgain;
};

void PrintTo (const GoingAway& goingAway, std::ostream* out)
{
    *out << goingAway.what;
}

class JackDeviceGoingAwayConcurrency : public ::testing::TestWithParam<GoingAway>
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
    JackTestServer server;
};

TEST_P (JackDeviceGoingAwayConcurrency, KeepsTheProcessThreadOutOfItsPortsBeforeTheClientLetsThemGo)
{
    ASSERT_TRUE (JackTestServer::isAvailable()) << "jackd is missing: scripts/install-deps.sh installs jackd2";
    ASSERT_TRUE (server.start()) << "the dummy JACK server did not start: " << server.whyNotStarted();

    JackAudioIODeviceType type (HeldPortCall::calls());
    type.scanForDevices();
    ASSERT_TRUE (type.getDeviceNames (false).contains ("system")) << type.getDeviceNames (false).joinIntoString (", ");
    auto device = std::make_unique<JackAudioIODevice> (type, "system", "");
    ASSERT_TRUE (device->hasClient()) << device->getLastError();
    HeldPortCall::reset (device.get());
    ASSERT_EQ (device->open ({}, 3, JackTestServer::sampleRate, JackTestServer::bufferSize), "");

    HeldPortCall::armed = true;
    ASSERT_TRUE (vorda::test::yieldUntil ([] { return !HeldPortCall::armed.load(); }))
        << "the server never ran the device's cycle";

    GetParam().go (device);
    EXPECT_EQ (HeldPortCall::firstSeen.load(), FirstSeen::linkCut)
        << "the device " << GetParam().what
        << " while a cycle was inside its port loop: the link must be cut first, the client let go after";
    EXPECT_TRUE (HeldPortCall::letGo.load()) << "the held cycle never came back";

    if (GetParam().opensAgain && device != nullptr)
    {
        ASSERT_EQ (device->open ({}, 3, JackTestServer::sampleRate, JackTestServer::bufferSize), "");
        const int before = HeldPortCall::callsReachingTheDevice.load();
        EXPECT_TRUE (
            vorda::test::yieldUntil ([before] { return HeldPortCall::callsReachingTheDevice.load() > before; }))
            << "the device opened again, but no cycle reaches it";
    }
    device.reset();
}

INSTANTIATE_TEST_SUITE_P (
    DeviceGoes, JackDeviceGoingAwayConcurrency,
    ::testing::Values (GoingAway{"was deleted", [] (std::unique_ptr<JackAudioIODevice>& device) { device.reset(); },
                                 false},
                       GoingAway{"closed to be opened again",
                                 [] (std::unique_ptr<JackAudioIODevice>& device) { device->close(); }, true}),
    [] (const ::testing::TestParamInfo<GoingAway>& goingAway)
    { return goingAway.param.opensAgain ? std::string ("ClosedToOpenAgain") : std::string ("Deleted"); });
} // namespace
