#include "browser/QVJuce_UPB_ImpExp_Collection.h"

#include "browser/CollectionName.h"
#include "browser/ListedTags.h"
#include "patches/MessageNames.h"
#include "patches/PatchTree.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/ReplaceQuestion.h"
#include "widgets/UPB_StyleSheet.h"

#include <optional>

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

struct QVJuce_UPB_ImpExp_Collection::PressedExport
{
    juce::String collection;
    // The base name the dialogue proposes: kept whole when the musician keeps it.
    juce::String proposed;
    // Made by the export task's job; read once its completion has run.
    std::unique_ptr<CollectionSnapshot> snapshot;
    bool taken = false;
    // A file chosen before the snapshot was taken waits for it.
    std::optional<juce::File> waitingTarget;
};

void QVJuce_UPB_ImpExp_Collection::warn (const juce::String& message)
{
    alertManager.presentAlert ([] (int) {}, "WARNING", message, "OK", {}, {}, false, false);
}

bool QVJuce_UPB_ImpExp_Collection::isAnyTaskShowing() const
{
    // Every task of the browser (rescan, conversion, rename, export, import) shows a progress alert
    // on this manager while it runs.
    for (const auto& alert : alertManager.getAlerts())
        if (!alert->isDismissed() && alert->getProgressBar() != nullptr)
            return true;
    return exportTask.isThreadRunning() || importTask.isThreadRunning();
}

void QVJuce_UPB_ImpExp_Collection::exportCollection (bool force)
{
    if (selectedCollection.isEmpty() || (!force && listBox.getNumSelectedRows() == 0))
        return;
    // The browser lies under a task's progress alert while one runs: nothing presses Export then.
    if (exportTask.isThreadRunning() || importTask.isThreadRunning())
        return;

    // Only one export waits for its file at a time.
    dropExport();

    const auto gathered = gatherCollectionExport (manager.getLibrary(), selectedCollection);
    if (gathered.files.isEmpty())
        return warn (describeEmptyExport (selectedCollection, gathered.leftOut));
    if (const auto bounds = checkCollectionExport (gathered.files); bounds.failed())
        return warn (bounds.getErrorMessage());

    auto pressed = std::make_shared<PressedExport>();
    pressed->collection = selectedCollection;
    // The collection's name is only a proposal, made a name the export takes whatever the collection
    // holds ("Pads/Strings", ".Hidden"): it is not used as a path unless the user keeps it. Shown
    // with the extension the file will have, so a name holding dots ("Pads.Strings") reads as the
    // name it is.
    pressed->proposed = proposedCollectionFileName (selectedCollection, fileExtension);
    pressedExport = pressed;

    // The patches as they are now are what the dialogue's answer writes.
    exportTask.job = [this, pressed, gathered]
    { pressed->snapshot = std::make_unique<CollectionSnapshot> (gathered, &exportTask); };
    exportTask.completion = [this, pressed] { snapshotTaken (pressed); };
    exportTask.launchThread();

    PresetChooserRequest request;
    request.title = "Export your collection: " + selectedCollection;
    request.startFolder = desktopFolder().getChildFile (pressed->proposed + fileExtension);
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::warnAboutOverwriting;
    request.owner = this;
    exportChooser =
        choosers.launch (request, [this, pressed] (const juce::File& chosen) { exportChosen (pressed, chosen); });
}

void QVJuce_UPB_ImpExp_Collection::dropExport()
{
    exportChooser.reset();
    pressedExport.reset();
}

