/*
 * Shows the program-change slots as list rows that take patches by drag and drop, can be dragged
 * onto each other and can be cleared from a menu. A row component only handles mouse and drag
 * events; it passes the work to the list with its own row number. Each of the three drop methods
 * records the drop, packs the change into a closure and runs it at once, or through
 * confirmOverwrite when an assigned slot would be hit and asking is on. The slots live in a value
 * tree handed in from outside, and changes to it end in an async update that refreshes the rows.
 */
#include "browser/QVJuce_UPB_ProgramChangeList.h"

#include "browser/BrowserIds.h"
#include "browser/QVJuce_UPB_PatchList.h"
#include "patches/ProgramChangeSlots.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/UPB_StyleSheet.h"

namespace
{
// Must not be 0, because the menu reports 0 when it is dismissed.
constexpr int clearItemId = 1;

const juce::String overwriteQuestion{
    "The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"};

int rowHeightForFontScale()
{
    // The cast drops the fraction: a scale of 1.5 gives 52 from 52.5. A scale of 0.02 would give
    // 0, so the result is held at 1 or more.
    return std::max (1, static_cast<int> (35.0f * browserFontScale));
}
} // namespace

//==============================================================================
ProgramChangeListRowComponent::ProgramChangeListRowComponent (QVJuce_UPB_ProgramChangeList& list, int rowNumber)
    : owner (list), row (rowNumber), dragDescription (BrowserIds::reorderDrag)
{
    contextMenu.menu.addItem (juce::PopupMenu::Item ("Clear").setID (clearItemId));
}

ProgramChangeListRowComponent::~ProgramChangeListRowComponent()
{
    // A repaint still queued must not be delivered to a row that is being destroyed.
    cancelPendingUpdate();
}

void ProgramChangeListRowComponent::paint (juce::Graphics& g)
{
    if (!highlighted)
        return;

    auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel());
    const auto accent = look != nullptr ? look->getStyleSheet().getAccentColour() : juce::Colours::white;
    // The cast picks the 0 to 255 overload of withAlpha, so 0x40 is about a quarter opaque; a
    // plain int would be ambiguous with the float overload.
    g.setColour (accent.withAlpha (static_cast<juce::uint8> (0x40)));
    g.fillRect (getLocalBounds().expanded (1));
}

void ProgramChangeListRowComponent::setHighlighted (bool on)
{
    highlighted = on;
    repaint();
}

void ProgramChangeListRowComponent::mouseDown (const juce::MouseEvent& event)
{
    if (!(event.mods.isPopupMenu() || event.mods.isCtrlDown()))
        return;

    // The highlight marks the row the menu acts on. It goes off in the callback, which also runs
    // with 0 on dismissal.
    setHighlighted (true);
    // The menu is shown asynchronously and the list may delete this row before it closes, so the
    // callback holds a pointer that turns null instead of a bare this.
    juce::Component::SafePointer<ProgramChangeListRowComponent> self (this);
    owner.showRowMenu (*this,
                       [self] (int chosen)
                       {
                           if (self == nullptr)
                               return;
                           self->setHighlighted (false);
                           if (chosen == clearItemId)
                               self->owner.resetSlot (self->row);
                       });
}

juce::Image ProgramChangeListRowComponent::createDragImage() const
{
    // A row without a size yet still gives an image of at least one pixel each way.
    const int width = std::max (1, getWidth()), height = std::max (1, getHeight());
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF000000));
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.setFont (juce::Font (0.8f * static_cast<float> (height)));
    g.drawText (owner.getSlots().getChild (row)[ProgramChangeSlotIds::assignedPatch].toString(), 0, 0, width, height,
                juce::Justification::centredLeft, true);
    return image;
}

void ProgramChangeListRowComponent::mouseDrag (const juce::MouseEvent& event)
{
    // Empty slots cannot be dragged, and neither a plain click nor a pop-up press starts a drag.
    if (!event.mouseWasDraggedSinceMouseDown() || event.mods.isPopupMenu() || !owner.isSlotAssigned (row))
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // Drag events keep arriving while the mouse moves, so a drag already running must not be
    // started again.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    // A scale of 2.0 means two image pixels for each logical one, so the picture shows at 45% of
    // the row: a 200 by 40 row gives 180 by 36 pixels, drawn as 90 by 18.
    const auto picture = createDragImage().rescaled (std::max (1, static_cast<int> (getWidth() * 0.9f)),
                                                     std::max (1, static_cast<int> (getHeight() * 0.9f)));
    container->startDragging (dragDescription, this, juce::ScaledImage (picture, 2.0), false);
}

