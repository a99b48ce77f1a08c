/*
 * Shows the patches as list rows with a heart, an alpha sign, a context menu and, in program
 * change mode, marks for dragging one or several rows. Each row is a node whose type name is the
 * patch name, and its properties hold the path, favourite, alpha and drag mark. A click reaches
 * the row component first, which marks, opens the menu or hands it on to the list box; a selection
 * then asks the library to load the patch. The library answers through patchSelected, which keeps
 * the record and selects its row. Selections made by the code itself run under suppressRowAction
 * so that they load nothing.
 */
#include "browser/QVJuce_UPB_PatchList.h"

#include "browser/BrowserIds.h"
#include "browser/PatchSortOrders.h"
#include "patches/MessageNames.h"
#include "patches/PatchTree.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"

namespace
{
// Item ids start at 1 because a pop-up menu reports 0 when it is closed without a choice.
constexpr int deleteItemId = 1;
constexpr int showFileItemId = 2;

const juce::Colour unselectedMark (0xFFFFFFFF);
const juce::Colour selectedMark (0xFF000000);
const juce::Colour restingHeart (0xFF808080);

// The share of the row the name may use: it stops before the alpha mark or the heart.
int textWidthFor (const juce::ValueTree& row, int width)
{
    // A row 200 wide gives the name 150 with an alpha mark and 170 without. The two shares equal
    // the left edges set in resized and have to change together with them.
    return static_cast<int> (static_cast<float> (width) * (row.hasProperty (BrowserIds::alpha) ? 0.75f : 0.85f));
}

// A missing row, or an empty or relative path, gives an empty File, as juce::File expects an
// absolute path. Callers can test the result without looking at the path.
juce::File fileOf (const juce::ValueTree& row)
{
    const auto path = row[BrowserIds::path].toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// A row without the property reads as false, so rows never marked need no initial value.
bool isMarked (const juce::ValueTree& row)
{
    return static_cast<bool> (row[BrowserIds::multiDrag]);
}

// An outline `inset` pixels inside the row, whose right side keeps clear of the strip under the
// scroll bar as the row's painted face does.
juce::Rectangle<float> outlineInsideFace (int width, int height, float inset)
{
    // If the face ends at 190 in a row 200 wide, an inset of 3 puts the right side at 187 and
    // makes the outline 184 wide.
    const float right =
        std::min (QVJuce_UPB_LookAndFeel::patchRowFace (width, height).getRight(), static_cast<float> (width)) - inset;
    // Clamped at zero, so that a row smaller than the two insets gives an empty outline and not a
    // negative size.
    return {inset, inset, std::max (right - inset, 0.0f), std::max (static_cast<float> (height) - 2.0f * inset, 0.0f)};
}
} // namespace

//==============================================================================
PatchListboxRowComponent::PatchListboxRowComponent (QVJuce_UPB_PatchList& list, int rowNumber)
    : owner (&list), dragDescription (BrowserIds::programChangeDrag),
      heartFilledImage (EmbeddedPictures::heartFilled()), heartOutlineImage (EmbeddedPictures::heartOutline()),
      alphaImage (EmbeddedPictures::alphaSign())
{
    // Every click comes here first: a pop-up click must not reach the framework's row, which would
    // select the row and load its patch before the menu opens.
    setInterceptsMouseClicks (true, true);

    // A sign, not a control: it takes no clicks, but stays enabled so that the look draws it at full
    // strength (a disabled image button is drawn faded).
    addAndMakeVisible (alphaMark);
    alphaMark.setInterceptsMouseClicks (false, false);
    alphaMark.setWantsKeyboardFocus (false);

    addAndMakeVisible (favouriteButton);
    favouriteButton.setBufferedToImage (true);
    favouriteButton.setClickingTogglesState (true);
    // The button has already flipped when onClick runs, so its toggle state is the new value.
    // Writing it to the row tells the tree's listeners, and nothing else needs calling here.
    favouriteButton.onClick = [this]
    {
        if (rowTree.isValid())
            rowTree.setProperty (BrowserIds::favourite, favouriteButton.getToggleState(), nullptr);
    };

    // The marks need their first images here, because setRow renews them only when the selected
    // state differs from wasSelected.
    setMarkColours (false);
    setRow (rowNumber);
}

PatchListboxRowComponent::~PatchListboxRowComponent() = default;

// Tints the marks for a selected or unselected row. An image button shows its "down" picture while
// toggled on, so the filled heart stands for a favourite and the grey outline for the rest. The
// final 0.0f lets the whole rectangle of the heart take clicks, including its transparent parts.
void PatchListboxRowComponent::setMarkColours (bool rowIsSelected)
{
    const auto mark = rowIsSelected ? selectedMark : unselectedMark;
    alphaMark.setImages (false, true, true, alphaImage, 1.0f, mark, alphaImage, 1.0f, mark, alphaImage, 1.0f, mark,
                         0.0f);
    favouriteButton.setImages (false, true, true, heartOutlineImage, 1.0f, restingHeart, heartOutlineImage, 1.0f, mark,
                               heartFilledImage, 1.0f, mark, 0.0f);
}

// Points this component at another row. The list box reuses row components while scrolling and
// after updates, so everything that depends on the row must be renewed here.
void PatchListboxRowComponent::setRow (int rowNumber)
{
    row = rowNumber;
    rowTree = owner->getRowTree().getChild (row);
    alphaMark.setVisible (rowTree.hasProperty (BrowserIds::alpha));

    const bool selected = owner->getSelectedRow (0) == row;
    if (selected != wasSelected)
        setMarkColours (selected);

    // Set without a notification: showing a row's state must not look like a click on its heart.
    favouriteButton.setToggleState (static_cast<bool> (rowTree[BrowserIds::favourite]), juce::dontSendNotification);
    wasSelected = selected;
    repaint();
}

void PatchListboxRowComponent::resized()
{
    // The left edges, 0.75 and 0.85, are where textWidthFor ends the name.
    alphaMark.setBoundsRelative (0.75f, 0.08f, 0.1f, 0.8f);
    favouriteButton.setBoundsRelative (0.85f, 0.1f, 0.1f, 0.8f);
}

void PatchListboxRowComponent::paint (juce::Graphics& g)
{
    // Under another look this is null; the name is then left out and the menu outline falls back
    // to white.
    auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel());
    const int width = getWidth(), height = getHeight();

