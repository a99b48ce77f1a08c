#include "patches/TemporaryFileJournal.h"

#include "patches/FolderScheme.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <unistd.h>
#include <vector>

namespace TemporaryFileJournal
{
namespace
{
constexpr const char* replacementSuffix = ".new";
// A process's stat line is a few hundred bytes; its status a few kilobytes, more with thousands of
// groups; the boot id 37.
constexpr juce::int64 largestStatBytes = 4096;
constexpr juce::int64 largestStatusBytes = 1 << 20;
constexpr juce::int64 largestBootIdBytes = 64;
constexpr int longestPathBytes = 4096;
constexpr juce::int64 largestRecordBytes = mostRecordedFiles * (longestPathBytes + 1);
// Records of ended processes cleared at one start; more wait for the next one.
constexpr int mostRecordsAtOneStart = 256;

juce::String currentBootId()
{
    static const juce::String bootId = []
    {
        const auto read =
            readRegularFile (juce::File ("/proc/sys/kernel/random/boot_id"), largestBootIdBytes).asText().trim();
        return read.containsChar ('.') ? juce::String() : read;
    }();
    return bootId;
}

// The number of one of this process's namespaces ("pid:[4026531836]" gives 4026531836); empty where
// the system has no such namespace.
juce::String numberOfNamespace (const char* kind)
{
    char link[64] = {};
    const auto length = ::readlink ((juce::String ("/proc/self/ns/") + kind).toRawUTF8(), link, sizeof (link) - 1);
    if (length <= 0)
        return {};
    const auto number =
        juce::String (link).fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
    return number.isNotEmpty() && number.containsOnly ("0123456789") ? number : juce::String();
}

// Where this process's id and start time mean what they say: its process namespace (a sandbox's
// process 2 is not ours), and its time namespace where the system has them (the start times /proc
// shows are moved by the reader's). Empty where the system does not say.
juce::String namespacesOfThisProcess()
{
    static const juce::String namespaces = []
    {
        const auto processes = numberOfNamespace ("pid");
        const auto times = numberOfNamespace ("time");
        return processes.isEmpty() || times.isEmpty() ? processes : processes + "-" + times;
    }();
    return namespaces;
}

// Whether /proc shows the processes of this process's namespace: it is not so in a sandbox that
// left its parent's /proc in place, where a process id of ours names another process there. The
// status line lists the process's id in each namespace from the one /proc was mounted for inwards.
bool isProcOfThisNamespace()
{
    const auto status = readRegularFile (juce::File ("/proc/self/status"), largestStatusBytes).asText();
    const auto ids = juce::StringArray::fromTokens (
        status.fromFirstOccurrenceOf ("\nNSpid:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim(),
        " \t", "");
    return ids.size() == 1 && ids[0].getIntValue() == static_cast<int> (::getpid());
}

// When the process started, in clock ticks since the system did (field 22 of its stat line), as
// /proc shows it ("self", or a process id); -1 when its line cannot be read.
juce::int64 startTimeOfProcess (const juce::String& process)
{
    const auto stat = readRegularFile (juce::File ("/proc/" + process + "/stat"), largestStatBytes).asText();
    // Field 2, the command's name, stands in parentheses and may hold spaces and parentheses itself;
    // field 3 is the first after the last parenthesis.
    const auto closing = stat.lastIndexOfChar (')');
    if (closing < 0)
        return -1;
    const auto fields = juce::StringArray::fromTokens (stat.substring (closing + 1).trim(), " ", "");
    constexpr int startTimeField = 22 - 3;
    return fields.size() > startTimeField ? fields[startTimeField].getLargeIntValue() : -1;
}

// The name of this process's record; empty where the system does not say who the process is.
juce::String recordNameOfThisProcess()
{
    static const juce::String name = []
    {
        const auto started = startTimeOfProcess ("self");
        const auto bootId = currentBootId();
        const auto namespaces = namespacesOfThisProcess();
        if (started < 0 || bootId.isEmpty() || namespaces.isEmpty())
            return juce::String();
        return juce::String (recordNamePrefix) + bootId + "." + namespaces + "." + juce::String (::getpid()) + "." +
               juce::String (started);
    }();
    return name;
}

// Whether a field of a record's name is a number of at most that many digits.
bool isNumber (const juce::String& field, int mostDigits)
{
    return field.isNotEmpty() && field.length() <= mostDigits && field.containsOnly ("0123456789");
}

// Whether the process that named the record has certainly ended: the system has started again
// since, or the process was of this process's namespaces and no process has its id, or the one that
// has it started at another time. Anything else stays: a process of another namespace (a sandbox's)
// cannot be looked up, nor one named as the earlier three-field records were.
bool isRecordOfEndedProcess (const juce::String& recordName)
{
    const bool earlierForm = recordName.startsWith (earlierRecordNamePrefix);
    const auto fields = juce::StringArray::fromTokens (
        recordName.fromFirstOccurrenceOf (earlierForm ? earlierRecordNamePrefix : recordNamePrefix, false, false), ".",
        "");
    if (currentBootId().isEmpty() || fields.isEmpty())
        return false;
    if (fields[0] != currentBootId())
        return true;
    if (earlierForm)
        return false;
    // A process id has at most seven digits, a start time in clock ticks fewer than twenty.
    if (fields.size() != 4 || fields[1] != namespacesOfThisProcess() || !isNumber (fields[2], 7) ||
        !isNumber (fields[3], 19))
        return false;
    const int processId = fields[2].getIntValue();
    if (processId <= 0)
        return false;
    if (::kill (processId, 0) != 0 && errno == ESRCH)
        return true;
    if (!isProcOfThisNamespace())
        return false;
    const auto started = startTimeOfProcess (juce::String (processId));
    return started >= 0 && started != fields[3].getLargeIntValue();
}

// Writes the whole file under a name of its own, then renames it over the target. Not synced to the
// disk: the record guards against a process that ends without clearing up, and after a power cut
// the file system's journal brings back its rename in order with the creation of the temporary
// file that follows it.
bool replaceFile (const juce::File& target, const juce::MemoryBlock& bytes)
{
    const auto replacement = target.getSiblingFile (target.getFileName() + replacementSuffix);
    const auto replacementPath = replacement.getFullPathName().toRawUTF8();
    // The replacement's name is fixed, so whatever stands there (one a killed write left, or a link
    // to a file elsewhere) goes first: the record is written into a file of its own, never through a
    // link.
    ::unlink (replacementPath);
    const int descriptor = ::open (replacementPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t written = 0;
    while (written < bytes.getSize())
    {
        const auto count = ::write (descriptor, data + written, bytes.getSize() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += static_cast<size_t> (count);
    }
    const bool closed = ::close (descriptor) == 0;
    if (written != bytes.getSize() || !closed ||
        std::rename (replacementPath, target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (replacementPath);
        return false;
    }
    return true;
}

// This process's record: the paths of its temporary files, NUL after each. It lives in the data
// folder of the moment its first file is recorded, and goes when its last file does.
class Record
{
public:
    static Record& get()
    {
        // Never destroyed: a worker may still write while the program's statics go.
        static auto* record = new Record();
        return *record;
    }

    bool add (const juce::String& path)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (paths.size() >= static_cast<size_t> (mostRecordedFiles) || path.getNumBytesAsUTF8() >= longestPathBytes)
            return false;
        if (paths.empty())
        {
            file = recordFileInDataFolder();
            if (file == juce::File())
                return false;
        }
        paths.push_back (path);
        if (write())
            return true;
        paths.pop_back();
        if (paths.empty())
            file.deleteFile();
        return false;
    }

    void remove (const juce::String& path)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (auto it = paths.begin(); it != paths.end(); ++it)
            if (*it == path)
            {
                paths.erase (it);
                break;
            }
        if (paths.empty())
            file.deleteFile();
        else
            write();
    }

private:
    static juce::File recordFileInDataFolder()
    {
        const auto name = recordNameOfThisProcess();
        const auto folderPath = getDataDirectory();
        if (name.isEmpty() || !folderPath.startsWithChar ('/'))
            return {};
        const juce::File folder (folderPath);
        if (!folder.createDirectory().wasOk() && !folder.isDirectory())
            return {};
        return folder.getChildFile (name);
    }

    bool write() const
    {
        juce::MemoryOutputStream bytes;
        for (const auto& path : paths)
        {
            bytes.writeText (path, false, false, nullptr);
            bytes.writeByte (0);
        }
        return replaceFile (file, bytes.getMemoryBlock());
    }

    std::mutex mutex;
    std::vector<juce::String> paths;
    juce::File file;
};

// Removes the files a record lists that are still there and named as temporary files are.
int removeListedFiles (const juce::File& record)
{
    const auto content = readRegularFile (record, largestRecordBytes);
    if (!content.wasRead())
        return 0;
    int removed = 0;
    const auto* data = static_cast<const char*> (content.bytes.getData());
    const auto size = content.bytes.getSize();
    for (size_t start = 0; start < size;)
    {
        size_t end = start;
        while (end < size && data[end] != 0)
            ++end;
        const auto path = juce::String::fromUTF8 (data + start, static_cast<int> (end - start));
        if (path.startsWithChar ('/'))
        {
            const juce::File file (path);
            if (isTemporaryFileName (file.getFileName()) && file.existsAsFile() && file.deleteFile())
                ++removed;
        }
        start = end + 1;
    }
    return removed;
}
} // namespace

Entry::Entry (const juce::File& temporaryFile) : path (temporaryFile.getFullPathName())
{
    recorded = temporaryFile != juce::File() && Record::get().add (path);
}

Entry::~Entry()
{
    if (recorded)
        Record::get().remove (path);
}

int removeTemporaryFilesOfEndedProcesses()
{
    const auto folderPath = getDataDirectory();
    if (!folderPath.startsWithChar ('/') || !juce::File (folderPath).isDirectory())
        return 0;

    juce::Array<juce::File> records;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (folderPath), false,
                                                            juce::String (recordNamePrefix) + "*;" +
                                                                juce::String (earlierRecordNamePrefix) + "*",
                                                            juce::File::findFiles))
    {
        records.add (entry.getFile());
        if (records.size() >= mostRecordsAtOneStart)
            break;
    }

    int removed = 0;
    for (const auto& record : records)
    {
        // A replacement cut short lists nothing the record itself does not: a file is made only
        // once its record has been renamed into place.
        const auto name = record.getFileName();
        const bool isReplacement = name.endsWith (replacementSuffix);
        if (!isRecordOfEndedProcess (isReplacement ? name.upToLastOccurrenceOf (replacementSuffix, false, false)
                                                   : name))
            continue;
        if (!isReplacement)
            removed += removeListedFiles (record);
        record.deleteFile();
    }
    return removed;
}
} // namespace TemporaryFileJournal
