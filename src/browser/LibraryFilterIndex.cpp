/*
 * Keeps a flat copy of the library tree in which column values are small numbers, so filtering and
 * counting compare integers instead of texts. Property changes either re-read one record's marks
 * or set stale, and the next query rebuilds the copy through refresh. Queries exchange record
 * indices: allRecords gives the full set, filter narrows it column by column, and collectValues
 * and listPatches turn a set into column values or patch rows. Indices and value ids hold until
 * the next rebuild, so they must not be carried across one.
 */
#include "browser/LibraryFilterIndex.h"

#include "browser/BrowserIds.h"
#include "browser/ListedTags.h"
#include "browser/PatchSortOrders.h"
#include "patches/PatchTree.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string_view>

namespace
{
// The record property each filter column reads, and whether it is a list of numbered tags.
struct IndexedColumn
{
    const juce::Identifier* property;
    bool numberedTags;
};

// The place in this table is the column number that filter and collectValues take: 0 collection, 1
// category, 2 types, 3 timbres. takeRecords reads an entry for each column below columnCount, so
// the two must agree.
const IndexedColumn indexedColumns[] = {
    {&PatchIds::collection, false}, {&PatchIds::category, false}, {&PatchIds::types, true}, {&PatchIds::timbres, true}};

// A record's tags are read up to the first missing slot, and never past this many.
constexpr int readableTagSlots = 64;

// "types0", "types1", ... made once rather than for every record.
const juce::Identifier& indexedTagName (const juce::Identifier& property, int slot)
{
    // A property other than types gets the timbre names, so a further tagged column needs its own
    // list here. The slot is not checked and must stay below readableTagSlots.
    static const auto prepare = [] (const juce::Identifier& base)
    {
        std::vector<juce::Identifier> names;
        for (int i = 0; i < readableTagSlots; ++i)
            names.push_back (BrowserIds::numberedTag (base, i));
        return names;
    };
    static const auto typeNames = prepare (PatchIds::types);
    static const auto timbreNames = prepare (PatchIds::timbres);
    return (property == PatchIds::types ? typeNames : timbreNames)[static_cast<std::size_t> (slot)];
}

// The marks and the file: the Patch column's rows carry them, no filter reads them.
bool isRecordMark (const juce::Identifier& property)
{
    return property == BrowserIds::favourite || property == BrowserIds::alpha || property == BrowserIds::path;
}

std::u32string upperCased (const juce::String& text)
{
    std::u32string prepared;
    PatchSortOrders::appendSortText (prepared, text);
    // Drops the closing zero that appendSortText adds. Names in textStore are searched up to their
    // zero, so a needle that still held one would match nothing.
    prepared.pop_back();
    return prepared;
}
} // namespace

LibraryFilterIndex::LibraryFilterIndex (const juce::ValueTree& libraryTree) : library (libraryTree)
{
    // A ValueTree listener also hears changes in the children, so this one registration covers the
    // records too.
    library.addListener (this);
}

LibraryFilterIndex::~LibraryFilterIndex()
{
    library.removeListener (this);
}

//==============================================================================
void LibraryFilterIndex::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Choosing a patch marks its record "selected", which no filter reads.
    if (property == BrowserIds::selected || stale)
        return;
    // A mark on a direct child touches one record and is taken over at once. Other properties may
    // change names, value ids or the layout of valueStore, so they wait for the rebuild, and a
    // burst of edits costs one rebuild instead of many. While stale is set, marks can be ignored
    // because the rebuild reads them again.
    if (isRecordMark (property) && tree.getParent() == library)
        takeMarks (tree);
    else
        stale = true;
}

void LibraryFilterIndex::refresh()
{
    // The size check catches a library that gained or lost records without a property change
    // having set stale.
    if (stale || static_cast<int> (records.size()) != library.getNumChildren())
        takeRecords();
}

int LibraryFilterIndex::valueId (int column, const juce::String& text)
{
    // The id is the map's size before the insertion, so ids run 0, 1, 2 in the order values are
    // met, and valueTexts[column][id] gives the text back. In a fresh column "Warm", "Dark",
    // "Warm" get 0, 1, 0. Map and list must grow and be cleared together.
    auto& ids = valueIds[static_cast<std::size_t> (column)];
    // One look-up: a place is made only for a value not met before.
    const auto [known, isNew] = ids.try_emplace (text, static_cast<int> (ids.size()));
    if (isNew)
        valueTexts[static_cast<std::size_t> (column)].add (text);
    return known->second;
}

