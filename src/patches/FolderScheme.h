// Where the instrument keeps its files, and how it reads and writes compressed value-tree files.
// Stateless free functions: every call reads the environment again, so any thread may call them
// (the message thread, a host's state thread and the patch browser's scan thread all do).
//
// Folder layout on Linux (XDG base directories):
//   shipped content  $XDG_DATA_HOME/Tavrin/Vorda/Presets/...    (default ~/.local/share)
//   user data        $XDG_CONFIG_HOME/Tavrin/Vorda/Data/...     (default ~/.config)
// The shipped-content base stands where a Windows build would use the program files folder, the
// user-data base where it would use the roaming application data folder. A relative XDG value is
// ignored (the base-directory rules say so) and the default under $HOME is used. Without a usable
// $HOME (unset, relative, or the file-system root) every function answers an empty path or an
// empty juce::File, so nothing is ever created at the root of the file system.
//
// Nothing here creates folders except the writers, which create the target's folder on demand.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// Shipped content: presets root ".../Presets", its factory and user folders, and the preset
// sub-folders. Each answers a full path, or an empty string when there is no home folder.
juce::String getPresetsRootDirectory();
juce::String getFactoryPresetsDirectory();
juce::String getUserPresetsDirectory();
juce::String getReverbPresetsDirectory();
juce::String getSequencerPresetsDirectory();
juce::String getModulePresetsDirectory();
juce::String getModulePresetsSaveDirectory();
juce::String getSequencerPresetsSaveDirectory();

// $XDG_DATA_HOME, or ~/.local/share: the base of the shipped content and of the desktop's trash.
// Empty when there is no home folder.
juce::String getXdgDataHomeDirectory();

// User data: the data folder and the files in it.
juce::String getDataDirectory();
juce::String getMidiMappingFile();
juce::String getGlobalDataFile();
juce::String getQuickSlotsFile();
juce::File getMetadataLibraryFile();
juce::File getScanMarkerFile();

// [factory preset folder, user preset folder]; empty Files when there is no home folder.
juce::Array<juce::File> getDefaultPresetDirectories();

// The folders the patch library scans, as kept in the global data file ("props" / "UPB_Props" /
// "GlobalDirectoryList", properties "Dir0", "Dir1", ...). Falls back to the default preset folders
// when the file or the list is missing; a "DirN" missing among the list's properties gives an
// empty File at that position.
juce::Array<juce::File> loadPresetDirectoryList();

// The name of the patch selected when an instance starts.
juce::String getDefaultPatchName();

// Reads a file holding one zlib stream of a value tree's binary form. An invalid tree when the
// file is missing, is a folder, or does not decode to exactly one whole tree (a truncated or
// corrupt file gives no tree, never part of one).
juce::ValueTree loadCompressedTree (const juce::File& file);

// Writes the tree as one zlib stream (level 6, window bits 15) of its binary form. The bytes go to
// a hidden temporary file beside the target that is renamed over it once complete, so a crash or a
// failed write leaves the old file as it was. Creates the target's folder when missing. Returns
// false when nothing could be written (empty path, folder not creatable, disk error).
bool saveCompressedTree (const juce::ValueTree& tree, const juce::File& file);

// The replace-by-rename step on its own, for every writer of a data or preset file: `writer`
// fills the stream and answers whether all went well; only then is the target replaced.
bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer);
