/*
 * Assigns incoming notes to a fixed set of child modules and renders what those modules play. A
 * note-on first picks the keyboard half it belongs to, records the key in that half's held stack,
 * then follows one of three routes: fixed drum mapping, polyphonic search or mono. A note-off
 * retraces the same route, so the settings that choose it release the keyboard's notes when they
 * change. Both halves keep their own start position, last pitch and previous start, which carry
 * rotation and glide from one note to the next. Module numbers inside the note routines are
 * positions relative to the group's base, and become child indices once that base is added.
 */
#include "engine/SimpleVoice.h"

#include "engine/vordavoice.h"

#include <algorithm>

// The count is clamped first, so 12 becomes 8 and 0 becomes 1. The other three counts copy the
// clamped member, which works because voiceCount is declared before them in the class.
SimpleVoice::SimpleVoice (int voiceCountToUse, juce::AudioProcessorValueTreeState* parameterState,
                          LockFreeQueue<SimpleParam*>* changedParameterQueue)
    : SimpleObject (changedParameterQueue), voiceCount (std::clamp (voiceCountToUse, 1, moduleCount)),
      voicesPerNote (voiceCount), maxVoices (voiceCount), unisonVoices (voiceCount)
{
    setName ("voices");
    children.reserve (static_cast<std::size_t> (moduleCount));

    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        // One index ties together the catalogue row, the owned parameter and its action, so the
        // three tables must keep the same order.
        const auto& row = ParameterCatalogue::allocatorRows[i];
        parameters[i] = ParameterCatalogue::createEngineParameter (row, 0);
        // The callback captures this object's address, so the allocator has to stay where it was
        // constructed for as long as a parameter can fire.
        addParamWithCallback (
            parameters[i].get(), [this, action = parameterActions()[i]] (float value) { action (*this, value); },
            ParameterCatalogue::engineHostIdOf (row, 0),
            row.queueing == ParameterCatalogue::FirstQueueing::atConstruction);
    }

    if (parameterState != nullptr)
        bindHostParameters (*parameterState);
}

// The base destructor deletes the modules; the parameters go with their unique pointers.
SimpleVoice::~SimpleVoice() = default;

// The change actions of the catalogue's allocator rows, in row order. Audio thread.
const std::array<SimpleVoice::Action, SimpleVoice::parameterCount>& SimpleVoice::parameterActions()
{
// Each catalogue row becomes a lambda without captures, and the leading plus turns it into a plain
// function pointer that fits the table. The parameter names belong to the contract, because the
// action text in the catalogue is pasted into the body and refers to them.
#define VORDA_ALLOCATOR_ACTION(name, row, action)                                                                      \
    +[] ([[maybe_unused]] SimpleVoice& a, [[maybe_unused]] float x) { action; },
    static constexpr std::array<Action, parameterCount> actions{VORDA_ALLOCATOR_PARAMETERS (VORDA_ALLOCATOR_ACTION)};
#undef VORDA_ALLOCATOR_ACTION
    return actions;
}

// Fills the side tables at the current child count before the base class takes the module, so a
// module's slot in them equals its child index. Handing the module over first would shift that
// index by one.
bool SimpleVoice::addChild (SimpleObject* module)
{
    if (static_cast<int> (children.size()) >= voiceCount)
        return false;

    // Resolved once here so the audio thread never casts.
    moduleControls[children.size()] = dynamic_cast<AllocatedVoice*> (module);
    auto* voiceModule = dynamic_cast<vordavoice*> (module);
    voiceModules[children.size()] = voiceModule;
    // A single child of another type turns this off for good, and renderBlock then uses the
    // sample-by-sample path for all children.
    allChildrenAreVoiceModules = allChildrenAreVoiceModules && voiceModule != nullptr;
    laneRenderer.setModules (voiceModules);
    return SimpleObject::addChild (module);
}

// Audio thread.
void SimpleVoice::renderBlock (const vorda::voice::VoiceBlockContext& context, int start, int numSamples) noexcept
{
    if (allChildrenAreVoiceModules)
    {
        laneRenderer.render (context, start, numSamples);
        return;
    }

    for (int i = start; i < start + numSamples; ++i)
        for (std::size_t m = 0; m < children.size(); ++m)
        {
            // Idleness is tested again for each sample, so a module that falls silent partway
            // through the block is skipped from there on.
            auto* child = children[m];
            if (child->isIdle())
                continue;
            // The output group depends on the module's index alone, whether or not the keyboard is
            // split: indices 0 to 3 go to the lower buffers, 4 to 7 to the upper ones.
            const bool lowerGroup = m < static_cast<std::size_t> (modulesPerHalf);
            child->renderSample (lowerGroup ? context.lowerLeft + i : context.upperLeft + i,
                                 lowerGroup ? context.lowerRight + i : context.upperRight + i);
        }
}

