/*
 * Feeds values one by one into a ListedTagTally, then asks choose() for a bounded list and
 * compares it, order included. Two orders are at work: counts, then natural A to Z order, decide
 * which values get in, while the result keeps the order in which they were first added. Kept texts
 * come on top of the limit, provided they were added at all.
 */
#include "browser/ListedTags.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray listed (std::initializer_list<const char*> uses, std::initializer_list<const char*> kept, int most)
{
    ListedTagTally tally;
    for (const auto* value : uses)
        tally.add (value);
    juce::StringArray keptTexts;
    for (const auto* text : kept)
        keptTexts.add (text);
    return tally.choose (keptTexts, most);
}

TEST (ListedTags, TheMostUsedValuesAreListedEqualCountsAToZAndTheKeptOnesBeside)
{
    struct Case
    {
        const char* what;
        std::initializer_list<const char*> uses;
        std::initializer_list<const char*> kept;
        int most;
        juce::StringArray expected;
    };
    // In the third row "A" and "b" win the two places over "Tag 2" and "Tag 10", yet the result is
    // b, A because "b" was added first.
    const Case cases[] = {
        {"few values: all, in order of first appearance", {"Warm", "", "Dirty", "Warm"}, {}, 3, {"Warm", "Dirty"}},
        {"the most used", {"Rare", "Warm", "Dirty", "Warm", "Dirty", "Odd", "Warm"}, {}, 2, {"Warm", "Dirty"}},
        {"equal counts: natural order, case aside", {"Tag 10", "b", "Tag 2", "A"}, {}, 2, {"b", "A"}},
        {"digits in natural order", {"Tag 10", "Tag 9", "Tag 2"}, {}, 2, {"Tag 9", "Tag 2"}},
        {"the same letters: by their characters", {"pad", "Pad", "PAD"}, {}, 2, {"Pad", "PAD"}},
        {"kept ones besides, when met", {"Warm", "Warm", "Odd", "Rare"}, {"Rare", "Missing"}, 1, {"Warm", "Rare"}},
        {"nothing but the kept ones", {"Warm", "Odd"}, {"Odd"}, 0, {"Odd"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (listed (c.uses, c.kept, c.most), c.expected) << c.what;
}

// A column of twenty thousand values, each used once, lists the first thousand in A to Z order.
TEST (ListedTags, ManyValuesUsedOnceListTheFirstInAToZOrder)
{
    ListedTagTally tally;
    for (int i = 20000; --i >= 0;)
        tally.add ("Tag " + juce::String (i));
    const auto chosen = tally.choose ({"Tag 19999"});
    // "Tag 19999" is kept beside the limit, hence the one more. It comes first because the loop
    // counts down and so adds it before the others.
    ASSERT_EQ (chosen.size(), mostListedTags + 1);
    EXPECT_EQ (chosen[0], "Tag 19999");
    EXPECT_TRUE (chosen.contains ("Tag 0"));
    EXPECT_TRUE (chosen.contains ("Tag 999"));
    EXPECT_FALSE (chosen.contains ("Tag 1000"));
}
} // namespace
