// The smallest patch browser the root view needs, until the full browser replaces it: a component
// over the upper part of the editor with the browser's operations (library view, font scale, the
// editor's display transform), its patch list for the next and previous patch commands, and its own
// in-editor alerts. QVJuce_UniversalPatchBrowser is the maker's browser; VORDA_PatchBrowser the
// instrument's, over its own style sheet. Message thread only.
#pragma once

#include "browser/QVJuce_UPB_PatchList.h"
#include "widgets/PatchBrowserControl.h"
#include "widgets/QVJuce_UPB_Alert.h"
#include "widgets/UPB_StyleSheet.h"

#include <memory>

class QVJuce_UniversalPatchBrowser : public juce::Component, public PatchBrowserControl
{
public:
    QVJuce_UniversalPatchBrowser (QVJuce_UniversalPatchManager& manager, std::unique_ptr<UPB_StyleSheet> styleSheet);
    ~QVJuce_UniversalPatchBrowser() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Hides the save form and the folder menu and shows the library.
    void showLibraryView() override;
    // Shows the save form over the library.
    void showSaveView() override;
    // Saves the current patch over its own file without asking.
    void quickSave() override {}
    void selectPreviousPatch() override { patchList.selectPreviousPatch(); }
    void selectNextPatch() override { patchList.selectNextPatch(); }
    juce::Component& getBrowserComponent() override { return *this; }
    juce::Component& getLibraryComponent() override { return library; }
    juce::Component& getSaveFormComponent() override { return saveForm; }
    // 1.0 to 1.5: stored as the browser font scale when the look in effect is a browser look with a
    // style sheet; then the lists and the display transform are applied again.
    void setFontScale (float scale);
    // The editor's scale: the lists' text heights follow it.
    void setDisplayTransform (const juce::AffineTransform& transform);

    const juce::AffineTransform& getDisplayTransform() const noexcept { return displayTransform; }
    bool isSaveMenuVisible() const noexcept { return saveMenuVisible; }
    bool isAddCollectionVisible() const noexcept { return addCollectionVisible; }
    UPB_StyleSheet& getStyleSheet() const noexcept { return *styleSheet; }

    QVJuce_UPB_PatchList patchList;
    AlertManager alertManager{this};

protected:
    QVJuce_UniversalPatchManager& patchManager;
    std::unique_ptr<UPB_StyleSheet> styleSheet;
    juce::AffineTransform displayTransform;
    bool saveMenuVisible = false;
    bool addCollectionVisible = false;

private:
    juce::Component library, saveForm;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UniversalPatchBrowser)
};

class VORDA_PatchBrowser : public QVJuce_UniversalPatchBrowser
{
public:
    VORDA_PatchBrowser (QVJuce_UniversalPatchManager& manager, std::unique_ptr<UPB_StyleSheet> styleSheet);
};
