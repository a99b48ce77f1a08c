/*
 * Mirrors a list box selection into the "selected" flags of a value tree and keeps the two in step
 * as rows are added, removed and sorted. Changes to the rows go into the tree and request a
 * coalesced refresh, handleAsyncUpdate, which recounts them. Selections made in code first pass
 * through takeRowCount; the list box then reports to selectedRowsChanged, which stores the row
 * numbers and calls rowChosen to set the flags. Row 0 is taken to be "ALL". The menu actions work
 * on the first selected row and hand its name to onExport or onRename.
 */
#include "browser/QVJuce_UPB_List.h"

#include "browser/BrowserIds.h"
#include "browser/PatchSortOrders.h"
#include "patches/OrderedNames.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/UPB_StyleSheet.h"

namespace
{
// Menu ids start at 1, because a popup menu reports 0 when it is dismissed.
constexpr int exportItemId = 1;
constexpr int renameItemId = 2;
} // namespace

QVJuce_UPB_List::QVJuce_UPB_List (const juce::Identifier& rowTreeType, std::shared_ptr<juce::ValueTree> state,
                                  const juce::Identifier& key, QVJuce_UniversalPatchManager& manager,
                                  QVJuce_UPB_MDL_Manager& metadataLibrary, AlertManager& alerts)
    : browserState (std::move (state)), stateKey (key), rows (rowTreeType), patchManager (manager),
      alertManager (alerts), library (metadataLibrary)
{
    setModel (this);
    setWantsKeyboardFocus (true);
    setRowHeight (rowHeightForFontScale());
    getViewport()->setSingleStepSizes (20, getRowHeight());
}

QVJuce_UPB_List::~QVJuce_UPB_List()
{
    // The list is its own model, and its ListBoxModel base is destroyed before its ListBox base,
    // so the model pointer is cleared while both still exist.
    cancelPendingUpdate();
    setModel (nullptr);
}

int QVJuce_UPB_List::rowHeightForFontScale()
{
    // The product is truncated: a scale of 1.5 gives int (52.5) = 52. The lower bound keeps a tiny
    // scale from giving a height of 0.
    return std::max (1, static_cast<int> (35.0f * browserFontScale));
}

//==============================================================================
int QVJuce_UPB_List::getNumRows()
{
    return rows.isValid() ? rows.getNumChildren() : 0;
}

void QVJuce_UPB_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // The tree may have lost rows since the list box last counted them; such a row is drawn with
    // an empty text.
    const auto child = rows.getChild (row);
    if (auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()))
        look->drawListRow (row, g, width, height, child.isValid() ? child.getType().toString() : juce::String(),
                           rowIsSelected);
}

void QVJuce_UPB_List::listBoxItemClicked (int, const juce::MouseEvent& event)
{
    if (event.mods.isCtrlDown() && getNumSelectedRows() == 0)
        selectRowAndMark (0, true);

    if (event.mods.isPopupMenu() || event.mods.isCtrlDown())
    {
        // The test is on the first selected row rather than the clicked one, because that is the
        // row "Export" and "Rename" act on. With nothing selected, getSelectedRow gives -1 and the
        // child is invalid.
        const auto first = rows.getChild (getSelectedRow (0));
        if (first.isValid() && first.getType().toString() != BrowserIds::allRow)
            showMenu (contextMenu, [] (int) {});
    }
}

void QVJuce_UPB_List::selectedRowsChanged (int lastSelectedRow)
{
    // An empty selection is not stored, so the browser state keeps the last rows that were
    // selected.
    if (getNumSelectedRows() > 0 && browserState != nullptr)
    {
        juce::Array<juce::var> indices;
        for (const int row : getSelectedRowIndices())
            indices.add (row);
        browserState->setProperty (stateKey, indices, nullptr);
    }

    // Choosing row 4 while "ALL" is selected gives rows 0 and 4. Deselecting row 0 reports a
    // change of its own, which re-enters this method and stores just row 4; row 0 is no longer
    // selected then, so it goes no deeper.
    if (isRowSelected (0) && lastSelectedRow > 0)
        deselectRow (0);

    rowChosen (lastSelectedRow);
}

