// The patch browser's hooks: what each child's callbacks do, through the shell, so no child calls
// another.
#include "browser/VORDA_PatchBrowser.h"

#include "browser/FolderChooser.h"

namespace
{
// An empty or relative path gives a null File. Passing a relative string to the juce::File
// constructor would assert in a debug build and resolve it against the working directory.
juce::File browserFolderOf (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

// Each hook captures this and reads the browser's members when it is called, not when it is built,
// so the saving code sees the form tree and folder as they are at that moment. The hooks must not
// be called after the browser is gone.
PatchSaveFlows::Hooks QVJuce_UniversalPatchBrowser::makeSaveFlowHooks()
{
    PatchSaveFlows::Hooks hooks;
    hooks.formTree = [this] { return saveForm.formTree; };
    hooks.saveLocation = [this] { return browserFolderOf (saveForm.lastDirectorySaved); };
    // The path is held by the save form and shown by the directory menu, so both are set together;
    // setting one alone would leave them disagreeing.
    hooks.setSaveLocation = [this] (const juce::File& folder)
    {
        saveForm.lastDirectorySaved = folder.getFullPathName();
        directoryMenu.setSaveLocationText (folder.getFullPathName());
    };
    hooks.isFolderScanned = [this] (const juce::File& folder)
    { return DirectoryListEditor::isDirectoryAlreadyCovered (folder, patchManager.getDirectoryList()); };
    // Only a full list becomes a failure, carrying the warning as its message; every other Change
    // counts as success. The list box is refreshed in either case.
    hooks.addScannedFolder = [this] (const juce::File& folder)
    {
        const auto change = directoryMenu.directories.addBrowserDirectory (folder);
        directoryMenu.listBox.triggerAsyncUpdate();
        return change == DirectoryListEditor::Change::full ? juce::Result::fail (DirectoryListEditor::fullListWarning)
                                                           : juce::Result::ok();
    };
    hooks.startRescan = [this] { startRescan(); };
    hooks.showLibraryView = [this] { showLibraryView(); };
    hooks.rebuildLists = [this] (const juce::ValueTree& copy) { rebuildLists (copy); };
    // The callback is tested at each call, so the browser's owner may assign it after these hooks
    // are made, or leave it empty.
    hooks.onPatchSaved = [this]
    {
        if (onPatchSaved)
            onPatchSaved();
    };
    hooks.reportNotSaved = [this] (const juce::String& reason)
    {
        if (onNotSaved)
            onNotSaved (reason);
    };
    hooks.dialogueOwner = this;
    return hooks;
}

void QVJuce_UniversalPatchBrowser::installLibraryHooks()
{
    // The notes in full while the pointer rests on them, when they do not fit; the tags stay.
    infoPanel.notesLabel.onMouseEnter = [this] { showNotesOverlayIfLong (true); };
    infoPanel.notesLabel.onMouseExit = [this] { showNotesOverlayIfLong (false); };

    auto& rescan = library.rescan;
    rescan.onLibraryRebuilt = [this] { libraryRebuilt(); };
    rescan.getSaveLocation = [this] { return saveForm.lastDirectorySaved; };
    // As an alert would, the report shows the browser.
    rescan.presentReport = [this] (const ScanReportEntry& entry, std::function<void (int)> onAnswer)
    {
        setVisible (true);
        scanReport.present (entry, std::move (onAnswer));
    };
    rescan.chooseFolder = [this] (const juce::String& title, std::function<void (const juce::File&)> chosen)
    {
        // The old chooser is destroyed before its successor is created. With the assignment alone,
        // both would exist while createFolderChooser runs.
        backupChooser.reset();
        backupChooser =
            createFolderChooser (chooserRelay, *this, title,
                                 juce::File::getSpecialLocation (juce::File::userDesktopDirectory), std::move (chosen));
    };

    library.onFavouriteChanged = [this] (bool favourite, juce::ValueTree& row) { updateFavourite (favourite, row); };
    library.onAlphaChanged = [this] (int rank, juce::ValueTree& row) { updateAlpha (rank, row); };
    // Both this callback and renameCollection take the new name first, then the old one.
    library.collectionList.onRename = [this] (const juce::Identifier& newName, const juce::Identifier& oldName)
    { renameCollection (newName.toString(), oldName.toString()); };
    library.collectionList.onExport = [this] (const juce::String& collection)
    {
        // exportCollection receives no name, so the collection has to be selected in the panel
        // before the call.
        directoryMenu.collectionPanel.selectedCollection = collection;
        directoryMenu.collectionPanel.exportCollection (true);
    };
    library.refreshButton.onClick = [this] { startRescan(); };
    library.directoryButton.onClick = [this] { showDirectoryView(); };

    // The first click loaded the patch; the browser closes on it once the double-click is over.
    patchList.onRowDoubleClicked = [this]
    {
        // The message runs later, when the browser and its button may already be deleted; the
        // SafePointer is then null and nothing happens. A captured this would dangle.
        juce::Component::SafePointer<juce::TextButton> close (&bottomBar.closeButton);
        juce::MessageManager::callAsync (
            [close]
            {
                if (close != nullptr)
                    close->triggerClick();
            });
    };
}

void QVJuce_UniversalPatchBrowser::installSaveFormHooks()
{
    saveForm.refreshButton.onClick = [this] { startRescan(); };
    saveForm.folderButton.onClick = [this] { showDirectoryView(); };
    // A folder chosen through the form reaches the directory menu's text here, including one asked
    // for by the menu's own onChooseSaveLocation.
    saveForm.onSaveDirectoryChosen = [this] (const juce::String& path) { directoryMenu.setSaveLocationText (path); };
}

void QVJuce_UniversalPatchBrowser::installDirectoryMenuHooks()
{
    directoryMenu.onClose = [this] { closeDirectoryView(); };
    directoryMenu.onChooseSaveLocation = [this] { saveForm.chooseSaveDirectory(); };
    // The form's hook reports only later choices, so the present folder is shown once here.
    directoryMenu.setSaveLocationText (saveForm.lastDirectorySaved);
    auto& collections = directoryMenu.collectionPanel;
    // The summary names the patches the import could not write, too.
    collections.onImportFinished = [this] (const CollectionImport& outcome) { saveFlows.showImportSummary (outcome); };
    // The rescan starts when the summary is closed, not when the import finishes.
    collections.onSummaryClosed = [this] { startRescan(); };
}

void QVJuce_UniversalPatchBrowser::installBottomBarActions()
{
    bottomBar.prevButton.onClick = [this] { patchList.selectPreviousRow (false); };
    bottomBar.nextButton.onClick = [this] { patchList.selectNextRow (false); };
    bottomBar.randomButton.onClick = [this] { patchList.selectRandomPatch(); };
    // A button's onClick reports a completed click, whereas a mouse listener hears the press and
    // the release separately. The button does not own the listener.
    bottomBar.auditionButton.addMouseListener (&auditionPress, false);
    // Showing the stored note sends no notification, so filling in the slider does not write the
    // value back to the patch manager.
    bottomBar.noteSlider.setValue (patchManager.getAuditionNote(), juce::dontSendNotification);
    bottomBar.noteSlider.onValueChange = [this]
    { patchManager.setAuditionNote (static_cast<int> (bottomBar.noteSlider.getValue())); };
    // A click does not flip the button by itself; its lit state starts from the library's column
    // state, and the click only calls toggleProgramChangeColumn.
    bottomBar.programChangeButton.setClickingTogglesState (false);
    bottomBar.programChangeButton.setToggleState (library.isShowingProgChange(), juce::dontSendNotification);
    bottomBar.programChangeButton.onClick = [this] { toggleProgramChangeColumn(); };
    // Closing hides the browser and keeps its state. A double-click on a patch row ends here too,
    // through triggerClick.
    bottomBar.closeButton.onClick = [this] { setVisible (false); };
    bottomBar.saveButton.onClick = [this]
    {
        // The flag is read at each click, so one button serves both kinds of save.
        if (bottomBar.saveButton.quickSaveArmed)
            quickSave();
        else
            saveAs();
    };
    bottomBar.clearBoxesButton.onClick = [this] { saveForm.clearTextFields(); };
}

// The text is measured as one line and rounded up: 180.2 pixels count as 181, so a label 181 wide
// needs no overlay and one 180 wide does.
void QVJuce_UniversalPatchBrowser::showNotesOverlayIfLong (bool show)
{
    auto& notes = infoPanel.notesLabel;
    const auto width = std::ceil (notes.getFont().getStringWidthFloat (notes.getText()));
    if (width <= static_cast<float> (notes.getWidth()))
        return;
    infoPanel.notesOverlay.setVisible (show);
    // The overlay is raised without taking the keyboard focus, so hovering does not interrupt
    // typing.
    if (show)
        infoPanel.notesOverlay.toFront (false);
}
