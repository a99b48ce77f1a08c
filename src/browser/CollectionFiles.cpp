#include "browser/CollectionFiles.h"

#include "browser/BrowserIds.h"
#include "browser/CollectionName.h"
#include "browser/RescanMarker.h"
#include "patches/DataFileTexts.h"
#include "patches/FolderScheme.h"
#include "patches/LibraryBounds.h"
#include "patches/MessageNames.h"
#include "patches/OrderedNames.h"
#include "patches/PatchFileName.h"
#include "patches/PatchTextBounds.h"
#include "patches/PatchTree.h"
#include "patches/XmlDepthCheck.h"

juce::String PatchRefusal::describe (int longest) const
{
    return name.isEmpty() ? MessageNames::cutShort (reason, longest)
                          : MessageNames::nameWithReason (name, reason, longest);
}

namespace
{
// The longest line a list of patches in a message gives one patch: wrapped over at most two of the
// alert's lines.
constexpr int longestPatchLine = 200;

// Deeper than any patch nests (patch, parameter_data, PARAM), with room for what else a file holds.
constexpr int deepestPatchTree = 16;

// The share of an import's progress that its first pass, the check of the whole file, shows.
constexpr double checkingShare = 0.1;

bool nestsDeeperThan (const juce::ValueTree& tree, int levels)
{
    if (levels <= 0)
        return true;
    for (const auto& child : tree)
        if (nestsDeeperThan (child, levels - 1))
            return true;
    return false;
}

// The patch file's text, when the library and a load will be able to read it back as this patch;
// otherwise why not, as a sentence. Texts past the patch text bounds (which the loader refuses),
// property names that are no XML names, a file larger than a patch file may be, or one the readers'
// check refuses would give a file nothing reads.
juce::Result makeReadablePatchText (const juce::ValueTree& patch, juce::String& text)
{
    if (nestsDeeperThan (patch, deepestPatchTree))
        return juce::Result::fail ("The patch nests deeper than a patch file may.");
    if (const auto texts = checkPatchTexts (patch); texts.failed())
        return texts;

    text = createPatchFileText (patch);
    if (text.isEmpty() || static_cast<juce::int64> (text.getNumBytesAsUTF8()) > largestDataFileBytes)
        return juce::Result::fail ("The patch would be written as a file larger than a patch file may be (" +
                                   juce::String (largestDataFileBytes / (1024 * 1024)) + " MB).");

    const auto parsed = parseXmlWithinDepth (text);
    if (parsed == nullptr || !parsed->hasTagName (PatchIds::patch.toString()) ||
        !juce::ValueTree::fromXml (*parsed).isEquivalentTo (patch))
        return juce::Result::fail ("The patch would be written as a file that cannot be read back as the same "
                                   "patch (a property name that is no XML name, or more than a patch file holds).");

    return juce::Result::ok();
}

// What an import would refuse of a patch as the export read it, as the import checks it: the
// structure every patch has, then the file it would be written as.
juce::Result checkExportedPatch (const juce::ValueTree& patch)
{
    if (isInvalidPatchTree (patch, {}))
        return juce::Result::fail ("Its collection, its parameters or an entry every patch has is missing.");
    juce::String text;
    return makeReadablePatchText (patch, text);
}

// At most `most` lines, each made by `lineOf`, and how many more there were. A line quotes its name
// on one line and cut short, so the reason after it shows; the line itself is cut too (a reason
// may end in a long path), so the list never runs over the alert.
template <typename Item, typename LineOf>
juce::String listFirstFew (const juce::Array<Item>& items, LineOf lineOf, int most = 5)
{
    juce::StringArray lines;
    for (int i = 0; i < juce::jmin (most, items.size()); ++i)
        lines.add (MessageNames::cutShort (lineOf (items.getReference (i)), longestPatchLine));
    if (items.size() > most)
        lines.add ("... and " + juce::String (items.size() - most) + " more.");
    return lines.joinIntoString ("\n");
}

// Every refused patch is named with its reason, as the alert scrolls a long message; only past this
// many (an import of thousands refused) are the rest counted, so the message stays one to scroll.
constexpr int mostRefusalsListed = 100;

juce::String listReasons (const juce::Array<PatchRefusal>& refusals)
{
    return listFirstFew (
        refusals, [] (const PatchRefusal& refusal) { return refusal.describe (longestPatchLine); }, mostRefusalsListed);
}

// Free names for the imported patches: neither a record of the library, nor a patch written by this
// import, nor a file in the folder. A patch whose name a file can have keeps it where it is free; a
// name the file gives a patch as it is stays that patch's, so one that must be renamed (its name
// tidied, or taken by an earlier patch of the name) takes none of them. Each base name remembers how
// far its " (n)" got, so a file of thousands of patches of one name costs one try per patch, not a
// search from " (1)" each time.
class FreePatchNames
{
public:
    FreePatchNames (const juce::StringArray& namesInLibrary, juce::File folderToUse) : folder (std::move (folderToUse))
    {
        for (const auto& name : namesInLibrary)
            libraryNames.insert (name);
        taken = libraryNames;
    }

