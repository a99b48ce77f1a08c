#include "processor/SequencerSwitchRequests.h"

std::uint64_t SequencerSwitchRequests::stamped (Stamp stamp, std::uint32_t request) noexcept
{
    return (static_cast<std::uint64_t> (stamp.loads & countMask) << 40) |
           (static_cast<std::uint64_t> (stamp.programChanges & countMask) << 16) | (request & 0xffffu);
}

SequencerSwitchRequests::Stamp SequencerSwitchRequests::stampOf (std::uint64_t request) noexcept
{
    return {static_cast<std::uint32_t> (request >> 40) & countMask,
            static_cast<std::uint32_t> (request >> 16) & countMask};
}

bool SequencerSwitchRequests::countIsAfter (std::uint32_t a, std::uint32_t b) noexcept
{
    const auto difference = (a - b) & countMask;
    return difference != 0 && difference <= countMask / 2;
}

void SequencerSwitchRequests::requestRhythm (int rhythm) noexcept
{
    // The latest rhythm wins whatever came before it: a preset chosen is a whole row.
    requestedRhythm.store (stamped (readStamp(), static_cast<std::uint32_t> (rhythm) + 1));
}

void SequencerSwitchRequests::requestReset (std::uint32_t resets) noexcept
{
    const auto stamp = readStamp();

    // Requests stamped before a later choice are stale: they go, this one starts afresh. One stamped
    // after this one (another thread's, made meanwhile) makes this one the stale one.
    auto requested = requestedResets.load();
    std::uint64_t wanted = 0;
    bool replacesStale = false;
    do
    {
        const auto held = stampOf (requested);
        const bool sameStamp = requested != 0 && held.loads == (stamp.loads & countMask) &&
                               held.programChanges == (stamp.programChanges & countMask);
        if (requested != 0 && !sameStamp &&
            (countIsAfter (held.loads, stamp.loads) || countIsAfter (held.programChanges, stamp.programChanges)))
        {
            overtakenResets.fetch_or (resets);
            return;
        }
        replacesStale = requested != 0 && !sameStamp;
        wanted = stamped (stamp, (sameStamp ? requestOf (requested) : 0u) | resets);
    } while (!requestedResets.compare_exchange_weak (requested, wanted));

    if (replacesStale)
        overtakenResets.fetch_or (requestOf (requested));
}

void SequencerSwitchRequests::loadBegun() noexcept
{
    if (playingProgramChange.load())
        lastLoadingProgramChange.store (programChangesPlayed);
    else
        loadCount.fetch_add (1);
}

void SequencerSwitchRequests::beginPlayingProgramChanges (int count) noexcept
{
    programChangesPlayed += static_cast<std::uint32_t> (count);
    playingProgramChange.store (true);
}

SequencerSwitchRequests::Taken SequencerSwitchRequests::take() noexcept
{
    // The overtaken ones first: a press overtaken after this is taken with the next round.
    const auto overtaken = overtakenResets.exchange (0);
    return {requestedRhythm.exchange (0), requestedResets.exchange (0), overtaken};
}

bool SequencerSwitchRequests::isCurrent (Stamp stamp) const noexcept
{
    // A program change the stamp counted may have loaded its patch since: that is the patch the
    // request was made for. One it did not count, having loaded, came after the request.
    return stamp.loads == (loadCount.load() & countMask) &&
           !countIsAfter (lastLoadingProgramChange.load() & countMask, stamp.programChanges);
}

SequencerSwitchRequests::Writes SequencerSwitchRequests::judge (Taken taken) const noexcept
{
    Writes writes;
    if (taken.rhythm != 0 && isCurrent (stampOf (taken.rhythm)))
        writes.rhythm = static_cast<int> (requestOf (taken.rhythm)) - 1;
    writes.overtakenResets = taken.overtakenResets;
    if (taken.resets != 0)
        (isCurrent (stampOf (taken.resets)) ? writes.resets : writes.overtakenResets) |= requestOf (taken.resets);
    return writes;
}
