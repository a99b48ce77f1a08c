// What travels through the processor's editor queues: event codes and module activity from the
// audio thread to the editor's timer, and notes the editor plays on one module back to the audio
// thread. Plain copyable values; a short MIDI message keeps its bytes inline, so copies never allocate.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

enum class UiEventCode : std::int32_t
{
    none = 0,
    sequencerStepChanged = 8,          // the editor reads the processor's current step
    transportStoppedWhileFollowing = 9 // the host transport stopped while the sequencer follows it
};

struct ModuleActivityEvent
{
    std::int32_t moduleIndex = 0; // 0 to 7
    bool active = false;          // the module started (true) or finished (false) sounding
};

struct UiMidiEvent
{
    std::int32_t moduleNumber = 1; // 1 to 8
    juce::MidiMessage message;
};