    // A name a patch of the file keeps as it is: no patch that must be renamed takes it.
    void keep (const juce::String& nameInFile) { keptInFile.insert (nameInFile); }

    // Whether the library knows the patch: by the name the file gives it (a scan lists any name), or
    // by the one it would be imported under.
    bool isInLibrary (const juce::String& name) const
    {
        return libraryNames.count (name) > 0 || libraryNames.count (tidyPatchName (name)) > 0;
    }

    // The name to write the patch under, with its file, or why there is none: the name the file
    // gives it when a file can have it and nothing holds it yet; otherwise the next numbered name
    // of its tidied base that nothing holds and no patch of the file keeps.
    PatchFileTarget next (const juce::String& nameInFile, juce::String& chosenName)
    {
        const auto baseName = tidyPatchName (nameInFile);
        const bool keepsItsName = baseName == nameInFile;
        if (keepsItsName && taken.count (nameInFile) == 0)
        {
            ++namesTried;
            chosenName = nameInFile;
            auto target = makePatchFileTarget (folder.getFullPathName(), chosenName);
            if (target.result.failed() || !target.file.exists())
                return target;
            // Another file holds it: no later patch of the name need look again.
            taken.insert (nameInFile);
        }

        auto& number = nextNumber[baseName];
        if (keepsItsName)
            number = juce::jmax (number, 1);
        for (;; ++number)
        {
            ++namesTried;
            chosenName = numberedPatchName (baseName, number);
            auto target = makePatchFileTarget (folder.getFullPathName(), chosenName);
            if (target.result.failed() ||
                (taken.count (chosenName) == 0 && keptInFile.count (chosenName) == 0 && !target.file.exists()))
            {
                ++number;
                return target;
            }
        }
    }

    void markTaken (const juce::String& name) { taken.insert (name); }

    int namesTried = 0;

private:
    juce::File folder;
    NameSet libraryNames, taken, keptInFile;
    NameMap<int> nextNumber;
};

// Writes the patch under the next free name, never over a file: a name another program took since
// it was found free passes to the next one. A name no file can have (one another system or an older
// program gave it, which the library lists all the same) is tidied first. Counts the patch as
// imported (and as renamed when its name changed) or as failed, and the record it will become
// against the library's room.
void writeImportedPatch (juce::ValueTree& patch, FreePatchNames& names, const juce::File& folder, LibraryBudget& budget,
                         CollectionImport& outcome)
{
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    const auto nameInFile = metadata[PatchIds::name].toString();
    const auto fail = [&outcome, &nameInFile] (const juce::String& why)
    {
        ++outcome.failed;
        outcome.failures.add ({nameInFile, why});
    };

    // Files appearing under each name tried, as fast as this writes: give up rather than race on.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        juce::String name;
        const auto target = names.next (nameInFile, name);
        if (target.result.failed())
            return fail (target.result.getErrorMessage());

        metadata.setProperty (PatchIds::name, name, nullptr);
        juce::String text;
        if (const auto readable = makeReadablePatchText (patch, text); readable.failed())
            return fail (readable.getErrorMessage());

        // The record the patch becomes at the rescan after the summary: none is written that the
        // library would have no room for.
        auto record = createLibraryRecord (patch, target.file.getFullPathName());
        const auto recordBytes = measureLibraryRecord (record);
        if (!budget.hasRoomFor (recordBytes))
        {
            ++outcome.beyondLibrary;
            return;
        }

        int error = 0;
        const auto written = writeNewFileAtomically (
            target.file,
            [&text] (juce::OutputStream& output) { return output.writeText (text, false, false, nullptr); }, &error);
        names.markTaken (name);
        if (written == NewFileWrite::nameTaken)
            continue;
        if (written == NewFileWrite::failed)
            return fail ("The patch could not be written to " + MessageNames::quotedPath (target.file) + ": " +
                         describeWriteError (error) + ".");

        outcome.written.add (target.file);
        outcome.records.add (record);
        ++outcome.imported;
        if (name != nameInFile)
            outcome.renamed.add ({nameInFile, name});
        budget.count (recordBytes);
        return;
    }
    fail ("No free name was found for the patch in " + MessageNames::quotedPath (folder) + ".");
}
} // namespace

