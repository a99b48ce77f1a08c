// Where the instrument keeps its files, and how it reads and writes compressed value-tree files.
// Stateless free functions: every call reads the environment again, so any thread may call them
// (the message thread, a host's state thread and the patch browser's scan thread all do).
//
// Folder layout on Linux (XDG base directories):
//   shipped content  $XDG_DATA_HOME/Tavrin/Vorda/Presets/...    (default ~/.local/share)
//   user data        $XDG_CONFIG_HOME/Tavrin/Vorda/Data/...     (default ~/.config)
// The shipped-content base stands where a Windows build would use the program files folder, the
// user-data base where it would use the roaming application data folder. A relative XDG value is
// ignored (the base-directory rules say so) and the default under $HOME is used. Without a usable
// $HOME (unset, relative, or the file-system root) every function answers an empty path or an
// empty juce::File, so nothing is ever created at the root of the file system.
//
// Nothing here creates folders except the writers, which create the target's folder on demand, and
// createUserFolders, which an instance's start calls.
#pragma once

#include "patches/TemporaryFileJournal.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

// Shipped content: presets root ".../Presets", its factory and user folders, and the preset
// sub-folders. Each answers a full path, or an empty string when there is no home folder.
// The presets root's place below the XDG data folder: the same in every home.
inline constexpr const char* presetsRootBelowDataHome = "/Tavrin/Vorda/Presets";
juce::String getPresetsRootDirectory();
juce::String getFactoryPresetsDirectory();
juce::String getUserPresetsDirectory();
juce::String getReverbPresetsDirectory();
juce::String getSequencerPresetsDirectory();
juce::String getModulePresetsDirectory();

// Makes the folders the user saves into when they are missing: the user preset folder (save-as and
// collection imports write there) and the module and sequencer preset folders (where their
// dialogues open). An instance's start calls it beside the factory bank's extraction, so a fresh
// home can save at once. False when a folder could not be made.
bool createUserFolders();

// $XDG_DATA_HOME, or ~/.local/share: the base of the shipped content and of the desktop's trash.
// Empty when there is no home folder.
juce::String getXdgDataHomeDirectory();

// User data: the data folder and the files in it.
juce::String getDataDirectory();
juce::String getMidiMappingFile();
juce::String getGlobalDataFile();
juce::String getQuickSlotsFile();
juce::File getMetadataLibraryFile();
juce::File getScanMarkerFile();

// [factory preset folder, user preset folder]; empty Files when there is no home folder.
juce::Array<juce::File> getDefaultPresetDirectories();

// A row of the folder list as the browser's directory menu names it: "Factory Directory" (row 0),
// "User Directory" (row 1), "Extra Directory 1" (row 2) and on.
juce::String folderListRowName (int row);

// The folders the patch library scans, as kept in the global data file ("props" / "UPB_Props" /
// "GlobalDirectoryList", properties "Dir0", "Dir1", ...). Falls back to the default preset folders
// when the file or the list is missing; a "DirN" missing among the list's properties gives an
// empty File at that position. At most mostListedFolders are read: the list's folders are each
// scanned, and every file's place is tested against each of them. A list written under another
// presets root (a backup restored into another home) names this home's folders
// (PresetsRootMove.h): the factory and user rows, and an extra folder below the presets root.
constexpr int mostListedFolders = 64;
juce::Array<juce::File> loadPresetDirectoryList();
// The same from the global data file's "props" tree already read (an invalid tree: the defaults).
juce::Array<juce::File> loadPresetDirectoryList (const juce::ValueTree& props);

// The name of the patch selected when an instance starts.
juce::String getDefaultPatchName();

// The largest data files read whole: the settings, slot, mapping, patch and preset files are a few
// kilobytes (a patch about 40). Anything larger is not one of ours, and reading it would only fill
// memory. The library and collection files, a record or a patch for each of thousands, are read a
// child at a time with bounds of their own (LibraryBounds.h, CompressedTreeStream.h).
constexpr juce::int64 largestDataFileBytes = 4 * 1024 * 1024;

