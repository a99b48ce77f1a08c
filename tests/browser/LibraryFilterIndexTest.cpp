/*
 * Checks the record index behind the patch browser's columns, first directly and then through the
 * whole panel. The direct tests hand record numbers from one call to the next: allRecords gives
 * them all, filter narrows them, and collectValues and listPatches turn what is left into column
 * values and patches. The panel tests drive a seeded random run of user actions and library
 * changes, and after each one work out the expected rows again from the raw library trees. That
 * second working shares only the sort comparators and the tag naming with the browser, so a
 * disagreement points at the stages in between.
 */
#include "browser/LibraryFilterIndex.h"

#include "BrowserTestRig.h"
#include "browser/PatchSortOrders.h"
#include "browser/QVJuce_UPB_PatchLibrary.h"
#include "patches/PatchTree.h"
#include "support/CollidingTexts.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::libraryRecord;

class LibraryFilterIndexTest : public ::testing::Test
{
public:
    LibraryFilterIndexTest()
    {
        // The tests name records by their position here, 0 to 4. "Fat Bass" stands at both 0 and
        // 4, in different collections, so a result can show which of the two was taken.
        library.appendChild (libraryRecord ("Fat Bass", "Factory", "Bass", {"Warm"}, {"Soft"}), nullptr);
        library.appendChild (libraryRecord ("Lead B", "Factory", "Lead", {"Warm", "Dirty"}, {"Bright"}), nullptr);
        library.appendChild (libraryRecord ("BASSLINE", "User", "Bass", {"Dirty", "", "Odd"}, {"Soft"}), nullptr);
        library.appendChild (libraryRecord ("Pad D", "User", "", {"Warm", "Warm"}, {}), nullptr);
        library.appendChild (libraryRecord ("Fat Bass", "User", "Bass", {"Odd"}, {}), nullptr);
    }

    // Turns record numbers into names so that failures read easily; {2, 3, 4} gives BASSLINE, Pad
    // D, Fat Bass. The numbers are positions in getRecords() and are not range-checked, so they
    // must come from the index as it stands now.
    juce::StringArray names (const std::vector<int>& records)
    {
        juce::StringArray result;
        for (const int record : records)
            result.add (index.getRecords()[static_cast<size_t> (record)].name);
        return result;
    }

    // The library must be declared before the index that is built from it. Both exist before the
    // constructor body appends the records, so the index starts on an empty library and has to
    // pick up all five by following it.
    juce::ValueTree library{LibraryIds::library};
    LibraryFilterIndex index{library};
};

TEST_F (LibraryFilterIndexTest, FiltersByAnyOrEveryChosenValue)
{
    const auto all = index.allRecords();
    using Texts = juce::StringArray;
    // The last argument chooses the rule: false passes a record with any of the chosen values,
    // true asks for all of them. Results keep library order, here records 2, 3 and 4.
    EXPECT_EQ (names (index.filter (all, LibraryFilterIndex::collectionColumn, Texts ("User"), false)),
               Texts ("BASSLINE", "Pad D", "Fat Bass"));
    // Record 4 carries only "Odd", so it alone drops out; under the stricter rule below only
    // record 1 has both tags.
    EXPECT_EQ (names (index.filter (all, LibraryFilterIndex::typeColumn, Texts ("Warm", "Dirty"), false)),
               Texts ("Fat Bass", "Lead B", "BASSLINE", "Pad D"));
    EXPECT_EQ (names (index.filter (all, LibraryFilterIndex::typeColumn, Texts ("Warm", "Dirty"), true)),
               Texts ("Lead B"));
    // A tag stored twice counts once; a tag after an empty slot still counts.
    EXPECT_EQ (names (index.filter (all, LibraryFilterIndex::typeColumn, Texts ("Warm", "Warm"), true)),
               Texts ("Fat Bass", "Lead B", "Pad D"));
    // In record 2 "Odd" sits in the third slot, behind an empty one, so reading must not stop at
    // an empty tag.
    EXPECT_EQ (names (index.filter (all, LibraryFilterIndex::typeColumn, Texts ("Odd"), false)),
               Texts ("BASSLINE", "Fat Bass"));
    // A value no record carries: nothing for AND, ignored for OR.
    EXPECT_TRUE (index.filter (all, LibraryFilterIndex::typeColumn, Texts ("Warm", "Nowhere"), true).empty());
    EXPECT_EQ (index.filter (all, LibraryFilterIndex::typeColumn, Texts ("Dirty", "Nowhere"), false).size(), 2u);
    // "ALL" among the chosen values lifts the column's condition even when every value is asked
    // for, whereas an empty choice, checked next, passes nothing.
    EXPECT_EQ (index.filter (all, LibraryFilterIndex::typeColumn, Texts ("Dirty", "ALL"), true), all);
    EXPECT_TRUE (index.filter (all, LibraryFilterIndex::categoryColumn, {}, false).empty());

    // Values come in the order in which records first show them, unsorted. Pad D's empty category
    // and the empty tag slot of record 2 add no entry.
    EXPECT_EQ (index.collectValues (all, LibraryFilterIndex::categoryColumn), Texts ("Bass", "Lead"));
    EXPECT_EQ (index.collectValues (all, LibraryFilterIndex::typeColumn), Texts ("Warm", "Dirty", "Odd"));
}

