#include "patches/QVJuce_UniversalPatchManager.h"

#include "engine/ParameterStateSync.h"
#include "patches/FolderScheme.h"
#include "patches/GlobalDataFile.h"
#include "patches/LibraryBounds.h"
#include "patches/MessageNames.h"
#include "patches/MessageThreadCheck.h"
#include "patches/PatchFileName.h"
#include "patches/PatchParameterAccess.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/PresetsRootMove.h"
#include "patches/ProgramChangeSlots.h"
#include "patches/StartNotes.h"

#include <atomic>
#include <cmath>
#include <map>

namespace
{
const juce::Identifier& stateProperty = GlobalDataIds::flagState;
const juce::Identifier& sortId = GlobalDataIds::sortOrder;
const juce::Identifier& typeFilter = GlobalDataIds::typeFilter;
const juce::Identifier& timbreFilter = GlobalDataIds::timbreFilter;

// What the start's own rescan could not list as before, though the files are still there, and the
// files it found but left out as their names were listed already: each patch named with its reason,
// as many of each kind as an import's summary names, the rest counted. Empty when there is none.
juce::String describeStartRescan (const QVJuce_UPB_MDL_Manager& library)
{
    constexpr int namedAtMost = 100;
    const auto listOf = [] (const juce::StringArray& lines)
    {
        juce::String text;
        for (int i = 0; i < juce::jmin (namedAtMost, lines.size()); ++i)
            text << "\n" << lines[i];
        if (lines.size() > namedAtMost)
            text << "\nand " << (lines.size() - namedAtMost) << " more.";
        return text;
    };

    juce::StringArray kept, leftOut;
    for (const auto& record : library.getRecordsNotListed())
        if (record.reason == QVJuce_UPB_MDL_Manager::RecordNotListed::Reason::keptUnseen)
            kept.add (MessageNames::quoted (record.name) + " in " + MessageNames::quotedPath (record.path));
    for (const auto& file : library.getFilesLeftOutForTakenNames())
        leftOut.add (MessageNames::quoted (file.name) + " in " + MessageNames::quotedPath (file.path) +
                     ": the patch of that name in " +
                     MessageNames::quotedPath (library.findRecord (file.name)[PatchIds::path].toString()) +
                     " keeps its place.");
    const auto noLongerListed = library.describeRecordsNoLongerListed();
    if (noLongerListed.isEmpty() && kept.isEmpty() && leftOut.isEmpty())
        return {};

    using MessageNames::agreeing;
    juce::StringArray paragraphs;
    if (!noLongerListed.isEmpty())
        paragraphs.add (agreeing (noLongerListed.size(),
                                  "This patch is no longer listed, though its file is still there:",
                                  "These patches are no longer listed, though their files are still there:") +
                        listOf (noLongerListed));
    if (!leftOut.isEmpty())
        paragraphs.add (agreeing (leftOut.size(), "This patch file is not listed", "These patch files are not listed") +
                        ", as the library already lists a patch of the same name (rename the patch in one of them "
                        "to list both):" +
                        listOf (leftOut));
    if (!kept.isEmpty())
        paragraphs.add (agreeing (kept.size(),
                                  "This patch stays listed, though its file cannot be looked at now (a folder on its "
                                  "path may not be read); it loads again once it can:",
                                  "These patches stay listed, though their files cannot be looked at now (a folder on "
                                  "their path may not be read); they load again once it can:") +
                        listOf (kept));
    return "When the program started, the patch folders had changed since the library file was written, so the "
           "library rescanned them. " +
           paragraphs.joinIntoString ("\n\n");
}

// The folders the musician listed that are not there, each named with its row, and what brings its
// patches back; empty when every one is there. Said by the start that finds a folder gone (a backup
// restored without it, a drive not connected): later starts that find it gone still say nothing
// more. A row's default folder is the start's own to make (the factory bank, the user folder), and
// one it could not make is said where that failed.
juce::String describeMissingFolders (const juce::Array<juce::File>& folders, const juce::Array<juce::File>& defaults)
{
    juce::StringArray missing;
    bool defaultRowMissing = false;
    for (int row = 0; row < folders.size(); ++row)
    {
        const auto& folder = folders.getReference (row);
        if (folder == juce::File() || folder.isDirectory() || (row < defaults.size() && folder == defaults[row]))
            continue;
        missing.add (folderListRowName (row) + ": " + MessageNames::quotedPath (folder));
        defaultRowMissing = defaultRowMissing || row < 2;
    }
    if (missing.isEmpty())
        return {};

    const auto one = missing.size() == 1;
    return juce::String ("When the program started, ") +
           (one ? "this folder of the directory menu was not there, so none of its patches is listed:\n"
                : "these folders of the directory menu were not there, so none of their patches is listed:\n") +
           missing.joinIntoString ("\n") +
           (one ? "\nTo list it again, put the folder back where it was"
                : "\nTo list them again, put each folder "
                  "back where it was") +
           " (from your backup, or with its drive connected) and press the rescan button. Restored to another "
           "place, or no longer wanted: open the directory menu (the folder button left of \"Collection\"), "
           "right-click its row and choose \"Remove\"; the + button adds a folder where it is now" +
           (defaultRowMissing ? juce::String ("; \"RESET\" there puts this computer's factory and user folders "
                                              "back in their rows")
                              : juce::String()) +
           ".";
}

bool isOnMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

//==============================================================================
// One patch choice in the undo history. The choice itself was made before the step joined the
// history, so its first perform does nothing; later ones (redo) and undo bring a held patch back.
class QVJuce_UniversalPatchManager::ChoiceStep : public juce::UndoableAction
{
public:
    ChoiceStep (QVJuce_UniversalPatchManager& owner, HeldPatch patchBefore, HeldPatch patchAfter)
        : manager (owner), before (std::move (patchBefore)), after (std::move (patchAfter))
    {
    }

