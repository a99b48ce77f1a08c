// Lowers the process's file size limit for the life of the object, as a full disk would stop a
// write: the system takes a write only up to the limit and refuses what goes beyond it. Root is not
// kept out by permissions, so this is how tests make a write fail part-way. Test thread; the whole
// process is limited meanwhile.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace vorda::test
{
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t maximumBytes)
    {
        // Past the limit a write would otherwise end the process with SIGXFSZ.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit lowered = previous;
        lowered.rlim_cur = maximumBytes;
        active = setrlimit (RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { release(); }

    // Lifts the limit early (a test that limits only one step of several).
    void release()
    {
        if (active)
            setrlimit (RLIMIT_FSIZE, &previous);
        active = false;
        if (previousHandler != SIG_ERR)
            std::signal (SIGXFSZ, previousHandler);
        previousHandler = SIG_ERR;
    }

    bool isActive() const noexcept { return active; }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler) (int) = SIG_ERR;
    bool active = false;
};
} // namespace vorda::test
