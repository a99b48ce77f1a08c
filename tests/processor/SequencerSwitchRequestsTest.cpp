// The sequencer switches' requests against the choices around them: a press lands on the patch
// chosen before it, never on one chosen after it, whoever chose it (the browser, a host's restore, a
// MIDI program change) and whichever threads pressed.
#include "processor/SequencerSwitchRequests.h"

#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using Reset = SequencerSwitchRequests::Reset;

// A program change as the processor plays one: taken on the audio thread, played on the message
// thread, where its patch loads.
void playProgramChange (SequencerSwitchRequests& requests)
{
    requests.beginPlayingProgramChanges (1);
    requests.loadBegun();
    requests.endPlayingProgramChanges();
}

TEST (SequencerSwitchRequests, APressLandsOnThePatchChosenBeforeItAndNeverOnOneChosenAfterIt)
{
    struct Case
    {
        const char* what;
        std::function<void (SequencerSwitchRequests&)> steps;
        std::uint32_t written, overtaken;
    };
    const Case cases[] = {
        {"a press alone", [] (auto& r) { r.requestReset (Reset::gates); }, Reset::gates, 0},
        {"a load, then a press", [] (auto& r) { r.loadBegun(), r.requestReset (Reset::gates); }, Reset::gates, 0},
        {"a press, then a load", [] (auto& r) { r.requestReset (Reset::gates), r.loadBegun(); }, 0, Reset::gates},
        {"a program change taken, then a press, then its patch loads",
         [] (auto& r) { r.programChangeTaken(), r.requestReset (Reset::velocities), playProgramChange (r); },
         Reset::velocities, 0},
        {"a press, then a program change taken and its patch loaded",
         [] (auto& r) { r.requestReset (Reset::velocities), r.programChangeTaken(), playProgramChange (r); }, 0,
         Reset::velocities},
        {"two presses between the same choices",
         [] (auto& r) { r.requestReset (Reset::gates), r.requestReset (Reset::swing); }, Reset::gates | Reset::swing,
         0},
        {"a press, a load, another press",
         [] (auto& r) { r.requestReset (Reset::gates), r.loadBegun(), r.requestReset (Reset::velocities); },
         Reset::velocities, Reset::gates},
    };
    for (const auto& c : cases)
    {
        SequencerSwitchRequests requests;
        c.steps (requests);
        const auto writes = requests.judge (requests.take());
        EXPECT_EQ (writes.resets, c.written) << c.what;
        EXPECT_EQ (writes.overtakenResets, c.overtaken) << c.what;
        EXPECT_TRUE (requests.take().isEmpty()) << c.what << ": taken once";
    }
}

TEST (SequencerSwitchRequests, ARhythmChosenBeforeALoadIsDroppedAndOneChosenAfterItIsWritten)
{
    SequencerSwitchRequests requests;
    requests.requestRhythm (3);
    requests.loadBegun();
    EXPECT_EQ (requests.judge (requests.take()).rhythm, -1);

    requests.requestRhythm (0);
    EXPECT_EQ (requests.judge (requests.take()).rhythm, 0);
}

// Requests whose stamp can be held between its reading and the request's recording, as a thread
// preempted there would be.
class HeldRequests : public SequencerSwitchRequests
{
public:
    mutable std::atomic<bool> holdNext{false}, holding{false}, release{false};

protected:
    Stamp readStamp() const noexcept override
    {
        const auto stamp = SequencerSwitchRequests::readStamp();
        if (holdNext.exchange (false))
        {
            holding = true;
            while (!release.load())
                std::this_thread::yield();
        }
        return stamp;
    }
};

// Two threads press within microseconds of a load: the one that read its stamp before the load but
// records its request after the other's must not replace the later one, whose reset is on the
// patch now loaded.
TEST (SequencerSwitchRequestsConcurrency, APressStampedBeforeALoadNeverReplacesOneStampedAfterIt)
{
    HeldRequests requests;
    requests.holdNext = true;
    std::thread early ([&requests] { requests.requestReset (Reset::gates); });
    while (!requests.holding.load())
        std::this_thread::yield();

    requests.loadBegun();
    requests.requestReset (Reset::velocities);
    requests.release = true;
    vorda::test::joinWithinLimit (early, "the early press");

    const auto writes = requests.judge (requests.take());
    EXPECT_EQ (writes.resets, static_cast<std::uint32_t> (Reset::velocities)) << "the later press is written";
    EXPECT_EQ (writes.overtakenResets, static_cast<std::uint32_t> (Reset::gates))
        << "the earlier one only springs back";
}
} // namespace
