#include "browser/FileManagerReveal.h"

#include "widgets/ProgramOnPath.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace
{
// The byte the status pipe carries when the opener could not be run.
constexpr unsigned char couldNotRun = 127;

// Closes every descriptor from `lowest` up but `kept` (none when negative). One call where the
// kernel has it: a close for each descriptor the limit allows (20,000 and more on many desktops) kept
// the opener waiting for seconds behind a busy machine's other work. Safe after a fork.
void closeDescriptorsFrom (int lowest, int highestDescriptor, int kept)
{
    const auto closeRange = [] (int first, unsigned last)
    { return static_cast<unsigned> (first) > last || close_range (static_cast<unsigned> (first), last, 0) == 0; };
    const bool closed = kept < lowest
                            ? closeRange (lowest, ~0U)
                            : closeRange (lowest, static_cast<unsigned> (kept - 1)) && closeRange (kept + 1, ~0U);
    if (closed)
        return;
    for (int descriptor = lowest; descriptor < highestDescriptor; ++descriptor)
        if (descriptor != kept)
            close (descriptor);
}
} // namespace

juce::File FileManagerReveal::findOpener()
{
    return findProgramOnPath ("xdg-open");
}

bool FileManagerReveal::revealInFileManager (const juce::File& file, const juce::File& opener, int* statusPipe)
{
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    if (!folder.isDirectory() || !opener.existsAsFile())
        return false;

    int status[2] = {-1, -1};
    if (statusPipe != nullptr && pipe2 (status, O_CLOEXEC) != 0)
        return false;
    const auto closePipe = [&status]
    {
        for (auto& end : status)
            if (end >= 0)
                close (std::exchange (end, -1));
    };

    // Everything the children need is made before the fork: after it, in a process with other
    // threads, only calls safe in a signal handler may run.
    std::string program = opener.getFullPathName().toStdString();
    std::string argument = folder.getFullPathName().toStdString();
    char* const arguments[] = {program.data(), argument.data(), nullptr};
    rlimit limit{};
    const int highestDescriptor =
        getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536
            ? static_cast<int> (limit.rlim_cur)
            : 65536;
    const int statusWriteEnd = status[1];

    const pid_t child = fork();
    if (child < 0)
    {
        closePipe();
        return false;
    }

    if (child == 0)
    {
        // The child ends at once, so the grandchild is adopted by init: the program never waits for
        // the file manager, and no zombie is left.
        if (fork() != 0)
            _exit (0);

        setsid();
        if (statusWriteEnd < 0)
        {
            closeDescriptorsFrom (3, highestDescriptor, -1);
            execv (arguments[0], arguments);
            _exit (couldNotRun);
        }

        // With a status pipe the grandchild keeps nothing but the pipe's writing end, starts the
        // opener, waits for it and writes how it ended. Should the program stop listening first, the
        // write fails (or ends this process), and init reaps it.
        closeDescriptorsFrom (3, highestDescriptor, statusWriteEnd);
        // A host that ignores SIGCHLD would have its children reaped unasked, and the wait below
        // would find no opener to wait for: this process sets its own disposition back.
        struct sigaction defaultAction = {};
        defaultAction.sa_handler = SIG_DFL;
        sigaction (SIGCHLD, &defaultAction, nullptr);
        unsigned char ended = couldNotRun;
        const pid_t openerProcess = fork();
        if (openerProcess == 0)
        {
            close (statusWriteEnd);
            execv (arguments[0], arguments);
            _exit (couldNotRun);
        }
        if (openerProcess > 0)
        {
            int openerStatus = 0;
            pid_t waited = 0;
            while ((waited = waitpid (openerProcess, &openerStatus, 0)) < 0 && errno == EINTR)
            {
            }
            if (waited == openerProcess)
                ended =
                    WIFEXITED (openerStatus) ? static_cast<unsigned char> (WEXITSTATUS (openerStatus)) : couldNotRun;
        }
        [[maybe_unused]] const auto written = write (statusWriteEnd, &ended, 1);
        _exit (0);
    }

    int childStatus = 0;
    while (waitpid (child, &childStatus, 0) < 0 && errno == EINTR)
    {
    }
    if (status[1] >= 0)
        close (std::exchange (status[1], -1));

    const bool started = WIFEXITED (childStatus) && WEXITSTATUS (childStatus) == 0;
    if (!started || statusPipe == nullptr || fcntl (status[0], F_SETFL, O_NONBLOCK) != 0)
    {
        closePipe();
        return started && statusPipe == nullptr;
    }
    *statusPipe = std::exchange (status[0], -1);
    return true;
}

namespace FileManagerReveal
{
Opener::~Opener()
{
    stopWatching();
}

void Opener::reveal (const juce::File& file)
{
    stopWatching();
    shown = file;
    if (!revealInFileManager (file, findOpener(), &statusPipe))
    {
        fail();
        return;
    }
    startTimer (checkMilliseconds);
}

void Opener::timerCallback()
{
    unsigned char ended = 0;
    const auto got = read (statusPipe, &ended, 1);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;

    // An opener that cannot run its program (none shows folders) ends at once with an error; a pipe
    // closed without a byte had no opener started at all.
    stopWatching();
    if (got != 1 || ended != 0)
        fail();
}

void Opener::stopWatching()
{
    stopTimer();
    if (statusPipe >= 0)
        close (std::exchange (statusPipe, -1));
}

void Opener::fail()
{
    if (onFailed)
        onFailed (shown);
}
} // namespace FileManagerReveal
