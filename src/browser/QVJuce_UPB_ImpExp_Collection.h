// The collection panel on the right of the directory menu: the collections the library knows, and
// "Export" (one collection into a ".tvrdCol" file), "Import" (a collection file's patches into the
// user folder) and "Delete" (the collection's patch files to the trash, after a question). Import
// errors and the import summary are alerts of the browser's alert manager. Message thread; the
// export and the import write their files on their tasks' workers behind progress alerts.
#pragma once

#include "browser/BrowserHeaderBand.h"
#include "browser/CollectionFiles.h"
#include "browser/ThreadTasks.h"
#include "patches/QVJuce_UniversalPatchManager.h"
#include "widgets/PresetChooser.h"
#include "widgets/QVJuce_UPB_Alert.h"

class QVJuce_UPB_ImpExp_Collection : public juce::Component
{
public:
    QVJuce_UPB_ImpExp_Collection (QVJuce_UniversalPatchManager& manager, AlertManager& alertManager,
                                  PresetChooserFactory& choosers);
    ~QVJuce_UPB_ImpExp_Collection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The collections in the order of their first record, each once (at most mostListedTags, the
    // largest, and `selectedCollection` beside them); the row of `selectedCollection` highlighted,
    // or none when it has gone.
    void refreshCollectionList();

    // Export: with force false only while a row is selected. What is written is the collection as
    // it is at the press: the export task reads its patches into a snapshot at once, while the save
    // chooser opens, proposing proposedCollectionFileName with the extension. Whatever happens while
    // the dialogue waits (another collection chosen, this one deleted, renamed, or its patches
    // changed) the file holds that snapshot. A collection of which no patch can be read, or beyond
    // the export's bounds, is refused with a message and no dialogue opens. The dialogue's answer
    // goes to exportTo, which refuses a base name checkCollectionFileName refuses and asks before it
    // writes over a collection file the dialogue did not ask about; the export task then writes the
    // file from the snapshot (once the snapshot is taken), and says which patch files it left out
    // and why. A new press closes the dialogue of the last one.
    void exportCollection (bool force);
    // The answer of the open export dialogue, as the dialogue gives it; fails, with nothing written,
    // when no export waits for one.
    juce::Result exportTo (const juce::File& chosenPath);
    void chooseImportFile();
    // Checks the file's root here and shows an error, or starts the import task; its completion
    // shows an error (a file that was not whole, or whose patches would join a collection the
    // library has) or calls onImportFinished. While a task of the browser runs (a rescan, a rename,
    // an export or an import) the library is changing: nothing is imported, and a message says so.
    void importFrom (const juce::File& file);
    // The "Delete" question, naming the collection; "Delete" moves its patch files to the trash.
    // Nothing is asked when the library holds no patch of `selectedCollection`.
    void confirmDelete();
    void deleteCollection();

    // The summary alert ("SUCCESS" or "WARNING" with the counts); dismissing it calls onSummaryClosed.
    void showImportSummary (const CollectionImport& outcome);

    // The browser installs its summary here; by default the panel shows its own.
    std::function<void (const CollectionImport&)> onImportFinished;
    // Dismissing the summary: the browser rescans so the imported patches appear.
    std::function<void()> onSummaryClosed;

    juce::String selectedCollection;
    juce::ValueTree collectionRows{"expVT"};
    const juce::String fileExtension = makeCollectionFileExtension();

    class ExportListBox : public juce::ListBox, private juce::ListBoxModel, public juce::AsyncUpdater
    {
    public:
        explicit ExportListBox (juce::ValueTree& rows);
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override { deselectAllRows(); }
        void handleAsyncUpdate() override;

        std::function<void (const juce::String&)> onRowClicked;

    private:
        juce::ValueTree& rows;
    };

    ExportListBox listBox{collectionRows};
    BrowserHeaderBand topHeader{"IMPORT/EXPORT COLLECTION"}, bottomHeader;
    juce::TextButton exportButton{"Export"}, importButton{"Import"}, deleteButton{"Delete"};

private:
    // What Export was pressed on, and its snapshot once taken.
    struct PressedExport;

    void snapshotTaken (const std::shared_ptr<PressedExport>& pressed);
    void exportChosen (const std::shared_ptr<PressedExport>& pressed, const juce::File& chosen);
    // The dialogue's answer for the export pressed: the name checked, the replace question asked.
    juce::Result exportTo (const juce::File& chosenPath, const std::shared_ptr<PressedExport>& pressed);
    // Writes the snapshot into the file once it is taken; a failure is said.
    void writeExport (const juce::File& target, const std::shared_ptr<PressedExport>& pressed);
    // The pressed export ends without a file: its dialogue closes, its snapshot goes.
    void dropExport();
    bool isAnyTaskShowing() const;
    void warn (const juce::String& message);

    QVJuce_UniversalPatchManager& manager;
    AlertManager& alertManager;
    PresetChooserFactory& choosers;
    std::unique_ptr<PresetChooser> exportChooser, importChooser;
    // The export whose dialogue is open or whose file is being chosen, until its file is written.
    std::shared_ptr<PressedExport> pressedExport;

public:
    // Last, so they stop before anything their jobs and completions reach goes.
    ThreadTasks::ExportCollectionTask exportTask{alertManager};
    ThreadTasks::ImportCollectionTask importTask{alertManager};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_ImpExp_Collection)
};
