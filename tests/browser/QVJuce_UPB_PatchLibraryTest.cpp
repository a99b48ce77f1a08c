/*
 * Drives the patch browser's library panel through its real lists, buttons and search field, then
 * reads back the rows, selections and bounds that result. A fixture fills the library with records
 * and sets the sort mode before building the panel, because the panel takes stored state as it is
 * built. Tests then act on the columns, let the message loop run where work is posted, and compare
 * row texts. Selections, sort mode and and/or choices live in the rig, so a second panel on the
 * same rig shows what was stored. Later fixtures repeat this with real files, scaled fonts and a
 * desktop window.
 */
#include "browser/QVJuce_UPB_PatchLibrary.h"

#include "BrowserTestRig.h"
#include "browser/ListedTags.h"
#include "editor/EditorTestRig.h"
#include "patches/PatchTree.h"
#include "support/WindowEvents.h"
#include "widgets/UPB_StyleSheet.h"

namespace
{
using vorda::test::libraryRecord;
using vorda::test::runMessageLoop;

// A row's text is the type name of its tree node, not a property, so the texts come back in
// display order and can be compared directly with an expected list.
juce::StringArray rowTexts (const juce::ValueTree& rows)
{
    juce::StringArray texts;
    for (const auto& row : rows)
        texts.add (row.getType().toString());
    return texts;
}

// Builds an expected list from literals. Order counts when it is compared, so the items must be
// written in the order the column shows them.
juce::StringArray texts (std::initializer_list<const char*> items)
{
    juce::StringArray result;
    for (const auto* item : items)
        result.add (item);
    return result;
}

// The five records overlap on purpose: "Bass" exists in two collections, "Lead B" has both types,
// "Pad D" repeats one type and has no timbre, and "Init" has no category or tags. Changing a
// record changes the expected rows of nearly all the tests built on this fixture.
class PatchLibraryPanelTest : public ::testing::Test
{
public:
    PatchLibraryPanelTest() : rig ({})
    {
        // Mode 1 lists patches A to Z, which the expected Patch rows rely on. It is set before a
        // panel exists, so the first build already sorts this way.
        rig.manager->getPatchSortState().setProperty (BrowserIds::sortModeId, 1, nullptr);
        addFixtureRecords();
    }

    // Appends straight to the library tree, without files. It runs in the constructor, before
    // makePanel(), so the columns are built from the full set.
    void addFixtureRecords()
    {
        auto& library = rig.library().getLibrary();
        library.appendChild (libraryRecord ("Fat Bass", "Factory", "Bass", {"Warm"}, {"Soft"}), nullptr);
        library.appendChild (libraryRecord ("Lead B", "Factory", "Lead", {"Warm", "Dirty"}, {"Bright"}), nullptr);
        library.appendChild (libraryRecord ("BASSLINE", "User", "Bass", {"Dirty"}, {"Soft"}), nullptr);
        library.appendChild (libraryRecord ("Pad D", "User", "Pad", {"Warm", "Warm"}, {}), nullptr);
        library.appendChild (libraryRecord ("Init", "Init", "", {}, {}), nullptr);
    }

    // Builds the panel inside the rig's owner and runs the message loop once before handing it
    // over. It may be called again to imitate reopening. The assignment constructs the new panel
    // before destroying the old one, so both exist for a moment; a test that needs the old one
    // gone first must call panel.reset().
    QVJuce_UPB_PatchLibrary& makePanel()
    {
        panel = std::make_unique<QVJuce_UPB_PatchLibrary> (rig.manager->getDirectoryList(), *rig.manager,
                                                           rig.guiProperties, rig.owner.alerts);
        rig.owner.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 1200, 700);
        runMessageLoop();
        return *panel;
    }

    // Maps 0 to 3 to Collection, Category, Type and Timbre, the order in which the columns filter.
    // The index is not checked, and the panel must exist.
    QVJuce_UPB_List& column (int index)
    {
        QVJuce_UPB_List* lists[] = {&panel->collectionList, &panel->categoryList, &panel->typeList, &panel->timbreList};
        return *lists[index];
    }

    // Clicks a row by its text. By default it replaces the column's selection; with addToSelection
    // it keeps the other rows, as a multiple choice does.
    void select (int columnIndex, const juce::String& text, bool addToSelection = false)
    {
        auto& list = column (columnIndex);
        const int row = list.getRowTree().indexOf (list.getRowTree().getChildWithName (text));
        // A text that is not listed gives row -1. The assertion then leaves this helper, not the
        // calling test, so the test carries on with the selection unchanged.
        ASSERT_GE (row, 0) << text.toStdString();
        list.selectRowAndMark (row, !addToSelection);
    }

    // Unlike select(), this does not check that the text is listed, so callers pass a row they
    // have selected before.
    void deselect (int columnIndex, const juce::String& text)
    {
        auto& list = column (columnIndex);
        list.deselectRow (list.getRowTree().indexOf (list.getRowTree().getChildWithName (text)));
    }

    // Sets the text without a notification and then calls the listener directly, so the search
    // reaches the panel once and before this returns, with no wait for a posted change message.
    void search (const juce::String& text)
    {
        panel->patchHeader.searchBar.setText (text, false);
        panel->textEditorTextChanged (panel->patchHeader.searchBar);
    }

    juce::StringArray shownPatches() { return rowTexts (panel->patchList.getRowTree()); }

    // Declared before the panel so that it is destroyed after it: the panel is built with the
    // rig's manager, properties and alerts, and sits inside the rig's owner.
    vorda::test::BrowserTestRig rig;
    std::unique_ptr<QVJuce_UPB_PatchLibrary> panel;
};

