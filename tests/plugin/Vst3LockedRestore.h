// A host that holds a lock of its own through a state restore and takes it again when the plug-in
// tells it that values changed, as Ardour 7.3 does around a preset load (its lock does not recurse:
// told from inside the restore, it waited on itself for ever). JUCE's hosting keeps the component
// handler to itself, so this host loads the built plug-in through the SDK's interfaces, beside the
// check program's JUCE-hosted instance that makes the states. Message thread of the check program,
// which needs a display: the second half attaches the plug-in's editor to this host's run loop.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorda::plugincheck
{
// Restores states made with `source` into an instance of the bundle `description` names, twice:
// first while the plug-in runs its own message thread (a notice of the first restore must wait for
// the host's lock while the host restores again, and the restore must not wait for it), then with
// the editor attached, when the host's thread is the plug-in's message thread. Each restore runs
// under the host's lock and must not call restartComponent back on that thread; afterwards the
// host must hear kParamValuesChanged and read the restored values back. Returns 0 on success; a
// slip fails within the wait limits instead of hanging.
int runLockedRestoreCheck (juce::AudioPluginInstance& source, const juce::PluginDescription& description);
} // namespace vorda::plugincheck
