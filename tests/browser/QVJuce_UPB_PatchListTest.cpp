/*
 * Drives a patch list with simulated clicks, keys and menu choices over a library of patch files,
 * then checks which actions load a patch, ask a question or change the rows. The fixture fills a
 * list subclass that counts menus and row paints, and settle() brings the list up to date before
 * results are read. Loads are counted by the rig, so tests compare that count around an action.
 * Menus and alerts do not block: a test triggers one, inspects it, then supplies the answer itself
 * through closeMenu, menuAction or rig.answer.
 */
#include "browser/QVJuce_UPB_PatchList.h"

#include "BrowserTestRig.h"
#include "patches/PatchTree.h"
#include "support/WindowEvents.h"

namespace
{
using vorda::test::mouseEvent;
using vorda::test::runMessageLoop;

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys ctrlClick (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys shiftClick (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

class PatchListSpy : public QVJuce_UPB_PatchList
{
public:
    using QVJuce_UPB_PatchList::QVJuce_UPB_PatchList;
    // Nothing is put on screen. The callback is kept instead, so a test can look at the list while
    // the menu counts as open and choose the result it closes with.
    void showMenu (QVJuce_UPB_PopupMenu&, std::function<void (int)> onClosed) override
    {
        ++menusShown;
        closeMenu = std::move (onClosed);
    }
    // Counts the call and forwards it, so the painted picture stays that of the base class.
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override
    {
        ++rowsPainted;
        QVJuce_UPB_PatchList::paintListBoxItem (row, g, width, height, rowIsSelected);
    }
    int menusShown = 0;
    int rowsPainted = 0;
    // Empty until the first showMenu, and calling an empty std::function throws. A later menu
    // replaces the callback of an earlier one.
    std::function<void (int)> closeMenu;
};

// Searches the whole subtree, because a list box keeps its row components inside a viewport's
// content and not as its own direct children.
int countRowComponents (juce::Component& parent)
{
    int count = 0;
    for (auto* child : parent.getChildren())
        count += (dynamic_cast<PatchListboxRowComponent*> (child) != nullptr ? 1 : 0) + countRowComponents (*child);
    return count;
}

// The patch list as the library panel fills it, over a library of real patch files.
class PatchListTest : public ::testing::Test
{
protected:
    // With the default patches the tests address rows by index: 0 is Brass, 1 is Choir and 2 is
    // Pad.
    explicit PatchListTest (std::vector<vorda::test::PatchSpec> patches = {{"Brass"}, {"Choir"}, {"Pad"}})
        : rig (patches)
    {
        rig.owner.addAndMakeVisible (list);
        // High enough for these few rows to be in sight together, which rowComponent needs, as a
        // list box makes components just for rows in or near its view.
        list.setBounds (0, 0, 300, 700);
        // Saved before it is replaced, so that the test of the desktop's opener can put it back.
        // The replacement records the path and starts no program.
        shownByTheDesktop = list.revealFile;
        list.revealFile = [this] (const juce::File& file) { revealed.add (file.getFullPathName()); };
        fill();
    }

    void fill()
    {
        // Cleared first so that fill() can run again after the library has changed without
        // doubling the rows.
        list.clearRows();
        // A record without the alpha property passes -1, the value for a row that has no mark.
        for (const auto& record : rig.library().getLibrary())
            list.addPatchRow (record[PatchIds::name].toString(), record[PatchIds::path].toString(),
                              static_cast<int> (record[BrowserIds::favourite]),
                              record.hasProperty (BrowserIds::alpha) ? static_cast<int> (record[BrowserIds::alpha])
                                                                     : -1);
        list.setSortMode (1);
        settle();
    }

    // The pending update goes first, so that updateContent() builds row components from the
    // current rows. The message loop then delivers whatever those two steps posted. Reading the
    // selection or a row component without this could show the state before the action.
    void settle()
    {
        list.flushPendingUpdate();
        list.updateContent();
        runMessageLoop();
    }

    PatchListboxRowComponent& rowComponent (int row)
    {
        // The cast gives null both for a row without a component and for a component of another
        // type, so one check covers the two. Throwing fails the test with the row number instead
        // of dereferencing null. Fetch the component again after scrolling, since the list box
        // reuses components for other rows.
        auto* component = dynamic_cast<PatchListboxRowComponent*> (list.getComponentForRowNumber (row));
        if (component == nullptr)
            throw std::runtime_error ("no component on row " + std::to_string (row));
        return *component;
    }

    // A press and release on the row, as the pointer delivers them to the component on top.
    void click (int row, juce::ModifierKeys mods = leftButton, int clicks = 1)
    {
        auto& component = rowComponent (row);
        const auto event = mouseEvent (component, {20.0f, 10.0f}, mods, {20.0f, 10.0f}, clicks);
        component.mouseDown (event);
        component.mouseUp (event);
        // JUCE sends the double-click after the second press and release. Those two events carry
        // the click count of 2 as well, so the row can tell them from a fresh single click.
        if (clicks == 2)
            component.mouseDoubleClick (event);
        settle();
    }

    juce::String current() const { return rig.manager->getCurrentPatchName(); }
    // A row's tree type is its patch name. With nothing selected the index is -1, and the invalid
    // child it gives has an empty name.
    juce::String selectedName() { return list.getRowTree().getChild (list.getSelectedRow()).getType().toString(); }

    void menuAction (int itemId)
    {
        // Runs the action stored in the item, without a menu on screen. The iterator does not
        // enter submenus, and an id that is absent or has no action does nothing, so a test has to
        // check the effect.
        for (juce::PopupMenu::MenuItemIterator items (list.contextMenu.menu); items.next();)
            if (items.getItem().itemID == itemId && items.getItem().action)
                items.getItem().action();
        runMessageLoop();
    }

    // Declared before the list, whose constructor takes references into the rig. Members are
    // destroyed in reverse order, so the list also goes before the objects it refers to.
    vorda::test::BrowserTestRig rig;
    PatchListSpy list{BrowserIds::patchRows, rig.guiProperties, BrowserIds::patchListState,
                      *rig.manager,          rig.library(),     rig.owner.alerts};
    // Full paths handed to revealFile, in call order.
    juce::StringArray revealed;
    // The list's own reveal, through the desktop's opener.
    std::function<void (const juce::File&)> shownByTheDesktop;
};

TEST_F (PatchListTest, ChoosingARowLoadsItsPatchOnceAndFollowingLoadsNothing)
{
    click (1);
    EXPECT_EQ (current(), "Choir");
    EXPECT_EQ (rig.loads.loads, 1) << "one click, one load";
    EXPECT_EQ (selectedName(), "Choir");
    // The stored list state is an array holding the selected row's index, here 1 for Choir.
    EXPECT_EQ ((*rig.guiProperties)[BrowserIds::patchListState], juce::var (juce::Array<juce::var> ({1})));

    // Loaded elsewhere (a program change, the key strip): the list follows without a second load.
    ASSERT_TRUE (rig.manager->selectPatchByName ("Pad"));
    settle();
    // The load count runs on through the test: 1 after the first click, 2 with this selection made
    // outside the list, 3 for the click back to Choir and 4 for clicking it again. If following
    // the manager also loaded, this would read 3.
    EXPECT_EQ (rig.loads.loads, 2);
    EXPECT_EQ (selectedName(), "Pad");

    // Back on Choir by a click: one load, although Choir was the last row clicked.
    click (1);
    EXPECT_EQ (current(), "Choir");
    EXPECT_EQ (rig.loads.loads, 3);

    // The same row again: its stored sound once more. A double-click's second click loads nothing.
    click (1);
    EXPECT_EQ (rig.loads.loads, 4);
    click (1, leftButton, 2);
    EXPECT_EQ (rig.loads.loads, 4);

    // Sorting follows the current patch without loading it.
    list.setSortMode (2);
    settle();
    EXPECT_EQ (selectedName(), "Choir");
    EXPECT_EQ (rig.loads.loads, 4);
}

TEST_F (PatchListTest, PreviousAndNextStopAtTheEndsAndDoNothingWithoutACurrentPatch)
{
    list.selectNextRow (false);
    EXPECT_EQ (rig.loads.loads, 0) << "no patch reported as selected yet";

    struct Step
    {
        const char* from;
        bool next;
        const char* expected;
    };
    // On the rows Brass, Choir, Pad the second and third steps push against an end and must stay
    // there, while the first and last move by one row.
    const Step steps[] = {
        {"Choir", true, "Pad"}, {"Pad", true, "Pad"}, {"Brass", false, "Brass"}, {"Choir", false, "Brass"}};
    for (const auto& step : steps)
    {
        ASSERT_TRUE (rig.manager->selectPatchByName (step.from));
        settle();
        // Taken after the starting patch has loaded, so the difference below counts just the key
        // press.
        const int before = rig.loads.loads;
        if (step.next)
            list.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        else
            list.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
        settle();
        EXPECT_EQ (current(), step.expected) << step.from << (step.next ? " next" : " previous");
        // From Choir to Pad is one load, from Pad to Pad none. One side is made a juce::String
        // because comparing two const char pointers would compare addresses and not text.
        EXPECT_EQ (rig.loads.loads - before, juce::String (step.from) == step.expected ? 0 : 1);
    }
}

TEST_F (PatchListTest, RandomNeverPicksTheCurrentPatchAndNeedsTwoRows)
{
    ASSERT_TRUE (rig.manager->selectPatchByName ("Choir"));
    settle();
    // A pick that ignored the current patch would hit Choir one time in three, and would get
    // through 20 rounds with a chance of (2/3)^20, about 0.03 percent.
    for (int i = 0; i < 20; ++i)
    {
        list.selectRandomPatch();
        settle();
        EXPECT_NE (current(), "Choir");
        // Goes back to Choir so that the next draw starts from the same current patch.
        ASSERT_TRUE (rig.manager->selectPatchByName ("Choir"));
        settle();
    }

    // Removes Pad from the shown rows alone. The library keeps its record, so this shows that the
    // draw is made among the rows.
    list.getRowTree().removeChild (2, nullptr); // Brass and Choir
    settle();
    for (int i = 0; i < 10; ++i)
    {
        list.selectRandomPatch();
        settle();
        EXPECT_EQ (current(), "Brass") << "with two rows, always the other";
        ASSERT_TRUE (rig.manager->selectPatchByName ("Choir"));
        settle();
    }

    // Takes out Brass, which leaves Choir, the current patch, as the single row.
    list.getRowTree().removeChild (0, nullptr);
    settle();
    const int before = rig.loads.loads;
    list.selectRandomPatch();
    EXPECT_EQ (rig.loads.loads, before) << "one row: nothing";
}

TEST_F (PatchListTest, ARightClickOpensTheRowsMenuWithoutLoadingAndDeleteAsksFirst)
{
    click (0); // Brass plays
    ASSERT_EQ (current(), "Brass");
    const int loads = rig.loads.loads;

    // Row 2 is Pad, while Brass on row 0 stays selected and playing, so the menu's row and the
    // selected row differ from here on.
    click (2, rightButton);
    EXPECT_EQ (list.menusShown, 1);
    EXPECT_EQ (list.getContextMenuRow(), 2);
    EXPECT_EQ (rig.loads.loads, loads) << "the menu loads nothing";
    EXPECT_EQ (selectedName(), "Brass") << "nor does it move the selection";
    EXPECT_TRUE (rowComponent (2).menuOpen) << "the row the menu acts on is outlined";
    // JUCE reports 0 when a menu is dismissed without a choice.
    list.closeMenu (0);
    EXPECT_FALSE (rowComponent (2).menuOpen);

    // "Delete Patch" names the patch and its file and waits for the answer.
    const auto padFile = rig.factory.getChildFile ("Pad.xml");
    // The list still holds the menu's items and its row after the menu has closed, so the delete
    // action can run now for Pad, and once more after the Cancel below.
    menuAction (1);
    auto* question = rig.openAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->getMessage().contains ("\"Pad\"")) << question->getMessage();
    EXPECT_TRUE (question->getMessage().contains ("Pad.xml"));
    EXPECT_TRUE (padFile.existsAsFile());

    rig.answer (1); // Cancel
    EXPECT_TRUE (padFile.existsAsFile());
    EXPECT_TRUE (rig.library().findRecord ("Pad").isValid());

    menuAction (1);
    rig.answer (0); // Delete
    EXPECT_FALSE (padFile.existsAsFile()) << "moved to the trash";
    EXPECT_FALSE (rig.library().findRecord ("Pad").isValid());
    EXPECT_EQ (current(), "Brass") << "the playing patch is untouched";
    EXPECT_EQ (rig.loads.loads, loads);

    // A Ctrl-click is a menu click too.
    click (1, ctrlClick);
    // The second menu of the test: menuAction runs item actions directly and does not go through
    // showMenu.
    EXPECT_EQ (list.menusShown, 2);
    EXPECT_EQ (rig.loads.loads, loads);
}

TEST_F (PatchListTest, AFailedMoveToTheTrashKeepsTheRecordAndSaysWhy)
{
    // A record whose file lies outside every patch folder is never trashed.
    const auto stray = rig.folders.root.getChildFile ("Elsewhere/Stray.xml");
    vorda::test::writeTextFile (stray, vorda::test::patchText (vorda::test::standardMetadata ("Stray")));
    // Adds a library record but no row, which is why fill() has to follow before the row can be
    // looked up.
    ASSERT_EQ (rig.library().addPatchFiles ({stray}), 1);
    fill();

    const int row = list.getRowTree().indexOf (list.getRowTree().getChildWithName ("Stray"));
    list.deletePatch (row);
    rig.answer (0);

    // The delete question was closed by the answer above, so the alert open now is the report of
    // the failure.
    auto* report = rig.openAlert();
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->getTitle(), "WARNING");
    EXPECT_TRUE (report->getMessage().contains ("not deleted")) << report->getMessage();
    EXPECT_TRUE (stray.existsAsFile());
    EXPECT_TRUE (rig.library().findRecord ("Stray").isValid());
}

TEST_F (PatchListTest, ShowPatchFileRevealsAnExistingFileOnly)
{
    click (1, rightButton);
    menuAction (2);
    EXPECT_EQ (revealed, juce::StringArray ({rig.factory.getChildFile ("Choir.xml").getFullPathName()}));

    // The file goes without the library being told, so the row and its menu item are still there
    // and the missing file is noticed when the item runs.
    rig.factory.getChildFile ("Choir.xml").deleteFile();
    click (1, rightButton);
    menuAction (2);
    // The one entry is left over from the first reveal.
    EXPECT_EQ (revealed.size(), 1) << "a missing file shows nothing";
}

// Where nothing shows the folder Show Patch File says so and where the file is; an opener that shows
// it is not reported.
TEST_F (PatchListTest, ShowPatchFileSaysWhereTheFileIsWhenNoProgramCanShowIt)
{
    // Puts back the reveal that the fixture replaced, so the real opener code runs here.
    list.revealFile = shownByTheDesktop;
    const auto choir = rig.factory.getChildFile ("Choir.xml").getFullPathName();
    vorda::test::ScopedEnvironmentVariable path ("PATH");
    for (const auto& desktop : vorda::test::desktopOpeners)
    {
        // Set before the click, so that the opener started by the menu action works with this
        // round's PATH and not with that of the machine running the test.
        path.set (vorda::test::pathWithOpener (rig.folders.root, desktop));
        click (1, rightButton);
        menuAction (2);
        // The outcome is known once the opener is no longer being watched. The extra pass of the
        // message loop after it lets an alert posted at the end come up.
        ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([this] { return !list.fileOpener.isWatching(); }))
            << desktop.what;
        runMessageLoop();

        auto* alert = rig.openAlert();
        // Either the folder was shown and there is no alert, or it was not and there is one. Both
        // mismatches fail here.
        ASSERT_EQ (alert == nullptr, desktop.showsFolders) << desktop.what;
        if (alert == nullptr)
            continue;
        EXPECT_EQ (alert->getTitle(), "SHOW PATCH FILE") << desktop.what;
        EXPECT_EQ (alert->getMessage(), QVJuce_UPB_PatchList::fileNotShownMessage + "\n\n" + choir) << desktop.what;
        // Closes the alert, or the next round would find it still open and take it for its own.
        rig.answer (0);
    }
}