bool QVJuce_UPB_List::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::leftKey)
    {
        if (focusPosition != -1)
            moveKeyboardFocusToSibling (false);
        // The key counts as handled even at the outer column, so it does not travel on to a parent
        // component.
        return true;
    }
    if (code == juce::KeyPress::rightKey)
    {
        if (focusPosition != 1)
            moveKeyboardFocusToSibling (true);
        return true;
    }
    if (code == juce::KeyPress::upKey)
    {
        selectPreviousRow (false);
        return true;
    }
    if (code == juce::KeyPress::downKey)
    {
        selectNextRow (false);
        return true;
    }
    // The list box's own keyPressed is not called, so its Page Up, Page Down, Home, End and Return
    // handling does not apply here.
    return false;
}

void QVJuce_UPB_List::resized()
{
    juce::ListBox::resized();
    // A width of 250 gives int (7.5) = 7 pixels. Below 34 the result is 0, which the viewport
    // takes as its default thickness.
    getViewport()->setScrollBarThickness (static_cast<int> (static_cast<float> (getWidth()) * 0.03f));
}

void QVJuce_UPB_List::handleAsyncUpdate()
{
    setRowHeight (rowHeightForFontScale());
    getViewport()->setSingleStepSizes (20, getRowHeight());
    updateContent();

    // Selecting "ALL" requests another refresh, which then finds a selection and stops there. In
    // an empty tree there is no row to mark, so no further refresh is requested.
    if (getNumSelectedRows() == 0)
        selectRowAndMark (0, true);

    updateContent();
    repaint();
}

//==============================================================================
void QVJuce_UPB_List::rowChosen (int row)
{
    // This comes before the suppression test, so "Rename" is switched off for "Init" even while
    // the list follows a selection made elsewhere.
    for (juce::PopupMenu::MenuItemIterator items (contextMenu.menu); items.next();)
        if (items.getItem().itemID == renameItemId)
            items.getItem().isEnabled = rows.getChild (row).getType().toString() != BrowserIds::initRow;

    if (suppressRowAction)
        return;

    if (row == 0)
    {
        for (auto child : rows)
            child.setProperty (BrowserIds::selected, false, nullptr);
        rows.getChild (0).setProperty (BrowserIds::selected, true, nullptr);
        return;
    }

    markSelectedRows();
}

void QVJuce_UPB_List::markSelectedRows()
{
    // Asking the list box row by row would search its ranges for every row.
    const auto selection = getSelectedRows();
    const int count = rows.getNumChildren();
    const auto mark = [this, count] (int from, int to, bool on)
    {
        // The selection can still hold row numbers beyond the tree until the list box recounts,
        // hence the clamping to the row count.
        for (int row = std::max (0, from); row < std::min (to, count); ++row)
            rows.getChild (row).setProperty (BrowserIds::selected, on, nullptr);
    };

    // The ranges are ascending with an exclusive end. With six rows and rows 1, 3 and 4 selected,
    // they are 1 to 2 and 3 to 5: rows 0, 2 and 5 are switched off first, then 1, 3 and 4 on.
    int unselectedFrom = 0;
    for (int range = 0; range < selection.getNumRanges(); ++range)
    {
        mark (unselectedFrom, selection.getRange (range).getStart(), false);
        unselectedFrom = selection.getRange (range).getEnd();
    }
    mark (unselectedFrom, count, false);

    for (int range = 0; range < selection.getNumRanges(); ++range)
        mark (selection.getRange (range).getStart(), selection.getRange (range).getEnd(), true);
}

void QVJuce_UPB_List::selectPreviousRow (bool extend)
{
    takeRowCount();
    const int last = isRowSelected (getLastRowSelected()) ? getLastRowSelected() : -1;

    if (extend)
        selectRangeOfRows (last, last - 1);
    else
        selectRow (last < 0 ? 0 : std::max (0, last - 1));
}

void QVJuce_UPB_List::selectNextRow (bool extend)
{
    takeRowCount();
    // With no row selected, last is -1 and the next row is 0. On the last of four rows, min (4, 3)
    // stays at 3.
    const int last = isRowSelected (getLastRowSelected()) ? getLastRowSelected() : -1;

    if (extend)
        selectRangeOfRows (last, last + 1);
    else
        selectRow (std::min (last + 1, getNumRows() - 1));
}

