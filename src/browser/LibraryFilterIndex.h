// What the library panel's filters, search and Patch column read of the metadata library, taken from
// the records once and kept until the library changes: each record's collection, category and tags
// as small numbers, its name prepared for the search and the sort, and the records in each sort
// order. A click in a filter column then compares numbers instead of looking properties up by name,
// and the Patch column comes out sorted without sorting. Listens to the library tree; message thread
// only, as the live library changes there only.
#pragma once

#include "patches/OrderedNames.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <string>
#include <vector>

class LibraryFilterIndex : private juce::ValueTree::Listener
{
public:
    // The filter columns in chain order.
    enum Column
    {
        collectionColumn,
        categoryColumn,
        typeColumn,
        timbreColumn,
        columnCount
    };

    struct Record
    {
        juce::ValueTree tree;
        juce::String name;
        // The first record with the same name: the Patch column shows one row per name.
        int nameKey = 0;
        // Where the record's values of each column lie in the value store (one value for the Collection
        // and Category columns, one per tag slot for the others).
        std::array<int, columnCount> firstValue{}, valueCount{};
        // Where the name, upper-cased, lies in the text store.
        std::size_t text = 0;
        juce::String path;
        int favourite = 0;
        // -1: none.
        int alpha = -1;
    };

    // Texts from the library's records (names, collections, tags) in the order of their bytes: a
    // hash, however it is made, can be made to collide by names crafted for it, and a hash map of
    // such names is a list.
    template <typename Value> using TextMap = NameMap<Value>;

    explicit LibraryFilterIndex (const juce::ValueTree& library);
    ~LibraryFilterIndex() override;

    // The records, in library order, brought up to date first.
    const std::vector<Record>& getRecords();
    // Rises whenever the records are taken again (the record numbers then mean other records).
    int getGeneration() noexcept
    {
        refresh();
        return generation;
    }
    // Rises with the generation and whenever a record's marks or file changed.
    int getRevision() noexcept
    {
        refresh();
        return revision;
    }

    // The records (given by number, in library order) that pass the column with these rows chosen:
    // "ALL" passes all; several values any of them, or with allTags every one of them.
    std::vector<int> filter (const std::vector<int>& source, int column, const juce::StringArray& chosen, bool allTags);
    // Every record's number.
    std::vector<int> allRecords();
    // The distinct non-empty values of the column in the records, in order of first appearance, at
    // most mostListedTags of them (ListedTags.h: the most used) and those of `kept` the records carry.
    juce::StringArray collectValues (const std::vector<int>& records, int column, const juce::StringArray& kept = {});

    // The Patch column: of the records, the first of each name whose name contains the search text
    // (case ignored; empty: every name), in the order of the sort mode (1 A to Z, 2 Z to A, 3
    // favourites first, 4 alpha patches first; any other mode keeps library order), exactly as
    // sorting their rows would put them.
    std::vector<int> listPatches (const std::vector<int>& records, const juce::String& search, int sortMode);

private:
    void refresh();
    void takeRecords();
    // Re-reads the marks and file of one record after they changed (no other value depends on them).
    void takeMarks (const juce::ValueTree& tree);
    static void readMarks (Record& record);
    int valueId (int column, const juce::String& text);
    const std::vector<int>* sortedOrder (int sortMode);
    bool nameContains (const Record& record, const std::u32string& needle) const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { stale = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { stale = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { stale = true; }
    void valueTreeRedirected (juce::ValueTree&) override { stale = true; }

    juce::ValueTree library;
    bool stale = true;
    int generation = 0;
    int revision = 0;

    std::vector<Record> records;
    std::vector<int> valueStore;
    std::u32string textStore;
    // Each column's values: texts by number, numbers by text.
    std::array<juce::StringArray, columnCount> valueTexts;
    std::array<TextMap<int>, columnCount> valueIds;
    // The records in each sort order (1 to 4), made when first asked for; empty until then.
    std::array<std::vector<int>, 5> sortOrders;
    std::array<bool, 5> sortOrderReady{};

    // Scratch space of the Patch column's listing, kept so a click allocates little.
    std::vector<int> nameStamps, shownStamps;
    int stamp = 0;

    JUCE_DECLARE_NON_COPYABLE (LibraryFilterIndex)
};