    bool perform() override
    {
        if (!std::exchange (done, true))
            return true;
        manager.bringBack (after);
        return true;
    }

    bool undo() override
    {
        manager.bringBack (before);
        return true;
    }

    // Counted as the parameter tree's own entries would be, so the history keeps as many choices
    // as it kept when their values went in one by one.
    int getSizeInUnits() override
    {
        return 64 * (before.patch.getChildWithName (PatchIds::parameterData).getNumChildren() +
                     after.patch.getChildWithName (PatchIds::parameterData).getNumChildren());
    }

private:
    QVJuce_UniversalPatchManager& manager;
    const HeldPatch before, after;
    bool done = false;
};

struct QVJuce_UniversalPatchManager::ChoiceScope
{
    explicit ChoiceScope (QVJuce_UniversalPatchManager& owner) : manager (owner) { manager.beginChoice(); }
    ~ChoiceScope() { manager.endChoice(); }
    QVJuce_UniversalPatchManager& manager;
};

//==============================================================================
QVJuce_UPB_ProgChangeReciever::QVJuce_UPB_ProgChangeReciever (juce::ValueTree& programChangeSlots)
    : slots (programChangeSlots)
{
}

QVJuce_UPB_ProgChangeReciever::~QVJuce_UPB_ProgChangeReciever()
{
    cancelPendingUpdate();
}

void QVJuce_UPB_ProgChangeReciever::programChanged (int program)
{
    if (!juce::isPositiveAndBelow (program, slots.getNumChildren()))
        return;

    lastProgram = program;
    currentSlot = slots.getChild (program);
    cancelPendingUpdate();
    handleAsyncUpdate();
}

void QVJuce_UPB_ProgChangeReciever::handleAsyncUpdate()
{
    if (ProgramChangeSlots::isAssigned (currentSlot))
        selectPatchNamed (currentSlot[ProgramChangeSlotIds::assignedPatch].toString());
}

//==============================================================================
QVJuce_UniversalPatchManager::QVJuce_UniversalPatchManager (juce::AudioProcessorValueTreeState& state,
                                                            juce::Array<juce::File> folders,
                                                            juce::Array<juce::File> defaultFolders,
                                                            juce::File globalData, juce::File metadataLibraryFile)
    : QVJuce_UniversalPatchManager (state, std::move (folders), std::move (defaultFolders), globalData,
                                    std::move (metadataLibraryFile), GlobalDataFile::read (globalData))
{
}

QVJuce_UniversalPatchManager::QVJuce_UniversalPatchManager (juce::AudioProcessorValueTreeState& state,
                                                            juce::Array<juce::File> folders,
                                                            juce::Array<juce::File> defaultFolders,
                                                            juce::File globalData, juce::File metadataLibraryFile,
                                                            juce::ValueTree globalDataContent)
    : globalDataAtStart (std::move (globalDataContent)), programChangeSlots (GlobalDataIds::programChangeSlots),
      andOrStates (GlobalDataIds::andOrStates), quickSaveConfirmation (GlobalDataIds::quickSaveConfirmation),
      overwriteConfirmation (GlobalDataIds::overwriteConfirmation), patchSort (GlobalDataIds::patchSort),
      legacyQuestion (GlobalDataIds::legacyQuestion), undoManager (state.undoManager),
      library (std::move (metadataLibraryFile), undoManager), globalDataFile (std::move (globalData)),
      programChangeReceiver (programChangeSlots), parameterState (state), directoryList (std::move (folders)),
      defaultDirectoryList (std::move (defaultFolders)),
      publishedDirectoryList (std::make_shared<const juce::Array<juce::File>> (directoryList))
{
    library.setFileWildcard ("*.xml");
    library.setListedFolders (directoryList);

    initAndOrStates();
    initQuickSaveConfirmationState();
    initProgChangeOverwriteState();
    initPatchSortState();
    initLegacyQuestionState();
    // Where the paths the data file and the library file name land when the presets root has moved since.
    const auto rootMove = PresetsRootMove::fromGlobalData (*globalDataAtStart);
    initProgChangeSlots (rootMove);
    globalDataAtStart.reset();

    programChangeReceiver.selectPatchNamed = [this] (const juce::String& name) { selectPatchIfNotCurrent (name); };

    // Nothing shares the library yet, so the start-up scan is put in place at once on this thread.
    // A library file the patch folders changed behind (a change its file could not take, or one
    // made by another program) is rescanned as a missing one is. That rescan is the program's own
    // idea: it keeps every record whose file is still there, a patch saved outside the listed
    // folders among them, and what it can list no more the first browser shown says. A listed folder
    // that is gone is said by a start that scans, the one that finds it gone; later starts find it as
    // the library file recorded it.
    if (!library.getLibraryFile().existsAsFile() || !library.loadLibrary())
    {
        library.installScanResult (
            library.buildLibraryFromFolders (nullptr, directoryList, scanFileList, acceptFunction));
        if (const auto note = describeMissingFolders (directoryList, defaultDirectoryList); note.isNotEmpty())
            addStartNote (note);
    }
    else if (!library.agreesWithItsFolders())
    {
        // A record keeps its name for its file as this home names it: a backup restored into another
        // home beside the old one would otherwise keep the old home's files listed and leave the
        // restored ones out under the names they share.
        auto earlierRecords = library.getRecordPlaces();
        for (auto& place : earlierRecords)
            place.path = rootMove.apply (place.path);
        // So does a name that left the list with its file, so that adding the file's folder still
        // gives the name back here.
        library.installScanResult (library.buildLibraryFromFolders (
            nullptr, directoryList, scanFileList, acceptFunction,
            QVJuce_UPB_MDL_Manager::RecordsOutsideFolders::keptWhileTheirFilesAreThere, &earlierRecords,
            [&rootMove] (const juce::String& path) { return rootMove.apply (path); }));
        if (const auto note = describeMissingFolders (directoryList, defaultDirectoryList); note.isNotEmpty())
            addStartNote (note);
        if (const auto note = describeStartRescan (library); note.isNotEmpty())
            addStartNote (note);
    }

    library.addListener (this);
}

void QVJuce_UniversalPatchManager::addStartNote (const juce::String& note)
{
    startNotes.add (note);
    const auto madeAt = juce::Time::getCurrentTime();
    if (!StartNotes::add (getStartNotesFile(), note, madeAt))
        startNotesNotKept.add (StartNotes::withTimeOfStart (note, madeAt));
}

juce::File QVJuce_UniversalPatchManager::getStartNotesFile() const
{
    return StartNotes::fileBeside (globalDataFile);
}

QVJuce_UniversalPatchManager::~QVJuce_UniversalPatchManager()
{
    library.removeListener (this);
    cancelPendingUpdate();
}

//==============================================================================
void QVJuce_UniversalPatchManager::handleAsyncUpdate()
{
    // Under the load lock, as every call of the listeners: a load on a host's thread calls them too.
    const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
    cancelPendingUpdate();
    listeners.call ([this] (Listener& l) { l.patchChanged (*this); });
}

juce::StringArray QVJuce_UniversalPatchManager::getDefaultPatchNames() const
{
    return {"Init"};
}

bool QVJuce_UniversalPatchManager::loadPatch (const juce::ValueTree& patch)
{
    // The patch came without its file: the file of the patch before holds another sound, which a
    // quick slot or a quick save must not take for this one's.
    return loadWithFile (patch, {});
}

bool QVJuce_UniversalPatchManager::loadPatchInPlaceOfFile (const juce::ValueTree& patch, const juce::String& goneFile)
{
    return loadWithFile (patch, goneFile);
}

bool QVJuce_UniversalPatchManager::loadWithFile (const juce::ValueTree& patch, const juce::String& file)
{
    // Whatever enters as the current patch is written again by every save and every host's save.
    if (!hasPatchStructure (patch) || checkPatchTexts (patch).failed())
        return false;

    // The file changes with the patch, in the same step; set before the load so listeners hearing
    // patchChanged already see it.
    const ChoiceScope choice (*this);
    setCurrentPatchFile (file);
    applyAsCurrent (patch, file);
    return true;
}

void QVJuce_UniversalPatchManager::applyAsCurrent (const juce::ValueTree& patch, const juce::String& fileOfSound,
                                                   const SoundAtLoad* heldSound)
{
    const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);

