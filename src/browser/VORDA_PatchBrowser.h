// The patch browser over the upper part of the editor: a header with the logo and the info panel,
// three views in one rectangle (the library, the save form over it, the directory menu over both)
// and the bottom bar. The shell owns every child, gives them the shared view state "GUIProperties"
// (kept by the patch manager, so a reopened editor finds the browser as it was left) and routes
// every action between them: children never call each other. It carries the font scale and the
// editor's display transform, auditions the current sound, starts the rescan, rename and save flows,
// is the drag-and-drop container of the program-change drags and stacks its own alerts.
// QVJuce_UniversalPatchBrowser is the maker's browser; VORDA_PatchBrowser the instrument's, which
// adds the rescan marker check at its first showing. Message thread only; the jobs it starts run on
// their tasks' workers.
#pragma once

#include "browser/BrowserChooserRelay.h"
#include "browser/CollectionRename.h"
#include "browser/PatchMarks.h"
#include "browser/PatchSaveFlows.h"
#include "browser/QVJuce_UPB_AddCollectionMenu.h"
#include "browser/QVJuce_UPB_BottomBar.h"
#include "browser/QVJuce_UPB_MacroSection.h"
#include "browser/QVJuce_UPB_PatchInfo.h"
#include "browser/QVJuce_UPB_PatchLibrary.h"
#include "browser/QVJuce_UPB_Saving.h"
#include "browser/QVJuce_UPB_ScanReport.h"
#include "widgets/PatchBrowserControl.h"
#include "widgets/QVJuce_UPB_Alert.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/UPB_StyleSheet.h"

#include <memory>
#include <mutex>

