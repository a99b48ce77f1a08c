// Marks a file unchangeable (the file system's immutable flag, as `chattr +i` sets it) for the life
// of the object: neither replaced, renamed, removed nor written, whatever its folder allows. Setting
// the flag takes root, as the tests run; isActive says whether it took.
#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vorda::test
{
class ImmutableFile
{
public:
    explicit ImmutableFile (juce::File fileToMark) : file (std::move (fileToMark)) { active = setFlag (true); }
    ~ImmutableFile()
    {
        if (active)
            setFlag (false);
    }

    bool isActive() const noexcept { return active; }

    ImmutableFile (const ImmutableFile&) = delete;
    ImmutableFile& operator= (const ImmutableFile&) = delete;

private:
    bool setFlag (bool on) const
    {
        const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl (descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl (descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        ::close (descriptor);
        return done;
    }

    const juce::File file;
    bool active = false;
};
} // namespace vorda::test