    // A patchChanged not yet delivered is dropped; this load raises a new one.
    cancelPendingUpdate();
    listeners.call ([this] (Listener& l) { l.patchAboutToLoad (*this); });
    applyPatchParameters (patch.getChildWithName (PatchIds::parameterData));
    // Before the change is announced: a listener may ask whether the sound is its file's.
    soundAtLoad = heldSound != nullptr ? *heldSound : SoundAtLoad{readSoundValues(), fileOfSound};
    setCurrentPatch (patch);
    listeners.call ([this] (Listener& l) { l.patchLoadFinished (*this); });
}

std::vector<float> QVJuce_UniversalPatchManager::readSoundValues() const
{
    std::vector<float> values;
    const auto& parameters = parameterState.processor.getParameters();
    values.reserve (static_cast<std::size_t> (parameters.size()));
    for (auto* parameter : parameters)
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        values.push_back (ranged != nullptr && isSetByPatch (*ranged) ? ranged->getValue() : 0.0f);
    }
    return values;
}

bool QVJuce_UniversalPatchManager::isSetByPatch (const juce::RangedAudioParameter&) const
{
    return true;
}

//==============================================================================
bool QVJuce_UniversalPatchManager::ownsUndoHistoryHere() const
{
    return undoManager != nullptr && isOnMessageThreadOrWithoutLoop() && !undoManager->isPerformingUndoRedo();
}

