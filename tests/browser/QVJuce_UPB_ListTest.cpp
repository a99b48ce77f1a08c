/*
 * Checks how the browser's list keeps three records of one selection in step: the list box's own
 * selected rows, the mark on each row of the row tree, and the row numbers stored in the GUI
 * properties. Every test gets a fresh fixture with a category list, and some build a collection
 * list beside it, which has its own state key and its own rules for order and menu. Clicks and
 * keys go straight to the list's methods, and the results are read as soon as the calls return.
 * Rows are set before anything else, because the row numbers used afterwards count from the order
 * that leaves, with ALL at 0.
 */
#include "browser/QVJuce_UPB_List.h"

#include "BrowserTestRig.h"

namespace
{
using vorda::test::mouseEvent;
using vorda::test::runMessageLoop;

// Counts the menus instead of opening them, so a right click needs no popup on screen. The
// callback is dropped, which means no menu item is ever chosen through it.
class ListSpy : public QVJuce_UPB_List
{
public:
    using QVJuce_UPB_List::QVJuce_UPB_List;
    void showMenu (QVJuce_UPB_PopupMenu&, std::function<void (int)>) override { ++menusShown; }
    int menusShown = 0;
};

class ValueTreeListTest : public ::testing::Test
{
protected:
    ValueTreeListTest()
    {
        rig.owner.addAndMakeVisible (list);
        list.setBounds (0, 0, 300, 600);
        list.setMultipleSelectionEnabled (true);
    }

    // The list refers to the rig's manager, library and alerts, so the caller must let go of it
    // before the fixture ends; a local in the test body does. The menu items are added here
    // because the tests read the menu itself.
    std::unique_ptr<ListSpy> makeCollectionList()
    {
        auto collections =
            std::make_unique<ListSpy> (BrowserIds::collectionRows, rig.guiProperties, BrowserIds::collectionListState,
                                       *rig.manager, rig.library(), rig.owner.alerts);
        collections->focusPosition = -1;
        collections->setMultipleSelectionEnabled (true);
        collections->addContextMenuItems();
        rig.owner.addAndMakeVisible (*collections);
        collections->setBounds (0, 0, 300, 600);
        return collections;
    }

    juce::StringArray texts() const
    {
        juce::StringArray result;
        for (const auto& row : list.getRowTree())
            result.add (row.getType().toString());
        return result;
    }

    // Reads the marks in the row tree, not the list box's selection, so a test can tell when the
    // two drift apart.
    juce::StringArray markedRows() const
    {
        juce::StringArray result;
        for (const auto& row : list.getRowTree())
            if (static_cast<bool> (row[BrowserIds::selected]))
                result.add (row.getType().toString());
        return result;
    }

    juce::var storedSelection() const { return (*rig.guiProperties)[BrowserIds::categoryListState]; }

    // A click as the framework's row delivers it: selection by the modifiers, then the model told.
    void click (int row, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The false says this is not the mouse-up half of a click. JUCE then keeps the other
        // selected rows when a row already selected is pressed.
        list.selectRowsBasedOnModifierKeys (row, mods, false);
        list.listBoxItemClicked (row, mouseEvent (list, {10.0f, 10.0f}, mods));
    }

