#include "browser/CollectionFiles.h"

#include "patches/FolderScheme.h"
#include "patches/PatchFileName.h"
#include "patches/PatchTree.h"

namespace
{
// The saved library's records, or the live ones when the file cannot be read.
juce::ValueTree savedOrLiveRecords (const QVJuce_UPB_MDL_Manager& library)
{
    auto saved = loadCompressedTree (library.getLibraryFile(), largestLibraryFileBytes);
    return saved.hasType (LibraryIds::library) ? saved : library.getLibrary();
}

// A name for the patch that neither the library, this import nor a file of the folder holds yet.
PatchFileTarget findFreePatchTarget (const juce::File& folder, const juce::String& baseName,
                                     const QVJuce_UPB_MDL_Manager& library, const juce::StringArray& takenHere,
                                     juce::String& chosenName)
{
    auto isTaken = [&] (const juce::String& candidate, const PatchFileTarget& target)
    { return takenHere.contains (candidate) || library.findRecord (candidate).isValid() || target.file.exists(); };

    chosenName = baseName;
    auto target = makePatchFileTarget (folder.getFullPathName(), baseName);
    for (int n = 1; target.result.wasOk() && isTaken (chosenName, target); ++n)
    {
        chosenName = baseName + " (" + juce::String (n) + ")";
        target = makePatchFileTarget (folder.getFullPathName(), chosenName);
    }
    return target;
}
} // namespace

juce::String makeCollectionFileExtension (juce::uint32 pluginCode)
{
    auto code = juce::String (pluginCode);
    if (code.length() != 4)
    {
        const auto hex = juce::String::toHexString (static_cast<juce::int64> (pluginCode));
        code.clear();
        for (int i = 0; i + 1 < hex.length(); i += 2)
            code += static_cast<juce::juce_wchar> (hex.substring (i, i + 2).getHexValue32());
    }
    return "." + code.toLowerCase() + "Col";
}

juce::String collectionBaseName (const juce::File& chosenPath)
{
    const auto withoutExtension = chosenPath.getFileNameWithoutExtension();
    return withoutExtension.isNotEmpty() ? withoutExtension : chosenPath.getFileName();
}

juce::File collectionFileFor (const juce::File& chosenPath, const juce::String& extension)
{
    return chosenPath.getParentDirectory().getChildFile (collectionBaseName (chosenPath) + extension);
}

juce::Array<juce::File> collectCollectionFiles (const QVJuce_UPB_MDL_Manager& library, const juce::String& collection)
{
    juce::Array<juce::File> files;
    for (const auto& record : savedOrLiveRecords (library))
    {
        if (record[PatchIds::collection].toString() != collection)
            continue;
        if (!library.findRecord (record[PatchIds::name].toString()).isValid())
            continue;

        const auto path = record[PatchIds::path].toString();
        if (path.startsWithChar ('/') && juce::File (path).existsAsFile())
            files.add (juce::File (path));
    }
    return files;
}

juce::StringArray collectCollectionPatchNames (const QVJuce_UPB_MDL_Manager& library, const juce::String& collection)
{
    juce::StringArray names;
    for (const auto& record : savedOrLiveRecords (library))
    {
        const auto name = record[PatchIds::name].toString();
        if (record[PatchIds::collection].toString() == collection && library.findRecord (name).isValid())
            names.addIfNotAlreadyThere (name);
    }
    return names;
}

bool writeCollectionFile (const juce::Array<juce::File>& patchFiles, const juce::File& target)
{
    juce::ValueTree tree (CollectionFileIds::collection);
    tree.setProperty (CollectionFileIds::name, collectionBaseName (target), nullptr);
    tree.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);

    for (const auto& file : patchFiles)
        if (auto patch = readPatchFile (file); patch.isValid())
            tree.appendChild (patch, nullptr);

    return saveCompressedTree (tree, target);
}

CollectionImport importCollectionFile (const juce::File& file, const QVJuce_UPB_MDL_Manager& library,
                                       const juce::File& userFolder)
{
    CollectionImport outcome;
    const auto tree = loadCompressedTree (file, largestLibraryFileBytes);
    if (!tree.hasType (CollectionFileIds::collection))
    {
        outcome.errorCode = 1;
        return outcome;
    }

    outcome.instrument = tree[CollectionFileIds::instrument].toString();
    outcome.collectionName = tree[CollectionFileIds::name].toString();
    if (outcome.instrument != CollectionFileIds::instrumentName)
    {
        outcome.errorCode = 0;
        return outcome;
    }

    for (const auto& record : library.getLibrary())
        if (record[PatchIds::collection].toString() == outcome.collectionName)
        {
            outcome.errorCode = 3;
            return outcome;
        }

    if (!userFolder.isDirectory())
    {
        outcome.errorCode = 2;
        return outcome;
    }

    juce::StringArray takenHere;
    for (const auto& child : tree)
    {
        if (isInvalidPatchTree (child, {}))
        {
            ++outcome.invalid;
            continue;
        }

        auto patch = child.createCopy();
        auto metadata = patch.getChildWithName (PatchIds::metadata);
        if (library.containsPatchName (metadata))
        {
            ++outcome.duplicates;
            continue;
        }

        juce::String name;
        const auto target =
            findFreePatchTarget (userFolder, metadata[PatchIds::name].toString(), library, takenHere, name);
        if (target.result.failed())
        {
            ++outcome.failed;
            outcome.failures.add (target.result.getErrorMessage());
            continue;
        }

        metadata.setProperty (PatchIds::name, name, nullptr);
        if (!writePatchFile (patch, target.file))
        {
            ++outcome.failed;
            outcome.failures.add ("The patch could not be written to \"" + target.file.getFullPathName() + "\".");
            continue;
        }

        takenHere.add (name);
        outcome.written.add (target.file);
        ++outcome.imported;
    }

    return outcome;
}

juce::String describeImportError (int errorCode, const juce::String& instrument, const juce::String& collectionName)
{
    switch (errorCode)
    {
    case 0:
        return "The imported file belongs to a different instrument: " + instrument;
    case 1:
        return "The imported file is corrupted and cannot be read.";
    case 2:
        return "Could not place the imported patches in User Directory.\nPlease add a valid User Directory "
               "location and re-attempt the import.";
    case 3:
        return "A collection already exists with the name: " + collectionName +
               "\nTo avoid overwriting patches, please rename or remove the existing collection and try "
               "importing again.";
    default:
        return {};
    }
}

ImportSummaryText describeImportSummary (const CollectionImport& outcome)
{
    ImportSummaryText text;
    if (outcome.imported <= 0)
    {
        text.title = "WARNING";
        text.message = "No valid patches found.\n";
    }
    else
    {
        text.title = outcome.failed > 0 ? "WARNING" : "SUCCESS";
        text.message = "Imported " + juce::String (outcome.imported) + " patches.\n";
    }

    if (outcome.invalid > 0 || outcome.duplicates > 0)
        text.message << outcome.invalid << " invalid patches found.\n"
                     << outcome.duplicates
                     << " duplicate patches found.\nInvalid and Duplicate patches have not been imported.";

    if (outcome.failed > 0)
        text.message << (text.message.endsWithChar ('\n') ? "" : "\n") << outcome.failed
                     << " patches could not be written into the User Directory.";

    return text;
}
