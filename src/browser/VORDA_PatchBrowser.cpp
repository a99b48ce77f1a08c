#include "browser/VORDA_PatchBrowser.h"

#include "browser/BrowserIds.h"
#include "browser/RescanMarker.h"
#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/PatchTree.h"
#include "patches/StartNotes.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/RememberedKeyboardHolder.h"

namespace
{
// The audition plays on channel 1 at half velocity.
constexpr int auditionChannel = 1;
constexpr float auditionVelocity = 0.5f;
} // namespace

QVJuce_UniversalPatchBrowser::QVJuce_UniversalPatchBrowser (QVJuce_UniversalPatchManager& manager,
                                                            std::unique_ptr<UPB_StyleSheet> sheet,
                                                            bool offersProgramChange)
    : look (std::move (sheet)), patchManager (manager), metadataLibrary (manager.getLibrary()),
      folderList (manager.getDirectoryList()),
      guiProperties (manager.getBrowserViewState() != nullptr && manager.getBrowserViewState()->isValid()
                         ? manager.getBrowserViewState()
                         : createGuiProperties (manager)),
      macroSection (metadataLibrary), infoPanel (metadataLibrary),
      library (folderList, manager, guiProperties, alertManager), saveForm (guiProperties, manager, alertManager),
      bottomBar (offersProgramChange), directoryMenu (manager, *guiProperties, alertManager, chooserRelay),
      saveFlows (manager, alertManager, guiProperties, makeSaveFlowHooks())
{
    // A reopened editor's browser finds the form as it was left; a new one takes the current patch.
    const bool freshState = manager.getBrowserViewState() != guiProperties;
    manager.setBrowserViewState (guiProperties);

    setOpaque (true);
    setLookAndFeel (&look);
    setWantsKeyboardFocus (true);
    saveForm.choosers = &chooserRelay;
    saveFlows.setChooserFactory (&chooserRelay);

    addAndMakeVisible (infoPanel);
    infoPanel.setOpaque (true);
    patchManager.addListener (this);
    metadataLibrary.addListener (&recordRemovals);
    addAndMakeVisible (library);
    library.saveForm = &saveForm;
    library.directoryMenu = &directoryMenu;
    library.infoPanel = &infoPanel;
    installLibraryHooks();
    patchList.showPatch (metadataLibrary.getSelectedRecord()[PatchIds::name].toString());

    addAndMakeVisible (bottomBar);
    bottomBar.setOpaque (true);
    bool saveShown = static_cast<bool> ((*guiProperties)[BrowserIds::saveMenuVisible]);
    bool directoryShown = static_cast<bool> ((*guiProperties)[BrowserIds::addCollectionVisible]) && !saveShown;
    // A directory menu opened over the save form comes back as the save form.
    if (!directoryShown)
        guiProperties->setProperty (BrowserIds::addCollectionVisible, false, nullptr);
    if (directoryShown)
        bottomBar.showDirectoryButtons();
    else if (saveShown)
        bottomBar.showSaveButtons();
    else
        bottomBar.showLibraryButtons();
    installBottomBarActions();

    addChildComponent (saveForm);
    saveForm.setOpaque (true);
    saveForm.setVisible (saveShown);
    installSaveFormHooks();

    addChildComponent (directoryMenu);
    directoryMenu.setOpaque (true);
    installDirectoryMenuHooks();
    if (directoryShown)
        directoryMenu.showMenu();

    addAndMakeVisible (logo);
    logo.setImage (EmbeddedPictures::alertLogo(), juce::RectanglePlacement::centred);
    logo.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (border);
    addChildComponent (scanReport);

    selectCurrentPatchRecord (freshState);
    // While rows are marked for program changes no row looks chosen.
    if (library.isShowingProgChange())
        patchList.refreshSelection (true);
    if (const auto& scroll = (*guiProperties)[BrowserIds::patchListScroll]; !scroll.isVoid())
        pendingPatchListScroll = static_cast<double> (scroll);
}

