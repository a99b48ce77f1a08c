// Pictures of the patch browser's views over the factory bank: the library view with a collection,
// a tag and a patch chosen, the save form filled from that patch, the info panel and the bottom bar,
// each at the editor's minimum size, its first-run size on a 1920 x 1080 display and its design size,
// at browser font scales 100 % and 150 %. Message thread.
#pragma once

#include <juce_core/juce_core.h>

namespace BrowserRenders
{
// Writes the pictures into the folder and prints their paths; returns the number of failures.
int render (const juce::File& folder);
} // namespace BrowserRenders