    if (owner->programChangeMode && look != nullptr)
    {
        // The list paints the row without its name in this mode; the name goes here, over the marks.
        const bool selected = owner->isRowSelected (row);
        const float inset = look->textInsetProportion;
        // In a row 200 wide without an alpha mark the text share is 170. With an inset proportion
        // of 0.1 the name starts at 17 and is 153 wide, so it ends at 170, where the heart begins.
        const int textWidth = textWidthFor (rowTree, width);
        g.setColour (selected ? juce::Colour (0xFF000000) : look->findColour (juce::ListBox::textColourId));
        g.setFont (look->getStyleSheet().getTextFont());
        g.drawText (rowTree.getType().toString(), static_cast<int> (static_cast<float> (textWidth) * inset), 0,
                    static_cast<int> ((1.0f - inset) * static_cast<float> (textWidth)), height,
                    juce::Justification::centredLeft, true);

        if (isMarked (rowTree))
        {
            g.setColour (juce::Colour (0xFFFFFFFF));
            g.drawRoundedRectangle (outlineInsideFace (width, height, 3.0f), 8.0f, 2.0f);
        }
    }

    // Drawn in both modes, and kept until the callback in showContextMenuForRow clears menuOpen.
    if (menuOpen)
    {
        g.setColour (look != nullptr ? look->getStyleSheet().getAccentColour() : juce::Colours::white);
        g.drawRoundedRectangle (outlineInsideFace (width, height, 2.0f), 8.0f, 2.0f);
    }
}

// Hands a mouse event to the list box's own row component, the parent, which does the selecting.
// The event is made relative to the parent first, and the call through the member pointer still
// reaches the parent's override.
template <typename Handler>
void PatchListboxRowComponent::passToListRow (const juce::MouseEvent& event, Handler handler)
{
    if (auto* listRow = getParentComponent())
        (listRow->*handler) (event.getEventRelativeTo (listRow));
}

void PatchListboxRowComponent::mouseDown (const juce::MouseEvent& event)
{
    // Cleared on every press, so a menu click whose release never arrived cannot silence the next
    // one.
    menuClickInProgress = false;

    // In this mode a press only sets drag marks: it neither loads the patch nor opens the menu,
    // and Ctrl serves for marking.
    if (owner->programChangeMode)
    {
        markForDrag (event);
        return;
    }

    if (event.mods.isPopupMenu() || event.mods.isCtrlDown())
    {
        // Set before the menu opens, so that the drag, release or double click belonging to this
        // press is kept from the list row.
        menuClickInProgress = true;
        owner->showContextMenuForRow (row);
        return;
    }

    passToListRow (event, &juce::Component::mouseDown);
}

