#include "browser/LibraryRescan.h"

#include "browser/LegacyBackup.h"
#include "patches/FolderScheme.h"

namespace
{
const juce::Identifier legacyQuestionShown{"state"};
} // namespace

LibraryRescan::LibraryRescan (QVJuce_UniversalPatchManager& managerToUse, AlertManager& alerts)
    : refreshTask (alerts), legacyTask (alerts), manager (managerToUse), alertManager (alerts)
{
    presetsRoot = juce::File (getPresetsRootDirectory().isNotEmpty() ? getPresetsRootDirectory() : juce::String());

    presentReport = [this] (const ScanReportEntry& entry, std::function<void (int)> onAnswer)
    {
        alertManager.presentAlert (std::move (onAnswer), entry.title, entry.message, entry.buttons[0], entry.buttons[1],
                                   entry.buttons[2], false, false);
    };

    refreshTask.job = [this]
    {
        scanResult = std::make_unique<QVJuce_UPB_MDL_Manager::ScanResult> (
            manager.getLibrary().buildLibraryFromFolders (&refreshTask, foldersToScan, scanFileList, acceptFunction));
    };
    refreshTask.completion = [this] { onRescanFinished(); };

    legacyTask.job = [this] { conversionResult = manager.importPresetFiles (&legacyTask, conversionTarget); };
    legacyTask.completion = [this] { onConversionFinished(); };
}

LibraryRescan::~LibraryRescan()
{
    refreshTask.stopWorker();
    legacyTask.stopWorker();
}

void LibraryRescan::startRescan()
{
    if (refreshTask.isThreadRunning() || legacyTask.isThreadRunning())
        return;
    foldersToScan = manager.getDirectoryList();
    acceptFunction = manager.getAcceptFunction();
    scanResult.reset();
    refreshTask.launchThread();
}

void LibraryRescan::startConversion()
{
    if (refreshTask.isThreadRunning() || legacyTask.isThreadRunning())
        return;
    conversionTarget = getSaveLocation ? getSaveLocation() : juce::String();
    conversionResult = juce::Result::ok();
    legacyTask.launchThread();
}

void LibraryRescan::onRescanFinished()
{
    if (scanResult == nullptr)
        return;

    // A scan stopped half-way (the editor closing) has saved what it gathered as the library file:
    // the library follows it, so memory and file agree, but no question follows.
    const auto stopped = scanResult->stopped;
    manager.getLibrary().installScanResult (std::move (*scanResult));
    scanResult.reset();
    if (onLibraryRebuilt)
        onLibraryRebuilt();
    if (stopped)
        return;

    if (!askToConvertLegacyPatches())
        showScanReport();
}

void LibraryRescan::onConversionFinished()
{
    // The conversion rescans on its worker; that library waits for the message thread.
    manager.getLibrary().installPendingScan();
    if (onLibraryRebuilt)
        onLibraryRebuilt();

    if (conversionResult.failed())
        alertManager.presentAlert ([] (int) {}, "WARNING", conversionResult.getErrorMessage(), "OK", {}, {}, false,
                                   false);
    showScanReport();
}

bool LibraryRescan::askToConvertLegacyPatches()
{
    const auto count = manager.getLibrary().getLegacyFiles().size();
    auto& hideState = manager.getLegacyQuestionState();
    if (count == 0 || !static_cast<bool> (hideState.getProperty (legacyQuestionShown, true)))
        return false;

    alertManager.presentAlert (
        [this] (int answer)
        {
            if (answer == 2)
            {
                manager.getLegacyQuestionState().setProperty (legacyQuestionShown, false, nullptr);
                return;
            }
            if (answer != 0)
                return;

            alertManager.presentAlert (
                [this] (int backup)
                {
                    if (backup == 0)
                        chooseBackupFolder();
                    else
                        startConversion();
                },
                "BACKUP?", "Would you like to backup your current patches first?", "Yes", "No", {}, false, false);
        },
        "WARNING", juce::String (count) + legacyQuestionTail, "Yes", "No", "No and Hide", false, false);
    return true;
}

void LibraryRescan::chooseBackupFolder()
{
    if (chooseFolder)
        chooseFolder ("Select a directory to backup your patches...",
                      [this] (const juce::File& folder) { backupFolderChosen (folder); });
}

void LibraryRescan::backupFolderChosen (const juce::File& folder)
{
    if (folder == juce::File())
        return;

    const auto outcome =
        LegacyBackup::backupLegacyPatches (manager.getLibrary().getLegacyFiles(), folder, manager.getDirectoryList());
    if (outcome.result.failed())
    {
        alertManager.presentAlert (
            [this] (int answer)
            {
                if (answer == 0)
                    chooseBackupFolder();
            },
            "ERROR", outcome.result.getErrorMessage(), "OK", "Cancel", {}, false, false);
        return;
    }

    startConversion();
}

bool LibraryRescan::showScanReport()
{
    const auto& library = manager.getLibrary();
    auto entries = buildScanReport (library.getDuplicateFiles(), library.getInvalidFiles(), presetsRoot,
                                    findFilesThatKeptTheNames (library), library.getUnreadableFiles());
    if (entries.isEmpty())
        return false;
    presentEntries (std::move (entries));
    return true;
}

void LibraryRescan::presentEntries (juce::Array<ScanReportEntry> entries)
{
    for (const auto& entry : entries)
    {
        auto toTrash = entry.toTrash;
        presentReport (entry,
                       [this, toTrash] (int answer)
                       {
                           if (answer != 0 || toTrash.isEmpty())
                               return;
                           if (const auto moved = moveInvalidFilesToTrash (toTrash, presetsRoot); moved.failed())
                               alertManager.presentAlert ([] (int) {}, "WARNING",
                                                          "Some files could not be moved to the trash:\n" +
                                                              moved.getErrorMessage(),
                                                          "OK", {}, {}, false, false);
                       });
    }
}