juce::String makeCollectionFileExtension (juce::uint32 pluginCode)
{
    auto code = juce::String (pluginCode);
    if (code.length() != 4)
    {
        const auto hex = juce::String::toHexString (static_cast<juce::int64> (pluginCode));
        code.clear();
        for (int i = 0; i + 1 < hex.length(); i += 2)
            code += static_cast<juce::juce_wchar> (hex.substring (i, i + 2).getHexValue32());
    }
    return "." + code.toLowerCase() + "Col";
}

juce::String collectionBaseName (const juce::File& chosenPath, const juce::String& proposedName)
{
    const auto fileName = chosenPath.getFileName();
    // The collection's own extension goes, whatever the name holds before it ("Pads.Strings.tvrdCol").
    const auto extension = makeCollectionFileExtension();
    if (fileName.length() > extension.length() && fileName.endsWithIgnoreCase (extension))
        return fileName.dropLastCharacters (extension.length());
    // The dialogue's own proposal is taken as it stands: "ALL.x" is the collection's name, not
    // "ALL" with an extension.
    if (proposedName.isNotEmpty() && fileName == proposedName)
        return fileName;
    const auto withoutExtension = chosenPath.getFileNameWithoutExtension();
    return withoutExtension.isNotEmpty() ? withoutExtension : fileName;
}

juce::File collectionFileFor (const juce::File& chosenPath, const juce::String& extension,
                              const juce::String& proposedName)
{
    return chosenPath.getParentDirectory().getChildFile (collectionBaseName (chosenPath, proposedName) + extension);
}

CollectionExportFiles gatherCollectionExport (const QVJuce_UPB_MDL_Manager& library, const juce::String& collection)
{
    CollectionExportFiles gathered;
    const auto listedFolders = library.resolveListedFolders();
    NameSet taken;
    for (const auto& record : library.getLibrary())
    {
        const auto name = record[PatchIds::name].toString();
        if (record[PatchIds::collection].toString() != collection || !taken.insert (name).second)
            continue;

        // Only files in the listed patch folders, as for every other change of a record's file.
        const auto path = record[PatchIds::path].toString();
        const juce::File file (path.startsWithChar ('/') ? path : juce::String());
        if (file == juce::File())
            gathered.leftOut.add ({name, "it has no patch file."});
        else if (!file.existsAsFile())
            gathered.leftOut.add ({name, "its file " + MessageNames::quotedPath (file) +
                                             " is not there any more (deleted or moved since the library listed it)."});
        else if (!listedFolders.contain (file))
            gathered.leftOut.add (
                {name, "its file " + MessageNames::quotedPath (file) + " is not in a listed patch folder."});
        else
        {
            gathered.files.add (file);
            gathered.names.add (name);
        }
    }
    return gathered;
}

juce::Array<juce::File> collectCollectionFiles (const QVJuce_UPB_MDL_Manager& library, const juce::String& collection)
{
    return gatherCollectionExport (library, collection).files;
}

juce::StringArray collectCollectionPatchNames (const QVJuce_UPB_MDL_Manager& library, const juce::String& collection)
{
    juce::StringArray names;
    NameSet taken;
    for (const auto& record : library.getLibrary())
    {
        const auto name = record[PatchIds::name].toString();
        if (record[PatchIds::collection].toString() == collection && taken.insert (name).second)
            names.add (name);
    }
    return names;
}

CompressedTreeBounds collectionFileBounds()
{
    CompressedTreeBounds bounds;
    bounds.mostFileBytes = largestCollectionFileBytes;
    bounds.mostChildBytes = largestCollectionPatchBytes;
    bounds.mostChildren = largestImportedPatchCount;
    bounds.childrenLetGo = true;
    return bounds;
}

