// One tag list of the save form: the distinct collections, categories, types or timbres of the
// library (at most mostListedTags of them, the most used, besides those chosen; and tags the user
// added), with "NO TAG" always first. Collection and category lists hold one selected row, the types
// and timbres lists up to ten (a patch's ten numbered tag slots). The selection is mirrored into each
// row's "selected" flag, which the save form writes into its tree; the list keeps the few flagged
// rows and a row's number by its text, so a selection change costs the rows it changes, not a walk
// of them all. Message thread only.
#pragma once

#include "browser/LibraryFilterIndex.h"
#include "patches/QVJuce_UniversalPatchManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

class QVJuce_UPB_EditList : public juce::ListBox,
                            public juce::ListBoxModel,
                            public juce::AsyncUpdater,
                            public juce::ValueTree::Listener
{
public:
    QVJuce_UPB_EditList (const juce::Identifier& listTreeType, QVJuce_UniversalPatchManager& patchManager,
                         QVJuce_UPB_MDL_Manager& library);
    ~QVJuce_UPB_EditList() override;

    // Ten-slot mode: several rows, each click toggling its row.
    void setNumbered (bool on);
    // Rebuilds the rows from the library's records: the values most used (ListedTags.h), and beside
    // them the texts selected before and those of `kept`, when the records carry them. The rows
    // selected before are selected again (silently) by reselectStoredNames.
    void collectAttributeValues (const juce::ValueTree& records, const juce::Identifier& property, bool numberedSlots,
                                 const juce::StringArray& kept = {});
    // Collection list: pinned collections first; the others A to Z; "NO TAG" first in both.
    void sortRows();
    void applyColumnOrder();
    void storeSelectionAndClear();
    // Selects again, by text, the rows stored before the rebuild (silently), then writes the rows'
    // flags from the selection, so the form's tags are what the list highlights.
    void reselectStoredNames();
    // Mirrors the list box selection into the rows' flags, keeping the tag rules: "NO TAG" alone or
    // not at all, never more than ten rows.
    void syncSelectionToRows (int lastSelectedRow);

    // The most rows the save form's adder may add to the list between two rebuilds: far more tags
    // than a patch holds (one collection, one category, ten types, ten timbres), and few enough that
    // the list stays the library's list with a musician's few new tags beside it.
    static constexpr int mostTypedRows = 100;
    // Adds a row of that text at its place in the list's order (the rows are kept sorted, so this
    // costs a search and a move of the rows after it, not a sort) and returns its index; the rows
    // selected stay selected. -1, and nothing added, once mostTypedRows were added since the rows
    // were last rebuilt.
    int addTypedRow (const juce::String& text);
    int getNumTypedRows() const noexcept { return typedRows; }

    void selectNoTag();
    // Selects the row, and flags it "selected" only when the list took the selection (a numbered
    // list refuses an eleventh row).
    void selectRowAt (int index, bool deselectOthers);
    void selectRowSilently (int index);
    // Deselects every row and takes the flag off the flagged ones.
    void clearSelection();
    void selectNextRow();
    void selectPreviousRow();
    // The row of that text, or -1.
    int indexOfRow (const juce::String& text) const;
    // The texts of the rows flagged "selected", in row order: the tags the save form writes.
    juce::StringArray getFlaggedRowTexts() const;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastSelectedRow) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void handleAsyncUpdate() override;

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { rowNumbersStale = true; }

    // -1 in the leftmost list of the form, 1 in the rightmost, 0 otherwise.
    int columnPosition = 0;
    QVJuce_UniversalPatchManager& patchManager;
    QVJuce_UPB_MDL_Manager& library;
    bool numbered = false;
    juce::ValueTree rows;
    bool selectionSyncSuppressed = false;
    juce::StringArray storedSelection{juce::String()};

    // The work of the selection code, counted for the tests: rows looked at and "selected" flags
    // written.
    struct Work
    {
        std::int64_t rowsVisited = 0;
        std::int64_t flagWrites = 0;
    };
    mutable Work work;

private:
    void takeRowCount();
    juce::StringArray selectedRowTexts() const;
    std::vector<int> selectedRowNumbers() const;
    // Every "selected" this list writes goes through here, which keeps flaggedRows.
    void setRowFlag (juce::ValueTree row, bool on);
    // The flagged rows in row order, with their numbers.
    std::vector<std::pair<int, juce::ValueTree>> flaggedRowsInOrder() const;
    void takeRowNumbers() const;
    // Exactly the rows of these texts selected, without a word to the rows' flags; false when none
    // of the texts has a row.
    bool selectRowsNamedSilently (const juce::StringArray& texts);

    // The rows whose "selected" this list set true: one, or up to ten, whatever the rows.
    std::vector<juce::ValueTree> flaggedRows;
    // Each row's number by its text, taken again after the rows changed.
    mutable LibraryFilterIndex::TextMap<int> rowNumbers;
    mutable bool rowNumbersStale = true;
    // Rows addTypedRow added since the rows were last rebuilt.
    int typedRows = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_EditList)
};
