/*
 * Runs the form that describes a patch before it is saved: four tag lists, each with a field for
 * typing a new tag, beside the name, author, notes and macro label fields. formTree holds what the
 * form currently says. Changed list rows reach it through valueTreePropertyChanged, typed text
 * through each field's onTextChange, and a selected patch through fillFromRecord. The constructor
 * restores it from the browser state's formState child, and the destructor copies it back there.
 * No patch is written here; besides the form, the code keeps the folder that patches are saved to.
 */
#include "browser/QVJuce_UPB_Saving.h"

#include "browser/BrowserIcons.h"
#include "browser/CollectionName.h"
#include "browser/FolderChooser.h"
#include "browser/ListedTags.h"
#include "patches/MessageNames.h"
#include "patches/PatchFileName.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "widgets/BrowserImageButton.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/UPB_StyleSheet.h"

#include <algorithm>

namespace
{
// Tab walks the tag fields, then name, author, notes and the macro fields; an add button is
// reached only backwards (Shift+Tab), as Return in its field already clicks it.
class SaveFormFocusTraverser : public juce::ComponentTraverser
{
public:
    // The order has to be the one createKeyboardFocusTraverser builds: tag field and add button in
    // turn at 0 to 7, then the text fields from 8. The pointers are not owned, so the components
    // must outlive the traverser.
    explicit SaveFormFocusTraverser (std::vector<juce::Component*> order) : components (std::move (order)) {}

    // Names the component that already has the focus, or none, so asking for a default does not
    // pull the focus into a field.
    juce::Component* getDefaultComponent (juce::Component*) override
    {
        for (auto* component : components)
            if (component->hasKeyboardFocus (true))
                return component;
        return nullptr;
    }

    juce::Component* getNextComponent (juce::Component* current) override
    {
        // A component outside the order, null included, sends the focus to the first tag field.
        const int i = indexOf (current);
        if (i < 0)
            return components.front();
        // The tag fields sit at 0, 2, 4 and 6, so a step of two passes the add button: 0 goes to
        // 2, and 6 goes to 8, the name field. A button steps by one, 3 to 4, as does everything
        // from 7 on. The last field keeps the focus rather than wrapping round.
        const int next = i >= 7 ? i + 1 : (isTextBar (current) ? i + 2 : i + 1);
        return next < static_cast<int> (components.size()) ? components[static_cast<size_t> (next)] : current;
    }

    juce::Component* getPreviousComponent (juce::Component* current) override
    {
        const int i = indexOf (current);
        if (i < 0)
            return current;
        // Mirrors the forward step, except that index 7, the last add button, is reached from the
        // name field: 8 goes to 7, 7 to 6, then 6 to 4. The first tag field gives -2 and so keeps
        // the focus.
        const int previous = i >= 7 ? i - 1 : (isTextBar (current) ? i - 2 : i - 1);
        return previous >= 0 ? components[static_cast<size_t> (previous)] : current;
    }

    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return components; }

private:
    int indexOf (juce::Component* component) const
    {
        const auto found = std::find (components.begin(), components.end(), component);
        return found == components.end() ? -1 : static_cast<int> (found - components.begin());
    }
    // Tells a tag field from its add button, the two kinds of component found below index 7.
    static bool isTextBar (juce::Component* component) { return dynamic_cast<TextBar*> (component) != nullptr; }

    std::vector<juce::Component*> components;
};

// The macro labels under the notes, as fractions of the form's height: two rows of a caption strip
// and a field strip, each tall enough for the largest font scale; the notes keep room for two lines
// at that scale.
constexpr float macroCaptionHeight = 0.055f;
constexpr float macroFieldHeight = 0.075f;
constexpr float macroTop = 1.0f - 2.0f * (macroCaptionHeight + macroFieldHeight);
} // namespace

QVJuce_UPB_Saving::TriangleDropDown::TriangleDropDown()
{
    addAndMakeVisible (button);
    menu.itemHeight = 30.0f;
}

void QVJuce_UPB_Saving::TriangleDropDown::resized()
{
    button.setBounds (getLocalBounds());
}

QVJuce_UPB_Saving::TagAdder::TagAdder()
{
    setBrowserButtonImage (addButton, BrowserIcons::plusIcon());
}