void QVJuce_UPB_List::addContextMenuItems()
{
    // The items carry their own actions, so listBoxItemClicked can ignore the id it gets back. The
    // constructor does not call this method, and each call appends both items again.
    contextMenu.menu.addItem (
        juce::PopupMenu::Item ("Export").setID (exportItemId).setAction ([this] { exportSelected(); }));
    contextMenu.menu.addItem (
        juce::PopupMenu::Item ("Rename").setID (renameItemId).setAction ([this] { showRenameDialog(); }));
}

void QVJuce_UPB_List::showMenu (QVJuce_UPB_PopupMenu& menuToShow, std::function<void (int)> onClosed)
{
    menuToShow.show (std::move (onClosed), *this);
}

//==============================================================================
void QVJuce_UPB_List::setRows (const juce::StringArray& texts)
{
    rows.removeAllChildren (nullptr);
    triggerAsyncUpdate();

    juce::ValueTree all (BrowserIds::allRow);
    all.setProperty (BrowserIds::selected, false, nullptr);
    rows.appendChild (all, nullptr);

    for (const auto& text : texts)
    {
        // An empty text cannot be the type of a tree. Repeated texts are not filtered here and
        // give repeated rows.
        if (text == BrowserIds::initRow || text.isEmpty())
            continue;
        juce::ValueTree row (text);
        row.setProperty (BrowserIds::selected, false, nullptr);
        rows.appendChild (row, nullptr);
    }

    // The sort has to leave "ALL" in row 0, since the next line and rowChosen go by that position.
    sortRows (sortMode);
    selectRowAndMark (0, true);
}

void QVJuce_UPB_List::addRow (const juce::String& text)
{
    if (!hasRow (text))
    {
        juce::ValueTree row (text);
        row.setProperty (BrowserIds::selected, false, nullptr);
        rows.appendChild (row, nullptr);
    }
    triggerAsyncUpdate();
}

void QVJuce_UPB_List::addRows (const juce::StringArray& texts)
{
    NameSet present;
    for (const auto& row : rows)
        present.insert (row.getType().toString());

    for (const auto& text : texts)
    {
        // The insertion fails for a text that has a row already and for one repeated within texts,
        // so both are skipped by the same test.
        if (text.isEmpty() || text == BrowserIds::initRow || !present.insert (text).second)
            continue;
        juce::ValueTree row (text);
        row.setProperty (BrowserIds::selected, false, nullptr);
        rows.appendChild (row, nullptr);
    }
    triggerAsyncUpdate();
}

void QVJuce_UPB_List::sortRows (int mode)
{
    if (rows.hasType (BrowserIds::collectionRows))
    {
        // Rows added since the last sort carry no place number yet, so the numbers are written
        // before the comparator runs.
        applyColumnOrder();
        PatchSortOrders::sortRows (rows, CollectionComparator());
    }
    else
    {
        // Any mode is remembered, so after a mode other than 1 or 2 setRows keeps the order it is
        // given.
        sortMode = mode;
        if (mode == 1)
            PatchSortOrders::sortRows (rows, AtoZComparator());
        else if (mode == 2)
            PatchSortOrders::sortRows (rows, ZtoAComparator());
    }
    triggerAsyncUpdate();
}

void QVJuce_UPB_List::applyColumnOrder()
{
    const auto pinned = patchManager.getDefaultPatchNames();
    for (auto child : rows)
    {
        // The first pinned name gets 0. For a name that is not pinned, indexOf gives -1 and the
        // property is left as it was.
        const int position = pinned.indexOf (child.getType().toString());
        if (position >= 0)
            child.setProperty (BrowserIds::collectionOrder, position, nullptr);
    }
}

void QVJuce_UPB_List::selectRowAndMark (int row, bool deselectOthers)
{
    takeRowCount();
    selectRow (row, false, deselectOthers);

    auto child = rows.getChild (row);
    if (child.isValid())
    {
        // The list box reports nothing when the row is already the only one selected, for instance
        // row 0 after setRows has put in a new "ALL" child. The flag is therefore set here as
        // well.
        child.setProperty (BrowserIds::selected, true, nullptr);
        triggerAsyncUpdate();
    }
}

