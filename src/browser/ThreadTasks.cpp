#include "browser/ThreadTasks.h"

namespace ThreadTasks
{
Task::Task (juce::String title, AlertManager& alertManager) : QVJuce_AlertWithThread (std::move (title), alertManager)
{
}

Task::~Task()
{
    stopWorker();
}

void Task::run()
{
    if (job)
        job();
}

void Task::threadComplete (bool)
{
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