//==============================================================================
QVJuce_UPB_Saving::QVJuce_UPB_Saving (std::shared_ptr<juce::ValueTree> state, QVJuce_UniversalPatchManager& manager,
                                      AlertManager& alertManager)
    : alerts (alertManager), patchManager (manager), library (manager.getLibrary()), browserState (std::move (state)),
      collectionList (BrowserIds::editCollectionRows, manager, library),
      categoryList (BrowserIds::editCategoryRows, manager, library),
      typesList (BrowserIds::editTypeRows, manager, library), timbresList (BrowserIds::editTimbreRows, manager, library)
{
    // The rows are built once and never move: the fields' callbacks hold them.
    tagColumns.reserve (4);
    // A patch name and a collection name are file names (a collection names its exported file); the
    // other texts are bounded as every patch reader bounds them.
    const auto fileName = [] (const char* holds) {
        return TextBound{longestPatchNameBytes, TextBar::LengthUnit::utf8Bytes, holds};
    };
    const auto patchText = [] (const char* holds) {
        return TextBound{longestPatchText, TextBar::LengthUnit::characters, holds};
    };
    tagColumns.push_back ({collectionList, collectionHeader, PatchIds::collection, false, -1, collectionAdder,
                           "Add Collection Tag", fileName ("A collection name")});
    tagColumns.push_back ({categoryList, categoryHeader, PatchIds::category, false, 0, categoryAdder,
                           "Add Category Tag", patchText ("A category")});
    // The flag after the property marks a numbered column: types and timbres hold up to ten tags,
    // each in its own numbered property, while collection and category hold one tag in one
    // property.
    tagColumns.push_back (
        {typesList, typesHeader, PatchIds::types, true, 0, typesAdder, "Add Type Tag", patchText ("A type")});
    tagColumns.push_back ({timbresList, timbresHeader, PatchIds::timbres, true, 1, timbresAdder, "Add Timbre Tag",
                           patchText ("A timbre")});
    textFields.reserve (7);
    textFields.push_back ({nameField, nameHeader, PatchIds::name, "Add Patch Name", fileName ("A patch name")});
    textFields.push_back ({authorField, authorHeader, PatchIds::author, "Add Author", patchText ("The author")});
    const TextBound notes{longestPatchNotes, TextBar::LengthUnit::characters, "The notes"};
    textFields.push_back ({notesField, notesHeader, PatchIds::notes, "Add Notes", notes});
    // The array counts from 0 and the properties from 1: macroFields[0] is stored under macroLabel
    // (1).
    for (size_t i = 0; i < macroFields.size(); ++i)
        textFields.push_back ({macroFields[i], macroHeaders[i], BrowserIds::macroLabel (static_cast<int> (i) + 1),
                               "Add Macro", patchText ("A macro label")});

    library.addListener (this);

    for (auto& column : tagColumns)
    {
        addAndMakeVisible (column.header);
        addAndMakeVisible (column.list);
        column.list.setNumbered (column.numbered);
        column.list.columnPosition = column.position;
        // From here a changed row reaches valueTreePropertyChanged, so rows selected during the
        // restore below can already write to formTree.
        column.list.rows.addListener (this);
    }
    addAndMakeVisible (metadataHeader);
    lastDirectorySaved = (*browserState)[BrowserIds::lastDirectorySaved].toString();

    for (auto& column : tagColumns)
    {
        auto& adder = column.adder;
        addAndMakeVisible (adder.field);
        // Added after its field, so it lies in front: resized() places the button inside the right
        // end of the field, where the field would otherwise take the click.
        addAndMakeVisible (adder.addButton);
        adder.field.setPlaceholder (column.placeholder);
        boundField (adder.field, column.bound);
        adder.field.setWrapsWords (false);
        adder.field.addListener (this);
        // Text being typed here stays out of formTree; it counts as a tag only once
        // addTagFromField has given it a row and selected it.
        adder.field.onTextChange = [&field = adder.field] { field.refresh(); };
        adder.addButton.onClick = [this, &column] { addTagFromField (column); };
    }

    for (auto& text : textFields)
    {
        addAndMakeVisible (text.field);
        addAndMakeVisible (text.header);
        text.field.setPlaceholder (text.placeholder);
        boundField (text.field, text.bound);
        // All but the notes are one line high.
        text.field.setWrapsWords (&text.field == &notesField);
        // Keeps formTree in step with the field. Code that fills or clears a field passes true to
        // setText so that this runs for its changes as well.
        text.field.onTextChange = [this, &text]
        {
            text.field.refresh();
            formTree.setProperty (text.property, text.field.getText(), nullptr);
        };
    }

    addAndMakeVisible (authorDropDown);
    authorDropDown.button.pointsDown = true;
    authorDropDown.button.setShape (authorDropDown.button.updateShape(), true, true, false);
    authorDropDown.button.onClick = [this]
    {
        // The menu answers after this handler has returned, by which time the form may be gone;
        // the safe pointer turns the answer into nothing in that case.
        juce::Component::SafePointer<QVJuce_UPB_Saving> self (this);
        authorDropDown.menu.show (
            [self] (int itemId)
            {
                if (self != nullptr)
                    self->authorChosen (itemId);
            },
            *this);
    };

    setBrowserButtonImage (refreshButton, BrowserIcons::refreshIcon());
    setBrowserButtonImage (folderButton, BrowserIcons::folderIcon());
    addAndMakeVisible (refreshButton);
    addAndMakeVisible (folderButton);
    addAndMakeVisible (whiteBorder);

    // Needs the fields, callbacks and row listeners set up above. If the state has no formState
    // child, an invalid tree comes in and the form starts without tags or texts.
    restoreFromState (browserState->getChildWithName (BrowserIds::formState));
    // From here on a selected patch replaces what was just restored.
    patchManager.addListener (this);
}

