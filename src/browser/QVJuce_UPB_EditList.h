// One tag list of the save form: the distinct collections, categories, types or timbres of the
// library (and tags the user added), with "NO TAG" always first. Collection and category lists hold
// one selected row, the types and timbres lists up to ten (a patch's ten numbered tag slots). The
// selection is mirrored into each row's "selected" flag, which the save form writes into its tree.
// Message thread only.
#pragma once

#include "patches/QVJuce_UniversalPatchManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
    // Rebuilds the rows from the library's records, then reselects (silently) the rows whose texts
    // were selected before.
    void collectAttributeValues (const juce::ValueTree& records, const juce::Identifier& property, bool numberedSlots);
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

    void selectNoTag();
    void selectRowAt (int index, bool deselectOthers);
    void selectRowSilently (int index);
    void clearSelection();
    void selectNextRow();
    void selectPreviousRow();
    int indexOfRow (const juce::String& text) const;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastSelectedRow) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void handleAsyncUpdate() override;

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }

    // -1 in the leftmost list of the form, 1 in the rightmost, 0 otherwise.
    int columnPosition = 0;
    QVJuce_UniversalPatchManager& patchManager;
    QVJuce_UPB_MDL_Manager& library;
    bool numbered = false;
    juce::ValueTree rows;
    bool selectionSyncSuppressed = false;
    juce::StringArray storedSelection{juce::String()};

private:
    void takeRowCount();
    juce::StringArray selectedRowTexts() const;
    // Exactly the rows of these texts selected, without a word to the rows' flags; false when none
    // of the texts has a row.
    bool selectRowsNamedSilently (const juce::StringArray& texts);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_EditList)
};
