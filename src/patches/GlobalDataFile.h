// The global data file "data.tavrin": the compressed tree "props" holding the user settings
// ("user") and the patch browser's persistent state ("UPB_Props"), shared by every instance the
// user runs. The processor reads it once at construction, for its settings and the patch manager's
// browser trees and folder list, and writes the whole file at every state request and at
// destruction. Reads run on the constructing thread; writes on a host thread or the destroying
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
// "state" false once the user answered the legacy-conversion question with "No and Hide".
inline const juce::Identifier legacyQuestion{"LegacyQuestionState"};
// "path": the presets root the file's paths were written under (PresetsRootMove.h). Earlier versions
// read the file without it and write it back without it.
inline const juce::Identifier presetsRoot{"PresetsRoot"};
inline const juce::Identifier presetsRootPath{"path"};

// The settings, in the order the defaults give them.
inline const juce::Identifier width{"width"};
inline const juce::Identifier height{"height"};
inline const juce::Identifier isBrowserVisible{"isBrowserVisible"};
inline const juce::Identifier allowTailOff{"allowTailOffOnTransportStop"};
inline const juce::Identifier browserFontSize{"upbFontSize"};
inline const juce::Identifier displayTimerLength{"parameterDisplayTimerLength"};
inline const juce::Identifier activeMidiChannel{"activeMidiChannel"};

// The properties of the browser's flag trees.
inline const juce::Identifier typeFilter{"typeAndFilterState"};
inline const juce::Identifier timbreFilter{"timbreAndFilterState"};
inline const juce::Identifier flagState{"state"};
inline const juce::Identifier sortOrder{"id"};
} // namespace GlobalDataIds

namespace GlobalDataFile
{
// The settings of a first start: the seven the processor reads, at their defaults.
juce::ValueTree createDefaultSettings();

// Of each tree an instance writes back, the properties ours hold and at most this many others (a
// later version's settings); the program-change slots hold their patch's name and file only.
constexpr int mostOtherProperties = 8;

// The whole "props" tree of the file; an invalid tree when the file is missing or unreadable. What
// no file of ours holds is left out, so every later copy and change of the live trees costs what
// ours do and what the instance writes back reads back whole: the settings, the folder list, the
// record of the presets root its paths were written under and the browser's flag trees hold
// properties only (their children are dropped), of the program-change
// slots the first 128 are kept, each named "Slot" and its number; the trees written back keep the
// properties ours hold and mostOtherProperties others, each a number, a truth value or a text,
// none of whose name or text passes DataFileTexts::longestPathBytes (a path, the longest text ours
// hold). Written back, a file so kept takes 1.7 MB at most, within the 4 MB cap with room for
// every folder and slot an instance may set.
juce::ValueTree read (const juce::File& file);

// An instance's one read of the file when it starts. A file that is there but holds no tree
// (damaged, truncated, too large, a pipe) is moved aside to "data.tavrin.bad" and an invalid
// tree returned: the defaults then stand in and what the instance writes never overwrites the
// user's settings, folder list and browser state. A file of which something was left out is used,
// and the log says how much.
juce::ValueTree readAtStart (const juce::File& file);

// The "user" tree of an already-read "props" tree, as a deep copy; an invalid tree without one.
juce::ValueTree userSettingsOf (const juce::ValueTree& props);

// A deep copy of the file's "user" tree, or an invalid tree when the file or the child is missing.
juce::ValueTree readUserSettings (const juce::File& file);

// The child of "UPB_Props" with the given type in an already-read "props" tree, or an invalid tree.
juce::ValueTree findBrowserStateChild (const juce::ValueTree& props, const juce::Identifier& type);

// Writes "props" with a copy of the settings (its "isBrowserVisible" set to false) and a copy of
// the browser state. Nothing is written when the settings tree is invalid. Returns false when the
// file could not be written; the old file then stays as it was.
bool write (const juce::ValueTree& userSettings, const juce::ValueTree& browserState, const juce::File& file);
} // namespace GlobalDataFile