// Stores the form for the next restore, but only into a formState child that already exists; none
// is created here. The listeners go because the library, the patch manager and the row trees would
// otherwise keep a pointer to a destroyed form.
QVJuce_UPB_Saving::~QVJuce_UPB_Saving()
{
    library.removeListener (this);
    if (auto kept = browserState->getChildWithName (BrowserIds::formState); kept.isValid())
        kept.copyPropertiesAndChildrenFrom (formTree, nullptr);
    patchManager.removeListener (this);
    for (auto& column : tagColumns)
    {
        column.list.rows.removeListener (this);
        column.adder.field.removeListener (this);
    }
}

// Finds the column by the type of its row tree, which therefore has to differ between the four
// lists. Null means the tree belongs to none of them.
QVJuce_UPB_Saving::TagColumn* QVJuce_UPB_Saving::columnOfTree (const juce::Identifier& listTreeType)
{
    for (auto& column : tagColumns)
        if (column.list.rows.hasType (listTreeType))
            return &column;
    return nullptr;
}

//==============================================================================
void QVJuce_UPB_Saving::valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property)
{
    // The listener hears changes to the row tree and its rows alike. Only a row has one of the
    // lists' trees as its parent, so a change to the tree itself ends here.
    auto* column = columnOfTree (row.getParent().getType());
    if (column == nullptr)
        return;
    // A flag may be held as a number or as the text "true": 1, "1" and "true" all count as on,
    // while 0, "false" and a missing property count as off.
    const bool value = row[property].toString().getIntValue() != 0 || row[property].toString() == "true";
    writeTagsOf (*column, row.getType().toString(), value);
}

// Turns one row's change into tag properties. A single-tag column takes the row's own name, which
// is the type of its tree; a numbered column rewrites its whole set from the flagged rows.
void QVJuce_UPB_Saving::writeTagsOf (const TagColumn& column, const juce::String& rowName, bool value)
{
    if (!column.numbered)
    {
        // Moving from tag A to tag B turns A off and B on. Ignoring the "off" leaves B stored
        // whichever of the two changes arrives first.
        if (!value)
            return;
        // "No tag" is stored as initRow for a collection and as an empty text for a category;
        // tagsOf reads both as no tag.
        const bool noTag = rowName == BrowserIds::noTagRow;
        if (column.property == PatchIds::collection)
            formTree.setProperty (PatchIds::collection, noTag ? BrowserIds::initRow : rowName, nullptr);
        else
            formTree.setProperty (column.property, noTag ? juce::String() : rowName, nullptr);
        return;
    }

    // The list keeps its flagged rows: asking it costs the tags, not a walk of every row.
    writeTagSlots (column, rowName == BrowserIds::noTagRow ? juce::StringArray() : column.list.getFlaggedRowTexts());
}

void QVJuce_UPB_Saving::writeTagSlots (const TagColumn& column, const juce::StringArray& tags)
{
    // A patch holds ten: a reader takes no more, so none beyond them is ever written.
    for (int slot = 0; slot < BrowserIds::tagSlots; ++slot)
    {
        // The slots past the last tag are written too: with two tags, slots 0 and 1 take them and
        // 2 to 9 are blanked, so no tag from an earlier, longer set survives. The counter rises by
        // one per slot, ten for each call.
        ++formSlotWrites;
        formTree.setProperty (BrowserIds::numberedTag (column.property, slot), slot < tags.size() ? tags[slot] : "",
                              nullptr);
    }
}

// Reads a column's tags from a form tree or a patch record alike, as both use the same property
// names. Empty slots are skipped, so the result can be shorter than the slots and a tag's index in
// it need not be its slot number.
juce::StringArray QVJuce_UPB_Saving::tagsOf (const juce::ValueTree& tree, const TagColumn& column)
{
    juce::StringArray tags;
    const auto take = [&tags] (const juce::String& tag)
    {
        if (tag.isNotEmpty() && tag != BrowserIds::initRow)
            tags.add (tag);
    };
    if (column.numbered)
        for (int slot = 0; slot < BrowserIds::tagSlots; ++slot)
            take (tree[BrowserIds::numberedTag (column.property, slot)].toString());
    else
        take (tree[column.property].toString());
    return tags;
}

