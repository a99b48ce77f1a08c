// The list box behind the browser's Collection, Category, Types and Timbres columns and the base of
// the Patch column: it shows the children of one value tree (the row tree), one row per child, the
// child's type being the row's text. The list box selection is mirrored into each child's "selected"
// flag, which the library panel filters on, and the selected row numbers are kept under the list's
// key in the browser state tree "GUIProperties" so the panel can restore them. The Collection column
// adds a context menu with "Export" and "Rename" and runs the rename dialogue. Message thread only.
#pragma once

#include "browser/QVJuce_UPB_PopupMenu.h"
#include "patches/QVJuce_UniversalPatchManager.h"
#include "widgets/QVJuce_UPB_Alert.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class QVJuce_UPB_List : public juce::ListBox, public juce::ListBoxModel, public juce::AsyncUpdater
{
public:
    QVJuce_UPB_List (const juce::Identifier& rowTreeType, std::shared_ptr<juce::ValueTree> browserState,
                     const juce::Identifier& stateKey, QVJuce_UniversalPatchManager& patchManager,
                     QVJuce_UPB_MDL_Manager& library, AlertManager& alertManager);
    ~QVJuce_UPB_List() override;

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    // After the framework applied its selection rules for the click: a Ctrl-click that left nothing
    // selected selects "ALL" again; a right-click or Ctrl-click on a row other than "ALL" opens the
    // context menu.
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    // Keeps the selected row numbers in the browser state, takes "ALL" out of a selection that has
    // other rows, and marks the rows (rowChosen).
    void selectedRowsChanged (int lastSelectedRow) override;

    // Left and Right move the keyboard focus between the columns (not out of the first or last one),
    // Up and Down move the selection.
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    // The coalesced refresh: "ALL" selected when nothing is, row height from the font scale, the
    // content updated and repainted.
    void handleAsyncUpdate() override;

    //==============================================================================
    // What choosing a row does; here it mirrors the list box selection into the "selected" flags.
    virtual void rowChosen (int row);
    virtual void selectPreviousRow (bool extend);
    virtual void selectNextRow (bool extend);
    // "Export" and "Rename".
    virtual void addContextMenuItems();

    //==============================================================================
    // Row operations of the library panel and the browser.
    // Replaces the rows by "ALL" and the texts ("Init" left out), sorted, with "ALL" selected.
    void setRows (const juce::StringArray& texts);
    // Adds a row of that text unless there is one.
    void addRow (const juce::String& text);
    // Adds a row for each text that has none ("Init" and empty texts left out), looking each up once.
    void addRows (const juce::StringArray& texts);
    // Collection list: pinned collections first, then A to Z. Others: 1 A to Z, 2 Z to A (remembered);
    // any other mode keeps the order.
    void sortRows (int mode);
    // Gives the pinned collections ("Init") their place in the pinned list as "colOrder".
    void applyColumnOrder();
    void selectRowAndMark (int row, bool deselectOthers);
    // As selectRowAndMark for each row in turn, with one selection change: the rows are marked and the
    // selection reported once. Rows outside the row tree are left out.
    void selectRowsAndMark (const juce::Array<int>& rowNumbers, bool deselectOthers);
    void clearSelection();
    juce::Array<int> getSelectedRowIndices() const;
    // Runs a pending refresh now, when there is one and this is the message thread.
    void flushPendingUpdate();
    void clearRows();
    void selectFirstRow() { selectRowAndMark (0, true); }
    // Selects and marks row 0 when nothing is selected.
    void ensureSelection();
    // True when a row has that text; an empty text counts as present.
    bool hasRow (const juce::String& text) const;

    // The Collection column's menu actions.
    void exportSelected();
    void showRenameDialog();
    void renameSelected (const juce::String& newName);

    juce::ValueTree& getRowTree() noexcept { return rows; }
    const juce::ValueTree& getRowTree() const noexcept { return rows; }
    const juce::Identifier& getStateKey() const noexcept { return stateKey; }
    // max (1, int (35 x the browser font scale)).
    static int rowHeightForFontScale();

    //==============================================================================
    // Called with the first selected row's text by "Export"; set by the browser.
    std::function<void (const juce::String&)> onExport;
    // Called with (new name, old name) when the rename dialogue is confirmed; set by the browser.
    std::function<void (const juce::Identifier&, const juce::Identifier&)> onRename;
    juce::String renameText;

protected:
    // Shows a menu of this list at the mouse; onClosed hears the chosen id (0: dismissed). Tests
    // replace it, as no menu window opens without a display.
    virtual void showMenu (QVJuce_UPB_PopupMenu& menuToShow, std::function<void (int)> onClosed);
    // Sets every "selected" from the list box selection, rows not selected first, in one walk of the
    // rows beside the selection's ranges.
    void markSelectedRows();
    // Brings the list box's row count up to the row tree before a selection is made in code.
    void takeRowCount();

    std::shared_ptr<juce::ValueTree> browserState;
    juce::Identifier stateKey;
    juce::ValueTree rows;
    QVJuce_UniversalPatchManager& patchManager;
    AlertManager& alertManager;
    QVJuce_UPB_MDL_Manager& library;

public:
    int sortMode = 1;
    // -1 in the first column, 1 in the last, 0 otherwise.
    int focusPosition = 0;
    // While set, rowChosen does nothing: the list follows a selection made elsewhere.
    bool suppressRowAction = false;
    QVJuce_UPB_PopupMenu contextMenu;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_List)
};
