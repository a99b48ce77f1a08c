// Writes the factory patches and reverb presets compiled into the program below the presets root
// before the first patch manager reads its folders. Only files that are missing are written, and only when the bank
// differs from the one last extracted (its fingerprint is kept in the data folder, or beside the
// bank where the data folder takes no writes), so a factory patch the user deleted stays gone until
// a new bank arrives and one the user edited is never overwritten. Constructing thread.
#pragma once

#include "patches/FolderScheme.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVJuce_UniversalPatchManager;

struct FactoryPatchFile
{
    // Below the presets root, "/"-separated: "Presets/<Collection>/<Name>.xml" for a patch,
    // "ReverbPresets/<Name>.xml" for a reverb preset.
    const char* relativePath;
    const char* data;
    std::size_t size;
};

struct FactoryPatchExtraction
{
    juce::Array<juce::File> writtenFiles; // new files
    // Every file of a bank not yet noted as extracted that is in place, written now or by an
    // earlier start whose library file could not take it: the library adds those it lacks.
    juce::Array<juce::File> bankFiles;
    juce::Result result = juce::Result::ok(); // the files that could not be written
    // What the musician is told of it at the first browser shown: bank files that could not be
    // written, and a note of the extraction that could not be written where it belongs.
    juce::StringArray startNotes;
};

// What a test learns of an extraction as it goes, and the bound it may set: after each change it
// makes on the disk (a bank file, a note), where it cuts the extraction short by throwing, as a kill
// would end it; before the extraction waits for another instance's writing, with the longest it
// will wait; each step of its file writes (FileWriteSteps, FolderScheme.h); and how long it waits
// at most (the bank's own bound, tens of seconds, when not set).
struct FactoryExtractionSteps
{
    std::function<void()> changed;
    std::function<void (juce::RelativeTime longestWait)> waiting;
    FileWriteSteps fileWrites;
    std::optional<juce::RelativeTime> patience;
};

namespace FactoryPatches
{
// How long a start that must write the bank waits for another instance's writing of it: far longer
// than writing it takes, so only a stopped holder is gone past. A start that finds the bank whole
// does not wait.
constexpr double bankWritePatienceSeconds = 30.0;

// The factory bank built into this program (generated from the recipes in resources/patches by the
// patch generator; a program that builds the bank itself links an empty one).
const std::vector<FactoryPatchFile>& getCompiledInBank();

// The bank's fingerprint: any change of a file's name or content gives another one.
juce::String fingerprintOf (const std::vector<FactoryPatchFile>& bank);

// The note of the bank last extracted, in the data folder.
juce::File getExtractedBankNote();
// Where the note goes when the data folder takes no writes: a hidden file in the presets root, beside
// the bank it speaks of (a first start in a read-only data folder still writes the bank).
juce::File getExtractedBankNoteBesideBank (const juce::File& presetsRoot);
// The record, in the presets root, of the bank's folders ("Presets", "ReverbPresets") a start is
// writing while the note keeps them out: written (and on the disk) before their first file, taken
// away once they are whole, so a start ended in between (killed, a crash, a power cut) is followed
// by one that completes them. A record that is there but cannot be read or names none of the bank's
// folders (damaged by another program, emptied, a folder in its place) counts as naming them all.
juce::File getUnfinishedFoldersRecord (const juce::File& presetsRoot);

// Extracts the bank below the presets root as described above. The note is written only once
// every missing file is in place, so a failed extraction is tried again at the next start. A
// relative path that would leave the root (an empty part, "..", a hidden name) is refused. A note
// beside the bank counts as the note in the data folder.
FactoryPatchExtraction extract (const std::vector<FactoryPatchFile>& bank, const juce::File& presetsRoot,
                                const juce::File& extractedBankNote, const FactoryExtractionSteps& steps = {});

// The patch of that name from the bank itself (an invalid tree when the bank has none): what a new
// instance loads when the library lacks the default patch, because the user deleted its file or
// the factory folder could not be written.
juce::ValueTree findPatch (const std::vector<FactoryPatchFile>& bank, const juce::String& name);

// Plays the factory patch of that name: the library's, or, where the library has none (its file
// deleted, the factory folder unwritable), the copy compiled into this program. False when neither
// has it. Message thread, or the constructing thread before an editor exists.
bool selectFactoryPatch (QVJuce_UniversalPatchManager& manager, const juce::String& name);

// The start of patch management: extracts the bank below the presets root, makes the folders the
// user saves into (createUserFolders), makes the manager (which loads or scans its library), then
// adds the bank's files to a library that was loaded from its file without them, so they are there
// before anything is selected. Only a start that finds the bank not noted as extracted reads them.
std::unique_ptr<QVJuce_UniversalPatchManager>
startPatchManager (const std::vector<FactoryPatchFile>& bank,
                   const std::function<std::unique_ptr<QVJuce_UniversalPatchManager>()>& makeManager,
                   const FactoryExtractionSteps& steps = {});
} // namespace FactoryPatches
