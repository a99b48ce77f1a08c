// An advisory lock (flock) on a file, taken through a descriptor of its own, as another instance of
// the program takes it: held from construction until release or destruction, so a test stands for an
// instance that writes, or one stopped while it holds the lock. isFree probes whether anyone holds
// it, without waiting. Construction and isFree on the test thread; release from any thread (a
// watchdog's, ending a wait the code under test should have bounded).
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vorda::test
{
class HeldFileLock
{
public:
    explicit HeldFileLock (const juce::File& lockFile)
    {
        lockFile.getParentDirectory().createDirectory();
        const int opened = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (opened >= 0 && ::flock (opened, LOCK_EX | LOCK_NB) == 0)
            descriptor = opened;
        else if (opened >= 0)
            ::close (opened);
    }
    ~HeldFileLock() { release(); }

    bool isHeld() const noexcept { return descriptor.load() >= 0; }

    void release()
    {
        if (const int held = descriptor.exchange (-1); held >= 0)
            ::close (held);
    }

    // Whether a descriptor of its own takes the lock at once (nobody holds it), letting go again.
    static bool isFree (const juce::File& lockFile)
    {
        const int probe = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (probe < 0)
            return false;
        const bool taken = ::flock (probe, LOCK_EX | LOCK_NB) == 0;
        ::close (probe);
        return taken;
    }

    HeldFileLock (const HeldFileLock&) = delete;
    HeldFileLock& operator= (const HeldFileLock&) = delete;

private:
    std::atomic<int> descriptor{-1};
};
} // namespace vorda::test
