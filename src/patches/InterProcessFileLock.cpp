#include "patches/InterProcessFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InterProcessFileLock::InterProcessFileLock (const juce::File& sharedFile, juce::RelativeTime patience,
                                            const std::function<void()>& beforeWaiting)
{
    if (sharedFile == juce::File() || !sharedFile.getParentDirectory().createDirectory().wasOk())
        return;

    const auto lockFile = sharedFile.getSiblingFile ("." + sharedFile.getFileName() + ".lock");
    descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
            juce::Logger::writeToLog ("\"" + sharedFile.getFullPathName() +
                                      "\" is written without waiting any longer for another instance.");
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