void LibraryFilterIndex::takeRecords()
{
    stale = false;
    // generation moves here but not in takeMarks, while revision moves in both: a new generation
    // means old indices and value ids are void, a new revision alone that marks changed.
    ++generation;
    ++revision;
    records.clear();
    valueStore.clear();
    textStore.clear();
    for (int column = 0; column < columnCount; ++column)
    {
        valueTexts[static_cast<std::size_t> (column)].clear();
        valueIds[static_cast<std::size_t> (column)].clear();
    }
    sortOrderReady.fill (false);

    records.reserve (static_cast<std::size_t> (library.getNumChildren()));
    // Room for a few values a record: most libraries never make the lists grow.
    for (int column = 0; column < columnCount; ++column)
        valueTexts[static_cast<std::size_t> (column)].ensureStorageAllocated (
            library.getNumChildren() * (indexedColumns[column].numberedTags ? 4 : 1));
    TextMap<int> firstOfName;
    for (const auto& tree : library)
    {
        Record record;
        record.tree = tree;
        record.name = tree[PatchIds::name].toString();
        // emplace leaves an existing entry alone, so records of one name share the index of the
        // first of them: "Pad", "Bell", "Pad" get the keys 0, 1, 0. listPatches uses the key to
        // show a name once.
        record.nameKey = firstOfName.emplace (record.name, static_cast<int> (records.size())).first->second;

        for (int column = 0; column < columnCount; ++column)
        {
            const auto& indexed = indexedColumns[column];
            const auto c = static_cast<std::size_t> (column);
            record.firstValue[c] = static_cast<int> (valueStore.size());
            if (!indexed.numberedTags)
            {
                // A record without the property still stores one value, the empty text, so these
                // columns have exactly one value per record. collectValues leaves the empty text
                // out.
                valueStore.push_back (valueId (column, tree[*indexed.property].toString()));
                continue;
            }
            for (int slot = 0; slot < readableTagSlots; ++slot)
            {
                const auto* tag = tree.getPropertyPointer (indexedTagName (*indexed.property, slot));
                if (tag == nullptr)
                    break;
                valueStore.push_back (valueId (column, tag->toString()));
            }
        }
        // The slices of a record lie end to end in column order, so a column ends where the next
        // begins. With one collection, one category, three types and no timbres, starting at 10,
        // the starts are 10, 11, 12, 15 and the counts 1, 1, 3, 0.
        for (int column = 0; column < columnCount; ++column)
        {
            const auto c = static_cast<std::size_t> (column);
            const int end = column + 1 < columnCount ? record.firstValue[c + 1] : static_cast<int> (valueStore.size());
            record.valueCount[c] = end - record.firstValue[c];
        }

        // An offset is kept rather than a pointer, because textStore may move while later names
        // are appended.
        record.text = textStore.size();
        PatchSortOrders::appendSortText (textStore, record.name);
        readMarks (record);
        records.push_back (std::move (record));
    }
}

void LibraryFilterIndex::takeMarks (const juce::ValueTree& tree)
{
    const int index = library.indexOf (tree);
    if (index < 0 || index >= static_cast<int> (records.size()))
    {
        stale = true;
        return;
    }

    auto& record = records[static_cast<std::size_t> (index)];
    // The child's index fits records only while the order is unchanged. If another tree is stored
    // at that place, the library was rearranged and marks would land on the wrong record, so a
    // rebuild is asked for instead.
    if (record.tree != tree)
    {
        stale = true;
        return;
    }
    readMarks (record);
    // The favourite and alpha orders depend on the marks.
    sortOrderReady[3] = sortOrderReady[4] = false;
    // generation stays as it is, since indices and value ids are still good.
    ++revision;
}

void LibraryFilterIndex::readMarks (Record& record)
{
    const auto& tree = record.tree;
    record.path = tree[BrowserIds::path].toString();
    record.favourite = static_cast<int> (tree[BrowserIds::favourite]);
    // A missing or negative alpha becomes -1, so sortedOrder can take 0 and up as present; a
    // stored 0 counts as present.
    record.alpha =
        tree.hasProperty (BrowserIds::alpha) ? std::max (-1, static_cast<int> (tree[BrowserIds::alpha])) : -1;
}

const std::vector<LibraryFilterIndex::Record>& LibraryFilterIndex::getRecords()
{
    refresh();
    return records;
}

