#include "browser/PatchSortOrders.h"

#include "browser/BrowserIds.h"

namespace
{
// The values juce::var orders among themselves: numbers, booleans, texts and nothing.
bool isComparable (const juce::var& value)
{
    return value.isVoid() || value.isUndefined() || value.isBool() || value.isInt() || value.isInt64() ||
           value.isDouble() || value.isString();
}

// "ALL" before everything else; 0 when neither row is "ALL".
int compareAllRow (const juce::ValueTree& first, const juce::ValueTree& second)
{
    if (first.getType().toString() == BrowserIds::allRow)
        return -1;
    if (second.getType().toString() == BrowserIds::allRow)
        return 1;
    return 0;
}

int compareTypes (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return PatchSortOrders::compareTexts (first.getType().toString(), second.getType().toString());
}

// Rows with the property before rows without; between two rows with it the smaller value first
// (equal values have no order between them); between two without, natural order.
int comparePresentValues (const juce::ValueTree& first, const juce::ValueTree& second, const juce::Identifier& property)
{
    const bool firstHas = first.hasProperty (property);
    const bool secondHas = second.hasProperty (property);

    if (firstHas && !secondHas)
        return -1;
    if (secondHas && !firstHas)
        return 1;
    if (!firstHas)
        return compareTypes (first, second);

    const auto& a = first[property];
    const auto& b = second[property];
    return isComparable (a) && isComparable (b) && a < b ? -1 : 1;
}
} // namespace

int PatchSortOrders::compareTexts (const juce::String& first, const juce::String& second)
{
    return first.compareNatural (second, false);
}

void PatchSortOrders::applyOrder (juce::ValueTree& rows, const std::vector<juce::ValueTree>& order)
{
    jassert (static_cast<int> (order.size()) == rows.getNumChildren());

    bool inOrder = true;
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

int AtoZComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    if (const int all = compareAllRow (first, second); all != 0)
        return all;
    return compareTypes (first, second);
}

int ZtoAComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    if (const int all = compareAllRow (first, second); all != 0)
        return all;
    return compareTypes (second, first);
}

int FavouritesComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    const auto& a = first[BrowserIds::favourite];
    const auto& b = second[BrowserIds::favourite];

    if (static_cast<bool> (a) == static_cast<bool> (b))
        return compareTypes (first, second);

    if (isComparable (a) && isComparable (b))
        return a > b ? -1 : 1;

    return 1;
}

int AlphaPatchesComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return comparePresentValues (first, second, BrowserIds::alpha);
}

int CollectionComparator::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    if (const int all = compareAllRow (first, second); all != 0)
        return all;
    return comparePresentValues (first, second, BrowserIds::collectionOrder);
}
