// The patch browser's long jobs: rescanning the patch folders, converting legacy patch files,
// renaming a collection in all its patch files, and exporting and importing a collection file. Each runs its job on a
// worker thread of its own while a modal progress alert covers the browser, and its completion on the message thread
// once the job has returned. A job asks isExitRequested between files and writes every file through a temporary file
// and a rename, so a stop (the editor closing) never leaves a file cut short; the worker is never
// killed, whoever stops it waits until it has returned.
#pragma once

#include "widgets/QVJuce_AlertWithThread.h"

#include <atomic>
#include <functional>

namespace ThreadTasks
{
// What the tasks share: the job and the completion their owners install.
class Task : public QVJuce_AlertWithThread
{
public:
    Task (juce::String taskTitle, AlertManager& owner);
    // Stops the worker as the base does, before the job (which may read this task) goes. A class
    // below stops it in its own destructor first: the job polls isExitRequested, a virtual call, and
    // each destructor on the way down re-points the object's virtual table under the running job.
    ~Task() override;

    // Worker thread: the job, when there is one.
    void run() override;
    // Message thread: the completion, when there is one, whether the job ended or was stopped
    // (getWasCancelled tells which).
    void threadComplete (bool jobWasCancelled) override;

    std::function<void()> job;
    std::function<void()> completion;
    // Message thread: in place of the completion when the task is destroyed while its job runs
    // (the editor closing), once the worker has returned; what the job did must still be recorded.
    std::function<void()> whenAbandoned;

private:
    // Set when a job starts, cleared when its completion runs.
    std::atomic<bool> completionOwed{false};
};

// The library's rescan, "REFRESHING...".
class RefreshPatchesClass : public Task
{
public:
    explicit RefreshPatchesClass (AlertManager& owner);
    ~RefreshPatchesClass() override;
};

// The legacy conversion, "CONVERTING...".
class ScanLegacyPatchesClass : public Task
{
public:
    explicit ScanLegacyPatchesClass (AlertManager& owner);
    ~ScanLegacyPatchesClass() override;
};

// The collection rename, "RENAMING...": the job reads the names; the browser state is saved into a copy
// while it runs.
class RenameCollectionTask : public Task
{
public:
    explicit RenameCollectionTask (AlertManager& owner);
    ~RenameCollectionTask() override;

    juce::String newCollectionName;
    juce::String oldCollectionName;
    juce::ValueTree savedGuiProperties;
    // Worker thread: after each file of the job, with the number done (tests hold the job there).
    std::function<void (int filesDone)> afterEachFile;
};

// The collection export, "EXPORTING...": the job writes the collection file a patch at a time.
class ExportCollectionTask : public Task
{
public:
    explicit ExportCollectionTask (AlertManager& owner);
    ~ExportCollectionTask() override;
};

// The collection import, "IMPORTING...": the job writes the file's patches into the user folder.
class ImportCollectionTask : public Task
{
public:
    explicit ImportCollectionTask (AlertManager& owner);
    ~ImportCollectionTask() override;
};
} // namespace ThreadTasks