TEST_F (LibraryFilterIndexTest, ListsEachNameOnceFromItsFirstRecordSortedAndSearched)
{
    const auto all = index.allRecords();
    using Texts = juce::StringArray;
    // The last argument is the sort mode: 0 keeps library order, 1 is A to Z, 2 is Z to A, 3 puts
    // favourites first and 4 goes by alpha.
    EXPECT_EQ (names (index.listPatches (all, {}, 1)), Texts ("BASSLINE", "Fat Bass", "Lead B", "Pad D"));
    EXPECT_EQ (index.listPatches (all, {}, 1)[1], 0) << "the first Fat Bass";
    EXPECT_EQ (names (index.listPatches (all, "bAsS", 2)), Texts ("Fat Bass", "BASSLINE"));
    EXPECT_EQ (names (index.listPatches (all, {}, 0)), Texts ("Fat Bass", "Lead B", "BASSLINE", "Pad D"));

    // The second Fat Bass stands in when the first does not pass.
    const auto user = index.filter (all, LibraryFilterIndex::collectionColumn, Texts ("User"), false);
    // The User records are 2, 3 and 4. Repeated names are dropped among the records passed in, not
    // across the library, so record 4 is listed although record 0 has the same name.
    EXPECT_EQ (index.listPatches (user, "fat", 1), std::vector<int> ({4}));
}

// Texts crafted to hash alike under a hash of their bytes (64-bit FNV-1a, unseeded): 65,536 records
// whose names, collections, categories and tags are all such texts. A hash map of them is a list, and
// taking the records would compare every text with every one before it, in each column (minutes);
// kept in order, the index takes them in one pass and finds each.
TEST_F (LibraryFilterIndexTest, TextsThatAllHashAlikeAreTakenInOnePass)
{
    constexpr int blocks = 16;
    juce::ValueTree alike (LibraryIds::library);
    for (int i = 0; i < (1 << blocks); ++i)
    {
        const auto text = vorda::test::bytesHashCollidingText (i, blocks);
        alike.appendChild (libraryRecord (text, text, text, {text}, {text}), nullptr);
    }
    // Unlike the fixture's index, this one is built over a library that is already full, so all
    // the texts are taken in at construction.
    LibraryFilterIndex alikeIndex (alike);

    const auto all = alikeIndex.allRecords();
    ASSERT_EQ (all.size(), 1u << blocks);
    // Each text belongs to one record only, so choosing text 12345 must give exactly record 12345
    // in every column, even though its hash equals that of all the others.
    const juce::StringArray chosen (vorda::test::bytesHashCollidingText (12345, blocks));
    for (const auto column : {LibraryFilterIndex::collectionColumn, LibraryFilterIndex::categoryColumn,
                              LibraryFilterIndex::typeColumn, LibraryFilterIndex::timbreColumn})
        EXPECT_EQ (alikeIndex.filter (all, column, chosen, false), std::vector<int> ({12345})) << column;
    EXPECT_EQ (alikeIndex.listPatches (all, {}, 0).size(), 1u << blocks);
}

