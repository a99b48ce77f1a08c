// The library panel's sort menu and the restoring of the filter columns' selections.
#include "browser/QVJuce_UPB_PatchLibrary.h"

#include "browser/BrowserIds.h"
#include "browser/ListedTags.h"
#include "browser/PatchSortOrders.h"
#include "patches/PatchTree.h"

namespace
{
// One row per sort menu item: its text and the sort mode (also its id).
struct SortMenuItem
{
    const char* text;
    int mode;
};

constexpr SortMenuItem sortMenuItems[] = {{"A - Z", 1}, {"Z - A", 2}, {"Favourites", 3}, {"Alpha Patches", 4}};
} // namespace

void QVJuce_UPB_PatchLibrary::buildSortMenu()
{
    for (const auto& item : sortMenuItems)
        sortMenu.menu.addItem (juce::PopupMenu::Item (item.text).setID (item.mode).setAction ([this, mode = item.mode]
                                                                                              { setSortMode (mode); }));

    sortMenu.tickedItemId = static_cast<int> (patchManager.getPatchSortState()[BrowserIds::sortModeId]);
    setSortMode (sortMenu.tickedItemId);
}

void QVJuce_UPB_PatchLibrary::showSortMenu()
{
    presentSortMenu();
}

void QVJuce_UPB_PatchLibrary::presentSortMenu()
{
    sortMenu.show ([] (int) {}, *this);
}

void QVJuce_UPB_PatchLibrary::setSortMode (int mode)
{
    patchList.setSortMode (mode);
    sortMenu.tickedItemId = mode;
    sortMenu.applyTick();
    patchManager.getPatchSortState().setProperty (BrowserIds::sortModeId, mode, nullptr);
    patchList.showPatch ({});
}

//==============================================================================
void QVJuce_UPB_PatchLibrary::resetColumns()
{
    for (auto& column : columns)
    {
        // The selections about to be put back stay listable, however many values the columns hold.
        column.keptListed.clear();
        if (const auto* texts = (*guiProperties)[column.textsKey].getArray())
            for (int i = 0; i < texts->size() && i < mostListedTags; ++i)
                column.keptListed.add (texts->getReference (i).toString());

        column.list->clearRows();
        column.applied.clear();
        column.stage.clear();
    }
    patchList.clearRows();

    collectionList.addRow (BrowserIds::allRow);
    collectionList.addRows (filterIndex.collectValues (filterIndex.allRecords(), LibraryFilterIndex::collectionColumn,
                                                       columns.front().keptListed));
    auto& rows = collectionList.getRowTree();
    collectionList.applyColumnOrder();
    PatchSortOrders::sortRows (rows, CollectionComparator());
}

void QVJuce_UPB_PatchLibrary::initialiseColumns()
{
    // The lists write their selections into the browser state while the columns fill: restore from
    // the state as it was.
    const auto stored = guiProperties->createCopy();
    resetColumns();
    restoreColumnsThen (
        [&]
        {
            restoreListSelection (stored, 0, true, true);
            restoreListSelection (stored, 1, true, true);
            restoreListSelection (stored, 2, false, true);
            restoreListSelection (stored, 3, false, true);
        });
}

void QVJuce_UPB_PatchLibrary::reloadColumns (bool keepSelections)
{
    const auto snapshot = guiProperties->createCopy();
    resetColumns();
    collectionList.selectRowAndMark (0, true);
    if (keepSelections)
        restoreListStates (snapshot);
}

void QVJuce_UPB_PatchLibrary::restoreListStates (const juce::ValueTree& snapshot)
{
    restoreColumnsThen (
        [&]
        {
            for (int column = 0; column < 4; ++column)
                restoreListSelection (snapshot, column, false, false);
        });
}

void QVJuce_UPB_PatchLibrary::restoreListSelection (const juce::ValueTree& state, int columnIndex, bool deselectOthers,
                                                    bool clearFirst)
{
    auto& column = columns[static_cast<size_t> (columnIndex)];
    auto& list = *column.list;
    list.flushPendingUpdate();
    // Taking the rows off and putting them back is one change of the column: its stage, the later
    // columns and their values are made once, at the end, not for every step on the way.
    {
        const juce::ScopedValueSetter<int> putBack (filterDepth, filterDepth + 1);
        putBackSelection (state, column, deselectOthers, clearFirst);
    }
    applyFilter (list.getRowTree().getType(), {}, true);
}

void QVJuce_UPB_PatchLibrary::putBackSelection (const juce::ValueTree& state, FilterColumn& column, bool deselectOthers,
                                                bool clearFirst)
{
    auto& list = *column.list;
    if (clearFirst)
        list.clearSelection();

    // Rows are found by the texts that were selected, so a library that gained or lost rows still
    // restores the same ones; only a state without texts falls back to the row numbers.
    juce::Array<int> rowsToSelect;
    if (const auto* texts = state[column.textsKey].getArray())
    {
        LibraryFilterIndex::TextMap<int> rowOfText;
        const auto& rows = list.getRowTree();
        for (int row = 0; row < rows.getNumChildren(); ++row)
            rowOfText.emplace (rows.getChild (row).getType().toString(), row);
        for (const auto& text : *texts)
            if (const auto row = rowOfText.find (text.toString()); row != rowOfText.end())
                rowsToSelect.add (row->second);
    }
    else if (const auto* numbers = state[list.getStateKey()].getArray())
    {
        for (const auto& number : *numbers)
            rowsToSelect.add (static_cast<int> (number));
    }

    list.selectRowsAndMark (rowsToSelect, deselectOthers);
    if (const int last = list.getLastRowSelected(); !rowsToSelect.isEmpty() && list.isRowSelected (last))
        list.scrollToEnsureRowIsOnscreen (last);

    // Nothing left to select: the column shows everything rather than nothing.
    if (list.getNumSelectedRows() == 0)
        list.selectRowAndMark (0, true);
}