bool QVJuce_UniversalPatchManager::isApplyHeldBackByUndo() const
{
    return undoManager != nullptr && isOnMessageThreadOrWithoutLoop() && undoManager->isPerformingUndoRedo() &&
           !bringingBackChoice;
}

QVJuce_UniversalPatchManager::HeldPatch QVJuce_UniversalPatchManager::holdCurrentPatch()
{
    const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
    // The metadata as it is, the values as they sound (a lock, an edit since the load): each copied
    // once, as a choice happens at a click.
    juce::ValueTree patch (PatchIds::patch);
    if (currentPatch.isValid())
        patch.copyPropertiesFrom (currentPatch, nullptr);
    patch.appendChild (currentMetadata.isValid() ? currentMetadata.createCopy() : createDefaultMetadata(), nullptr);
    auto data = captureParameterData();
    if (!data.hasType (PatchIds::parameterData))
    {
        juce::ValueTree typed (PatchIds::parameterData);
        typed.copyPropertiesAndChildrenFrom (data, nullptr);
        data = typed;
    }
    patch.appendChild (data, nullptr);
    return {patch, getCurrentPatchFile(), soundAtLoad};
}

void QVJuce_UniversalPatchManager::beginChoice()
{
    // Nothing off the message thread: there the history is not this thread's, and the counts and
    // flags below are the message thread's own.
    if (!ownsUndoHistoryHere() || choiceDepth++ > 0 || loadingOutsideHistory)
        return;

    // What earlier changes left for the parameter state's timer is theirs, in their own step; the
    // choice starts a step of its own.
    ParameterStateSync::writePendingValuesToTree (parameterState);
    patchBeforeChoice = holdCurrentPatch();
    undoManager->beginNewTransaction();
}

