// Editors of several instances of the plug-in attached to the host's run loops and taken away one
// at a time, as hosts do it: Ardour 7.3 and the framework's own host give every editor the same run
// loop, other hosts one each, and some attach a view again without removed(), call removed() twice,
// without attached(), after clearing the frame, or not at all. Every editor left must still be
// served by a run loop (its window events and the plug-in's messages read), and nothing must stay
// registered once every editor is gone. Message thread of the check program, which needs a display.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorda::plugincheck
{
// Runs every case on instances of the bundle `description` names. Returns 0 on success.
int runEditorsSharingARunLoopCheck (const juce::PluginDescription& description);
} // namespace vorda::plugincheck