juce::Result checkCollectionExport (const juce::Array<juce::File>& patchFiles)
{
    juce::int64 bytes = 0;
    for (const auto& file : patchFiles)
        bytes += juce::jmax<juce::int64> (0, file.getSize());

    if (patchFiles.size() <= largestExportedPatchCount && bytes <= largestExportedPatchFileBytes)
        return juce::Result::ok();

    constexpr juce::int64 megabyte = 1024 * 1024;
    return juce::Result::fail ("The collection holds " + MessageNames::counted (patchFiles.size(), "patch", "patches") +
                               " in " + juce::String ((bytes + megabyte - 1) / megabyte) + " MB of patch files.\n" +
                               "One collection file takes at most " + juce::String (largestExportedPatchCount) +
                               " patches in " + juce::String (largestExportedPatchFileBytes / megabyte) +
                               " MB: nothing was written. Move some of its patches to another collection and "
                               "export each.");
}

CollectionExport writeCollectionFile (const juce::Array<juce::File>& patchFiles, const juce::File& target,
                                      BackgroundTask* task)
{
    CollectionExportFiles gathered;
    gathered.files = patchFiles;
    return writeCollectionFile (gathered, target, task);
}

namespace
{
// Reads each gathered file as a load reads it and checks it as an import checks a patch; what passes
// goes into the writer's spool, what fails is left out and said why. False when the task asked to
// stop or the spool could not take a patch (the outcome's write error says why).
bool spoolCollectionPatches (const CollectionExportFiles& gathered, CompressedTreeWriter& writer,
                             CollectionExport& outcome, BackgroundTask* task)
{
    const auto& patchFiles = gathered.files;
    outcome.leftOut = gathered.leftOut;
    for (int i = 0; i < patchFiles.size(); ++i)
    {
        if (task != nullptr)
        {
            if (task->isExitRequested())
                return false;
            task->setProgress (static_cast<double> (i) / patchFiles.size());
        }

        // The file may have changed since the library listed it: what the import would refuse is
        // left out, and said, rather than written as if the file were whole.
        const auto& file = patchFiles.getReference (i);
        const auto name = gathered.names[i];
        const auto read = readPatchFileToLoad (file);
        if (read.result.failed())
        {
            outcome.leftOut.add ({name, read.result.getErrorMessage()});
            continue;
        }
        if (const auto importable = checkExportedPatch (read.patch); importable.failed())
        {
            const auto why = importable.getErrorMessage();
            outcome.leftOut.add ({name, MessageNames::quoted (file.getFileName()) + " cannot be exported: " +
                                            why.substring (0, 1).toLowerCase() + why.substring (1)});
            continue;
        }
        if (!writer.addChild (read.patch))
        {
            outcome.writeError = writer.getError();
            return false;
        }
        ++outcome.exported;
    }
    return true;
}

juce::ValueTree collectionRootFor (const juce::File& target)
{
    juce::ValueTree root (CollectionFileIds::collection);
    root.setProperty (CollectionFileIds::name, collectionBaseName (target), nullptr);
    root.setProperty (CollectionFileIds::instrument, CollectionFileIds::instrumentName, nullptr);
    return root;
}

// Where a snapshot's spool stands until its target is chosen: the temporary folder, whose name
// no one chose (the spool is hidden there, and listed for removal should the process be killed).
juce::File snapshotSpoolPlace()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Vorda collection.tvrdCol");
}
} // namespace

CollectionExport writeCollectionFile (const CollectionExportFiles& gathered, const juce::File& target,
                                      BackgroundTask* task)
{
    CollectionExport outcome;
    if (checkCollectionExport (gathered.files).failed())
        return outcome;

    CompressedTreeWriter writer (target);
    if (!spoolCollectionPatches (gathered, writer, outcome, task))
        return outcome;
    outcome.written = writer.finish (collectionRootFor (target));
    if (!outcome.written)
        outcome.writeError = writer.getError();
    return outcome;
}

CollectionSnapshot::CollectionSnapshot (const CollectionExportFiles& gathered, BackgroundTask* task)
    : writer (snapshotSpoolPlace())
{
    if (checkCollectionExport (gathered.files).failed())
        return;
    whole = spoolCollectionPatches (gathered, writer, outcome, task);
}

CollectionExport CollectionSnapshot::writeTo (const juce::File& target)
{
    auto written = outcome;
    if (!whole)
        return written;
    whole = false;
    written.written = writer.finishInto (target, collectionRootFor (target));
    if (!written.written)
        written.writeError = writer.getError();
    return written;
}

