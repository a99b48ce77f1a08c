/*
 * Copies legacy patch files into a backup folder and reports the outcome. backupLegacyPatches
 * turns down an unset or scanned destination before it touches the disk, then works out a target
 * for a file, steps to a free name, makes the parent folder and copies. describeFailedBackup words
 * the result as a question. No state is kept between calls.
 */
#include "browser/LegacyBackup.h"
#include "patches/MessageNames.h"

namespace LegacyBackup
{
namespace
{
// "Pad.aupreset" taken: "Pad (2).aupreset", "Pad (3).aupreset", ...
juce::File firstFreeBackupName (const juce::File& target)
{
    // The number goes on the target's own name, not on the last candidate, so a third copy is "Pad
    // (3)" and not "Pad (2) (3)".
    auto candidate = target;
    for (int n = 2; candidate.exists(); ++n)
        candidate = target.getSiblingFile (target.getFileNameWithoutExtension() + " (" + juce::String (n) + ")" +
                                           target.getFileExtension());
    return candidate;
}
} // namespace

bool isInsideScannedFolder (const juce::File& chosenFolder, const juce::Array<juce::File>& scannedFolders)
{
    for (const auto& folder : scannedFolders)
        if (folder != juce::File() && (chosenFolder == folder || chosenFolder.isAChildOf (folder)))
            return true;
    return false;
}

juce::File backupTargetFor (const juce::File& legacyFile, const juce::File& chosenFolder,
                            const juce::Array<juce::File>& scannedFolders)
{
    const auto backupRoot = chosenFolder.getChildFile (backupFolderName);
    // The first listed folder that holds the file decides. With /A listed before /A/B, the file
    // /A/B/x goes to A/B/x below the backup root; with /A/B first it goes to B/x.
    for (const auto& folder : scannedFolders)
        if (folder != juce::File() && legacyFile.isAChildOf (folder))
            return backupRoot.getChildFile (folder.getFileName())
                .getChildFile (legacyFile.getRelativePathFrom (folder));
    return backupRoot.getChildFile (legacyFile.getFileName());
}

Outcome backupLegacyPatches (const juce::Array<juce::File>& legacyFiles, const juce::File& chosenFolder,
                             const juce::Array<juce::File>& scannedFolders)
{
    Outcome outcome;
    if (chosenFolder == juce::File() || isInsideScannedFolder (chosenFolder, scannedFolders))
    {
        outcome.result = juce::Result::fail (refusedFolderMessage);
        return outcome;
    }

    for (const auto& file : legacyFiles)
    {
        if (!file.existsAsFile())
        {
            outcome.skipped.add (file.getFullPathName());
            continue;
        }

        // The free name is looked up after the earlier copies are on disk, so two files of one run
        // that share a target still get different names.
        const auto target = firstFreeBackupName (backupTargetFor (file, chosenFolder, scannedFolders));
        if (!target.getParentDirectory().createDirectory() || !file.copyFileTo (target))
        {
            outcome.skipped.add (file.getFullPathName());
            continue;
        }
        ++outcome.copied;
    }
    return outcome;
}

juce::String describeFailedBackup (const Outcome& outcome, const juce::File& chosenFolder)
{
    // A file is either copied or skipped, so the sum is the number of files given. The wording is
    // true only when copied is 0, which the caller must check.
    const auto legacyPatches = outcome.copied + outcome.skipped.size();
    const auto where = MessageNames::quotedPath (chosenFolder.getChildFile (backupFolderName));
    if (legacyPatches == 1)
        return "The legacy patch could not be copied into " + where +
               ".\nConvert it without a backup, or choose another folder?";
    return "None of the " + juce::String (legacyPatches) + " legacy patches could be copied into " + where +
           ".\nConvert them without a backup, or choose another folder?";
}
} // namespace LegacyBackup
