// A file system of a few hundred kilobytes (tmpfs) mounted on a fresh folder for the life of the
// object: filled but for a few blocks it stands for a full disk, remounted read-only for a read-only
// one, so a write meets the system's own refusal. Mounting takes root, which the tests run as. Test
// thread; the mount is taken away with the object, before its folder is deleted.
#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorda::test
{
class SmallFileSystem
{
public:
    // Mounted on the folder (made when missing); the files the folder held, when `keepFiles`, are
    // copied onto it, so a data folder goes on holding its files.
    explicit SmallFileSystem (const juce::File& folder, int kilobytes = 512, bool keepFiles = false)
        : mountPoint (folder)
    {
        std::vector<std::pair<juce::File, juce::MemoryBlock>> kept;
        for (const auto& file :
             keepFiles ? folder.findChildFiles (juce::File::findFiles, false, "*") : juce::Array<juce::File>())
            if (juce::MemoryBlock bytes; file.loadFileAsData (bytes))
                kept.emplace_back (file, std::move (bytes));

        const auto options = "size=" + juce::String (kilobytes) + "k,mode=0777";
        mounted =
            mountPoint.createDirectory().wasOk() && ::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs",
                                                             MS_NOSUID | MS_NODEV, options.toRawUTF8()) == 0;
        for (const auto& [file, bytes] : kept)
            mounted = mounted && file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    ~SmallFileSystem()
    {
        if (mounted)
            ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const noexcept { return mounted; }
    const juce::File& getFolder() const noexcept { return mountPoint; }

    // Fills it with a file of its own until only `blocksLeft` blocks are free. True when exactly
    // that many are.
    bool fillLeaving (int blocksLeft)
    {
        const auto filler = mountPoint.getChildFile (".filler");
        const int descriptor = ::open (filler.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (descriptor < 0)
            return false;

        const std::vector<char> block (4096, 'x');
        off_t size = 0;
        for (;;)
        {
            const auto count = ::write (descriptor, block.data(), block.size());
            if (count <= 0)
                break;
            size += count;
        }
        const bool full = errno == ENOSPC;
        const bool truncated = ::ftruncate (descriptor, size - static_cast<off_t> (blocksLeft) * 4096) == 0;
        ::close (descriptor);
        return full && truncated && freeBlocks() == blocksLeft;
    }

    int freeBlocks() const
    {
        struct statvfs status = {};
        if (::statvfs (mountPoint.getFullPathName().toRawUTF8(), &status) != 0)
            return -1;
        return static_cast<int> (status.f_bavail * status.f_frsize / 4096);
    }

    // Remounts it read-only (the files written so far stay), or writable again.
    bool makeReadOnly() { return remount (MS_RDONLY); }
    bool makeWritable() { return remount (0); }

    SmallFileSystem (const SmallFileSystem&) = delete;
    SmallFileSystem& operator= (const SmallFileSystem&) = delete;

private:
    bool remount (unsigned long readOnlyFlag)
    {
        return mounted && ::mount (nullptr, mountPoint.getFullPathName().toRawUTF8(), nullptr,
                                   MS_REMOUNT | readOnlyFlag | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

    juce::File mountPoint;
    bool mounted = false;
};
} // namespace vorda::test