QVJuce_UniversalPatchBrowser::~QVJuce_UniversalPatchBrowser()
{
    stopAudition();
    bottomBar.auditionButton.removeMouseListener (&auditionPress);
    // The Patch column's place for the next editor.
    guiProperties->setProperty (BrowserIds::patchListScroll, patchList.getVerticalPosition(), nullptr);
    // Questions still open answer nothing once the lists they would act on are going.
    alertManager.clear();
    metadataLibrary.removeListener (&recordRemovals);
    patchManager.removeListener (this);
    cancelPendingUpdate();
    setLookAndFeel (nullptr);
}

std::shared_ptr<juce::ValueTree>
QVJuce_UniversalPatchBrowser::createGuiProperties (const QVJuce_UniversalPatchManager& manager)
{
    auto state = std::make_shared<juce::ValueTree> (BrowserIds::guiProperties);
    const auto& folders = manager.getDirectoryList();
    state->setProperty (BrowserIds::addCollectionVisible, false, nullptr);
    state->setProperty (BrowserIds::saveMenuVisible, false, nullptr);
    state->setProperty (BrowserIds::searchBarText, juce::String(), nullptr);
    state->setProperty (BrowserIds::showProgChange, false, nullptr);
    state->setProperty (BrowserIds::lastDirectorySaved,
                        folders.size() >= 2 ? folders[1].getFullPathName() : juce::String(), nullptr);
    for (const auto* key : {&BrowserIds::collectionListState, &BrowserIds::categoryListState,
                            &BrowserIds::typeListState, &BrowserIds::timbreListState})
        state->setProperty (*key, juce::Array<juce::var> ({0}), nullptr);
    state->setProperty (BrowserIds::patchListState, juce::Array<juce::var> ({-1}), nullptr);
    state->appendChild (createSaveFormState(), nullptr);
    return state;
}

juce::ValueTree QVJuce_UniversalPatchBrowser::createSaveFormState()
{
    juce::ValueTree form (BrowserIds::formState);
    form.setProperty (PatchIds::name, "Untitled", nullptr);
    form.setProperty (PatchIds::author, juce::String(), nullptr);
    form.setProperty (PatchIds::collection, BrowserIds::initRow, nullptr);
    form.setProperty (PatchIds::category, juce::String(), nullptr);
    for (int i = 0; i < BrowserIds::tagSlots; ++i)
    {
        form.setProperty (BrowserIds::numberedTag (PatchIds::types, i), juce::String(), nullptr);
        form.setProperty (BrowserIds::numberedTag (PatchIds::timbres, i), juce::String(), nullptr);
    }
    return form;
}

//==============================================================================
void QVJuce_UniversalPatchBrowser::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void QVJuce_UniversalPatchBrowser::BrowserBorder::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ListBox::outlineColourId));
    for (const float fraction : {0.2f, 0.9f})
    {
        const int y = static_cast<int> (static_cast<float> (getHeight()) * fraction);
        g.fillRect (0, y - 1, getWidth(), 2);
    }
}

void QVJuce_UniversalPatchBrowser::resized()
{
    const auto W = static_cast<float> (getWidth()), H = static_cast<float> (getHeight());
    const auto place = [W, H] (juce::Component& c, float x, float y, float w, float h)
    {
        c.setBounds (static_cast<int> (x * W), static_cast<int> (y * H), static_cast<int> (w * W),
                     static_cast<int> (h * H));
    };
    place (macroSection, 0.15f, 0.0f, 0.35f, 0.2f);
    place (infoPanel, 0.5f, 0.0f, 0.5f, 0.2f);
    for (auto* view : std::initializer_list<juce::Component*>{&library, &saveForm, &directoryMenu})
        place (*view, 0.0f, 0.2f, 1.0f, 0.7f);
    place (bottomBar, 0.0f, 0.9f, 1.0f, 0.1f);
    place (logo, 0.025f, 0.05f, 0.1f, 0.1f);
    border.setBounds (getLocalBounds());
    scanReport.setBounds (getLocalBounds());
    restorePatchListScroll();
    alertManager.layoutAlerts();
}

