#include "browser/QVJuce_UPB_EditList.h"

#include "browser/BrowserIds.h"
#include "browser/ListedTags.h"
#include "browser/PatchSortOrders.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/UPB_StyleSheet.h"

#include <algorithm>

namespace
{
int editListRowHeight()
{
    return std::max (1, static_cast<int> (browserFontScale * 35.0f));
}
} // namespace

QVJuce_UPB_EditList::QVJuce_UPB_EditList (const juce::Identifier& listTreeType, QVJuce_UniversalPatchManager& manager,
                                          QVJuce_UPB_MDL_Manager& metadataLibrary)
    : juce::ListBox ({}, nullptr), patchManager (manager), library (metadataLibrary), rows (listTreeType)
{
    setModel (this);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setRowHeight (editListRowHeight());
    getViewport()->setSingleStepSizes (20, getRowHeight());
    updateContent();
    rows.addListener (this);
}

QVJuce_UPB_EditList::~QVJuce_UPB_EditList()
{
    cancelPendingUpdate();
    rows.removeListener (this);
    setModel (nullptr);
}

void QVJuce_UPB_EditList::setNumbered (bool on)
{
    numbered = on;
    setMultipleSelectionEnabled (on);
    setClickingTogglesRowSelection (on);
}

//==============================================================================
std::vector<int> QVJuce_UPB_EditList::selectedRowNumbers() const
{
    // The list box keeps its selection as ranges: walking them visits the selected rows only.
    std::vector<int> numbers;
    const auto selection = getSelectedRows();
    for (int range = 0; range < selection.getNumRanges(); ++range)
        for (int row = selection.getRange (range).getStart();
             row < std::min (selection.getRange (range).getEnd(), rows.getNumChildren()); ++row)
            numbers.push_back (row);
    work.rowsVisited += static_cast<std::int64_t> (numbers.size());
    return numbers;
}

juce::StringArray QVJuce_UPB_EditList::selectedRowTexts() const
{
    juce::StringArray texts;
    for (const int row : selectedRowNumbers())
        texts.add (rows.getChild (row).getType().toString());
    return texts;
}

void QVJuce_UPB_EditList::setRowFlag (juce::ValueTree row, bool on)
{
    // Known before the tree tells its listeners: the save form reads the flagged rows then.
    const auto flagged = std::find (flaggedRows.begin(), flaggedRows.end(), row);
    if (on && flagged == flaggedRows.end())
        flaggedRows.push_back (row);
    else if (!on && flagged != flaggedRows.end())
        flaggedRows.erase (flagged);
    ++work.flagWrites;
    row.setProperty (BrowserIds::selected, on, nullptr);
}

void QVJuce_UPB_EditList::takeRowNumbers() const
{
    if (!rowNumbersStale)
        return;
    rowNumbers.clear();
    for (int row = 0; row < rows.getNumChildren(); ++row)
        rowNumbers.emplace (rows.getChild (row).getType().toString(), row);
    work.rowsVisited += rows.getNumChildren();
    rowNumbersStale = false;
}

std::vector<std::pair<int, juce::ValueTree>> QVJuce_UPB_EditList::flaggedRowsInOrder() const
{
    std::vector<std::pair<int, juce::ValueTree>> ordered;
    for (const auto& row : flaggedRows)
        if (const int number = indexOfRow (row.getType().toString()); number >= 0 && rows.getChild (number) == row)
            ordered.emplace_back (number, row);
    std::sort (ordered.begin(), ordered.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    work.rowsVisited += static_cast<std::int64_t> (ordered.size());
    return ordered;
}

juce::StringArray QVJuce_UPB_EditList::getFlaggedRowTexts() const
{
    juce::StringArray texts;
    for (const auto& [number, row] : flaggedRowsInOrder())
        texts.add (row.getType().toString());
    return texts;
}

void QVJuce_UPB_EditList::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    rowNumbersStale = true;
    triggerAsyncUpdate();
}

void QVJuce_UPB_EditList::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    // A sort takes the rows out and puts them back: they stay flagged (flaggedRowsInOrder passes over
    // rows that are gone).
    rowNumbersStale = true;
    triggerAsyncUpdate();
}

bool QVJuce_UPB_EditList::selectRowsNamedSilently (const juce::StringArray& texts)
{
    const juce::ScopedValueSetter<bool> silent (selectionSyncSuppressed, true);
    updateContent();
    deselectAllRows();
    bool any = false;
    for (const auto& text : texts)
        if (const int index = indexOfRow (text); text.isNotEmpty() && index >= 0)
        {
            selectRow (index, false, false);
            any = true;
        }
    return any;
}