bool ProgramChangeListRowComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    // The descriptions accepted here must match the branches in itemDropped; one accepted only
    // here would highlight the row and then do nothing when dropped.
    return description == BrowserIds::programChangeDrag || description == BrowserIds::programChangeMultiDrag ||
           description == BrowserIds::reorderDrag;
}

void ProgramChangeListRowComponent::itemDragEnter (const SourceDetails&)
{
    setHighlighted (true);
}

void ProgramChangeListRowComponent::itemDragExit (const SourceDetails&)
{
    setHighlighted (false);
}

void ProgramChangeListRowComponent::itemDropped (const SourceDetails& details)
{
    const auto description = details.description.toString();
    if (description == BrowserIds::programChangeDrag)
        owner.dropPatch (details, row);
    else if (description == BrowserIds::programChangeMultiDrag)
        owner.dropPatches (details, row);
    else if (description == BrowserIds::reorderDrag)
        owner.moveSlot (details, row);

    // The framework may not call itemDragExit after a drop, so the highlight from itemDragEnter is
    // removed here.
    setHighlighted (false);
}

void ProgramChangeListRowComponent::handleAsyncUpdate()
{
    repaint();
}

//==============================================================================
QVJuce_UPB_ProgramChangeList::QVJuce_UPB_ProgramChangeList (juce::ValueTree& slotsTree, AlertManager& alerts,
                                                            QVJuce_UniversalPatchManager& manager)
    : slots (slotsTree), alertManager (alerts), patchManager (manager)
{
    setModel (this);
    setRowHeight (rowHeightForFontScale());
    setMultipleSelectionEnabled (false);
}

QVJuce_UPB_ProgramChangeList::~QVJuce_UPB_ProgramChangeList()
{
    cancelPendingUpdate();
    // The list is its own model, so the base class has to let go of it before this part of the
    // object is gone.
    setModel (nullptr);
}

int QVJuce_UPB_ProgramChangeList::getNumRows()
{
    // The row count is fixed and does not follow the tree. If the tree holds fewer children, the
    // rows beyond them are still painted but get no row component.
    return ProgramChangeSlotIds::numberOfSlots;
}

void QVJuce_UPB_ProgramChangeList::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                     bool rowIsSelected)
{
    auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel());
    if (look == nullptr)
        return;

    const auto slot = slots.getChild (row);
    look->drawProgramChangeRow (row, g, width, height, slot[ProgramChangeSlotIds::assignedPatch].toString(),
                                slot.isValid() ? slot.getType().toString() : juce::String(), rowIsSelected);
}

juce::Component* QVJuce_UPB_ProgramChangeList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The framework hands over ownership of the existing component, so it must be deleted here
    // whenever it is not returned.
    if (row >= slots.getNumChildren())
    {
        delete existing;
        return nullptr;
    }

    auto* rowComponent = dynamic_cast<ProgramChangeListRowComponent*> (existing);
    if (rowComponent == nullptr)
    {
        delete existing;
        rowComponent = new ProgramChangeListRowComponent (*this, row);
    }

    // Components are reused for other rows as the list scrolls, so the number is set on each
    // refresh; drops and menu choices go to the slot it names.
    rowComponent->row = row;
    rowComponent->contextMenu.itemHeight = getTextHeight();
    return rowComponent;
}

void QVJuce_UPB_ProgramChangeList::resized()
{
    juce::ListBox::resized();
    // The scroll bar takes 3% of the width, rounded down: 250 gives 7.
    getViewport()->setScrollBarThickness (static_cast<int> (static_cast<float> (getWidth()) * 0.03f));
}

void QVJuce_UPB_ProgramChangeList::handleAsyncUpdate()
{
    // The new height is set before updateContent, which lays out the rows and refreshes their
    // components, and with them the menu item height. Several triggers before this runs end in one
    // refresh.
    setRowHeight (rowHeightForFontScale());
    updateContent();
    repaint();
}

void QVJuce_UPB_ProgramChangeList::showRowMenu (ProgramChangeListRowComponent& rowComponent,
                                                std::function<void (int)> onClosed)
{
    rowComponent.contextMenu.show (std::move (onClosed), rowComponent);
}