juce::String describeCollectionExport (const CollectionExport& outcome)
{
    if (outcome.leftOut.isEmpty())
        return {};
    const auto leftOut = outcome.leftOut.size();
    return "Exported " + MessageNames::counted (outcome.exported, "patch", "patches") + ". " +
           (leftOut == 1 ? juce::String ("This patch was left out:\n")
                         : "These " + juce::String (leftOut) + " patches were left out:\n") +
           listReasons (outcome.leftOut);
}

juce::String describeFailedExport (const CollectionExport& outcome, const juce::File& target)
{
    return "The collection could not be written to " + MessageNames::quotedPath (target) + ": " +
           describeWriteError (outcome.writeError) + ".";
}

juce::String describeEmptyExport (const juce::String& collection, const juce::Array<PatchRefusal>& leftOut)
{
    const auto quoted = MessageNames::quoted (collection);
    if (leftOut.isEmpty())
        return "The collection " + quoted + " holds no patches: nothing was exported.";
    return "Nothing was exported: no patch of the collection " + quoted + " could be read.\n" + listReasons (leftOut);
}

juce::String proposedCollectionFileName (const juce::String& collection, const juce::String& extension)
{
    // The framework's legal name has no separators and at most 128 characters; what else a file name
    // of a collection may not hold goes here.
    juce::String name;
    for (auto c : juce::File::createLegalFileName (collection))
        if (c >= 0x20 && !(c >= 0x7f && c <= 0x9f))
            name += juce::String::charToString (c);
    while (name.contains (".."))
        name = name.replace ("..", ".");
    name = name.trimCharactersAtStart (". ").trimEnd();
    while (static_cast<int> (name.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8()) > longestFileNameBytes)
        name = name.dropLastCharacters (1).trimEnd();

    // Nothing left, or one of the Collection column's own rows.
    if (checkCollectionFileName (name, extension).failed())
        name = name.isEmpty() ? juce::String ("Collection") : name + " collection";
    return name;
}

juce::Result checkCollectionFileName (const juce::String& baseName, const juce::String& extension)
{
    if (auto name = checkCollectionName (baseName); name.failed())
        return name;
    if (static_cast<int> (baseName.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8()) > longestFileNameBytes)
        return juce::Result::fail ("The name " + MessageNames::quoted (baseName) +
                                   " is too long for a file name with the extension \"" + extension + "\".");
    return juce::Result::ok();
}

CollectionImport checkCollectionFile (const juce::File& file, const QVJuce_UPB_MDL_Manager& library,
                                      const juce::File& userFolder)
{
    CollectionImport outcome;
    const CompressedTreeReader reader (file, collectionFileBounds());
    const auto& root = reader.getRoot();
    if (!root.hasType (CollectionFileIds::collection))
    {
        outcome.errorCode = reader.holdsTooManyChildren() ? 4 : 1;
        return outcome;
    }

    outcome.instrument = root[CollectionFileIds::instrument].toString();
    if (outcome.instrument != CollectionFileIds::instrumentName)
    {
        outcome.errorCode = 0;
        return outcome;
    }

    if (!userFolder.isDirectory())
    {
        outcome.errorCode = 2;
        return outcome;
    }

    for (const auto& record : library.getLibrary())
        outcome.collectionsInLibrary.insert (record[PatchIds::collection].toString());
    return outcome;
}

namespace
{
// The collections the patches the import writes would join, each once, in the order the file first
// gives them.
class JoinedCollections
{
public:
    void add (const juce::String& collection)
    {
        if (collection != BrowserIds::initRow && seen.insert (collection).second)
            inOrder.add (collection);
    }