void QVJuce_UPB_List::selectRowsAndMark (const juce::Array<int>& rowNumbers, bool deselectOthers)
{
    takeRowCount();
    int last = -1;
    for (const int row : rowNumbers)
        if (juce::isPositiveAndBelow (row, rows.getNumChildren()))
            last = row;
    if (last < 0)
        return;
    // Selecting the rows in turn, each deselecting the others, would leave just the last valid
    // one, so it is selected directly.
    if (deselectOthers)
    {
        selectRowAndMark (last, true);
        return;
    }

    // All but the last join the selection unannounced; selecting the last reports the change once,
    // which marks every selected row.
    auto selection = getSelectedRows();
    for (const int row : rowNumbers)
        if (juce::isPositiveAndBelow (row, rows.getNumChildren()))
            selection.addRange ({row, row + 1});
    // The last row must be unselected at this point, or selecting it would report no change. For
    // 1, 3 and 5, rows 1 and 3 are set silently and row 5 brings the report.
    selection.removeRange ({last, last + 1});
    setSelectedRows (selection, juce::dontSendNotification);
    selectRowAndMark (last, false);
}

void QVJuce_UPB_List::clearSelection()
{
    deselectAllRows();
    // Deselecting reports no change when nothing was selected, and rowChosen may be suppressed, so
    // the flags are cleared here too. The refresh requested below selects "ALL" again if nothing
    // else has been selected by then.
    for (auto child : rows)
        child.setProperty (BrowserIds::selected, false, nullptr);
    triggerAsyncUpdate();
}

juce::Array<int> QVJuce_UPB_List::getSelectedRowIndices() const
{
    juce::Array<int> indices;
    const auto selection = getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
        indices.add (selection[i]);
    return indices;
}

void QVJuce_UPB_List::takeRowCount()
{
    // The list box selects only rows it has counted, and it counts them when its content updates:
    // rows added since would be refused.
    flushPendingUpdate();
    updateContent();
}

void QVJuce_UPB_List::flushPendingUpdate()
{
    if (juce::MessageManager::existsAndIsCurrentThread() && isUpdatePending())
    {
        // The request is cancelled first, because handleAsyncUpdate can come back here through
        // selectRowAndMark and would otherwise run itself again.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
}

void QVJuce_UPB_List::clearRows()
{
    rows.removeAllChildren (nullptr);
    triggerAsyncUpdate();
}

void QVJuce_UPB_List::ensureSelection()
{
    if (getNumSelectedRows() == 0)
        selectRowAndMark (0, true);
}

bool QVJuce_UPB_List::hasRow (const juce::String& text) const
{
    return text.isEmpty() || rows.getChildWithName (text).isValid();
}

//==============================================================================
void QVJuce_UPB_List::exportSelected()
{
    const auto first = rows.getChild (getSelectedRow (0));
    if (first.isValid() && onExport)
        onExport (first.getType().toString());
}

void QVJuce_UPB_List::showRenameDialog()
{
    const auto first = rows.getChild (getSelectedRow (0));
    if (!first.isValid())
        return;

    // The answer may come after this list has been destroyed, so the callbacks hold a pointer that
    // becomes null with it.
    juce::Component::SafePointer<QVJuce_UPB_List> self (this);
    alertManager.presentAlert (
        [self] (int answer)
        {
            if (self != nullptr && answer == 0)
                self->renameSelected (self->renameText);
        },
        "RENAME COLLECTION", "Enter a new name.", "Confirm", "Cancel", {}, false, true);

    // back() on an empty list would be undefined, so this returns when no alert is there.
    if (alertManager.getAlerts().empty())
        return;

    auto& alert = *alertManager.getAlerts().back();
    alert.addTextEntry (first.getType().toString());
    alert.onTextEntered = [self] (const juce::String& text)
    {
        if (self != nullptr)
            self->renameText = text;
    };
}

void QVJuce_UPB_List::renameSelected (const juce::String& newName)
{
    // The old name is that of the first row selected at confirmation. The row itself is not
    // changed here; onRename gets both names.
    const auto first = rows.getChild (getSelectedRow (0));
    if (!first.isValid() || !onRename || newName.isEmpty())
        return;
    onRename (juce::Identifier (newName), first.getType());
}
