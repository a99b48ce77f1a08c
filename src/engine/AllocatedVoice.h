// What the voice allocator asks of a voice module beyond the SimpleObject events: a release at a
// sample position inside the block, the flags that shape mono and legato playing, and the pedal
// hold. A module class derives from it next to SimpleObject; every call comes from the audio thread.
#pragma once

class AllocatedVoice
{
public:
    virtual ~AllocatedVoice() = default;

    // Audio thread. Releases the note `sampleOffset` samples into the current block; note -1
    // releases whatever sounds. On a module holding no note, a note other than -1 only moves the
    // pitch the module follows. A later noteOn lets a release still waiting happen first.
    virtual void noteOffAt (int note, int velocity, int sampleOffset) noexcept = 0;

    // Audio thread. Whether the module still holds a note once the release it waits for (a note-off
    // earlier in this block) has happened; false when that release frees it.
    virtual bool holdsNoteAfterPendingRelease() const noexcept = 0;

    // Audio thread. Mono legato keyboard mode: the module's legato flag and the no-retrigger flag
    // of its envelopes, so an overlapping note changes pitch without a new attack.
    virtual void setKeyboardLegato (bool on) noexcept = 0;

    // Audio thread. Cleared before an overlapping legato note so its modulators keep running.
    virtual void setRestartOnNextNote (bool on) noexcept = 0;

    // Audio thread. With legato portamento on, the first note of a phrase jumps to its pitch and
    // only overlapping notes glide.
    virtual void setSkipGlide (bool on) noexcept = 0;

    // Audio thread. While held, a note-off only lifts the key (velocity 0) and the note keeps
    // sounding; lifting the hold releases a note whose key is up.
    virtual void setSustain (bool on) noexcept = 0;
};
