#include "patches/FolderScheme.h"

#include "patches/DataFileTexts.h"
#include "patches/OwnFolderWrites.h"
#include "patches/PresetsRootMove.h"
#include "patches/ValueTreeBinaryCheck.h"
#include "patches/XmlDepthCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* productFolder = "/Tavrin/Vorda";
constexpr const char* defaultPatchFileName = "Dovozara Ze Rir Adavizaru Da Vozaro D2.xml";

// An absolute folder other than the file-system root, normalised the framework's way, or empty.
juce::String usableFolder (const char* text)
{
    if (text == nullptr || text[0] != '/')
        return {};

    const auto path = juce::File (juce::CharPointer_UTF8 (text)).getFullPathName();
    return path == "/" ? juce::String() : path;
}

juce::String environmentFolder (const char* variable)
{
    return usableFolder (std::getenv (variable));
}

// An XDG base directory: the variable when it holds an absolute path, else the default under $HOME.
juce::String baseDirectory (const char* variable, const char* defaultUnderHome)
{
    if (auto fromVariable = environmentFolder (variable); fromVariable.isNotEmpty())
        return fromVariable;

    if (auto home = environmentFolder ("HOME"); home.isNotEmpty())
        return home + defaultUnderHome;

    return {};
}

juce::String underFolder (const juce::String& folder, const char* rest)
{
    return folder.isEmpty() ? juce::String() : folder + rest;
}

juce::String userDataBase()
{
    return underFolder (baseDirectory ("XDG_CONFIG_HOME", "/.config"), productFolder);
}

juce::File fileFromPath (const juce::String& path)
{
    return path.startsWithChar ('/') ? juce::File (path) : juce::File();
}

// Reads until `read` gives no more, into a block that doubles whenever it is full: the framework's
// memory stream grows by a megabyte at a time beyond its first two, copying all it holds at every
// step (two gigabytes of copying for 64 MB). `read` fills at most the count it is given and answers
// how many bytes it gave, 0 at the end, or -1 on an error. Outcome: read, tooLarge or unreadable.
template <typename ReadFunction>
FileBytes::Outcome readIntoDoublingBlock (juce::MemoryBlock& bytes, juce::int64 maxBytes, size_t firstSize,
                                          ReadFunction&& read)
{
    // Never more room than the cap and one byte to tell a larger file by.
    const auto room = [maxBytes] (size_t size)
    { return static_cast<size_t> (juce::jmin<juce::int64> (static_cast<juce::int64> (size), maxBytes + 1)); };
    size_t used = 0;
    bytes.setSize (room (juce::jmax<size_t> (firstSize, 16384)), false);
    for (;;)
    {
        if (used == bytes.getSize())
            bytes.setSize (room (used * 2), false);

        const auto count = read (static_cast<char*> (bytes.getData()) + used, bytes.getSize() - used);
        if (count < 0)
            return FileBytes::Outcome::unreadable;
        if (count == 0)
            break;

        used += static_cast<size_t> (count);
        if (static_cast<juce::int64> (used) > maxBytes)
            return FileBytes::Outcome::tooLarge;
    }

    bytes.setSize (used);
    return FileBytes::Outcome::read;
}
} // namespace

juce::String getXdgDataHomeDirectory()
{
    return baseDirectory ("XDG_DATA_HOME", "/.local/share");
}

juce::String getPresetsRootDirectory()
{
    return underFolder (getXdgDataHomeDirectory(), presetsRootBelowDataHome);
}

juce::String getFactoryPresetsDirectory()
{
    return underFolder (getPresetsRootDirectory(), "/Presets");
}

juce::String getUserPresetsDirectory()
{
    return underFolder (getPresetsRootDirectory(), "/User");
}

juce::String getReverbPresetsDirectory()
{
    return underFolder (getPresetsRootDirectory(), "/ReverbPresets");
}

juce::String getSequencerPresetsDirectory()
{
    return underFolder (getPresetsRootDirectory(), "/SEQPresets");
}