// Return in a tag field acts as a click on that column's add button, so both ways of adding go
// through addTagFromField.
void QVJuce_UPB_Saving::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    for (auto& column : tagColumns)
        if (&column.adder.field == &field)
            column.adder.addButton.triggerClick();
}

void QVJuce_UPB_Saving::addTagFromField (TagColumn& column)
{
    auto& field = column.adder.field;
    // A collection is kept without the spaces around it, as a rename or an import keeps it.
    const auto text = column.property == PatchIds::collection ? tidyCollectionName (field.getText()) : field.getText();
    // Text of nothing but spaces is refused, and so is a comma anywhere: "warm, soft" is turned
    // down as a whole and not split into two tags.
    if (text.trim().isEmpty() || text.contains (","))
    {
        warn ("Invalid text, please use valid characters.");
        return;
    }

    // A collection typed here is the same name a rename or an import gives: it follows their rules.
    if (column.property == PatchIds::collection)
        if (const auto refused = checkCollectionName (text); refused.failed())
        {
            warn (refused.getErrorMessage());
            return;
        }

    auto& list = column.list;
    // A tag that already has a row is neither added again nor selected, and the typed text stays
    // in the field.
    if (list.indexOfRow (text) < 0)
    {
        // The eleventh would not be selected, so the tag typed would not be saved: the ten stay.
        if (column.numbered && tagsOf (formTree, column).size() >= BrowserIds::tagSlots)
        {
            warn ("A patch holds at most " + juce::String (BrowserIds::tagSlots) + " " + column.property.toString() +
                  ". Deselect one to add another.");
            return;
        }

        // A negative index means the list took no row because it already holds its limit of typed
        // ones; the text stays in the field for another try.
        const int index = list.addTypedRow (text);
        if (index < 0)
        {
            warn ("At most " + juce::String (QVJuce_UPB_EditList::mostTypedRows) +
                  " tags can be added to a list at a time. Save the patch to add more.");
            return;
        }
        // The list takes in its new row before the selection is made, since a row it does not know
        // yet cannot be selected. In a single-tag column the new tag replaces the selected one; in
        // a numbered column it joins the others.
        list.handleUpdateNowIfNeeded();
        list.selectRowAt (index, !column.numbered);
        field.setText ({}, true);
    }
    // One step back from an add button is its own tag field, as the traverser orders them, so the
    // next tag can be typed at once. The refusals above return before this and leave the focus
    // alone.
    column.adder.addButton.moveKeyboardFocusToSibling (false);
}

// Gives the field its limit and the warning shown when text goes over it. The unit matters: "é" is
// one character but two bytes in UTF-8, so a name limited in bytes can hold fewer letters than its
// number suggests.
void QVJuce_UPB_Saving::boundField (TextBar& field, const TextBound& bound)
{
    field.setMaximumLength (bound.most, bound.unit);
    const auto most = juce::String (bound.most);
    const juce::String message =
        juce::String (bound.holds) + " can be at most " +
        (bound.unit == TextBar::LengthUnit::characters
             ? most + " characters long"
             : most + " bytes long (a letter without an accent takes one, an accented letter two or more)") +
        ", so the text was not added.";
    // The message is built beforehand and captured by value, so the callback does not depend on
    // the bound passed in.
    field.onTextRefused = [this, message] { warn (message); };
}

void QVJuce_UPB_Saving::warn (const juce::String& message)
{
    // An alert with a single button and an empty answer handler: callers carry on at once and must
    // not expect the user to have read it.
    alerts.presentAlert ([] (int) {}, "WARNING", message, "OK", {}, {}, false, false);
}

//==============================================================================
void QVJuce_UPB_Saving::fillDropDownItems (TriangleDropDown& dropDown, const juce::Identifier& property)
{
    // The menu and the item list are emptied and filled together, because authorChosen uses a menu
    // id to find its place in the list.
    dropDown.items.clear();
    dropDown.menu.menu.clear();
    // Each value looked up once; a menu of a library's every author is bounded as the tag lists are.
    ListedTagTally tally;
    for (const auto& record : library.getLibrary())
        tally.add (record[property].toString());
    for (const auto& value : tally.choose())
        dropDown.items.push_back (value);
    // Ids start at 1, as JUCE reports 0 for a menu closed without a choice. Item id 3 is therefore
    // items[2].
    int id = 1;
    for (const auto& item : dropDown.items)
        dropDown.menu.menu.addItem (id++, item);
}