void QVJuce_UniversalPatchManager::endChoice()
{
    if (!ownsUndoHistoryHere() || choiceDepth == 0 || --choiceDepth > 0)
        return;

    // The tree takes the chosen values now, outside the history: the parameter state's timer
    // would otherwise copy them into whatever step is open by then.
    auto before = std::exchange (patchBeforeChoice, std::nullopt);
    auto after = before.has_value() ? holdCurrentPatch() : HeldPatch();
    ParameterStateSync::writePendingValuesOutsideHistory (parameterState);
    if (before.has_value())
        undoManager->perform (new ChoiceStep (*this, std::move (*before), std::move (after)));
}

void QVJuce_UniversalPatchManager::bringBack (const HeldPatch& held)
{
    const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
    const juce::ScopedValueSetter<bool> bringing (bringingBackChoice, true);
    // Set before the load, as a file's load does, so listeners hearing patchChanged see it.
    setCurrentPatchFile (held.file);
    // The sound of that patch's own load, with the file that held it: the held values may have
    // been edited after it.
    applyAsCurrent (held.patch, held.file, &held.soundAtLoad);
    ParameterStateSync::writePendingValuesOutsideHistory (parameterState);
}

void QVJuce_UniversalPatchManager::selectionStepBegins()
{
    beginChoice();
}

void QVJuce_UniversalPatchManager::selectionStepEnds()
{
    endChoice();
}

juce::Result QVJuce_UniversalPatchManager::savePatch (const juce::ValueTree& metadata, const juce::String& folder,
                                                      bool* fileWritten)
{
    const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
    return savePatchWithSound (metadata, captureParameterData(), folder, fileWritten);
}

juce::Result QVJuce_UniversalPatchManager::savePatchWithSound (const juce::ValueTree& metadata,
                                                               const juce::ValueTree& parameterData,
                                                               const juce::String& folder, bool* fileWritten)
{
    if (fileWritten != nullptr)
        *fileWritten = false;

    const auto target = makePatchFileTarget (folder, metadata[PatchIds::name].toString());
    if (target.result.failed())
        return target.result;

    const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
    auto patch = createEmptyPatchTree();
    setPatchMetadataFromRecord (patch, metadata.createCopy());
    if (const auto texts = checkPatchTexts (patch); texts.failed())
        return texts;
    patch.getChildWithName (PatchIds::parameterData).copyPropertiesAndChildrenFrom (parameterData, nullptr);

    // A library at its bounds takes no new patch: the file would be one the library never lists.
    if (const auto room = library.checkRoomFor (createLibraryRecord (patch, target.file.getFullPathName()));
        room.failed())
        return room;

    if (int error = 0; !writePatchFile (patch, target.file, &error))
        return juce::Result::fail ("The patch could not be written to " + MessageNames::quotedPath (target.file) +
                                   ": " + describeWriteError (error) + ".");

    if (fileWritten != nullptr)
        *fileWritten = true;
    const auto path = target.file.getFullPathName();
    setCurrentPatch (patch);

    // The library selects the new record, which loads the file just written through patchSelected.
    const auto listed = library.addOrUpdatePatchFile (path);
    const auto result = describeLibraryUpdate (listed, target.file);
    // The reload of the file just written left its sound; a file the library could not read back
    // holds the sound as it plays.
    if (soundAtLoad.file != path)
        soundAtLoad = {readSoundValues(), path};

    if (getCurrentPatchFile() != path)
    {
        setCurrentPatchFile (path);
        return result;
    }

    cancelPendingUpdate();
    // The notice that the patch was saved is for a save the library took whole: otherwise the
    // warning says what was written and what was not.
    if (result.wasOk())
        listeners.call ([this] (Listener& l) { l.currentPatchSaved (*this); });
    return result;
}

juce::Result QVJuce_UniversalPatchManager::describeLibraryUpdate (bool listed, const juce::File& patchFile) const
{
    const auto written = "The patch was written to " + MessageNames::quotedPath (patchFile);
    if (!listed)
        return juce::Result::fail (written + ", but the library could not read it back: it is not listed.");

    // The record stays in the library in memory, so the browser lists the patch for as long as the
    // program runs; the file the next start reads does not hold it.
    if (library.isLibraryFileBehind())
        return juce::Result::fail (written + ", but " + library.describeLibraryFileNotWritten() +
                                   ". The browser lists the patch until the program closes; the library file "
                                   "does not.");

    return juce::Result::ok();
}

