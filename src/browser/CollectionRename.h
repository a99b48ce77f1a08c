// Renaming a collection in all its patch files. The plan is taken from the metadata library on the
// message thread; the job rewrites each patch file in place (same file name, the new "collection",
// through a temporary file) on the rename task's worker and touches no tree; the completion, back on
// the message thread, gives the library's records of the rewritten files the new name and saves the
// library. So no record changes, and no patch is selected or loaded, from the worker. The rescan
// marker stands from the first file until the library is saved, so a process killed in between is
// followed by a rescan; a task destroyed mid-way (the editor closing) still records what it did.
#pragma once

#include "browser/ThreadTasks.h"
#include "patches/BackgroundTask.h"
#include "patches/QVJuce_UPB_MDL_Manager.h"

struct CollectionRenamePlan
{
    juce::String oldName;
    juce::String newName;
    juce::StringArray patchNames;  // the records of the old collection, in library order
    juce::Array<juce::File> files; // their files, same order
    juce::Array<bool> rewritten;   // filled by the job
    juce::StringArray failures;    // each file not rewritten, quoted, and why: "<path>": <reason>
    bool stopped = false;
};

// Message thread. The new name is taken without the spaces around it (tidyCollectionName). Fails for
// a name checkCollectionName refuses or one equal to the old, as typed or tidied (the old name
// confirmed unchanged); otherwise lists the records whose
// "collection" is the old name. A record whose file lies outside the
// library's listed folders is left out of the rewrite and named among the failures.
juce::Result planCollectionRename (const QVJuce_UPB_MDL_Manager& library, const juce::String& oldName,
                                   const juce::String& newName, CollectionRenamePlan& plan);

// Worker thread: rewrites each listed file with "collection" = the new name. A file that is gone or
// no longer a patch is never written; the stop request is read between files. The rescan marker is
// left before the first file. `afterEachFile` hears how many files are done (tests hold the job
// there).
void rewriteCollectionFiles (CollectionRenamePlan& plan, BackgroundTask* task,
                             const std::function<void (int filesDone)>& afterEachFile = {});

// Message thread: the records of the rewritten files take the new collection (no undo), then the
// library is saved and, once it is, the rescan marker withdrawn. Returns how many records changed.
int applyCollectionRename (const CollectionRenamePlan& plan, QVJuce_UPB_MDL_Manager& library);

// What the user is told after a rename: empty when every file took the new name; otherwise that
// the rename was stopped part-way, and which files keep the old name.
juce::String describeCollectionRename (const CollectionRenamePlan& plan);

// Message thread: plans the rename, puts its job and completion on the task and starts it. Once the
// library has the new name, `finished` hears the plan on the message thread (the browser restores
// its lists there). A task destroyed while the job runs records the files already rewritten and
// saves the library without calling `finished`. A refused name starts nothing and says why.
juce::Result startCollectionRename (ThreadTasks::RenameCollectionTask& task, QVJuce_UPB_MDL_Manager& library,
                                    const juce::String& oldName, const juce::String& newName,
                                    std::function<void (const CollectionRenamePlan&)> finished = {});