void QVJuce_UPB_Saving::authorChosen (int itemId)
{
    // Drops the 0 of a dismissed menu, and any id beyond the items the list holds now.
    if (itemId < 1 || itemId > static_cast<int> (authorDropDown.items.size()))
        return;
    const auto& entry = authorDropDown.items[static_cast<size_t> (itemId - 1)];
    if (entry.isEmpty())
        return;
    authorField.setText (entry, true);
    // Sets the author at once, without waiting for the field's own change callback to do it.
    formTree.setProperty (PatchIds::author, entry, nullptr);
}

void QVJuce_UPB_Saving::refreshTagLists()
{
    // Passes the form's present tags along, so each list can keep rows for them when the library
    // has changed.
    collectTagLists (formTree);
}

void QVJuce_UPB_Saving::collectTagLists (const juce::ValueTree& shown)
{
    // The shown tags go in with the library's: a list that has to leave tags out would otherwise
    // drop one the form is using.
    for (auto& column : tagColumns)
        column.list.collectAttributeValues (library.getLibrary(), column.property, column.numbered,
                                            tagsOf (shown, column));
    // Runs after the rows of all four lists have been collected anew, as rebuilt rows need their
    // selection put back.
    for (auto& column : tagColumns)
        column.list.reselectStoredNames();
    fillDropDownItems (authorDropDown, PatchIds::author);
}

void QVJuce_UPB_Saving::clearTextFields()
{
    for (auto& text : textFields)
        text.field.setText ({}, true);
}

void QVJuce_UPB_Saving::refreshTextFields()
{
    // Asynchronous updates requested several times before the message loop runs are carried out
    // once, so calling this repeatedly costs little.
    for (auto& text : textFields)
        text.field.triggerAsyncUpdate();
    for (auto& column : tagColumns)
        column.adder.field.triggerAsyncUpdate();
}

void QVJuce_UPB_Saving::refreshLists()
{
    for (auto& column : tagColumns)
        column.list.triggerAsyncUpdate();
}

//==============================================================================
void QVJuce_UPB_Saving::patchSelected (const juce::ValueTree& record)
{
    // A patch being deselected is reported with the flag off; the form then keeps what it shows.
    if (static_cast<bool> (record[PatchIds::selected]))
        fillFromRecord (record);
}

void QVJuce_UPB_Saving::patchRecordRemoved (const juce::ValueTree&)
{
    // Runs for whichever record was removed: its tags may have been the last of their kind, so the
    // lists and the author menu are built again. The text fields are blanked, while the tags in
    // formTree are left to the lists.
    refreshTagLists();
    clearTextFields();
}

// Replaces the form's contents with a patch record in a fixed order: old selection and texts
// cleared, properties copied, missing rows added, and last the rows selected from formTree, which
// must already hold the new tags by then.
void QVJuce_UPB_Saving::fillFromRecord (const juce::ValueTree& record)
{
    for (auto& column : tagColumns)
        column.list.deselectAllRows();
    clearTextFields();

    // A record with the initRow name carries nothing to show, so the form stays cleared and the
    // copying below is skipped.
    if (record[PatchIds::name].toString() == BrowserIds::initRow)
        return;

    for (auto& text : textFields)
        text.field.setText (record[text.property].toString(), true);

    // The notes are not in this list: they reach formTree through their field's onTextChange, set
    // off by the setText above.
    for (const auto* property : {&PatchIds::name, &PatchIds::path, &PatchIds::author, &PatchIds::collection,
                                 &PatchIds::category, &PatchIds::favourite})
        formTree.setProperty (*property, record[*property], nullptr);
    // Only a value of 0 or more is kept; otherwise the property is taken out, so that its absence
    // says there is none. The hasProperty test is needed because a missing property reads as 0,
    // which would pass for a real value.
    if (static_cast<int> (record[BrowserIds::alpha]) < 0 || !record.hasProperty (BrowserIds::alpha))
        formTree.removeProperty (BrowserIds::alpha, nullptr);
    else
        formTree.setProperty (BrowserIds::alpha, record[BrowserIds::alpha], nullptr);
    for (int slot = 0; slot < BrowserIds::tagSlots; ++slot)
        for (const auto* property : {&PatchIds::types, &PatchIds::timbres})
        {
            const auto name = BrowserIds::numberedTag (*property, slot);
            formTree.setProperty (name, record[name], nullptr);
        }
    for (int number = 1; number <= 4; ++number)
        formTree.setProperty (BrowserIds::macroLabel (number), record[BrowserIds::macroLabel (number)], nullptr);

    for (auto& column : tagColumns)
    {
        auto& list = column.list;
        // A tag the lists leave out (a library of more distinct tags than they show) gets its row, so
        // the form shows it and a save keeps it.
        const auto tags = tagsOf (record, column);
        // One missing tag is enough to collect the column again, and that pass receives all the
        // record's tags, so the loop stops after it.
        for (const auto& tag : tags)
            if (list.indexOfRow (tag) < 0)
            {
                list.collectAttributeValues (library.getLibrary(), column.property, column.numbered, tags);
                break;
            }
        // One no record holds (a patch the library does not list brings it) gets its row as a typed
        // tag would.
        for (const auto& tag : tags)
            if (list.indexOfRow (tag) < 0)
                list.addTypedRow (tag);

        const auto selectNamed = [&list] (const juce::String& name)
        {
            // The tags are read from formTree while the rows are being selected. A selection that
            // wrote back through writeTagSlots would store only the rows flagged so far: after the
            // first of three tags, slots 1 and 2 would be blank before they were read.
            if (const int index = list.indexOfRow (name); name.isNotEmpty() && index >= 0)
                list.selectRowSilently (index);
        };
        if (column.numbered)
            for (int slot = 0; slot < list.rows.getNumChildren() && slot < BrowserIds::tagSlots; ++slot)
                selectNamed (formTree[BrowserIds::numberedTag (column.property, slot)].toString());
        else
            selectNamed (formTree[column.property].toString());
        // Row 0 stands for "no tag" and cannot remain selected beside a real one.
        if (list.getNumSelectedRows() > 1 && list.isRowSelected (0))
            list.deselectRow (0);
    }
}