// One row of the cascade table: what the user does, then every column's rows and the Patch column.
struct CascadeCase
{
    // Shown by SCOPED_TRACE when a row fails, since the test's own name carries just an index.
    const char* what;
    // Runs after makePanel(), so the actions may use the fixture's panel directly.
    std::function<void (PatchLibraryPanelTest&)> act;
    juce::StringArray collections, categories, types, timbres, patches;
};

// Parameterised by an index into cases() rather than by the case itself, so a case needs no
// printing or comparison of its own.
class CascadeTableTest : public PatchLibraryPanelTest, public ::testing::WithParamInterface<int>
{
public:
    static std::vector<CascadeCase> cases();
};

// Builds the table afresh on each call. It is called while the tests are being registered, to get
// its size, and again in each test, so it must not depend on a rig or a panel.
std::vector<CascadeCase> CascadeTableTest::cases()
{
    const auto allCollections = texts ({"ALL", "Factory", "User"});
    const auto allCategories = texts ({"ALL", "Bass", "Lead", "Pad"});
    const auto allTypes = texts ({"ALL", "Dirty", "Warm"});
    const auto allTimbres = texts ({"ALL", "Bright", "Soft"});
    // "Init" appears here and in no other column: its collection is not listed, and it has no
    // category or tags. It therefore shows while nothing is filtered and drops out as soon as a
    // collection, category or tag is chosen.
    const auto everyPatch = texts ({"BASSLINE", "Fat Bass", "Init", "Lead B", "Pad D"});
    const auto everyTaggedPatch = texts ({"BASSLINE", "Fat Bass", "Lead B", "Pad D"});

    return {
        {"nothing chosen: every column complete, Init never listed", [] (PatchLibraryPanelTest&) {}, allCollections,
         allCategories, allTypes, allTimbres, everyPatch},
        {"one collection narrows every later column", [] (PatchLibraryPanelTest& t) { t.select (0, "Factory"); },
         allCollections, texts ({"ALL", "Bass", "Lead"}), allTypes, allTimbres, texts ({"Fat Bass", "Lead B"})},
        {"two collections add their patches",
         [] (PatchLibraryPanelTest& t)
         {
             // Choosing both listed collections is not the same as "ALL": "Init" belongs to
             // neither, so four patches remain instead of five.
             t.select (0, "Factory");
             t.select (0, "User", true);
         },
         allCollections, allCategories, allTypes, allTimbres, everyTaggedPatch},
        {"a category after a collection",
         [] (PatchLibraryPanelTest& t)
         {
             // "User" leaves BASSLINE and Pad D, so the categories are Bass and Pad. "Bass" then
             // leaves BASSLINE alone, and the later columns shrink to its tags, Dirty and Soft.
             t.select (0, "User");
             t.select (1, "Bass");
         },
         allCollections, texts ({"ALL", "Bass", "Pad"}), texts ({"ALL", "Dirty"}), texts ({"ALL", "Soft"}),
         texts ({"BASSLINE"})},
        {"two tags by OR: any of them, each patch once",
         [] (PatchLibraryPanelTest& t)
         {
             // Warm matches Fat Bass, Lead B and Pad D; Dirty matches Lead B and BASSLINE. Lead B
             // matches twice and must still be listed once.
             t.select (2, "Warm");
             t.select (2, "Dirty", true);
         },
         allCollections, allCategories, allTypes, allTimbres, everyTaggedPatch},
        {"two tags by AND: both of them",
         [] (PatchLibraryPanelTest& t)
         {
             // The first toggle goes from OR, the starting state, to AND. Lead B alone has both
             // tags, so Timbre shrinks to Bright, while Type itself stays complete because a
             // column is not narrowed by its own selection.
             t.panel->toggleTypeAndOr();
             t.select (2, "Warm");
             t.select (2, "Dirty", true);
         },
         allCollections, allCategories, allTypes, texts ({"ALL", "Bright"}), texts ({"Lead B"})},
        {"switching OR to AND keeps the tags and narrows",
         [] (PatchLibraryPanelTest& t)
         {
             // Ends in the same state as the case above, but reaches it by toggling after the tags
             // are chosen, so the toggle itself has to filter again.
             t.select (2, "Warm");
             t.select (2, "Dirty", true);
             t.panel->toggleTypeAndOr();
         },
         allCollections, allCategories, allTypes, texts ({"ALL", "Bright"}), texts ({"Lead B"})},
        {"deselecting a tag rebuilds from the others",
         [] (PatchLibraryPanelTest& t)
         {
             // BASSLINE has Dirty but not Warm, so it goes. Lead B has both and must stay, which
             // means the rows cannot be found by just taking away the Dirty patches.
             t.select (2, "Warm");
             t.select (2, "Dirty", true);
             t.deselect (2, "Dirty");
         },
         allCollections, allCategories, allTypes, allTimbres, texts ({"Fat Bass", "Lead B", "Pad D"})},
        {"a tag stored twice in one patch lists it once",
         [] (PatchLibraryPanelTest& t)
         {
             // Pad D holds Warm twice and has no timbre, so it appears once in the Patch column
             // and leaves Timbre with nothing but "ALL".
             t.select (0, "User");
             t.select (2, "Warm");
         },
         allCollections, texts ({"ALL", "Bass", "Pad"}), texts ({"ALL", "Dirty", "Warm"}), texts ({"ALL"}),
         texts ({"Pad D"})},
        {"deselecting a collection rebuilds the later columns from ALL",
         [] (PatchLibraryPanelTest& t)
         {
             // Pad exists in "User" alone. Once "User" is deselected the chosen category has no
             // row left, so the filter falls back to "ALL" and both Factory patches show.
             t.select (0, "Factory");
             t.select (0, "User", true);
             t.select (1, "Pad");
             t.deselect (0, "User");
         },
         allCollections, texts ({"ALL", "Bass", "Lead"}), allTypes, allTimbres, texts ({"Fat Bass", "Lead B"})},
        {"ALL after a collection shows everything again",
         [] (PatchLibraryPanelTest& t)
         {
             // "Init" is back in the result, because "ALL" lifts the collection filter instead of
             // selecting every listed collection.
             t.select (0, "User");
             t.select (0, "ALL");
         },
         allCollections, allCategories, allTypes, allTimbres, everyPatch},
        {"a timbre narrows the Patch column only", [] (PatchLibraryPanelTest& t) { t.select (3, "Soft"); },
         allCollections, allCategories, allTypes, allTimbres, texts ({"BASSLINE", "Fat Bass"})},
        {"search in the filtered set, any case",
         [] (PatchLibraryPanelTest& t)
         {
             // BASSLINE matches the text as well, but it belongs to "User" and the Factory filter
             // has already removed it.
             t.select (0, "Factory");
             t.search ("bAsS");
         },
         allCollections, texts ({"ALL", "Bass", "Lead"}), allTypes, allTimbres, texts ({"Fat Bass"})},
        {"\"~\" searches the whole library",
         [] (PatchLibraryPanelTest& t)
         {
             // The prefix lifts the filters for the Patch column alone. BASSLINE from "User" is
             // found, while Category still lists just Factory's Bass and Lead.
             t.select (0, "Factory");
             t.search ("~bass");
         },
         allCollections, texts ({"ALL", "Bass", "Lead"}), allTypes, allTimbres, texts ({"BASSLINE", "Fat Bass"})},
        {"a lone \"~\" lists the whole library",
         [] (PatchLibraryPanelTest& t)
         {
             // With nothing after the prefix there is no text to match, so even "Init" is listed
             // although a collection is selected.
             t.select (0, "Factory");
             t.search ("~");
         },
         allCollections, texts ({"ALL", "Bass", "Lead"}), allTypes, allTimbres, everyPatch},
        {"the whole-library search holds through a later column click",
         [] (PatchLibraryPanelTest& t)
         {
             // The reverse order of the "~" case above: the click still narrows Category, but must
             // not bring the Patch column back to the filtered set.
             t.search ("~bass");
             t.select (0, "Factory");
         },
         allCollections, texts ({"ALL", "Bass", "Lead"}), allTypes, allTimbres, texts ({"BASSLINE", "Fat Bass"})},
        {"column clicks under a search keep it",
         [] (PatchLibraryPanelTest& t)
         {
             // "a" occurs in four of the names, all but "Init". Choosing Bass then leaves the two
             // bass patches, whose types are Warm and Dirty and whose single timbre is Soft.
             t.search ("a");
             t.select (1, "Bass");
         },
         allCollections, allCategories, allTypes, texts ({"ALL", "Soft"}), texts ({"BASSLINE", "Fat Bass"})},
    };
}

