#include "patches/InterProcessFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The lock file itself, never what a link in its place points to: a link left there (another
// program's, a backup restored with one) would have this create or lock a file anywhere. A link is
// taken away and the lock file made in its place; -1 when neither can be opened.
int openLockFile (const juce::File& lockFile)
{
    const auto path = lockFile.getFullPathName();
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    const int opened = ::open (path.toRawUTF8(), flags, 0600);
    if (opened >= 0 || errno != ELOOP)
        return opened;

    // Another instance may take the link away at the same moment: the open after it counts.
    struct stat status = {};
    if (::lstat (path.toRawUTF8(), &status) == 0 && S_ISLNK (status.st_mode) && ::unlink (path.toRawUTF8()) == 0)
        juce::Logger::writeToLog ("\"" + path + "\" was a link; it was removed and the lock file made in its place.");
    return ::open (path.toRawUTF8(), flags, 0600);
}
} // namespace

InterProcessFileLock::InterProcessFileLock (const juce::File& sharedFile, juce::RelativeTime patience,
                                            const std::function<void()>& beforeWaiting, const juce::String& subject)
{
    if (sharedFile == juce::File() || !sharedFile.getParentDirectory().createDirectory().wasOk())
        return;

    const auto lockFile = sharedFile.getSiblingFile ("." + sharedFile.getFileName() + ".lock");
    descriptor = openLockFile (lockFile);
    if (descriptor < 0)
        return;

    // flock, not fcntl: its locks belong to the open file, so two instances in one process exclude
    // each other as two processes do.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (patience.inMilliseconds());
    for (bool waiting = false;; waiting = true)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }

        const bool heldByAnother = errno == EWOULDBLOCK || errno == EINTR;
        // Told before the patience is looked at, however short it is or however late this thread
        // comes back to it on a loaded machine.
        if (heldByAnother && !waiting && beforeWaiting)
            beforeWaiting();
        if (!heldByAnother || juce::Time::getMillisecondCounter() >= giveUpAt)
        {
            juce::Logger::writeToLog ((subject.isNotEmpty() ? subject : "\"" + sharedFile.getFullPathName() + "\"") +
                                      " is written without waiting any longer for another instance.");
            return;
        }
        juce::Thread::sleep (1);
    }
}

InterProcessFileLock::~InterProcessFileLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // lets go of the lock too
}
