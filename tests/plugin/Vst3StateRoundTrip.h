// Saves the built VST3 plug-in's state the way a host does and restores it into a second instance:
// the patch name, every parameter value and the module locks must come back, and what the host
// showed of the first instance. Runs on the message thread of the check program.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorda::plugincheck
{
// The first instance gets some parameter values through host automation, and a patch name and two
// module locks through its own state (a host has no other way to set them); its saved state is
// restored into a new instance from the format. Then, for several seeds (VORDA_ROUND_TRIP_SEEDS,
// 6 unless set), a fresh instance takes 200 random values through automation and settles for half
// a second (message loop pumped, a block every 20 ms), and a second fresh instance restores its
// saved state and settles the same way. Returns 0 when the second instance's saved state holds the
// same name, values and locks, and every parameter of each reopened project shows the text the
// first instance showed when it was saved (the momentary rhythm and reset switches aside).
int runStateRoundTrip (juce::AudioPluginInstance& first, juce::VST3PluginFormat& format,
                       const juce::PluginDescription& description);
} // namespace vorda::plugincheck