// Checks all five columns after one sequence of actions, so a case also fails when an earlier
// column is narrowed by a later choice.
TEST_P (CascadeTableTest, EveryColumnShowsWhatPassesTheColumnsBeforeIt)
{
    // Copied by value because cases() returns a temporary; a reference to the element would dangle
    // after this statement.
    const auto testCase = cases()[static_cast<size_t> (GetParam())];
    SCOPED_TRACE (testCase.what);
    makePanel();
    testCase.act (*this);
    runMessageLoop();

    EXPECT_EQ (rowTexts (panel->collectionList.getRowTree()), testCase.collections);
    EXPECT_EQ (rowTexts (panel->categoryList.getRowTree()), testCase.categories);
    EXPECT_EQ (rowTexts (panel->typeList.getRowTree()), testCase.types);
    EXPECT_EQ (rowTexts (panel->timbreList.getRowTree()), testCase.timbres);
    EXPECT_EQ (shownPatches(), testCase.patches);
}

// The upper end of the range is exclusive and comes from the table, so adding a case to cases() is
// enough to have it run.
INSTANTIATE_TEST_SUITE_P (PatchLibrary, CascadeTableTest,
                          ::testing::Range (0, static_cast<int> (CascadeTableTest::cases().size())));

TEST_F (PatchLibraryPanelTest, OneClickIsOneFilterPassWhateverTheRowsReport)
{
    makePanel();
    // Read after the panel is built, so passes made during construction do not count towards the
    // click.
    const int before = panel->filterPasses;
    select (0, "Factory");
    EXPECT_EQ (panel->filterPasses, before + 1);

    // The same tags chosen in the other order give the same rows.
    select (2, "Warm");
    select (2, "Dirty", true);
    const auto firstOrder = shownPatches();
    // Without addToSelection this replaces both earlier tags, so the second round starts from
    // Dirty alone and adds Warm to it.
    select (2, "Dirty");
    select (2, "Warm", true);
    EXPECT_EQ (shownPatches(), firstOrder);

    // Rows flagged by hand, without the list's selection, change no stage.
    const int passes = panel->filterPasses;
    // Each loop variable is a handle to the shared row data, so setting the property reaches the
    // list's own tree and notifies its listeners, although the handle itself is a copy.
    for (auto row : panel->categoryList.getRowTree())
        row.setProperty (BrowserIds::selected, true, nullptr);
    EXPECT_EQ (panel->filterPasses, passes);
}

