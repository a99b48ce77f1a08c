#include "patches/ValueTreeBinaryCheck.h"

#include "patches/BinaryTreeWriter.h"
#include "patches/FolderScheme.h"
#include "patches/LibraryBounds.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using vorda::test::BinaryTreeWriter;
namespace Limits = ValueTreeBinaryLimits;

// Every prefix of a tree's bytes must read as no tree: the framework's own reader would take a
// truncated tree as a smaller one.
TEST (ValueTreeBinaryCheck, OnlyTheWholeTreeIsAcceptedNeverAPrefixOrMore)
{
    juce::ValueTree tree ("props");
    tree.setProperty ("text", "Warm,", nullptr);
    tree.setProperty ("number", 2.5, nullptr);
    tree.setProperty ("flag", true, nullptr);
    juce::Array<juce::var> list{1, "two"};
    tree.setProperty ("list", list, nullptr);
    juce::ValueTree child ("Slot1");
    child.setProperty ("assigned_patch", "Empty", nullptr);
    tree.appendChild (child, nullptr);
    tree.appendChild (juce::ValueTree ("Empty"), nullptr);

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    const auto bytes = stream.getMemoryBlock();

    EXPECT_TRUE (isOneCompleteValueTree (bytes.getData(), bytes.getSize()));
    for (std::size_t size = 0; size < bytes.getSize(); ++size)
        EXPECT_FALSE (isOneCompleteValueTree (bytes.getData(), size)) << size;

    auto longer = bytes;
    longer.append ("x", 1);
    EXPECT_FALSE (isOneCompleteValueTree (longer.getData(), longer.getSize()));

    // A child count far beyond the data is refused before anything reserves room for it.
    const unsigned char hugeCount[] = {'p', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f};
    EXPECT_FALSE (isOneCompleteValueTree (hugeCount, sizeof (hugeCount)));

    juce::MemoryOutputStream invalid;
    juce::ValueTree().writeToStream (invalid);
    EXPECT_TRUE (isOneCompleteValueTree (invalid.getData(), invalid.getDataSize()));
}

//==============================================================================
constexpr int dataFileBytes = static_cast<int> (largestDataFileBytes);
// A library or collection file of the size the library file's reader took whole before it read a
// record at a time.
constexpr int libraryFileBytes = 64 * 1024 * 1024;

// Names that sort downwards, as each new one costs the framework's name pool the most.
juce::String descendingName (int i)
{
    return "n" + juce::String (9999999 - i).paddedLeft ('0', 7);
}

// A root of as many children of `childBytes` each as fit in the size, each made by `child`.
template <typename Child> juce::MemoryBlock rootOfChildren (int size, int childBytes, Child&& child)
{
    BinaryTreeWriter writer (size);
    const int count = (size - 16) / childBytes;
    writer.tree ("props", 0).children (count);
    for (int i = 0; i < count; ++i)
        child (writer, i);
    return writer.block();
}

// A root of as many empty children "t" as fit in the size.
juce::MemoryBlock rootOfEmptyChildren (int size)
{
    const int count = (size - 16) / 4;
    return BinaryTreeWriter()
        .tree ("props", 0)
        .children (count)
        .repeat (BinaryTreeWriter().leaf ("t").block(), count)
        .block();
}

// The largest tree that stays within the lookups on its own (its own properties' share counted).
constexpr int propertiesWithinLookups = 11714;
static_assert (std::int64_t (propertiesWithinLookups) * (propertiesWithinLookups - 1) / 2 <=
                   Limits::mostPropertyLookupsFor (propertiesWithinLookups) &&
               std::int64_t (propertiesWithinLookups + 1) * propertiesWithinLookups / 2 >
                   Limits::mostPropertyLookupsFor (propertiesWithinLookups + 1));

juce::MemoryBlock treesOfProperties (int trees, int propertiesEach)
{
    // A thousand names over and over: within the names, only the lookups can tell.
    BinaryTreeWriter tree;
    tree.tree ("t", propertiesEach);
    for (int p = 0; p < propertiesEach; ++p)
        tree.property ("p" + juce::String (p % 1000));
    tree.children (0);
    return BinaryTreeWriter().tree ("props", 0).children (trees).repeat (tree.block(), trees).block();
}

