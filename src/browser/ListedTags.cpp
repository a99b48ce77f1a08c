/*
 * Decides which distinct values a browser list offers when there are too many, and counts the uses
 * that decision rests on. ListedTagTally gathers values into parallel vectors, with a map from
 * each text to its position; choose passes these with the kept flags to chooseListedValues and
 * turns the returned positions back into texts. Positions follow first appearance throughout, so
 * the result keeps that order however the values were ranked.
 */
#include "browser/ListedTags.h"

#include "browser/PatchSortOrders.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>

// uses and kept are indexed by positions in texts without a check, so both must be at least as
// long as texts.
std::vector<std::size_t> chooseListedValues (const std::vector<const juce::String*>& texts,
                                             const std::vector<int>& uses, const std::vector<bool>& kept, int most)
{
    const auto count = texts.size();
    std::vector<std::size_t> chosen;
    // A negative limit counts as 0. When everything fits, neither counts nor kept flags matter.
    if (count <= static_cast<std::size_t> (std::max (0, most)))
    {
        chosen.resize (count);
        std::iota (chosen.begin(), chosen.end(), std::size_t (0));
        return chosen;
    }

    std::vector<bool> listed (count, false);
    if (most > 0)
    {
        // The count of the last value listed: those used more are all in, those used as often compete
        // in A to Z order for the places left.
        std::vector<int> ranked (uses);
        const auto limit = static_cast<std::ptrdiff_t> (most - 1);
        // Finds the count at the limit without a full sort. With uses 5, 2, 3, 3, 3, 1 and most 3,
        // index 2 of the descending order holds 3: the 5 is listed outright and three values
        // compete for the 2 places left.
        std::nth_element (ranked.begin(), ranked.begin() + limit, ranked.end(), std::greater<int>());
        const int lowestListed = ranked[static_cast<std::size_t> (limit)];

        // At most `most` - 1 values can exceed the count at the limit, so room stays at least 1
        // and the heap below is never empty when its front is read.
        auto room = static_cast<std::size_t> (most);
        std::vector<std::size_t> ties;
        for (std::size_t i = 0; i < count; ++i)
        {
            if (uses[i] > lowestListed)
            {
                listed[i] = true;
                --room;
            }
            else if (uses[i] == lowestListed)
            {
                ties.push_back (i);
            }
        }

        if (ties.size() > room)
        {
            // The first `room` in A to Z order, kept in a heap whose top is the last of them: each
            // other value is compared with that one. A heap walks no further than its ends whatever
            // the comparison answers, and only the values kept hold their prepared texts.
            struct Candidate
            {
                std::size_t value;
                std::u32string text;
            };
            const auto before = [&texts] (const Candidate& a, const Candidate& b)
            {
                // Different texts can compare equal in natural order; the plain comparison then
                // settles which comes first.
                const int natural = PatchSortOrders::compareSortTexts (a.text.c_str(), b.text.c_str());
                return natural != 0 ? natural < 0 : texts[a.value]->compare (*texts[b.value]) < 0;
            };
            std::vector<Candidate> firstInOrder;
            firstInOrder.reserve (room);
            Candidate next;
            for (const auto i : ties)
            {
                next.value = i;
                // Also makes the text usable again after it was moved into the heap in an earlier
                // round.
                next.text.clear();
                PatchSortOrders::appendSortText (next.text, *texts[i]);
                if (firstInOrder.size() < room)
                {
                    firstInOrder.push_back (std::move (next));
                    std::push_heap (firstInOrder.begin(), firstInOrder.end(), before);
                }
                else if (before (next, firstInOrder.front()))
                {
                    // pop_heap puts the last of the kept candidates at the back, where the swap
                    // replaces it with the better one.
                    std::pop_heap (firstInOrder.begin(), firstInOrder.end(), before);
                    std::swap (firstInOrder.back(), next);
                    std::push_heap (firstInOrder.begin(), firstInOrder.end(), before);
                }
            }
            for (const auto& candidate : firstInOrder)
                listed[candidate.value] = true;
        }
        else
        {
            for (const auto i : ties)
                listed[i] = true;
        }
    }

    // Kept values come on top of the limit: with most 3 and two kept values outside the top three,
    // five are returned.
    for (std::size_t i = 0; i < count; ++i)
        if (listed[i] || kept[i])
            chosen.push_back (i);
    return chosen;
}

//==============================================================================
void ListedTagTally::add (const juce::String& value)
{
    if (value.isEmpty())
        return;
    if (const auto known = positions.find (value); known != positions.end())
    {
        ++uses[known->second];
        return;
    }
    // The size before push_back is the index the new text is about to get, so this line must come
    // first.
    positions.emplace (value, texts.size());
    texts.push_back (value);
    uses.push_back (1);
}

juce::StringArray ListedTagTally::choose (const juce::StringArray& kept, int most) const
{
    std::vector<const juce::String*> pointers;
    pointers.reserve (texts.size());
    for (const auto& text : texts)
        pointers.push_back (&text);

    std::vector<bool> keptFlags (texts.size(), false);
    // A kept text that was never counted is passed over, so the list gains no value the records
    // lack.
    for (const auto& text : kept)
        if (const auto known = positions.find (text); known != positions.end())
            keptFlags[known->second] = true;

    juce::StringArray chosen;
    for (const auto i : chooseListedValues (pointers, uses, keptFlags, most))
        chosen.add (texts[i]);
    return chosen;
}