juce::Result QVJuce_UniversalPatchManager::writePatchWithMetadata (const juce::ValueTree& record,
                                                                   const juce::String& folder)
{
    const auto sourcePath = record[PatchIds::path].toString();
    auto patch = sourcePath.startsWithChar ('/') ? readPatchFile (juce::File (sourcePath)) : juce::ValueTree();
    if (!hasPatchStructure (patch))
        return juce::Result::fail (MessageNames::quotedPath (sourcePath) + " is not a readable patch file.");

    const auto target = makePatchFileTarget (folder, record[PatchIds::name].toString());
    if (target.result.failed())
        return target.result;

    setPatchMetadataFromRecord (patch, record.createCopy());
    if (const auto texts = checkPatchTexts (patch); texts.failed())
        return texts;

    if (int error = 0; !writePatchFile (patch, target.file, &error))
        return juce::Result::fail ("The patch could not be written to " + MessageNames::quotedPath (target.file) +
                                   ": " + describeWriteError (error) + ".");

    return juce::Result::ok();
}

juce::ValueTree QVJuce_UniversalPatchManager::captureParameterData()
{
    auto data = parameterState.copyState();
    for (auto child : data)
    {
        const auto* parameter =
            PatchParameterAccess::findHostParameter (parameterState, child[PatchIds::id].toString());
        if (parameter != nullptr)
            child.setProperty (PatchIds::value,
                               static_cast<double> (PatchParameterAccess::plainToNormalised (
                                   *parameter, static_cast<float> (child[PatchIds::value]))),
                               nullptr);
    }
    return data;
}

juce::Result QVJuce_UniversalPatchManager::importPresetFiles (BackgroundTask*, const juce::String&)
{
    return juce::Result::ok();
}

void QVJuce_UniversalPatchManager::applyFileWildcard()
{
    library.setFileWildcard ("*.xml");
}

void QVJuce_UniversalPatchManager::applyPatchParameters (const juce::ValueTree& parameterData)
{
    if (isApplyHeldBackByUndo())
        return;

    for (const auto& child : parameterData)
    {
        auto* parameter = PatchParameterAccess::findHostParameter (parameterState, child[PatchIds::id].toString());
        if (parameter == nullptr)
            continue;

        if (const auto value = PatchParameterAccess::normalisedFromFile (child[PatchIds::value]))
            parameter->setValueNotifyingHost (*value);
    }
}

bool QVJuce_UniversalPatchManager::loadPatchFile (const juce::String& path)
{
    if (!path.startsWithChar ('/'))
        return false;

    const auto read = readPatchFileToLoad (juce::File (path));
    if (read.result.failed())
    {
        const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
        listeners.call ([this, &read] (Listener& l) { l.patchFileRefused (*this, read.result.getErrorMessage()); });
        return false;
    }
    return loadWithFile (read.patch, path);
}

//==============================================================================
void QVJuce_UniversalPatchManager::patchSelected (const juce::ValueTree& record)
{
    if (!ownsUndoHistoryHere())
    {
        // An undo or redo of a choice brings its patch back from the step, never from the record's
        // file, which may have changed or gone since. Off the message thread the history is not
        // this thread's to keep.
        if (undoManager == nullptr || !isOnMessageThreadOrWithoutLoop())
            loadPatchFile (record[PatchIds::path].toString());
        return;
    }

    // A selection that is no undo step loads outside the history.
    const juce::ScopedValueSetter<bool> outside (loadingOutsideHistory, choiceDepth == 0);
    loadPatchFile (record[PatchIds::path].toString());
}

void QVJuce_UniversalPatchManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void QVJuce_UniversalPatchManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

juce::String QVJuce_UniversalPatchManager::getCurrentPatchName() const
{
    const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
    return currentMetadata[PatchIds::name].toString();
}

juce::ValueTree QVJuce_UniversalPatchManager::getCurrentPatchTree()
{
    const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
    juce::ValueTree patch (PatchIds::patch);
    if (currentMetadata.isValid())
        patch.appendChild (currentMetadata.createCopy(), nullptr);
    patch.appendChild (captureParameterData(), nullptr);
    return patch;
}

bool QVJuce_UniversalPatchManager::setCurrentPatch (const juce::ValueTree& patch)
{
    if (!hasPatchStructure (patch))
        return false;

    const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
    if (!currentPatch.isValid())
        currentPatch = createEmptyPatchTree();

    currentPatch.copyPropertiesAndChildrenFrom (patch, nullptr);
    currentMetadata = currentPatch.getChildWithName (PatchIds::metadata);
    deliverPatchChanged();
    return true;
}

