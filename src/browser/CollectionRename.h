// Renaming a collection in all its patch files. The plan is taken from the metadata library on the
// message thread; the job rewrites each patch file in place (same file name, the new "collection",
// through a temporary file) on the rename task's worker and touches no tree; the completion, back on
// the message thread, gives the library's records of the rewritten files the new name and saves the
// library. So no record changes, and no patch is selected or loaded, from the worker.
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
    juce::StringArray failures;    // filled by the job
    bool stopped = false;
};

// Message thread. Fails for an empty new name or one equal to the old; otherwise lists the records
// whose "collection" is the old name.
juce::Result planCollectionRename (const QVJuce_UPB_MDL_Manager& library, const juce::String& oldName,
                                   const juce::String& newName, CollectionRenamePlan& plan);

// Worker thread: rewrites each listed file with "collection" = the new name. A file that is gone or
// no longer a patch is never written; the stop request is read between files.
void rewriteCollectionFiles (CollectionRenamePlan& plan, BackgroundTask* task);

// Message thread: the records of the rewritten files take the new collection (no undo), then the
// library is saved. Returns how many records changed.
int applyCollectionRename (const CollectionRenamePlan& plan, QVJuce_UPB_MDL_Manager& library);

// Message thread: plans the rename, puts its job and completion on the task and starts it. Once the
// library has the new name, `finished` hears the plan on the message thread (the browser restores
// its lists there). A refused name starts nothing and says why.
juce::Result startCollectionRename (ThreadTasks::RenameCollectionTask& task, QVJuce_UPB_MDL_Manager& library,
                                    const juce::String& oldName, const juce::String& newName,
                                    std::function<void (const CollectionRenamePlan&)> finished = {});
