#include "patches/ValueTreeBinaryCheck.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

namespace
{
// The markers of juce::var's binary form.
enum VariantMarker : std::uint8_t
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
    undefinedMarker = 9
};

class Reader
{
public:
    // `earlier`: what the blocks before this one of the same file cost, when it is read a tree at a
    // time; the limits then hold over all of them.
    Reader (const std::uint8_t* start, std::size_t size, ValueTreeBinaryTally* earlier = nullptr)
        : position (start), end (start + size),
          mostTrees (ValueTreeBinaryLimits::mostTrees (size + bytesBefore (earlier))),
          mostValues (ValueTreeBinaryLimits::mostValues (size + bytesBefore (earlier))),
          fileNames (earlier != nullptr && !earlier->namesOfEachTree ? &earlier->names : nullptr)
    {
        if (earlier != nullptr)
        {
            cost = earlier->cost;
            cost.distinctNames = fileNames != nullptr ? static_cast<std::int64_t> (fileNames->size()) : 0;
        }
    }

    static std::size_t bytesBefore (const ValueTreeBinaryTally* earlier) noexcept
    {
        return earlier != nullptr ? static_cast<std::size_t> (earlier->bytes) : 0;
    }

    std::size_t remaining() const noexcept { return static_cast<std::size_t> (end - position); }
    bool atEnd() const noexcept { return position == end; }

    bool skip (std::size_t count) noexcept
    {
        if (count > remaining())
            return false;
        position += count;
        return true;
    }

    bool readByte (std::uint8_t& byte) noexcept
    {
        if (atEnd())
            return false;
        byte = *position++;
        return true;
    }

    // OutputStream::writeCompressedInt: a size byte (count of little-endian bytes, sign in the top
    // bit) followed by at most four bytes.
    bool readCompressedInt (std::int64_t& value) noexcept
    {
        std::uint8_t sizeByte = 0;
        if (!readByte (sizeByte))
            return false;

        const int count = sizeByte & 0x7f;
        if (count > 4 || static_cast<std::size_t> (count) > remaining())
            return false;

        std::uint32_t magnitude = 0;
        for (int i = 0; i < count; ++i)
            magnitude |= static_cast<std::uint32_t> (position[i]) << (8 * i);
        position += count;

        const auto signedMagnitude = static_cast<std::int64_t> (static_cast<std::int32_t> (magnitude));
        value = (sizeByte & 0x80) != 0 ? -signedMagnitude : signedMagnitude;
        return true;
    }

    // A zero-terminated string; `empty` tells whether it had no characters.
    bool readString (bool& empty) noexcept
    {
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (position, 0, remaining()));
        if (terminator == nullptr)
            return false;

        empty = terminator == position;
        position = terminator + 1;
        return true;
    }

    // A zero-terminated name, counted among the distinct names; false when it is not terminated
    // or passes the limit.
    bool readName (bool& empty) noexcept
    {
        const auto* start = position;
        if (!readString (empty))
            return false;
        if (empty)
            return true;

        // Ordered, not hashed: a crafted file cannot make one lookup cost more than a dozen
        // comparisons of the name's bytes.
        const std::string_view name (reinterpret_cast<const char*> (start),
                                     static_cast<std::size_t> (position - start - 1));
        if (fileNames != nullptr)
            return addName (*fileNames, name);
        return addName (names, name);
    }

    template <typename NameSet> bool addName (NameSet& set, std::string_view name)
    {
        if (set.size() < static_cast<std::size_t> (ValueTreeBinaryLimits::mostDistinctNames))
            set.emplace (name);
        else if (set.find (name) == set.end())
            return false;

        cost.distinctNames = static_cast<std::int64_t> (set.size());
        return true;
    }

    bool countValues (std::int64_t count) noexcept
    {
        cost.values += count;
        return cost.values <= mostValues;
    }

    const std::uint8_t* position;
    const std::uint8_t* end;
    const std::int64_t mostTrees, mostValues;
    ValueTreeBinaryCost cost;
    std::set<std::string_view> names;
    // The names of the whole file read a tree at a time, kept beyond this block.
    std::set<std::string, std::less<>>* const fileNames;
};

bool readVariant (Reader& reader, int depth);

