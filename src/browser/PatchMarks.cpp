/*
 * Writes a favourite or alpha mark into a patch's file and then repeats it in the trees in memory
 * that describe the patch. updateFavourite and updateAlpha differ only in the setters they hand to
 * writeMark, which checks the file, writes it and then updates the copies. A failed check or write
 * returns before any copy is touched, so the browser does not show a mark the file refused.
 * showMarkOnDisk goes the other way and sets a row from what is stored.
 */
#include "browser/PatchMarks.h"
#include "patches/MessageNames.h"

#include "browser/BrowserIds.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTree.h"

namespace
{
// The mark's value in a tree, or no value to remove it.
using MarkSetter = std::function<void (juce::ValueTree&)>;

// The returned tree is a handle onto the parent's own child, so setting a property on it changes
// the parent's data. No match gives an invalid tree, which callers must test for.
juce::ValueTree firstChildNamed (const juce::ValueTree& parent, const juce::String& name)
{
    for (const auto& child : parent)
        if (child[PatchIds::name].toString() == name)
            return child;
    return {};
}

juce::Result writeMark (const juce::ValueTree& row, QVJuce_UniversalPatchManager& manager,
                        const PatchMarkCopies& copies, const MarkSetter& setInFile, const MarkSetter& setInRecord,
                        const MarkSetter& setInCopy)
{
    const auto path = row[BrowserIds::path].toString();
    // juce::File expects an absolute path. A relative or empty one becomes an empty File here and
    // ends in the "missing" failure below.
    const juce::File file (path.startsWithChar ('/') ? path : juce::String());
    if (!file.existsAsFile())
        return juce::Result::fail ("The patch file \"" + path + "\" is missing.");
    // As a deletion: a record's file is ours to change only inside the listed patch folders.
    if (!manager.getLibrary().isInListedFolder (file))
        return juce::Result::fail (MessageNames::quotedPath (path) + " is not in a listed patch folder.");

    // A file that is not a patch (any more) is not ours to rewrite.
    auto patch = readPatchFile (file);
    if (!hasPatchStructure (patch))
        return juce::Result::fail (MessageNames::quotedPath (path) + " is not a patch file.");

    // This handle shares its data with patch, so what setInFile changes is part of what
    // writePatchFile writes.
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    setInFile (metadata);
    if (int error = 0; !writePatchFile (patch, file, &error))
        return juce::Result::fail ("The patch could not be written to " + MessageNames::quotedPath (path) + ": " +
                                   describeWriteError (error) + ".");

    // Copies are matched by the name in the file just written, not by the row's name or path.
    const auto name = metadata[PatchIds::name].toString();
    auto& library = manager.getLibrary();
    if (auto record = firstChildNamed (library.getLibrary(), name); record.isValid())
        setInRecord (record);
    for (const auto& stage : copies.filterStageTrees)
        if (auto child = firstChildNamed (stage, name); child.isValid())
            setInRecord (child);

    if (auto form = copies.formTree; form.isValid() && form[PatchIds::name].toString() == name)
        setInCopy (form);
    {
        // A host thread may read the current patch while the message thread marks it.
        const auto loadLock = manager.lockLoadsAndCaptures();
        if (auto current = manager.getCurrentMetadata();
            current.isValid() && current[PatchIds::name].toString() == name)
            setInCopy (current);
    }
    // The lock ended with the block above, so neither this step nor saving the library file holds
    // up a load.
    if (auto selected = library.getSelectedRecord(); selected.isValid() && selected[PatchIds::name].toString() == name)
        setInCopy (selected);

    // Saved last, so that the library file takes in the record changed above.
    library.saveLibrary();
    return juce::Result::ok();
}
} // namespace

namespace PatchMarks
{
juce::Result updateFavourite (bool favourite, const juce::ValueTree& row, QVJuce_UniversalPatchManager& manager,
                              const PatchMarkCopies& copies)
{
    // The same mark in two types: true or false in the file and the single copies, 1 or 0 in the
    // library's record and the filter stages. showMarkOnDisk gives a row the number form too.
    const auto asBool = [favourite] (juce::ValueTree& tree)
    { tree.setProperty (PatchIds::favourite, favourite, nullptr); };
    const auto asInt = [favourite] (juce::ValueTree& tree)
    { tree.setProperty (PatchIds::favourite, favourite ? 1 : 0, nullptr); };
    return writeMark (row, manager, copies, asBool, asInt, asBool);
}

juce::Result updateAlpha (int rank, const juce::ValueTree& row, QVJuce_UniversalPatchManager& manager,
                          const PatchMarkCopies& copies)
{
    const auto setRank = [rank] (juce::ValueTree& tree)
    {
        // Having no rank is stored as a missing property, so -1 removes it while 0 is kept as a
        // rank of its own.
        if (rank < 0)
            tree.removeProperty (BrowserIds::alpha, nullptr);
        else
            tree.setProperty (BrowserIds::alpha, rank, nullptr);
    };
    return writeMark (row, manager, copies, setRank, setRank, setRank);
}

void showMarkOnDisk (juce::ValueTree& row, const juce::Identifier& mark, const QVJuce_UPB_MDL_Manager& library)
{
    const auto path = row[BrowserIds::path].toString();
    auto source = readPatchFile (path.startsWithChar ('/') ? juce::File (path) : juce::File())
                      .getChildWithName (PatchIds::metadata);
    // When the file yields no metadata, the library's record stands in. It is looked up by the
    // row's tree type, which is compared with the record names.
    if (!source.isValid())
        source = firstChildNamed (library.getLibrary(), row.getType().toString());

    // A missing favourite reads as 0 and is always written. Any other mark missing from the source
    // is removed from the row, since a 0 there would read as a value.
    if (mark == PatchIds::favourite)
        row.setProperty (mark, static_cast<bool> (source[mark]) ? 1 : 0, nullptr);
    else if (source.hasProperty (mark))
        row.setProperty (mark, static_cast<int> (source[mark]), nullptr);
    else if (row.hasProperty (mark))
        row.removeProperty (mark, nullptr);
}
} // namespace PatchMarks
