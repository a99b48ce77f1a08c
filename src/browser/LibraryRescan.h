// The patch library's two rebuilding jobs and what follows them: the rescan of every listed folder
// ("REFRESHING...") and the conversion of legacy patch files ("CONVERTING..."), each on its task's
// worker behind a progress alert. After a rescan the legacy files are offered for conversion (with
// an optional backup into "Vorda Patch Backup" in a folder the user chooses) unless the user hid the
// question for good; otherwise, and after a conversion, the scan report lists the patches that left
// the list as their folders are not listed, and the duplicate, invalid and unreadable patch files.
// The library panel owns one and hangs its list rebuilding on onLibraryRebuilt. Message thread; the
// jobs run on the tasks' workers and only build a new library or write converted patches, the
// library itself changes on the message thread.
#pragma once

#include "browser/ScanReport.h"
#include "browser/ThreadTasks.h"
#include "patches/QVJuce_UniversalPatchManager.h"

class LibraryRescan
{
public:
    LibraryRescan (QVJuce_UniversalPatchManager& manager, AlertManager& alertManager);
    // Waits for a running job: the jobs write this object's members.
    ~LibraryRescan();

    // Starts the rescan (the refresh task's launchThread): the folders are taken now. A rescan the
    // program starts by itself keeps the records of patches outside the listed folders.
    void startRescan (QVJuce_UPB_MDL_Manager::RecordsOutsideFolders outsideRecords =
                          QVJuce_UPB_MDL_Manager::RecordsOutsideFolders::dropped);
    // Starts the conversion into the save location, with the rescan marker standing until the
    // conversion's own rescan has saved the library.
    void startConversion();

    // True when the last scan's legacy files were offered for conversion.
    bool askToConvertLegacyPatches();
    void chooseBackupFolder();
    // Copies the legacy files into the folder and starts the conversion; when not one could be
    // copied, asks first whether to convert without a backup or choose again.
    void backupFolderChosen (const juce::File& folder);
    // True when at least one report was presented.
    bool showScanReport();

    // The folder the converted patches go to (the save form's save location); empty: the user folder.
    std::function<juce::String()> getSaveLocation = [] { return juce::String(); };
    // The library's records were replaced: the lists rebuild themselves (message thread).
    std::function<void()> onLibraryRebuilt;
    // Opens the folder chooser with the title; the callback hears the chosen folder, or an empty File.
    std::function<void (const juce::String& title, std::function<void (const juce::File&)>)> chooseFolder;
    // Shows one entry of the scan report; the callback hears the button's index. By default an
    // alert of the alert manager; the browser shows its full report (every file by its path).
    std::function<void (const ScanReportEntry&, std::function<void (int)>)> presentReport;

    // Where invalid files may be trashed from: the instrument's presets root unless a test says else.
    juce::File presetsRoot;

    ThreadTasks::RefreshPatchesClass refreshTask;
    ThreadTasks::ScanLegacyPatchesClass legacyTask;

private:
    void onRescanFinished();
    void onConversionFinished();
    // What a rebuild did, that the library file could not take: said, with how the library
    // catches up after a restart.
    void warnLibraryFileBehind (const juce::String& done);
    void presentEntries (juce::Array<ScanReportEntry> entries);

    QVJuce_UniversalPatchManager& manager;
    AlertManager& alertManager;

    // Written by the rescan's job on the worker, read by its completion once the worker has returned.
    juce::Array<juce::File> foldersToScan;
    juce::Array<juce::File> scanFileList;
    QVJuce_UPB_MDL_Manager::AcceptFunction acceptFunction;
    QVJuce_UPB_MDL_Manager::RecordsOutsideFolders recordsOutsideFolders{};
    std::vector<QVJuce_UPB_MDL_Manager::RecordPlace> earlierRecords;
    std::unique_ptr<QVJuce_UPB_MDL_Manager::ScanResult> scanResult;
    juce::String conversionTarget;
    juce::Result conversionResult = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (LibraryRescan)
};