// The array's elements lie within its own length, so the reader is narrowed to them meanwhile.
bool readArrayContent (Reader& reader, std::size_t length, int depth)
{
    const auto* arrayEnd = reader.position + length;
    const auto* outerEnd = reader.end;
    reader.end = arrayEnd;

    std::int64_t count = 0;
    bool whole = reader.readCompressedInt (count) && count >= 0 &&
                 static_cast<std::uint64_t> (count) <= reader.remaining() && reader.countValues (count);

    for (std::int64_t i = 0; whole && i < count; ++i)
        whole = readVariant (reader, depth + 1);

    whole = whole && reader.atEnd();
    reader.end = outerEnd;
    return whole;
}

bool readVariant (Reader& reader, int depth)
{
    if (depth > ValueTreeBinaryLimits::deepestNesting)
        return false;

    std::int64_t length = 0;
    if (!reader.readCompressedInt (length) || length < 0 || static_cast<std::uint64_t> (length) > reader.remaining())
        return false;

    if (length == 0)
        return true; // a void value

    std::uint8_t marker = 0;
    reader.readByte (marker);
    const auto payload = static_cast<std::size_t> (length - 1);

    switch (marker)
    {
    case intMarker:
        return payload == 4 && reader.skip (payload);
    case int64Marker:
    case doubleMarker:
        return payload == 8 && reader.skip (payload);
    case boolTrueMarker:
    case boolFalseMarker:
    case undefinedMarker:
        return payload == 0;
    case arrayMarker:
        return readArrayContent (reader, payload, depth);
    case stringMarker:
    case binaryMarker:
    default:
        // The framework skips markers it does not know by their length, and so does this check.
        return reader.skip (payload);
    }
}

bool readTree (Reader& reader, int depth, bool allowInvalidTree)
{
    if (depth > ValueTreeBinaryLimits::deepestNesting)
        return false;

    bool typeIsEmpty = false;
    if (!reader.readName (typeIsEmpty))
        return false;

    // An invalid tree is written as an empty type and two zero counts; the framework reads only
    // the type, which is why it may stand only at the root.
    if (typeIsEmpty)
    {
        std::int64_t properties = 0, children = 0;
        return allowInvalidTree && reader.readCompressedInt (properties) && reader.readCompressedInt (children) &&
               properties == 0 && children == 0;
    }

    if (++reader.cost.trees > reader.mostTrees)
        return false;

    std::int64_t numProperties = 0;
    if (!reader.readCompressedInt (numProperties) || numProperties < 0 ||
        static_cast<std::uint64_t> (numProperties) > reader.remaining() || !reader.countValues (numProperties))
        return false;

    // Counted over the whole block, never per tree: thousands of trees, each just within the limit
    // on its own, would together cost the reader minutes.
    reader.cost.propertyLookups += numProperties * (numProperties - 1) / 2;
    if (reader.cost.propertyLookups > ValueTreeBinaryLimits::mostPropertyLookupsFor (reader.cost.values))
        return false;

    for (std::int64_t i = 0; i < numProperties; ++i)
    {
        bool nameIsEmpty = false;
        if (!reader.readName (nameIsEmpty) || nameIsEmpty || !readVariant (reader, depth + 1))
            return false;
    }

    std::int64_t numChildren = 0;
    if (!reader.readCompressedInt (numChildren) || numChildren < 0 ||
        static_cast<std::uint64_t> (numChildren) > reader.remaining())
        return false;

    for (std::int64_t i = 0; i < numChildren; ++i)
        if (!readTree (reader, depth + 1, false))
            return false;

    return true;
}
} // namespace

ValueTreeBinaryCost measureValueTreeBinary (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    Reader reader (static_cast<const std::uint8_t*> (data), size);
    reader.cost.isOneCompleteTree = readTree (reader, 0, true) && reader.atEnd();
    return reader.cost;
}

bool isOneCompleteValueTree (const void* data, std::size_t size)
{
    return measureValueTreeBinary (data, size).isOneCompleteTree;
}

bool addToValueTreeBinaryTally (ValueTreeBinaryTally& tally, const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    Reader reader (static_cast<const std::uint8_t*> (data), size, &tally);
    if (!readTree (reader, 0, false) || !reader.atEnd())
        return false;

    const auto names = tally.namesOfEachTree ? std::max (tally.cost.distinctNames, reader.cost.distinctNames)
                                             : reader.cost.distinctNames;
    tally.namesOfLastTree =
        tally.namesOfEachTree ? reader.cost.distinctNames : reader.cost.distinctNames - tally.cost.distinctNames;
    tally.cost = reader.cost;
    tally.cost.distinctNames = names;
    tally.cost.isOneCompleteTree = true;
    tally.bytes += static_cast<std::int64_t> (size);
    return true;
}