// Brings back a stored form. The lists are collected before formTree is overwritten, so whatever
// that step writes to formTree is replaced by the stored values.
void QVJuce_UPB_Saving::restoreFromState (const juce::ValueTree& stateTree)
{
    collectTagLists (stateTree);
    formTree.copyPropertiesAndChildrenFrom (stateTree, nullptr);
    // Sorting comes before selecting, because rows are selected by index and a later sort would
    // move other rows under those indices.
    for (auto& column : tagColumns)
        column.list.sortRows();
    // Reads from the stored tree and not from formTree, which the selections may rewrite while the
    // remaining tags are still to be read.
    for (auto& column : tagColumns)
        selectTagRowsFromTree (column.numbered, column.property, column.list, stateTree);
    refreshLists();
    for (auto& text : textFields)
        text.field.setText (stateTree[text.property].toString(), true);
}

void QVJuce_UPB_Saving::selectTagRowsFromTree (bool numbered, const juce::Identifier& property,
                                               QVJuce_UPB_EditList& list, const juce::ValueTree& source)
{
    // A pending update is carried out first, so that the indices used below match the rows the
    // list really has.
    list.handleUpdateNowIfNeeded();
    list.clearSelection();

    if (numbered)
    {
        bool any = false;
        for (int slot = 0; slot < BrowserIds::tagSlots; ++slot)
        {
            const auto value = source[BrowserIds::numberedTag (property, slot)].toString();
            if (value.isEmpty())
                continue;
            // Set even if the tag turns out to have no row: the patch does have a tag, so
            // selecting "no tag" below would be untrue.
            any = true;
            if (const int index = list.indexOfRow (value); index >= 0)
                list.selectRowAt (index, false);
        }
        // No slot held a tag, so the "no tag" row shows it.
        if (!any)
            list.selectRowAt (0, false);
    }
    else
    {
        const auto value = source[property].toString();
        if (value.isEmpty() || value == BrowserIds::initRow)
            list.selectRowAt (0, true);
        else if (const int index = list.indexOfRow (value); index >= 0)
            list.selectRowAt (index, true);
    }

    // With several tags selected, the last selected row is the one brought into view; with none,
    // the list stays where it is.
    if (const int last = list.getLastRowSelected(); last >= 0)
        list.scrollToEnsureRowIsOnscreen (last);
}

//==============================================================================
void QVJuce_UPB_Saving::chooseSaveDirectory()
{
    // A factory supplied from outside takes precedence; the native one is created on first need
    // and then kept for later dialogues.
    if (choosers == nullptr && nativeChoosers == nullptr)
        nativeChoosers = PresetChooserFactory::createNative();
    auto& factory = choosers != nullptr ? *choosers : *nativeChoosers;

    // It opens in the save location it changes, while that folder is there.
    const auto current =
        juce::File::isAbsolutePath (lastDirectorySaved) ? juce::File (lastDirectorySaved) : juce::File();
    // Falls back to the desktop if the stored folder is gone, empty or not an absolute path;
    // juce::File is not given a relative path to work with.
    const auto start =
        current.isDirectory() ? current : juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    juce::Component::SafePointer<QVJuce_UPB_Saving> self (this);
    // The earlier chooser is destroyed before a new one is made, so the form never holds two. The
    // member keeps the chooser alive while its dialogue is open, and the safe pointer covers a
    // form closed in the meantime.
    folderChooser.reset();
    folderChooser = createFolderChooser (factory, *this, "Select a directory to save your patch...", start,
                                         [self] (const juce::File& folder)
                                         {
                                             if (self != nullptr)
                                                 self->saveDirectoryChosen (folder);
                                         });
}

