// Saves the built VST3 plug-in's state the way a host does and restores it into a second instance:
// the patch name, every parameter value and the module locks must come back. Runs on the message
// thread of the check program.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorda::plugincheck
{
// The first instance gets some parameter values through host automation, and a patch name and two
// module locks through its own state (a host has no other way to set them); its saved state is
// restored into a new instance from the format. Returns 0 when the second instance's saved state
// holds the same name, values and locks.
int runStateRoundTrip (juce::AudioPluginInstance& first, juce::VST3PluginFormat& format,
                       const juce::PluginDescription& description);
} // namespace vorda::plugincheck