void QVJuce_UniversalPatchBrowser::restorePatchListScroll()
{
    if (patchList.getHeight() <= 0)
        return;
    patchList.flushPendingUpdate();
    // The place the last editor left, once; afterwards the current patch stays in sight whatever
    // size the window takes.
    if (pendingPatchListScroll >= 0.0)
        patchList.setVerticalPosition (pendingPatchListScroll);
    else if (patchList.getNumSelectedRows() > 0)
        patchList.scrollToEnsureRowIsOnscreen (patchList.getSelectedRow());
    pendingPatchListScroll = -1.0;
}

void QVJuce_UniversalPatchBrowser::parentHierarchyChanged()
{
    if (getParentComponent() != nullptr)
        layOutTextFieldsAgain();
}

void QVJuce_UniversalPatchBrowser::layOutTextFieldsAgain()
{
    // A field given its text before the editor's default look (which holds the browser's faces) was
    // installed keeps the word widths of the fallback face, and the words drawn in the right face
    // stand apart. Applying the same font again changes nothing, so the text is set anew.
    const auto font = getBrowserTextFont();
    const auto layOut = [&font] (TextBar& field)
    {
        const auto text = field.getText();
        field.applyFontToAllText (font, true);
        field.clear();
        field.setText (text, false);
    };
    for (const auto& text : saveForm.getTextFields())
        layOut (text.field);
    layOut (library.patchHeader.searchBar);
}

void QVJuce_UniversalPatchBrowser::visibilityChanged()
{
    if (!isVisible())
        stopAudition();
}

//==============================================================================
bool QVJuce_UniversalPatchBrowser::isSaveMenuVisible() const
{
    return static_cast<bool> ((*guiProperties)[BrowserIds::saveMenuVisible]);
}

bool QVJuce_UniversalPatchBrowser::isAddCollectionVisible() const
{
    return static_cast<bool> ((*guiProperties)[BrowserIds::addCollectionVisible]);
}

void QVJuce_UniversalPatchBrowser::showLibraryView()
{
    saveForm.setVisible (false);
    guiProperties->setProperty (BrowserIds::saveMenuVisible, false, nullptr);
    bottomBar.showLibraryButtons();
    // Folders changed in the menu are scanned however the menu is left.
    if (directoryMenu.isVisible() && directoryMenu.hideMenu())
        startRescan();
    guiProperties->setProperty (BrowserIds::addCollectionVisible, false, nullptr);
}

void QVJuce_UniversalPatchBrowser::showSaveView()
{
    saveForm.setVisible (true);
    guiProperties->setProperty (BrowserIds::saveMenuVisible, true, nullptr);
    bottomBar.showSaveButtons();
    if (directoryMenu.isVisible() && directoryMenu.hideMenu())
        startRescan();
    guiProperties->setProperty (BrowserIds::addCollectionVisible, false, nullptr);
    saveForm.refreshLists();
    // The form opens with the keyboard in its name, selected so that typing replaces it, also once
    // the window gains the window system's focus again (the click on SAVE may bring it back); a
    // question shown over the form keeps the keyboard for itself.
    auto& name = saveForm.nameField;
    if (name.isShowing() && !name.isCurrentlyBlockedByAnotherModalComponent())
    {
        name.setHighlightedRegion ({0, name.getTotalNumChars()});
        RememberedKeyboardHolder::giveKeyboardTo (name);
    }
}

void QVJuce_UniversalPatchBrowser::showDirectoryView()
{
    // The snapshot the close compares with, the flag and the collection list. The menu lies above
    // the save form already (added after it), and the alerts above both.
    directoryMenu.showMenu();
    bottomBar.showDirectoryButtons();
}

void QVJuce_UniversalPatchBrowser::closeDirectoryView()
{
    const bool foldersChanged = directoryMenu.hideMenu();
    if (isSaveMenuVisible())
        bottomBar.showSaveButtons();
    else
        bottomBar.showLibraryButtons();
    if (foldersChanged)
        startRescan();
}

//==============================================================================
void QVJuce_UniversalPatchBrowser::quickSave()
{
    saveFlows.quickSave();
}

void QVJuce_UniversalPatchBrowser::saveAs()
{
    saveFlows.saveAs();
}

void QVJuce_UniversalPatchBrowser::saveToFile (const juce::File& folder)
{
    saveFlows.saveToFile (folder);
}