TEST_F (PatchListTest, ADoubleClickClosesTheBrowserOnlyOutsideProgramChangeMode)
{
    int closes = 0;
    list.onRowDoubleClicked = [&closes] { ++closes; };
    // A real double-click arrives as a click with count 1 followed by one with count 2, and the
    // callback must run once for the pair.
    click (1, leftButton, 1);
    click (1, leftButton, 2);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (current(), "Choir");

    list.setProgramChangeMode (true);
    settle();
    click (2, leftButton, 2);
    EXPECT_EQ (closes, 1);
}

TEST_F (PatchListTest, InProgramChangeModeClicksMarkRowsForTheDragInsteadOfLoading)
{
    list.setProgramChangeMode (true);
    settle();
    // Walks the rows in shown order, so the result does not depend on the order of the clicks: Pad
    // is clicked before Brass below, yet Brass comes first.
    const auto marked = [this]
    {
        juce::StringArray names;
        for (const auto& row : list.getRowTree())
            if (static_cast<bool> (row[BrowserIds::multiDrag]))
                names.add (row.getType().toString());
        return names;
    };

    click (2, ctrlClick);
    click (0, ctrlClick);
    EXPECT_EQ (marked(), juce::StringArray ({"Brass", "Pad"}));
    EXPECT_EQ (rig.loads.loads, 0);
    EXPECT_EQ (list.menusShown, 0);

    auto& pad = rowComponent (2);
    // The label names the pressed row and counts the other marked ones: two marks give "+ 1 more".
    // The drag description changes with it, from the single to the multiple kind.
    EXPECT_EQ (pad.getDragLabel(), "Pad + 1 more");
    EXPECT_EQ (pad.dragDescription, BrowserIds::programChangeMultiDrag);
    const auto tree = list.buildMultiDragTree();
    EXPECT_EQ (tree.getType(), BrowserIds::multiDragTree);
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "Brass") << "A to Z, whatever the shown order";
    EXPECT_EQ (tree.getChild (1)[BrowserIds::path].toString(), rig.factory.getChildFile ("Pad.xml").getFullPathName());

    // A plain press on an unmarked row leaves only that one marked.
    click (1);
    EXPECT_EQ (marked(), juce::StringArray ({"Choir"}));
    EXPECT_EQ (rowComponent (1).getDragLabel(), "Choir");
    EXPECT_EQ (rowComponent (1).dragDescription, BrowserIds::programChangeDrag);

    // Shift with no marks marks from the top down to the pressed row.
    list.clearMultiDragMarks();
    click (1, shiftClick);
    EXPECT_EQ (marked(), juce::StringArray ({"Brass", "Choir"}));
    EXPECT_EQ (rig.loads.loads, 0);

    // The drag picture is the label in white on black.
    const auto picture = pad.createDragImage ("Pad");
    EXPECT_EQ (picture.getBounds(), pad.getLocalBounds());
    // The top right corner is clear of the short label, so it shows the background colour.
    EXPECT_EQ (picture.getPixelAt (picture.getWidth() - 1, 0), juce::Colour (0xFF000000));
}

