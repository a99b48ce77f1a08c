// The browser's Patch column: a value-tree list whose rows are patches. Choosing a row loads that
// patch through the metadata library (once); the list follows the library's selected record without
// loading again, offers the previous, next and a random patch, sorts its rows four ways, and has a
// context menu with "Delete Patch" and "Show Patch File" for the row it was opened on. Each row is
// drawn with a PatchListboxRowComponent: the name, an alpha mark and a heart that toggles the
// favourite. While the Program Change column is shown (program-change mode) clicks mark rows
// instead, and marked rows are dragged onto the program-change slots as "ProgramChange" (one patch)
// or "ProgramChangeMulti" (the tree "multidragVT"). Message thread only.
#pragma once

#include "browser/FileManagerReveal.h"
#include "browser/QVJuce_UPB_List.h"

class QVJuce_UPB_PatchList;

class PatchListboxRowComponent : public juce::Component
{
public:
    PatchListboxRowComponent (QVJuce_UPB_PatchList& owner, int row);
    ~PatchListboxRowComponent() override;

    // Shows row `row` of the owner: its tree, marks, heart and colours.
    void setRow (int row);

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Outside program-change mode every click goes on to the framework's row, which selects the row
    // and so loads the patch, except a pop-up click (right button, or Ctrl): that one opens the row's
    // menu and neither selects nor loads. In program-change mode a press marks rows for a drag.
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    // The drag's description and the label its picture shows, from the marks ("Brass + 2 more").
    juce::String getDragLabel();
    // The picture a drag carries: the label in white on black, the row's size.
    juce::Image createDragImage (const juce::String& label) const;

    int row = -1;
    juce::ValueTree rowTree;
    QVJuce_UPB_PatchList* owner;
    juce::String dragDescription;
    juce::ImageButton favouriteButton;
    juce::Image heartFilledImage, heartOutlineImage;
    juce::ImageButton alphaMark;
    juce::Image alphaImage;
    bool wasSelected = false;
    // The row's context menu is open: the row is outlined so the user sees what it acts on.
    bool menuOpen = false;

private:
    void markForDrag (const juce::MouseEvent& event);
    void setMarkColours (bool rowIsSelected);
    // Hands the event to the framework's row component this one lies in.
    template <typename Handler> void passToListRow (const juce::MouseEvent& event, Handler handler);

    // A pop-up press was taken here: its release and drag stay here too.
    bool menuClickInProgress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchListboxRowComponent)
};

class QVJuce_UPB_PatchList : public QVJuce_UPB_List, public QVJuce_UPB_MDL_Manager::Listener
{
public:
    // The library panel passes "Patch_VT" and "patchLBState".
    QVJuce_UPB_PatchList (const juce::Identifier& rowTreeType, std::shared_ptr<juce::ValueTree> browserState,
                          const juce::Identifier& stateKey, QVJuce_UniversalPatchManager& patchManager,
                          QVJuce_UPB_MDL_Manager& library, AlertManager& alertManager);
    ~QVJuce_UPB_PatchList() override;

    //==============================================================================
    // Selects the row's record in the library with notification: the patch manager loads it.
    void rowChosen (int row) override;
    // The patch before or after the current one in the shown order; nothing at either end, nothing
    // while the current patch is not shown.
    void selectPreviousRow (bool extend) override;
    void selectNextRow (bool extend) override;
    void addContextMenuItems() override;

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    // A second single click on the row already chosen loads its patch again (back to the stored
    // sound); the second click of a double-click loads nothing.
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastSelectedRow) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paintOverChildren (juce::Graphics&) override {}
    void handleAsyncUpdate() override;

    // The library reports its selected record: the list shows it without loading it again.
    void patchSelected (const juce::ValueTree& record) override;

    //==============================================================================
    // A row for the patch unless there is one; alpha -1 means none. The caller sorts afterwards.
    void addPatchRow (const juce::String& name, const juce::String& path, int favourite, int alpha);
    // 1 A to Z, 2 Z to A, 3 favourites first, 4 alpha patches first; then shows the current patch.
    void setSortMode (int mode);
    // As setSortMode, for rows their maker put in that order already: nothing is sorted again.
    void takeSortedRows (int mode);
    // Selects the row of that name (the current record's name when empty) without loading it.
    void showPatch (const juce::String& name);
    // A patch other than the selected and the current one, at random, loaded; nothing with fewer than
    // two rows.
    void selectRandomPatch();
    // Asks, naming the patch and its file, before the file goes to the trash; a failed move keeps the
    // record and says why.
    void deletePatch (int row);
    // Opens the folder of the row's patch file in the file manager; nothing when the file is gone.
    // Where no program can show it, an alert says so and gives the file's full path.
    void showPatchFile (int row);
    // The first selected row's file.
    void showPatchFile();
    // true: deselects the selected row without loading anything; false: shows the current patch.
    void refreshSelection (bool deselect);
    // A patch the library does not list plays: no row looks chosen until the library selects a record
    // again. PREV and NEXT still step from the row that was chosen.
    void showUnlistedPatch();
    // Switched by the library panel with the Program Change column; the rows follow at once.
    void setProgramChangeMode (bool on);

    // The menu for one row, from a pop-up click on it: it acts on that row and selects nothing.
    void showContextMenuForRow (int row);
    int getContextMenuRow() const noexcept { return contextMenuRow; }

    // Program-change drags.
    juce::ValueTree buildMultiDragTree() const;
    void clearMultiDragMarks();
    int countMultiDragMarks() const;
    bool hasMultiDragMarks() const;

    //==============================================================================
    // Row of the last press in program-change mode; -1 after the marks are cleared.
    int multiDragAnchor = -1;
    // A double-click outside program-change mode; the browser closes itself on it.
    std::function<void()> onRowDoubleClicked;
    juce::Random random;
    bool programChangeMode = false;
    int lastClickedRow = -1;
    juce::ValueTree currentRecord;
    bool unlistedPatchPlays = false;
    // Shows a file's folder in the desktop's file manager (fileOpener) unless a test replaces it.
    std::function<void (const juce::File&)> revealFile;
    FileManagerReveal::Opener fileOpener;
    // What the alert says, above the file's full path, when no program could show the file.
    static inline const juce::String fileNotShownMessage{
        "No program on this computer could show the patch file. You can find it yourself; it is here:"};

private:
    juce::ValueTree findRowOfCurrentRecord() const;
    void selectSibling (int step);

    // The row the context menu acts on.
    int contextMenuRow = -1;
    // A row was chosen (and its patch loaded) since the last click finished: that click must not load
    // it a second time.
    bool rowChosenSinceLastClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_PatchList)
};
