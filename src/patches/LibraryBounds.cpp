/*
 * Measures patch records by their serialized size and tallies records, bytes and distinct property
 * names against the library's bounds. A tally starts empty, from an existing tree, or from bare
 * totals that leave names out. Taking a record first checks its full size, then strips new names
 * that no longer fit, and last counts what remains.
 */
#include "patches/LibraryBounds.h"

#include "patches/ByteCountingStream.h"
#include "patches/PatchTree.h"

#include <cstring>

namespace
{
// The names every library may hold whatever its patches bring: never taken out of a record.
void addFormatNames (std::set<std::string, std::less<>>& names)
{
    for (const auto* name : {&PatchIds::name, &PatchIds::author, &PatchIds::collection, &PatchIds::notes,
                             &PatchIds::category, &PatchIds::types, &PatchIds::timbres, &PatchIds::favourite,
                             &PatchIds::instrument, &PatchIds::alpha, &PatchIds::macroLabel1, &PatchIds::macroLabel2,
                             &PatchIds::macroLabel3, &PatchIds::macroLabel4, &PatchIds::path, &PatchIds::selected})
        names.emplace (name->toString().toStdString());
    for (int i = 0; i < mostNumberedTags; ++i)
        for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
            names.emplace ((list->toString() + juce::String (i)).toStdString());
}

std::string_view nameOf (const juce::Identifier& property)
{
    // The view points into the identifier's own text, so it must not outlive that text; the set's
    // transparent comparison looks it up without building a string.
    const auto* text = property.getCharPointer().getAddress();
    return std::string_view (text, std::strlen (text));
}
} // namespace

juce::int64 measureLibraryRecord (const juce::ValueTree& record)
{
    ByteCountingStream stream;
    record.writeToStream (stream);
    return stream.getPosition();
}

LibraryBudget::LibraryBudget()
{
    addFormatNames (names);
}

LibraryBudget::LibraryBudget (const juce::ValueTree& library) : LibraryBudget()
{
    // Records already in the tree are tallied without a check, so the totals can start above the
    // bounds; every later record is then refused.
    for (const auto& record : library)
    {
        ++records;
        bytes += measureLibraryRecord (record);
        for (int i = 0; i < record.getNumProperties(); ++i)
            if (const auto name = nameOf (record.getPropertyName (i)); names.find (name) == names.end())
                names.emplace (name);
    }
}

// The name set stays empty here, without even the format's names, so getPropertyNames gives 0.
LibraryBudget::LibraryBudget (int recordCount, juce::int64 byteCount)
    : records (recordCount), bytes (byteCount), countsNames (false)
{
}

bool LibraryBudget::take (juce::ValueTree& record)
{
    auto recordBytes = measureLibraryRecord (record);
    // The size is checked before any name is stripped: a refused record is left unchanged, even if
    // it would have fitted without its new names.
    if (!hasRoomFor (recordBytes))
        return false;

    bool anyTakenOut = false;
    if (countsNames)
        for (int i = 0; i < record.getNumProperties();)
        {
            const auto property = record.getPropertyName (i);
            const auto name = nameOf (property);
            if (names.find (name) == names.end())
            {
                if (names.size() >= static_cast<size_t> (mostLibraryPropertyNames))
                {
                    record.removeProperty (property, nullptr);
                    anyTakenOut = true;
                    // The index stays put because the next property has moved into the removed
                    // one's place; advancing would skip it.
                    continue;
                }
                names.emplace (name);
            }
            ++i;
        }

    // Stripping made the record smaller, so it is measured again to count only the bytes that are
    // kept.
    if (anyTakenOut)
        recordBytes = measureLibraryRecord (record);
    count (recordBytes);
    return true;
}

bool LibraryBudget::hasRoomFor (juce::int64 recordBytes) const noexcept
{
    // Sizes may equal their bounds, while the record count must still be below its own: at 99,999
    // records one more fits, at 100,000 none.
    return records < mostLibraryRecords && recordBytes <= mostLibraryRecordBytes &&
           bytes + recordBytes <= mostLibraryBytes;
}

void LibraryBudget::count (juce::int64 recordBytes) noexcept
{
    ++records;
    bytes += recordBytes;
}

juce::String LibraryBudget::describeBounds()
{
    return "The library holds at most " + juce::String (mostLibraryRecords) + " patches and " +
           juce::String (mostLibraryBytes / (1024 * 1024)) +
           " MB of their names, tags and notes, and one patch at most " + juce::String (mostLibraryRecordBytes / 1024) +
           " KB of them.";
}
