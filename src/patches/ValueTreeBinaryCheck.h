// Checks that a block of bytes is exactly one value tree in the framework's binary form before the
// framework reads it. The framework's reader takes a truncated block as a smaller tree and trusts
// the counts it reads (a corrupt child count reserves that many slots), so the compressed data
// files are checked here first: a truncated, corrupt or foreign file then reads as no tree at all
// instead of half a tree. The VST3 wrapper checks its private section of a host-saved state with it
// too (cmake/patches). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

// What the framework's reader would do with a block, counted over the whole block by one walk that
// stops at the first limit passed. The reader's own work is linear but for two searches: it looks
// each property up among those its tree has read before it, and it pools every type and property
// name in the process's sorted name pool, moving every pooled name that sorts after a new one.
struct ValueTreeBinaryCost
{
    bool isOneCompleteTree = false; // whole, within every limit, and nothing after it
    std::int64_t trees = 0;
    std::int64_t values = 0;          // properties and the elements of array values
    std::int64_t propertyLookups = 0; // names compared while the trees take their properties
    std::int64_t distinctNames = 0;   // type and property names the pool would take
};

namespace ValueTreeBinaryLimits
{
// Deeper than any tree the instrument writes (trees and array values alike); keeps a hostile file
// from exhausting the stack.
constexpr int deepestNesting = 200;

// Each tree costs the reader an allocation or two and some 100 bytes of memory, each value one or
// none and 20 to 40. Our trees take 40 bytes of the block or more on average (a slot 43, a patch's
// parameter 47, a library record some 500), our values 10 or more each (a name of a few letters
// and a number or a short text): beyond a first few thousand of each, a block may hold one tree
// for every 32 of its bytes and one value for every 8. Four megabytes of empty trees, a million of
// them, are refused; a library or collection of 64 MB holds at most 2 million trees.
constexpr std::int64_t mostTrees (std::size_t blockBytes)
{
    return 4096 + static_cast<std::int64_t> (blockBytes / 32);
}
constexpr std::int64_t mostValues (std::size_t blockBytes)
{
    return 4096 + static_cast<std::int64_t> (blockBytes / 8);
}

// Over the whole block: a tree of n properties costs n * (n - 1) / 2 comparisons, and the reader
// makes them in the tree's own small table while it is fresh in the cache. Beyond a first 2^26
// comparisons, a block may cost 128 a value: a tree of up to 257 properties costs no more than that,
// a library record (some 180 properties at most: the metadata's 46, "path", 64 types and 64 timbres)
// some 90, so a library of any number of records is read, its cost linear in its size. A block of
// trees of thousands of properties each would cost billions (a minute).
constexpr std::int64_t mostPropertyLookups = std::int64_t (1) << 26;
constexpr std::int64_t mostPropertyLookupsPerValue = 128;
constexpr std::int64_t mostPropertyLookupsFor (std::int64_t values)
{
    return mostPropertyLookups + mostPropertyLookupsPerValue * values;
}

// Our files use a few hundred names (128 slot names, one per listed folder, the metadata's, the
// tag numbers'). Pooling n new names costs up to n * n / 2 moves: a hundred thousand take seconds,
// four megabytes of them minutes.
constexpr std::int64_t mostDistinctNames = 4096;
} // namespace ValueTreeBinaryLimits

// Walks the block as the framework's reader would, counting; never recurses deeper than the limit.
ValueTreeBinaryCost measureValueTreeBinary (const void* data, std::size_t size);

// What the reader has taken so far of a file it reads a tree at a time (the children of a library or
// collection file's root, each checked and read on its own): the limits hold over all of them
// together, as over one block of the whole file. `namesOfEachTree` counts the distinct names of each
// tree alone, for a reader that lets go of every tree before it reads the next (the name pool then
// lets go of their names too); otherwise over the whole file, as the trees stay.
struct ValueTreeBinaryTally
{
    bool namesOfEachTree = false;
    std::int64_t bytes = 0;
    ValueTreeBinaryCost cost;
    std::int64_t namesOfLastTree = 0; // the distinct names of the block added last
    std::set<std::string, std::less<>> names;
};

// Checks the next block of the file, one whole tree (the root's type and properties are given as a
// tree of no children), and when it is whole and within the limits taken over everything the tally
// holds with it, adds it to the tally; false otherwise, and the file is refused (the names the block
// brought before it was refused stay in the tally).
bool addToValueTreeBinaryTally (ValueTreeBinaryTally& tally, const void* data, std::size_t size);

// True when the bytes hold one whole tree (or the framework's form of an invalid tree) and nothing
// after it, with every count and length inside the block and within every limit above.
bool isOneCompleteValueTree (const void* data, std::size_t size);