//==============================================================================
void QVJuce_UPB_ProgramChangeList::resetSlot (int slotIndex)
{
    if (!juce::isPositiveAndBelow (slotIndex, slots.getNumChildren()))
        return;

    // The child is replaced, not emptied, and goes back at the same index so that the other slots
    // keep their numbers. A ValueTree handle taken earlier still refers to the detached old child,
    // so look the slot up again after a reset.
    slots.removeChild (slotIndex, nullptr);
    slots.addChild (ProgramChangeSlots::createEmptySlot (slotIndex), slotIndex, nullptr);
    triggerAsyncUpdate();
}

void QVJuce_UPB_ProgramChangeList::clearAllSlots()
{
    for (int slot = 0; slot < ProgramChangeSlotIds::numberOfSlots; ++slot)
        resetSlot (slot);
    triggerAsyncUpdate();
}

bool QVJuce_UPB_ProgramChangeList::isSlotAssigned (int slotIndex) const
{
    return ProgramChangeSlots::isAssigned (slots.getChild (slotIndex));
}

void QVJuce_UPB_ProgramChangeList::assignSlot (int slotIndex, const juce::String& patchName, const juce::var& path)
{
    // A ValueTree is a shared handle, so writing to this local changes the slot in the tree. No
    // refresh is triggered here; the caller does that once after its last assignment.
    auto slot = slots.getChild (slotIndex);
    if (!slot.isValid())
        return;

    slot.setProperty (ProgramChangeSlotIds::assignedPatch, patchName, nullptr);
    slot.setProperty (ProgramChangeSlotIds::path, path.isVoid() ? juce::var (juce::String()) : path, nullptr);
}

bool QVJuce_UPB_ProgramChangeList::asksBeforeOverwriting() const
{
    // A state without this property reads as false, and then nothing is asked.
    return static_cast<bool> (
        patchManager.getProgramChangeOverwriteState()[ProgramChangeSlotIds::askBeforeOverwriting]);
}

// Expects pendingDrop to be set already, since the source component is taken from it. The kinds
// differ only in wording; the second button turns off the same setting for all of them.
void QVJuce_UPB_ProgramChangeList::confirmOverwrite (DropKind kind, std::function<void()> perform)
{
    juce::String hint, answer, answerAndHide;
    switch (kind)
    {
    case DropKind::onePatch:
        hint = "Press OK & Hide to not show this message again.";
        answer = "OK";
        answerAndHide = "OK & Hide";
        break;
    case DropKind::severalPatches:
        hint = "Press Overwrite and Hide to not show this message again.";
        answer = "Overwrite";
        answerAndHide = "Overwrite and Hide";
        break;
    case DropKind::slotOntoSlot:
        hint = "Press Overwrite and Hide to not show this message again when this plugin is reopened.";
        answer = "Overwrite";
        answerAndHide = "Overwrite and Hide";
        break;
    }

    juce::Component::SafePointer<QVJuce_UPB_ProgramChangeList> self (this);
    // Copied now because another drop may replace pendingDrop before the answer comes. It is a
    // weak reference and becomes null when the dragged row is deleted.
    const auto source = pendingDrop.sourceComponent;
    alertManager.presentAlert (
        [self, source, perform = std::move (perform)] (int chosen)
        {
            // Only the two "continue" buttons go on; an alert closed with the editor calls nobody.
            if (self == nullptr || (chosen != 0 && chosen != 1))
                return;
            // Stored before the source is checked, so the choice not to be asked again is kept
            // even when the drop itself can no longer be carried out.
            if (chosen == 1)
                self->patchManager.getProgramChangeOverwriteState().setProperty (
                    ProgramChangeSlotIds::askBeforeOverwriting, false, nullptr);
            if (source != nullptr)
                perform();
        },
        "WARNING", overwriteQuestion + hint, answer, answerAndHide, "Cancel", false, false);
}

void QVJuce_UPB_ProgramChangeList::dropPatch (const juce::DragAndDropTarget::SourceDetails& details, int slotRow)
{
    dropRow = slotRow;
    pendingDrop = details;
    if (!slots.getChild (slotRow).isValid())
        return;

    auto* source = dynamic_cast<PatchListboxRowComponent*> (details.sourceComponent.get());
    if (source == nullptr || !source->rowTree.isValid())
        return;

    // What was dropped is taken now: the rows may be rebuilt while the question is open.
    const auto name = source->rowTree.getType().toString();
    const auto path = source->rowTree[BrowserIds::path];
    juce::Component::SafePointer<QVJuce_UPB_ProgramChangeList> self (this);
    auto perform = [self, slotRow, name, path]
    {
        if (self == nullptr)
            return;
        self->assignSlot (slotRow, name, path);
        self->triggerAsyncUpdate();
    };

    // An empty slot is filled without a question, whatever the setting.
    if (isSlotAssigned (slotRow) && asksBeforeOverwriting())
        confirmOverwrite (DropKind::onePatch, std::move (perform));
    else
        perform();
}