//==============================================================================
std::vector<int> LibraryFilterIndex::allRecords()
{
    refresh();
    std::vector<int> all (records.size());
    std::iota (all.begin(), all.end(), 0);
    return all;
}

std::vector<int> LibraryFilterIndex::filter (const std::vector<int>& source, int column,
                                             const juce::StringArray& chosen, bool allTags)
{
    // The indices in source must belong to the current records, because a rebuild here can leave
    // older ones pointing at other records or past the end.
    refresh();
    if (chosen.contains (BrowserIds::allRow))
        return source;

    const auto c = static_cast<std::size_t> (column);
    // For each value of the column, which of the chosen values it is (-1: none).
    std::vector<int> wantedAs (static_cast<std::size_t> (valueTexts[c].size()), -1);
    int wantedCount = 0;
    for (const auto& text : chosen)
    {
        const auto known = valueIds[c].find (text);
        if (known == valueIds[c].end())
        {
            // No record carries it: with every tag required, none passes.
            if (allTags)
                return {};
            continue;
        }
        // A value chosen twice keeps its first slot, so wantedCount counts distinct values.
        // Counted twice, it would set a total that carried could not reach when every tag is
        // required.
        if (auto& slot = wantedAs[static_cast<std::size_t> (known->second)]; slot < 0)
            slot = wantedCount++;
    }

    std::vector<int> passed;
    // An empty choice ends here too: without the "all" row, choosing nothing passes nothing,
    // whatever allTags says.
    if (wantedCount == 0)
        return passed;

    // Which chosen values a record carries, counted once each.
    std::vector<int> carriedBy (static_cast<std::size_t> (wantedCount), -1);
    for (const int index : source)
    {
        const auto& record = records[static_cast<std::size_t> (index)];
        const int* values = valueStore.data() + record.firstValue[c];
        int carried = 0;
        for (int v = 0; v < record.valueCount[c]; ++v)
        {
            const int slot = wantedAs[static_cast<std::size_t> (values[v])];
            // Storing the record's index in the slot saves clearing carriedBy between records.
            // With "Warm" and "Dark" required, a record tagged "Warm" twice counts 1 and fails. An
            // index repeated directly after itself in source would find its slots already taken
            // and count 0, so source should name a record once.
            if (slot >= 0 && carriedBy[static_cast<std::size_t> (slot)] != index)
            {
                carriedBy[static_cast<std::size_t> (slot)] = index;
                ++carried;
                if (!allTags)
                    break;
            }
        }
        if (allTags ? carried == wantedCount : carried > 0)
            passed.push_back (index);
    }
    return passed;
}

juce::StringArray LibraryFilterIndex::collectValues (const std::vector<int>& indices, int column,
                                                     const juce::StringArray& kept)
{
    refresh();
    const auto c = static_cast<std::size_t> (column);
    const auto& texts = valueTexts[c];

    // Each value met once, with the number of its uses: where it stands among those met (-1: not met).
    std::vector<int> place (static_cast<std::size_t> (texts.size()), -1);
    std::vector<const juce::String*> met;
    std::vector<int> uses;
    for (const int index : indices)
    {
        const auto& record = records[static_cast<std::size_t> (index)];
        const int* values = valueStore.data() + record.firstValue[c];
        for (int v = 0; v < record.valueCount[c]; ++v)
        {
            auto& at = place[static_cast<std::size_t> (values[v])];
            if (at < 0)
            {
                // The place of an empty text stays -1, so it is passed over at each meeting and
                // gets no use count.
                if (texts[values[v]].isEmpty())
                    continue;
                at = static_cast<int> (met.size());
                // The pointer refers into valueTexts, which must not change before found is
                // filled.
                met.push_back (&texts.getReference (values[v]));
                uses.push_back (0);
            }
            ++uses[static_cast<std::size_t> (at)];
        }
    }

    // met, uses and keptFlags run in parallel. A kept value that none of the given records carries
    // gets no flag and so is not brought back into the list.
    std::vector<bool> keptFlags (met.size(), false);
    for (const auto& text : kept)
        if (const auto known = valueIds[c].find (text); known != valueIds[c].end())
            if (const int at = place[static_cast<std::size_t> (known->second)]; at >= 0)
                keptFlags[static_cast<std::size_t> (at)] = true;

    juce::StringArray found;
    for (const auto i : chooseListedValues (met, uses, keptFlags))
        found.add (*met[i]);
    return found;
}