void QVJuce_UniversalPatchManager::deliverPatchChanged()
{
    if (isOnMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

juce::String QVJuce_UniversalPatchManager::getCurrentPatchFile() const
{
    return *std::atomic_load (&currentPatchFile);
}

void QVJuce_UniversalPatchManager::takeFileOfRecord (const juce::ValueTree& record)
{
    const auto path = record[PatchIds::path].toString();
    if (!path.startsWithChar ('/') || record[PatchIds::name].toString() != getCurrentPatchName())
        return;

    {
        // The sound its load left is that file's only when the patch came in holding what the file
        // holds (a project saved with the patch as its file has it).
        const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
        if (soundAtLoad.file != path)
        {
            const auto read = readPatchFileToLoad (juce::File (path));
            const bool same =
                read.result.wasOk() && holdSameSound (currentPatch.getChildWithName (PatchIds::parameterData),
                                                      read.patch.getChildWithName (PatchIds::parameterData));
            soundAtLoad.file = same ? path : juce::String();
        }
    }
    setCurrentPatchFile (path);
}

bool QVJuce_UniversalPatchManager::isSoundAsItsFile() const
{
    const auto file = getCurrentPatchFile();
    const std::lock_guard<std::recursive_mutex> exclusive (loadAndCaptureLock);
    if (file.isEmpty() || soundAtLoad.file != file)
        return false;

    // A control moved back to where it was (by hand, or by undo through the parameter tree) counts
    // as unmoved: far below a step any control takes.
    constexpr float unmoved = 1.0e-5f;
    const auto now = readSoundValues();
    if (now.size() != soundAtLoad.values.size())
        return false;
    for (std::size_t index = 0; index < now.size(); ++index)
        if (std::abs (now[index] - soundAtLoad.values[index]) > unmoved)
            return false;
    return true;
}

bool QVJuce_UniversalPatchManager::holdSameSound (const juce::ValueTree& data, const juce::ValueTree& otherData) const
{
    // Each by its ID: two writers may order them differently.
    const auto valuesOf = [] (const juce::ValueTree& parameterData)
    {
        std::map<juce::String, double> values;
        for (const auto& child : parameterData)
            if (const auto number = PatchParameterAccess::numberFromValue (child[PatchIds::value]))
                values[child[PatchIds::id].toString()] = *number;
        return values;
    };
    const auto values = valuesOf (data);
    const auto otherValues = valuesOf (otherData);

    for (auto* parameter : parameterState.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || !isSetByPatch (*ranged))
            continue;

        const auto one = values.find (ranged->getParameterID());
        const auto other = otherValues.find (ranged->getParameterID());
        if ((one == values.end()) != (other == otherValues.end()))
            return false;
        if (one != values.end() && std::abs (one->second - other->second) >
                                       1.0e-6 * juce::jmax (1.0, std::abs (one->second), std::abs (other->second)))
            return false;
    }
    return true;
}

void QVJuce_UniversalPatchManager::setCurrentPatchFile (const juce::String& path)
{
    std::atomic_store (&currentPatchFile, std::make_shared<const juce::String> (path));
}

bool QVJuce_UniversalPatchManager::selectPatchByName (const juce::String& name)
{
    return library.selectPatch (name, true);
}

void QVJuce_UniversalPatchManager::selectPatchIfNotCurrent (const juce::String& name)
{
    // A name the library does not know would take the selection away from the current record.
    if (name.isNotEmpty() && name != getCurrentPatchName() && library.findRecord (name).isValid())
        library.selectPatch (name, true);
}

void QVJuce_UniversalPatchManager::rescanDirectories (BackgroundTask* task)
{
    // The published list: a worker must not read the one the message thread edits.
    const auto folders = std::atomic_load (&publishedDirectoryList);
    library.scanDirectories (task, *folders, scanFileList, acceptFunction);
}

void QVJuce_UniversalPatchManager::setDirectoryList (const juce::Array<juce::File>& folders)
{
    directoryList = folders;
    library.setListedFolders (directoryList);
    std::atomic_store (&publishedDirectoryList, std::make_shared<const juce::Array<juce::File>> (directoryList));
}

//==============================================================================
juce::ValueTree QVJuce_UniversalPatchManager::createDirectoryListTree() const
{
    juce::ValueTree tree (GlobalDataIds::directoryList);
    for (int i = 0; i < directoryList.size(); ++i)
        tree.setProperty ("Dir" + juce::String (i), directoryList.getReference (i).getFullPathName(), nullptr);
    return tree;
}

juce::ValueTree QVJuce_UniversalPatchManager::createBrowserStateTree() const
{
    juce::ValueTree state (GlobalDataIds::browserState);
    state.appendChild (createDirectoryListTree(), nullptr);
    for (const auto* tree : {&programChangeSlots, &andOrStates, &quickSaveConfirmation, &overwriteConfirmation,
                             &patchSort, &legacyQuestion})
        state.appendChild (tree->createCopy(), nullptr);
    if (const auto root = PresetsRootMove::createRecord(); root.isValid())
        state.appendChild (root, nullptr);
    return state;
}

juce::ValueTree QVJuce_UniversalPatchManager::createBrowserStateForSaving() const
{
    juce::ValueTree state (GlobalDataIds::browserState);

    juce::ValueTree directories (GlobalDataIds::directoryList);
    const auto folders = std::atomic_load (&publishedDirectoryList);
    for (int i = 0; i < folders->size(); ++i)
        directories.setProperty ("Dir" + juce::String (i), folders->getReference (i).getFullPathName(), nullptr);
    state.appendChild (directories, nullptr);

    for (const auto* published : {&publishedProgramChangeSlots, &publishedAndOrStates, &publishedQuickSaveConfirmation,
                                  &publishedOverwriteConfirmation, &publishedPatchSort, &publishedLegacyQuestion})
        state.appendChild (published->get()->createCopy(), nullptr);
    // The paths above were written under this root: a start in another home takes them to its own.
    if (const auto root = PresetsRootMove::createRecord(); root.isValid())
        state.appendChild (root, nullptr);

    return state;
}

bool QVJuce_UniversalPatchManager::initStateTree (juce::ValueTree& tree, const juce::Identifier& type)
{
    const auto stored = GlobalDataFile::findBrowserStateChild (
        globalDataAtStart.has_value() ? *globalDataAtStart : GlobalDataFile::read (globalDataFile), type);
    if (!stored.isValid())
        return false;

    tree = stored.createCopy();
    return true;
}

void QVJuce_UniversalPatchManager::initAndOrStates()
{
    if (initStateTree (andOrStates, GlobalDataIds::andOrStates))
        return;

    andOrStates.setProperty (typeFilter, "or", nullptr);
    andOrStates.setProperty (timbreFilter, "or", nullptr);
}

void QVJuce_UniversalPatchManager::initQuickSaveConfirmationState()
{
    if (!initStateTree (quickSaveConfirmation, GlobalDataIds::quickSaveConfirmation))
        quickSaveConfirmation.setProperty (stateProperty, true, nullptr);
}

void QVJuce_UniversalPatchManager::initProgChangeOverwriteState()
{
    if (!initStateTree (overwriteConfirmation, GlobalDataIds::overwriteConfirmation))
        overwriteConfirmation.setProperty (ProgramChangeSlotIds::askBeforeOverwriting, true, nullptr);
}

void QVJuce_UniversalPatchManager::initPatchSortState()
{
    if (!initStateTree (patchSort, GlobalDataIds::patchSort))
        patchSort.setProperty (sortId, 4, nullptr);
}

void QVJuce_UniversalPatchManager::initLegacyQuestionState()
{
    if (!initStateTree (legacyQuestion, GlobalDataIds::legacyQuestion))
        legacyQuestion.setProperty (stateProperty, true, nullptr);
}

void QVJuce_UniversalPatchManager::initProgChangeSlots (const PresetsRootMove& rootMove)
{
    if (initStateTree (programChangeSlots, GlobalDataIds::programChangeSlots))
    {
        // A slot plays its patch by name; its file is kept as this home names it.
        rootMove.applyToChildren (programChangeSlots, ProgramChangeSlotIds::path);
        return;
    }

    // Built aside and put in place at once: the published copy is then renewed once, not per slot.
    juce::ValueTree slots (GlobalDataIds::programChangeSlots);
    for (int slot = 0; slot < ProgramChangeSlotIds::numberOfSlots; ++slot)
        slots.appendChild (ProgramChangeSlots::createEmptySlot (slot), nullptr);
    programChangeSlots = slots;
}