juce::String getModulePresetsDirectory()
{
    return underFolder (getPresetsRootDirectory(), "/KVOPresets");
}

juce::String getDataDirectory()
{
    return underFolder (userDataBase(), "/Data");
}

juce::String getMidiMappingFile()
{
    return underFolder (getDataDirectory(), "/midicc.xml");
}

juce::String getGlobalDataFile()
{
    return underFolder (getDataDirectory(), "/data.tavrin");
}

juce::String getQuickSlotsFile()
{
    return underFolder (getDataDirectory(), "/presets.xml");
}

juce::File getMetadataLibraryFile()
{
    return fileFromPath (underFolder (getDataDirectory(), "/UPB_md_lib.xml"));
}

juce::File getScanMarkerFile()
{
    return fileFromPath (underFolder (getDataDirectory(), "/.scan"));
}

juce::Array<juce::File> getDefaultPresetDirectories()
{
    return {fileFromPath (getFactoryPresetsDirectory()), fileFromPath (getUserPresetsDirectory())};
}

juce::String folderListRowName (int row)
{
    if (row == 0)
        return "Factory Directory";
    if (row == 1)
        return "User Directory";
    return "Extra Directory " + juce::String (row - 1);
}

juce::Array<juce::File> loadPresetDirectoryList()
{
    const auto dataFile = fileFromPath (getGlobalDataFile());
    if (dataFile == juce::File() || !dataFile.existsAsFile())
        return getDefaultPresetDirectories();

    return loadPresetDirectoryList (loadCompressedTree (dataFile));
}

juce::Array<juce::File> loadPresetDirectoryList (const juce::ValueTree& props)
{
    if (!props.isValid())
        return getDefaultPresetDirectories();

    const auto directoryList = props.getChildWithName ("UPB_Props").getChildWithName ("GlobalDirectoryList");
    if (!directoryList.isValid())
        return getDefaultPresetDirectories();

    // Built by position, not by the names present: a missing "DirN" leaves an empty entry, and so
    // does a text longer than a path may be (it names no folder, and written back it would take
    // the room of the other settings). Each lookup searches the list's properties, so their number
    // and the folders read are both bounded (the first by the compressed tree check).
    juce::Array<juce::File> folders;
    for (int i = 0; i < juce::jmin (directoryList.getNumProperties(), mostListedFolders); ++i)
    {
        const auto path = directoryList.getProperty ("Dir" + juce::String (i)).toString();
        const bool isPathLength = static_cast<int> (path.getNumBytesAsUTF8()) <= DataFileTexts::longestPathBytes;
        folders.add (isPathLength ? fileFromPath (path) : juce::File());
    }

    return PresetsRootMove::fromGlobalData (props).applyToFolders (folders);
}

juce::String getDefaultPatchName()
{
    return juce::String (defaultPatchFileName).upToFirstOccurrenceOf (".", false, false);
}

FileBytes readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    FileBytes result;
    if (file == juce::File() || file.isDirectory())
        return result;

    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        result.outcome =
            errno == ENOENT || errno == ENOTDIR ? FileBytes::Outcome::missing : FileBytes::Outcome::unreadable;
        return result;
    }

    struct stat status = {};
    if (::fstat (descriptor, &status) != 0)
        result.outcome = FileBytes::Outcome::unreadable;
    else if (!S_ISREG (status.st_mode))
        result.outcome = FileBytes::Outcome::notRegularFile;
    else if (status.st_size > maxBytes)
        result.outcome = FileBytes::Outcome::tooLarge;
    else
    {
        // Read to the end rather than to the size seen: the file may grow or shrink meanwhile,
        // and it must still not pass the cap. Room for the size seen and one byte more is taken
        // at once, so a file that stays as it was is read without copying.
        result.outcome = readIntoDoublingBlock (result.bytes, maxBytes, static_cast<size_t> (status.st_size) + 1,
                                                [descriptor] (char* destination, size_t room)
                                                {
                                                    for (;;)
                                                    {
                                                        const auto count = ::read (descriptor, destination, room);
                                                        if (count >= 0 || errno != EINTR)
                                                            return static_cast<juce::int64> (count);
                                                    }
                                                });
    }

    ::close (descriptor);
    if (!result.wasRead())
        result.bytes.reset();
    return result;
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    const auto content = readRegularFile (file, maxBytes);
    return content.wasRead() ? parseXmlWithinDepth (content.asText()) : nullptr;
}

