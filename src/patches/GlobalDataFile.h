// The global data file "data.tavrin": the compressed tree "props" holding the user settings
// ("user") and the patch browser's persistent state ("UPB_Props"), shared by every instance the
// user runs. The processor reads the settings once at construction and writes the whole file at
// every state request and at destruction; the patch manager reads its browser trees once at
// construction. Reads run on the constructing thread; writes on a host thread or the destroying
// thread, and they only ever read published copies of the live trees.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace GlobalDataIds
{
inline const juce::Identifier props{"props"};
inline const juce::Identifier user{"user"};
inline const juce::Identifier browserState{"UPB_Props"};
inline const juce::Identifier directoryList{"GlobalDirectoryList"};
inline const juce::Identifier programChangeSlots{"ProgChangeSlots"};
inline const juce::Identifier andOrStates{"AndOrStates"};
inline const juce::Identifier quickSaveConfirmation{"QsConfimationState"};
inline const juce::Identifier overwriteConfirmation{"ProgChangeOverwriteState"};
inline const juce::Identifier patchSort{"PatchSortState"};
inline const juce::Identifier isBrowserVisible{"isBrowserVisible"};
} // namespace GlobalDataIds

namespace GlobalDataFile
{
// The whole "props" tree of the file; an invalid tree when the file is missing or unreadable.
juce::ValueTree read (const juce::File& file);

// A deep copy of the file's "user" tree, or an invalid tree when the file or the child is missing.
juce::ValueTree readUserSettings (const juce::File& file);

// The child of "UPB_Props" with the given type in an already-read "props" tree, or an invalid tree.
juce::ValueTree findBrowserStateChild (const juce::ValueTree& props, const juce::Identifier& type);

// Writes "props" with a copy of the settings (its "isBrowserVisible" set to false) and a copy of
// the browser state. Nothing is written when the settings tree is invalid. Returns false when the
// file could not be written; the old file then stays as it was.
bool write (const juce::ValueTree& userSettings, const juce::ValueTree& browserState, const juce::File& file);
} // namespace GlobalDataFile
