/*
 * Runs two background jobs, a folder rescan and a legacy conversion, and puts the questions and
 * reports that follow them in order. Each start method stores what its job needs in members and
 * launches the task's worker; the completion then installs the new records, calls onLibraryRebuilt
 * and presents what there is to say. Both jobs work through the same manager, so neither starts
 * while the other's thread runs. A rescan can lead through a question and an optional backup into
 * a conversion, which ends in the scan report without asking again.
 */
#include "browser/LibraryRescan.h"

#include "browser/LegacyBackup.h"
#include "browser/RescanMarker.h"
#include "patches/FolderScheme.h"

namespace
{
// A property of the manager's legacy question state. A missing value counts as true, so the
// question is asked until "No and Hide" stores false.
const juce::Identifier legacyQuestionShown{"state"};

// The question that offers to convert the legacy patches a scan found, its words agreeing with their
// count.
juce::String describeLegacyPatches (int count)
{
    // Zero does not arrive here: askToConvertLegacyPatches returns before it builds the text when
    // there are no legacy files.
    if (count == 1)
        return "1 incompatible patch detected.\n It is likely it was created using a previous version of Vorda.\n "
               "Would you like to reformat it to be compatible with this version?\n(It will be saved into your "
               "default save location).";
    return juce::String (count) +
           " incompatible patches detected.\n It is likely these were created using a previous version of Vorda.\n "
           "Would you like to reformat them to be compatible with this version?\n(These will be saved into your "
           "default save location).";
}
} // namespace

LibraryRescan::LibraryRescan (QVJuce_UniversalPatchManager& managerToUse, AlertManager& alerts)
    : refreshTask (alerts), legacyTask (alerts), manager (managerToUse), alertManager (alerts)
{
    // With no presets root directory this is an empty File. It is read when a report is built or
    // answered, so a value set after construction still takes effect.
    presetsRoot = juce::File (getPresetsRootDirectory().isNotEmpty() ? getPresetsRootDirectory() : juce::String());

    presentReport = [this] (const ScanReportEntry& entry, std::function<void (int)> onAnswer)
    {
        alertManager.presentAlert (std::move (onAnswer), entry.title, entry.message, entry.buttons[0], entry.buttons[1],
                                   entry.buttons[2], false, false);
    };

    refreshTask.job = [this]
    {
        // The result goes to the heap so that null can mean "no result"; the completion tests for
        // that before it installs anything.
        scanResult =
            std::make_unique<QVJuce_UPB_MDL_Manager::ScanResult> (manager.getLibrary().buildLibraryFromFolders (
                &refreshTask, foldersToScan, scanFileList, acceptFunction, recordsOutsideFolders, &earlierRecords));
    };
    refreshTask.completion = [this] { onRescanFinished(); };

    // Only success or failure comes back here. The rebuilt library waits inside the manager's
    // library until onConversionFinished calls installPendingScan.
    legacyTask.job = [this] { conversionResult = manager.importPresetFiles (&legacyTask, conversionTarget); };
    legacyTask.completion = [this] { onConversionFinished(); };
}

LibraryRescan::~LibraryRescan()
{
    // Members are destroyed in reverse order of declaration, so scanResult and the other job data
    // would go before the tasks do. Both workers are stopped here, while everything they write to
    // still exists.
    refreshTask.stopWorker();
    legacyTask.stopWorker();
}

void LibraryRescan::startRescan (QVJuce_UPB_MDL_Manager::RecordsOutsideFolders outsideRecords)
{
    // The worker uses the members set below, so they may be replaced only while neither job runs.
    // A request made meanwhile is dropped, not queued.
    if (refreshTask.isThreadRunning() || legacyTask.isThreadRunning())
        return;
    recordsOutsideFolders = outsideRecords;
    foldersToScan = manager.getDirectoryList();
    acceptFunction = manager.getAcceptFunction();
    earlierRecords = manager.getLibrary().getRecordPlaces();
    // Cleared so that a job ending without a result leaves null, and the completion cannot take an
    // earlier scan for this one.
    scanResult.reset();
    refreshTask.launchThread();
}

void LibraryRescan::startConversion()
{
    if (refreshTask.isThreadRunning() || legacyTask.isThreadRunning())
        return;
    // Calling an empty std::function would throw, so an owner that cleared the callback gets an
    // empty target, the same as the default callback returns.
    conversionTarget = getSaveLocation ? getSaveLocation() : juce::String();
    conversionResult = juce::Result::ok();
    // The converted patches reach the library only with the rescan at the job's end.
    RescanMarker::request();
    // Launched only once the marker stands: if the program ends midway through the conversion, the
    // next start still finds a rescan owed.
    legacyTask.launchThread();
}

void LibraryRescan::onRescanFinished()
{
    if (scanResult == nullptr)
        return;

    // A scan stopped half-way (the editor closing) wrote nothing and leaves the library as it was;
    // no question and no report follow it.
    const auto stopped = scanResult->stopped;
    // Both flags are copied out before the next line moves the result away.
    const auto saved = scanResult->saved;
    manager.getLibrary().installScanResult (std::move (*scanResult));
    // The library file agrees with the folders again: no rescan is owed at the next start.
    if (!stopped && saved)
        RescanMarker::withdraw();
    scanResult.reset();
    if (onLibraryRebuilt)
        onLibraryRebuilt();
    if (stopped)
        return;

    // The new records are already in use at this point; only the file lags, and the marker was not
    // withdrawn above.
    if (!saved)
        warnLibraryFileBehind ("The library was rebuilt from its folders");

    // The question takes the report's place. Once it is asked, the report comes only at the end of
    // a conversion, not after a "No".
    if (!askToConvertLegacyPatches())
        showScanReport();
}

