/*
 * Checks the sort orders that PatchSortOrders offers for browser rows held as children of a
 * juce::ValueTree. Small literal rows are turned into a tree, sorted in place by a comparator,
 * then read back as a list of texts to compare with the expected order. Other tests call the
 * comparators directly, hold compareTexts against JUCE's own natural comparison, and watch through
 * a listener how a sort touches the tree.
 */
#include "browser/PatchSortOrders.h"

#include "browser/BrowserIds.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct Row
{
    // Not explicit and with defaults, so a table row can be as short as {"Motion"}. A mark left
    // void means the row lacks that property, which differs from a mark of 0.
    Row (const char* rowText, juce::var favouriteMark = {}, juce::var alphaRank = {}, juce::var pinnedOrder = {})
        : text (rowText), favourite (std::move (favouriteMark)), alpha (std::move (alphaRank)),
          collectionOrder (std::move (pinnedOrder))
    {
    }

    const char* text;
    juce::var favourite;
    juce::var alpha;
    juce::var collectionOrder;
};

juce::ValueTree rowTree (std::initializer_list<Row> rows)
{
    juce::ValueTree tree ("Patch_VT");
    for (const auto& row : rows)
    {
        // The text becomes the child's type name, not a property, so textsOf reads it back from
        // getType().
        juce::ValueTree child (row.text);
        if (!row.favourite.isVoid())
            child.setProperty (BrowserIds::favourite, row.favourite, nullptr);
        if (!row.alpha.isVoid())
            child.setProperty (BrowserIds::alpha, row.alpha, nullptr);
        if (!row.collectionOrder.isVoid())
            child.setProperty (BrowserIds::collectionOrder, row.collectionOrder, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

juce::StringArray textsOf (const juce::ValueTree& tree)
{
    juce::StringArray texts;
    for (const auto& child : tree)
        texts.add (child.getType().toString());
    return texts;
}

struct SortCase
{
    const char* order;
    // Each comparator is its own type, so std::function lets one table hold them all.
    std::function<void (juce::ValueTree&)> sort;
    // The list does not own its rows: they live as long as the cases array it is initialised in,
    // so a SortCase must not outlive that array.
    std::initializer_list<Row> rows;
    juce::StringArray expected;
};

TEST (PatchSortOrders, EachOrderOnRowsWithTiesFavouritesAndAlphaRanks)
{
    const juce::var none;
    // "ALL" leads even in Z to A. Marks 1, "1" and true all count as favourites, while 0 and no
    // mark fall together into the second group, each group running alphabetically. Lead stays
    // before Keys because both have rank 2 and that is their input order. Init is pinned by a
    // collectionOrder of 0, so zero must not be read as unset.
    const SortCase cases[] = {
        {"A to Z",
         [] (juce::ValueTree& t) { PatchSortOrders::sortRows (t, AtoZComparator()); },
         {{"pad 10"}, {"Pad 2"}, {"ALL"}, {"bass"}},
         {"ALL", "bass", "Pad 2", "pad 10"}},
        {"Z to A",
         [] (juce::ValueTree& t) { PatchSortOrders::sortRows (t, ZtoAComparator()); },
         {{"pad 10"}, {"Pad 2"}, {"ALL"}, {"bass"}},
         {"ALL", "pad 10", "Pad 2", "bass"}},
        {"favourites: int, text and bool marks",
         [] (juce::ValueTree& t) { PatchSortOrders::sortRows (t, FavouritesComparator()); },
         {{"Zither", true}, {"Choir", 0}, {"Brass", 1}, {"Arp", 0}, {"Cello", "1"}, {"Drone", none}},
         {"Brass", "Cello", "Zither", "Arp", "Choir", "Drone"}},
        {"alpha patches by rank, ties kept in place",
         [] (juce::ValueTree& t) { PatchSortOrders::sortRows (t, AlphaPatchesComparator()); },
         {{"Lead", none, 2}, {"Arp", none, none}, {"Bass", none, 1}, {"Keys", none, 2}, {"Zap", none, none}},
         {"Bass", "Lead", "Keys", "Arp", "Zap"}},
        {"collections: pinned first",
         [] (juce::ValueTree& t) { PatchSortOrders::sortRows (t, CollectionComparator()); },
         {{"Motion"}, {"Init", none, none, 0}, {"ALL"}, {"Atmospheres"}},
         {"ALL", "Init", "Atmospheres", "Motion"}},
    };

    for (const auto& c : cases)
    {
        auto tree = rowTree (c.rows);
        c.sort (tree);
        EXPECT_EQ (textsOf (tree), c.expected) << c.order;
    }
}

TEST (PatchSortOrders, TheNaturalComparisonGivesTheFrameworksAnswers)
{
    // Only the direction of a comparison matters, so 5 and 1 both become 1 before the two results
    // are compared.
    const auto sign = [] (int value) { return (value > 0) - (value < 0); };
    const juce::StringArray fixed{"Pad 2",     "pad 10", "Pad 02", "Pad 2b", "Pad2",     "Pad  2", " Pad",
                                  "Pad ",      "pad",    "PAD",    "Bass-1", "Bass_1",   "Bass1",  "Bass 01.5",
                                  "Bass 1.50", "Élan",   "elan",   "Zoë",    "007 Bond", "7 Bond", "",
                                  "a",         "A",      "Ab",     "aB",     "x9y",      "x10y",   "x009"};
    // Pairs every name with every name, itself included, so both directions and equality are
    // covered.
    for (const auto& a : fixed)
        for (const auto& b : fixed)
            ASSERT_EQ (sign (PatchSortOrders::compareTexts (a, b)), sign (a.compareNatural (b, false)))
                << "\"" << a << "\" against \"" << b << "\"";

    // And names made at random from the characters that matter: spaces, zeros and other digits,
    // both cases, punctuation, letters beyond ASCII.
    const juce::String alphabet = juce::String::fromUTF8 ("  0019aAbBzZ-_.\xc3\xa9\xc3\x89\xc3\x9f");
    // The fixed seed repeats the same names on each run, so a failure can be reproduced.
    juce::Random random (31);
    const auto randomName = [&]
    {
        juce::String name;
        // nextInt (9) gives 0 to 8 and the loop includes zero, so names have 1 to 9 characters;
        // the empty text is covered by the fixed list.
        for (int i = random.nextInt (9); i >= 0; --i)
            name += alphabet[random.nextInt (alphabet.length())];
        return name;
    };
    for (int i = 0; i < 20000; ++i)
    {
        const auto a = randomName(), b = randomName();
        ASSERT_EQ (sign (PatchSortOrders::compareTexts (a, b)), sign (a.compareNatural (b, false)))
            << "\"" << a << "\" against \"" << b << "\"";
    }
}

TEST (PatchSortOrders, ComparatorsAnswerZeroOnlyForEqualTexts)
{
    const juce::ValueTree pad ("Pad"), padLower ("pad"), bass ("Bass");
    EXPECT_EQ (AtoZComparator::compareElements (pad, padLower), 0) << "case alone orders nothing";
    EXPECT_LT (AtoZComparator::compareElements (bass, pad), 0);
    EXPECT_GT (ZtoAComparator::compareElements (bass, pad), 0);
    EXPECT_LT (AtoZComparator::compareElements (juce::ValueTree ("ALL"), bass), 0);
    // Simply reversing A to Z would put "ALL" after "Pad" here.
    EXPECT_LT (ZtoAComparator::compareElements (juce::ValueTree ("ALL"), pad), 0);
}

TEST (PatchSortOrders, SortingKeepsTheRowObjectsAndListenersHearNothingWhenInOrder)
{
    auto tree = rowTree ({{"Choir"}, {"Arp"}, {"Brass"}});
    // A ValueTree is a handle to a shared node and == compares the node, so a rebuilt row with the
    // same text would not match.
    const auto brass = tree.getChild (2);

    // Counts removals and additions only. A sort that reported its moves solely through
    // valueTreeChildOrderChanged would leave the count at zero and fail the first check on it.
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++changes; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++changes; }
        int changes = 0;
    } counter;
    // Attached after the rows are built, so that only the sort is counted.
    tree.addListener (&counter);

    PatchSortOrders::sortRows (tree, AtoZComparator());
    EXPECT_EQ (tree.getChild (1), brass) << "the same child, moved";
    EXPECT_GT (counter.changes, 0);

    counter.changes = 0;
    PatchSortOrders::sortRows (tree, AtoZComparator());
    EXPECT_EQ (counter.changes, 0) << "already in order";
    // The counter is destroyed before the tree, so it has to be detached first.
    tree.removeListener (&counter);
}
} // namespace