void QVJuce_UPB_ProgramChangeList::dropPatches (const juce::DragAndDropTarget::SourceDetails& details, int slotRow)
{
    dropRow = slotRow;
    pendingDrop = details;

    auto* source = dynamic_cast<PatchListboxRowComponent*> (details.sourceComponent.get());
    if (source == nullptr || source->owner == nullptr)
        return;

    const auto marked = source->owner->buildMultiDragTree();
    const int count = marked.getNumChildren();

    bool overwrites = false;
    // Stops at the first assigned slot or past the last one. Three patches dropped on the last
    // slot but one test two slots, the same ones perform would fill.
    for (int j = 0; j < count && slots.getChild (slotRow + j).isValid() && !overwrites; ++j)
        overwrites = isSlotAssigned (slotRow + j);

    juce::Component::SafePointer<QVJuce_UPB_ProgramChangeList> self (this);
    juce::Component::SafePointer<QVJuce_UPB_PatchList> patchList (source->owner);
    auto perform = [self, patchList, slotRow, marked]
    {
        if (self == nullptr)
            return;
        // Patches that would land past the last slot are left out.
        for (int j = 0; j < marked.getNumChildren() && self->slots.getChild (slotRow + j).isValid(); ++j)
        {
            const auto patch = marked.getChild (j);
            self->assignSlot (slotRow + j, patch.getType().toString(), patch[BrowserIds::path]);
        }
        // The marks go only once the patches are assigned, so cancelling the question leaves them
        // for another try. The patch list has its own weak pointer because it may disappear
        // separately from this list.
        if (patchList != nullptr)
            patchList->clearMultiDragMarks();
        self->triggerAsyncUpdate();
    };

    if (overwrites && asksBeforeOverwriting())
        confirmOverwrite (DropKind::severalPatches, std::move (perform));
    else
        perform();
}

void QVJuce_UPB_ProgramChangeList::moveSlot (const juce::DragAndDropTarget::SourceDetails& details, int slotRow)
{
    dropRow = slotRow;
    pendingDrop = details;

    auto* source = dynamic_cast<ProgramChangeListRowComponent*> (details.sourceComponent.get());
    if (source == nullptr)
        return;

    // The number is copied because the source component may be given another row while the
    // question is open.
    const int from = source->row;
    juce::Component::SafePointer<QVJuce_UPB_ProgramChangeList> self (this);
    auto perform = [self, from, slotRow]
    {
        // Without the test for the same row, the reset below would empty the slot that was dropped
        // on itself.
        if (self == nullptr || from == slotRow)
            return;
        // Both slots are looked up when the move is carried out, since a reset in the meantime
        // would have replaced the child.
        auto target = self->slots.getChild (slotRow);
        const auto moved = self->slots.getChild (from);
        if (!target.isValid() || !moved.isValid())
            return;
        // The target keeps its type and takes the patch and its path: the assignment moves, it is
        // never swapped or doubled.
        target.copyPropertiesFrom (moved, nullptr);
        // Must follow the copy, which reads the old slot. Moving slot 2 onto slot 5 leaves the
        // patch in 5 and an empty 2; resetSlot also triggers the refresh.
        self->resetSlot (from);
    };

    // Asked also when a slot is dropped on itself: the answer may be to stop asking.
    if (isSlotAssigned (slotRow) && asksBeforeOverwriting())
        confirmOverwrite (DropKind::slotOntoSlot, std::move (perform));
    else
        perform();
}

//==============================================================================
void QVJuce_UPB_ProgramChangeList::setDisplayTransform (const juce::AffineTransform& transform)
{
    displayTransform = transform;
    // The transform only affects getTextHeight, whose result reaches the rows' menus when the
    // refresh runs.
    triggerAsyncUpdate();
}

float QVJuce_UPB_ProgramChangeList::getTextHeight() const
{
    // This is the y coordinate of the point (50, 50) after the transform, times the font scale. At
    // scale 1 the identity gives 50 and halving gives 25; a vertical shift of 10 counts too,
    // making 60.
    return (displayTransform.mat10 * 50.0f + displayTransform.mat11 * 50.0f + displayTransform.mat12) *
           browserFontScale;
}
