// Writes the factory patches compiled into the program into the factory folder before the first
// patch manager reads its folders. Only files that are missing are written, and only when the bank
// differs from the one last extracted (its fingerprint is kept in the data folder), so a factory
// patch the user deleted stays gone until a new bank arrives and one the user edited is never
// overwritten. Constructing thread.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QVJuce_UniversalPatchManager;

struct FactoryPatchFile
{
    const char* fileName; // "Name.xml", no folders
    const char* data;
    std::size_t size;
};

struct FactoryPatchExtraction
{
    juce::Array<juce::File> writtenFiles;     // new files: the library adds them when it was loaded
    juce::Result result = juce::Result::ok(); // the files that could not be written
};

namespace FactoryPatches
{
// The factory bank built into this program.
const std::vector<FactoryPatchFile>& getCompiledInBank();

// The bank's fingerprint: any change of a file's name or content gives another one.
juce::String fingerprintOf (const std::vector<FactoryPatchFile>& bank);

// The note of the bank last extracted, in the data folder.
juce::File getExtractedBankNote();

// Extracts the bank into the folder as described above. The note is written only once every
// missing file is in place, so a failed extraction is tried again at the next start.
FactoryPatchExtraction extract (const std::vector<FactoryPatchFile>& bank, const juce::File& factoryFolder,
                                const juce::File& extractedBankNote);

// The start of patch management: extracts the bank into the factory folder, makes the manager
// (which loads or scans its library), then adds the files just extracted to a library that was
// loaded from its file, so they are there before anything is selected.
std::unique_ptr<QVJuce_UniversalPatchManager>
startPatchManager (const std::vector<FactoryPatchFile>& bank,
                   const std::function<std::unique_ptr<QVJuce_UniversalPatchManager>()>& makeManager);
} // namespace FactoryPatches
