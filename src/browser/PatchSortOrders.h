// The orders the browser's lists keep their rows in: A to Z and Z to A (tag columns and the patch
// list), favourites first and alpha patches first (the patch list), and the collection order (the
// Collection column and the save form's collection list). A row is a child of a row tree whose type
// is the row's text; texts compare in natural order without regard to case (Pad 2 before Pad 10).
// The comparators hold no state; any thread may use them on a tree it owns, the browser uses them on
// the message thread.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <vector>

// Each compareElements returns a negative number when the first row goes first, a positive one when it
// goes after, and 0 only when the two texts are equal in the natural comparison.
struct AtoZComparator
{
    // "ALL" first, then the texts in natural order.
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
};

struct ZtoAComparator
{
    // "ALL" first, then the texts in reverse natural order.
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
};

struct FavouritesComparator
{
    // Rows whose "favourite" reads as true first; each group in natural order.
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
};

struct AlphaPatchesComparator
{
    // Rows with an "alpha" value first, by ascending value; then the others in natural order.
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
};

struct CollectionComparator
{
    // "ALL", then rows with a "colOrder" value by ascending value, then the others in natural order.
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
};

namespace PatchSortOrders
{
// The natural comparison of two row texts, case ignored.
int compareTexts (const juce::String& first, const juce::String& second);

// Puts the children of `rows` into the given order (the same children, each once), without undo.
// Nothing happens when they are in that order already; otherwise the tree's listeners hear the
// children leave and come back in order (the children themselves, and references to them, stay).
void applyOrder (juce::ValueTree& rows, const std::vector<juce::ValueTree>& order);

// Sorts the children of `rows` with the comparator, without undo. Rows that compare equal keep their
// order. Linear in the rows besides the comparisons, so ten thousand patches sort at once.
template <typename Comparator> void sortRows (juce::ValueTree& rows, const Comparator& comparator)
{
    std::vector<juce::ValueTree> order;
    order.reserve (static_cast<std::size_t> (rows.getNumChildren()));
    for (const auto& row : rows)
        order.push_back (row);

    std::stable_sort (order.begin(), order.end(),
                      [&comparator] (const juce::ValueTree& a, const juce::ValueTree& b)
                      { return comparator.compareElements (a, b) < 0; });
    applyOrder (rows, order);
}
} // namespace PatchSortOrders