//==================================================================================================
// Held-note stacks

void SimpleVoice::Half::push (int noteNumber) noexcept
{
    // Removing first keeps each key in the stack once and makes the latest strike the top: with
    // 60, 64 held, striking 60 again gives 64, 60. A key that finds the stack full is not
    // recorded.
    remove (noteNumber);
    if (heldCount < heldNoteCapacity)
        held[static_cast<std::size_t> (heldCount++)] = noteNumber;
}

void SimpleVoice::Half::remove (int noteNumber) noexcept
{
    const auto begin = held.begin();
    const auto end = begin + heldCount;
    const auto found = std::find (begin, end, noteNumber);
    if (found == end)
        return;

    // Closes the gap while keeping the order of age: 60, 64, 67 without 64 becomes 60, 67. Copying
    // forwards is valid on this overlap because the destination lies before the source.
    std::copy (found + 1, end, found);
    --heldCount;
}

//==================================================================================================
// Helpers (audio thread)

SimpleVoice::Group SimpleVoice::groupFor (int noteNumber) noexcept
{
    // The split note itself belongs to the upper half. With the split at 60 and the last module
    // reserved, note 60 gets base 4 and size 3, while note 59 gets base 0 and size 4. A split
    // group's size ignores voiceCount, so callers must still expect a null module inside it.
    const bool upperHalf = split && noteNumber >= splitNote;
    int size = maxVoices;
    if (split)
        size = upperHalf && lastVoiceReserved ? modulesPerHalf - 1 : modulesPerHalf;

    // Capping the count at the group size lets unison survive a split: eight voices per note
    // become four in a full half, or three beside the reserved module. The count stays at least 1,
    // which the search loops need in order to move on.
    return {upperHalf ? upper : lower, upperHalf ? modulesPerHalf : 0, size, std::min (voicesPerNote, size)};
}

SimpleObject* SimpleVoice::module (int index) const noexcept
{
    return getChild (static_cast<std::size_t> (index));
}

// Null also for a child that is not an AllocatedVoice; callers then fall back to the plain
// SimpleObject calls.
AllocatedVoice* SimpleVoice::controls (int index) const noexcept
{
    return index >= 0 && index < moduleCount ? moduleControls[static_cast<std::size_t> (index)] : nullptr;
}

// Events of a block arrive in time order, so a release a module still waits for has happened by
// the time of the event being handled: the allocator sees the module as it will be then.
bool SimpleVoice::holdsNote (int index) const noexcept
{
    if (const auto* voiceControls = controls (index))
        return voiceControls->holdsNoteAfterPendingRelease();

    const auto* voice = module (index);
    return voice != nullptr && voice->hasNote();
}

void SimpleVoice::wrapStart (int& start, const Group& group) noexcept
{
    // With size 7 and two modules per note, start 5 stays because 5 + 2 = 7 still fits, while
    // start 6 goes back to 0.
    if (start < 0 || start + group.count > group.size)
        start = 0;
}

void SimpleVoice::advance (int& start, const Group& group) noexcept
{
    start += group.count;
    wrapStart (start, group);
}

// Starts one note on up to group.count consecutive modules and returns how many really started.
// Modules muted by solo use up their position but are not counted, so the result can be 0.
int SimpleVoice::startModules (const Group& group, int start, int noteNumber, int noteVelocity,
                               int sampleOffset) noexcept
{
    int started = 0;
    for (int i = 0; i < group.count; ++i)
    {
        const int position = start + i;
        auto* voice = module (group.base + position);
        // Polyphonic starts are not wrapped to fit a whole note, so the block may run over the
        // end. With size 7, two modules per note and start 6, one module starts and the reserved
        // one beyond it is left alone.
        if (position >= group.size || voice == nullptr)
            break;
        if (voice->mutedBySolo)
            continue;

        voice->noteOn (noteNumber, noteVelocity, sampleOffset);
        voice->channel = currentChannel;
        ++started;
    }
    return started;
}