TEST_F (LibraryFilterIndexTest, FollowsTheLibraryTakingMarksAloneWhenOnlyMarksChange)
{
    // These record numbers are used again after the mark changes below. That holds because an
    // unchanged generation means the records still stand where they were; after the category
    // change they are asked for afresh.
    const auto all = index.allRecords();
    const int generation = index.getGeneration();

    library.getChild (3).setProperty (PatchIds::selected, true, nullptr);
    library.getChild (3).setProperty (BrowserIds::favourite, "1", nullptr);
    library.getChild (2).setProperty (BrowserIds::alpha, 2, nullptr);
    EXPECT_EQ (index.getGeneration(), generation);
    // Pad D leads as the only favourite and the rest follow A to Z. In mode 4 BASSLINE leads
    // through its alpha of 2, and Pad D falls back to its place by name.
    EXPECT_EQ (names (index.listPatches (all, {}, 3)), juce::StringArray ("Pad D", "BASSLINE", "Fat Bass", "Lead B"));
    EXPECT_EQ (names (index.listPatches (all, {}, 4)), juce::StringArray ("BASSLINE", "Fat Bass", "Lead B", "Pad D"));
    EXPECT_EQ (index.getRecords()[2].alpha, 2);

    library.getChild (0).setProperty (PatchIds::category, "Lead", nullptr);
    EXPECT_NE (index.getGeneration(), generation);
    // Record 0 now says "Lead", so that value is met first and "Bass" only at record 2, which
    // turns the earlier order round.
    EXPECT_EQ (index.collectValues (index.allRecords(), LibraryFilterIndex::categoryColumn),
               juce::StringArray ("Lead", "Bass"));

    library.appendChild (libraryRecord ("Arp", "Archive", "Seq", {}, {}), nullptr);
    EXPECT_EQ (names (index.listPatches (index.allRecords(), "arp", 1)), juce::StringArray ("Arp"));
    library.removeChild (0, nullptr);
    // Five records, plus "Arp", less the first. Removing record 0 moves every later one down by
    // one, so Lead B is now at 0.
    EXPECT_EQ (index.getRecords().size(), 5u);
    EXPECT_EQ (index.getRecords()[0].name, "Lead B");
}

