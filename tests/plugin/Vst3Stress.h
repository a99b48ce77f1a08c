// Drives the built VST3 plug-in the way a busy host does, for a long run: instances created and
// destroyed one after another, each restored from projects of this and the earlier versions and
// saved, while its audio thread renders and automation presses the sequencer's rhythm and reset
// switches. The plug-in's own message thread runs beside all of it, as it does in a host until an
// editor opens; the check program's message loop is pumped between the host's calls. Meant for a
// ThreadSanitizer build and for long runs by hand, not for every test run.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorda::plugincheck
{
// Runs `cycles` cycles (one instance each), prints the counts of instances, restores and saves,
// and returns 0 when every save held the plug-in's state and a last instance still sounds.
int runStress (juce::VST3PluginFormat& format, const juce::PluginDescription& description, int cycles);
} // namespace vorda::plugincheck