void PatchListboxRowComponent::mouseUp (const juce::MouseEvent& event)
{
    // The exchange comes first so that the flag is cleared in either mode. The list row saw no
    // press for a menu click and must not get its release.
    if (std::exchange (menuClickInProgress, false) || owner->programChangeMode)
        return;

    passToListRow (event, &juce::Component::mouseUp);
}

void PatchListboxRowComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (menuClickInProgress || owner->programChangeMode || event.mods.isPopupMenu() || event.mods.isCtrlDown())
        return;

    passToListRow (event, &juce::Component::mouseDoubleClick);
}

// Ctrl flips this row's mark, Shift marks a range, and a plain press on an unmarked row makes it
// the only marked one. A plain press on a marked row changes no mark.
void PatchListboxRowComponent::markForDrag (const juce::MouseEvent& event)
{
    auto& rows = owner->getRowTree();

    if (event.mods.isCtrlDown())
    {
        rowTree.setProperty (BrowserIds::multiDrag, !isMarked (rowTree), nullptr);
    }
    else if (event.mods.isShiftDown())
    {
        // With marks present and the anchor at 3, Shift on row 6 marks 3 to 6 and leaves marks
        // elsewhere. With no marks the range starts at row 0, so Shift on row 4 marks 0 to 4.
        // Marks without an anchor add just the pressed row.
        int from = 0;
        if (owner->countMultiDragMarks() > 0)
            from = owner->multiDragAnchor >= 0 ? owner->multiDragAnchor : row;
        else
            owner->clearMultiDragMarks();

        // The lower end is taken first, so a range also works upwards from the anchor.
        for (int r = std::min (from, row); r <= std::max (from, row); ++r)
            rows.getChild (r).setProperty (BrowserIds::multiDrag, true, nullptr);
    }
    else if (!isMarked (rowTree))
    {
        // A press on a marked row keeps every mark, so the marked group can be dragged.
        owner->clearMultiDragMarks();
        rowTree.setProperty (BrowserIds::multiDrag, true, nullptr);
    }

    // Comes after the branches because clearMultiDragMarks sets the anchor to -1.
    owner->multiDragAnchor = row;
    // Other rows may have gained or lost marks, so the whole list is refreshed and not just this
    // row.
    owner->triggerAsyncUpdate();
    repaint();
}

// Besides making the label it sets dragDescription to the single or the multiple kind, so it has
// to run before startDragging uses that.
juce::String PatchListboxRowComponent::getDragLabel()
{
    const auto name = rowTree.getType().toString();
    const int marks = owner->countMultiDragMarks();

    // With three marks and "Bass" under the mouse the label reads "Bass + 2 more".
    if (marks > 1)
    {
        dragDescription = BrowserIds::programChangeMultiDrag;
        return name + " + " + juce::String (marks - 1) + " more";
    }

    dragDescription = BrowserIds::programChangeDrag;
    return name;
}

juce::Image PatchListboxRowComponent::createDragImage (const juce::String& label) const
{
    // At least one pixel each way, since a row without a size could not give a valid image.
    const int width = std::max (1, getWidth()), height = std::max (1, getHeight());
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF000000));
    g.setColour (juce::Colour (0xFFFFFFFF));
    g.setFont (juce::Font (0.8f * static_cast<float> (height)));
    g.drawText (label, 0, 0, width, height, juce::Justification::centredLeft, true);
    return image;
}

void PatchListboxRowComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (menuClickInProgress)
        return;

    if (!owner->programChangeMode)
    {
        passToListRow (event, &juce::Component::mouseDrag);
        return;
    }

    // Small movements within a click are not yet a drag, and a component whose row is gone has
    // nothing to drag.
    if (!event.mouseWasDraggedSinceMouseDown() || !rowTree.isValid())
        return;
    // A Ctrl press may just have unmarked this row while others stay marked; dragging it would
    // carry a group it is not part of.
    if (owner->hasMultiDragMarks() && !isMarked (rowTree))
        return;

    const auto label = getDragLabel();
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // Drag events keep arriving while the mouse moves, so a drag already under way must not be
    // started again.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    // A row of 200 by 40 gives a picture of 180 by 36 pixels. The scale of 2.0 below means two
    // pixels per unit, so it appears as 90 by 18.
    const auto picture = createDragImage (label).rescaled (std::max (1, static_cast<int> (getWidth() * 0.9f)),
                                                           std::max (1, static_cast<int> (getHeight() * 0.9f)));
    container->startDragging (dragDescription, this, juce::ScaledImage (picture, 2.0), false);
}