TEST_F (PatchLibraryPanelTest, AndOrChoiceIsStoredAndReadBack)
{
    makePanel();
    // triggerClick() posts the click instead of performing it, so the message loop has to run
    // before anything can be checked.
    panel->typeAndOrButton.triggerClick();
    runMessageLoop();
    EXPECT_EQ (rig.manager->getAndOrStates()[BrowserIds::typeAndFilterState].toString(), "and");
    EXPECT_EQ (panel->typeAndOrButton.getButtonText(), "AND");
    EXPECT_EQ (panel->timbreAndOrButton.getButtonText(), "OR");

    // The new panel starts from what the manager holds. Types must come back as AND and timbres,
    // never touched, as OR, so the two choices are stored apart.
    makePanel();
    EXPECT_TRUE (panel->typesAnd);
    EXPECT_FALSE (panel->timbresAnd);
}

// In a panel 1000 wide, five columns give four of 185, and the Patch column takes the remaining
// 260. Six columns give four of 154, then 216 and 166, ending at 998. Headers take the top 50
// pixels, which leaves lists of 450 in a height of 500.
TEST_F (PatchLibraryPanelTest, ColumnsSitSideBySideWithFiveOrSixColumns)
{
    makePanel();
    panel->setBounds (0, 0, 1000, 500);
    EXPECT_EQ (panel->collectionHeader.getBounds(), juce::Rectangle<int> (0, 0, 185, 50));
    EXPECT_EQ (panel->timbreList.getBounds(), juce::Rectangle<int> (555, 50, 185, 450));
    EXPECT_EQ (panel->patchList.getBounds(), juce::Rectangle<int> (740, 50, 260, 450));
    // The hidden sixth column is placed beyond the right edge, and its button gets empty bounds,
    // so neither can be seen or clicked.
    EXPECT_GE (panel->programChangeList.getX(), 1000);
    EXPECT_TRUE (panel->clearProgramChangesButton.getBounds().isEmpty());

    // Selected before the sixth column appears, to show that the change of layout leaves the
    // filter result alone.
    select (0, "User");
    panel->setShowProgChange (true);
    EXPECT_EQ (panel->categoryList.getBounds(), juce::Rectangle<int> (154, 50, 154, 450));
    EXPECT_EQ (panel->patchList.getBounds(), juce::Rectangle<int> (616, 50, 216, 450));
    EXPECT_EQ (panel->programChangeList.getBounds(), juce::Rectangle<int> (832, 50, 166, 450));
    EXPECT_TRUE (panel->patchList.programChangeMode);
    EXPECT_EQ (shownPatches(), texts ({"BASSLINE", "Pad D"}));
}

TEST_F (PatchLibraryPanelTest, FavouriteAndAlphaChangesReachTheirCallbacksAndMultidragNoFilter)
{
    makePanel();
    std::vector<bool> favourites;
    std::vector<int> alphas;
    panel->onFavouriteChanged = [&] (bool on, juce::ValueTree&) { favourites.push_back (on); };
    panel->onAlphaChanged = [&] (int value, juce::ValueTree&) { alphas.push_back (value); };

    auto row = panel->patchList.getRowTree().getChild (0);
    row.setProperty (BrowserIds::favourite, "1", nullptr);
    // JUCE's own conversion of a text to bool takes "yes" as true. The expected false means the
    // panel has to compare with "1" rather than convert.
    row.setProperty (BrowserIds::favourite, "yes", nullptr);
    row.setProperty (BrowserIds::alpha, 2, nullptr);
    // Removing the property counts as a change too, and is reported as -1 so that the callback can
    // tell "no value" from a stored one.
    row.removeProperty (BrowserIds::alpha, nullptr);
    // Taken after the favourite and alpha changes, so the count checked below covers the multiDrag
    // change alone.
    const int passes = panel->filterPasses;
    row.setProperty (BrowserIds::multiDrag, true, nullptr);

    EXPECT_EQ (favourites, (std::vector<bool>{true, false}));
    EXPECT_EQ (alphas, (std::vector<int>{2, -1}));
    EXPECT_EQ (panel->filterPasses, passes);
}

// Answers the question twice: 1 leaves the slot as it was, 0 clears it to "Empty". Each click is
// posted, so the loop must run before there is a question to answer.
TEST_F (PatchLibraryPanelTest, ClearingProgramChangesAsksFirst)
{
    makePanel();
    panel->setShowProgChange (true);
    auto& slots = rig.manager->getProgramChangeSlots();
    slots.getChild (3).setProperty ("assigned_patch", "Fat Bass", nullptr);

    panel->clearProgramChangesButton.triggerClick();
    runMessageLoop();
    ASSERT_TRUE (rig.answer (1));
    EXPECT_EQ (slots.getChild (3)["assigned_patch"].toString(), "Fat Bass");

    panel->clearProgramChangesButton.triggerClick();
    runMessageLoop();
    ASSERT_TRUE (rig.answer (0));
    EXPECT_EQ (slots.getChild (3)["assigned_patch"].toString(), "Empty");
}
} // namespace