    juce::StringArray thoseIn (const NameSet& collections) const
    {
        juce::StringArray found;
        for (const auto& collection : inOrder)
            if (collections.count (collection) > 0)
                found.add (collection);
        return found;
    }

private:
    NameSet seen;
    juce::StringArray inOrder;
};

// The first pass: every patch checked as the second will read it. False when the file is not whole
// or the task asked to stop. Gathers the names the file's patches keep as they are (those a file
// can have, of patches the second pass will take as patches) and the collections of the patches
// the second pass will write.
bool isWholeCollectionFile (const juce::File& file, BackgroundTask* task, CollectionImport& outcome,
                            FreePatchNames& names, JoinedCollections& joined)
{
    CompressedTreeReader reader (file, collectionFileBounds());
    if (!reader.getRoot().hasType (CollectionFileIds::collection))
        return false;
    for (;;)
    {
        const auto child = reader.readNextChild();
        if (!child.isValid())
            break;
        if (!isInvalidPatchTree (child, {}))
        {
            const auto metadata = child.getChildWithName (PatchIds::metadata);
            const auto name = metadata[PatchIds::name].toString();
            if (tidyPatchName (name) == name)
                names.keep (name);
            if (!names.isInLibrary (name))
                joined.add (metadata[PatchIds::collection].toString());
        }

        if (task == nullptr)
            continue;
        if (task->isExitRequested())
        {
            outcome.stopped = true;
            return false;
        }
        task->setProgress (checkingShare * reader.getProgress());
    }
    return reader.isComplete();
}
} // namespace

void importCollectionPatches (const juce::File& file, const QVJuce_UPB_MDL_Manager::Listing& library,
                              const juce::File& userFolder, CollectionImport& outcome, int patchLimit,
                              BackgroundTask* task)
{
    FreePatchNames names (library.names, userFolder);
    JoinedCollections joined;
    if (!isWholeCollectionFile (file, task, outcome, names, joined))
    {
        if (!outcome.stopped)
            outcome.errorCode = 1;
        return;
    }

    // Patches join no collection the musician already has unasked, whatever the file is called.
    outcome.existingCollections = joined.thoseIn (outcome.collectionsInLibrary);
    if (!outcome.existingCollections.isEmpty())
    {
        outcome.errorCode = 3;
        return;
    }

    CompressedTreeReader reader (file, collectionFileBounds());
    const bool markerWasThere = RescanMarker::isRequested();
    RescanMarker::request();

    LibraryBudget budget (library.names.size(), library.recordBytes);
    int patchesRead = 0;
    for (;;)
    {
        if (task != nullptr)
        {
            if (task->isExitRequested())
            {
                outcome.stopped = true;
                break;
            }
            task->setProgress (checkingShare + (1.0 - checkingShare) * patchesRead /
                                                   juce::jmax<juce::int64> (1, reader.getChildCount()));
        }

        const auto child = reader.readNextChild();
        if (!child.isValid())
            break;
        ++patchesRead;

        if (isInvalidPatchTree (child, {}))
        {
            ++outcome.invalid;
            continue;
        }

        auto patch = child.createCopy();
        limitMetadataProperties (patch);
        auto metadata = patch.getChildWithName (PatchIds::metadata);
        const auto baseName = metadata[PatchIds::name].toString();
        if (names.isInLibrary (baseName))
        {
            ++outcome.duplicates;
            continue;
        }

        if (outcome.imported >= patchLimit)
        {
            ++outcome.beyondLimit;
            continue;
        }

        if (!budget.hasRoomFor (0))
        {
            ++outcome.beyondLibrary;
            continue;
        }
        writeImportedPatch (patch, names, userFolder, budget, outcome);
    }

    // The file was whole a moment ago: one that ends early now was changed meanwhile.
    if (!outcome.stopped && !reader.isComplete())
    {
        ++outcome.failed;
        const auto notRead = patchesRead == 0 ? juce::String ("its patches were not read.")
                             : patchesRead == 1
                                 ? juce::String ("the patches after the first were not read.")
                                 : "the patches after the first " + juce::String (patchesRead) + " were not read.";
        outcome.failures.add ({{}, "The collection file changed while it was imported: " + notRead});
    }

    // The library learns of the new patches from the rescan after the summary; until that has saved
    // it, the marker asks for one at the next start.
    if (outcome.written.isEmpty() && !markerWasThere)
        RescanMarker::withdraw();
    outcome.namesTried = names.namesTried;
}

CollectionImport importCollectionFile (const juce::File& file, const QVJuce_UPB_MDL_Manager& library,
                                       const juce::File& userFolder, int patchLimit)
{
    auto outcome = checkCollectionFile (file, library, userFolder);
    if (outcome.errorCode < 0)
        importCollectionPatches (file, library.getListingForWorkers(), userFolder, outcome, patchLimit);
    return outcome;
}

