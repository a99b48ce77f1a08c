// The patch browser over the upper part of the editor, still a small shell until its library panel,
// save form and directory menu arrive: its header names the current patch, its view holds the real
// Patch column (every patch of the library, in the stored sort order) and, while "Prog Change" is
// on, the 128 program-change slots beside it; a bar at the bottom offers Prev, Next, Random, Prog
// Change and Close. It keeps the browser's view state "GUIProperties" in the patch manager, is the
// drag-and-drop container of the patch and slot drags, and stacks its own in-editor alerts.
// QVJuce_UniversalPatchBrowser is the maker's browser; VORDA_PatchBrowser the instrument's, over its
// own style sheet. Message thread only.
#pragma once

#include "browser/QVJuce_UPB_PatchList.h"
#include "browser/QVJuce_UPB_ProgramChangeList.h"
#include "widgets/QVJuce_UPB_Alert.h"
#include "widgets/UPB_StyleSheet.h"

#include <memory>

class QVJuce_UniversalPatchBrowser : public juce::Component,
                                     public juce::DragAndDropContainer,
                                     public QVJuce_UniversalPatchManager::Listener,
                                     private juce::ValueTree::Listener,
                                     private juce::AsyncUpdater
{
public:
    QVJuce_UniversalPatchBrowser (QVJuce_UniversalPatchManager& manager, std::unique_ptr<UPB_StyleSheet> styleSheet);
    ~QVJuce_UniversalPatchBrowser() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Hides the save form and the folder menu and shows the library.
    void showLibraryView();
    // 1.0 to 1.5: stored as the browser font scale when the look in effect is a browser look with a
    // style sheet; then the lists and the display transform are applied again.
    void setFontScale (float scale);
    // The editor's scale: the lists' text heights follow it.
    void setDisplayTransform (const juce::AffineTransform& transform);
    // Shows or hides the Program Change column; the patch list's clicks mark rows for dragging while
    // it is shown, and load patches again once it is hidden.
    void toggleProgramChangeColumn();
    // The builds whose hosts pass program changes on offer the column ("Prog Change").
    void setProgramChangeAvailable (bool available);
    // The library's record of the current patch becomes its selected record, without loading it, and
    // the patch list shows it.
    void selectCurrentPatchRecord();
    // Rebuilds the Patch column from the library now (it follows the library by itself).
    void refreshPatchRows();

    void patchChanged (QVJuce_UniversalPatchManager& manager) override;

    const juce::AffineTransform& getDisplayTransform() const noexcept { return displayTransform; }
    bool isSaveMenuVisible() const noexcept { return saveMenuVisible; }
    bool isAddCollectionVisible() const noexcept { return addCollectionVisible; }
    bool isProgramChangeColumnShown() const noexcept { return showProgChange; }
    UPB_StyleSheet& getStyleSheet() const noexcept { return *styleSheet; }
    std::shared_ptr<juce::ValueTree> getGuiProperties() const { return guiProperties; }

    AlertManager alertManager{this};

protected:
    QVJuce_UniversalPatchManager& patchManager;
    std::unique_ptr<UPB_StyleSheet> styleSheet;
    juce::AffineTransform displayTransform;
    bool saveMenuVisible = false;
    bool addCollectionVisible = false;
    bool showProgChange = false;
    std::shared_ptr<juce::ValueTree> guiProperties;

public:
    QVJuce_UPB_PatchList patchList;
    QVJuce_UPB_ProgramChangeList programChangeList;
    juce::TextButton prevButton{"Prev"}, nextButton{"Next"}, randomButton{"Random"}, programChangeButton{"Prog Change"},
        closeButton{"Close"};

private:
    // The browser's view state, made by the first browser of a patch manager and kept by it.
    static std::shared_ptr<juce::ValueTree> takeGuiProperties (QVJuce_UniversalPatchManager& manager);
    // Areas of the header strip, the view and the bottom bar.
    juce::Rectangle<int> headerArea() const;
    juce::Rectangle<int> viewArea() const;
    juce::Rectangle<int> barArea() const;
    juce::Rectangle<int> columnHeaderArea (const juce::Component& list) const;

    // The library's records came or went: the Patch column follows, once per burst.
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    juce::ValueTree libraryRecords;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UniversalPatchBrowser)
};

class VORDA_PatchBrowser : public QVJuce_UniversalPatchBrowser
{
public:
    VORDA_PatchBrowser (QVJuce_UniversalPatchManager& manager, std::unique_ptr<UPB_StyleSheet> styleSheet);
};