namespace
{
//==============================================================================
// Sorting and the stored selections.
using PatchLibrarySortTest = PatchLibraryPanelTest;

// The suite name is an alias of the panel fixture, so these tests start from the same five records
// and sort mode 1.
TEST_F (PatchLibrarySortTest, ChosenSortModeIsTickedStoredAndKeepsTheCurrentPatchShown)
{
    auto& library = rig.library().getLibrary();
    // Pad D comes last from A to Z, so finding it in row 0 under mode 3 shows that the favourite
    // was moved to the front.
    library.getChildWithProperty (PatchIds::name, "Pad D").setProperty (PatchIds::favourite, "1", nullptr);
    makePanel();
    rig.library().selectPatch ("Lead B", false);
    panel->patchList.patchSelected (rig.library().findRecord ("Lead B"));

    panel->setSortMode (3);
    EXPECT_EQ (static_cast<int> (rig.manager->getPatchSortState()[BrowserIds::sortModeId]), 3);
    EXPECT_EQ (panel->sortMenu.tickedItemId, 3);
    EXPECT_EQ (shownPatches()[0], "Pad D");
    // The current patch is looked up through the selected row, not by a fixed number, because
    // sorting moves it; the selection has to follow the patch.
    const int shown = panel->patchList.getSelectedRow();
    EXPECT_EQ (panel->patchList.getRowTree().getChild (shown).getType().toString(), "Lead B");

    // Written straight to the stored state, with the panel's setter left out, so the new panel can
    // learn of mode 2, Z to A, from there alone.
    rig.manager->getPatchSortState().setProperty (BrowserIds::sortModeId, 2, nullptr);
    makePanel();
    EXPECT_EQ (panel->sortMenu.tickedItemId, 2);
    EXPECT_EQ (shownPatches(), texts ({"Pad D", "Lead B", "Init", "Fat Bass", "BASSLINE"}));
}

TEST_F (PatchLibrarySortTest, SelectionsComeBackWhenTheEditorReopens)
{
    makePanel();
    select (0, "Factory");
    select (1, "Lead");
    select (2, "Dirty");
    select (2, "Warm", true);
    search ("~lead");
    const auto patches = shownPatches();
    // Closes the first panel completely before the second is built, so nothing but the stored
    // state can carry the selections over.
    panel.reset();

    makePanel();
    // Row 0 is "ALL", so Factory is row 1. Within Factory the categories are ALL, Bass, Lead,
    // which puts Lead at 2; Lead B's types, Dirty and Warm, are rows 1 and 2.
    EXPECT_EQ (panel->collectionList.getSelectedRowIndices(), juce::Array<int> ({1}));
    EXPECT_EQ (panel->categoryList.getSelectedRowIndices(), juce::Array<int> ({2}));
    EXPECT_EQ (panel->typeList.getSelectedRowIndices(), juce::Array<int> ({1, 2}));
    // The field comes back without the "~" that was typed in front of the text.
    EXPECT_EQ (panel->patchHeader.searchBar.getText(), "lead");
    runMessageLoop();
    EXPECT_EQ (shownPatches(), patches);
}

TEST_F (PatchLibrarySortTest, StoredRowNumbersAreUsedOnlyWhenNoTextsAreKnown)
{
    // These properties hold row numbers, while the ones ending in Texts hold names. No names are
    // stored here, so the numbers decide: of 0 and 2 just row 2, "User", is taken, and both type
    // rows are.
    rig.guiProperties->setProperty (BrowserIds::collectionListState, juce::Array<juce::var> ({0, 2}), nullptr);
    rig.guiProperties->setProperty (BrowserIds::typeListState, juce::Array<juce::var> ({1, 2}), nullptr);
    makePanel();
    // One collection at a time comes back; every stored tag does.
    EXPECT_EQ (panel->collectionList.getSelectedRowIndices(), juce::Array<int> ({2}));
    EXPECT_EQ (panel->typeList.getSelectedRowIndices(), juce::Array<int> ({1, 2}));
    EXPECT_EQ (shownPatches(), texts ({"BASSLINE", "Pad D"}));
}

TEST_F (PatchLibrarySortTest, ReloadKeepsTheSameCollectionByTextWhenCollectionsComeOrGo)
{
    makePanel();
    select (0, "User");
    select (1, "Pad");

    // A collection sorting before the selected one moves it down a row.
    rig.library().getLibrary().appendChild (libraryRecord ("Arp", "Archive", "Pad", {}, {}), nullptr);
    panel->reloadColumns (true);
    EXPECT_EQ (rowTexts (panel->collectionList.getRowTree()), texts ({"ALL", "Archive", "Factory", "User"}));
    EXPECT_EQ (panel->collectionList.getSelectedRowIndices(), juce::Array<int> ({3}));
    // Arp is also a Pad, but in "Archive". It would be shown here if the reload had kept row 2 or
    // dropped the collection filter.
    EXPECT_EQ (shownPatches(), texts ({"Pad D"}));

    // The selected collection gone: no other collection is chosen in its place; the category stays.
    auto& library = rig.library().getLibrary();
    // Counts down because removing a child shifts the later ones; counting up would skip the
    // record after each one removed.
    for (int i = library.getNumChildren(); --i >= 0;)
        if (library.getChild (i)[PatchIds::collection].toString() == "User")
            library.removeChild (i, nullptr);
    panel->reloadColumns (true);
    // Row 0 is "ALL". Category Pad survives because Arp still carries it, and with the collection
    // filter gone Arp is the one Pad patch left.
    EXPECT_EQ (panel->collectionList.getSelectedRowIndices(), juce::Array<int> ({0}));
    EXPECT_EQ (rowTexts (panel->categoryList.getRowTree()), texts ({"ALL", "Bass", "Lead", "Pad"}));
    EXPECT_EQ (panel->categoryList.getSelectedRowIndices(), juce::Array<int> ({3}));
    EXPECT_EQ (shownPatches(), texts ({"Arp"}));
}

// Every one of the four filter columns, the Timbres column last, keeps its row by text through a
// reload that keeps the selections, with a new patch putting a row before each.
TEST_F (PatchLibrarySortTest, AReloadKeepsTheSelectionOfEveryFilterColumn)
{
    makePanel();
    select (0, "Factory");
    select (1, "Lead");
    select (2, "Dirty");
    select (3, "Bright");
    ASSERT_EQ (shownPatches(), texts ({"Lead B"}));

    // "Airy" sorts before Dirty and before Bright, so both selected tag rows move from 1 to 2.
    // Factory and Lead stay at rows 1 and 2.
    rig.library().getLibrary().appendChild (
        libraryRecord ("Arp", "Factory", "Lead", {"Airy", "Dirty"}, {"Airy", "Bright"}), nullptr);
    panel->reloadColumns (true);

    const char* kept[] = {"Factory", "Lead", "Dirty", "Bright"};
    for (int index = 0; index < 4; ++index)
    {
        auto& list = column (index);
        // Stops the test before the [0] below, which needs a selected row to exist.
        ASSERT_EQ (list.getSelectedRowIndices().size(), 1) << kept[index];
        EXPECT_EQ (list.getRowTree().getChild (list.getSelectedRowIndices()[0]).getType().toString(), kept[index]);
    }
    EXPECT_EQ (rowTexts (panel->timbreList.getRowTree()), texts ({"ALL", "Airy", "Bright"}));
    EXPECT_EQ (shownPatches(), texts ({"Arp", "Lead B"}));
}

// A library of 200 records with 64 types and 64 timbres of their own each (12,800 of each): every
// column lists the thousand values used most (equal counts A to Z: the first records' tags) and the
// stored selections beside them. Putting back forty stored types and a timbre and a category is one
// filter pass a column (after the first on "ALL"), whatever the rows it selects.
TEST_F (PatchLibrarySortTest, ManyDistinctTagsListABoundedNumberAndStoredSelectionsComeBackInOnePassAColumn)
{
    auto& library = rig.library().getLibrary();
    for (int r = 0; r < 200; ++r)
    {
        juce::StringArray types, timbres;
        for (int tag = 0; tag < 64; ++tag)
        {
            types.add ("Type " + juce::String (r) + "-" + juce::String (tag));
            timbres.add ("Timbre " + juce::String (r) + "-" + juce::String (tag));
        }
        library.appendChild (
            libraryRecord ("Own " + juce::String (r), "Tagged", "Cat " + juce::String (r % 2), types, timbres),
            nullptr);
    }
    // The forty types all belong to record 150, which is even and so in "Cat 0". With the types
    // joined by OR, "Own 150" is the single patch that passes.
    juce::Array<juce::var> storedTypes;
    for (int tag = 0; tag < 40; ++tag)
        storedTypes.add ("Type 150-" + juce::String (tag));
    rig.guiProperties->setProperty (BrowserIds::collectionListTexts, juce::Array<juce::var> ({"Tagged"}), nullptr);
    rig.guiProperties->setProperty (BrowserIds::categoryListTexts, juce::Array<juce::var> ({"Cat 0"}), nullptr);
    rig.guiProperties->setProperty (BrowserIds::typeListTexts, storedTypes, nullptr);
    rig.guiProperties->setProperty (BrowserIds::timbreListTexts, juce::Array<juce::var> ({"Timbre 150-7"}), nullptr);

    makePanel();
    // Five allows the first pass on "ALL" and one for each of the four columns. Selecting the
    // stored types one by one would take forty passes for that column alone.
    EXPECT_LE (panel->filterPasses, 5);
    EXPECT_EQ (panel->typeList.getNumSelectedRows(), 40);
    EXPECT_EQ (panel->timbreList.getNumSelectedRows(), 1);
    EXPECT_EQ (shownPatches(), texts ({"Own 150"}));
    for (int index = 0; index < 4; ++index)
        EXPECT_LE (column (index).getNumRows(), 1 + mostListedTags + 40) << index;
    EXPECT_GE (panel->typeList.getNumRows(), mostListedTags);
    EXPECT_TRUE (rowTexts (panel->typeList.getRowTree()).contains ("Type 0-0"));
    // Tags 0 to 39 of record 150 are stored selections and are listed for that reason. Tag 41 is
    // not stored and falls outside the cap, so it must be absent.
    EXPECT_FALSE (rowTexts (panel->typeList.getRowTree()).contains ("Type 150-41"));

    // A reload puts them back the same way.
    const int passes = panel->filterPasses;
    panel->reloadColumns (true);
    EXPECT_LE (panel->filterPasses - passes, 5);
    EXPECT_EQ (panel->typeList.getNumSelectedRows(), 40);
    EXPECT_EQ (shownPatches(), texts ({"Own 150"}));
}

// Real patch files: deleting one goes through the library's own removal and reload.
class PatchLibraryFilesTest : public ::testing::Test
{
public:
    // Writes four patch files, scans them, and builds the panel once the records have arrived, so
    // its first columns already see the whole library.
    PatchLibraryFilesTest() : rig ({})
    {
        using vorda::test::patchText;
        using vorda::test::standardMetadata;
        using vorda::test::writeTextFile;
        writeTextFile (rig.factory.getChildFile ("Fat Bass.xml"),
                       patchText (standardMetadata ("Fat Bass", "Factory", "Warm,", "Soft,")));
        writeTextFile (rig.factory.getChildFile ("Lead B.xml"),
                       patchText (standardMetadata ("Lead B", "Factory", "Warm,Dirty,", "Bright,")));
        writeTextFile (rig.user.getChildFile ("Pad D.xml"),
                       patchText (standardMetadata ("Pad D", "User", "Warm,", "Soft,")));
        writeTextFile (rig.user.getChildFile ("Pad E.xml"),
                       patchText (standardMetadata ("Pad E", "User", "Warm,", "Soft,")));
        rig.manager->rescanDirectories (nullptr);
        // The scan finishes through the message loop, so its records are waited for. The result of
        // the wait is not looked at here; a test that depends on the count asserts it itself.
        vorda::test::pumpMessagesUntil ([this] { return rig.library().getLibrary().getNumChildren() == 4; });
        rig.manager->getPatchSortState().setProperty (BrowserIds::sortModeId, 1, nullptr);
        panel = std::make_unique<QVJuce_UPB_PatchLibrary> (rig.manager->getDirectoryList(), *rig.manager,
                                                           rig.guiProperties, rig.owner.alerts);
        rig.owner.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 1200, 700);
    }

