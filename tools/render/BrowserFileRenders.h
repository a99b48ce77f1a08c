// Pictures of the patch browser's file operations as a musician meets them: the directory menu with
// its folder list and collection panel, the scan report listing every file, and the import summary
// over the menu, each at two browser sizes. Message thread.
#pragma once

#include <juce_core/juce_core.h>

class VordaAudioProcessor;

namespace BrowserFileRenders
{
// Writes the pictures into <folder>/browser_files and prints their paths; returns the failures.
int render (VordaAudioProcessor& processor, const juce::File& folder);
} // namespace BrowserFileRenders
