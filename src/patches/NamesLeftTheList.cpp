/*
 * Keeps name and path pairs in the order they came, with a set of the names to find duplicates and
 * a running total of text bytes. Every entry goes in through add, also when a stored value is read
 * back, so the three stay in step and within the bounds.
 */
#include "patches/NamesLeftTheList.h"

int NamesLeftTheList::bytesOf (const juce::String& name, const juce::String& path) noexcept
{
    // UTF-8 bytes without terminators: "Pad" with "/a/Pad" counts 3 + 6 = 9.
    return static_cast<int> (name.getNumBytesAsUTF8() + path.getNumBytesAsUTF8());
}

bool NamesLeftTheList::hasRoomFor (const juce::String& name, const juce::String& path) const noexcept
{
    return static_cast<int> (entries.size()) < mostNames && textBytes + bytesOf (name, path) <= mostTextBytes;
}

bool NamesLeftTheList::add (const juce::String& name, const juce::String& path)
{
    // All checks come before the first change, so a refused pair leaves the list as it was.
    if (name.isEmpty() || !path.startsWithChar ('/') || contains (name) || !hasRoomFor (name, path))
        return false;

    names.insert (name);
    entries.push_back ({name, path});
    textBytes += bytesOf (name, path);
    return true;
}

juce::var NamesLeftTheList::toVar() const
{
    if (entries.empty())
        return {};

    juce::Array<juce::var> pairs;
    pairs.ensureStorageAllocated (static_cast<int> (entries.size()) * 2);
    for (const auto& [name, path] : entries)
    {
        pairs.add (name);
        pairs.add (path);
    }
    return pairs;
}

NamesLeftTheList NamesLeftTheList::fromVar (const juce::var& value)
{
    const auto* pairs = value.getArray();
    // A void value has no array and gives an empty list, matching what toVar writes for one.
    if (pairs == nullptr || pairs->size() % 2 != 0 || pairs->size() > 2 * mostNames)
        return {};

    NamesLeftTheList list;
    for (int i = 0; i < pairs->size(); i += 2)
    {
        const auto& name = pairs->getReference (i);
        const auto& path = pairs->getReference (i + 1);
        // One bad pair discards the pairs read before it too.
        if (!name.isString() || !path.isString() || !list.add (name.toString(), path.toString()))
            return {};
    }
    return list;
}

bool NamesLeftTheList::operator== (const NamesLeftTheList& other) const
{
    // Order counts: the same pairs in another order compare unequal. The set and the byte total
    // follow from the entries and need no comparison.
    if (entries.size() != other.entries.size())
        return false;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name != other.entries[i].name || entries[i].path != other.entries[i].path)
            return false;
    return true;
}
