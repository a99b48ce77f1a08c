#include "patches/FactoryPatchExtraction.h"
#include "patches/MessageNames.h"

#include "patches/FolderScheme.h"
#include "patches/InterProcessFileLock.h"
#include "patches/PatchFileName.h"
#include "patches/PatchTree.h"
#include "patches/QVJuce_UniversalPatchManager.h"
#include "patches/XmlDepthCheck.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

namespace
{
// 64-bit FNV-1a: enough to tell banks apart, and stable across builds and platforms.
struct Fingerprint
{
    std::uint64_t hash = 0xcbf29ce484222325ull;

    void add (const void* data, std::size_t size) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (std::size_t i = 0; i < size; ++i)
        {
            hash ^= bytes[i];
            hash *= 0x100000001b3ull;
        }
    }
};
// The folder below the root that a bank entry lands in ("Presets", "ReverbPresets"); empty for an
// entry without one, which targetOf refuses.
juce::String bankFolderOf (const juce::String& relativePath)
{
    return relativePath.containsChar ('/') ? relativePath.upToFirstOccurrenceOf ("/", false, false) : juce::String();
}

// The file a bank entry goes to: every folder part and the name must pass the patch-name rules,
// so an entry can only ever land below the root.
PatchFileTarget targetOf (const juce::File& presetsRoot, const juce::String& relativePath)
{
    auto parts = juce::StringArray::fromTokens (relativePath, "/", {});
    if (parts.size() < 2 || !parts[parts.size() - 1].endsWith (".xml"))
        return {{}, juce::Result::fail ("not a folder and an XML file name")};

    auto folder = presetsRoot;
    for (int i = 0; i < parts.size() - 1; ++i)
    {
        const auto check = checkPatchName (parts[i]);
        if (check.failed())
            return {{}, check};
        folder = folder.getChildFile (parts[i]);
    }
    return makePatchFileTarget (folder.getFullPathName(), parts[parts.size() - 1].dropLastCharacters (4));
}

// The bank folders the record names. A record that is there but cannot be read or names none of
// them (another program damaged or emptied it, a folder or an unreadable file stands in its place)
// still says that a start was ended while writing folders the note keeps out, only not which: every
// one of them counts as unfinished, and `unreadable` says so.
struct UnfinishedFolders
{
    juce::StringArray folders;
    bool unreadable = false;
};

