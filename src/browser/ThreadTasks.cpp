#include "browser/ThreadTasks.h"

namespace ThreadTasks
{
Task::Task (juce::String title, AlertManager& alertManager) : QVJuce_AlertWithThread (std::move (title), alertManager)
{
}

Task::~Task()
{
    stopWorker();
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
    completionOwed = false;
    if (completion)
        completion();
}

RefreshPatchesClass::RefreshPatchesClass (AlertManager& alertManager) : Task ("REFRESHING...", alertManager) {}

RefreshPatchesClass::~RefreshPatchesClass()
{
    stopWorker();
}

ScanLegacyPatchesClass::ScanLegacyPatchesClass (AlertManager& alertManager) : Task ("CONVERTING...", alertManager) {}

ScanLegacyPatchesClass::~ScanLegacyPatchesClass()
{
    stopWorker();
}

RenameCollectionTask::RenameCollectionTask (AlertManager& alertManager) : Task ("RENAMING...", alertManager) {}

RenameCollectionTask::~RenameCollectionTask()
{
    stopWorker();
}
} // namespace ThreadTasks