//==============================================================================
QVJuce_UPB_PatchList::QVJuce_UPB_PatchList (const juce::Identifier& rowTreeType, std::shared_ptr<juce::ValueTree> state,
                                            const juce::Identifier& key, QVJuce_UniversalPatchManager& manager,
                                            QVJuce_UPB_MDL_Manager& metadataLibrary, AlertManager& alerts)
    : QVJuce_UPB_List (rowTreeType, std::move (state), key, manager, metadataLibrary, alerts),
      revealFile ([this] (const juce::File& file) { fileOpener.reveal (file); })
{
    // When the file cannot be shown, the user gets an alert with its full path.
    fileOpener.onFailed = [this] (const juce::File& file)
    {
        alertManager.presentAlert ([] (int) {}, "SHOW PATCH FILE",
                                   fileNotShownMessage + "\n\n" + file.getFullPathName(), "OK", {}, {}, false, false);
    };
    focusPosition = 1;
    addContextMenuItems();
    // The library keeps a reference to this list from here on; the destructor takes it back, or
    // later calls would reach a deleted object.
    library.addListener (this);
}

QVJuce_UPB_PatchList::~QVJuce_UPB_PatchList()
{
    library.removeListener (this);
}

//==============================================================================
void QVJuce_UPB_PatchList::rowChosen (int row)
{
    // Set while showPatch or refreshSelection changes the selection. Without this test, showing
    // the playing patch would load it again.
    if (suppressRowAction)
        return;

    const auto child = rows.getChild (row);
    if (!child.isValid())
        return;

    // Tells listBoxItemClicked that the selection change of this click has already loaded the
    // patch.
    rowChosenSinceLastClick = true;
    library.selectPatch (child.getType().toString(), true);
}

juce::ValueTree QVJuce_UPB_PatchList::findRowOfCurrentRecord() const
{
    // The record may be unset or its row filtered out of the list; both give an invalid tree,
    // which callers must test for.
    const auto name = currentRecord[PatchIds::name].toString();
    return name.isEmpty() ? juce::ValueTree() : rows.getChildWithName (name);
}

// Steps from the playing patch and not from the selected row, and does nothing when that patch is
// not listed.
void QVJuce_UPB_PatchList::selectSibling (int step)
{
    const auto current = findRowOfCurrentRecord();
    if (!current.isValid())
        return;

    // Before the first or after the last row getChild gives an invalid tree, so stepping stops at
    // the ends and does not wrap round.
    const auto sibling = rows.getChild (rows.indexOf (current) + step);
    if (sibling.isValid())
        library.selectPatch (sibling.getType().toString(), true);
}

void QVJuce_UPB_PatchList::selectPreviousRow (bool)
{
    selectSibling (-1);
}

void QVJuce_UPB_PatchList::selectNextRow (bool)
{
    selectSibling (1);
}

// Builds the items for contextMenuRow, which the caller sets first. When that is no valid row the
// name is empty, rowOf gives -1, and both actions end without doing anything.
void QVJuce_UPB_PatchList::addContextMenuItems()
{
    // The menu can outlive the list, so the actions hold a safe pointer and test it before use.
    juce::Component::SafePointer<QVJuce_UPB_PatchList> self (this);
    const auto target = rows.getChild (contextMenuRow);
    const auto name = target.getType().toString();

    // The actions run after the menu has closed: they find the patch by its name, in case the rows
    // changed meanwhile.
    const auto rowOf = [self, name]
    { return self == nullptr || name.isEmpty() ? -1 : self->rows.indexOf (self->rows.getChildWithName (name)); };

    contextMenu.menu.addItem (juce::PopupMenu::Item ("Delete Patch")
                                  .setID (deleteItemId)
                                  .setAction (
                                      [self, rowOf]
                                      {
                                          if (self != nullptr)
                                              self->deletePatch (rowOf());
                                      }));
    // Greyed out only for a real row whose file does not exist. That is looked up when the menu is
    // built, so showPatchFile checks once more.
    contextMenu.menu.addItem (juce::PopupMenu::Item ("Show Patch File")
                                  .setID (showFileItemId)
                                  .setEnabled (!target.isValid() || fileOf (target).existsAsFile())
                                  .setAction (
                                      [self, rowOf]
                                      {
                                          if (self != nullptr)
                                              self->showPatchFile (rowOf());
                                      }));
}

