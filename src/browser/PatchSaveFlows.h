// How the patch browser saves: quick save over the current patch's own file, save-as through a file
// dialogue, and the one save both end in, which writes the patch through the patch manager and
// rebuilds the lists; also the alert that reports a collection import. The browser owns one and
// reaches its save form, directory menu and library only through the hooks it fills in, so the flows
// can be driven without a browser on screen. Message thread only.
#pragma once

#include "browser/CollectionFiles.h"
#include "patches/QVJuce_UniversalPatchManager.h"
#include "widgets/PresetChooser.h"
#include "widgets/QVJuce_UPB_Alert.h"

#include <functional>
#include <memory>
#include <optional>

class PatchSaveFlows
{
public:
    // What the flows need of the browser's children; the browser fills every hook in.
    struct Hooks
    {
        // The save form's working metadata, type "IVT" (name, author, notes, tags, macro labels).
        std::function<juce::ValueTree()> formTree;
        // The save form's save folder, and a new one chosen in the save-as dialogue (the save form
        // and the directory menu's "Save Location: " text follow it).
        std::function<juce::File()> saveLocation;
        std::function<void (const juce::File&)> setSaveLocation;
        // Whether a folder is one of the scanned folders or inside one, and adding one to the list
        // (failing, with the reason to show, when the list takes no more).
        std::function<bool (const juce::File&)> isFolderScanned;
        std::function<juce::Result (const juce::File&)> addScannedFolder;
        // Starts the library's rescan behind its progress alert.
        std::function<void()> startRescan;
        std::function<void()> showLibraryView;
        // The columns rebuilt from the library, "ALL" chosen in the Collection column, then the
        // selections of the given copy of the browser state put back.
        std::function<void (const juce::ValueTree& browserStateCopy)> rebuildLists;
        // After every save, written or not.
        std::function<void()> onPatchSaved;
        // A save was asked for but nothing was written, and no alert says so (a quick save or a
        // save while another alert, a task's progress among them, covers the browser): the text
        // is for the patch strip's display.
        std::function<void (const juce::String& reason)> reportNotSaved = [] (const juce::String&) {};
        // The component the save-as dialogue is opened from: it belongs to that component's window.
        juce::Component* dialogueOwner = nullptr;
    };

    PatchSaveFlows (QVJuce_UniversalPatchManager& patchManager, AlertManager& alerts,
                    std::shared_ptr<juce::ValueTree> browserState, Hooks hooks);
    ~PatchSaveFlows();

    // The editor's dialogues; without them the operating system's own are used.
    void setChooserFactory (PresetChooserFactory* factory) noexcept { choosers = factory; }

    void quickSave();
    // Opens the save-as dialogue. What its answer writes is the patch Save was pressed on: the form
    // and the sound as they were at the press, whatever plays or fills the form while it waits.
    void saveAs();
    // Writes the patch (the form and the sound of now) into the folder and rebuilds the lists; false
    // when nothing was written. A patch written whose record the library file could not take stays
    // listed, and a warning says what was written, what was not, and how the library will list it
    // after a restart.
    bool saveToFile (const juce::File& folder);
    void showImportSummary (int imported, int invalid, int duplicates);
    // The same from the import's whole outcome: the patches it could not write are named too. The
    // patches written join the library first; when the library file could not take them the
    // summary says so (what was written, what was not, why, and how the library catches up) and
    // no rescan follows it.
    void showImportSummary (const CollectionImport& outcome);

    // The save-as dialogue closed on this file (an empty File when cancelled). A patch file of that
    // name the dialogue did not ask about is asked about before it is written over.
    void handleSaveAsResult (const juce::File& chosen);

    // The texts reportNotSaved hears.
    static inline const juce::String notSavedWhileBusy{"Not saved: the browser is busy"};
    static inline const juce::String notSavedWhileAsking{"Not saved: answer the browser's message first"};

private:
    // A patch as a save writes it: the form's metadata ("IVT") and the sound's parameter data.
    struct PatchToSave
    {
        juce::ValueTree form, sound;
    };

    // The answer to the quick-save question: 0 "OK", 1 "OK & Hide", 2 "Cancel". What OK writes is
    // what the quick save was pressed on: the patch as it was then, beside the patch file it had
    // then, whatever plays now; nothing, with a message, when that file has gone meanwhile.
    void handleQuickSaveConfirmation (int buttonIndex, const juce::File& pressedFile, const PatchToSave& pressedPatch);

    // The form given with the sound that plays now, taken while no load or capture runs.
    PatchToSave patchAsItIsNow (juce::ValueTree form);
    // The same with a copy of the form: what a dialogue or a question keeps while it waits, whatever
    // fills the form meanwhile.
    PatchToSave patchAsPressed();
    // The folder of the current patch file when a quick save may overwrite it; otherwise the
    // reason is shown and nothing is returned.
    std::optional<juce::File> checkQuickSaveTarget();
    // Save-as once the file may be written: the save, the library view, the offer of an unscanned folder.
    void finishSaveAs (const juce::File& folder, const PatchToSave& patch);
    bool saveToFile (const juce::File& folder, const PatchToSave& patch);
    bool isAnyAlertShowing() const;
    bool isProgressAlertShowing() const;
    void warn (const juce::String& message);
    // Alert answers arrive later, through the alert manager: they reach the flows only while the
    // flows still exist.
    std::function<void (int)> whileAlive (std::function<void (int)> action);

    QVJuce_UniversalPatchManager& patchManager;
    AlertManager& alerts;
    std::shared_ptr<juce::ValueTree> browserState;
    Hooks hooks;
    PresetChooserFactory* choosers = nullptr;
    std::unique_ptr<PresetChooserFactory> nativeChoosers;
    std::unique_ptr<PresetChooser> saveChooser;
    // The patch the open save-as dialogue was opened on.
    PatchToSave pressed;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (PatchSaveFlows)
};
