#include "patches/FactoryPatchExtraction.h"

#include "patches/FolderScheme.h"
#include "patches/PatchFileName.h"
#include "patches/QVJuce_UniversalPatchManager.h"

#include <cstdint>
#include <cstring>

namespace
{
// 64-bit FNV-1a: enough to tell banks apart, and stable across builds and platforms.
struct Fingerprint
{
    std::uint64_t hash = 0xcbf29ce484222325ull;

    void add (const void* data, std::size_t size) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (std::size_t i = 0; i < size; ++i)
        {
            hash ^= bytes[i];
            hash *= 0x100000001b3ull;
        }
    }
};
} // namespace

namespace FactoryPatches
{
const std::vector<FactoryPatchFile>& getCompiledInBank()
{
    // The factory patches are authored separately and land here as compiled-in data.
    static const std::vector<FactoryPatchFile> bank;
    return bank;
}

juce::String fingerprintOf (const std::vector<FactoryPatchFile>& bank)
{
    Fingerprint fingerprint;
    for (const auto& file : bank)
    {
        const std::uint64_t size = file.size;
        fingerprint.add (file.fileName, std::strlen (file.fileName) + 1);
        fingerprint.add (&size, sizeof (size));
        fingerprint.add (file.data, file.size);
    }
    return juce::String::toHexString (static_cast<juce::int64> (fingerprint.hash)).paddedLeft ('0', 16);
}

juce::File getExtractedBankNote()
{
    const auto folder = getDataDirectory();
    return folder.isEmpty() ? juce::File() : juce::File (folder).getChildFile ("factory-bank");
}

FactoryPatchExtraction extract (const std::vector<FactoryPatchFile>& bank, const juce::File& factoryFolder,
                                const juce::File& extractedBankNote)
{
    FactoryPatchExtraction extraction;
    if (bank.empty() || factoryFolder == juce::File())
        return extraction;

    const auto fingerprint = fingerprintOf (bank);
    if (extractedBankNote.existsAsFile() && extractedBankNote.loadFileAsString().trim() == fingerprint)
        return extraction;

    juce::StringArray failures;
    for (const auto& file : bank)
    {
        const auto name = juce::String (juce::CharPointer_UTF8 (file.fileName));
        const auto target =
            makePatchFileTarget (factoryFolder.getFullPathName(), name.upToLastOccurrenceOf (".xml", false, true));
        if (target.result.failed())
        {
            failures.add (name + ": " + target.result.getErrorMessage());
            continue;
        }

        if (target.file.exists())
            continue;

        const bool written = writeFileAtomically (target.file, [&file] (juce::OutputStream& output)
                                                  { return output.write (file.data, file.size); });
        if (written)
            extraction.writtenFiles.add (target.file);
        else
            failures.add ("\"" + target.file.getFullPathName() + "\" could not be written.");
    }

    if (failures.isEmpty())
    {
        if (!writeFileAtomically (extractedBankNote, [&fingerprint] (juce::OutputStream& output)
                                  { return output.writeText (fingerprint, false, false, nullptr); }))
            failures.add ("\"" + extractedBankNote.getFullPathName() + "\" could not be written.");
    }

    if (!failures.isEmpty())
        extraction.result = juce::Result::fail (failures.joinIntoString ("\n"));

    return extraction;
}

std::unique_ptr<QVJuce_UniversalPatchManager>
startPatchManager (const std::vector<FactoryPatchFile>& bank,
                   const std::function<std::unique_ptr<QVJuce_UniversalPatchManager>()>& makeManager)
{
    const auto extraction = extract (bank, juce::File (getFactoryPresetsDirectory()), getExtractedBankNote());
    auto manager = makeManager();
    manager->getLibrary().addPatchFiles (extraction.writtenFiles);
    return manager;
}
} // namespace FactoryPatches
