#include "browser/QVJuce_UPB_ImpExp_Collection.h"

#include "browser/CollectionName.h"
#include "browser/ListedTags.h"
#include "patches/MessageNames.h"
#include "patches/PatchTree.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/ReplaceQuestion.h"
#include "widgets/UPB_StyleSheet.h"

namespace
{
juce::File desktopFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

int collectionRowHeight()
{
    return juce::jmax (1, 2 * static_cast<int> (35.0f * browserFontScale));
}
} // namespace

QVJuce_UPB_ImpExp_Collection::ExportListBox::ExportListBox (juce::ValueTree& rowTree) : rows (rowTree)
{
    setModel (this);
    setRowHeight (collectionRowHeight());
    setMultipleSelectionEnabled (false);
}

int QVJuce_UPB_ImpExp_Collection::ExportListBox::getNumRows()
{
    return rows.getNumChildren();
}

void QVJuce_UPB_ImpExp_Collection::ExportListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                                    bool rowIsSelected)
{
    if (auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()))
        look->drawListRow (row, g, width, height, rows.getChild (row).getType().toString(), rowIsSelected);
}

void QVJuce_UPB_ImpExp_Collection::ExportListBox::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (onRowClicked && juce::isPositiveAndBelow (row, rows.getNumChildren()))
        onRowClicked (rows.getChild (row).getType().toString());
}

void QVJuce_UPB_ImpExp_Collection::ExportListBox::handleAsyncUpdate()
{
    setRowHeight (collectionRowHeight());
    updateContent();
    repaint();
}

//==============================================================================
QVJuce_UPB_ImpExp_Collection::QVJuce_UPB_ImpExp_Collection (QVJuce_UniversalPatchManager& managerToUse,
                                                            AlertManager& alerts, PresetChooserFactory& chooserFactory)
    : manager (managerToUse), alertManager (alerts), choosers (chooserFactory)
{
    listBox.onRowClicked = [this] (const juce::String& name) { selectedCollection = name; };
    exportButton.onClick = [this] { exportCollection (false); };
    importButton.onClick = [this] { chooseImportFile(); };
    deleteButton.onClick = [this] { confirmDelete(); };

    for (auto* child : std::initializer_list<juce::Component*>{&topHeader, &listBox, &bottomHeader, &exportButton,
                                                               &importButton, &deleteButton})
        addAndMakeVisible (child);
}

QVJuce_UPB_ImpExp_Collection::~QVJuce_UPB_ImpExp_Collection()
{
    listBox.cancelPendingUpdate();
}

void QVJuce_UPB_ImpExp_Collection::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void QVJuce_UPB_ImpExp_Collection::resized()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto place = [w, h] (juce::Component& c, float x, float y, float cw, float ch)
    {
        c.setBounds (static_cast<int> (x * w), static_cast<int> (y * h), static_cast<int> (cw * w),
                     static_cast<int> (ch * h));
    };
    place (topHeader, 0.0f, 0.0f, 1.0f, 0.1f);
    place (listBox, 0.0f, 0.1f, 1.0f, 0.8f);
    place (bottomHeader, 0.0f, 0.9f, 1.0f, 0.1f);
    // The browser look sets a button's text at 0.8 of its height: the buttons are kept low enough for
    // "Export", "Import" and "Delete" to fit their width, centred in the bottom band.
    for (auto [button, x] :
         {std::pair<juce::TextButton*, float>{&exportButton, 0.1f}, {&importButton, 0.4f}, {&deleteButton, 0.7f}})
    {
        place (*button, x, 0.915f, 0.2f, 0.07f);
        button->setBounds (button->getBounds().withSizeKeepingCentre (
            button->getWidth(), juce::jmin (button->getHeight(), button->getWidth() * 2 / 5)));
    }
}

void QVJuce_UPB_ImpExp_Collection::refreshCollectionList()
{
    collectionRows.removeAllChildren (nullptr);
    // Each collection looked up once; as many as the library's other lists show, the one the buttons
    // act on among them.
    ListedTagTally collections;
    for (const auto& record : manager.getLibrary().getLibrary())
        collections.add (record[PatchIds::collection].toString());
    for (const auto& collection : collections.choose ({selectedCollection}))
        collectionRows.appendChild (juce::ValueTree (collection), nullptr);
    // The rows may have moved: the highlight goes with the collection the buttons act on, and
    // nowhere once it has gone.
    listBox.updateContent();
    const int row = selectedCollection.isNotEmpty()
                        ? collectionRows.indexOf (collectionRows.getChildWithName (selectedCollection))
                        : -1;
    if (row >= 0)
        listBox.selectRow (row, false, true);
    else
        listBox.deselectAllRows();
    listBox.triggerAsyncUpdate();
}

void QVJuce_UPB_ImpExp_Collection::exportCollection (bool force)
{
    if (selectedCollection.isEmpty() || (!force && listBox.getNumSelectedRows() == 0))
        return;

    PresetChooserRequest request;
    request.title = "Export your collection: " + selectedCollection;
    // The collection's name is only a proposal, made a name the export takes whatever the collection
    // holds ("Pads/Strings", ".Hidden"): it is not used as a path unless the user keeps it. Shown
    // with the extension the file will have, so a name holding dots ("Pads.Strings") reads as the
    // name it is.
    proposedFileName = proposedCollectionFileName (selectedCollection, fileExtension);
    request.startFolder = desktopFolder().getChildFile (proposedFileName + fileExtension);
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::warnAboutOverwriting;
    request.owner = this;
    // What is exported is the collection Export was pressed on, whatever is chosen while the
    // dialogue waits.
    exportChooser =
        choosers.launch (request,
                         [this, collection = selectedCollection, proposed = proposedFileName] (const juce::File& chosen)
                         {
                             if (chosen != juce::File())
                                 exportTo (chosen, collection, proposed);
                         });
}

