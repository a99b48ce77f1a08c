/*
 * Runs an installed job on a worker and tracks whether its outcome still has to be handled: run
 * marks a completion as owed, threadComplete clears the mark and calls the completion, and the
 * destructor calls whenAbandoned if the mark still stands.
 */
#include "browser/ThreadTasks.h"

namespace ThreadTasks
{
Task::Task (juce::String taskTitle, AlertManager& owner) : QVJuce_AlertWithThread (std::move (taskTitle), owner) {}

Task::~Task()
{
    stopWorker();
    // A derived class's own fields are already destroyed here, so whenAbandoned must not read
    // them.
    if (completionOwed.exchange (false) && whenAbandoned)
        whenAbandoned();
}

void Task::run()
{
    completionOwed = true;
    if (job)
        job();
}

void Task::threadComplete (bool)
{
    // Cleared before the call: clearing it afterwards could wipe the mark of a job the completion
    // has just started.
    completionOwed = false;
    // Called through a copy: a completion may give the task its next job and completion.
    if (const auto complete = completion)
        complete();
}

RefreshPatchesClass::RefreshPatchesClass (AlertManager& owner) : Task ("REFRESHING...", owner) {}

RefreshPatchesClass::~RefreshPatchesClass()
{
    stopWorker();
}

ScanLegacyPatchesClass::ScanLegacyPatchesClass (AlertManager& owner) : Task ("CONVERTING...", owner) {}

ScanLegacyPatchesClass::~ScanLegacyPatchesClass()
{
    stopWorker();
}

RenameCollectionTask::RenameCollectionTask (AlertManager& owner) : Task ("RENAMING...", owner) {}

RenameCollectionTask::~RenameCollectionTask()
{
    stopWorker();
}

ExportCollectionTask::ExportCollectionTask (AlertManager& owner) : Task ("EXPORTING...", owner) {}

ExportCollectionTask::~ExportCollectionTask()
{
    stopWorker();
}

ImportCollectionTask::ImportCollectionTask (AlertManager& owner) : Task ("IMPORTING...", owner) {}

ImportCollectionTask::~ImportCollectionTask()
{
    stopWorker();
}
} // namespace ThreadTasks