juce::ValueTree loadCompressedTree (const juce::File& file, juce::int64 maxBytes)
{
    const auto compressed = readRegularFile (file, maxBytes);
    if (!compressed.wasRead())
        return {};

    // The whole stream is inflated first and checked before the framework reads it: its reader
    // would take a truncated file as a smaller tree. The cap holds after inflating too, so a small
    // file that inflates to gigabytes stops at the cap.
    juce::MemoryInputStream input (compressed.bytes, false);
    juce::GZIPDecompressorInputStream decompressor (&input, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock bytes;
    const auto inflated = readIntoDoublingBlock (
        bytes, maxBytes, compressed.bytes.getSize() * 4,
        [&decompressor] (char* destination, size_t room)
        {
            const auto count = decompressor.read (
                destination, static_cast<int> (juce::jmin<size_t> (room, std::numeric_limits<int>::max())));
            return static_cast<juce::int64> (count);
        });
    if (inflated != FileBytes::Outcome::read)
        return {};

    if (!isOneCompleteValueTree (bytes.getData(), bytes.getSize()))
        return {};

    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

bool saveCompressedTree (const juce::ValueTree& tree, const juce::File& file, int* errorNumber)
{
    return writeFileAtomically (
        file,
        [&tree] (juce::OutputStream& output)
        {
            constexpr int defaultLevel = -1;
            constexpr int zlibWindowBits = 15;
            juce::GZIPCompressorOutputStream compressor (output, defaultLevel, zlibWindowBits);
            tree.writeToStream (compressor);
            compressor.flush();
            return true;
        },
        errorNumber);
}

bool syncFolderToDisk (const juce::File& folder, const FileWriteSteps& steps)
{
    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync (descriptor) == 0;
    ::close (descriptor);
    if (synced && steps)
        steps (FileWriteStep::folderSynced, folder);
    return synced;
}

namespace
{
void setError (int* errorNumber, int value)
{
    if (errorNumber != nullptr)
        *errorNumber = value;
}

// Why the folder could not be made: the system's error for making the first part of it that is
// missing (a read-only or immutable parent, a file where a folder should be).
int errorMakingFolder (const juce::File& folder)
{
    auto missing = folder;
    while (!missing.getParentDirectory().isDirectory() && missing.getParentDirectory() != missing)
        missing = missing.getParentDirectory();
    if (::mkdir (missing.getFullPathName().toRawUTF8(), 0777) == 0 || errno == EEXIST)
        return missing.isDirectory() ? 0 : ENOTDIR;
    return errno;
}

// The folder exists afterwards, also when another process (a second instance saving at the same
// moment) makes it or one of its parents meanwhile: the framework reports the other's mkdir as a
// failure of its own. Each such failure means the other made progress, so a few tries suffice.
bool makeFolderBesideOtherProcesses (const juce::File& folder, int* errorNumber = nullptr,
                                     const FileWriteSteps& steps = {})
{
    juce::Array<juce::File> missing; // the innermost first
    if (steps)
        for (auto part = folder; !part.isDirectory() && part.getParentDirectory() != part;
             part = part.getParentDirectory())
            missing.add (part);

    for (int attempt = 0; attempt < 16; ++attempt)
        if (folder.createDirectory().wasOk() || folder.isDirectory())
        {
            for (int i = missing.size(); --i >= 0;)
                if (missing.getReference (i).isDirectory())
                    steps (FileWriteStep::folderMade, missing.getReference (i));
            return true;
        }
    setError (errorNumber, errorMakingFolder (folder));
    return false;
}
} // namespace

FileWriteStream::FileWriteStream (const juce::File& file)
    : descriptor (::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
{
    if (descriptor < 0)
        error = errno;
}

FileWriteStream::~FileWriteStream()
{
    close();
}

bool FileWriteStream::write (const void* data, size_t size)
{
    if (error != 0)
        return false;
    if (buffer.size() + size > bufferSize)
        writeBuffered();
    if (size >= bufferSize)
        writeAll (static_cast<const char*> (data), size);
    else
        buffer.insert (buffer.end(), static_cast<const char*> (data), static_cast<const char*> (data) + size);
    position += static_cast<juce::int64> (size);
    return error == 0;
}

bool FileWriteStream::finish (bool syncToDisk)
{
    writeBuffered();
    if (syncToDisk && error == 0)
    {
        if (::fsync (descriptor) == 0)
            synced = true;
        else
            error = errno;
    }
    close();
    return error == 0;
}

void FileWriteStream::writeBuffered()
{
    if (!buffer.empty())
        writeAll (buffer.data(), buffer.size());
    buffer.clear();
}

void FileWriteStream::writeAll (const char* data, size_t size)
{
    while (error == 0 && size > 0)
    {
        const auto count = ::write (descriptor, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            error = count < 0 ? errno : EIO;
            break;
        }
        data += count;
        size -= static_cast<size_t> (count);
    }
}

void FileWriteStream::close()
{
    if (descriptor < 0)
        return;
    writeBuffered();
    if (::close (descriptor) != 0 && error == 0)
        error = errno;
    descriptor = -1;
}

namespace
{
// The first characters of the text that take at most maxBytes of UTF-8.
juce::String firstBytesOf (const juce::String& text, int maxBytes)
{
    auto end = text.getCharPointer();
    for (int bytes = 0; !end.isEmpty(); ++end)
    {
        bytes += static_cast<int> (juce::CharPointer_UTF8::getBytesRequiredFor (*end));
        if (bytes > maxBytes)
            break;
    }
    return juce::String (text.getCharPointer(), end);
}

// Writes the temporary file of an atomic write and forces it onto the disk: the content reaches
// the disk before the rename makes it the target, or a crash soon after could leave the new name on
// an empty file, the old content gone. False when the writer failed or the system refused a step;
// the system's error is kept (0 when the writer gave up on its own).
bool writeWholeTemporaryFile (const juce::File& temporary, const std::function<bool (juce::OutputStream&)>& writer,
                              int* errorNumber, const juce::File& target = {}, const FileWriteSteps& steps = {})
{
    FileWriteStream output (temporary);
    const bool written = output.getError() == 0 && writer (output);
    const bool finished = output.finish (true);
    setError (errorNumber, output.getError());
    if (written && finished && steps)
    {
        steps (FileWriteStep::temporaryWritten, target);
        if (output.wasSynced())
            steps (FileWriteStep::temporarySynced, target);
    }
    return written && finished;
}

// Renames the finished temporary file over the target; false with the system's error. The folder
// took the temporary file, so a refusal of permission there is the target's own.
bool renameOver (const juce::File& temporary, const juce::File& target, int* errorNumber,
                 const FileWriteSteps& steps = {})
{
    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
    {
        if (steps)
            steps (FileWriteStep::renamedOverTarget, target);
        return true;
    }
    setError (errorNumber, errno == EPERM ? fileRefusedReplacement : errno);
    return false;
}
} // namespace

// Named as the framework names its hidden temporary files, but cut to the 255 bytes a file name may
// have and to the 4,095 a path may have: the framework's own name for a target of a long name (a
// patch or preset of 240 bytes or more) or deep in its folders is refused by the file system, and no
// save of that file could ever succeed. (A target of a name shorter than 22 bytes ending a path of
// the longest length leaves no room for one; its write fails and says so.)
juce::File temporaryFileBeside (const juce::File& target)
{
    constexpr int longestFileName = 255;
    constexpr int longestPath = 4095;
    const auto folder = target.getParentDirectory();
    const int pathRoom = longestPath - static_cast<int> (folder.getFullPathName().getNumBytesAsUTF8()) - 1;
    // The dot, "_temp", eight digits and room for the number the folder adds when the name is taken.
    const int nameRoom = juce::jmax (0, juce::jmin (longestFileName, pathRoom) - (1 + 5 + 8 + 8));

    const auto extension = firstBytesOf (target.getFileExtension(), nameRoom);
    const auto stem = firstBytesOf (target.getFileNameWithoutExtension(),
                                    nameRoom - static_cast<int> (extension.getNumBytesAsUTF8()));
    // Writes run on several threads at once (a scan's worker, a host's save, the message thread):
    // each draws from a generator of its own, as the framework's shared one is not thread-safe.
    thread_local juce::Random digitsOfThisThread;
    const auto digits = juce::String::toHexString (digitsOfThisThread.nextInt());
    return folder.getNonexistentChildFile ("." + stem + "_temp" + digits, extension, false);
}

RecordedTemporaryFile::RecordedTemporaryFile (const juce::File& target)
    : name (temporaryFileBeside (target)), entry (name), temporary (target, name)
{
}

bool isTemporaryFileName (const juce::String& fileName)
{
    const auto lastDot = fileName.lastIndexOfChar ('.');
    const auto stem = lastDot > 0 ? fileName.substring (0, lastDot) : fileName;
    const auto digits = stem.fromLastOccurrenceOf ("_temp", false, false);
    return stem.startsWithChar ('.') && stem.contains ("_temp") && digits.isNotEmpty() &&
           digits.containsOnly ("0123456789abcdefABCDEF");
}

bool createUserFolders()
{
    bool made = true;
    for (const auto& path : {getUserPresetsDirectory(), getModulePresetsDirectory(), getSequencerPresetsDirectory()})
        if (const auto folder = fileFromPath (path); folder != juce::File())
            made = makeFolderBesideOtherProcesses (folder) && made;
    return made;
}

bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer,
                          int* errorNumber, const FileWriteSteps& steps)
{
    setError (errorNumber, 0);
    if (target == juce::File() || target.isDirectory())
    {
        setError (errorNumber, target == juce::File() ? ENOENT : EISDIR);
        return false;
    }

    OwnFolderWrites::Scope ownWrite (target.getParentDirectory());
    if (!makeFolderBesideOtherProcesses (target.getParentDirectory(), errorNumber, steps))
        return false;

    // Deleted on every early return.
    const RecordedTemporaryFile temporary (target);

    if (!writeWholeTemporaryFile (temporary.getFile(), writer, errorNumber, target, steps))
        return false;

    // The folder's entry of that name changes from whatever stands there now to the temporary file.
    const auto replaced = OwnFolderWrites::entryIdentityOf (target);
    const auto placed = OwnFolderWrites::entryIdentityOf (temporary.getFile());
    if (!renameOver (temporary.getFile(), target, errorNumber, steps))
        return false;
    ownWrite.notePlaced (target, replaced, placed);

    syncFolderToDisk (target.getParentDirectory(), steps);
    return true;
}

juce::String describeWriteError (int errorNumber)
{
    switch (errorNumber)
    {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EROFS:
        return "its file system is read-only";
    case EACCES:
    case EPERM:
        return "this program may not write in its folder";
    case fileRefusedReplacement:
        return "the file in place may not be replaced (it is marked unchangeable, or another user's in a shared "
               "folder)";
    case EFBIG:
        return "the file would be larger than the system lets this program write";
    case ENAMETOOLONG:
        return "its name or path is longer than the file system takes";
    case ENOTDIR:
    case ENOENT:
        return "its folder is not there, or a file stands in its place";
    case EISDIR:
        return "a folder stands in its place";
    case EIO:
        return "the disk reported an error";
    case 0:
        return "the write could not be completed";
    default:
        return "the system refused the write (" + juce::String (std::strerror (errorNumber)).toLowerCase() + ")";
    }
}

namespace
{
// The kernel's rename that fails with EEXIST rather than replace; where the file system has no
// such rename, a hard link does the same (it never replaces either).
int renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName().toRawUTF8();
    const auto target = to.getFullPathName().toRawUTF8();
    if (::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link (source, target) != 0)
        return errno;
    ::unlink (source);
    return 0;
}
} // namespace

NewFileWrite writeNewFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer,
                                     int* errorNumber)
{
    setError (errorNumber, 0);
    if (target == juce::File())
    {
        setError (errorNumber, ENOENT);
        return NewFileWrite::failed;
    }
    if (target.exists())
        return NewFileWrite::nameTaken;
    OwnFolderWrites::Scope ownWrite (target.getParentDirectory());
    if (!makeFolderBesideOtherProcesses (target.getParentDirectory(), errorNumber))
        return NewFileWrite::failed;

    // Deleted on every early return.
    const RecordedTemporaryFile temporary (target);

    if (!writeWholeTemporaryFile (temporary.getFile(), writer, errorNumber))
        return NewFileWrite::failed;

    const auto placed = OwnFolderWrites::entryIdentityOf (temporary.getFile());
    if (const int error = renameWithoutReplacing (temporary.getFile(), target); error != 0)
    {
        if (error == EEXIST)
            return NewFileWrite::nameTaken;
        setError (errorNumber, error);
        return NewFileWrite::failed;
    }
    ownWrite.notePlaced (target, 0, placed);

    syncFolderToDisk (target.getParentDirectory());
    return NewFileWrite::written;
}