// What reading a file gave: its bytes, or why there are none.
struct FileBytes
{
    enum class Outcome
    {
        read,
        missing,        // nothing there, or a folder
        notRegularFile, // a pipe, a socket, a device: reading it could wait for ever
        tooLarge,
        unreadable // there, but it could not be opened or read
    };

    Outcome outcome = Outcome::missing;
    juce::MemoryBlock bytes;

    bool wasRead() const noexcept { return outcome == Outcome::read; }
    // The bytes as text, as the framework reads a file's text (a byte-order mark picks UTF-16,
    // else UTF-8); empty when nothing was read.
    juce::String asText() const
    {
        return juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize()));
    }
    // A file in the way that is not one of ours: the readers set such a file aside.
    bool isForeign() const noexcept { return outcome != Outcome::read && outcome != Outcome::missing; }
};

// Reads a regular file whole, at most maxBytes. It is opened without waiting and checked before
// anything is read, so a pipe or a device in the file's place is refused at once, never waited on.
FileBytes readRegularFile (const juce::File& file, juce::int64 maxBytes);

// The XML of a regular file of at most maxBytes, or nullptr.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes = largestDataFileBytes);

// Reads a file holding one zlib stream of a value tree's binary form, at most maxBytes before and
// after inflating. An invalid tree when the file is missing, is a folder or no regular file, is
// too large, or does not decode to exactly one whole tree (a truncated or corrupt file gives no
// tree, never part of one).
juce::ValueTree loadCompressedTree (const juce::File& file, juce::int64 maxBytes = largestDataFileBytes);

// A new file written through its descriptor, keeping the system's error (errno) of the first call
// that failed. The framework's file stream takes a write the disk took only part of (a full disk,
// the process's file size limit) for no error at all and says nothing of why a file would not
// open; here the rest of a short write is written again, so the call that refuses it tells why.
// One thread at a time.
class FileWriteStream final : public juce::OutputStream
{
public:
    // Creates the file (or empties it).
    explicit FileWriteStream (const juce::File& file);
    ~FileWriteStream() override;

    bool write (const void* data, size_t size) override;
    void flush() override { writeBuffered(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    // Writes what is buffered, forces the file onto the disk when asked and closes it; false (the
    // error kept) when any step since the file was opened failed.
    bool finish (bool syncToDisk);
    // Whether finish forced the file onto the disk.
    bool wasSynced() const noexcept { return synced; }
    // The system's error of the first step that failed; 0 while none has.
    int getError() const noexcept { return error; }

private:
    static constexpr size_t bufferSize = 65536;

    void writeBuffered();
    void writeAll (const char* data, size_t size);
    void close();

    int descriptor;
    int error = 0;
    bool synced = false;
    juce::int64 position = 0;
    std::vector<char> buffer;

    JUCE_DECLARE_NON_COPYABLE (FileWriteStream)
};

// Writes the tree as one zlib stream (level 6, window bits 15) of its binary form. The bytes go to
// a hidden temporary file beside the target that is renamed over it once complete, so a crash or a
// failed write leaves the old file as it was. Creates the target's folder when missing. Returns
// false when nothing could be written (empty path, folder not creatable, disk error), with the
// system's error in errorNumber when one is given (describeWriteError says it in words).
bool saveCompressedTree (const juce::ValueTree& tree, const juce::File& file, int* errorNumber = nullptr);

// What an atomic write has done, told after each of its steps: a folder the target's path lacked was
// made (the file told is that folder; the outermost first), the content is whole in the temporary
// file beside the target, forced onto the disk, renamed over the target (the file told is the
// target for these three), and the folder's entries forced onto the disk (the file told is the
// folder). A test sees through it what a power cut could leave where. Writing thread.
enum class FileWriteStep
{
    folderMade,
    temporaryWritten,
    temporarySynced,
    renamedOverTarget,
    folderSynced
};
using FileWriteSteps = std::function<void (FileWriteStep, const juce::File&)>;

// The replace-by-rename step on its own, for every writer of a data or preset file: `writer`
// fills the stream and answers whether all went well; only then are the bytes flushed to the disk
// and the target replaced, so not even a power cut leaves a target with missing content. The
// temporary file's name is cut to fit the longest file names and paths the system takes, and the
// file is listed in the process's record of its temporary files (TemporaryFileJournal.h) while it
// stands, so one a killed process leaves goes at the next start, wherever it is. On failure
// errorNumber, when given, holds the system's error of the step that failed (errno: making the
// folder, the temporary file, a write, the sync or the rename), or 0 when the writer gave up.
// `steps`, when given, hears each step done.
bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer,
                          int* errorNumber = nullptr, const FileWriteSteps& steps = {});

// Forces the folder's entries (a file renamed or deleted in it) onto the disk; false when the
// system refused. `steps`, when given, hears it done.
bool syncFolderToDisk (const juce::File& folder, const FileWriteSteps& steps = {});

// The error a write gives when its folder took the new content but the file in place refused to be
// replaced by it (marked unchangeable, or another user's in a folder that keeps each user's files to
// themselves): the folder is not to blame, as the system's own error for it would say.
constexpr int fileRefusedReplacement = -1;

// Why a write failed, in words for a message, from the system's own error of the write: "the disk
// is full" (no space, or the user's quota), "its file system is read-only", "this program may not
// write in its folder" (no permission, an immutable folder), "the file in place may not be replaced
// (...)" (fileRefusedReplacement), and so on; 0 (the writer gave up on its own) gives "the write
// could not be completed".
juce::String describeWriteError (int errorNumber);

// As writeFileAtomically for a file that must be new: the finished temporary file takes the
// target's name only while no file has it (a rename that refuses to replace), so a file another
// program created after the caller chose the name stays as it was.
enum class NewFileWrite
{
    written,
    nameTaken, // a file or folder has the name; nothing was written
    failed
};
// errorNumber as for writeFileAtomically, when the write failed.
NewFileWrite writeNewFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer,
                                     int* errorNumber = nullptr);

