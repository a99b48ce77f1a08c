// Makes a folder's permissions hold for the test process: a folder turned read-only refuses what a
// musician's own process could not write there. Root is not kept out by permissions, so a process
// running as root acts as the unprivileged user "nobody" (its effective user id) for the life of the
// object; any other user is kept out already. Test thread; the whole process acts so meanwhile. The
// folders such a test makes lie below temporaryFolderEveryUserReaches, with modes that let the user in.
#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vorda::test
{
// Sets a folder's permission bits (0555 read-only, 0777 open to every user).
inline bool setFolderPermissions (const juce::File& folder, mode_t mode)
{
    return ::chmod (folder.getFullPathName().toRawUTF8(), mode) == 0;
}

// A temporary folder the unprivileged user can reach: the process's own temporary folder when every
// folder on its path lets others through, else the first shared one that does ("/tmp", "/dev/shm").
// A person who runs the tests by hand as root with a private temporary folder (mode 0700) then gets
// the folders the tests that act as "nobody" need.
inline juce::File temporaryFolderEveryUserReaches()
{
    const auto letsOthersThrough = [] (const juce::File& folder)
    {
        for (auto step = folder;; step = step.getParentDirectory())
        {
            struct stat status = {};
            if (::stat (step.getFullPathName().toRawUTF8(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
                return false;
            if (step.isRoot())
                return true;
        }
    };
    const auto own = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (::geteuid() != 0 || letsOthersThrough (own))
        return own;
    for (const char* shared : {"/tmp", "/dev/shm", "/var/tmp"})
        if (letsOthersThrough (juce::File (shared)))
            return juce::File (shared);
    return own;
}

class UnprivilegedUser
{
public:
    UnprivilegedUser()
    {
        if (::geteuid() == 0)
            switched = ::seteuid (nobody) == 0;
    }
    ~UnprivilegedUser() { release(); }

    // Acts as root again early (a test that limits only one step of several).
    void release()
    {
        if (switched)
            switched = ::seteuid (0) != 0;
    }

    // Whether permissions now keep the process out of read-only folders.
    bool isActive() const noexcept { return ::geteuid() != 0; }

    UnprivilegedUser (const UnprivilegedUser&) = delete;
    UnprivilegedUser& operator= (const UnprivilegedUser&) = delete;

private:
    static constexpr uid_t nobody = 65534;
    bool switched = false;
};
} // namespace vorda::test