void QVJuce_UPB_PatchList::showContextMenuForRow (int row)
{
    const auto target = rows.getChild (row);
    if (!target.isValid())
        return;

    // Must come before addContextMenuItems, which takes its target from this field.
    contextMenuRow = row;
    // The same menu object serves every row, so the items of the previous opening are removed
    // first.
    contextMenu.menu.clear();
    contextMenu.menu.addSectionHeader (target.getType().toString());
    addContextMenuItems();

    // Null when the row is scrolled out of view. The safe pointer also covers a row component that
    // is deleted while the menu is open.
    juce::Component::SafePointer<PatchListboxRowComponent> shownOn (
        dynamic_cast<PatchListboxRowComponent*> (getComponentForRowNumber (row)));
    if (shownOn != nullptr)
    {
        shownOn->menuOpen = true;
        shownOn->repaint();
    }

    showMenu (contextMenu,
              [shownOn] (int)
              {
                  if (shownOn != nullptr)
                  {
                      shownOn->menuOpen = false;
                      shownOn->repaint();
                  }
              });
}

//==============================================================================
void QVJuce_UPB_PatchList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel());
    if (look == nullptr)
        return;

    const auto child = rows.getChild (row);
    // The row component draws the name itself in this mode, so an empty one is passed here to keep
    // it from being drawn twice.
    if (programChangeMode)
        look->drawPatchListRow (row, g, width, height, width, {}, rowIsSelected);
    else
        look->drawPatchListRow (row, g, width, height, textWidthFor (child, width), child.getType().toString(),
                                rowIsSelected);
}

// The list box hands over ownership of the existing component: it must be returned for reuse or
// deleted, and whatever is returned belongs to the list box.
juce::Component* QVJuce_UPB_PatchList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list box may ask for positions past the last row to fill its view; those get no
    // component.
    if (row >= rows.getNumChildren())
    {
        delete existing;
        return nullptr;
    }

    if (auto* rowComponent = dynamic_cast<PatchListboxRowComponent*> (existing))
    {
        rowComponent->setRow (row);
        return rowComponent;
    }

    delete existing;
    return new PatchListboxRowComponent (*this, row);
}

void QVJuce_UPB_PatchList::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // The second click of a double click must not load the patch again; listBoxItemDoubleClicked
    // deals with it.
    if (event.getNumberOfClicks() > 1)
    {
        rowChosenSinceLastClick = false;
        return;
    }

    // A click on the row already selected raises no selection change, so the patch is loaded from
    // here. First click on row 5: selectedRowsChanged loads it and sets the flag, which is cleared
    // below. A later single click on row 5 finds the flag clear and the same row, and loads it
    // again.
    if (row == lastClickedRow && event.mods.isLeftButtonDown() && !rowChosenSinceLastClick)
        rowChosen (row);

    if (!programChangeMode && (event.mods.isPopupMenu() || event.mods.isCtrlDown()))
        showContextMenuForRow (row);

    lastClickedRow = row;
    rowChosenSinceLastClick = false;
    triggerAsyncUpdate();
}

void QVJuce_UPB_PatchList::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    if (!programChangeMode && onRowDoubleClicked)
        onRowDoubleClicked();
}

void QVJuce_UPB_PatchList::selectedRowsChanged (int lastSelectedRow)
{
    // An empty selection is not stored, so the last row numbers stay in the browser state when the
    // code deselects everything.
    if (getNumSelectedRows() > 0 && browserState != nullptr)
    {
        juce::Array<juce::var> indices;
        for (const int row : getSelectedRowIndices())
            indices.add (row);
        browserState->setProperty (stateKey, indices, nullptr);
    }

    // The value is -1 when the selection became empty, and then there is nothing to load.
    if (lastSelectedRow >= 0)
        rowChosen (lastSelectedRow);
}

