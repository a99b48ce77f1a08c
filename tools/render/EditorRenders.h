// Pictures of the whole editor as a user sees it: every view (all fronts, all rears, module 3 zoomed,
// group and offset editing, MIDI learn with a learned controller, a locked module with the split and
// drum mode, the clear confirmation, the patch browser) at the smallest window, at the first-run size
// on a 1920 x 1080 display and at the design size, each with the normal and the double-size LED
// pictures; and the settings dialogue. Message thread.
#pragma once

#include <juce_core/juce_core.h>

namespace EditorRenders
{
// Writes the pictures into folder/editor and prints their paths; returns the number of failures.
int render (const juce::File& folder);
} // namespace EditorRenders