// A library's records as a scan writes them: twenty properties each.
juce::MemoryBlock libraryOfRecords (int records)
{
    BinaryTreeWriter fields;
    for (int p = 2; p < 20; ++p)
        fields.property ("field" + juce::String (p), "value");
    const auto fieldBytes = fields.block();

    BinaryTreeWriter writer (records * 400);
    writer.tree ("MD_LIB", 0).children (records);
    for (int r = 0; r < records; ++r)
    {
        writer.tree ("Patch", 20);
        writer.property ("name", "Warm bass " + juce::String (r)).property ("path", "/patches/Warm bass.xml");
        writer.repeat (fieldBytes).children (0);
    }
    return writer.block();
}

// A collection of whole patches, as an export of that many writes it: metadata and 700 parameters.
juce::MemoryBlock collectionOfPatches (int patches)
{
    BinaryTreeWriter parameters;
    parameters.tree ("parameter_data", 0).children (700);
    for (int i = 0; i < 700; ++i)
        parameters.tree ("PARAM", 2)
            .property ("id", "voice1parameter" + juce::String (i))
            .property ("value", "0.5")
            .children (0);
    const auto parameterBytes = parameters.block();

    BinaryTreeWriter writer (patches * (parameterBytes.getSize() + 300));
    writer.tree ("TAVRIN_COLLECTION", 2).property ("name", "All").property ("instrument", "Vorda").children (patches);
    for (int p = 0; p < patches; ++p)
    {
        writer.tree ("patch", 0).children (2);
        writer.tree ("metadata", 14);
        for (int m = 0; m < 14; ++m)
            writer.property ("meta" + juce::String (m), "Patch " + juce::String (p));
        writer.children (0).repeat (parameterBytes);
    }
    return writer.block();
}

