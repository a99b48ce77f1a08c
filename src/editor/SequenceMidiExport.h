// One pass of the eight-step sequence as a standard MIDI file (format 1, one track, 96 ticks per
// quarter note), for dragging the sequence out of the editor into a host's track or a folder. The
// notes, velocities, gates, start, length, mode, rate and swing are read from the host parameters.
// The file "vorda.mid" lives in a folder of the user's own that no other user can enter, and is
// replaced whole (written beside it, then renamed), so a drop target never reads half a file.
// Message thread.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace SequenceMidiExport
{
constexpr int ticksPerQuarterNote = 96;
constexpr int numSteps = 8;

struct Step
{
    int note = 60;
    int velocity = 64;
    float gate = 0.5f;
};

struct Settings
{
    std::array<Step, numSteps> steps{};
    int start = 1; // first step, 1..8
    int count = 8; // number of steps
    int mode = 0;  // 0 up, 1 down, 2 up and down, 3 random, 4 chords
    int rate = 12; // index into the step lengths
    float swing = 0.5f;
};

// The host parameters' plain values.
Settings readSettings (juce::AudioProcessorValueTreeState& state);

// Beats per step for the rate index (0..15); 1 for any other index.
float stepLengthInBeats (int rate);

// The notes in ticks. A note lasts at least one tick and never starts before tick 0: a swing that
// would make a note end before (or where) it starts leaves it one tick long.
// Mode 3 draws its positions from the random generator.
juce::MidiMessageSequence buildSequence (const Settings& settings, juce::Random& random);

// Writes the sequence as the file's one track through a temporary file renamed over the target.
bool writeMidiFile (const juce::MidiMessageSequence& sequence, const juce::File& file);

// The folder of the dragged file: a folder of the instrument's under the user's cache folder
// ($XDG_CACHE_HOME, or ~/.cache), created when missing, with access for its owner only (0700). An
// invalid File when it cannot be made so: it is missing and cannot be created, it is a link, or it
// belongs to another user.
juce::File getDragFolder();

// "vorda.mid" in the drag folder.
juce::File getDragFile();
} // namespace SequenceMidiExport
