/*
 * Orders the rows of a browser list by name, favourite mark, alpha value or collection order. Each
 * rule is written once as a template over a small view, so comparing two trees directly and
 * comparing two prepared entries give the same answer. For a whole list, makeSortEntries reads the
 * rows once into entries, compareEntries ranks them, and applyOrder puts the resulting sequence
 * back into the tree. Entry texts point into a store the caller passes in, so that store must stay
 * alive and unchanged while the entries are in use. Names are compared naturally, ignoring case,
 * with digit runs read as numbers.
 */
#include "browser/PatchSortOrders.h"

#include "browser/BrowserIds.h"

namespace
{
using PatchSortOrders::SortEntry;

// The framework's tests as its natural comparison makes them: whitespace and digits by the ASCII
// ranges alone, letters and digits by the full character tables.
bool isSpace (char32_t c) noexcept
{
    // Tab to carriage return (9 to 13) and the space. The terminating 0 is not among them, so
    // loops that skip whitespace stop at the end of a text.
    return c == ' ' || (c <= 13 && c >= 9);
}

bool isAsciiDigit (char32_t c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isDigit (char32_t c) noexcept
{
    return c < 128 ? isAsciiDigit (c) : juce::CharacterFunctions::isDigit (static_cast<juce::juce_wchar> (c));
}

bool isLetterOrDigit (char32_t c) noexcept
{
    if (c < 128)
        return isAsciiDigit (c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return juce::CharacterFunctions::isLetterOrDigit (static_cast<juce::juce_wchar> (c));
}

// Two runs of digits with no leading zero: the longer run is the larger number, else the first
// differing digit decides.
int compareRight (const char32_t* s1, const char32_t* s2) noexcept
{
    // The first difference is only remembered, because a longer run outweighs it. For 9 against
    // 10, bias becomes 1 at the first digit, then the first run ends while the second goes on, and
    // the result is -1.
    for (int bias = 0;;)
    {
        const auto c1 = *s1++, c2 = *s2++;
        const bool digit1 = isDigit (c1), digit2 = isDigit (c2);

        if (!(digit1 || digit2))
            return bias;
        if (!digit1)
            return -1;
        if (!digit2)
            return 1;
        if (c1 != c2 && bias == 0)
            bias = c1 < c2 ? -1 : 1;
    }
}

// Runs with a leading zero compare as fractions: digit by digit.
int compareLeft (const char32_t* s1, const char32_t* s2) noexcept
{
    for (;;)
    {
        const auto c1 = *s1++, c2 = *s2++;
        const bool digit1 = isDigit (c1), digit2 = isDigit (c2);

        // Both runs ended together without a difference. The caller's pointers have not moved, so
        // it walks the same digits again as plain equal characters.
        if (!(digit1 || digit2))
            return 0;
        if (!digit1)
            return -1;
        if (!digit2)
            return 1;
        // The first difference decides at once, whatever the lengths: 05 against 1 gives -1 on the
        // first digit, and so does 007 against 01 on the second.
        if (c1 < c2)
            return -1;
        if (c1 > c2)
            return 1;
    }
}

// Two views of a row for the comparators below: the tree itself, or the entry a sort took of it.
struct TreeView
{
    // A reference, not a tree of its own: a view is made for one comparison and must not outlive
    // the row it was given.
    const juce::ValueTree& tree;

    bool isAllRow() const { return tree.getType().toString() == BrowserIds::allRow; }
    int compareText (const TreeView& other) const
    {
        // The row's name is its tree type, not a property. Both names are converted again on every
        // call, which is the cost the prepared entries avoid.
        return PatchSortOrders::compareTexts (tree.getType().toString(), other.tree.getType().toString());
    }
    const juce::var& favourite() const { return tree[BrowserIds::favourite]; }
    bool hasAlpha() const { return tree.hasProperty (BrowserIds::alpha); }
    const juce::var& alpha() const { return tree[BrowserIds::alpha]; }
    bool hasCollectionOrder() const { return tree.hasProperty (BrowserIds::collectionOrder); }
    const juce::var& collectionOrder() const { return tree[BrowserIds::collectionOrder]; }
};

struct EntryView
{
    const SortEntry& entry;

    bool isAllRow() const { return entry.isAllRow; }
    int compareText (const EntryView& other) const
    {
        return PatchSortOrders::compareSortTexts (entry.text, other.entry.text);
    }
    const juce::var& favourite() const { return entry.favourite; }
    bool hasAlpha() const { return entry.hasAlpha; }
    const juce::var& alpha() const { return entry.alpha; }
    bool hasCollectionOrder() const { return entry.hasCollectionOrder; }
    const juce::var& collectionOrder() const { return entry.collectionOrder; }
};

// The values juce::var orders among themselves: numbers, booleans, texts and nothing.
bool isComparable (const juce::var& value)
{
    return value.isVoid() || value.isUndefined() || value.isBool() || value.isInt() || value.isInt64() ||
           value.isDouble() || value.isString();
}

// "ALL" before everything else; 0 when neither row is "ALL".
template <typename View> int compareAllRow (const View& first, const View& second)
{
    if (first.isAllRow())
        return -1;
    if (second.isAllRow())
        return 1;
    return 0;
}

// Rows with the value before rows without; between two with it the smaller value first (equal values
// have no order between them); between two without, natural order.
template <typename View>
int comparePresentValues (const View& first, const View& second, bool firstHas, bool secondHas,
                          const juce::var& firstValue, const juce::var& secondValue)
{
    // Presence is settled before any value is read, so a stored value of 0 still ranks ahead of a
    // row that has none.
    if (firstHas && !secondHas)
        return -1;
    if (secondHas && !firstHas)
        return 1;
    if (!firstHas)
        return first.compareText (second);
    // Values 2 and 5 give -1, and 5 and 2 give 1. Two equal values give 1 both ways, as does a
    // value of a kind not listed in isComparable, so a sort should take only a negative result as
    // "comes before".
    return isComparable (firstValue) && isComparable (secondValue) && firstValue < secondValue ? -1 : 1;
}

template <typename View> int compareAtoZ (const View& first, const View& second)
{
    if (const int all = compareAllRow (first, second); all != 0)
        return all;
    return first.compareText (second);
}

template <typename View> int compareZtoA (const View& first, const View& second)
{
    if (const int all = compareAllRow (first, second); all != 0)
        return all;
    // The arguments are swapped instead of the whole result being negated, so "ALL" stays on top
    // while the other names run backwards.
    return second.compareText (first);
}

template <typename View> int compareFavourites (const View& first, const View& second)
{
    const auto& a = first.favourite();
    const auto& b = second.favourite();

    // A missing mark reads as false, so unmarked rows and rows marked false form one group in
    // natural order. "ALL" gets no special place in this order.
    if (static_cast<bool> (a) == static_cast<bool> (b))
        return first.compareText (second);
    if (isComparable (a) && isComparable (b))
        return a > b ? -1 : 1;
    return 1;
}

template <typename View> int compareAlphaPatches (const View& first, const View& second)
{
    // "ALL" is not pinned here either: without an alpha value it falls among the other rows
    // without one, by its text.
    return comparePresentValues (first, second, first.hasAlpha(), second.hasAlpha(), first.alpha(), second.alpha());
}

template <typename View> int compareCollections (const View& first, const View& second)
{
    // This check comes first so that "ALL" leads even over rows that carry a collection order.
    if (const int all = compareAllRow (first, second); all != 0)
        return all;
    return comparePresentValues (first, second, first.hasCollectionOrder(), second.hasCollectionOrder(),
                                 first.collectionOrder(), second.collectionOrder());
}
} // namespace

//==============================================================================
std::vector<PatchSortOrders::SortEntry> PatchSortOrders::makeSortEntries (const juce::ValueTree& rows,
                                                                          std::u32string& textStore)
{
    // All texts in one store, each ending in 0, so the comparisons walk memory that lies together.
    std::vector<std::size_t> starts;
    starts.reserve (static_cast<std::size_t> (rows.getNumChildren()));
    textStore.clear();
    for (const auto& row : rows)
    {
        // Offsets are kept rather than pointers, because appending later texts may move the
        // store's memory.
        starts.push_back (textStore.size());
        appendSortText (textStore, row.getType().toString());
    }

    std::vector<SortEntry> entries;
    entries.reserve (starts.size());
    for (int i = 0; i < rows.getNumChildren(); ++i)
    {
        const auto row = rows.getChild (i);
        SortEntry entry;
        entry.row = row;
        // Taken only now that the store has stopped growing. Any later change to the store can
        // leave this pointer dangling.
        entry.text = textStore.c_str() + starts[static_cast<std::size_t> (i)];
        entry.isAllRow = row.getType().toString() == BrowserIds::allRow;
        entry.favourite = row[BrowserIds::favourite];
        entry.hasAlpha = row.hasProperty (BrowserIds::alpha);
        entry.alpha = row[BrowserIds::alpha];
        entry.hasCollectionOrder = row.hasProperty (BrowserIds::collectionOrder);
        entry.collectionOrder = row[BrowserIds::collectionOrder];
        entries.push_back (std::move (entry));
    }
    return entries;
}

void PatchSortOrders::appendSortText (std::u32string& store, const juce::String& text)
{
    // Upper-cased once here: the framework upper-cases two characters only when they differ, which
    // orders every pair the same way.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 128)
            store.push_back (static_cast<char32_t> (c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c));
        else
            store.push_back (static_cast<char32_t> (juce::CharacterFunctions::toUpperCase (c)));
    }
    // The terminator both separates the texts in a shared store and ends each one for
    // compareSortTexts. The store is not cleared here, so repeated calls place texts one after
    // another.
    store.push_back (0);
}

int PatchSortOrders::compareSortTexts (const char32_t* s1, const char32_t* s2) noexcept
{
    // The framework's natural comparison (juce_String.cpp), on upper-cased code points.
    bool firstLoop = true;

    for (;;)
    {
        const bool space1 = isSpace (*s1), space2 = isSpace (*s2);

        // Whitespace on one side only, after the start, settles the order: "a b" comes before
        // "ab". The end of a text is tested first, so "a" still comes before "a " with a trailing
        // space. The first pass skips this test, which makes leading whitespace count for nothing.
        if (!firstLoop && (space1 != space2))
        {
            if (*s1 == 0)
                return -1;
            if (*s2 == 0)
                return 1;
            return space2 ? 1 : -1;
        }
        firstLoop = false;

        // A run of whitespace counts as one gap whatever its length, so "a  b" and "a b" compare
        // as equal.
        while (isSpace (*s1))
            ++s1;
        while (isSpace (*s2))
            ++s2;

        if (isAsciiDigit (*s1) && isAsciiDigit (*s2))
        {
            // A leading zero on either side selects the digit-by-digit comparison. "Pad 9" and
            // "Pad 10" have none, so they go through compareRight and 9 comes first.
            const int result = (*s1 == '0' || *s2 == '0') ? compareLeft (s1, s2) : compareRight (s1, s2);
            if (result != 0)
                return result;
        }

        const auto c1 = *s1++, c2 = *s2++;
        if (c1 == c2)
        {
            // Equal and 0 means both texts ended here. This return keeps the pointers from running
            // past the terminators.
            if (c1 == 0)
                return 0;
            continue;
        }

        const bool alphaNumeric1 = isLetterOrDigit (c1), alphaNumeric2 = isLetterOrDigit (c2);
        // Punctuation sorts before letters and digits whatever its code. The terminator is neither
        // letter nor digit and is the lowest code, so a text that is the start of another comes
        // first.
        if (alphaNumeric2 && !alphaNumeric1)
            return -1;
        if (alphaNumeric1 && !alphaNumeric2)
            return 1;
        return c1 < c2 ? -1 : 1;
    }
}

int PatchSortOrders::compareTexts (const juce::String& first, const juce::String& second)
{
    std::u32string a, b;
    appendSortText (a, first);
    appendSortText (b, second);
    // Returns 0 for texts that differ only in case or in the amount of whitespace, so 0 does not
    // mean identical strings.
    return compareSortTexts (a.c_str(), b.c_str());
}

void PatchSortOrders::applyOrder (juce::ValueTree& rows, const std::vector<juce::ValueTree>& order)
{
    // The order must hold exactly the rows' own children. The check exists in debug builds only,
    // and a child left out of the order would be dropped by the rebuild below.
    jassert (static_cast<int> (order.size()) == rows.getNumChildren());

    bool inOrder = true;
    // Trees are equal here when they refer to the same underlying node, not when their contents
    // match. A list already in order returns untouched, so its listeners hear nothing.
    for (std::size_t i = 0; i < order.size() && inOrder; ++i)
        inOrder = rows.getChild (static_cast<int> (i)) == order[i];
    if (inOrder)
        return;

    // The framework's own reordering moves one child at a time, searching for each: quadratic in the
    // rows. Taking all out and putting them back in order is linear.
    rows.removeAllChildren (nullptr);
    for (const auto& row : order)
        rows.appendChild (row, nullptr);
}

//==============================================================================
int AtoZComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    // Works on bare trees, the form a tree's own sort calls for. The entry version below runs the
    // same template on prepared values.
    return compareAtoZ (TreeView{first}, TreeView{second});
}

int AtoZComparator::compareEntries (const SortEntry& first, const SortEntry& second)
{
    return compareAtoZ (EntryView{first}, EntryView{second});
}

int ZtoAComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return compareZtoA (TreeView{first}, TreeView{second});
}

int ZtoAComparator::compareEntries (const SortEntry& first, const SortEntry& second)
{
    // Reads only what the entry already holds, so no text is converted during the sort.
    return compareZtoA (EntryView{first}, EntryView{second});
}

int FavouritesComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return compareFavourites (TreeView{first}, TreeView{second});
}

int FavouritesComparator::compareEntries (const SortEntry& first, const SortEntry& second)
{
    return compareFavourites (EntryView{first}, EntryView{second});
}

int AlphaPatchesComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return compareAlphaPatches (TreeView{first}, TreeView{second});
}

int AlphaPatchesComparator::compareEntries (const SortEntry& first, const SortEntry& second)
{
    return compareAlphaPatches (EntryView{first}, EntryView{second});
}

int CollectionComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return compareCollections (TreeView{first}, TreeView{second});
}

int CollectionComparator::compareEntries (const SortEntry& first, const SortEntry& second)
{
    return compareCollections (EntryView{first}, EntryView{second});
}
