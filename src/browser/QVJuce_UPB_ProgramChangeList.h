// The "Program Change" column: the 128 program-change slots of the patch manager's tree
// "ProgChangeSlots", each empty or holding one patch, and the only place where the user edits them.
// One patch row dropped on a slot assigns it, several marked rows fill consecutive slots, an assigned
// slot dragged onto another moves there, and a slot's menu clears it; a drop that would replace an
// assigned slot asks first unless the user said not to. The list edits that tree and writes no file:
// the patch manager saves it with the global data file. Message thread only.
#pragma once

#include "browser/QVJuce_UPB_PopupMenu.h"
#include "patches/QVJuce_UniversalPatchManager.h"
#include "widgets/QVJuce_UPB_Alert.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QVJuce_UPB_ProgramChangeList;

// The component on each visible slot row: the target of patch and slot drops, the source of a slot's
// "Reorder" drag, and the row's "Clear" menu. The list paints the row's texts underneath.
class ProgramChangeListRowComponent : public juce::Component, public juce::DragAndDropTarget, public juce::AsyncUpdater
{
public:
    ProgramChangeListRowComponent (QVJuce_UPB_ProgramChangeList& owner, int row);
    ~ProgramChangeListRowComponent() override;

    void paint (juce::Graphics& g) override;
    // A pop-up click (right button, or Ctrl) opens the row's menu; the row stays lit while it is open.
    void mouseDown (const juce::MouseEvent& event) override;
    // An assigned slot starts a "Reorder" drag; an empty one starts nothing.
    void mouseDrag (const juce::MouseEvent& event) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void handleAsyncUpdate() override;

    // The picture of a "Reorder" drag: the slot's patch name in white on black, the row's size.
    juce::Image createDragImage() const;

    QVJuce_UPB_ProgramChangeList& owner;
    QVJuce_UPB_PopupMenu contextMenu;
    bool highlighted = false;
    int row = -1;
    juce::String dragDescription;

private:
    void setHighlighted (bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramChangeListRowComponent)
};

class QVJuce_UPB_ProgramChangeList : public juce::ListBox, public juce::ListBoxModel, public juce::AsyncUpdater
{
public:
    QVJuce_UPB_ProgramChangeList (juce::ValueTree& slots, AlertManager& alertManager,
                                  QVJuce_UniversalPatchManager& patchManager);
    ~QVJuce_UPB_ProgramChangeList() override;

    // Always 128, whatever the tree holds.
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void resized() override;
    // Row height from the browser font scale, the content updated and repainted.
    void handleAsyncUpdate() override;

    // Slot n back to "Empty": its child is replaced by a fresh one.
    void resetSlot (int slotIndex);
    void clearAllSlots();
    bool isSlotAssigned (int slotIndex) const;

    // The three drops, from the row components. Each remembers its slot row and its details; when it
    // would replace an assigned slot and the user has not said otherwise, it asks first ("Cancel"
    // changes nothing; a closed editor answers nothing).
    void dropPatch (const juce::DragAndDropTarget::SourceDetails& details, int slotRow);
    void dropPatches (const juce::DragAndDropTarget::SourceDetails& details, int slotRow);
    void moveSlot (const juce::DragAndDropTarget::SourceDetails& details, int slotRow);

    // The editor's scale: the text height follows it.
    void setDisplayTransform (const juce::AffineTransform& transform);
    // The y of (50, 50) under the display transform, times the browser font scale.
    float getTextHeight() const;

    // Shows a row's menu at the mouse; onClosed hears the chosen id. Tests replace it, as no menu
    // window opens without a display.
    virtual void showRowMenu (ProgramChangeListRowComponent& rowComponent, std::function<void (int)> onClosed);

    juce::ValueTree& getSlots() noexcept { return slots; }

    juce::AffineTransform displayTransform;
    int dropRow = -1;
    juce::DragAndDropTarget::SourceDetails pendingDrop{{}, nullptr, {}};

private:
    enum class DropKind
    {
        onePatch,
        severalPatches,
        slotOntoSlot
    };

    bool asksBeforeOverwriting() const;
    // Asks the question of that kind of drop; `perform` runs on "continue" (0) and "continue and do not
    // ask again" (1), only while the drag's source still exists.
    void confirmOverwrite (DropKind kind, std::function<void()> perform);
    void assignSlot (int slotIndex, const juce::String& patchName, const juce::var& path);

    juce::ValueTree& slots;
    AlertManager& alertManager;
    QVJuce_UniversalPatchManager& patchManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_ProgramChangeList)
};
