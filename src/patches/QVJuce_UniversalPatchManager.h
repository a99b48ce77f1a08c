// The product-independent patch manager the processor owns for its whole life: it loads patch files
// and applies their parameter data, keeps the current patch and the file it came from, saves the
// sound with its metadata as a patch file, owns the metadata library (selecting a record loads its
// file) and keeps the patch browser's persistent state trees and folder list.
//
// A patch chosen on the message thread (a record selected, a quick slot, a file loaded) is one
// step of the parameter state's undo history, taken at the choice: the current patch, its file and
// every parameter value before and after it. Undoing and redoing it bring those back, never the
// file, and apply them as a load does (the locks keep what they keep).
//
// Threads: the browser and the views call it on the message thread; a host's state thread loads
// patches through loadPatch; the library scan runs on the browser's worker. patchAboutToLoad and
// patchLoadFinished reach listeners on the loading thread, patchChanged always on the message
// thread. Anything another thread must read (the current patch file, the state written to the
// global data file) is published atomically.
#pragma once

#include "patches/BackgroundTask.h"
#include "patches/PublishedTreeCopy.h"
#include "patches/QVJuce_UPB_MDL_Manager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class PresetsRootMove;

// Plays the program-change slots: a MIDI program number selects the patch its slot holds. The
// processor takes the number off the audio thread and hands it over here on the message thread.
class QVJuce_UPB_ProgChangeReciever : public juce::AsyncUpdater
{
public:
    explicit QVJuce_UPB_ProgChangeReciever (juce::ValueTree& programChangeSlots);
    ~QVJuce_UPB_ProgChangeReciever() override;

    // Message thread: program 0 to 127 arrived; its slot becomes the current slot and the callback
    // hears the slot's patch name at once. Other numbers, and empty slots, do nothing.
    void programChanged (int program);
    // Message thread: passes the current slot's "assigned_patch" text to the callback, nothing for an
    // empty slot.
    void handleAsyncUpdate() override;

    juce::ValueTree& slots;
    juce::ValueTree currentSlot;
    int lastProgram = -1;
    std::function<void (const juce::String& patchName)> selectPatchNamed = [] (const juce::String&) {};
};