// Crafted blocks at the sizes the readers take (4 MB for a data file, 64 MB for the library and
// collections) and our own largest shapes: each is read or refused, and what the walk counted is
// the framework reader's work. No block that is refused ever reaches the reader.
TEST (ValueTreeBinaryCheck, BlocksAtTheCapsAreReadOrRefusedByTheWorkCounted)
{
    using Count = std::int64_t ValueTreeBinaryCost::*;
    using Expected = std::function<std::int64_t (std::size_t blockBytes)>;
    struct Case
    {
        const char* what;
        juce::int64 cap; // the largest block the case's reader takes
        std::function<juce::MemoryBlock()> make;
        bool accepted;
        Count counted;
        Expected expected; // what the walk counted, up to where it stopped
    };
    const auto exactly = [] (std::int64_t count) { return [count] (std::size_t) { return count; }; };
    const Expected onePastTheTrees = [] (std::size_t bytes) { return Limits::mostTrees (bytes) + 1; };
    const auto slotShaped = BinaryTreeWriter()
                                .tree ("S", 2)
                                .property ("assigned_patch", "Empty")
                                .property ("path", "")
                                .children (0)
                                .block();

    const Case cases[] = {
        {"one value of 4 MB", largestDataFileBytes,
         []
         {
             const auto text = juce::String::repeatedString ("x", dataFileBytes - 32);
             return BinaryTreeWriter().tree ("props", 1).property ("text", text).children (0).block();
         },
         true, &ValueTreeBinaryCost::values, exactly (1)},
        {"an array of 380,000 numbers of eleven bytes", largestDataFileBytes,
         []
         {
             juce::Array<juce::var> values;
             values.insertMultiple (0, 0.5, dataFileBytes / 11 - 8);
             return BinaryTreeWriter().tree ("props", 1).property ("list", values).children (0).block();
         },
         true, &ValueTreeBinaryCost::values, exactly (1 + dataFileBytes / 11 - 8)},
        {"an array of 600,000 numbers of seven bytes", largestDataFileBytes,
         []
         {
             juce::Array<juce::var> values;
             values.insertMultiple (0, 7, dataFileBytes / 7 - 8);
             return BinaryTreeWriter().tree ("props", 1).property ("list", values).children (0).block();
         },
         false, &ValueTreeBinaryCost::values, exactly (1 + dataFileBytes / 7 - 8)},
        {"100,000 children of a slot's shape", largestDataFileBytes,
         [&]
         {
             const int count = (dataFileBytes - 64) / static_cast<int> (slotShaped.getSize());
             return BinaryTreeWriter (dataFileBytes)
                 .tree ("props", 0)
                 .children (count)
                 .repeat (slotShaped, count)
                 .block();
         },
         true, &ValueTreeBinaryCost::trees,
         exactly (1 + (dataFileBytes - 64) / static_cast<int> (slotShaped.getSize()))},
        {"a million empty children", largestDataFileBytes, [] { return rootOfEmptyChildren (dataFileBytes); }, false,
         &ValueTreeBinaryCost::trees, onePastTheTrees},
        {"4 MB of children of distinct types", largestDataFileBytes,
         [] {
             return rootOfChildren (dataFileBytes, 11,
                                    [] (BinaryTreeWriter& w, int i) { w.leaf (descendingName (i)); });
         },
         false, &ValueTreeBinaryCost::distinctNames, exactly (Limits::mostDistinctNames)},
        {"4 MB of properties of distinct names, one to a child", largestDataFileBytes,
         []
         {
             return rootOfChildren (dataFileBytes, 15,
                                    [] (BinaryTreeWriter& w, int i)
                                    { w.tree ("t", 1).property (descendingName (i)).children (0); });
         },
         false, &ValueTreeBinaryCost::distinctNames, exactly (Limits::mostDistinctNames)},
        {"one tree of a property more than the lookups allow", largestDataFileBytes,
         [] { return treesOfProperties (1, propertiesWithinLookups + 1); }, false,
         &ValueTreeBinaryCost::propertyLookups,
         exactly (std::int64_t (propertiesWithinLookups + 1) * propertiesWithinLookups / 2)},
        // Each tree within the limit on its own: the lookups are counted over the whole block.
        {"4 MB of trees each just within the lookups", largestDataFileBytes,
         [] { return treesOfProperties (dataFileBytes / (propertiesWithinLookups * 7), propertiesWithinLookups); },
         false, &ValueTreeBinaryCost::propertyLookups,
         exactly (2 * (std::int64_t (propertiesWithinLookups) * (propertiesWithinLookups - 1) / 2))},
        {"64 MB of empty children", largestLibraryFileBytes, [] { return rootOfEmptyChildren (libraryFileBytes); },
         false, &ValueTreeBinaryCost::trees, onePastTheTrees},
        {"an array of 64 million values", largestLibraryFileBytes,
         []
         {
             BinaryTreeWriter writer (libraryFileBytes);
             writer.tree ("props", 1).stream().writeString ("list");
             const int count = libraryFileBytes - 32;
             writer.stream().writeCompressedInt (count + 6); // the value's length: marker, count, elements
             writer.stream().writeByte (7);
             writer.stream().writeCompressedInt (count);
             writer.stream().writeRepeatedByte (0, static_cast<size_t> (count)); // void elements
             return writer.children (0).block();
         },
         false, &ValueTreeBinaryCost::values, exactly (1 + libraryFileBytes - 32)},
        {"our library of 100,000 records", largestLibraryFileBytes, [] { return libraryOfRecords (100000); }, true,
         &ValueTreeBinaryCost::propertyLookups, exactly (100000 * (20 * 19 / 2))},
        {"our collection of 1,500 whole patches", largestLibraryFileBytes, [] { return collectionOfPatches (1500); },
         true, &ValueTreeBinaryCost::trees, exactly (1 + 1500 * 703)},
    };

    for (const auto& c : cases)
    {
        const auto block = c.make();
        const auto cost = measureValueTreeBinary (block.getData(), block.getSize());
        EXPECT_EQ (cost.isOneCompleteTree, c.accepted) << c.what;
        EXPECT_EQ (isOneCompleteValueTree (block.getData(), block.getSize()), c.accepted) << c.what;
        EXPECT_EQ (cost.*c.counted, c.expected (block.getSize())) << c.what;
        EXPECT_LE (static_cast<juce::int64> (block.getSize()), c.cap) << c.what;
    }
}
} // namespace
