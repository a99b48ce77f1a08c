// The editor's looks drawn into pages of their own, without a display: the in-editor alerts of both
// looks (one, two and three buttons, a text field, a progress bar) at browser font scale 1.0 and 1.2,
// the on-screen keyboard (split triangle, DRUM MODE, a held key), the tempo display (a number and
// "SYNC"), the quick-slot keys with the settings icon, and the browser and dialogue looks on plain
// framework components. Each page is written at its own size and at twice that. Message thread.
#pragma once

#include <juce_core/juce_core.h>

class VordaAudioProcessor;

// Writes looks_*.png and looks_*_2x.png into the folder; answers the number of failures (a page that
// could not be written, a cell that drew nothing).
int renderLooksGallery (VordaAudioProcessor& processor, const juce::File& folder);
