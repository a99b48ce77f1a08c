// How many distinct values of one kind (collections, categories, types, timbres, authors) a list of
// the browser offers, and which ones. A library whose patches each bring tags of their own would
// otherwise give lists of hundreds of thousands of rows, each made, sorted and searched whenever the
// editor opens. The values used by the most patches are listed, equal counts in A to Z order; the
// values a caller names beside them (a selection being put back, the tags of the patch the save form
// shows) are listed whatever their count, when the records carry them. Pure functions: any thread;
// the browser calls them on the message thread.
#pragma once

#include "browser/LibraryFilterIndex.h"

#include <vector>

// Far above any real library: the factory bank has a few dozen values of each kind, a musician's
// own library a few hundred.
constexpr int mostListedTags = 1000;

// Of the values met (their texts, how many uses each and whether the caller keeps it, all in order of
// first appearance), the positions of those to list, ascending: every one when there are at most
// `most`, else the `most` most used (equal counts in the framework's natural order without case,
// then by their characters) and every kept one. Linear in the values, plus a sort of those whose
// count ties at the limit.
std::vector<std::size_t> chooseListedValues (const std::vector<const juce::String*>& texts,
                                             const std::vector<int>& uses, const std::vector<bool>& kept,
                                             int most = mostListedTags);

// Counts the values met one by one, each text looked up once by its bytes.
class ListedTagTally
{
public:
    // One use of the value; empty texts are not counted.
    void add (const juce::String& value);
    // The values to list (chooseListedValues), in order of first appearance; of `kept`, those met.
    juce::StringArray choose (const juce::StringArray& kept = {}, int most = mostListedTags) const;
    int getNumValues() const noexcept { return static_cast<int> (texts.size()); }

private:
    LibraryFilterIndex::TextMap<std::size_t> positions;
    std::vector<juce::String> texts;
    std::vector<int> uses;
};
