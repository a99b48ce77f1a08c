// Folder times as another program leaves them: a file copied in by a plain write (not through the
// instrument's own writers), a folder's time set as a backup restores it. The clock a file system
// stamps folders with moves in ticks of some milliseconds, so a change made within the tick of the
// last one would leave the folder's time as it was; these helpers make each change show as a later
// time, as it does for a change a musician makes at any later moment.
#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace vorda::test
{
// The folder's modification time in nanoseconds, or -1 when it is not there.
inline juce::int64 folderTime (const juce::File& folder)
{
    struct stat status = {};
    if (::stat (folder.getFullPathName().toRawUTF8(), &status) != 0)
        return -1;
    return static_cast<juce::int64> (status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

inline bool setFolderTime (const juce::File& folder, juce::int64 nanoseconds)
{
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t> (nanoseconds / 1000000000), static_cast<long> (nanoseconds % 1000000000)}};
    return ::utimensat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), times, 0) == 0;
}

// Runs the change, then moves each folder whose time it left as it was (a change within the clock's
// tick) one millisecond on: the folder and the one above it.
template <typename Change> void changeFolderAsAnotherProgram (const juce::File& folder, Change&& change)
{
    const auto parent = folder.getParentDirectory();
    const auto folderBefore = folderTime (folder), parentBefore = folderTime (parent);
    change();
    if (folderTime (folder) == folderBefore && folderBefore >= 0)
        setFolderTime (folder, folderBefore + 1000000);
    if (folderTime (parent) == parentBefore && parentBefore >= 0 && folderBefore < 0)
        setFolderTime (parent, parentBefore + 1000000);
}

// Another program writes the file in place (making its folder when missing), as a download unpacked
// into a patch folder does.
inline void writeAsAnotherProgram (const juce::File& file, const juce::String& text)
{
    changeFolderAsAnotherProgram (file.getParentDirectory(),
                                  [&]
                                  {
                                      file.getParentDirectory().createDirectory();
                                      file.replaceWithText (text);
                                  });
}
} // namespace vorda::test