class QVJuce_UniversalPatchManager : public juce::AsyncUpdater, public QVJuce_UPB_MDL_Manager::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // The loading thread, before any parameter changes.
        virtual void patchAboutToLoad (QVJuce_UniversalPatchManager& manager) { juce::ignoreUnused (manager); }
        // The message thread, after the current patch changed.
        virtual void patchChanged (QVJuce_UniversalPatchManager& manager) { juce::ignoreUnused (manager); }
        // The saving thread, after savePatch wrote the current patch's file.
        virtual void currentPatchSaved (QVJuce_UniversalPatchManager& manager) { juce::ignoreUnused (manager); }
        // The loading thread, once a load has applied its parameters and set the current patch:
        // what must end with the load itself (the processor lets the audio thread apply the queued
        // parameter changes again) cannot wait for patchChanged's trip to the message thread.
        virtual void patchLoadFinished (QVJuce_UniversalPatchManager& manager) { juce::ignoreUnused (manager); }
        // The loading thread, when a patch file chosen to be loaded (a record selected in the
        // library, a quick slot) was refused: the message says which file and why; the current patch
        // and the sound are as they were.
        virtual void patchFileRefused (QVJuce_UniversalPatchManager& manager, const juce::String& message)
        {
            juce::ignoreUnused (manager, message);
        }
    };

    using AcceptFunction = QVJuce_UPB_MDL_Manager::AcceptFunction;

    // Reads the browser trees from the global data file, then loads the library file or, when it
    // is missing or unreadable, scans the folders and writes it. Constructing thread.
    QVJuce_UniversalPatchManager (juce::AudioProcessorValueTreeState& parameterState,
                                  juce::Array<juce::File> directoryList, juce::Array<juce::File> defaultDirectoryList,
                                  juce::File globalDataFile, juce::File metadataLibraryFile);
    // The same with the global data file's content already read (its "props" tree, or an invalid
    // tree when there was none): an instance reads that file once when it starts.
    QVJuce_UniversalPatchManager (juce::AudioProcessorValueTreeState& parameterState,
                                  juce::Array<juce::File> directoryList, juce::Array<juce::File> defaultDirectoryList,
                                  juce::File globalDataFile, juce::File metadataLibraryFile,
                                  juce::ValueTree globalDataContent);
    ~QVJuce_UniversalPatchManager() override;

    // --- overridable operations, in the order a product overrides them ----------------------------
    // Delivers patchChanged (message thread).
    void handleAsyncUpdate() override;
    virtual juce::StringArray getDefaultPatchNames() const;
    // Applies a patch that comes without its file (a project's, a converted preset) and makes it
    // current, with no current patch file; on the message thread one undo step, unless the load is
    // part of a step already. A tree that is not a "patch" with "metadata" and "parameter_data", or
    // whose texts pass the patch text bounds (checkPatchTexts), loads nothing, tells no listener and
    // returns false.
    virtual bool loadPatch (const juce::ValueTree& patch);
    // Applies a copy of a patch whose file is gone (the program's own copy of a factory patch the
    // musician deleted) as loadPatch does, with that file as the current patch file: a quick save or
    // a quick slot then says the patch's file is not there, and never takes another file for it.
    bool loadPatchInPlaceOfFile (const juce::ValueTree& patch, const juce::String& goneFile);
    // Writes the current sound with the metadata as folder + "/" + name + ".xml", makes it the
    // current patch and updates the library. On failure (a refused name, a text past the patch text
    // bounds, an unwritable file) the current patch, its file, the library and any old file are as
    // they were, and the result says why. Ok only when the library file took the new record too:
    // a patch file written whose record the library file could not take (a read-only data folder,
    // a full disk) is current and listed in the library in memory, and the result fails saying
    // what was written and what was not. `fileWritten`, when given, tells whether the patch file was.
    virtual juce::Result savePatch (const juce::ValueTree& metadata, const juce::String& folder,
                                    bool* fileWritten = nullptr);
    // The same with a sound captured earlier (captureParameterData under lockLoadsAndCaptures): a
    // save-as writes the sound Save was pressed on, not the one playing when its dialogue closed.
    juce::Result savePatchWithSound (const juce::ValueTree& metadata, const juce::ValueTree& parameterData,
                                     const juce::String& folder, bool* fileWritten = nullptr);
    // Rewrites the record's patch file with the record's metadata to folder + "/" + name + ".xml".
    virtual juce::Result writePatchWithMetadata (const juce::ValueTree& record, const juce::String& folder);
    // The parameter data of the current sound; this class stores normalised values.
    virtual juce::ValueTree captureParameterData();
    // Converts the library's legacy files into patches; this class has none to convert.
    virtual juce::Result importPresetFiles (BackgroundTask* task, const juce::String& targetFolder);
    virtual void applyFileWildcard();
    // Sets the host parameters from the data; this class reads normalised values. During an undo or
    // redo on the message thread (but the one of a patch choice) it changes nothing: the history
    // brings the values back itself.
    virtual void applyPatchParameters (const juce::ValueTree& parameterData);
    // Reads and loads a patch file; false, changing nothing, when it is not a readable patch (the
    // listeners hear why through patchFileRefused).
    virtual bool loadPatchFile (const juce::String& path);
    // Whether the parameter is one a patch load sets, and so part of what isSoundAsItsFile compares;
    // this class takes every parameter from a patch.
    virtual bool isSetByPatch (const juce::RangedAudioParameter& parameter) const;

    // --- library listener ---------------------------------------------------------------------------
    // Loads the record's file, as part of the selection's undo step when it is one, outside the
    // history when it is not; during an undo or redo nothing (the step brings its patch back).
    void patchSelected (const juce::ValueTree& record) override;
    void selectionStepBegins() override;
    void selectionStepEnds() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // --- current patch --------------------------------------------------------------------------------
    // Any thread: a load on another thread finishes first.
    juce::String getCurrentPatchName() const;
    // A new "patch" tree: a copy of the current metadata (when there is one) and the captured data.
    juce::ValueTree getCurrentPatchTree();
    // Copies the patch into the current patch (the same tree object for the manager's life) and
    // delivers patchChanged. False for a tree without the patch structure.
    bool setCurrentPatch (const juce::ValueTree& patch);
    const juce::ValueTree& getCurrentPatch() const noexcept { return currentPatch; }
    const juce::ValueTree& getCurrentMetadata() const noexcept { return currentMetadata; }
    // Held by a caller whose several steps must not interleave with a load or a capture on another
    // thread (a state restore: its patch and its module locks). Never on the audio thread.
    std::unique_lock<std::recursive_mutex> lockLoadsAndCaptures() const
    {
        return std::unique_lock<std::recursive_mutex> (loadAndCaptureLock);
    }

    // Any thread: the file the current patch was loaded from or saved to; empty at first, and again
    // after a patch that came without a file (a project restored, an older version's preset).
    juce::String getCurrentPatchFile() const;
    // Message thread. A current patch that came in without its file (a project or the standalone
    // program's last sound, restored) takes the file of the library's record of its name, as a load
    // of that record would: quick save then writes there. A record of another name changes nothing.
    void takeFileOfRecord (const juce::ValueTree& record);
    // Whether the sound plays as its file holds it: the current patch was loaded from its file or
    // saved to it (or came in holding what the file holds), and no control that a patch sets has
    // moved since, or has moved back. False while there is no current patch file.
    bool isSoundAsItsFile() const;

    bool selectPatchByName (const juce::String& name);
    // Selects the record of that name with notification, as a click in the browser's patch list does,
    // unless it is the current patch or the library has no such record (the selection then stays).
    void selectPatchIfNotCurrent (const juce::String& name);
    // Scans the folder list into the library; on a worker the result reaches the library through
    // the message thread.
    void rescanDirectories (BackgroundTask* task);

    // --- library, folders, browser state --------------------------------------------------------------
    QVJuce_UPB_MDL_Manager& getLibrary() noexcept { return library; }
    const juce::Array<juce::File>& getDirectoryList() const noexcept { return directoryList; }
    // Message thread: the browser's folder menu edits the list through here, so the library's
    // trash rules and the copy written to the global data file follow.
    void setDirectoryList (const juce::Array<juce::File>& folders);
    const juce::Array<juce::File>& getDefaultDirectoryList() const noexcept { return defaultDirectoryList; }
    juce::Array<juce::File>& getScanFileList() noexcept { return scanFileList; }
    void setAcceptFunction (AcceptFunction function) { acceptFunction = std::move (function); }
    const AcceptFunction& getAcceptFunction() const noexcept { return acceptFunction; }

    juce::ValueTree& getProgramChangeSlots() noexcept { return programChangeSlots; }
    juce::ValueTree& getAndOrStates() noexcept { return andOrStates; }
    juce::ValueTree& getQuickSaveConfirmationState() noexcept { return quickSaveConfirmation; }
    juce::ValueTree& getProgramChangeOverwriteState() noexcept { return overwriteConfirmation; }
    juce::ValueTree& getPatchSortState() noexcept { return patchSort; }
    juce::ValueTree& getLegacyQuestionState() noexcept { return legacyQuestion; }
    QVJuce_UPB_ProgChangeReciever& getProgramChangeReceiver() noexcept { return programChangeReceiver; }

    // The browser's view state ("GUIProperties"): empty until the first browser makes it; kept,
    // never saved, so a later editor's browser finds its columns and filters again.
    std::shared_ptr<juce::ValueTree> getBrowserViewState() const { return browserViewState; }
    void setBrowserViewState (std::shared_ptr<juce::ValueTree> state) { browserViewState = std::move (state); }

    // True the first time it is asked: a browser is the first shown of this instance, and so the
    // one to say what its start could not write. Message thread.
    bool takeStartWarning() noexcept { return !std::exchange (startWarningTaken, true); }
    // What the instance's start did that the musician must hear of, each a paragraph (the
    // constructing thread adds them, before anything shares the manager): the patches its rescan no
    // longer lists though their files are there, and why; factory patches or the note of their
    // extraction it could not write. Each is kept in the data folder (StartNotes) until a browser
    // has shown it, in this run or a later one; one the data folder could not take is kept here for
    // this instance's first browser shown.
    void addStartNote (const juce::String& note);
    const juce::StringArray& getStartNotes() const noexcept { return startNotes; }
    const juce::StringArray& getStartNotesNotKept() const noexcept { return startNotesNotKept; }
    juce::File getStartNotesFile() const;

    juce::MidiKeyboardState& getAuditionKeyboard() noexcept { return auditionKeyboard; }
    int getAuditionNote() const noexcept { return auditionNote; }
    void setAuditionNote (int note) noexcept { auditionNote = note; }

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameterState; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }
    const juce::File& getGlobalDataFile() const noexcept { return globalDataFile; }

    // Message thread: "UPB_Props" from the live trees and the folder list.
    juce::ValueTree createBrowserStateTree() const;
    juce::ValueTree createDirectoryListTree() const;
    // Any thread: "UPB_Props" from the copies published at the latest change, for the global data
    // file's writer on a host thread.
    juce::ValueTree createBrowserStateForSaving() const;

    // Each fills its tree from the global data file (as read at construction), or gives it the
    // defaults.
    void initAndOrStates();
    void initQuickSaveConfirmationState();
    void initProgChangeOverwriteState();
    void initPatchSortState();
    void initLegacyQuestionState();
    // The slots' files as this home names them.
    void initProgChangeSlots (const PresetsRootMove& rootMove);

