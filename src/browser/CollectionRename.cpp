#include "browser/CollectionRename.h"

#include "patches/PatchTree.h"

juce::Result planCollectionRename (const QVJuce_UPB_MDL_Manager& library, const juce::String& oldName,
                                   const juce::String& newName, CollectionRenamePlan& plan)
{
    plan = {};
    if (newName.trim().isEmpty())
        return juce::Result::fail ("A collection needs a name.");
    if (newName == oldName)
        return juce::Result::fail ("The collection already has that name.");

    plan.oldName = oldName;
    plan.newName = newName;
    for (const auto& record : library.getLibrary())
    {
        if (record[PatchIds::collection].toString() != oldName)
            continue;
        const auto path = record[PatchIds::path].toString();
        if (!path.startsWithChar ('/'))
            continue;
        plan.patchNames.add (record[PatchIds::name].toString());
        plan.files.add (juce::File (path));
    }
    return juce::Result::ok();
}

void rewriteCollectionFiles (CollectionRenamePlan& plan, BackgroundTask* task)
{
    plan.rewritten.clearQuick();
    plan.failures.clearQuick();
    for (int i = 0; i < plan.files.size(); ++i)
    {
        if (task != nullptr && task->isExitRequested())
        {
            plan.stopped = true;
            break;
        }

        const auto& file = plan.files.getReference (i);
        auto patch = readPatchFile (file);
        auto done = false;
        if (hasPatchStructure (patch))
        {
            patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::collection, plan.newName, nullptr);
            done = writePatchFile (patch, file);
        }
        if (!done)
            plan.failures.add (file.getFullPathName());
        plan.rewritten.add (done);

        if (task != nullptr)
            task->setProgress (static_cast<double> (i + 1) / plan.files.size());
    }
}

int applyCollectionRename (const CollectionRenamePlan& plan, QVJuce_UPB_MDL_Manager& library)
{
    int changed = 0;
    for (int i = 0; i < plan.rewritten.size(); ++i)
    {
        if (!plan.rewritten[i])
            continue;
        auto record = library.findRecord (plan.patchNames[i]);
        if (record.isValid() && record[PatchIds::collection].toString() == plan.oldName)
        {
            record.setProperty (PatchIds::collection, plan.newName, nullptr);
            ++changed;
        }
    }
    library.saveLibrary();
    return changed;
}

juce::Result startCollectionRename (ThreadTasks::RenameCollectionTask& task, QVJuce_UPB_MDL_Manager& library,
                                    const juce::String& oldName, const juce::String& newName,
                                    std::function<void (const CollectionRenamePlan&)> finished)
{
    if (task.isThreadRunning())
        return juce::Result::fail ("A rename is running.");

    auto plan = std::make_shared<CollectionRenamePlan>();
    if (auto planned = planCollectionRename (library, oldName, newName, *plan); planned.failed())
        return planned;

    task.oldCollectionName = oldName;
    task.newCollectionName = newName;
    task.job = [plan, &task] { rewriteCollectionFiles (*plan, &task); };
    task.completion = [plan, &library, finished = std::move (finished)]
    {
        applyCollectionRename (*plan, library);
        if (finished)
            finished (*plan);
    };
    task.launchThread();
    return juce::Result::ok();
}