//==============================================================================
// The panel against a plain rendering of its rules: a random library, random clicks, searches, sort
// orders and mark changes, and after each every column and every Patch row as the rules make them.
class FilterEquivalenceTest : public ::testing::TestWithParam<int>
{
public:
    // The test parameter seeds the generator, which makes the library and all the steps
    // repeatable: a failing seed fails again at the same step.
    FilterEquivalenceTest() : rig ({}), random (GetParam())
    {
        rig.manager->getPatchSortState().setProperty (BrowserIds::sortModeId, 1, nullptr);
        auto& library = rig.library().getLibrary();
        for (int i = 0; i < 160; ++i)
            library.appendChild (randomRecord(), nullptr);
        panel = std::make_unique<QVJuce_UPB_PatchLibrary> (rig.manager->getDirectoryList(), *rig.manager,
                                                           rig.guiProperties, rig.owner.alerts);
        rig.owner.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 1200, 700);
        settle();
    }

    // Listing an item twice doubles its chance, as "1" does among the favourites. The list must
    // not be empty, since nextInt needs a positive bound.
    const char* pick (std::initializer_list<const char*> items)
    {
        return items.begin()[random.nextInt (static_cast<int> (items.size()))];
    }

    juce::String randomName()
    {
        // Mixed case, numbers with and without leading zeros, repeated names, "ALL" and no name.
        if (random.nextInt (40) == 0)
            return pick ({"ALL", "", "Init"});
        // Such a name ends in a number from 0 to 11, as in "Pad 09 7". A given short form like
        // "Pad 7" has a chance of 1 in 216 per record, so repeats are likely among 160 records.
        juce::String name = pick ({"Pad", "pad", "Bass", "BASS", "Lead", "Keys", "Échos", "échos", "Arp"});
        if (random.nextBool())
            name << " " << pick ({"Warm", "dark", "10", "9", "09", "2b", "x"});
        return name << " " << juce::String (random.nextInt (12));
    }

    juce::ValueTree randomRecord()
    {
        // Some properties are left out altogether and others set to an empty text, because the
        // browser must cope with both.
        juce::ValueTree record (LibraryIds::record);
        record.setProperty (PatchIds::name, randomName(), nullptr);
        record.setProperty (PatchIds::path, "/patches/" + juce::String (random.nextInt (1000)) + ".xml", nullptr);
        if (random.nextInt (10) != 0)
            record.setProperty (PatchIds::collection, pick ({"Factory", "User", "Init", "Archive", "ALL"}), nullptr);
        record.setProperty (PatchIds::category, pick ({"Bass", "Lead", "Pad", "", "Keys"}), nullptr);
        if (random.nextInt (4) != 0)
            record.setProperty (PatchIds::favourite, pick ({"0", "1", "1", "yes"}), nullptr);
        // Gives -1 to 4. A negative alpha counts as none when the expected rows are built, so it
        // must look the same as a missing one.
        if (random.nextInt (3) == 0)
            record.setProperty (BrowserIds::alpha, random.nextInt (6) - 1, nullptr);
        // Slots are filled from 0 without gaps, up to three of them. tagsOf relies on this, as it
        // stops at the first slot that is missing; an empty tag still fills its slot.
        for (const auto* property : {&PatchIds::types, &PatchIds::timbres})
            for (int slot = 0, count = random.nextInt (4); slot < count; ++slot)
                record.setProperty (BrowserIds::numberedTag (*property, slot),
                                    pick ({"Warm", "Dirty", "Soft", "Bright", "", "Init", "warm"}), nullptr);
        return record;
    }

    // The numbers 0 to 3 follow the order of filtering: what a column offers depends on the
    // choices in the columns with lower numbers.
    QVJuce_UPB_List& column (int index)
    {
        QVJuce_UPB_List* lists[] = {&panel->collectionList, &panel->categoryList, &panel->typeList, &panel->timbreList};
        return *lists[index];
    }

    // Brings the lists up to date at once instead of waiting for the message loop. It must run
    // after each action and before any row is read, or the check would compare old rows.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            column (i).flushPendingUpdate();
        panel->patchList.flushPendingUpdate();
    }

    void search (const juce::String& text)
    {
        // Passing false sets the text without telling the listeners, so the handler is called by
        // hand on the next line. This also lets the same text be searched again to rebuild the
        // Patch rows.
        panel->patchHeader.searchBar.setText (text, false);
        panel->textEditorTextChanged (panel->patchHeader.searchBar);
    }

    // One thing a user (or the library) does.
    juce::String act()
    {
        // Out of 100: 40 clicks, 20 additions, 10 deselections, 6 and/or toggles, 10 searches, 6
        // sorts and 8 library changes. The returned text goes into the failure trace.
        const int what = random.nextInt (100);
        const int index = random.nextInt (4);
        auto& list = column (index);
        // nextInt needs a positive bound, so the column must hold at least one row; the "ALL" row
        // provides it.
        const int row = random.nextInt (list.getRowTree().getNumChildren());
        if (what < 40)
        {
            list.selectRowAndMark (row, true);
            return "click " + juce::String (index) + ":" + juce::String (row);
        }
        if (what < 60)
        {
            list.selectRowAndMark (row, false);
            return "add " + juce::String (index) + ":" + juce::String (row);
        }
        if (what < 70)
        {
            list.deselectRow (row);
            return "deselect " + juce::String (index) + ":" + juce::String (row);
        }
        if (what < 76)
        {
            index % 2 == 0 ? panel->toggleTypeAndOr() : panel->toggleTimbreAndOr();
            return "and/or";
        }
        if (what < 86)
        {
            // A leading "~" searches the whole library past the columns, and on its own it lists
            // everything. The accented texts try case-blind matching beyond ASCII.
            const juce::String text = pick ({"", "a", "PAD", "~b", "~", "1", "É", "~ÉCH", " "});
            search (text);
            return "search " + text;
        }
        if (what < 92)
        {
            const int mode = random.nextInt (5);
            panel->setSortMode (mode);
            // A sort of the rows as they stand, then a rebuild from the stages in that order.
            search (panel->patchHeader.searchBar.getText());
            return "sort " + juce::String (mode);
        }

        // The library changes: a mark (as the browser writes it), or a new record after which the
        // browser reloads the columns.
        auto& library = rig.library().getLibrary();
        // A ValueTree is a handle on shared data, so setting a property on this copy changes the
        // library itself.
        auto record = library.getChild (random.nextInt (library.getNumChildren()));
        if (what < 96)
            record.setProperty (BrowserIds::favourite, random.nextBool() ? "1" : "0", nullptr);
        else if (what < 98)
            record.setProperty (BrowserIds::alpha, random.nextInt (5) - 1, nullptr);
        else
        {
            library.appendChild (randomRecord(), nullptr);
            panel->reloadColumns (true);
        }
        search (panel->patchHeader.searchBar.getText());
        return "library change";
    }

    static juce::StringArray selectedTexts (QVJuce_UPB_List& list)
    {
        // A row keeps its text as the type name of its tree, so the chosen values are read from
        // there.
        juce::StringArray texts;
        for (const int row : list.getSelectedRowIndices())
            texts.add (list.getRowTree().getChild (row).getType().toString());
        return texts;
    }

    static juce::StringArray tagsOf (const juce::ValueTree& record, const juce::Identifier& property)
    {
        // Keeps empty tags and stops at the first missing slot: "Dirty", "", "Odd" gives three
        // entries.
        juce::StringArray tags;
        for (int slot = 0; record.hasProperty (BrowserIds::numberedTag (property, slot)); ++slot)
            tags.add (record[BrowserIds::numberedTag (property, slot)].toString());
        return tags;
    }

    // The records of `source` that pass a column with these rows chosen, as the rules state it.
    static juce::Array<juce::ValueTree> passing (const juce::Array<juce::ValueTree>& source,
                                                 const juce::Identifier& property, bool tags,
                                                 const juce::StringArray& chosen, bool allTags)
    {
        if (chosen.contains ("ALL"))
            return source;
        juce::Array<juce::ValueTree> passed;
        for (const auto& record : source)
        {
            // A missing collection or category reads as one empty text, which no row offers, so
            // such a record passes only under "ALL". Comparison minds case: "warm" does not match
            // "Warm".
            const auto values = tags ? tagsOf (record, property) : juce::StringArray (record[property].toString());
            // Starting from "not empty" makes an empty choice pass nothing under both rules;
            // starting from true would pass every record when all tags are asked for.
            bool any = false, every = !chosen.isEmpty();
            for (const auto& text : chosen)
            {
                any = any || values.contains (text);
                every = every && values.contains (text);
            }
            if (allTags ? every : any)
                passed.add (record);
        }
        return passed;
    }

    // "ALL" and the distinct values of the records, "Init" and empty ones left out, A to Z.
    static juce::StringArray columnRows (const juce::Array<juce::ValueTree>& records, const juce::Identifier& property,
                                         bool tags)
    {
        // Text is tested for being empty before a tree is made of it, because a tree's type name
        // may not be empty. "Warm" and "warm" become two rows.
        juce::ValueTree rows ("Rows");
        rows.appendChild (juce::ValueTree ("ALL"), nullptr);
        for (const auto& record : records)
            for (const auto& value : tags ? tagsOf (record, property) : juce::StringArray (record[property].toString()))
                if (value.isNotEmpty() && value != "Init" && !rows.getChildWithName (value).isValid())
                    rows.appendChild (juce::ValueTree (value), nullptr);
        PatchSortOrders::sortRows (rows, AtoZComparator());
        juce::StringArray texts;
        for (const auto& row : rows)
            texts.add (row.getType().toString());
        return texts;
    }

    static juce::StringArray rowTexts (const juce::ValueTree& rows)
    {
        juce::StringArray texts;
        for (const auto& row : rows)
            texts.add (row.getType().toString());
        return texts;
    }

    // Name, file, favourite and alpha of every Patch row.
    static juce::StringArray describeRows (const juce::ValueTree& rows)
    {
        // The "-" tells a row without alpha from one whose alpha is 0.
        juce::StringArray texts;
        for (const auto& row : rows)
            texts.add (row.getType().toString() + " | " + row[BrowserIds::path].toString() + " | " +
                       row[BrowserIds::favourite].toString() + " | " +
                       (row.hasProperty (BrowserIds::alpha) ? row[BrowserIds::alpha].toString() : "-"));
        return texts;
    }

    void expectPanelFollowsTheRules (const juce::String& step)
    {
        SCOPED_TRACE (step.toStdString());
        juce::Array<juce::ValueTree> library;
        for (const auto& record : rig.library().getLibrary())
            library.add (record);

        // Each stage filters what the one before it passed. The first two always use the "any"
        // rule, since a record has just one collection and one category.
        const auto collections = passing (library, PatchIds::collection, false, selectedTexts (column (0)), false);
        const auto categories = passing (collections, PatchIds::category, false, selectedTexts (column (1)), false);
        const auto types = passing (categories, PatchIds::types, true, selectedTexts (column (2)), panel->typesAnd);
        const auto timbres = passing (types, PatchIds::timbres, true, selectedTexts (column (3)), panel->timbresAnd);
        // A column's rows come from the records that reach it, before its own choice applies, so
        // choosing a category leaves the other categories on offer.
        ASSERT_EQ (rowTexts (column (1).getRowTree()), columnRows (collections, PatchIds::category, false));
        ASSERT_EQ (rowTexts (column (2).getRowTree()), columnRows (categories, PatchIds::types, true));
        ASSERT_EQ (rowTexts (column (3).getRowTree()), columnRows (types, PatchIds::timbres, true));

        const auto field = panel->patchHeader.searchBar.getText();
        const bool wholeLibrary = field.startsWithChar ('~');
        const auto needle = wholeLibrary ? field.substring (1) : field;
        juce::ValueTree expected ("Rows");
        for (const auto& record : wholeLibrary ? library : timbres)
        {
            const auto name = record[PatchIds::name].toString();
            // The repeat check looks only at rows already accepted, so the first record that
            // passes supplies the path and marks. It minds case, unlike the search: "Pad 3" and
            // "pad 3" are both listed.
            if (name.isEmpty() || !name.containsIgnoreCase (needle) || expected.getChildWithName (name).isValid())
                continue;
            juce::ValueTree row (name);
            row.setProperty (BrowserIds::path, record[BrowserIds::path].toString(), nullptr);
            // The conversion to int brings all stored forms to one: "1" gives 1, while "0", "yes"
            // and a missing property give 0.
            row.setProperty (BrowserIds::favourite, static_cast<int> (record[BrowserIds::favourite]), nullptr);
            if (record.hasProperty (BrowserIds::alpha) && static_cast<int> (record[BrowserIds::alpha]) >= 0)
                row.setProperty (BrowserIds::alpha, static_cast<int> (record[BrowserIds::alpha]), nullptr);
            expected.appendChild (row, nullptr);
        }
        const auto shown = describeRows (panel->patchList.getRowTree());
        // The mode is read from the list itself, so the expected order follows whichever sort was
        // last set. Mode 0 falls to the default and keeps library order.
        switch (panel->patchList.sortMode)
        {
        case 1:
            PatchSortOrders::sortRows (expected, AtoZComparator());
            break;
        case 2:
            PatchSortOrders::sortRows (expected, ZtoAComparator());
            break;
        case 3:
            PatchSortOrders::sortRows (expected, FavouritesComparator());
            break;
        case 4:
            PatchSortOrders::sortRows (expected, AlphaPatchesComparator());
            break;
        default:
            break;
        }
        ASSERT_EQ (shown, describeRows (expected));
    }

    // The rig must be declared before the panel, which holds on to parts of it: members are
    // destroyed in reverse order, so the panel goes first.
    vorda::test::BrowserTestRig rig;
    juce::Random random;
    std::unique_ptr<QVJuce_UPB_PatchLibrary> panel;
};

TEST_P (FilterEquivalenceTest, EveryColumnAndPatchRowIsWhatTheRulesGive)
{
    expectPanelFollowsTheRules ("start");
    // A failed ASSERT leaves only the checking function, so the loop has to ask for it; going on
    // would bury the first wrong step under later ones.
    for (int step = 0; step < 150 && !HasFatalFailure(); ++step)
    {
        const auto what = act();
        settle();
        expectPanelFollowsTheRules (juce::String (step) + ": " + what);
    }
}

// The values are seeds. Each one gives its own library and its own run of 150 steps.
INSTANTIATE_TEST_SUITE_P (LibraryFilterIndex, FilterEquivalenceTest, ::testing::Values (1, 2, 3, 4, 5, 6));
} // namespace
