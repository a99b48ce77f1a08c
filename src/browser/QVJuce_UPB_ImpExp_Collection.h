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

    // Export: with force false only while a row is selected. Opens the save chooser, proposing
    // proposedCollectionFileName with the extension; its answer goes to exportTo, which refuses a base name
    // checkCollectionFileName refuses and asks before it writes over a collection file the dialogue
    // did not ask about. A collection beyond the export's bounds is refused with a message before
    // anything is written; otherwise the export task writes the file, and says which patch files it
    // left out and why.
    // What is written is the collection Export was pressed on, whatever is chosen while the dialogue
    // waits.
    void exportCollection (bool force);
    // The export of `selectedCollection` under the chosen path, as the dialogue's answer does.
    juce::Result exportTo (const juce::File& chosenPath);
    void chooseImportFile();
    // Checks the file's root here and shows an error, or starts the import task; its completion
    // shows an error (a file that was not whole, or whose patches would join a collection the
    // library has) or calls onImportFinished.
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
    // The export of the collection under the name the dialogue proposed, as Export was pressed on it.
    juce::Result exportTo (const juce::File& chosenPath, const juce::String& collection, const juce::String& proposed);
    // Writes the collection's patches into the file; a failure is said.
    void writeExport (const juce::File& target, const juce::String& collection);

    QVJuce_UniversalPatchManager& manager;
    AlertManager& alertManager;
    PresetChooserFactory& choosers;
    std::unique_ptr<PresetChooser> exportChooser, importChooser;
    // The base name the last export's dialogue proposed: kept whole when the user keeps it.
    juce::String proposedFileName;

public:
    // Last, so they stop before anything their jobs and completions reach goes.
    ThreadTasks::ExportCollectionTask exportTask{alertManager};
    ThreadTasks::ImportCollectionTask importTask{alertManager};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_ImpExp_Collection)
};