juce::String describeImportError (const CollectionImport& refused)
{
    switch (refused.errorCode)
    {
    case 0:
        return "The imported file belongs to a different instrument: " +
               MessageNames::cutShort (refused.instrument, MessageNames::longestName);
    case 1:
        return "The imported file is corrupted and cannot be read.";
    case 2:
        return "Could not place the imported patches in User Directory.\nPlease add a valid User Directory "
               "location and re-attempt the import.";
    case 3:
    {
        const auto& existing = refused.existingCollections;
        if (existing.size() <= 1)
            // Quoted, as for several: " Pads " and "Pads" are two collections.
            return "A collection already exists with the name: " + MessageNames::quoted (existing[0]) +
                   "\nTo avoid overwriting patches, please rename or remove the existing collection and try "
                   "importing again.";
        // Several: each quoted, as a name may hold a comma.
        constexpr int namedAtMost = 5;
        juce::StringArray named;
        for (int i = 0; i < juce::jmin (namedAtMost, existing.size()); ++i)
            named.add (MessageNames::quoted (existing[i]));
        if (existing.size() > namedAtMost)
            named.add ("and " + juce::String (existing.size() - namedAtMost) + " more");
        return "Collections already exist with the names: " + named.joinIntoString (", ") +
               "\nTo avoid overwriting patches, please rename or remove the existing collections and try "
               "importing again.";
    }
    case 4:
        return "The imported file holds more than " + DataFileTexts::withThousands (largestImportedPatchCount) +
               " patches, more than one import takes. Nothing was imported.";
    default:
        return {};
    }
}

ImportSummaryText describeImportSummary (const CollectionImport& outcome)
{
    ImportSummaryText text;
    // Valid patches whose files could not be written (a full disk) were found all the same.
    if (outcome.imported <= 0)
    {
        text.title = "WARNING";
        text.message = outcome.failed > 0 ? "No patches were imported.\n" : "No valid patches found.\n";
    }
    else
    {
        text.title = outcome.failed > 0 ? "WARNING" : "SUCCESS";
        text.message = "Imported " + MessageNames::counted (outcome.imported, "patch", "patches") + ".\n";
    }

    if (outcome.invalid > 0 || outcome.duplicates > 0)
        text.message << MessageNames::counted (outcome.invalid, "invalid patch", "invalid patches") << " found.\n"
                     << MessageNames::counted (outcome.duplicates, "duplicate patch", "duplicate patches")
                     << " found.\nInvalid and Duplicate patches have not been imported.";

    // A patch whose name no file can have, or whose name another patch took, came in under another.
    if (!outcome.renamed.isEmpty())
        text.message << (text.message.endsWithChar ('\n') ? "" : "\n")
                     << MessageNames::counted (outcome.renamed.size(), "patch was", "patches were")
                     << " imported under another name:\n"
                     << listFirstFew (outcome.renamed,
                                      [] (const RenamedPatch& renamed)
                                      {
                                          // The number the name took shows, however long the name.
                                          return MessageNames::quoted (renamed.nameInFile) + " as " +
                                                 MessageNames::quotedWithItsEnd (renamed.nameWritten);
                                      });

    if (outcome.failed > 0)
    {
        text.message << (text.message.endsWithChar ('\n') ? "" : "\n")
                     << MessageNames::counted (outcome.failed, "patch was", "patches were") << " not imported";
        if (outcome.failures.isEmpty())
            text.message << ".";
        else
            text.message << ":\n" << listReasons (outcome.failures);
    }

    if (outcome.beyondLibrary > 0)
    {
        text.title = "WARNING";
        text.message << (text.message.endsWithChar ('\n') ? "" : "\n") << LibraryBudget::describeBounds()
                     << "\nThe other "
                     << MessageNames::counted (outcome.beyondLibrary, "patch of the file was",
                                               "patches of the file were")
                     << " not imported.";
    }

    if (outcome.stopped)
    {
        text.title = "WARNING";
        text.message << (text.message.endsWithChar ('\n') ? "" : "\n")
                     << "The import was stopped: the patches after these were not imported.";
    }

    if (outcome.beyondLimit > 0)
    {
        text.title = "WARNING";
        text.message << (text.message.endsWithChar ('\n') ? "" : "\n") << "One import takes at most "
                     << MessageNames::counted (outcome.imported, "patch", "patches") << ": the other "
                     << MessageNames::counted (outcome.beyondLimit, "patch of the file was", "patches of the file were")
                     << " not imported.\n"
                     << (outcome.beyondLimit == 1 ? "To import it" : "To import them")
                     << ", rename the imported collection and import the file again.";
    }

    return text;
}