// A module without AllocatedVoice controls cannot wait, so it is released immediately even when an
// offset is given. An offset of 0 is not the same as releaseNow: it still goes through noteOffAt.
void SimpleVoice::releaseModule (int index, int noteNumber, int noteVelocity, int sampleOffset) noexcept
{
    auto* voice = module (index);
    if (voice == nullptr)
        return;

    auto* voiceControls = controls (index);
    if (sampleOffset == releaseNow || voiceControls == nullptr)
        voice->noteOff (noteNumber, noteVelocity);
    else
        voiceControls->noteOffAt (noteNumber, noteVelocity, sampleOffset);
}

void SimpleVoice::releaseEverything (int sampleOffset) noexcept
{
    const int count = static_cast<int> (children.size());
    for (int index = 0; index < count; ++index)
    {
        const auto* voice = module (index);
        // Both tests are needed: a tail may still sound after its note has gone, and a module may
        // hold a note while idle.
        if (!voice->isIdle() || voice->hasNote())
            releaseModule (index, -1, 0, sampleOffset);
    }
    // Emptying the count is enough, since entries beyond heldCount are not read.
    lower.heldCount = upper.heldCount = 0;
    currentNote.store (-1, std::memory_order_relaxed);
}

// Keyboard setting changes end what the keyboard plays but leave the sequencer's module alone.
void SimpleVoice::releaseKeyboardModules() noexcept
{
    const int count = std::min (static_cast<int> (children.size()), maxVoices);
    for (int index = 0; index < count; ++index)
    {
        const auto* voice = module (index);
        if (!voice->isIdle() || voice->hasNote())
            releaseModule (index, -1, 0, releaseNow);
    }
    lower.heldCount = upper.heldCount = 0;
    currentNote.store (-1, std::memory_order_relaxed);
}

//==================================================================================================
// Notes

// Audio thread.
void SimpleVoice::noteOn (int noteNumber, int noteVelocity, int sampleOffset)
{
    if (noteNumber < 0)
        return;

    // The exchange takes the request and clears it in one step, so a click moves the start once.
    // It has to happen before the note routines below read the start position.
    if (const int requested = requestedCyclePosition.exchange (-1); requested >= 0)
        setCyclePosition (requested);

    sampleOffset = std::max (0, sampleOffset);
    const auto group = groupFor (noteNumber);
    group.half.velocity = noteVelocity;
    group.half.push (noteNumber);
    // Counted after the push, so striking the only held key again is not an overlap: push removed
    // its old entry and the count is still 1.
    const bool overlapping = group.half.heldCount > 1;
    if (lower.heldCount + upper.heldCount == 1)
        currentNote.store (noteNumber, std::memory_order_relaxed);

    if (drumMapping)
    {
        // Note 48 plays index 0 and note 55 index 7. With the last module reserved, maxVoices is
        // at most 7, so note 55 starts nothing, though its key is still in the held stack.
        const int index = noteNumber - firstDrumNote;
        if (index >= 0 && index < moduleCount && isKeyboardModule (index))
        {
            if (auto* voice = module (index))
            {
                voice->noteOn (noteNumber, noteVelocity, sampleOffset);
                voice->channel = currentChannel;
            }
        }
        return;
    }

    if (monoMode)
        monoNoteOn (group, noteNumber, noteVelocity, sampleOffset, overlapping);
    else
        polyphonicNoteOn (group, noteNumber, noteVelocity, sampleOffset);
}

// Audio thread.
void SimpleVoice::polyphonicNoteOn (const Group& group, int noteNumber, int noteVelocity, int sampleOffset) noexcept
{
    // A reference into the half, so every step taken here is remembered for the next note. Without
    // rotation the search begins at 0 each time and fills the lowest free modules first.
    int& start = group.half.start;
    if (!continuous || start >= group.size)
        start = 0;

    // Rotating under the pedal: every module may be held, so notes take the next modules in turn
    // whatever they play.
    if (continuous && sustain)
    {
        startModules (group, start, noteNumber, noteVelocity, sampleOffset);
        group.half.lastNote = noteNumber;
        // The start may now equal or exceed the group size; the check at the top of the next note
        // brings it back to 0.
        start += group.count;
        return;
    }

    // Steps through the group in blocks of group.count. With size 8, one module per note and start
    // 6, the order is 6, 7, 0, 1 and so on up to 5. The first module of a block decides whether
    // the block counts as free.
    for (int attempt = 0; attempt < group.size; ++attempt)
    {
        const auto* candidate = module (group.base + start);
        if (candidate != nullptr && !holdsNote (group.base + start))
        {
            const int started = startModules (group, start, noteNumber, noteVelocity, sampleOffset);
            group.half.lastNote = noteNumber;
            // Rotation spends the turn even if solo muted the whole block. Without rotation a
            // muted block is passed over: with only index 2 soloed, indices 0 and 1 start nothing
            // and the note lands on 2.
            if (continuous)
            {
                start += group.count;
                return;
            }
            if (started > 0)
                return;
        }

        start += group.count;
        if (start >= group.size)
            start = 0;
    }
    // Every module is busy: the note is dropped, no module is taken from another note.
}