protected:
    // Calls every listener's patchChanged now when on the message thread, else through the
    // asynchronous update.
    void deliverPatchChanged();
    void setCurrentPatchFile (const juce::String& path);
    // What applyPatchParameters asks first: an undo or redo runs on the message thread that is not
    // bringing back a patch choice.
    bool isApplyHeldBackByUndo() const;

private:
    // The values of the parameters a patch sets, as the last load left them, and the file that
    // holds them (empty when none is known to: a patch that came without its file).
    struct SoundAtLoad
    {
        std::vector<float> values;
        juce::String file;
    };
    // A patch as a choice step holds it: the current patch with the parameter data captured, its
    // file, and the sound its load left.
    struct HeldPatch
    {
        juce::ValueTree patch;
        juce::String file;
        SoundAtLoad soundAtLoad;
    };
    class ChoiceStep;
    // Begun and ended around everything one choice does, however deeply the calls nest.
    struct ChoiceScope;

    // A patch checked as loadPatch checks it, loaded with the file it came from (empty: none) as the
    // current patch file, in one choice step.
    bool loadWithFile (const juce::ValueTree& patch, const juce::String& file);
    // The load itself: listeners, parameters, the current patch, the sound the load left. Under the
    // load lock. `fileOfSound`: the file that holds the patch as it is loaded, if one does.
    // `heldSound`, when given, is what the load leaves as the sound at load instead (a choice
    // brought back by undo or redo).
    void applyAsCurrent (const juce::ValueTree& patch, const juce::String& fileOfSound,
                         const SoundAtLoad* heldSound = nullptr);
    // The values of the parameters a patch sets, in the order of the processor's parameters.
    std::vector<float> readSoundValues() const;
    // Whether two patches' parameter data give every parameter a patch sets the same value.
    bool holdSameSound (const juce::ValueTree& data, const juce::ValueTree& otherData) const;
    // Message thread, with the undo manager free: the history is this thread's to write.
    bool ownsUndoHistoryHere() const;
    HeldPatch holdCurrentPatch();
    void beginChoice();
    void endChoice();
    // Undo and redo of a choice step: the held patch applied and made current, its file current.
    void bringBack (const HeldPatch& held);

    bool initStateTree (juce::ValueTree& tree, const juce::Identifier& type);
    // What a save that wrote the patch file answers: ok when the library listed it and its file took
    // the record, otherwise what was written and what was not.
    juce::Result describeLibraryUpdate (bool listed, const juce::File& patchFile) const;

    // The global data file's content while the constructor sets the state trees up from it.
    std::optional<juce::ValueTree> globalDataAtStart;
    juce::ValueTree programChangeSlots;
    juce::ValueTree andOrStates;
    juce::ValueTree quickSaveConfirmation;
    juce::ValueTree overwriteConfirmation;
    juce::ValueTree patchSort;
    juce::ValueTree legacyQuestion;
    juce::UndoManager* undoManager;
    QVJuce_UPB_MDL_Manager library;
    std::shared_ptr<juce::ValueTree> browserViewState;
    bool startWarningTaken = false;
    juce::StringArray startNotes, startNotesNotKept;
    juce::File globalDataFile;
    juce::MidiKeyboardState auditionKeyboard;
    int auditionNote = 60;
    QVJuce_UPB_ProgChangeReciever programChangeReceiver;
    // Called on the loading thread and on the message thread, and changed by editors coming and
    // going: every call runs under the load lock, and the list has a lock of its own for adding and
    // removing while a call runs on another thread.
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
    juce::AudioProcessorValueTreeState& parameterState;
    juce::Array<juce::File> directoryList;
    juce::Array<juce::File> defaultDirectoryList;
    juce::Array<juce::File> scanFileList;
    juce::ValueTree currentPatch;
    juce::ValueTree currentMetadata;
    std::shared_ptr<const juce::String> currentPatchFile = std::make_shared<const juce::String>();
    // Under the load lock.
    SoundAtLoad soundAtLoad;
    AcceptFunction acceptFunction;

    // The choice being recorded (message thread only): how deep the calls are, the patch before it
    // (none for a load outside the history), whether the load under way is outside the history
    // (a selection that is no step), and whether a step is bringing its patch back.
    int choiceDepth = 0;
    std::optional<HeldPatch> patchBeforeChoice;
    bool loadingOutsideHistory = false;
    bool bringingBackChoice = false;

    // A host's state thread may save or restore while the message thread loads a patch: a capture
    // must never see half of one patch and half of another, and two loads must not mix. Taken by
    // loads, captures and saves only, never by the audio thread; a load's listeners may call back in.
    mutable std::recursive_mutex loadAndCaptureLock;

    // What the global data file's writer reads from other threads.
    std::shared_ptr<const juce::Array<juce::File>> publishedDirectoryList;
    PublishedTreeCopy publishedProgramChangeSlots{programChangeSlots};
    PublishedTreeCopy publishedAndOrStates{andOrStates};
    PublishedTreeCopy publishedQuickSaveConfirmation{quickSaveConfirmation};
    PublishedTreeCopy publishedOverwriteConfirmation{overwriteConfirmation};
    PublishedTreeCopy publishedPatchSort{patchSort};
    PublishedTreeCopy publishedLegacyQuestion{legacyQuestion};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UniversalPatchManager)
};