void QVJuce_UPB_Saving::saveDirectoryChosen (const juce::File& folder)
{
    // An empty path is a cancelled dialogue, and the save location stays as it was.
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return;
    // A folder removed while the dialogue waited: saves would go nowhere.
    if (!folder.isDirectory())
        return warn ("The folder " + MessageNames::quotedPath (folder) +
                     " is not there any more: the save location stays " +
                     MessageNames::quotedPath (lastDirectorySaved) + ".");
    // The member and the browser state are both updated before the callback runs, so whoever it
    // tells finds the new folder in either place.
    lastDirectorySaved = path;
    browserState->setProperty (BrowserIds::lastDirectorySaved, path, nullptr);
    if (onSaveDirectoryChosen)
        onSaveDirectoryChosen (path);
}

void QVJuce_UPB_Saving::showInvalidSaveLocationWarning()
{
    alerts.presentAlert ([] (int) {}, "WARNING", "Invalid save location!", "OK", {}, {}, false, false);
}

//==============================================================================
std::unique_ptr<juce::ComponentTraverser> QVJuce_UPB_Saving::createKeyboardFocusTraverser()
{
    // Four columns fill indices 0 to 7 and the text fields follow from 8. SaveFormFocusTraverser
    // relies on that boundary as a literal 7, so adding or removing a column means changing it
    // too.
    std::vector<juce::Component*> order;
    for (auto& column : tagColumns)
    {
        order.push_back (&column.adder.field);
        order.push_back (&column.adder.addButton);
    }
    for (auto& text : textFields)
        order.push_back (&text.field);
    return std::make_unique<SaveFormFocusTraverser> (std::move (order));
}

void QVJuce_UPB_Saving::lookAndFeelChanged()
{
    // Under any other look and feel the fields keep the fonts they have.
    if (dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()) == nullptr)
        return;
    // The font is applied to the text already in the fields as well, since setting a JUCE editor's
    // font alone affects only what is typed afterwards.
    for (auto& text : textFields)
        text.field.applyFontToAllText (getBrowserTextFont(), true);
    for (auto& column : tagColumns)
        column.adder.field.applyFontToAllText (getBrowserTextFont(), true);
}

void QVJuce_UPB_Saving::paint (juce::Graphics& g)
{
    const float width = static_cast<float> (getWidth());
    const float height = static_cast<float> (getHeight());
    const auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    g.setColour (background);
    g.fillRect (getLocalBounds().expanded (1));

    // Each colour channel is cut to four fifths and truncated, 100 to 80 and 51 to 40; the opacity
    // is unchanged.
    const auto darker = juce::Colour::fromRGBA (
        static_cast<juce::uint8> (background.getRed() * 0.8f), static_cast<juce::uint8> (background.getGreen() * 0.8f),
        static_cast<juce::uint8> (background.getBlue() * 0.8f), background.getAlpha());
    g.setColour (darker);
    // The darker areas follow resized(): the four columns take 4 x 0.185 = 0.74 of the width, with
    // the tag fields along their bottom, and the text fields have the remaining 0.26.
    g.fillRect (juce::Rectangle<float> (0.0f, 0.89f * height, 0.74f * width, 0.11f * height));
    g.fillRect (juce::Rectangle<float> (0.74f * width, 0.0f, 0.26f * width, height));
}

void QVJuce_UPB_Saving::WhiteBorder::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFFFFFFFF));
    // The line is two pixels thick and centred on this x, so it stays inside the right edge.
    const float x = static_cast<float> (getWidth() - 2);
    g.drawLine (x, 0.0f, x, static_cast<float> (getHeight()), 2.0f);
}