    // Takes the list itself instead of a column number, and always replaces the selection. The
    // text must be listed, as the row is not checked.
    void select (QVJuce_UPB_List& list, const juce::String& text)
    {
        list.selectRowAndMark (list.getRowTree().indexOf (list.getRowTree().getChildWithName (text)), true);
    }

    vorda::test::BrowserTestRig rig;
    std::unique_ptr<QVJuce_UPB_PatchLibrary> panel;
};

// Pad E has the same collection and tags as Pad D, so the rows "User" and "Warm" still exist after
// the deletion and can stay selected. The test asks for no reload itself; the deletion has to lead
// to it.
TEST_F (PatchLibraryFilesTest, DeletingTheSelectedPatchKeepsTheColumnSelections)
{
    ASSERT_EQ (rig.library().getLibrary().getNumChildren(), 4);
    select (panel->collectionList, "User");
    select (panel->typeList, "Warm");
    rig.library().selectPatch ("Pad D", false);

    ASSERT_TRUE (rig.library().deletePatch ("Pad D").wasOk());
    runMessageLoop();
    EXPECT_EQ (rowTexts (panel->patchList.getRowTree()), texts ({"Pad E"}));
    EXPECT_EQ (panel->collectionList.getSelectedRowIndices(), juce::Array<int> ({2}));
    EXPECT_EQ (panel->typeList.getSelectedRowIndices(), juce::Array<int> ({1}));
}