juce::File keepFileAside (const juce::File& file)
{
    if (file == juce::File())
        return {};

    // Only ever renamed within its folder. The framework's move copies what it cannot rename, and
    // the copy opens the file: a pipe there holds the program for ever. Each name is taken only
    // while it is free, so a kept file another instance made meanwhile is never replaced; past
    // the thousandth kept file the folder is not worth more tries.
    constexpr int mostKeptFiles = 1000;
    const auto folder = file.getParentDirectory();
    const auto keptName = file.getFileName() + ".bad";
    for (int number = 1; number <= mostKeptFiles; ++number)
    {
        const auto aside = folder.getChildFile (number == 1 ? keptName : keptName + juce::String (number));
        const int error = renameWithoutReplacing (file, aside);
        if (error == 0)
            return aside;
        if (error != EEXIST)
            return {};
    }
    return {};
}

juce::File keepFileAsideAndLog (const juce::File& file, const juce::String& subject, const juce::String& defaults,
                                const juce::String& why)
{
    const auto aside = keepFileAside (file);
    const auto reason = why.isEmpty() ? juce::String() : " (" + why + ")";
    if (aside != juce::File())
        juce::Logger::writeToLog (subject + ": " + file.getFullPathName() + " could not be read" + reason +
                                  "; it was kept as " + aside.getFileName() + " and the default " + defaults +
                                  " are used.");
    else
        juce::Logger::writeToLog (subject + ": " + file.getFullPathName() + " could not be read" + reason +
                                  " nor moved aside; the default " + defaults + " are used.");
    return aside;
}

int removeStaleTemporaryFiles (const juce::File& folder, juce::RelativeTime olderThan)
{
    if (folder == juce::File() || !folder.isDirectory())
        return 0;

    const auto cutoff = juce::Time::getCurrentTime() - olderThan;
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*_temp*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (isTemporaryFileName (file.getFileName()) && entry.getModificationTime() < cutoff && file.deleteFile())
            ++removed;
    }
    return removed;
}