    // Must stay above the list: members are built in this order and destroyed in reverse, and the
    // list is constructed from the rig's parts.
    vorda::test::BrowserTestRig rig{{}};
    ListSpy list{
        BrowserIds::categoryRows, rig.guiProperties, BrowserIds::categoryListState, *rig.manager, rig.library(),
        rig.owner.alerts};
};

TEST_F (ValueTreeListTest, SetRowsPutsAllFirstLeavesInitOutAndSelectsAll)
{
    // Three names go in and three rows come out: Init is dropped and ALL is added.
    list.setRows ({"Init", "Pads", "Bass"});
    EXPECT_EQ (texts(), juce::StringArray ({"ALL", "Bass", "Pads"}));
    EXPECT_EQ (markedRows(), juce::StringArray ({"ALL"}));
    EXPECT_TRUE (list.isRowSelected (0));
    EXPECT_EQ (list.getNumRows(), 3);
    EXPECT_FALSE (list.hasRow ("Init"));
    EXPECT_TRUE (list.hasRow ("Pads"));

    // Pads is already there and changes nothing. Leads goes to the end, although A to Z would put
    // it before Pads.
    list.addRow ("Pads");
    list.addRow ("Leads");
    EXPECT_EQ (texts(), juce::StringArray ({"ALL", "Bass", "Pads", "Leads"})) << "added once, sorted later";
}

TEST_F (ValueTreeListTest, TheSelectionIsMirroredIntoTheRowsAndKeptUnderTheStateKey)
{
    list.setRows ({"Pads", "Bass", "Keys"}); // ALL, Bass, Keys, Pads

    click (3);
    EXPECT_EQ (markedRows(), juce::StringArray ({"Pads"})) << "choosing a row takes ALL out";
    EXPECT_FALSE (list.isRowSelected (0));
    // What is stored is the row number in the sorted list, not the name: Pads is row 3 after ALL,
    // Bass and Keys.
    EXPECT_EQ (storedSelection(), juce::var (juce::Array<juce::var> ({3})));

    // With ctrl the click flips this one row and leaves the others selected. The stored numbers
    // follow row order, not click order: Pads was clicked first, yet 1 comes before 3.
    click (1, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (markedRows(), juce::StringArray ({"Bass", "Pads"}));
    EXPECT_EQ (storedSelection(), juce::var (juce::Array<juce::var> ({1, 3})));

    // And back: unselecting in the list unmarks the row; the last one gone brings ALL back.
    click (3, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (markedRows(), juce::StringArray ({"Bass"}));
    click (1, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (markedRows(), juce::StringArray ({"ALL"}));
    EXPECT_EQ (list.getSelectedRowIndices(), juce::Array<int> ({0}));

    // Unlike unselecting the last row by a click, clearing leaves not even ALL marked; it takes
    // ensureSelection to bring ALL back.
    list.clearSelection();
    EXPECT_TRUE (markedRows().isEmpty());
    list.ensureSelection();
    EXPECT_EQ (markedRows(), juce::StringArray ({"ALL"}));
}

TEST_F (ValueTreeListTest, SortModesAndTheCollectionColumnsPinnedOrder)
{
    list.setRows ({"pad 10", "Pad 2", "bass"});
    // Read as Z to A below ALL, the expected order holds only if case is ignored and digits
    // compare as numbers: 10 ranks above 2, where comparing character by character would put "Pad
    // 2" first.
    list.sortRows (2);
    EXPECT_EQ (texts(), juce::StringArray ({"ALL", "pad 10", "Pad 2", "bass"}));
    list.sortRows (7);
    EXPECT_EQ (texts(), juce::StringArray ({"ALL", "pad 10", "Pad 2", "bass"})) << "an unknown mode keeps the order";
    EXPECT_EQ (list.sortMode, 7);

    auto collections = makeCollectionList();
    collections->setRows ({"Motion", "Atmospheres"});
    // Added on its own because setRows leaves Init out.
    collections->addRow ("Init");
    collections->sortRows (2);
    juce::StringArray order;
    for (const auto& row : collections->getRowTree())
        order.add (row.getType().toString());
    EXPECT_EQ (order, juce::StringArray ({"ALL", "Init", "Atmospheres", "Motion"}));
    EXPECT_EQ (collections->sortMode, 1) << "the collection order is not a sort mode";
}

TEST_F (ValueTreeListTest, TheCollectionMenuOffersExportAndRenameButNotForAllOrInit)
{
    auto collections = makeCollectionList();
    collections->setRows ({"Motion"});
    collections->addRow ("Init");
    collections->sortRows (1); // ALL, Init, Motion

    const auto rightClick = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    collections->listBoxItemClicked (0, mouseEvent (*collections, {5.0f, 5.0f}, rightClick));
    EXPECT_EQ (collections->menusShown, 0) << "no menu on ALL";

    // Also answers false when the menu has no such item, so the check for true further down is
    // what proves that the item exists.
    const auto renameEnabled = [&]
    {
        for (juce::PopupMenu::MenuItemIterator items (collections->contextMenu.menu); items.next();)
            if (items.getItem().text == "Rename")
                return items.getItem().isEnabled;
        return false;
    };

    collections->selectRowAndMark (1, true);
    collections->listBoxItemClicked (1, mouseEvent (*collections, {5.0f, 5.0f}, rightClick));
    EXPECT_EQ (collections->menusShown, 1);
    EXPECT_FALSE (renameEnabled()) << "the pinned collection keeps its name";

    // No click follows: selecting the row is enough to update the menu item.
    collections->selectRowAndMark (2, true);
    EXPECT_TRUE (renameEnabled());

    juce::StringArray exported;
    collections->onExport = [&] (const juce::String& name) { exported.add (name); };
    collections->exportSelected();
    EXPECT_EQ (exported, juce::StringArray ({"Motion"}));
}

TEST_F (ValueTreeListTest, TheRenameDialogueHandsOverTheNewAndTheOldName)
{
    auto collections = makeCollectionList();
    collections->setRows ({"Motion"});
    collections->selectRowAndMark (1, true);

    std::vector<std::pair<juce::String, juce::String>> renames;
    // The new name comes first, then the old. This handler only records the pair and renames no
    // row, so each later dialogue still starts from "Motion".
    collections->onRename = [&] (const juce::Identifier& newName, const juce::Identifier& oldName)
    { renames.emplace_back (newName.toString(), oldName.toString()); };

    collections->showRenameDialog();
    auto* alert = rig.openAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getTitle(), "RENAME COLLECTION");
    ASSERT_NE (alert->getTextEntry(), nullptr);
    EXPECT_EQ (alert->getTextEntry()->getText(), "Motion");
    // Button 0 accepts, and text left as it was is still handed over, as the same name twice. A
    // receiver has to cope with that.
    rig.answer (0);
    ASSERT_EQ (renames.size(), 1u);
    EXPECT_EQ (renames[0], std::make_pair (juce::String ("Motion"), juce::String ("Motion")));

    collections->showRenameDialog();
    rig.openAlert()->getTextEntry()->setText ("Movement", false);
    rig.answer (1);
    EXPECT_EQ (renames.size(), 1u) << "Cancel renames nothing";

    collections->showRenameDialog();
    rig.openAlert()->getTextEntry()->setText ("Movement", false);
    rig.answer (0);
    ASSERT_EQ (renames.size(), 2u);
    EXPECT_EQ (renames[1], std::make_pair (juce::String ("Movement"), juce::String ("Motion")));
}

TEST_F (ValueTreeListTest, ArrowKeysMoveTheSelectionAndStopTheFocusAtTheOuterColumns)
{
    list.setRows ({"Bass", "Keys"});
    // Calls the key handler directly, so the list needs no keyboard focus.
    const auto press = [this] (int code) { return list.keyPressed (juce::KeyPress (code)); };

    EXPECT_TRUE (press (juce::KeyPress::downKey));
    EXPECT_EQ (markedRows(), juce::StringArray ({"Bass"}));
    press (juce::KeyPress::downKey);
    press (juce::KeyPress::downKey);
    EXPECT_EQ (markedRows(), juce::StringArray ({"Keys"})) << "stays on the last row";
    // One press more than needed: from Keys at row 2 the selection goes to 1, then 0, and the
    // third press stays there.
    press (juce::KeyPress::upKey);
    press (juce::KeyPress::upKey);
    press (juce::KeyPress::upKey);
    EXPECT_EQ (markedRows(), juce::StringArray ({"ALL"}));

    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    // False tells JUCE that the key was not used, so it can go on to the parent component.
    EXPECT_FALSE (press ('a'));
}
} // namespace