juce::Result QVJuce_UPB_ImpExp_Collection::exportTo (const juce::File& chosenPath)
{
    return exportTo (chosenPath, selectedCollection, proposedFileName);
}

juce::Result QVJuce_UPB_ImpExp_Collection::exportTo (const juce::File& chosenPath, const juce::String& collection,
                                                     const juce::String& proposed)
{
    // The base name becomes the file's name and the collection's name where it is imported.
    if (const auto name = checkCollectionFileName (collectionBaseName (chosenPath, proposed), fileExtension);
        name.failed())
    {
        alertManager.presentAlert ([] (int) {}, "WARNING", name.getErrorMessage(), "OK", {}, {}, false, false);
        return name;
    }

    // The dialogue asked about the path as chosen; the file written carries the collection extension.
    const auto target = collectionFileFor (chosenPath, fileExtension, proposed);
    writeAskingBeforeReplacing (alertManager, target, chosenPath,
                                [this, target, collection] { writeExport (target, collection); });
    return juce::Result::ok();
}

void QVJuce_UPB_ImpExp_Collection::writeExport (const juce::File& target, const juce::String& collection)
{
    if (exportTask.isThreadRunning() || importTask.isThreadRunning())
        return;

    const auto gathered = gatherCollectionExport (manager.getLibrary(), collection);
    if (const auto bounds = checkCollectionExport (gathered.files); bounds.failed())
    {
        alertManager.presentAlert ([] (int) {}, "WARNING", bounds.getErrorMessage(), "OK", {}, {}, false, false);
        return;
    }

    auto outcome = std::make_shared<CollectionExport>();
    exportTask.job = [this, gathered, target, outcome]
    { *outcome = writeCollectionFile (gathered, target, &exportTask); };
    exportTask.completion = [this, target, outcome]
    {
        if (exportTask.getWasCancelled())
            return;
        const auto message =
            outcome->written ? describeCollectionExport (*outcome) : describeFailedExport (*outcome, target);
        if (message.isNotEmpty())
            alertManager.presentAlert ([] (int) {}, "WARNING", message, "OK", {}, {}, false, false);
    };
    exportTask.launchThread();
}

void QVJuce_UPB_ImpExp_Collection::chooseImportFile()
{
    PresetChooserRequest request;
    request.title = "Import a collection";
    request.startFolder = desktopFolder();
    request.patterns = "*" + fileExtension;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    request.owner = this;
    importChooser = choosers.launch (request,
                                     [this] (const juce::File& chosen)
                                     {
                                         if (chosen != juce::File())
                                             importFrom (chosen);
                                     });
}

void QVJuce_UPB_ImpExp_Collection::importFrom (const juce::File& file)
{
    if (exportTask.isThreadRunning() || importTask.isThreadRunning())
        return;

    const auto directories = manager.getDirectoryList();
    const auto userFolder = directories.size() > 1 ? directories[1] : juce::File();
    auto outcome = std::make_shared<CollectionImport> (checkCollectionFile (file, manager.getLibrary(), userFolder));
    const auto showError = [this] (const CollectionImport& refused)
    { alertManager.presentAlert ([] (int) {}, "WARNING", describeImportError (refused), "OK", {}, {}, false, false); };
    if (outcome->errorCode >= 0)
        return showError (*outcome);

    // The worker knows the library by the names it publishes for workers alone.
    auto& library = manager.getLibrary();
    importTask.job = [this, outcome, file, userFolder, &library]
    {
        importCollectionPatches (file, library.getListingForWorkers(), userFolder, *outcome, largestImportedPatchCount,
                                 &importTask);
    };
    importTask.completion = [this, outcome, showError]
    {
        if (outcome->errorCode >= 0)
            return showError (*outcome);
        if (onImportFinished)
            onImportFinished (*outcome);
        else
            showImportSummary (*outcome);
    };
    importTask.launchThread();
}

void QVJuce_UPB_ImpExp_Collection::showImportSummary (const CollectionImport& outcome)
{
    const auto text = describeImportSummary (outcome);
    alertManager.presentAlert (
        [this] (int)
        {
            if (onSummaryClosed)
                onSummaryClosed();
        },
        text.title, text.message, "OK", {}, {}, false, false);
}

void QVJuce_UPB_ImpExp_Collection::confirmDelete()
{
    // A collection deleted already (or never chosen) has nothing left to ask about.
    const int files = collectCollectionPatchNames (manager.getLibrary(), selectedCollection).size();
    if (files == 0)
        return;

    // As the patch menu's question: the files go where the desktop keeps deleted files, and come
    // back from there.
    const auto where = files == 1 ? juce::String ("Its patch file goes to the trash; a file manager can restore it "
                                                  "from there.")
                                  : "Its " + juce::String (files) +
                                        " patch files go to the trash; a file manager can restore them from there.";

    alertManager.presentAlert (
        [this] (int answer)
        {
            if (answer == 0)
                deleteCollection();
        },
        "WARNING", "Move the collection " + MessageNames::quoted (selectedCollection) + " to the trash?\n" + where,
        "Delete", "Cancel", {}, false, false);
}

void QVJuce_UPB_ImpExp_Collection::deleteCollection()
{
    const auto result =
        manager.getLibrary().deletePatches (collectCollectionPatchNames (manager.getLibrary(), selectedCollection));
    if (result.failed())
        alertManager.presentAlert ([] (int) {}, "WARNING", result.getErrorMessage(), "OK", {}, {}, false, false);
    refreshCollectionList();
}
