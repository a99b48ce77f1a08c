// Asks every automatable parameter of a hosted instance what a validating host asks of it (the
// public plug-in validator's "Automatable Parameters" test): its name, default, label, steps and
// flags, all its value strings, the text of its value and the value read back from that text. Runs
// on a thread of its own while the check program's message loop runs, as the validator does, and
// prints how long each kind of query took and the whole against a baseline in the same run. For
// measurements by hand, not for every test run.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorda::plugincheck
{
// `instances` fresh instances, one pass each (a host keeps the value strings it has read, so only a
// first pass asks the plug-in for all of them); with afterAnEditor each instance first shows its
// editor in a window and closes it (this needs a display). Returns 0 when every query was answered.
int runParameterQueries (juce::VST3PluginFormat& format, const juce::PluginDescription& description, int instances,
                         bool afterAnEditor);
} // namespace vorda::plugincheck