TEST_F (PatchListTest, TenThousandRowsScrollWithWorkForTheRowsInSightOnly)
{
    list.clearRows();
    // The paths are made up, as scrolling and painting need no files. One row in seven is a
    // favourite, so sort mode 3 has rows to bring forward.
    for (int i = 0; i < 10000; ++i)
        list.addPatchRow ("Patch " + juce::String (i), "/patches/Patch " + juce::String (i) + ".xml",
                          i % 7 == 0 ? 1 : 0, i % 20 == 0 ? i % 5 : -1);
    list.setSortMode (3);
    settle();

    // If a row were 20 pixels high, a list of 700 would give 35 whole rows plus 2, so at most 37
    // paints out of 10000 rows.
    const int inSight = list.getHeight() / list.getRowHeight() + 2; // part rows at the top and the bottom
    juce::Image picture (juce::Image::RGB, list.getWidth(), list.getHeight(), true);
    // Covers the top, a long jump, the end, where the viewport stops at the edge of its content,
    // and a jump back.
    for (const int topRow : {0, 5000, 9990, 1})
    {
        list.getViewport()->setViewPosition (0, topRow * list.getRowHeight());
        // Reset after the scroll, so the count belongs to the single paint below.
        list.rowsPainted = 0;
        juce::Graphics g (picture);
        list.paintEntireComponent (g, true);
        EXPECT_GT (list.rowsPainted, 0) << topRow;
        EXPECT_LE (list.rowsPainted, inSight) << topRow;
        // Bounds the components that exist, not just the paints: a list that kept one for each row
        // it had shown would pass the paint check and fail here.
        EXPECT_LE (countRowComponents (list), inSight + 2) << topRow << ": the framework keeps a spare row at each end";
    }
}