void QVJuce_UPB_Saving::resized()
{
    const float W = static_cast<float> (getWidth());
    const float H = static_cast<float> (getHeight());
    // Each column is 0.185 of the width: a form of 1000 by 600 has columns of 185, headers of 60,
    // lists from 60 to 540 and the tag fields in the last 60.
    const float columnWidth = W * 0.2f * 0.925f;
    const int headerHeight = static_cast<int> (H * 0.1f);

    // A field keeps a margin of a twentieth of its height all round.
    const auto placeField = [] (TextBar& field, juce::Rectangle<int> area)
    {
        const int margin = static_cast<int> (static_cast<float> (area.getHeight()) * 0.05f);
        field.setBounds (area.reduced (margin));
    };

    // The strip of the tag fields under the lists.
    const int tagStripTop = static_cast<int> (0.9f * H);
    const int tagStripBottom = tagStripTop + headerHeight;

    int headerX = 0;
    for (size_t k = 0; k < tagColumns.size(); ++k)
    {
        auto& column = tagColumns[k];
        const float kf = static_cast<float> (k);
        column.header.setBounds (headerX, 0, static_cast<int> (columnWidth), headerHeight);
        headerX = column.header.getRight();
        column.list.setBounds (static_cast<int> (kf * columnWidth), headerHeight, static_cast<int> (columnWidth),
                               static_cast<int> (H - 0.2f * H));
        placeField (column.adder.field,
                    {static_cast<int> (kf * columnWidth), tagStripTop, static_cast<int> (columnWidth), headerHeight});
        // Starts at four fifths of the column, on top of the tag field's right end, and is half as
        // high as the strip.
        column.adder.addButton.setBounds (static_cast<int> (columnWidth * (kf + 0.8f)), static_cast<int> (H * 0.925f),
                                          static_cast<int> (W * 0.04f), static_cast<int> (H * 0.05f));
    }

    // The text fields take whatever the truncated headers leave, so no gap opens at the right
    // edge: a width of 1005 gives four headers of 185 and 265 for this part.
    const int metadataX = timbresHeader.getRight();
    const int metadataWidth = getWidth() - metadataX;
    metadataHeader.setBounds (metadataX, 0, metadataWidth, headerHeight);
    const auto rowAt = [&] (float fraction) { return static_cast<int> (fraction * H); };
    nameHeader.setBounds (metadataX, rowAt (0.1f), metadataWidth, headerHeight);
    placeField (nameField, {metadataX, rowAt (0.2f), metadataWidth, headerHeight});
    authorHeader.setBounds (metadataX, rowAt (0.3f), metadataWidth, headerHeight);
    placeField (authorField, {metadataX, rowAt (0.4f), metadataWidth, headerHeight});
    notesHeader.setBounds (metadataX, rowAt (0.5f), metadataWidth, headerHeight);
    placeField (notesField, {metadataX, rowAt (0.6f), metadataWidth, rowAt (macroTop) - rowAt (0.6f)});

    // The macro labels under the notes, two to a row, each laid out as the fields above it: its
    // caption on a strip, the field under it across the caption's width.
    const int halfWidth = metadataWidth / 2;
    // The margin of the name field all round: their outer edges line up with the name field's, and
    // the lower ones end where the tag fields beside them end, clear of the line under the form.
    const int margin = nameField.getX() - metadataX;
    for (size_t i = 0; i < macroFields.size(); ++i)
    {
        // Fields 0 and 1 form the upper row, 2 and 3 the lower. The right one takes the odd pixel:
        // 261 is split into 130 and 131.
        const int x = metadataX + static_cast<int> (i % 2) * halfWidth;
        const int width = i % 2 == 0 ? halfWidth : metadataWidth - halfWidth;
        const float captionTop = macroTop + (macroCaptionHeight + macroFieldHeight) * static_cast<float> (i / 2);
        const float fieldTop = captionTop + macroCaptionHeight;
        // The height is the difference of two rounded positions, not a rounded height, so each
        // caption ends exactly where its field begins.
        macroHeaders[i].setBounds (x, rowAt (captionTop), width, rowAt (fieldTop) - rowAt (captionTop));
        // Rounding can leave the tag strip short of the form's bottom: at a height of 605 it ends
        // at 544 + 60 = 604, and the lower macro fields stop there too.
        const int bottom = std::min (rowAt (fieldTop + macroFieldHeight), tagStripBottom);
        macroFields[i].setBounds (
            juce::Rectangle<int> (x, rowAt (fieldTop), width, bottom - rowAt (fieldTop)).reduced (margin));
    }

    authorDropDown.setBounds (metadataX + static_cast<int> (static_cast<float> (metadataWidth) * 0.925f), rowAt (0.3f),
                              static_cast<int> (static_cast<float> (metadataWidth) * 0.05f),
                              static_cast<int> (H * 0.05f));
    // Both image buttons lie on the collection header, whose width is 0.185 of the form: the
    // folder at its left end, the refresh button towards its right.
    refreshButton.setBoundsRelative (0.124875f, 0.025f, 0.05f, 0.05f);
    folderButton.setBoundsRelative (0.00925f, 0.025f, 0.05f, 0.05f);
    // Covers the fourth column from the header to the bottom, so the line painted at its right
    // edge divides the tags from the text fields.
    whiteBorder.setBounds (static_cast<int> (3.0f * columnWidth), headerHeight, static_cast<int> (columnWidth),
                           static_cast<int> ((H - 0.2f * H) + H / 10.0f));
}