TEST_F (PatchLibraryFilesTest, ARescanKeepsTheColumnSelections)
{
    select (panel->collectionList, "User");
    // The file lies in the factory folder but names "Archive" as its collection. The new column
    // row shows that the collection comes from the metadata, and it moves "User" from row 2 to 3.
    vorda::test::writeTextFile (rig.factory.getChildFile ("Arp.xml"),
                                vorda::test::patchText (vorda::test::standardMetadata ("Arp", "Archive")));
    rig.manager->rescanDirectories (nullptr);
    vorda::test::pumpMessagesUntil ([this] { return rig.library().getLibrary().getNumChildren() == 5; });
    panel->reloadColumns (true);
    EXPECT_EQ (rowTexts (panel->collectionList.getRowTree()), texts ({"ALL", "Archive", "Factory", "User"}));
    EXPECT_EQ (panel->collectionList.getSelectedRowIndices(), juce::Array<int> ({3}));
    EXPECT_EQ (rowTexts (panel->patchList.getRowTree()), texts ({"Pad D", "Pad E"}));
}
} // namespace

namespace
{
// Texts measured in the browser's own faces, as the editor's look supplies them.
class InTheBrowserFaces : public PatchLibraryPanelTest
{
public:
    InTheBrowserFaces()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&rig.owner.look);
        // Typefaces already cached were found through the previous look; without this, texts could
        // still be measured in those faces.
        juce::Typeface::clearTypefaceCache();
    }
    // Runs before the base fixture destroys the rig, so the default look is taken away while
    // rig.owner.look still exists. The scale goes back to 1 so that later tests measure at normal
    // size.
    ~InTheBrowserFaces() override
    {
        browserFontScale = 1.0f;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
};

// The column titles at the browser's own size, at every font scale the settings offer, with five
// and with six columns: each title is whole, and nothing laid over the headers (the icons, the
// and/or buttons, the search field) covers one.
class PatchLibraryHeaderLayoutTest : public InTheBrowserFaces,
                                     public ::testing::WithParamInterface<std::tuple<int, bool>>
{
};

TEST_P (PatchLibraryHeaderLayoutTest, EveryTitleIsWholeAndClearOfWhatLiesOverTheHeaders)
{
    const auto [fontIndex, sixColumns] = GetParam();
    // Index 0 to 5 gives a scale of 1.0 to 1.5 in steps of 0.1.
    browserFontScale = 1.0f + 0.1f * static_cast<float> (fontIndex);
    makePanel();
    panel->setShowProgChange (sixColumns);
    panel->setBounds (0, 0, 2551, 763);
    panel->resized();

    // The image buttons draw their icons as squares in their middles.
    const auto icon = [] (const juce::Component& button)
    { return button.getBounds().withSizeKeepingCentre (button.getHeight(), button.getHeight()); };
    std::vector<juce::Rectangle<int>> overHeaders{icon (panel->directoryButton),
                                                  icon (panel->refreshButton),
                                                  icon (panel->sortButton),
                                                  panel->typeAndOrButton.getBounds(),
                                                  panel->timbreAndOrButton.getBounds(),
                                                  panel->patchHeader.searchBar.getBounds() +
                                                      panel->patchHeader.getPosition()};
    // With five columns this button has empty bounds, so it is left out, as is the sixth header
    // below.
    if (sixColumns)
        overHeaders.push_back (icon (panel->clearProgramChangesButton));

    std::vector<QVJuce_UPB_ListHeader*> headers{&panel->collectionHeader, &panel->categoryHeader, &panel->typeHeader,
                                                &panel->timbreHeader, &panel->patchHeader};
    if (sixColumns)
        headers.push_back (&panel->programChangeHeader);
    for (auto* header : headers)
    {
        SCOPED_TRACE (header->title.toStdString());
        EXPECT_TRUE (header->titleFits());
        // Moved into panel coordinates as well, so that it can be compared with the icons and
        // buttons that lie over the headers.
        const auto title = header->getTitleBounds() + header->getPosition();
        EXPECT_TRUE (header->getBounds().contains (title));
        for (const auto& other : overHeaders)
            EXPECT_FALSE (title.intersects (other)) << title.toString() << " under " << other.toString();
    }

    // The search field keeps room to type in.
    const auto& search = panel->patchHeader.searchBar;
    EXPECT_GE (search.getWidth(), panel->patchHeader.getWidth() / 3);
    EXPECT_TRUE (panel->patchHeader.getLocalBounds().contains (search.getBounds()));
}

