// Restores hundreds of corrupted states into the built VST3 plug-in through JUCE's VST3 hosting
// and checks that it survives every one and still plays a note afterwards. Runs on the message
// thread of the check program.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorda::plugincheck
{
// The host keeps the component state as base64 inside its own XML; each corruption replaces those
// bytes, among them the private-data size field the wrapper reads from the end of the state (0, the
// state's length, the length + 1, 2^63 and other huge values). After them the saved state is
// restored and a note played. The host's message loop is pumped between restores, and the
// plug-in's own message thread runs beside them (its timers answer what the restored values ask
// for). Returns 0 when the plug-in still sounds; a crash ends the process with the corruption that
// caused it printed. The seed makes the run repeatable.
int runStateFuzz (juce::AudioPluginInstance& plugin, juce::int64 seed);

// Restores states nested tens of thousands of levels deep, which the framework's readers would
// follow down to the end of the stack: a current chunk whose XML nests 30,000 deep, an earlier
// version's chunk whose text tail nests as deep as it can, and the saved state with the wrapper's
// private section (a binary value tree) nested 100,000 deep. Checks that the plug-in survives them,
// keeps its state where the restore must change nothing, and still plays a note. Prints how long
// each restore took. Returns 0 on success.
int runDeepStateCheck (juce::AudioPluginInstance& plugin);
} // namespace vorda::plugincheck
