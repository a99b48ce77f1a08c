// The temporary files this process has on the disk, recorded in a small file of the data folder for
// as long as each exists: an export's spool stands beside the collection file the musician chose, a
// patch being imported beside its file in the user folder, where no start-up could look for them.
// A process killed, crashed or cut off by a power loss leaves its record; the next start removes
// the files it lists once that process has ended. Any thread but the audio thread (the writers of
// temporary files record them; the processor's construction clears up).
#pragma once

#include <juce_core/juce_core.h>

namespace TemporaryFileJournal
{
// Each process's record is ".temporary-files.<boot id>.<namespaces>.<process id>.<start time>" in
// the data folder, <namespaces> being the numbers of its process namespace and its time namespace
// ("4026531836-4026531834"): a sandbox counts its processes apart, so an id means something only
// in its own namespace. The process is known gone when the system has started again since, or,
// for a record of the reader's namespaces, when no process has the id or the one that has it
// started at another time. A record of other namespaces stays until the system starts again. The
// record is replaced through "<record>.new".
inline constexpr const char* recordNamePrefix = ".temporary-files.";
// The earlier versions named theirs ".temporaries.<boot id>.<process id>.<start time>", and take
// any record of that prefix they cannot read as one of an ended process: ours stand under another
// prefix, so an earlier version starting beside this one leaves them alone. Theirs are read here
// only to be removed once the system has started again.
inline constexpr const char* earlierRecordNamePrefix = ".temporaries.";

// The most temporary files a process records at once: a few writes run side by side (a scan, a
// host's save, an export), each through a file or two. Beyond them a file goes unrecorded.
constexpr int mostRecordedFiles = 64;

// Holds one temporary file in this process's record: made before the file is created, destroyed
// once it is renamed or removed. Where the record cannot be written (no data folder, a full disk)
// the write goes on unrecorded.
class Entry
{
public:
    explicit Entry (const juce::File& temporaryFile);
    ~Entry();

    bool isRecorded() const noexcept { return recorded; }

private:
    juce::String path;
    bool recorded = false;

    JUCE_DECLARE_NON_COPYABLE (Entry)
};

// At start: for each record in the data folder whose process has certainly ended, removes the files
// it lists that are still there and named as temporary files are, then the record. Returns how many
// files went. A record of a process still running (another instance writing), or of one that cannot
// be looked up, stays as it is, and so does its replacement.
int removeTemporaryFilesOfEndedProcesses();
} // namespace TemporaryFileJournal
