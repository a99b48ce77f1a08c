// Pictures of the voice-module panels and the mixers as the editor wires them: one module's front and
// rear panel at the size they have in the editor and zoomed, both mixers, and the eight modules with
// modules turned over, one locked, the group highlights and MIDI-learn overlays. Message thread.
#pragma once

#include <juce_core/juce_core.h>

class VordaAudioProcessor;

namespace PanelRenders
{
// Writes the pictures into the folder and prints their paths; returns the number of failures.
int render (VordaAudioProcessor& processor, const juce::File& folder);
} // namespace PanelRenders