void QVJuce_UPB_EditList::storeSelectionAndClear()
{
    storedSelection = selectedRowTexts();
    {
        // The list box keeps its selection as row numbers, which would pick whatever rows come to
        // stand there: it goes with the rows and comes back by text (reselectStoredNames).
        const juce::ScopedValueSetter<bool> silent (selectionSyncSuppressed, true);
        deselectAllRows();
    }
    flaggedRows.clear();
    typedRows = 0;
    rows.removeAllChildren (nullptr);
    triggerAsyncUpdate();
}

void QVJuce_UPB_EditList::collectAttributeValues (const juce::ValueTree& records, const juce::Identifier& property,
                                                  bool numberedSlots, const juce::StringArray& kept)
{
    storeSelectionAndClear();
    rows.addChild (juce::ValueTree (BrowserIds::noTagRow), 0, nullptr);

    // The form opens over the whole library: each value is looked up once, and the slots' names are
    // made once rather than for every record.
    ListedTagTally tally;
    const auto take = [&tally] (const juce::var* value)
    {
        if (value == nullptr)
            return;
        if (const auto text = value->toString(); text != BrowserIds::initRow && text != BrowserIds::noTagRow)
            tally.add (text);
    };
    std::vector<juce::Identifier> slots;
    if (numberedSlots)
        for (int slot = 0; slot < BrowserIds::tagSlots; ++slot)
            slots.push_back (BrowserIds::numberedTag (property, slot));
    for (const auto& record : records)
    {
        if (numberedSlots)
            for (const auto& slot : slots)
                take (record.getPropertyPointer (slot));
        else
            take (record.getPropertyPointer (property));
    }

    auto keep = storedSelection;
    keep.addArray (kept);
    for (const auto& text : tally.choose (keep))
        rows.appendChild (juce::ValueTree (text), nullptr);
    sortRows();
    triggerAsyncUpdate();
}

void QVJuce_UPB_EditList::sortRows()
{
    // The rows move and their flags with them; the list box's row numbers are put back by text.
    const auto selectedTexts = selectedRowTexts();
    if (rows.hasType (BrowserIds::editCollectionRows))
    {
        applyColumnOrder();
        PatchSortOrders::sortRows (rows, CollectionComparator());
    }
    else
    {
        PatchSortOrders::sortRows (rows, AtoZComparator());
    }
    const auto noTag = rows.getChildWithName (BrowserIds::noTagRow);
    if (noTag.isValid() && rows.indexOf (noTag) != 0)
        rows.moveChild (rows.indexOf (noTag), 0, nullptr);
    if (!selectedTexts.isEmpty())
        selectRowsNamedSilently (selectedTexts);
    triggerAsyncUpdate();
}

int QVJuce_UPB_EditList::addTypedRow (const juce::String& text)
{
    if (typedRows >= mostTypedRows)
        return -1;

    juce::ValueTree row{juce::Identifier (text)};
    const bool collections = rows.hasType (BrowserIds::editCollectionRows);
    if (collections)
        if (const int position = patchManager.getDefaultPatchNames().indexOf (text); position >= 0)
            row.setProperty (BrowserIds::collectionOrder, position, nullptr);
    const auto goesAfter = [collections, &row] (const juce::ValueTree& other)
    {
        return (collections ? CollectionComparator::compareElements (other, row)
                            : AtoZComparator::compareElements (other, row)) <= 0;
    };

    // After "NO TAG" and every row that sorts before it or with it.
    int low = std::min (1, rows.getNumChildren()), high = rows.getNumChildren();
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (goesAfter (rows.getChild (middle)))
            low = middle + 1;
        else
            high = middle;
    }

    // The list box keeps its selection as row numbers: the rows after the new one move down.
    const auto selectedTexts = selectedRowTexts();
    rows.addChild (row, low, nullptr);
    ++typedRows;
    if (!selectedTexts.isEmpty())
        selectRowsNamedSilently (selectedTexts);
    triggerAsyncUpdate();
    return low;
}

void QVJuce_UPB_EditList::applyColumnOrder()
{
    const auto pinned = patchManager.getDefaultPatchNames();
    for (auto row : rows)
        if (const int position = pinned.indexOf (row.getType().toString()); position >= 0)
            row.setProperty (BrowserIds::collectionOrder, position, nullptr);
}

void QVJuce_UPB_EditList::reselectStoredNames()
{
    // Taken by value: the selection written below refills storedSelection.
    const auto names = storedSelection;
    // The rows' flags, and the save form's tags with them, follow what is highlighted again; a stored
    // name whose row is gone is dropped. With none left, the next update chooses "NO TAG".
    if (selectRowsNamedSilently (names))
        syncSelectionToRows (getLastRowSelected());
    triggerAsyncUpdate();
}

