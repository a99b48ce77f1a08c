// The largest patch library the program handles, and what the library file's reader takes. A
// library is kept whole in memory and in its file; every record that enters it (a scan, a save, an
// import, a conversion) is counted against these bounds where it enters, with a message, so the
// file the library writes is always one its reader reads back whole. Each record's texts are bounded
// by the patch text bounds (PatchTextBounds.h) and its tags by mostNumberedTags a list.
// Constants and a counter any thread may use on its own copy.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <set>
#include <string>

// Records: 100,000 patches. The largest libraries in use hold a few tens of thousands.
constexpr int mostLibraryRecords = 100000;

// One record in the library file's binary form. A record of every text at its bound (PatchTextBounds.h),
// each character taking four bytes, and 64 types and 64 timbres holds some 310 KB.
constexpr juce::int64 mostLibraryRecordBytes = 512 * 1024;

// All records in the file's binary form. 20,000 patches whose notes hold 3,500 characters take some
// 75 MB, 60,000 of 50 tags some 80 MB, 100,000 ordinary ones some 40 MB.
constexpr juce::int64 mostLibraryBytes = 256 * 1024 * 1024;

// Distinct property names over all records: the format's (some 150 with the numbered tags) and those
// patches of other programs bring. The framework's reader pools every name for as long as the
// records live; past this, a record keeps the names the library knows and drops the others (its
// patch file keeps them all).
constexpr int mostLibraryPropertyNames = 2048;

// The library file's reader takes twice each of these, so whatever the library wrote reads back: the
// file at most 512 MB, compressed and again inflated, a record at most 1 MB, and 400,000 records.
constexpr juce::int64 largestLibraryFileBytes = 2 * mostLibraryBytes;
constexpr juce::int64 largestLibraryRecordBytes = 2 * mostLibraryRecordBytes;
constexpr int largestLibraryRecordCount = 4 * mostLibraryRecords;

// A record's size in the library file's binary form.
juce::int64 measureLibraryRecord (const juce::ValueTree& record);

// What a library holds against the bounds, kept as records are taken. One thread at a time.
class LibraryBudget
{
public:
    // An empty library.
    LibraryBudget();
    // The records of a library tree as it is (message thread, or a worker's own tree).
    explicit LibraryBudget (const juce::ValueTree& library);
    // A library of this many records and bytes whose names are not known (a worker's view): the
    // names are not counted.
    LibraryBudget (int records, juce::int64 bytes);

    // Whether the library has room for the record; when it has, the record is counted. Property
    // names new to the library that would pass mostLibraryPropertyNames are taken out of the record
    // first (never a name of the format).
    bool take (juce::ValueTree& record);
    // Whether the library has room for a record of that size, counted or not.
    bool hasRoomFor (juce::int64 recordBytes) const noexcept;
    // Counts a record of that size without looking at its names.
    void count (juce::int64 recordBytes) noexcept;

    int getRecords() const noexcept { return records; }
    juce::int64 getBytes() const noexcept { return bytes; }
    int getPropertyNames() const noexcept { return static_cast<int> (names.size()); }

    // The message a musician sees when a patch finds no room.
    static juce::String describeBounds();

private:
    int records = 0;
    juce::int64 bytes = 0;
    bool countsNames = true;
    std::set<std::string, std::less<>> names;
};