class QVJuce_UniversalPatchBrowser : public juce::Component,
                                     public PatchBrowserControl,
                                     public juce::DragAndDropContainer,
                                     public QVJuce_UniversalPatchManager::Listener,
                                     private juce::AsyncUpdater
{
public:
    // offersProgramChange: false in the VST3 plug-in, whose hosts keep program changes to themselves.
    QVJuce_UniversalPatchBrowser (QVJuce_UniversalPatchManager& manager, std::unique_ptr<UPB_StyleSheet> styleSheet,
                                  bool offersProgramChange = true);
    // Ends a sounding audition note, closes open questions, then the children go in reverse order.
    ~QVJuce_UniversalPatchBrowser() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Hiding the browser ends a sounding audition note.
    void visibilityChanged() override;
    // Placed in the editor: the text fields are laid out again in the browser's faces.
    void parentHierarchyChanged() override;

    //==============================================================================
    // Views. The library is always underneath; the save form lies over it and the directory menu
    // over both. The directory menu remembers the view it was opened from.
    void showLibraryView() override;
    void showSaveView() override;
    void showDirectoryView();
    // The directory menu's close: back to the view underneath, and a rescan when the folders changed.
    void closeDirectoryView();

    // Saving (PatchSaveFlows).
    void quickSave() override;
    void saveAs();
    void saveToFile (const juce::File& folder);
    void showImportSummary (int imported, int invalid, int duplicates);

    void selectPreviousPatch() override { patchList.selectPreviousRow (false); }
    void selectNextPatch() override { patchList.selectNextRow (false); }
    juce::Component& getBrowserComponent() override { return *this; }
    juce::Component& getLibraryComponent() override { return library; }
    juce::Component& getSaveFormComponent() override { return saveForm; }

    // 1.0 to 1.5: the browser font scale when the look in effect is a browser look; the lists, the
    // info panel and the save form follow, then the display transform is applied again.
    void setFontScale (float scale);
    // The editor's scale: the lists' text heights follow it.
    void setDisplayTransform (const juce::AffineTransform& transform);
    const juce::AffineTransform& getDisplayTransform() const noexcept { return displayTransform; }
    // The y of (50, 50) under the display transform times the font scale.
    float getListTextHeight() const noexcept { return listTextHeight; }

    // The Program Change column shown or hidden ("Prog Change").
    void toggleProgramChangeColumn();
    // The library's record of the current patch becomes its selected record, without loading it, and
    // the record views show it; the save form too when asked (a reopened editor's form keeps what the
    // user typed).
    // A current patch the library has no record of (the program's own copy of a factory patch whose
    // file is gone, a project's patch), or whose name's record is another file's (a musician's patch
    // saved under the name of the factory patch that plays), is described from its own metadata, and
    // no record looks chosen: the form and the views never show, nor a save offer, another patch's.
    void selectCurrentPatchRecord (bool fillSaveForm);
    // A patch the manager loaded without the library (a restored project) is followed by its record.
    void patchChanged (QVJuce_UniversalPatchManager&) override;
    // A patch file chosen to be loaded was refused (changed or damaged since the library listed it):
    // the browser says so and shows the current patch's record again, as the sound stays as it was.
    void patchFileRefused (QVJuce_UniversalPatchManager&, const juce::String& message) override;

    // The mark callbacks of the library: the patch file and every copy of its metadata.
    void updateFavourite (bool favourite, juce::ValueTree& row);
    void updateAlpha (int rank, juce::ValueTree& row);
    // The Collection column's rename: the patch files are rewritten on the rename task's worker.
    void renameCollection (const juce::String& newName, const juce::String& oldName);
    // The rename's completion: the lists rebuilt, the renamed collection selected under its new name
    // and the other columns as they were.
    void finishCollectionRename (const CollectionRenamePlan& plan);

    // Audition: a note on the patch manager's audition keyboard from the press of "Audition" until
    // its release, wherever the pointer is meanwhile.
    void startAudition();
    void stopAudition();
    bool isAuditioning() const noexcept { return auditionNoteSounding >= 0; }

    // Starts the library's rescan behind its progress alert.
    void startRescan();
    // The editor's file and folder dialogues; without them the operating system's own are used.
    void setChooserFactory (PresetChooserFactory* factory) noexcept { chooserRelay.target = factory; }

    bool isSaveMenuVisible() const;
    bool isAddCollectionVisible() const;
    bool isProgramChangeColumnShown() const noexcept { return library.isShowingProgChange(); }
    std::shared_ptr<juce::ValueTree> getGuiProperties() const { return guiProperties; }

    // The browser's view state, made by the first browser of a patch manager and kept by it.
    static std::shared_ptr<juce::ValueTree> createGuiProperties (const QVJuce_UniversalPatchManager& manager);
    static juce::ValueTree createSaveFormState();

    //==============================================================================
private:
    juce::AffineTransform displayTransform;
    float listTextHeight = 50.0f;
    VORDA_UPB_LF look;

public:
    AlertManager alertManager{this};

protected:
    QVJuce_UniversalPatchManager& patchManager;
    QVJuce_UPB_MDL_Manager& metadataLibrary;
    const juce::Array<juce::File>& folderList;
    std::shared_ptr<juce::ValueTree> guiProperties;
    BrowserChooserRelay chooserRelay;

public:
    QVJuce_UPB_MacroSection macroSection;
    VORDA_PatchBrowser_PatchInfoDisplay infoPanel;
    VORDA_PatchLibraryComponent library;
    QVJuce_UPB_PatchList& patchList{library.patchList};
    QVJuce_UPB_ProgramChangeList& programChangeList{library.programChangeList};
    QVJuce_UPB_Saving saveForm;
    VORDA_PatchBrowser_BottomBar bottomBar;
    QVJuce_UPB_AddCollectionMenu directoryMenu;
    juce::ImageComponent logo{"qvLogo"};
    PatchSaveFlows saveFlows;
    // After every save; does nothing in the instrument.
    std::function<void()> onPatchSaved = [] {};
    // A save was asked for and nothing was written, with no alert to say so (the browser busy with a
    // job or a question): the editor shows the reason on the patch strip's display.
    std::function<void (const juce::String& reason)> onNotSaved;
    ThreadTasks::RenameCollectionTask renameTask{alertManager};
    // The rescan's report over the whole browser: every file it names, by its full path.
    QVJuce_UPB_ScanReport scanReport;

protected:
    // Two lines over the whole browser: under the header and over the bottom bar.
    class BrowserBorder : public juce::Component
    {
    public:
        BrowserBorder() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override;
    };
    BrowserBorder border;

public:
    // The audition button's presses and releases reach the shell as a mouse listener: the release
    // comes to the pressed button wherever the pointer went meanwhile.
    class AuditionPress : public juce::MouseListener
    {
    public:
        explicit AuditionPress (QVJuce_UniversalPatchBrowser& owner) : browser (owner) {}
        void mouseDown (const juce::MouseEvent&) override { browser.startAudition(); }
        void mouseUp (const juce::MouseEvent&) override { browser.stopAudition(); }

    private:
        QVJuce_UniversalPatchBrowser& browser;
    };
    AuditionPress auditionPress{*this};

private:
    int auditionNoteSounding = -1;
    bool showingMarkOnDisk = false;
    // Refused loads not said yet: they may come from the loading thread.
    std::mutex refusalsLock;
    juce::StringArray refusalsToSay;
    // A patch change not yet followed (message thread).
    bool patchChangeToFollow = false;
    // A deletion empties the header and the save form of what they showed; while they describe a
    // patch that has no record of its own, nothing else fills them again. A deletion of the playing
    // patch's own record leaves them empty (message thread).
    struct RecordRemovals : QVJuce_UPB_MDL_Manager::Listener
    {
        explicit RecordRemovals (QVJuce_UniversalPatchBrowser& owner) : browser (owner) {}
        void patchSelected (const juce::ValueTree& record) override;
        void patchRecordRemoved (const juce::ValueTree&) override;
        QVJuce_UniversalPatchBrowser& browser;
        bool unlistedPatchShown = false;
        bool toFollow = false;
    };
    RecordRemovals recordRemovals{*this};

    // The library's record of the patch that plays: the record of its name, unless the patch plays
    // from a file of its own that is not that record's. Invalid when there is none.
    juce::ValueTree findCurrentPatchRecord() const;

    // The views and, when asked, the save form describe the current patch from its own metadata.
    void showUnlistedPatch (bool fillSaveForm);

    // After a patch change or a refused load, once the message loop comes round: the refusals are
    // said and the current patch's record is followed.
    void handleAsyncUpdate() override;

    PatchSaveFlows::Hooks makeSaveFlowHooks();
    void installLibraryHooks();
    void installSaveFormHooks();
    void installDirectoryMenuHooks();
    void installBottomBarActions();
    // After a rescan or a conversion: every list rebuilt from the library, selections kept by text.
    void libraryRebuilt();
    void rebuildLists (const juce::ValueTree& browserStateCopy);
    PatchMarkCopies markCopies() const;
    // A mark that could not be written: the row shows the file's mark again and the failure is said.
    void markNotWritten (juce::ValueTree& row, const juce::Identifier& mark, const juce::Result& failure);
    // A mark written into its patch file that the library file could not take: said, with how the
    // library will show it after a restart.
    void sayIfLibraryFileMissedMark (const juce::ValueTree& row, const juce::Identifier& mark);
    void showNotesOverlayIfLong (bool show);
    void layOutTextFieldsAgain();

    std::unique_ptr<PresetChooser> backupChooser;
    // The Patch column's scroll position kept from the last editor, put back at the first layout.
    double pendingPatchListScroll = -1.0;

protected:
    void restorePatchListScroll();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UniversalPatchBrowser)
};

class VORDA_PatchBrowser : public QVJuce_UniversalPatchBrowser
{
public:
    VORDA_PatchBrowser (QVJuce_UniversalPatchManager& manager, std::unique_ptr<UPB_StyleSheet> styleSheet,
                        bool offersProgramChange = true);

    void resized() override;
    // At the first showing: a rescan marker in the data folder is removed and starts a rescan.
    void visibilityChanged() override;

    // ".scan" in the data folder: whoever creates it asks for a rescan.
    static juce::File getRescanMarkerFile();

    bool rescanChecked = false;
};