void QVJuce_UPB_EditList::syncSelectionToRows (int lastSelectedRow)
{
    if (selectionSyncSuppressed)
        return;

    if (lastSelectedRow == 0)
    {
        const auto noTag = rows.getChild (0);
        for (const auto& [number, row] : flaggedRowsInOrder())
            if (row != noTag)
                setRowFlag (row, false);
        selectNoTag();
        return;
    }

    if (numbered && getNumSelectedRows() > BrowserIds::tagSlots)
    {
        // The eleventh tag is taken back before any row hears of it: the ten flags stand as they were.
        const int extra = isRowSelected (getLastRowSelected()) ? getLastRowSelected() : lastSelectedRow;
        const juce::ScopedValueSetter<bool> silent (selectionSyncSuppressed, true);
        deselectRow (extra);
        return;
    }

    // Only flagged rows can lose their flag: the others have none.
    for (const auto& [number, row] : flaggedRowsInOrder())
        if (!isRowSelected (number))
            setRowFlag (row, false);
    storedSelection.clear();
    for (const int number : selectedRowNumbers())
    {
        auto row = rows.getChild (number);
        setRowFlag (row, true);
        storedSelection.add (row.getType().toString());
    }
}

//==============================================================================
void QVJuce_UPB_EditList::takeRowCount()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleUpdateNowIfNeeded();
    updateContent();
}

void QVJuce_UPB_EditList::selectNoTag()
{
    takeRowCount();
    selectRow (0);
    if (rows.getNumChildren() > 0)
        setRowFlag (rows.getChild (0), true);
    triggerAsyncUpdate();
}

void QVJuce_UPB_EditList::selectRowAt (int index, bool deselectOthers)
{
    takeRowCount();
    selectRow (index, false, deselectOthers);
    if (auto row = rows.getChild (index); row.isValid() && isRowSelected (index))
        setRowFlag (row, true);
    triggerAsyncUpdate();
}

void QVJuce_UPB_EditList::selectRowSilently (int index)
{
    // No pending refresh runs here: finding the list empty, it would choose "NO TAG" and so write an
    // empty tag over the tree this selection follows.
    const juce::ScopedValueSetter<bool> silent (selectionSyncSuppressed, true);
    updateContent();
    selectRow (index, false, false);
}

void QVJuce_UPB_EditList::clearSelection()
{
    deselectAllRows();
    // Rows never flagged read as unselected already; writing them all would tell the form once per row.
    for (const auto& [number, row] : flaggedRowsInOrder())
        setRowFlag (row, false);
}

int QVJuce_UPB_EditList::indexOfRow (const juce::String& text) const
{
    takeRowNumbers();
    const auto found = rowNumbers.find (text);
    return found != rowNumbers.end() ? found->second : -1;
}

void QVJuce_UPB_EditList::selectNextRow()
{
    const int last = isRowSelected (getLastRowSelected()) ? getLastRowSelected() : -1;
    selectRow (last < 0 ? 0 : std::min (last + 1, getNumRows() - 1));
}

void QVJuce_UPB_EditList::selectPreviousRow()
{
    const int last = isRowSelected (getLastRowSelected()) ? getLastRowSelected() : -1;
    selectRow (std::max (0, last - 1));
}

//==============================================================================
int QVJuce_UPB_EditList::getNumRows()
{
    return rows.isValid() ? rows.getNumChildren() : 0;
}

void QVJuce_UPB_EditList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto text = row == 0 ? BrowserIds::noTagRow : rows.getChild (row).getType().toString();
    if (auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()))
        look->drawListRow (row, g, width, height, text, rowIsSelected);
}

void QVJuce_UPB_EditList::listBoxItemClicked (int, const juce::MouseEvent& event)
{
    if (event.mods.isCtrlDown() && getNumSelectedRows() == 0)
        selectNoTag();
}

void QVJuce_UPB_EditList::selectedRowsChanged (int lastSelectedRow)
{
    if (isRowSelected (0) && lastSelectedRow > 0)
        deselectRow (0);
    syncSelectionToRows (lastSelectedRow);
}

bool QVJuce_UPB_EditList::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey)
        selectPreviousRow();
    else if (code == juce::KeyPress::downKey)
        selectNextRow();
    else if (code == juce::KeyPress::leftKey)
    {
        if (columnPosition >= 0)
            moveKeyboardFocusToSibling (false);
    }
    else if (code == juce::KeyPress::rightKey)
    {
        if (columnPosition <= 0)
            moveKeyboardFocusToSibling (true);
    }
    else
        return false;
    return true;
}

void QVJuce_UPB_EditList::resized()
{
    juce::ListBox::resized();
    getViewport()->setScrollBarThickness (static_cast<int> (static_cast<float> (getWidth()) * 0.03f));
}

void QVJuce_UPB_EditList::handleAsyncUpdate()
{
    if (getNumSelectedRows() == 0 && rows.getNumChildren() > 0)
        selectNoTag();
    setRowHeight (editListRowHeight());
    getViewport()->setSingleStepSizes (20, getRowHeight());
    updateContent();
    updateContent();
    repaint();
}