void QVJuce_UniversalPatchBrowser::showImportSummary (int imported, int invalid, int duplicates)
{
    saveFlows.showImportSummary (imported, invalid, duplicates);
}

//==============================================================================
void QVJuce_UniversalPatchBrowser::setFontScale (float scale)
{
    if (dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()) != nullptr)
        browserFontScale = juce::jlimit (0.5f, 3.0f, scale);

    repaint();
    for (auto* list : std::initializer_list<juce::AsyncUpdater*>{
             &library.collectionList, &library.categoryList, &library.typeList, &library.timbreList, &patchList,
             &programChangeList, &directoryMenu.listBox, &directoryMenu.collectionPanel.listBox, &infoPanel,
             &macroSection})
        list->triggerAsyncUpdate();
    library.lookAndFeelChanged();
    saveForm.lookAndFeelChanged();
    saveForm.refreshLists();
    for (auto* view : std::initializer_list<juce::Component*>{&library, &saveForm, &directoryMenu, &infoPanel})
        view->resized();
    setDisplayTransform (displayTransform);
}

void QVJuce_UniversalPatchBrowser::setDisplayTransform (const juce::AffineTransform& transform)
{
    displayTransform = transform;
    listTextHeight = (transform.mat10 * 50.0f + transform.mat11 * 50.0f + transform.mat12) * browserFontScale;
    programChangeList.setDisplayTransform (transform);
    saveForm.authorDropDown.menu.itemHeight = listTextHeight;
}

void QVJuce_UniversalPatchBrowser::toggleProgramChangeColumn()
{
    const bool show = !library.isShowingProgChange();
    library.setShowProgChange (show);
    // While the slots are shown a click marks rows instead of loading them: no row looks chosen.
    if (show)
        patchList.refreshSelection (true);
    else
        patchList.showPatch ({});
    bottomBar.programChangeButton.setToggleState (show, juce::dontSendNotification);
    guiProperties->setProperty (BrowserIds::showProgChange, show, nullptr);
}

juce::ValueTree QVJuce_UniversalPatchBrowser::findCurrentPatchRecord() const
{
    const auto record = metadataLibrary.findRecord (patchManager.getCurrentPatchName());
    const auto file = patchManager.getCurrentPatchFile();
    if (file.isNotEmpty() && record[PatchIds::path].toString() != file)
        return {};
    return record;
}

void QVJuce_UniversalPatchBrowser::RecordRemovals::patchSelected (const juce::ValueTree& record)
{
    if (static_cast<bool> (record[PatchIds::selected]))
        unlistedPatchShown = false;
}

void QVJuce_UniversalPatchBrowser::RecordRemovals::patchRecordRemoved (const juce::ValueTree&)
{
    if (!unlistedPatchShown)
        return;
    toFollow = true;
    browser.triggerAsyncUpdate();
}

void QVJuce_UniversalPatchBrowser::selectCurrentPatchRecord (bool fillSaveForm)
{
    // The record of the patch that is current already: nothing the user could undo.
    // A name the library lacks, or lists with another file, leaves no record selected.
    const auto name = patchManager.getCurrentPatchName();
    if (name.isNotEmpty())
        metadataLibrary.selectPatch (findCurrentPatchRecord().isValid() ? name : juce::String(), false, false);
    const auto record = metadataLibrary.adoptMarkedSelection();
    if (!record.isValid())
    {
        if (name.isNotEmpty())
            showUnlistedPatch (fillSaveForm);
        return;
    }
    // As after a load of the record: its file is the current patch's, the one quick save writes.
    recordRemovals.unlistedPatchShown = false;
    patchManager.takeFileOfRecord (record);
    patchList.patchSelected (record);
    if (fillSaveForm)
        saveForm.patchSelected (record);
    macroSection.patchSelected (record);
    infoPanel.patchSelected (record);
}

void QVJuce_UniversalPatchBrowser::showUnlistedPatch (bool fillSaveForm)
{
    auto record = createLibraryRecord (patchManager.getCurrentPatch(), patchManager.getCurrentPatchFile());
    record.setProperty (PatchIds::selected, true, nullptr);
    recordRemovals.unlistedPatchShown = true;
    patchList.showUnlistedPatch();
    if (fillSaveForm)
        saveForm.patchSelected (record);
    macroSection.patchSelected (record);
    infoPanel.patchSelected (record);
}