// Six font scales, each with five and with six columns, give twelve tests.
INSTANTIATE_TEST_SUITE_P (PatchLibrary, PatchLibraryHeaderLayoutTest,
                          ::testing::Combine (::testing::Range (0, 6), ::testing::Bool()));

// Under the "Program Change" title, at every font scale: each slot's number stays whole beside the
// patch's name, which stops short of it.
class ProgramChangeRowLayoutTest : public InTheBrowserFaces, public ::testing::WithParamInterface<int>
{
};

// Checks the layout the look works out for the last slot's row at the list's real width: the
// number's area holds the whole text, and the patch's name keeps at least half the row.
TEST_P (ProgramChangeRowLayoutTest, EachSlotKeepsItsNumberWholeBesideItsPatch)
{
    browserFontScale = 1.0f + 0.1f * static_cast<float> (GetParam());
    makePanel();
    panel->setShowProgChange (true);
    panel->setBounds (0, 0, 2551, 763);

    auto& slots = panel->programChangeList;
    const auto& rows = slots.getSlots();
    const auto last = rows.getChild (rows.getNumChildren() - 1).getType().toString();
    const auto texts = rig.owner.look.layOutProgramChangeRow (slots.getVisibleRowWidth(), slots.getRowHeight(), last);
    EXPECT_FALSE (texts.patch.intersects (texts.slot)) << last;
    EXPECT_GE (static_cast<float> (texts.slot.getWidth()), getBrowserTextFont().getStringWidthFloat (last));
    EXPECT_GE (texts.patch.getWidth(), slots.getVisibleRowWidth() / 2);
}

INSTANTIATE_TEST_SUITE_P (PatchLibrary, ProgramChangeRowLayoutTest, ::testing::Range (0, 6));
} // namespace

namespace
{
// Nothing left to do once the views settle: no list waits to refresh, no timer runs, so an idle
// browser never repaints.
TEST_F (PatchLibraryPanelTest, SettledViewsHaveNoPendingWork)
{
    makePanel();
    select (0, "Factory");
    search ("a");
    runMessageLoop (50);

    // A std::function because the lambda calls itself for the children. It captures itself by
    // reference, so it must stay in scope while the walk runs.
    std::function<void (juce::Component&)> check = [&check] (juce::Component& component)
    {
        // A cross-cast: AsyncUpdater and Timer are not related to Component, so the result is null
        // for a component that does not derive from them, and such a component passes.
        const auto* updater = dynamic_cast<juce::AsyncUpdater*> (&component);
        EXPECT_TRUE (updater == nullptr || !updater->isUpdatePending()) << typeid (component).name();
        const auto* timer = dynamic_cast<juce::Timer*> (&component);
        EXPECT_TRUE (timer == nullptr || !timer->isTimerRunning()) << typeid (component).name();
        for (auto* child : component.getChildren())
            check (*child);
    };
    check (*panel);
}
} // namespace

namespace
{
//==============================================================================
// The library view in a real window: what it paints while nothing happens. Needs a display; without
// one it skips, and CTest runs it again under a virtual X server.
bool libraryTestHasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// A window's content that counts every paint of anything inside it (after the children, over the
// whole area being painted).
class LibraryPaintCounter : public juce::Component
{
public:
    void paintOverChildren (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// Skipping in SetUp() keeps the test body from running, so no window is opened where there is no
// display.
class PatchLibraryOnScreen : public PatchLibraryPanelTest
{
protected:
    void SetUp() override
    {
        if (!libraryTestHasDisplay())
            GTEST_SKIP() << "no display";

        vorda::test::ignoreXErrors();
    }
};

TEST_F (PatchLibraryOnScreen, AnIdleLibraryPaintsNothing)
{
    makePanel();
    LibraryPaintCounter window;
    // The window does not own the rig's owner, a member of the fixture that outlives this local
    // window; it is taken out again at the end.
    window.addAndMakeVisible (rig.owner);
    window.setSize (rig.owner.getWidth(), rig.owner.getHeight());
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    const auto painted = [&window] { return window.paints; };
    ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([&window] { return window.paints > 0; }));

    // A search typed and a collection chosen, then the focus on the patches (a focused search field
    // blinks its caret, as every text field does), then nothing more; the window paints what that
    // asked for, however long a loaded machine takes.
    panel->patchHeader.searchBar.grabKeyboardFocus();
    search ("a");
    select (0, "Factory");
    // Delivers what the search and the click have posted before the focus moves, so that those
    // repaints are asked for before the wait for quiet begins.
    ASSERT_TRUE (vorda::test::deliverPostedMessages());
    panel->patchList.grabKeyboardFocus();
    ASSERT_TRUE (vorda::test::waitUntilQuiet (painted));

    // Reset once painting has stopped, so any paint counted from here on was caused by the idle
    // view itself.
    window.paints = 0;
    runMessageLoop (1500);
    EXPECT_EQ (window.paints, 0) << "an idle library view repainted";

    // A click is painted.
    select (0, "User");
    EXPECT_TRUE (vorda::test::waitOnMessageLoopUntil ([&window] { return window.paints > 0; }));

    window.removeFromDesktop();
    window.removeChildComponent (&rig.owner);
}
} // namespace