void LibraryRescan::onConversionFinished()
{
    // The conversion rescans on its worker; that library waits for the message thread.
    manager.getLibrary().installPendingScan();
    // The marker goes once the library file holds what the conversion wrote: a file that cannot
    // be written leaves it for the next start's rescan.
    const bool cancelled = legacyTask.getWasCancelled();
    // The && skips the save after a cancelled conversion. The marker then stays for the next
    // start, and the warning below is not shown, since no write was tried.
    const bool saved = !cancelled && manager.getLibrary().saveLibrary();
    if (saved)
        RescanMarker::withdraw();
    if (onLibraryRebuilt)
        onLibraryRebuilt();
    if (!cancelled && !saved)
        warnLibraryFileBehind ("The converted patches were written and the library rebuilt");

    // A failed conversion does not end the sequence: the report still follows, built from the
    // library as it now stands.
    if (conversionResult.failed())
        alertManager.presentAlert ([] (int) {}, "WARNING", conversionResult.getErrorMessage(), "OK", {}, {}, false,
                                   false);
    showScanReport();
}

void LibraryRescan::warnLibraryFileBehind (const juce::String& done)
{
    alertManager.presentAlert (
        [] (int) {}, "WARNING",
        RescanMarker::describeLibraryFileBehind (manager.getLibrary(), done, {}, "what the patch folders hold"), "OK",
        {}, {}, false, false);
}

bool LibraryRescan::askToConvertLegacyPatches()
{
    const auto count = manager.getLibrary().getLegacyFiles().size();
    auto& hideState = manager.getLegacyQuestionState();
    if (count == 0 || !static_cast<bool> (hideState.getProperty (legacyQuestionShown, true)))
        return false;

    // The answer is the button's index: 0 converts, 1 does nothing, 2 hides the question from then
    // on.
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
                    // Both ways lead to startConversion; the backup way gets there only after
                    // backupFolderChosen has dealt with the copies.
                    if (backup == 0)
                        chooseBackupFolder();
                    else
                        startConversion();
                },
                "BACKUP?", "Would you like to backup your current patches first?", "Yes", "No", {}, false, false);
        },
        "WARNING", describeLegacyPatches (count), "Yes", "No", "No and Hide", false, false);
    // Says that the question was presented, not how it was answered.
    return true;
}

void LibraryRescan::chooseBackupFolder()
{
    // With no chooser set the sequence ends here, and nothing is converted without the backup the
    // user asked for.
    if (chooseFolder)
        chooseFolder ("Select a directory to backup your patches...",
                      [this] (const juce::File& folder) { backupFolderChosen (folder); });
}

void LibraryRescan::backupFolderChosen (const juce::File& folder)
{
    // An empty File means the chooser was cancelled, which gives up the conversion as well as the
    // backup.
    if (folder == juce::File())
        return;

    const auto outcome =
        LegacyBackup::backupLegacyPatches (manager.getLibrary().getLegacyFiles(), folder, manager.getDirectoryList());
    if (outcome.result.failed())
    {
        // "OK" opens the chooser again, so the user can go round until a folder works; "Cancel"
        // leaves the legacy files unconverted.
        alertManager.presentAlert (
            [this] (int answer)
            {
                if (answer == 0)
                    chooseBackupFolder();
            },
            "ERROR", outcome.result.getErrorMessage(), "OK", "Cancel", {}, false, false);
        return;
    }

    // Not one copy made: the conversion would run as if there were a backup.
    if (outcome.copied == 0 && !outcome.skipped.isEmpty())
    {
        alertManager.presentAlert (
            [this] (int answer)
            {
                if (answer == 0)
                    startConversion();
                else if (answer == 1)
                    chooseBackupFolder();
            },
            "WARNING", LegacyBackup::describeFailedBackup (outcome, folder), "Convert", "Choose Again", "Cancel", false,
            false);
        return;
    }

    // A partial backup also gets here: 3 copied and 2 skipped converts at once, while 0 copied and
    // 5 skipped asks first.
    startConversion();
}

bool LibraryRescan::showScanReport()
{
    const auto& library = manager.getLibrary();
    auto entries = buildScanReport (
        library.getDuplicateFiles(), library.getInvalidFiles(), presetsRoot, findFilesThatKeptTheNames (library),
        library.getUnreadableFiles(), findInvalidReasons (library), library.getLeftOutFiles(),
        library.getRecordsNotListed(), library.getNamesNotRemembered(), library.getNamesLeftTheList().boundReached());
    if (entries.isEmpty())
        return false;
    presentEntries (std::move (entries));
    return true;
}

void LibraryRescan::presentEntries (juce::Array<ScanReportEntry> entries)
{
    for (const auto& entry : entries)
    {
        // Copied into the callback, because the entries belong to this call and may be gone when
        // the user answers.
        auto toTrash = entry.toTrash;
        presentReport (entry,
                       [this, toTrash] (int answer)
                       {
                           // Only the first button moves files, and only for an entry that names
                           // some; any other answer changes nothing on disk.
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