void QVJuce_UniversalPatchBrowser::patchChanged (QVJuce_UniversalPatchManager&)
{
    // Looked at once the message loop comes round: a save's own selection of its record is done by then.
    patchChangeToFollow = true;
    triggerAsyncUpdate();
}

void QVJuce_UniversalPatchBrowser::patchFileRefused (QVJuce_UniversalPatchManager&, const juce::String& message)
{
    {
        const std::lock_guard<std::mutex> guard (refusalsLock);
        refusalsToSay.add (message);
    }
    triggerAsyncUpdate();
}

void QVJuce_UniversalPatchBrowser::handleAsyncUpdate()
{
    juce::StringArray refusals;
    {
        const std::lock_guard<std::mutex> guard (refusalsLock);
        refusals.swapWith (refusalsToSay);
    }
    for (const auto& refusal : refusals)
        alertManager.presentAlert ([] (int) {}, "WARNING", refusal + "\nThe sound stays as it was.", "OK", {}, {},
                                   false, false);

    // A patch loaded around the library (a host restoring its project while the editor is open)
    // leaves another record selected: the current patch's record takes its place, as after a click.
    const auto name = patchManager.getCurrentPatchName();
    const auto record = findCurrentPatchRecord();
    const bool changed = std::exchange (patchChangeToFollow, false);
    const bool recordRemoved = std::exchange (recordRemovals.toFollow, false);
    if (name.isEmpty() || static_cast<bool> (record[PatchIds::selected]))
        return;
    // A patch the library does not list: described once as it comes in, and again after a deletion
    // emptied the views, not at a refusal since, which would take what was typed into the form meanwhile.
    if (!record.isValid())
    {
        if (changed || recordRemoved)
            selectCurrentPatchRecord (true);
        return;
    }
    selectCurrentPatchRecord (true);
}

//==============================================================================
PatchMarkCopies QVJuce_UniversalPatchBrowser::markCopies() const
{
    PatchMarkCopies copies;
    copies.formTree = saveForm.formTree;
    return copies;
}

void QVJuce_UniversalPatchBrowser::updateFavourite (bool favourite, juce::ValueTree& row)
{
    if (showingMarkOnDisk)
        return;
    if (const auto written = PatchMarks::updateFavourite (favourite, row, patchManager, markCopies()); written.failed())
        markNotWritten (row, PatchIds::favourite, written);
    else
        sayIfLibraryFileMissedMark (row, PatchIds::favourite);
    patchList.triggerAsyncUpdate();
}

void QVJuce_UniversalPatchBrowser::updateAlpha (int rank, juce::ValueTree& row)
{
    if (showingMarkOnDisk)
        return;
    if (const auto written = PatchMarks::updateAlpha (rank, row, patchManager, markCopies()); written.failed())
        markNotWritten (row, BrowserIds::alpha, written);
    else
        sayIfLibraryFileMissedMark (row, BrowserIds::alpha);
    patchList.triggerAsyncUpdate();
}

void QVJuce_UniversalPatchBrowser::sayIfLibraryFileMissedMark (const juce::ValueTree& row, const juce::Identifier& mark)
{
    if (!metadataLibrary.isLibraryFileBehind())
        return;

    // The patch file holds the mark and the library in memory shows it; the library file does not.
    const juce::File file (row[BrowserIds::path].toString());
    const juce::String markName (mark == PatchIds::favourite ? "favourite" : "alpha");
    alertManager.presentAlert ([] (int) {}, "WARNING",
                               RescanMarker::describeLibraryFileBehind (metadataLibrary,
                                                                        "The " + markName + " mark was written to " +
                                                                            MessageNames::quotedPath (file),
                                                                        {file}, "the mark"),
                               "OK", {}, {}, false, false);
}