// The values after a name are the favourite flag and the alpha value, where -1 means no mark. Bass
// is both a favourite and marked, Lead is marked alone and Arp is neither.
class AlphaPatchListTest : public PatchListTest
{
protected:
    AlphaPatchListTest() : PatchListTest ({{"Lead", 0, 2}, {"Bass", 1, 1}, {"Arp", 0, -1}}) {}
};

TEST_F (AlphaPatchListTest, AlphaRowsShowTheirMarkStopTheNameEarlierAndSortFirst)
{
    list.setSortMode (4);
    settle();
    juce::StringArray order;
    for (const auto& row : list.getRowTree())
        order.add (row.getType().toString());
    // A to Z would put Arp first. As the unmarked row it comes last here.
    EXPECT_EQ (order, juce::StringArray ({"Bass", "Lead", "Arp"}));

    EXPECT_TRUE (rowComponent (0).alphaMark.isVisible());
    EXPECT_FALSE (rowComponent (2).alphaMark.isVisible());

    // The mark is a sign: no clicks, no focus, and drawn at full strength, not faded as a disabled button.
    auto& mark = rowComponent (0).alphaMark;
    // Both start as true, so the check passes just when the call has written false into them.
    bool takesClicks = true, childrenTakeClicks = true;
    mark.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks || childrenTakeClicks);
    EXPECT_FALSE (mark.getWantsKeyboardFocus());
    EXPECT_FLOAT_EQ (QVJuce_UPB_LookAndFeel::getImageButtonOpacity (mark, 1.0f), 1.0f);
    EXPECT_TRUE (rowComponent (0).favouriteButton.getToggleState()) << "Bass is a favourite";

    list.setSortMode (3);
    settle();
    // Bass is the sole favourite at this point, and sort mode 3 brings it ahead of Arp.
    EXPECT_EQ (list.getRowTree().getChild (0).getType().toString(), "Bass");

    // The heart writes the mark into the row, where the library panel picks it up.
    auto& arp = rowComponent (list.getRowTree().indexOf (list.getRowTree().getChildWithName ("Arp")));
    // A real click flips the toggle and then calls onClick. Setting the state without a
    // notification and calling onClick by hand gives the same order, with the handler run once.
    arp.favouriteButton.setToggleState (true, juce::dontSendNotification);
    arp.favouriteButton.onClick();
    EXPECT_TRUE (static_cast<bool> (list.getRowTree().getChildWithName ("Arp")[BrowserIds::favourite]));
}
} // namespace
