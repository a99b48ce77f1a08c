// Pictures of the performance views as the editor shows them, each alone: the key and patch strip
// (keyboard and sequencer forms, every keyboard mode, both locks on), the sequencer panel normal and
// zoomed, the global panel in group and offset editing, and the about box, at the smallest window,
// at the first-run size on a 1920 x 1080 display and at the design size. Message thread.
#pragma once

#include <juce_core/juce_core.h>

namespace ViewRenders
{
// Writes the pictures into folder/views and prints their paths; returns the number of failures.
int render (const juce::File& folder);
} // namespace ViewRenders