void QVJuce_UniversalPatchBrowser::markNotWritten (juce::ValueTree& row, const juce::Identifier& mark,
                                                   const juce::Result& failure)
{
    // The row goes back to what the file says; hearing that must not start another write.
    {
        const juce::ScopedValueSetter<bool> quiet (showingMarkOnDisk, true);
        PatchMarks::showMarkOnDisk (row, mark, metadataLibrary);
    }
    alertManager.presentAlert ([] (int) {}, "WARNING",
                               juce::String (mark == PatchIds::favourite ? "The favourite" : "The alpha") +
                                   " mark could not be saved:\n" + failure.getErrorMessage(),
                               "OK", {}, {}, false, false);
}

void QVJuce_UniversalPatchBrowser::renameCollection (const juce::String& newName, const juce::String& oldName)
{
    renameTask.savedGuiProperties = guiProperties->createCopy();
    const auto started =
        startCollectionRename (renameTask, metadataLibrary, oldName, newName,
                               [this] (const CollectionRenamePlan& plan) { finishCollectionRename (plan); });
    if (started.failed())
        alertManager.presentAlert ([] (int) {}, "WARNING", started.getErrorMessage(), "OK", {}, {}, false, false);
}

void QVJuce_UniversalPatchBrowser::finishCollectionRename (const CollectionRenamePlan& plan)
{
    auto kept = renameTask.savedGuiProperties.isValid() ? renameTask.savedGuiProperties : guiProperties->createCopy();
    library.resetColumns();
    library.collectionList.selectRowAndMark (0, true);
    saveForm.refreshTagLists();

    // The renamed collection stays chosen under its new name.
    auto& rows = library.collectionList.getRowTree();
    if (const int row = rows.indexOf (rows.getChildWithName (plan.newName)); row >= 0)
    {
        kept.setProperty (BrowserIds::collectionListState, juce::Array<juce::var> ({row}), nullptr);
        kept.setProperty (BrowserIds::collectionListTexts, juce::Array<juce::var> ({plan.newName}), nullptr);
    }
    library.restoreListStates (kept);
    patchList.showPatch ({});
    directoryMenu.collectionPanel.refreshCollectionList();

    // Files left in the old collection, a rename stopped part-way and a library file that could
    // not take the new name are said.
    auto report = describeCollectionRename (plan);
    if (metadataLibrary.isLibraryFileBehind())
    {
        juce::Array<juce::File> rewritten;
        for (int i = 0; i < plan.rewritten.size(); ++i)
            if (plan.rewritten[i])
                rewritten.add (plan.files[i]);
        if (!rewritten.isEmpty())
            report << (report.isEmpty() ? "" : "\n")
                   << RescanMarker::describeLibraryFileBehind (
                          metadataLibrary,
                          juce::String (rewritten.size()) +
                              (rewritten.size() == 1 ? " patch file was" : " patch files were") + " moved to " +
                              MessageNames::quoted (plan.newName),
                          rewritten, "the new collection name");
    }
    if (report.isNotEmpty())
        alertManager.presentAlert ([] (int) {}, "WARNING", report, "OK", {}, {}, false, false);
}

//==============================================================================
void QVJuce_UniversalPatchBrowser::startAudition()
{
    stopAudition();
    auditionNoteSounding = juce::jlimit (0, 127, patchManager.getAuditionNote());
    patchManager.getAuditionKeyboard().noteOn (auditionChannel, auditionNoteSounding, auditionVelocity);
}

void QVJuce_UniversalPatchBrowser::stopAudition()
{
    if (auditionNoteSounding < 0)
        return;
    // The note that sounds, even when the slider moved meanwhile.
    patchManager.getAuditionKeyboard().noteOff (auditionChannel, auditionNoteSounding, auditionVelocity);
    auditionNoteSounding = -1;
}

void QVJuce_UniversalPatchBrowser::startRescan()
{
    library.rescan.startRescan();
}

void QVJuce_UniversalPatchBrowser::libraryRebuilt()
{
    library.reloadColumns (true);
    saveForm.refreshTagLists();
    directoryMenu.collectionPanel.refreshCollectionList();
    patchList.showPatch ({});
}

void QVJuce_UniversalPatchBrowser::rebuildLists (const juce::ValueTree& browserStateCopy)
{
    library.resetColumns();
    library.collectionList.selectRowAndMark (0, true);
    library.restoreListStates (browserStateCopy);
    saveForm.refreshTagLists();
    directoryMenu.collectionPanel.refreshCollectionList();
    patchList.showPatch ({});
}

