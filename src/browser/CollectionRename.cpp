/*
 * Gives a collection a new name in three stages that share one plan: records are matched to files,
 * the files are rewritten, then the library's records follow. The plan's patchNames, files and
 * rewritten run in parallel, so an index means the same patch in each. startCollectionRename ties
 * the stages to a task, and the library is touched only after the job has ended or been abandoned.
 */
#include "browser/CollectionRename.h"
#include "patches/MessageNames.h"

#include "browser/CollectionName.h"
#include "browser/RescanMarker.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTree.h"

namespace
{
// The report names this many files at most; the rest are counted.
constexpr int filesNamedInReport = 10;
} // namespace

juce::Result planCollectionRename (const QVJuce_UPB_MDL_Manager& library, const juce::String& oldName,
                                   const juce::String& typedName, CollectionRenamePlan& plan)
{
    // Cleared before any check, so a refused name leaves an empty plan and a reused one carries
    // over no results.
    plan = {};
    // The name the dialogue shows, confirmed as it stands, changes nothing: a name from elsewhere
    // (" Pads "), tidied, could be one the library has and join it unasked.
    const auto newName = tidyCollectionName (typedName);
    if (typedName == oldName || newName == oldName)
        return juce::Result::fail ("The collection already has that name.");
    if (auto check = checkCollectionName (newName); check.failed())
        return check;

    plan.oldName = oldName;
    plan.newName = newName;
    const auto listedFolders = library.resolveListedFolders();
    for (const auto& record : library.getLibrary())
    {
        // The comparison is exact, case included: renaming "Pads" leaves the records of "pads"
        // alone.
        if (record[PatchIds::collection].toString() != oldName)
            continue;
        const auto path = record[PatchIds::path].toString();
        // juce::File expects an absolute path, so a record without one is passed over here and
        // enters neither the files nor the failures.
        if (!path.startsWithChar ('/'))
            continue;
        // Only files in the listed folders are ours to rewrite, as only they may be deleted.
        if (!listedFolders.contain (juce::File (path)))
        {
            plan.failures.add (MessageNames::quotedPath (path) + ": it is not in a listed patch folder");
            continue;
        }
        // Name and file are added together and only here, which keeps the two lists in step for
        // applyCollectionRename.
        plan.patchNames.add (record[PatchIds::name].toString());
        plan.files.add (juce::File (path));
    }
    // Also ok when no file was found: the job then has nothing to do and the completion still
    // runs.
    return juce::Result::ok();
}

void rewriteCollectionFiles (CollectionRenamePlan& plan, BackgroundTask* task,
                             const std::function<void (int filesDone)>& afterEachFile)
{
    plan.rewritten.clearQuick();
    // Until the library knows the new name, a restart must rescan.
    if (!plan.files.isEmpty())
        RescanMarker::request();

    for (int i = 0; i < plan.files.size(); ++i)
    {
        // Asked before a file is read, so a stop never falls within a rewrite. Breaking off leaves
        // rewritten shorter than files: a stop after 3 of 10 files leaves three entries.
        if (task != nullptr && task->isExitRequested())
        {
            plan.stopped = true;
            break;
        }

        const auto& file = plan.files.getReference (i);
        // Read afresh from disk, so the rewrite keeps whatever the file holds now and changes its
        // collection alone.
        auto patch = readPatchFile (file);
        auto done = false;
        juce::String why;
        if (!hasPatchStructure (patch))
        {
            why = file.existsAsFile() ? "it no longer reads as a patch" : "it is not there any more";
        }
        else
        {
            // This changes the tree just read from the file, not the library's record, which is
            // why the worker may do it.
            patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::collection, plan.newName, nullptr);
            int error = 0;
            done = writePatchFile (patch, file, &error);
            if (!done)
                why = describeWriteError (error);
        }
        if (!done)
            plan.failures.add (MessageNames::quotedPath (file) + ": " + why);
        // A failed file gets its entry too; without it every later result would be credited to the
        // wrong patch.
        plan.rewritten.add (done);

        // The cast comes before the division, as whole numbers would give 0 until the last file.
        // With 4 files the steps are 0.25, 0.5, 0.75 and 1.
        if (task != nullptr)
            task->setProgress (static_cast<double> (i + 1) / plan.files.size());
        if (afterEachFile)
            afterEachFile (i + 1);
    }
}