// Audio thread.
void SimpleVoice::monoNoteOn (const Group& group, int noteNumber, int noteVelocity, int sampleOffset,
                              bool overlapping) noexcept
{
    int& start = group.half.start;
    if (!continuous && group.count == group.size)
        start = 0;
    // Without rotation a mono note stays at the start chosen by the cycle position, as long as all
    // its modules fit there.
    wrapStart (start, group);

    // With "Continuous" each note moves on to the next modules and the previous note is cut short
    // (the fast release), so a mono line never rings on like a chord.
    const bool rotating = continuous && group.count != group.size;
    const auto isTarget = [&] (int position, const SimpleObject& voice)
    { return position >= start && position < start + group.count && !voice.mutedBySolo; };
    const auto isPreviousNote = [&] (int position)
    {
        // The window where the previous note started. With two modules per note, a previous start
        // of 2 and a current start of 4, positions 2 and 3 are cut with note -1 and the new note
        // takes 4 and 5. A previousStart of -1 means there is no such note to cut.
        return rotating && group.half.previousStart >= 0 && position >= group.half.previousStart &&
               position < group.half.previousStart + group.count;
    };

    for (int position = 0; position < group.size; ++position)
    {
        const int index = group.base + position;
        const auto* voice = module (index);
        if (voice == nullptr)
            break;
        // Target modules get no release here; the coming note-on takes them over directly, which
        // is what lets a legato note continue.
        if (isTarget (position, *voice))
            continue;

        // Otherwise only this note's modules may sound: anything a solo or a moved start position
        // left behind ends as it would at its key's release.
        if (isPreviousNote (position))
        {
            if (!voice->isIdle())
                releaseModule (index, -1, 0, sampleOffset);
        }
        else if (holdsNote (index))
        {
            releaseModule (index, voice->getNote(), 0, sampleOffset);
        }
    }

    // Free modules follow the last pitch, so the next rotation glides from it. One still waiting for
    // its release is left alone: a note-off now would replace that release.
    if (continuous && group.count != group.size && group.half.lastNote >= 0)
    {
        for (int position = 0; position < group.size; ++position)
        {
            auto* voice = module (group.base + position);
            if (voice != nullptr && !voice->hasNote())
                voice->noteOff (group.half.lastNote, 0);
        }
    }

    // Both fields are updated only now, because the loops above still need the previous pitch and
    // the previous start.
    group.half.lastNote = noteNumber;
    group.half.previousStart = start;

    if (legato)
    {
        // With legato portamento on, the first key of a phrase skips the glide and a key struck
        // while another is held does not. The flag is written for every legato note, so an earlier
        // value cannot linger.
        const bool glideSkipped = legatoPortamento.load() && !overlapping;
        for (int i = 0; i < group.count; ++i)
        {
            const int index = group.base + start + i;
            auto* voice = module (index);
            if (voice == nullptr)
                break;
            if (voice->mutedBySolo)
                continue;

            if (auto* voiceControls = controls (index))
            {
                // Both flags must be set before noteOn, since they describe how that very note
                // begins.
                if (overlapping)
                    voiceControls->setRestartOnNextNote (false);
                voiceControls->setSkipGlide (glideSkipped);
            }
            voice->noteOn (noteNumber, noteVelocity, sampleOffset);
            voice->channel = currentChannel;
        }
        // The start is not advanced here, so a legato phrase stays on its modules; monoNoteOff
        // moves it on once the half's last key is up.
        return;
    }

    startModules (group, start, noteNumber, noteVelocity, sampleOffset);
    // Advancing comes after previousStart was stored, so the next note can still find and cut this
    // one.
    if (continuous)
        advance (start, group);
}

// Audio thread.
void SimpleVoice::noteOff (int noteNumber, int noteVelocity)
{
    noteOff (noteNumber, noteVelocity, releaseNow);
}

