// The note a voice module's activity lamp plays while it is held. It remembers the note it sent, so
// the release ends exactly that note even when the sequencer step it came from has changed since;
// a release the full editor queue refused is sent again until the queue takes it, and a note still
// sounding when the panel goes is released then. Message thread.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

class VordaAudioProcessor;

class ModuleAudition : private juce::Timer
{
public:
    static constexpr int retryMilliseconds = 10;

    ModuleAudition (VordaAudioProcessor& processor, int moduleNumber);
    // Releases a note still sounding (one last attempt: the queue may still be full).
    ~ModuleAudition() override;

    // Note-on at full velocity; a note still sounding is released first.
    void start (int noteNumber);
    // Note-off for the note that start sent; nothing when none sounds.
    void stop();

    // The note sent and not yet released, -1 for none.
    int getSoundingNote() const noexcept { return soundingNote; }
    // A release is waiting for room in the queue.
    bool isReleasePending() const noexcept { return releasePending; }

private:
    bool post (const juce::MidiMessage& message);
    bool sendRelease();
    void timerCallback() override;

    VordaAudioProcessor& processor;
    const int moduleNumber;
    int soundingNote = -1;
    bool releasePending = false;
};
