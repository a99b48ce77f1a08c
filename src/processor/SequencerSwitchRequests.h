// The writes the sequencer's switches ask for (a rhythm preset's steps, the RESET buttons' rows),
// recorded where the switch moves, on whatever thread, and carried out later by the message thread.
// Each request is stamped with what had been chosen when it was made: the patch loads begun and the
// MIDI program changes the audio thread had taken. The message thread carries out only what no later
// choice has overtaken, so a press made after choosing a patch lands on that patch, and a patch
// chosen after a press comes out as it was saved. Requests are made on any thread, the audio thread
// included (lock-free, no allocation); the counts of program changes taken on the audio thread; the
// rest on the message thread, under the patch manager's load lock.
#pragma once

#include <atomic>
#include <cstdint>

class SequencerSwitchRequests
{
public:
    // The RESET buttons, a bit each.
    enum Reset : std::uint32_t
    {
        gates = 1,
        velocities = 2,
        swing = 4
    };

    // What had been chosen when a request was made.
    struct Stamp
    {
        std::uint32_t loads = 0;
        std::uint32_t programChanges = 0;
    };

    // The requests as the message thread took them, before it played the program changes waiting.
    struct Taken
    {
        std::uint64_t rhythm = 0;
        std::uint64_t resets = 0;
        std::uint32_t overtakenResets = 0;

        bool isEmpty() const noexcept { return rhythm == 0 && resets == 0 && overtakenResets == 0; }
    };

    // What the message thread is to write: the rhythm preset (-1 none) and the resets; the buttons of
    // resets overtaken by a later choice only spring back, so none stays lit with nothing behind it.
    struct Writes
    {
        int rhythm = -1;
        std::uint32_t resets = 0;
        std::uint32_t overtakenResets = 0;
    };

    virtual ~SequencerSwitchRequests() = default;

    // Any thread. A rhythm preset's number (0 or more); the resets pressed (bits of Reset).
    void requestRhythm (int rhythm) noexcept;
    void requestReset (std::uint32_t resets) noexcept;

    // Audio thread: a program change was queued for the message thread. A switch moved from here on
    // asks for its writes on the patch that program change chooses.
    void programChangeTaken() noexcept { programChangesTaken.fetch_add (1); }

    // Under the load lock: a patch load begins. Inside a program change's play it is that program
    // change's own load, counted when the audio thread took it; any other (a browser choice, a host's
    // restore) is a choice of its own.
    void loadBegun() noexcept;

    // Message thread, under the load lock, around the play of `count` program changes taken off the
    // queue (the last of them loads).
    void beginPlayingProgramChanges (int count) noexcept;
    void endPlayingProgramChanges() noexcept { playingProgramChange.store (false); }

    // Message thread: takes every request made so far, before the program changes waiting are
    // played (every program change taken before one of these requests is queued by then).
    Taken take() noexcept;
    // Message thread, under the load lock, after those program changes were played: what of the
    // taken requests is still to be written.
    Writes judge (Taken taken) const noexcept;

protected:
    // The stamp of a request being made now. A seam for tests, which may hold a request between
    // reading its stamp and recording it.
    virtual Stamp readStamp() const noexcept { return {loadCount.load(), programChangesTaken.load()}; }

private:
    // 24 bits of each count (compared as differences, so they may wrap) and 16 of the request.
    static constexpr std::uint32_t countMask = 0xffffff;
    static std::uint64_t stamped (Stamp stamp, std::uint32_t request) noexcept;
    static Stamp stampOf (std::uint64_t request) noexcept;
    static std::uint32_t requestOf (std::uint64_t request) noexcept
    {
        return static_cast<std::uint32_t> (request & 0xffffu);
    }
    // Whether count a comes after count b (both 24 bits, a few apart).
    static bool countIsAfter (std::uint32_t a, std::uint32_t b) noexcept;
    // Nothing chosen since the stamp has loaded a patch but what the stamp counted already.
    bool isCurrent (Stamp stamp) const noexcept;

    std::atomic<std::uint64_t> requestedRhythm{0};
    std::atomic<std::uint64_t> requestedResets{0};
    // The resets of presses a later choice overtook before the message thread took them.
    std::atomic<std::uint32_t> overtakenResets{0};
    // Patch loads (state restores among them) begun other than by a program change.
    std::atomic<std::uint32_t> loadCount{0};
    // Program changes the audio thread has queued for the message thread.
    std::atomic<std::uint32_t> programChangesTaken{0};
    // Message thread: program changes taken off the queue; the number of the one whose patch last
    // loaded; set while a program change's patch loads.
    std::uint32_t programChangesPlayed = 0;
    std::atomic<std::uint32_t> lastLoadingProgramChange{0};
    std::atomic<bool> playingProgramChange{false};
};
