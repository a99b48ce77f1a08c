// The figures the patch generator prints for each factory patch, so the bank is voiced by
// measurement as well as by ear: loudness and peak of a test phrase, and the figure that tells
// whether the patch sounds like its category (low-frequency share of a bass, decay of a pluck,
// swell and sustain of a pad, inharmonic share of a bell, 1-4 kHz share of a lead). The
// generator's thread; it renders a processor of its own.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

struct AuditionFigures
{
    double loudnessDb = -200.0; // RMS of the loudest 400 ms of the phrase
    double peakDb = -200.0;
    double lowShare = 0.0;      // energy below 250 Hz of one held note (C2 for a bass, C4 otherwise)
    double presenceShare = 0.0; // energy between 1 and 4 kHz of that note
    double inharmonicShare = 0.0;
    double attackSeconds = 0.0; // until the held note first comes within 1 dB of its loudest
    double decaySeconds = 0.0;  // from the loudest until 20 dB below it while the key is held; -1: never
    double sustainDb = 0.0;     // level after 1.4 s held, against the loudest
    bool finite = true;
};

namespace BankAudition
{
// Loads the patch into fresh processors and plays the phrase and the single note; with printLevels
// the held note's level every 100 ms goes to the standard output.
AuditionFigures measure (const juce::ValueTree& patch, const juce::String& category, bool printLevels);

// The category's check on the figures; empty when it holds, else what is wrong.
juce::String checkCategory (const AuditionFigures& figures, const juce::String& category);
} // namespace BankAudition