// Moves a file that is in the way but cannot be read to its name + ".bad" (numbered when that is
// taken: ".bad2", ...), so what is written in its place never overwrites what the user had. A
// rename within its folder and nothing else: the file is never opened nor copied (a pipe would
// wait), and a name another process took meanwhile is never replaced. Returns where it went, or an
// empty File when it could not be moved (a folder the user may not write to).
juce::File keepFileAside (const juce::File& file);

// keepFileAside, with a line in the log that says so: "<subject>: <path> could not be read; it was
// kept as <name> and the default <defaults> are used." (or that it could not be moved aside either).
// A reason given follows the path: "<path> could not be read (<why>); ...".
juce::File keepFileAsideAndLog (const juce::File& file, const juce::String& subject, const juce::String& defaults,
                                const juce::String& why = {});

// A name, not yet taken, for a hidden temporary file beside the target: "." + the target's name
// without its extension + "_temp" + hexadecimal digits + the extension, cut to fit the longest file
// names and paths the system takes.
juce::File temporaryFileBeside (const juce::File& target);
// Whether a file's name has that shape.
bool isTemporaryFileName (const juce::String& fileName);

// The hidden temporary file beside the target that a write goes through (temporaryFileBeside),
// listed in the process's record of temporary files (TemporaryFileJournal.h) from before it is made
// until after it is gone, so one a killed process leaves goes at the next start, wherever it is.
// Deleted with the object unless it took the target's place.
class RecordedTemporaryFile
{
public:
    explicit RecordedTemporaryFile (const juce::File& target);

    const juce::File& getFile() const noexcept { return temporary.getFile(); }

private:
    // In this order: the entry is made before the file and goes after it.
    const juce::File name;
    const TemporaryFileJournal::Entry entry;
    const juce::TemporaryFile temporary;

    JUCE_DECLARE_NON_COPYABLE (RecordedTemporaryFile)
};

// Removes the hidden temporary files that writes interrupted by a crash or a killed process left in
// the folder (".data_temp1a2b3c4d.tavrin" beside "data.tavrin"), once they are older than
// `olderThan`: a younger one may be another instance's write in progress (the record of temporary
// files clears a killed process's younger ones). Returns how many went.
int removeStaleTemporaryFiles (const juce::File& folder,
                               juce::RelativeTime olderThan = juce::RelativeTime::minutes (10));