//==============================================================================
bool LibraryFilterIndex::nameContains (const Record& record, const std::u32string& needle) const
{
    // The view starts at the record's offset and ends at the name's closing zero, so a match
    // cannot run on into the next name. Name and needle both went through appendSortText and
    // compare in the same form.
    return std::u32string_view (textStore.c_str() + record.text).find (needle) != std::u32string_view::npos;
}

const std::vector<int>* LibraryFilterIndex::sortedOrder (int sortMode)
{
    // Modes outside 1 to 4 have no order of their own, and listPatches then keeps the sequence it
    // was given. This method does not refresh, so the caller must do so first.
    if (sortMode < 1 || sortMode > 4)
        return nullptr;

    const auto mode = static_cast<std::size_t> (sortMode);
    auto& order = sortOrders[mode];
    if (sortOrderReady[mode])
        return &order;

    // What the Patch column's rows would hold for these records, as its sort reads them.
    std::vector<PatchSortOrders::SortEntry> entries (records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const auto& record = records[i];
        auto& entry = entries[i];
        // Points into textStore, which stays unchanged while the entries are in use.
        entry.text = textStore.c_str() + record.text;
        entry.isAllRow = record.name == BrowserIds::allRow;
        entry.favourite = record.favourite;
        entry.hasAlpha = record.alpha >= 0;
        if (entry.hasAlpha)
            entry.alpha = record.alpha;
    }

    // Sorting all records stably in library order and keeping those shown gives what sorting only
    // the shown rows (added in library order) gives.
    order.resize (records.size());
    std::iota (order.begin(), order.end(), 0);
    const auto sortBy = [&] (auto comparator)
    {
        using Comparator = decltype (comparator);
        // Equal entries keep library order because the sort is stable and starts from 0, 1, 2 and
        // so on.
        std::stable_sort (order.begin(), order.end(),
                          [&entries] (int a, int b)
                          {
                              return Comparator::compareEntries (entries[static_cast<std::size_t> (a)],
                                                                 entries[static_cast<std::size_t> (b)]) < 0;
                          });
    };
    switch (sortMode)
    {
    case 1:
        sortBy (AtoZComparator());
        break;
    case 2:
        sortBy (ZtoAComparator());
        break;
    case 3:
        sortBy (FavouritesComparator());
        break;
    default:
        sortBy (AlphaPatchesComparator());
        break;
    }
    sortOrderReady[mode] = true;
    return &order;
}

std::vector<int> LibraryFilterIndex::listPatches (const std::vector<int>& indices, const juce::String& search,
                                                  int sortMode)
{
    refresh();
    const auto needle = upperCased (search);

    // Stamps mark, for this listing, the names already taken and the records shown.
    if (nameStamps.size() != records.size() || stamp == std::numeric_limits<int>::max())
    {
        // The stamp is raised to 1 straight after this, so the zeros count as neither taken nor
        // shown. Starting over at the largest int keeps the increment from overflowing.
        nameStamps.assign (records.size(), 0);
        shownStamps.assign (records.size(), 0);
        stamp = 0;
    }
    // Raising the stamp voids the marks of earlier listings without clearing the lists. That also
    // holds after a rebuild with the same number of records, as the marks left over are smaller
    // than the new stamp.
    ++stamp;

    std::vector<int> shown;
    shown.reserve (indices.size());
    for (const int index : indices)
    {
        const auto& record = records[static_cast<std::size_t> (index)];
        if (record.name.isEmpty() || (!needle.empty() && !nameContains (record, needle)))
            continue;
        // The first match in the order of indices takes the name. With "Pad", "Bell", "Pad", the
        // indices 0, 1, 2 show 0 and 1, while 1, 2 show both, since record 0 is not there to claim
        // "Pad".
        auto& nameTaken = nameStamps[static_cast<std::size_t> (record.nameKey)];
        if (nameTaken == stamp)
            continue;
        nameTaken = stamp;
        shownStamps[static_cast<std::size_t> (index)] = stamp;
        shown.push_back (index);
    }

    const auto* order = sortedOrder (sortMode);
    if (order == nullptr)
        return shown;

    // The cached order covers the whole library, so the records stamped above are picked from it:
    // with 0 and 1 shown and an order of 1, 0, 2, the result is 1, 0.
    std::vector<int> sorted;
    sorted.reserve (shown.size());
    for (const int index : *order)
        if (shownStamps[static_cast<std::size_t> (index)] == stamp)
            sorted.push_back (index);
    return sorted;
}
