// The library view of the patch browser: the Collection, Category, Types and Timbres filter columns,
// the Patch column with its search field, and (while "Prog Change" is on) the 128 program-change
// slots, each column a header over a list, with the sort, refresh, folder and clear buttons and the
// AND/OR switches of the two tag columns. Choosing rows in a filter column narrows every later
// column and the Patch column at once; the sort mode, the AND/OR choices, the search text and the
// columns' selections outlive the editor. VORDA_PatchLibraryComponent is the instrument's panel.
// Message thread only.
#pragma once

#include "browser/LibraryFilterIndex.h"
#include "browser/LibraryRescan.h"
#include "browser/QVJuce_UPB_List.h"
#include "browser/QVJuce_UPB_ListHeader.h"
#include "browser/QVJuce_UPB_PatchList.h"
#include "browser/QVJuce_UPB_PopupMenu.h"
#include "browser/QVJuce_UPB_ProgramChangeList.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QVJuce_UPB_PatchLibrary : public juce::Component,
                                public juce::ValueTree::Listener,
                                public juce::TextEditor::Listener,
                                public QVJuce_UniversalPatchManager::Listener,
                                public QVJuce_UPB_MDL_Manager::Listener
{
public:
    // The records that passed one filter column: their numbers in the filter index, in library order,
    // each once.
    using Stage = std::vector<int>;

    QVJuce_UPB_PatchLibrary (const juce::Array<juce::File>& folderList, QVJuce_UniversalPatchManager& patchManager,
                             std::shared_ptr<juce::ValueTree> guiProperties, AlertManager& alertManager);
    ~QVJuce_UPB_PatchLibrary() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Five columns, or six with the Program Change column; the patch list marks rows for dragging
    // while the slots show.
    void setShowProgChange (bool show);
    bool isShowingProgChange() const noexcept { return showProgChange; }

    // Row changes of the five row trees: "selected" runs the filters, "favourite" and "alpha" go to
    // their callbacks.
    void valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property) override;
    // The search field: a leading "~" searches the whole library, otherwise the filtered patches.
    void textEditorTextChanged (juce::TextEditor& editor) override;
    // Deleted patches or collections: the library is saved and read back and the columns rebuilt,
    // keeping the selections whose rows remain.
    void patchRecordRemoved (const juce::ValueTree& record) override;

    //==============================================================================
    // Filters. A selection event of the column whose row tree has that type: when the column's
    // selection differs from the one last applied, its stage and every later stage are rebuilt, the
    // later columns refilled with the values still present (each back on "ALL") and the Patch column
    // rebuilt once. Selection events the refills raise themselves are part of the running step and
    // change nothing, so one event costs one pass whatever order the rows report in.
    void applyFilter (const juce::Identifier& listType, const juce::String& value, bool selected);
    // Fills the Patch column from the last stage (or, false, from the whole library), narrowed by the
    // search, in the current sort mode.
    void rebuildPatchList (bool fromStages);
    void toggleTypeAndOr();
    void toggleTimbreAndOr();

    //==============================================================================
    // Sorting and the stored selections.
    void showSortMenu();
    // 1 A to Z, 2 Z to A, 3 favourites first, 4 alpha patches first: sorts, ticks, stores, and shows
    // the current patch's row.
    void setSortMode (int mode);
    // Empties all columns and refills the Collection column from the library.
    void resetColumns();
    // resetColumns, then the selections stored in the browser state, column after column.
    void initialiseColumns();
    // The columns after the library's records changed: rebuilt from "ALL", then, when asked, the rows
    // that were selected before, found by their texts.
    void reloadColumns (bool keepSelections);
    // Adds the selections kept in a copy of the browser state to the four columns.
    void restoreListStates (const juce::ValueTree& snapshot);

    //==============================================================================
    std::function<void (bool, juce::ValueTree&)> onFavouriteChanged;
    std::function<void (int, juce::ValueTree&)> onAlphaChanged;

    QVJuce_UniversalPatchManager& patchManager;
    AlertManager& alertManager;
    QVJuce_UPB_MDL_Manager& metadataLibrary;
    // The browser's other views, set by the browser after construction; not used by the panel.
    juce::Component* directoryMenu = nullptr;
    juce::Component* saveForm = nullptr;
    juce::Component* infoPanel = nullptr;
    std::shared_ptr<juce::ValueTree> guiProperties;
    const juce::Array<juce::File>& folderList;

    QVJuce_UPB_ListHeader collectionHeader{"Collection"};
    QVJuce_UPB_List collectionList;
    QVJuce_UPB_ListHeader categoryHeader{"Category"};
    QVJuce_UPB_List categoryList;
    QVJuce_UPB_ListHeader typeHeader{"Types"};
    QVJuce_UPB_List typeList;
    QVJuce_UPB_ListHeader timbreHeader{"Timbres"};
    QVJuce_UPB_List timbreList;
    QVJuce_UPB_ListHeader patchHeader{"Patch"};
    QVJuce_UPB_PatchList patchList;
    QVJuce_UPB_ListHeader programChangeHeader{"Program Change"};
    QVJuce_UPB_ProgramChangeList programChangeList;

    juce::String searchText;
    bool searchActive = false;
    // The field starts with "~": every rebuild searches the whole library until the "~" goes.
    bool searchWholeLibrary = false;

    QVJuce_UPB_PopupMenu sortMenu;
    juce::ImageButton sortButton, refreshButton, directoryButton, clearProgramChangesButton;
    float columnFraction = 0.2f;
    bool typesAnd = false;
    juce::TextButton typeAndOrButton;
    bool timbresAnd = false;
    juce::TextButton timbreAndOrButton;

    // How many filter passes ran (each a rebuild of one or more stages): the tests count them.
    int filterPasses = 0;