// Audio thread.
void SimpleVoice::noteOff (int noteNumber, int noteVelocity, int sampleOffset)
{
    // Only releaseNow keeps its negative value; any other negative offset, such as -5, becomes the
    // start of the block.
    if (sampleOffset != releaseNow)
        sampleOffset = std::max (0, sampleOffset);

    if (noteNumber < -1)
        return;
    if (noteNumber == -1)
    {
        releaseEverything (sampleOffset);
        return;
    }

    const auto group = groupFor (noteNumber);
    // Read before the removal, because monoNoteOff compares the lifted key with what was on top
    // while it was still down.
    const int previousTop = group.half.top();
    group.half.remove (noteNumber);
    // Waits until both halves are empty. Until then the value stays the note that began the held
    // keys, even if that key itself has been lifted.
    if (lower.heldCount + upper.heldCount == 0)
        currentNote.store (-1, std::memory_order_relaxed);

    if (drumMapping)
    {
        const int index = noteNumber - firstDrumNote;
        if (index >= 0 && index < moduleCount && isKeyboardModule (index))
            releaseModule (index, noteNumber, noteVelocity, sampleOffset);
        return;
    }

    if (!monoMode)
    {
        // Rotation and unison can put a note on any keyboard module, so the modules are matched by
        // pitch. Stopping at maxVoices keeps the sequencer's module out, even when it plays the
        // same pitch.
        const int count = std::min (static_cast<int> (children.size()), maxVoices);
        for (int index = 0; index < count; ++index)
            if (module (index)->getNote() == noteNumber)
                releaseModule (index, noteNumber, noteVelocity, sampleOffset);
        return;
    }

    monoNoteOff (group, noteNumber, noteVelocity, sampleOffset, previousTop);
}

// Audio thread.
void SimpleVoice::monoNoteOff (const Group& group, int noteNumber, int noteVelocity, int sampleOffset,
                               int previousTop) noexcept
{
    // A key lifted under a later key changes nothing that sounds.
    if (noteNumber != previousTop)
        return;

    int& start = group.half.start;
    wrapStart (start, group);

    if (group.half.heldCount == 0)
    {
        // No key of this half is down: only what the pedal holds may go on sounding.
        for (int position = 0; position < group.size; ++position)
        {
            const int index = group.base + position;
            const auto* voice = module (index);
            if (voice == nullptr)
                break;
            if (holdsNote (index))
                releaseModule (index, voice->getNote(), noteVelocity, sampleOffset);
        }
        // The phrase is over, so the next one may begin on the next modules.
        if (legato && continuous)
            advance (start, group);
        return;
    }

    // Back to the key still held, with the velocity of the half's latest note-on.
    const int newTop = group.half.top();
    // With rotation the start already points past the lifted note. Take one module per note: key
    // 60 plays on 0, key 64 cuts it and plays on 1, and the start is 2. Lifting 64 cuts module 1
    // with note -1, restarts 60 on module 2 and leaves the start at 3.
    const bool rotating = !legato && continuous;

    for (int position = 0; position < group.size; ++position)
    {
        const int index = group.base + position;
        const auto* voice = module (index);
        if (voice == nullptr)
            break;

        // Without rotation the target modules keep their note and are simply given the older key
        // below; other holders are released by their own pitch.
        const bool target = position >= start && position < start + group.count && !voice->mutedBySolo;
        if (holdsNote (index) && (rotating || !target))
            releaseModule (index, rotating ? -1 : voice->getNote(), noteVelocity, sampleOffset);
    }

    group.half.lastNote = newTop;
    group.half.previousStart = start;
    for (int i = 0; i < group.count; ++i)
    {
        auto* voice = module (group.base + start + i);
        if (voice == nullptr)
            break;
        // releaseNow is not a position in the block, so an immediate release restarts the older
        // key at sample 0.
        if (!voice->mutedBySolo)
            voice->noteOn (newTop, group.half.velocity, sampleOffset == releaseNow ? 0 : sampleOffset);
    }

    if (rotating)
        advance (start, group);
}

// Audio thread.
void SimpleVoice::releaseAll()
{
    releaseEverything (releaseNow);
}

// Audio thread.
void SimpleVoice::reset()
{
    releaseAll();
    SimpleObject::reset();
}

//==================================================================================================
// Settings (audio thread)