bool QVJuce_UPB_PatchList::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    // The arrows step from the playing patch through the library instead of moving the list box's
    // own selection. In program change mode they are left unhandled.
    if (!programChangeMode && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
    {
        if (code == juce::KeyPress::upKey)
            selectPreviousRow (false);
        else
            selectNextRow (false);
        return true;
    }
    if (code == juce::KeyPress::leftKey)
    {
        moveKeyboardFocusToSibling (false);
        return true;
    }
    // The right key is reported as handled though nothing happens, so it is not passed on; other
    // keys are left to the parent.
    return code == juce::KeyPress::rightKey;
}

void QVJuce_UPB_PatchList::handleAsyncUpdate()
{
    // Set before the scroll step below, which reads it, so that one vertical step moves the view
    // by one row at any font scale.
    setRowHeight (rowHeightForFontScale());
    getViewport()->setSingleStepSizes (20, getRowHeight());
    updateContent();
    updateContent();
    repaint();
}

void QVJuce_UPB_PatchList::patchSelected (const juce::ValueTree& record)
{
    // A record that is not marked as selected must not replace the current one.
    if (!static_cast<bool> (record[PatchIds::selected]))
        return;

    currentRecord = record;
    // Cleared before showPatch, which would otherwise select no row for this record.
    unlistedPatchPlays = false;
    showPatch ({});
}

// Leaves currentRecord as it was, but the flag makes showPatch ({}) select nothing until
// patchSelected brings a record. Rebuilding or sorting the list thus does not mark the earlier
// patch again, while selectSibling still steps from it.
void QVJuce_UPB_PatchList::showUnlistedPatch()
{
    unlistedPatchPlays = true;
    refreshSelection (true);
}

//==============================================================================
void QVJuce_UPB_PatchList::addPatchRow (const juce::String& name, const juce::String& path, int favourite, int alpha)
{
    // The name identifies the row, so a second patch of the same name is ignored and the first
    // keeps its path and marks.
    if (hasRow (name))
        return;

    juce::ValueTree row (name);
    row.setProperty (BrowserIds::path, path, nullptr);
    row.setProperty (BrowserIds::favourite, favourite, nullptr);
    if (alpha >= 0)
        row.setProperty (BrowserIds::alpha, alpha, nullptr);
    rows.appendChild (row, nullptr);
}

// Sorts the rows in place. A mode outside 1 to 4 is remembered but leaves the order alone, as with
// 0 when none was stored.
void QVJuce_UPB_PatchList::setSortMode (int mode)
{
    sortMode = mode;
    switch (mode)
    {
    case 1:
        PatchSortOrders::sortRows (rows, AtoZComparator());
        break;
    case 2:
        PatchSortOrders::sortRows (rows, ZtoAComparator());
        break;
    case 3:
        PatchSortOrders::sortRows (rows, FavouritesComparator());
        break;
    case 4:
        PatchSortOrders::sortRows (rows, AlphaPatchesComparator());
        break;
    default:
        break;
    }
    // The list box selects by row number, so after sorting the current patch has to be found and
    // selected anew.
    showPatch ({});
}

// For rows that already stand in the order of this mode: it only remembers the mode and selects
// the current patch again, sparing a second sort.
void QVJuce_UPB_PatchList::takeSortedRows (int mode)
{
    sortMode = mode;
    showPatch ({});
}

void QVJuce_UPB_PatchList::showPatch (const juce::String& name)
{
    // Until a first record has arrived nothing is selected, even when a name is given.
    if (!currentRecord.isValid())
        return;

    // A given name wins; otherwise it is the current record's name, or none while an unlisted
    // patch plays. With no name, or one that is not listed, row becomes -1 and the selection is
    // emptied.
    const auto target = name.isNotEmpty()    ? name
                        : unlistedPatchPlays ? juce::String()
                                             : currentRecord[PatchIds::name].toString();
    const int row = target.isEmpty() ? -1 : rows.indexOf (rows.getChildWithName (target));

    // The list box selects only rows within the count it last took, so the count is renewed before
    // selectRow.
    takeRowCount();
    // Selecting calls selectedRowsChanged at once, so the flag has to surround both calls.
    suppressRowAction = true;
    if (row >= 0)
        selectRow (row);
    else
        deselectAllRows();
    suppressRowAction = false;
    triggerAsyncUpdate();

    if (row >= 0)
        scrollToEnsureRowIsOnscreen (row);
}

