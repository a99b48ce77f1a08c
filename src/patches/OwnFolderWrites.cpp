#include "patches/OwnFolderWrites.h"

#include "patches/FolderStamps.h"
#include "patches/OrderedNames.h"

#include <mutex>

namespace
{
struct FolderNote
{
    juce::int64 before = FolderStamps::missingFolder; // before the first write noted
    juce::int64 after = FolderStamps::missingFolder;  // after the last one that ended
    int writesUnderWay = 0;
    bool changedByOthers = false;
};

struct Notes
{
    std::mutex lock;
    NameMap<FolderNote> byFolder;
};

Notes& notes()
{
    static Notes shared;
    return shared;
}

// Taken outside the notes' lock: each costs two system calls.
juce::Array<juce::int64> timesOf (const juce::Array<juce::File>& folders)
{
    juce::Array<juce::int64> times;
    for (const auto& folder : folders)
        times.add (FolderStamps::timeOf (folder));
    return times;
}
} // namespace

namespace OwnFolderWrites
{
Scope::Scope (const juce::File& folderWrittenInto)
{
    // The folder, and each missing one above it that the write would make, up to the first that is
    // there: making a folder changes its parent's time.
    for (auto folder = folderWrittenInto; folder != juce::File(); folder = folder.getParentDirectory())
    {
        folders.add (folder);
        if (folder.isDirectory() || folder.getParentDirectory() == folder)
            break;
    }

    const auto times = timesOf (folders);
    auto& shared = notes();
    const std::lock_guard<std::mutex> guard (shared.lock);
    for (int i = 0; i < folders.size(); ++i)
    {
        const auto path = folders.getReference (i).getFullPathName();
        if (shared.byFolder.count (path) == 0 && static_cast<int> (shared.byFolder.size()) >= mostFoldersNoted)
            shared.byFolder.clear();

        const auto [place, added] = shared.byFolder.try_emplace (path);
        auto& note = place->second;
        const auto time = times[i];
        if (added)
            note.before = note.after = time;
        // Between two writes of ours the folder keeps the time the last one left, unless something
        // else changed it.
        else if (note.writesUnderWay == 0 && time != note.after)
            note.changedByOthers = true;
        ++note.writesUnderWay;
    }
}

Scope::~Scope()
{
    const auto times = timesOf (folders);
    auto& shared = notes();
    const std::lock_guard<std::mutex> guard (shared.lock);
    for (int i = 0; i < folders.size(); ++i)
    {
        // Gone when the notes started again meanwhile.
        const auto found = shared.byFolder.find (folders.getReference (i).getFullPathName());
        if (found == shared.byFolder.end())
            continue;
        found->second.after = times[i];
        found->second.writesUnderWay = juce::jmax (0, found->second.writesUnderWay - 1);
    }
}

bool onlyOwnChangesSince (const juce::File& folder, juce::int64 recorded, juce::int64 now)
{
    auto& shared = notes();
    const std::lock_guard<std::mutex> guard (shared.lock);
    const auto found = shared.byFolder.find (folder.getFullPathName());
    if (found == shared.byFolder.end())
        return false;

    const auto note = found->second;
    // A write still under way cannot be answered for yet; its note stays for the next question.
    if (note.writesUnderWay > 0)
        return false;
    shared.byFolder.erase (found);

    // The times a folder takes only grow while the clock does; the recorded one lies between the
    // folder's time before the first write and after the last exactly when it was recorded at one of
    // the states our writes left. A clock set back answers false: a rescan, never a missed change.
    return !note.changedByOthers && now == note.after && note.before <= recorded && recorded <= note.after;
}
} // namespace OwnFolderWrites