protected:
    // Shows the sort menu at the mouse; tests replace it, as no menu opens without a display.
    virtual void presentSortMenu();

private:
    // One row per filter column: its list, the record property it filters on, whether that property
    // is a list of numbered tags, its AND switch, where its selected texts are kept, and its stage;
    // and the texts it lists whatever their count (the selection kept when the columns were last
    // reset, so that it can be put back however many values the library holds).
    struct FilterColumn
    {
        QVJuce_UPB_List* list;
        juce::Identifier property;
        bool numberedTags;
        bool* andMode;
        juce::Identifier textsKey;
        juce::StringArray applied;
        Stage stage;
        juce::StringArray keptListed;
    };

    class WhiteBorder : public juce::Component
    {
    public:
        WhiteBorder() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override;
    };

    int columnOfRowTree (const juce::Identifier& rowTreeType) const;
    juce::StringArray selectedTexts (int column) const;
    void runFilterPass (int firstColumn);
    Stage filterColumnStage (int column);
    void refreshStages();
    void takePatchRowsForIndex();
    void setAndOrButton (juce::TextButton& button, bool& flag);
    void toggleAndOr (int column, juce::TextButton& button, bool& flag, const juce::Identifier& stateKey);
    void buildSortMenu();
    void restoreListSelection (const juce::ValueTree& state, int column, bool deselectOthers, bool clearFirst);
    void putBackSelection (const juce::ValueTree& state, FilterColumn& column, bool deselectOthers, bool clearFirst);
    void askToClearProgramChanges();

    std::array<FilterColumn, 4> columns;
    LibraryFilterIndex filterIndex;
    // The index generation the stages' record numbers belong to.
    int stageGeneration = -1;
    // The Patch column's rows by patch name, and by the index's name key while its records stay.
    LibraryFilterIndex::TextMap<juce::ValueTree> patchRowsByName;
    std::vector<juce::ValueTree> patchRowCache;
    int patchRowGeneration = -1;
    int filterDepth = 0;
    // While the stored selections are put back column by column, the Patch column is rebuilt once
    // at the end rather than after every column.
    bool restoringColumns = false;
    bool patchListStale = false;
    void restoreColumnsThen (const std::function<void()>& restore);
    bool showProgChange = false;
    WhiteBorder whiteBorder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_PatchLibrary)
};

// The instrument's library panel: the rescan ("REFRESHING...") and the legacy conversion with its
// backup dialogue ("CONVERTING..."), whose completions rebuild the columns keeping their selections.
class VORDA_PatchLibraryComponent : public QVJuce_UPB_PatchLibrary
{
public:
    VORDA_PatchLibraryComponent (const juce::Array<juce::File>& folders, QVJuce_UniversalPatchManager& manager,
                                 std::shared_ptr<juce::ValueTree> viewState, AlertManager& alerts)
        : QVJuce_UPB_PatchLibrary (folders, manager, std::move (viewState), alerts), rescan (manager, alerts)
    {
        rescan.onLibraryRebuilt = [this] { reloadColumns (true); };
        refreshButton.onClick = [this] { rescan.startRescan(); };
    }

    LibraryRescan rescan;
    ThreadTasks::RefreshPatchesClass& refreshTask{rescan.refreshTask};
    ThreadTasks::ScanLegacyPatchesClass& legacyTask{rescan.legacyTask};
};
