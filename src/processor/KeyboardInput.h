// The keyboard side of the processor's MIDI input: notes go to the voice allocator, or to the step
// sequencer while it has the keyboard (the keys then transpose it or record into its steps); pitch
// bend and pressure reach the modules playing on the MIDI channel they came on; the pedal holds the
// allocator's modules. Wired once on the processor's constructing thread; everything else runs on
// the audio thread and neither locks nor allocates.
#pragma once

#include "processor/StepSequencer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class SimpleObject;
class SimpleVoice;
class vordavoice;

class KeyboardInput
{
public:
    static constexpr int numModules = 8;

    struct Connections
    {
        SimpleObject* engine = nullptr; // the processor's node: its notes reach the allocator
        SimpleVoice* allocator = nullptr;
        StepSequencer* sequencer = nullptr;
        std::array<vordavoice*, numModules> modules{};
        // The host parameters step recording writes, steps 1 to 8.
        std::array<juce::RangedAudioParameter*, StepSequencer::numSteps> stepNotes{};
        std::array<juce::RangedAudioParameter*, StepSequencer::numSteps> stepVelocities{};
    };

    explicit KeyboardInput (const Connections& connectionsToUse) : connections (connectionsToUse) {}

    // --- MIDI (audio thread) ---
    void noteOn (int noteNumber, int noteVelocity, int midiChannel, int samplePosition) noexcept;
    void noteOff (int noteNumber, int samplePosition) noexcept;

    // Controller 123: everything sounding stops and the held keys are forgotten.
    void allNotesOff() noexcept;

    void sustain (bool on) noexcept;
    void pitchBend (int midiChannel, int value) noexcept;
    void channelPressure (int midiChannel, int value) noexcept;
    void polyPressure (int midiChannel, int noteNumber, int value) noexcept;

    // --- step recording (audio thread, the "SEQ Set" action) ---

    // Mode 0 records note and velocity into the steps, 2 also sets the sequence length from the
    // keys held, 1 plays. Starts again at the first step. False for any other mode.
    bool setRecordMode (int mode) noexcept;
    bool isRecordArmed() const noexcept { return recordArmed; }

    int getHeldKeyCount() const noexcept { return heldKeyCount; }

private:
    void removeHeldKey (int noteNumber) noexcept;

    Connections connections;
    std::array<int, 128> heldKeys{};
    int heldKeyCount = 0;
    bool recordArmed = false;
    bool recordSetsLength = false;
    int recordStep = 0;
};