void QVJuce_UPB_ImpExp_Collection::snapshotTaken (const std::shared_ptr<PressedExport>& pressed)
{
    pressed->taken = true;
    // Let go already: cancelled, or another Export pressed.
    if (pressed != pressedExport)
        return;

    const auto& snapshot = pressed->snapshot;
    if (exportTask.getWasCancelled() || snapshot == nullptr)
        return dropExport();
    if (!snapshot->isWhole())
    {
        dropExport();
        return warn ("The collection " + MessageNames::quoted (pressed->collection) +
                     " was not exported: its patches could not be held in the temporary folder " +
                     MessageNames::quotedPath (juce::File::getSpecialLocation (juce::File::tempDirectory)) + ": " +
                     describeWriteError (snapshot->getSpoolError()) + ".");
    }
    if (snapshot->getPatchCount() == 0)
    {
        dropExport();
        return warn (describeEmptyExport (pressed->collection, snapshot->getLeftOut()));
    }
    if (pressed->waitingTarget.has_value())
        writeExport (*pressed->waitingTarget, pressed);
}

void QVJuce_UPB_ImpExp_Collection::exportChosen (const std::shared_ptr<PressedExport>& pressed,
                                                 const juce::File& chosen)
{
    if (pressed != pressedExport)
        return;
    if (chosen == juce::File())
    {
        // Cancelled: a snapshot still being taken stops.
        if (!pressed->taken)
            exportTask.signalThreadShouldExit();
        pressedExport.reset();
        return;
    }
    exportTo (chosen, pressed);
}

juce::Result QVJuce_UPB_ImpExp_Collection::exportTo (const juce::File& chosenPath)
{
    return exportTo (chosenPath, pressedExport);
}

juce::Result QVJuce_UPB_ImpExp_Collection::exportTo (const juce::File& chosenPath,
                                                     const std::shared_ptr<PressedExport>& pressed)
{
    const auto proposed = pressed != nullptr ? pressed->proposed : juce::String();
    // The base name becomes the file's name and the collection's name where it is imported.
    if (const auto name = checkCollectionFileName (collectionBaseName (chosenPath, proposed), fileExtension);
        name.failed())
    {
        warn (name.getErrorMessage());
        return name;
    }
    if (pressed == nullptr)
        return juce::Result::fail ("No export waits for a file.");

    // The dialogue asked about the path as chosen; the file written carries the collection extension.
    const auto target = collectionFileFor (chosenPath, fileExtension, proposed);
    writeAskingBeforeReplacing (alertManager, target, chosenPath,
                                [this, target, pressed]
                                {
                                    if (pressed != pressedExport)
                                        return;
                                    if (pressed->taken)
                                        writeExport (target, pressed);
                                    else
                                        pressed->waitingTarget = target;
                                });
    return juce::Result::ok();
}

void QVJuce_UPB_ImpExp_Collection::writeExport (const juce::File& target, const std::shared_ptr<PressedExport>& pressed)
{
    pressedExport.reset();
    if (exportTask.isThreadRunning() || importTask.isThreadRunning())
        return warn (
            "The collection " + MessageNames::quoted (pressed->collection) +
            " was not exported: a collection import or export is running. Export it again once it has finished.");

    auto outcome = std::make_shared<CollectionExport>();
    exportTask.job = [pressed, target, outcome] { *outcome = pressed->snapshot->writeTo (target); };
    exportTask.completion = [this, target, outcome]
    {
        if (exportTask.getWasCancelled())
            return;
        const auto message =
            outcome->written ? describeCollectionExport (*outcome) : describeFailedExport (*outcome, target);
        if (message.isNotEmpty())
            warn (message);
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
    // The collections and names the import checks against are the library's of this moment: none
    // is checked while a task changes them, or writes beside the import.
    if (isAnyTaskShowing())
        return warn ("Nothing was imported from " + MessageNames::quoted (file.getFileName()) +
                     ": the browser was busy with another task. Import the file again once it has finished.");

    const auto directories = manager.getDirectoryList();
    const auto userFolder = directories.size() > 1 ? directories[1] : juce::File();
    auto outcome = std::make_shared<CollectionImport> (checkCollectionFile (file, manager.getLibrary(), userFolder));
    const auto showError = [this] (const CollectionImport& refused) { warn (describeImportError (refused)); };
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