//==============================================================================
VORDA_PatchBrowser::VORDA_PatchBrowser (QVJuce_UniversalPatchManager& manager, std::unique_ptr<UPB_StyleSheet> sheet,
                                        bool offersProgramChange)
    : QVJuce_UniversalPatchBrowser (manager, std::move (sheet), offersProgramChange)
{
    rescanChecked = false;
}

void VORDA_PatchBrowser::resized()
{
    const auto W = static_cast<float> (getWidth()), H = static_cast<float> (getHeight());
    const auto place = [W, H] (juce::Component& c, float x, float y, float w, float h)
    {
        c.setBounds (static_cast<int> (x * W), static_cast<int> (y * H), static_cast<int> (w * W),
                     static_cast<int> (h * H));
    };
    place (logo, 0.025f, 0.05f, 0.1f, 0.1f);
    for (auto* view : std::initializer_list<juce::Component*>{&library, &saveForm, &directoryMenu})
        place (*view, 0.0f, 0.2f, 1.0f, 0.7f);
    place (bottomBar, 0.0f, 0.9f, 1.0f, 0.1f);
    border.setBounds (getLocalBounds());
    scanReport.setBounds (getLocalBounds());

    // The info panel fills the header right of the logo.
    const int x = logo.getRight(), y = logo.getY();
    infoPanel.setBounds (x, y, std::max (0, getWidth() - x), std::max (0, library.getY() - y));

    restorePatchListScroll();
    alertManager.layoutAlerts();
}

void VORDA_PatchBrowser::visibilityChanged()
{
    QVJuce_UniversalPatchBrowser::visibilityChanged();
    if (!isVisible() || rescanChecked)
        return;

    rescanChecked = true;
    // Nothing before the first browser shown writes the library but the instance's start.
    const bool firstBrowserShown = patchManager.takeStartWarning();
    // What starts did that the musician must hear of (patches a rescan lists no more, the factory
    // bank a start could not write whole or note): every note the data folder keeps, of this start
    // or an earlier one of any instance, until the musician has taken them in with OK; and this
    // start's notes the data folder could not take, said by the instance's first browser shown.
    juce::StringArray said;
    const auto notesFile = patchManager.getStartNotesFile();
    const auto keptNotes = StartNotes::read (notesFile);
    if (!keptNotes.notes.empty() || keptNotes.dropped > 0)
        said.add (StartNotes::describe (keptNotes));
    if (firstBrowserShown)
        said.addArray (patchManager.getStartNotesNotKept());
    juce::StringArray shownNoteIds;
    for (const auto& note : keptNotes.notes)
        shownNoteIds.add (note.id);
    // The marker stays until the rescan's library is saved (the rescan's completion takes it away),
    // so a rescan that never finishes (the process killed, the editor closed) is asked for again.
    // Nobody asked for it now: it keeps the patches outside the listed folders.
    const bool rescanOwed = RescanMarker::isRequested();
    // What the start wrote (the factory patches, a scan's library) the library file could not take
    // is said by the first browser shown; a rescan says it of its own write.
    if (!rescanOwed && firstBrowserShown && metadataLibrary.isLibraryFileBehind())
        said.insert (0, "When the program started, " + metadataLibrary.describeLibraryFileNotWritten() +
                            ". The browser lists what the patch folders hold until the program closes; the library "
                            "file does not.\n" +
                            RescanMarker::describeCatchUp (metadataLibrary, {}, "the patches"));
    if (!said.isEmpty())
        alertManager.presentAlert (
            [notesFile, shownNoteIds, dropped = keptNotes.dropped] (int answer)
            {
                if (answer == 0)
                    StartNotes::remove (notesFile, shownNoteIds, dropped);
            },
            "WARNING", said.joinIntoString ("\n\n"), "OK", {}, {}, false, false);
    if (rescanOwed)
        library.rescan.startRescan (QVJuce_UPB_MDL_Manager::RecordsOutsideFolders::keptWhileTheirFilesAreThere);
}

juce::File VORDA_PatchBrowser::getRescanMarkerFile()
{
    return getScanMarkerFile();
}
