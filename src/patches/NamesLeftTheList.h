// The names a rescan the musician asked for took off the list together with their files, as their
// folders were not listed (the musician's "Pad" saved outside them, or in a folder taken out of the
// directory menu for a while). The library file keeps them, and every later scan gives such a name
// back to the file that had it over a file that took it meanwhile (a download holding a patch of
// that name), once that file is read again: adding the folder, as the rescan's report advises,
// lists the musician's patch under its own name again. A value type: any thread, each on its own copy.
#pragma once

#include "patches/OrderedNames.h"

#include <juce_core/juce_core.h>

#include <vector>

class NamesLeftTheList
{
public:
    // The most names kept, and the most bytes of their names and paths together. The library file's
    // root is read within the bounds of one record (1 MB), beside the record of its folders
    // (FolderStamps: some 585 KB at its bounds); these take some 135 KB more at theirs.
    static constexpr int mostNames = 1000;
    static constexpr int mostTextBytes = 128 * 1024;

    struct Entry
    {
        juce::String name, path;
    };

    // Keeps the name with its file, after the names kept already. False, keeping nothing, when the
    // name is kept already (with the file that had it first) or the list has no room for it within
    // its bounds.
    bool add (const juce::String& name, const juce::String& path);
    bool contains (const juce::String& name) const { return names.count (name) > 0; }
    // Whether the list could take an entry of these texts now.
    bool hasRoomFor (const juce::String& name, const juce::String& path) const noexcept;

    // The bound that keeps a list from taking more: it holds the most names, or else the most bytes
    // of its texts that the entries refused could take.
    enum class Bound
    {
        names,
        bytes
    };
    Bound boundReached() const noexcept
    {
        return static_cast<int> (entries.size()) >= mostNames ? Bound::names : Bound::bytes;
    }

    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    bool isEmpty() const noexcept { return entries.empty(); }

    // As the library file keeps it, in one root property: names and paths taking turns, or a void
    // when there are none. A value of any other shape (a name given twice, a path that is not
    // absolute, past the bounds: no writer of ours makes one) reads as no names: they only give
    // names back, and without them a scan keeps each name with the file it lists.
    juce::var toVar() const;
    static NamesLeftTheList fromVar (const juce::var& value);

    bool operator== (const NamesLeftTheList& other) const;

private:
    static int bytesOf (const juce::String& name, const juce::String& path) noexcept;

    std::vector<Entry> entries;
    NameSet names;
    int textBytes = 0;
};
