// The orders the browser's lists keep their rows in: A to Z and Z to A (tag columns and the patch
// list), favourites first and alpha patches first (the patch list), and the collection order (the
// Collection column and the save form's collection list). A row is a child of a row tree whose type
// is the row's text; texts compare in the framework's natural order without regard to case (Pad 2
// before Pad 10). The comparators hold no state; any thread may use them on a tree it owns, the
// browser uses them on the message thread.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <vector>

namespace PatchSortOrders
{
// What a sort reads of one row, taken once per row rather than at every comparison.
struct SortEntry
{
    juce::ValueTree row;
    // The text upper-cased, one code point per element, ending in 0 (in a store the sort keeps).
    const char32_t* text = nullptr;
    bool isAllRow = false;
    juce::var favourite;
    bool hasAlpha = false;
    juce::var alpha;
    bool hasCollectionOrder = false;
    juce::var collectionOrder;
};

// An entry for each child of `rows`, in order; their texts go one after another into `textStore`,
// which must outlive the entries.
std::vector<SortEntry> makeSortEntries (const juce::ValueTree& rows, std::u32string& textStore);
} // namespace PatchSortOrders

// compareElements and compareEntries return a negative number when the first row goes first, a
// positive one when it goes after, and 0 only when the two texts are equal in the natural comparison.
struct AtoZComparator
{
    // "ALL" first, then the texts in natural order.
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
    static int compareEntries (const PatchSortOrders::SortEntry& first, const PatchSortOrders::SortEntry& second);
};

struct ZtoAComparator
{
    // "ALL" first, then the texts in reverse natural order.
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
    static int compareEntries (const PatchSortOrders::SortEntry& first, const PatchSortOrders::SortEntry& second);
};

struct FavouritesComparator
{
    // Rows whose "favourite" reads as true first; each group in natural order.
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
    static int compareEntries (const PatchSortOrders::SortEntry& first, const PatchSortOrders::SortEntry& second);
};

struct AlphaPatchesComparator
{
    // Rows with an "alpha" value first, by ascending value; then the others in natural order.
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
    static int compareEntries (const PatchSortOrders::SortEntry& first, const PatchSortOrders::SortEntry& second);
};

struct CollectionComparator
{
    // "ALL", then rows with a "colOrder" value by ascending value, then the others in natural order.
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
    static int compareEntries (const PatchSortOrders::SortEntry& first, const PatchSortOrders::SortEntry& second);
};

namespace PatchSortOrders
{
// The framework's natural comparison of two texts with case ignored (String::compareNatural), step
// for step, on texts prepared once: the same answers several times faster.
int compareTexts (const juce::String& first, const juce::String& second);
// Appends the text upper-cased, one code point per element, and a 0.
void appendSortText (std::u32string& store, const juce::String& text);
int compareSortTexts (const char32_t* first, const char32_t* second) noexcept;

// Puts the children of `rows` into the given order (the same children, each once), without undo.
// Nothing happens when they are in that order already; otherwise the tree's listeners hear the
// children leave and come back in order (the children themselves, and references to them, stay).
void applyOrder (juce::ValueTree& rows, const std::vector<juce::ValueTree>& order);

// Sorts the children of `rows` with the comparator, without undo. Rows that compare equal keep their
// order. Each row is read once and the reordering is linear, so ten thousand patches sort at once.
template <typename Comparator> void sortRows (juce::ValueTree& rows, const Comparator&)
{
    std::u32string textStore;
    auto entries = makeSortEntries (rows, textStore);

    std::vector<const SortEntry*> sorted;
    sorted.reserve (entries.size());
    for (const auto& entry : entries)
        sorted.push_back (&entry);
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (const SortEntry* a, const SortEntry* b) { return Comparator::compareEntries (*a, *b) < 0; });

    std::vector<juce::ValueTree> order;
    order.reserve (sorted.size());
    for (const auto* entry : sorted)
        order.push_back (entry->row);
    applyOrder (rows, order);
}
} // namespace PatchSortOrders