void QVJuce_UPB_PatchList::selectRandomPatch()
{
    const int count = rows.getNumChildren();
    if (count < 2)
        return;

    // Never the patch that is playing: a random choice that changes nothing looks broken.
    const int current = rows.indexOf (findRowOfCurrentRecord());
    // With five rows and row 2 both selected and playing, the candidates are 0, 1, 3 and 4, and
    // nextInt (4) picks one of those four positions.
    juce::Array<int> candidates;
    for (int row = 0; row < count; ++row)
        if (!isRowSelected (row) && row != current)
            candidates.add (row);

    // Possible with two rows when one is selected and the other is playing; nextInt needs a range
    // above zero.
    if (candidates.isEmpty())
        return;

    library.selectPatch (rows.getChild (candidates[random.nextInt (candidates.size())]).getType().toString(), true);
}

void QVJuce_UPB_PatchList::deletePatch (int row)
{
    const auto target = rows.getChild (row);
    if (!target.isValid())
        return;

    const auto name = target.getType().toString();
    const auto file = fileOf (target);
    auto message = "Delete the patch " + MessageNames::quoted (name) + "?";
    // The trash is mentioned only when the row holds an absolute path to a file.
    if (file != juce::File())
        message << "\nIts file \"" << file.getFileName() << "\" goes to the trash.";
    if (name == patchManager.getCurrentPatchName())
        message << "\nIt is the patch playing now; its sound stays until another patch loads.";

    // The answer comes later, when the list may be gone or its rows changed. The callback
    // therefore holds a safe pointer and the patch's name, not the row number.
    juce::Component::SafePointer<QVJuce_UPB_PatchList> self (this);
    alertManager.presentAlert (
        [self, name] (int answer)
        {
            if (answer != 0 || self == nullptr)
                return;

            // The row is not removed here; only a failure is reported, with the library's own
            // message.
            const auto deleted = self->library.deletePatch (name);
            if (deleted.failed())
                self->alertManager.presentAlert ([] (int) {}, "WARNING",
                                                 "The patch " + MessageNames::quoted (name) + " was not deleted.\n" +
                                                     deleted.getErrorMessage(),
                                                 "OK", {}, {}, false, false);
        },
        "DELETE PATCH", message, "Delete", "Cancel", {}, false, false);
}

void QVJuce_UPB_PatchList::showPatchFile (int row)
{
    const auto file = fileOf (rows.getChild (row));
    if (file.existsAsFile() && revealFile)
        revealFile (file);
}

// With no selection the row is -1, which leads to an empty file, and nothing is opened.
void QVJuce_UPB_PatchList::showPatchFile()
{
    showPatchFile (getSelectedRow (0));
}

// Either selects the current patch's row again or, with deselect, empties the selection. Neither
// loads a patch.
void QVJuce_UPB_PatchList::refreshSelection (bool deselect)
{
    if (!deselect)
    {
        showPatch ({});
        return;
    }

    suppressRowAction = true;
    deselectAllRows();
    suppressRowAction = false;
    triggerAsyncUpdate();
}

void QVJuce_UPB_PatchList::setProgramChangeMode (bool on)
{
    programChangeMode = on;
    triggerAsyncUpdate();
}

//==============================================================================
juce::ValueTree QVJuce_UPB_PatchList::buildMultiDragTree() const
{
    // Copies are collected because a node can have only one parent; the list's own rows stay where
    // they are.
    juce::ValueTree marked (BrowserIds::multiDragTree);
    for (const auto& child : rows)
        if (isMarked (child))
            marked.appendChild (child.createCopy(), nullptr);

    // The dragged group is in A to Z order whatever sort mode the list shows.
    PatchSortOrders::sortRows (marked, AtoZComparator());
    return marked;
}

void QVJuce_UPB_PatchList::clearMultiDragMarks()
{
    for (auto child : rows)
        child.setProperty (BrowserIds::multiDrag, false, nullptr);
    // The anchor goes with the marks, so the next Shift press does not start its range from a
    // forgotten row.
    multiDragAnchor = -1;
    triggerAsyncUpdate();
}

int QVJuce_UPB_PatchList::countMultiDragMarks() const
{
    int count = 0;
    for (const auto& child : rows)
        count += isMarked (child) ? 1 : 0;
    return count;
}

// Stops at the first marked row, which is cheaper than counting for a test that mouseDrag repeats
// as the mouse moves.
bool QVJuce_UPB_PatchList::hasMultiDragMarks() const
{
    for (const auto& child : rows)
        if (isMarked (child))
            return true;
    return false;
}