void SimpleVoice::setKeyboardMode (float mode)
{
    // The fraction is cut off, and any number other than 1 or 2 gives polyphonic behaviour.
    const int modeNumber = static_cast<int> (mode);
    monoMode = modeNumber == mono || modeNumber == monoLegato;
    legato = modeNumber == monoLegato;

    for (int index = 0; index < static_cast<int> (children.size()); ++index)
    {
        if (auto* voiceControls = controls (index))
        {
            voiceControls->setKeyboardLegato (legato);
            // Clears what the last legato note may have left set, so it does not affect notes in
            // the new mode.
            voiceControls->setSkipGlide (false);
        }
    }

    lower.start = upper.start = 0;
    lower.previousStart = upper.previousStart = -1;
    releaseKeyboardModules();
}

void SimpleVoice::setUnison (float value)
{
    releaseKeyboardModules();
    // May exceed maxVoices while the last module is reserved; groupFor trims it for each note.
    voicesPerNote = value != 0.0f ? unisonVoices : 1;
    lower.start = upper.start = 0;
    lower.previousStart = upper.previousStart = -1;
}

void SimpleVoice::setCyclePosition (int position) noexcept
{
    // When one note already takes every keyboard module, there is no position to choose.
    if (voicesPerNote >= maxVoices)
        return;

    // Clamped to 0..7. With a split, position 5 sets the upper half's start to 1; without one it
    // sets the common start to 5. Whether a note fits there is settled when the note arrives.
    position = std::clamp (position, 0, moduleCount - 1);
    if (split && position >= modulesPerHalf)
        upper.start = position - modulesPerHalf;
    else
        lower.start = position;
}

void SimpleVoice::setSplit (bool on)
{
    // Keys are forgotten before the split changes, since a later note-off would look in the half
    // given by the new setting. The start positions stay: one beyond the smaller group returns to
    // 0 at the next note.
    releaseKeyboardModules();
    split = on;
}

void SimpleVoice::setSplitNote (int noteNumber)
{
    releaseKeyboardModules();
    splitNote = noteNumber;
}

void SimpleVoice::setLastVoiceReserved (bool on)
{
    releaseAll();
    lastVoiceReserved = on;
    lower.start = upper.start = 0;
    lower.previousStart = upper.previousStart = -1;

    auto* reserved = module (reservedModuleIndex);
    auto* reservedControls = controls (reservedModuleIndex);

    if (on)
    {
        // The sequencer's module never takes the pedal: a hold left on it would keep its notes.
        if (reservedControls != nullptr)
            reservedControls->setSustain (false);
        if (reserved != nullptr)
            reserved->noteOff (-1, 0);
        // Eight voices become seven; an allocator with fewer voices keeps its count, as it does
        // not reach the reserved index.
        maxVoices = std::min (voiceCount, reservedModuleIndex);
    }
    else
    {
        maxVoices = voiceCount;
        // setSustain passes this module by while it is reserved, so it now has to catch up with
        // the pedal's current state.
        if (reservedControls != nullptr)
            reservedControls->setSustain (sustain);
    }
}

void SimpleVoice::setDrumMapping (bool on)
{
    // Notes held across the switch would otherwise find no path to their release.
    if (on != drumMapping)
        releaseKeyboardModules();
    drumMapping = on;
}

// The first solo mutes every module except its target; later ones only switch their own module.
// Solo 2, then 5, and both play; ending 2 mutes it again, and ending 5 brings the count to 0 and
// unmutes all. No note is released here.
void SimpleVoice::setSolo (int moduleIndex, bool on) noexcept
{
    auto* target = module (moduleIndex);
    if (target == nullptr)
        return;

    const int count = static_cast<int> (children.size());

    if (soloCount <= 0)
    {
        if (!on)
            return;
        for (int index = 0; index < count; ++index)
            module (index)->mutedBySolo = true;
        target->mutedBySolo = false;
        target->soloed = true;
        soloCount = 1;
        return;
    }

    // Repeating the current state must not change soloCount, or the count would no longer reach 0
    // with the last solo.
    if (target->soloed == on)
        return;

    target->mutedBySolo = !on;
    target->soloed = on;
    soloCount += on ? 1 : -1;

    if (soloCount == 0)
        for (int index = 0; index < count; ++index)
            module (index)->mutedBySolo = false;
}

void SimpleVoice::setSustain (bool on) noexcept
{
    // Stored as well as passed on: polyphonicNoteOn reads it to choose plain rotation, and
    // setLastVoiceReserved hands it to a module that returns to the keyboard.
    sustain = on;
    const int count = static_cast<int> (children.size());
    for (int index = 0; index < count; ++index)
    {
        if (index == reservedModuleIndex && lastVoiceReserved)
            continue;
        if (auto* voiceControls = controls (index))
            voiceControls->setSustain (on);
    }
}