int applyCollectionRename (const CollectionRenamePlan& plan, QVJuce_UPB_MDL_Manager& library)
{
    // The loop below runs over rewritten rather than files, so files a stop left unread are not
    // looked at.
    int changed = 0;
    for (int i = 0; i < plan.rewritten.size(); ++i)
    {
        if (!plan.rewritten[i])
            continue;
        // The record is looked up again by name because the library may have changed while the
        // worker ran. One that is gone, or is in another collection by now, is left alone and not
        // counted.
        auto record = library.findRecord (plan.patchNames[i]);
        if (record.isValid() && record[PatchIds::collection].toString() == plan.oldName)
        {
            record.setProperty (PatchIds::collection, plan.newName, nullptr);
            ++changed;
        }
    }
    // Saved even when no record changed. If saving fails the marker stays, so the next start
    // rescans.
    if (library.saveLibrary())
        RescanMarker::withdraw();
    return changed;
}

juce::String describeCollectionRename (const CollectionRenamePlan& plan)
{
    juce::String text;
    if (plan.stopped)
    {
        // Failed files hold false and so count as not moved: of 10 files, a stop after 4 with one
        // failure gives 3 renamed and 7 left.
        const auto renamed = static_cast<int> (std::count (plan.rewritten.begin(), plan.rewritten.end(), true));
        // Stopped before a file: at least one is still in the old collection.
        const auto left = plan.files.size() - renamed;
        if (renamed == 0)
            text << "The rename was stopped before a patch was moved to " << MessageNames::quoted (plan.newName) << ": "
                 << (left == 1 ? juce::String ("the patch is") : "all " + juce::String (left) + " are") << " still in "
                 << MessageNames::quoted (plan.oldName) << ".";
        else
            text << "The rename was stopped: " << renamed << " of "
                 << MessageNames::counted (plan.files.size(), "patch", "patches") << (renamed == 1 ? " was" : " were")
                 << " moved to " << MessageNames::quoted (plan.newName) << ", "
                 << (left == 1 ? "the other is" : "the others are") << " still in "
                 << MessageNames::quoted (plan.oldName) << ".";
    }

    // These include the files planning turned away, so there can be failures although each file
    // the job tried was rewritten. With 12 of them, ten are named and the last line says 2 more.
    if (!plan.failures.isEmpty())
    {
        if (text.isNotEmpty())
            text << "\n";
        text << plan.failures.size()
             << (plan.failures.size() == 1 ? " patch file could not be rewritten and stays in "
                                           : " patch files could not be rewritten and stay in ")
             << MessageNames::quoted (plan.oldName) << ":";
        for (int i = 0; i < juce::jmin (filesNamedInReport, plan.failures.size()); ++i)
            text << "\n" << plan.failures[i];
        if (plan.failures.size() > filesNamedInReport)
            text << "\n... and " << (plan.failures.size() - filesNamedInReport) << " more.";
    }
    return text;
}

juce::Result startCollectionRename (ThreadTasks::RenameCollectionTask& task, QVJuce_UPB_MDL_Manager& library,
                                    const juce::String& oldName, const juce::String& newName,
                                    std::function<void (const CollectionRenamePlan&)> finished)
{
    // Must come first: the job and callbacks replaced below may be in use while the thread runs.
    if (task.isThreadRunning())
        return juce::Result::fail ("A rename is running.");

    // Shared by the three callbacks below, so the plan outlives this call and the worker and the
    // completion see the same results.
    auto plan = std::make_shared<CollectionRenamePlan>();
    if (auto planned = planCollectionRename (library, oldName, newName, *plan); planned.failed())
        return planned;

    task.oldCollectionName = oldName;
    task.newCollectionName = plan->newName;
    task.job = [plan, &task] { rewriteCollectionFiles (*plan, &task, task.afterEachFile); };
    // The library is held by reference and has to outlive the task. It is updated before finished
    // is called, so the listener already finds the new name there.
    task.completion = [plan, &library, finished = std::move (finished)]
    {
        applyCollectionRename (*plan, library);
        if (finished)
            finished (*plan);
    };
    // The editor closing mid-way: what the job rewrote is recorded all the same.
    task.whenAbandoned = [plan, &library] { applyCollectionRename (*plan, library); };
    // Started last, once the names, job and callbacks are all in place for the worker.
    task.launchThread();
    return juce::Result::ok();
}