UnfinishedFolders unfinishedFoldersIn (const juce::File& record, const juce::StringArray& bankFolders)
{
    struct stat status = {};
    if (::lstat (record.getFullPathName().toRawUTF8(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return {};

    juce::StringArray named;
    if (const auto recorded = readRegularFile (record, 4096); recorded.wasRead())
        for (const auto& line : juce::StringArray::fromLines (recorded.bytes.toString()))
            if (bankFolders.contains (line))
                named.addIfNotAlreadyThere (line);
    if (named.isEmpty())
        return {bankFolders, true};
    return {named, false};
}

// What a start finds of the bank below the root: whether its note is there, the folders it must
// write (missing, or left unfinished), and whether the record of unfinished folders could be read.
struct BankOnDisk
{
    bool noted = false;
    juce::StringArray foldersToWrite;
    bool recordUnreadable = false;

    bool isWhole() const { return noted && foldersToWrite.isEmpty(); }
};

// Looked at in this order, a bank being written by another start is never taken for whole: that
// start writes the record before it makes or fills a folder the note keeps out and takes it away only
// once they are whole, and writes a missing note only once every file is in place. A folder seen
// there, then the note, then no record: no start was writing meanwhile.
BankOnDisk lookAtBank (const juce::StringArray& bankFolders, const juce::File& presetsRoot,
                       const juce::Array<juce::File>& noteFiles, const juce::String& fingerprint)
{
    BankOnDisk found;
    for (const auto& folder : bankFolders)
        if (!presetsRoot.getChildFile (folder).isDirectory())
            found.foldersToWrite.add (folder);

    for (const auto& file : noteFiles)
        if (const auto note = readRegularFile (file, 1024);
            note.wasRead() && note.bytes.toString().trim() == fingerprint)
            found.noted = true;

    const auto unfinished = unfinishedFoldersIn (FactoryPatches::getUnfinishedFoldersRecord (presetsRoot), bankFolders);
    found.recordUnreadable = unfinished.unreadable;
    for (const auto& folder : unfinished.folders)
        found.foldersToWrite.addIfNotAlreadyThere (folder);
    // In the bank's order, as the files are written.
    juce::StringArray ordered;
    for (const auto& folder : bankFolders)
        if (found.foldersToWrite.contains (folder))
            ordered.add (folder);
    found.foldersToWrite = ordered;
    return found;
}

// What the start says of a record it could not read: it completed every factory folder, or set out to
// and could not write some of their files (named in the note before this one), so files the musician
// deleted may be back; and, where the record is still there, that every start does so.
juce::String describeUnreadableRecord (const juce::File& record, const juce::Array<juce::File>& written, int unwritten,
                                       bool recordStays)
{
    const auto putBack = MessageNames::counted (written.size(), "file was", "files were") +
                         " put back, so factory patches and reverb presets you deleted earlier may be back.";
    auto note = "When the program started, its record of the factory folders an earlier start left unfinished, " +
                MessageNames::quotedPath (record) + ", could not be read, so it ";
    if (unwritten == 0)
        note << "completed every factory folder: "
             << (written.isEmpty() ? juce::String ("none of their files was missing.") : putBack);
    else
        note << "set out to complete every factory folder, but could not write "
             << MessageNames::counted (unwritten, "file", "files") << " of them (named above); "
             << (written.isEmpty() ? juce::String ("none was put back.") : putBack);
    if (recordStays)
        note << " The record could not be moved out of the way, so every start does the same until it is removed.";
    return note;
}
} // namespace

namespace FactoryPatches
{
juce::String fingerprintOf (const std::vector<FactoryPatchFile>& bank)
{
    Fingerprint fingerprint;
    for (const auto& file : bank)
    {
        const std::uint64_t size = file.size;
        fingerprint.add (file.relativePath, std::strlen (file.relativePath) + 1);
        fingerprint.add (&size, sizeof (size));
        fingerprint.add (file.data, file.size);
    }
    return juce::String::toHexString (static_cast<juce::int64> (fingerprint.hash)).paddedLeft ('0', 16);
}

juce::File getExtractedBankNote()
{
    const auto folder = getDataDirectory();
    return folder.isEmpty() ? juce::File() : juce::File (folder).getChildFile ("factory-bank");
}

juce::File getExtractedBankNoteBesideBank (const juce::File& presetsRoot)
{
    return presetsRoot == juce::File() ? juce::File() : presetsRoot.getChildFile (".factory-bank");
}

juce::File getUnfinishedFoldersRecord (const juce::File& presetsRoot)
{
    return presetsRoot == juce::File() ? juce::File() : presetsRoot.getChildFile (".factory-bank-unfinished");
}

FactoryPatchExtraction extract (const std::vector<FactoryPatchFile>& bank, const juce::File& presetsRoot,
                                const juce::File& extractedBankNote, const FactoryExtractionSteps& steps)
{
    FactoryPatchExtraction extraction;
    if (bank.empty() || presetsRoot == juce::File())
        return extraction;

    const auto changed = [&steps]
    {
        if (steps.changed)
            steps.changed();
    };

    const auto fingerprint = fingerprintOf (bank);
    const auto besideBank = getExtractedBankNoteBesideBank (presetsRoot);
    // The note speaks of the bank's folders below this root ("Presets", "ReverbPresets"): restored
    // from a backup of the data folder into a home without them, it would count every bank file as
    // one the musician deleted. Where a folder of the bank is missing, or a start that wrote it was
    // ended before it was whole (killed, a crash, a power cut: its record is still there), its files
    // are written whatever the note says; in a folder that is there, a file the musician deleted
    // stays deleted.
    juce::StringArray bankFolders;
    for (const auto& file : bank)
        if (const auto folder = bankFolderOf (juce::CharPointer_UTF8 (file.relativePath)); folder.isNotEmpty())
            bankFolders.addIfNotAlreadyThere (folder);
    const auto look = [&] {
        return lookAtBank (bankFolders, presetsRoot, {extractedBankNote, besideBank}, fingerprint);
    };

    // A bank found whole has nothing to write: the start goes on at once, whoever holds the lock (an
    // instance stopped while it held it among them).
    if (look().isWhole())
        return extraction;

    // One start at a time writes the bank: an instance starting meanwhile (a host loading several)
    // waits for it and then finds the bank whole. One that is gone past (a stopped process) still
    // leaves its record below, so the start that goes on without the lock completes what it writes.
    const auto patience = steps.patience.value_or (juce::RelativeTime::seconds (bankWritePatienceSeconds));
    const InterProcessFileLock exclusive (
        presetsRoot.getChildFile ("factory-bank"), patience,
        [&steps, patience]
        {
            if (steps.waiting)
                steps.waiting (patience);
        },
        "The factory bank below " + MessageNames::quotedPath (presetsRoot));

    const auto found = look();
    const bool noted = found.noted;
    const auto& foldersToWrite = found.foldersToWrite;
    const auto record = getUnfinishedFoldersRecord (presetsRoot);
    if (found.recordUnreadable)
        juce::Logger::writeToLog (
            MessageNames::quotedPath (record) +
            " cannot be read or names no folder of the factory bank: every folder of the bank is completed.");
    // A folder in the record's place would refuse the record written over it and stay, counting
    // every bank folder as unfinished at every start: it is set aside, never deleted with what it holds.
    if (record.isDirectory())
    {
        if (const auto aside = keepFileAside (record); aside != juce::File())
            juce::Logger::writeToLog (MessageNames::quotedPath (record) + " is a folder; it was kept as " +
                                      MessageNames::quotedPath (aside) + ".");
        else
            juce::Logger::writeToLog (MessageNames::quotedPath (record) +
                                      " is a folder and could not be moved aside: every start completes every "
                                      "folder of the factory bank until it is removed.");
    }
    if (found.isWhole())
        return extraction;

    const auto writeNote = [&fingerprint, &steps] (const juce::File& file, int& error)
    {
        return writeFileAtomically (
            file,
            [&fingerprint] (juce::OutputStream& output)
            { return output.writeText (fingerprint, false, false, nullptr); },
            &error, steps.fileWrites);
    };
    // Taken away for good before anything follows: a power cut must not bring back a note of a bank
    // whose folders are then written only in part.
    const auto removeNotes = [&]
    {
        for (const auto& note : {extractedBankNote, besideBank})
            if (note.existsAsFile() && note.deleteFile())
                syncFolderToDisk (note.getParentDirectory(), steps.fileWrites);
    };

    // Before the first file of a folder the note keeps out, the record names every folder this start
    // writes, so a start ended at any moment from here is followed by one that completes them. Where
    // the record cannot be written the note goes instead (the next start then writes every file that
    // is missing), and is written again once the bank is whole.
    bool noteToWrite = !noted;
    if (noted)
    {
        if (!writeFileAtomically (
                record,
                [&foldersToWrite] (juce::OutputStream& output)
                { return output.writeText (foldersToWrite.joinIntoString ("\n"), false, false, nullptr); },
                nullptr, steps.fileWrites))
        {
            removeNotes();
            noteToWrite = true;
        }
        changed();
    }

    // A start stopped while it writes (a host's process suspended) is gone past by the next, which then
    // writes the bank itself; resumed after that one completed it, this start finds the bank whole
    // (noted, no record): what it lacks by then the musician deleted since, and is no longer this
    // start's to write. Asked before each file and after each write that failed.
    bool completedByAnother = false;
    const auto completedMeanwhile = [&]
    {
        completedByAnother = completedByAnother || look().isWhole();
        return completedByAnother;
    };

    juce::StringArray failures;
    for (const auto& file : bank)
    {
        const auto name = juce::String (juce::CharPointer_UTF8 (file.relativePath));
        if (noted && !foldersToWrite.contains (bankFolderOf (name)))
            continue;
        const auto target = targetOf (presetsRoot, name);
        if (target.result.failed())
        {
            failures.add (name + ": " + target.result.getErrorMessage());
            continue;
        }

        if (target.file.exists())
        {
            extraction.bankFiles.add (target.file);
            continue;
        }
        if (completedMeanwhile())
            continue;

        int error = 0;
        const bool written = writeFileAtomically (
            target.file, [&file] (juce::OutputStream& output) { return output.write (file.data, file.size); }, &error,
            steps.fileWrites);
        if (written)
        {
            extraction.writtenFiles.add (target.file);
            extraction.bankFiles.add (target.file);
            changed();
        }
        // Put in place meanwhile by another start (its temporary file's folder may have been removed
        // and made again while this one was stopped): no failure of this start's.
        else if (target.file.existsAsFile())
            extraction.bankFiles.add (target.file);
        else if (!completedMeanwhile())
            failures.add (MessageNames::quotedPath (target.file) +
                          " could not be written: " + describeWriteError (error) + ".");
    }

    // The start that completed the bank wrote its note, took the record away and said what it could
    // not write: this one changes and says nothing more, and lists what is in place.
    if (completedByAnother)
    {
        for (const auto& file : bank)
            if (const auto target = targetOf (presetsRoot, juce::CharPointer_UTF8 (file.relativePath));
                target.result.wasOk() && target.file.existsAsFile())
                extraction.bankFiles.addIfNotAlreadyThere (target.file);
        return extraction;
    }

    const int unwrittenBankFiles = failures.size();
    if (!failures.isEmpty())
        extraction.startNotes.add (
            "When the program started, " +
            MessageNames::agreeing (failures.size(), "this factory patch", "these factory patches") +
            " could not be written, and the next start tries again:\n" + failures.joinIntoString ("\n"));

    // A bank folder put back only in part: with the note in place the next start would take the folder
    // for the musician's and write nothing into it, so the note goes, and that start tries again.
    if (noted && !failures.isEmpty())
        removeNotes();
    // Without the note, the next start would put back every bank file that is missing, those the
    // musician deleted among them: where the data folder takes no writes it goes beside the bank.
    if (int error = 0; noteToWrite && failures.isEmpty() && !writeNote (extractedBankNote, error))
    {
        const auto unwritten = "When the program started, it put the factory patches in place, but could not write "
                               "the note that it did, " +
                               MessageNames::quotedPath (extractedBankNote) + ": " + describeWriteError (error);
        if (int besideError = 0; writeNote (besideBank, besideError))
            extraction.startNotes.add (unwritten + ". The note was written beside the patches instead, as " +
                                       MessageNames::quotedPath (besideBank) +
                                       ", so a factory patch you delete stays deleted.");
        else
        {
            extraction.startNotes.add (unwritten + ", nor beside the patches, as " +
                                       MessageNames::quotedPath (besideBank) + ": " + describeWriteError (besideError) +
                                       ". Until one of them can be written, every start puts back the factory "
                                       "patches that are missing, also those you delete.");
            failures.add (MessageNames::quotedPath (extractedBankNote) +
                          " could not be written: " + describeWriteError (error) + ".");
        }
    }
    if (noteToWrite && failures.isEmpty())
        changed();

    // Every file of the folders recorded is in place: the record goes.
    if (failures.isEmpty() && record.existsAsFile() && record.deleteFile())
        changed();
    // A record that could not be read made this start put back files the note kept out: the musician
    // hears of it. Without the note every missing file is written anyway, and the record changes nothing.
    if (noted && found.recordUnreadable)
        extraction.startNotes.add (describeUnreadableRecord (record, extraction.writtenFiles, unwrittenBankFiles,
                                                             unfinishedFoldersIn (record, bankFolders).unreadable));

    if (!failures.isEmpty())
        extraction.result = juce::Result::fail (failures.joinIntoString ("\n"));

    return extraction;
}

namespace
{
// The bank's file of the patch of that name, or nullptr.
const FactoryPatchFile* findPatchFile (const std::vector<FactoryPatchFile>& bank, const juce::String& name)
{
    for (const auto& file : bank)
    {
        const juce::String path (juce::CharPointer_UTF8 (file.relativePath));
        if (path.startsWith ("Presets/") && path.fromLastOccurrenceOf ("/", false, false) == name + ".xml")
            return &file;
    }
    return nullptr;
}
} // namespace

juce::ValueTree findPatch (const std::vector<FactoryPatchFile>& bank, const juce::String& name)
{
    if (const auto* file = findPatchFile (bank, name))
        if (auto xml = parseXmlWithinDepth (juce::String::fromUTF8 (file->data, static_cast<int> (file->size))))
            return juce::ValueTree::fromXml (*xml);
    return {};
}

bool selectFactoryPatch (QVJuce_UniversalPatchManager& manager, const juce::String& name)
{
    // The factory patch is the file in the bank's own place for it. A program without the bank in it
    // knows no place, and plays what the library lists under the name.
    const auto& bank = getCompiledInBank();
    const auto* bankFile = findPatchFile (bank, name);
    const auto root = getPresetsRootDirectory();
    const auto place = bankFile == nullptr || root.isEmpty()
                           ? PatchFileTarget{{}, juce::Result::fail ("no place")}
                           : targetOf (juce::File (root), juce::CharPointer_UTF8 (bankFile->relativePath));
    if (place.result.failed())
        return manager.selectPatchByName (name);

    // A patch of the musician's saved under the name (the message of a quick save of the copy
    // advises that) is never the factory patch: its record is left alone, and the factory file, where
    // it is there, loads without it.
    const auto path = place.file.getFullPathName();
    if (place.file.existsAsFile())
        return manager.getLibrary().findRecord (name)[PatchIds::path].toString() == path
                   ? manager.selectPatchByName (name)
                   : manager.loadPatchFile (path);

    // The library lists a file until it is scanned again: one deleted by hand while the program runs
    // would be refused as gone, so the copy built in plays at once, as it does after a restart. It
    // stands in for the file that is gone: a quick save then says that file is not there.
    return manager.loadPatchInPlaceOfFile (findPatch (bank, name), place.file.exists() ? juce::String() : path);
}

std::unique_ptr<QVJuce_UniversalPatchManager>
startPatchManager (const std::vector<FactoryPatchFile>& bank,
                   const std::function<std::unique_ptr<QVJuce_UniversalPatchManager>()>& makeManager,
                   const FactoryExtractionSteps& steps)
{
    const auto extraction = extract (bank, juce::File (getPresetsRootDirectory()), getExtractedBankNote(), steps);
    // A folder that cannot be made shows later, when a save into it says so.
    createUserFolders();
    auto manager = makeManager();

    // The reverb presets are no patches: only what landed in the factory folder joins the library.
    // Files an earlier start put in place count too: its library file may not have taken them (a
    // read-only data folder), and with the bank not noted as extracted no later start would list them.
    const juce::File factoryFolder (getFactoryPresetsDirectory());
    juce::Array<juce::File> patches;
    for (const auto& file : extraction.bankFiles)
        if (file.isAChildOf (factoryFolder))
            patches.add (file);
    manager->getLibrary().addPatchFiles (patches);
    for (const auto& note : extraction.startNotes)
        manager->addStartNote (note);
    return manager;
}
} // namespace FactoryPatches
