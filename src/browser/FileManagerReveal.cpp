#include "browser/FileManagerReveal.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

juce::File FileManagerReveal::findOpener()
{
    const auto* path = std::getenv ("PATH");
    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", {}))
    {
        if (!juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile ("xdg-open");
        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool FileManagerReveal::revealInFileManager (const juce::File& file, const juce::File& opener)
{
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    if (!folder.isDirectory() || !opener.existsAsFile())
        return false;

    // Everything the child needs is made before the fork: after it, in a process with other threads,
    // only calls safe in a signal handler may run.
    std::string program = opener.getFullPathName().toStdString();
    std::string argument = folder.getFullPathName().toStdString();
    char* const arguments[] = {program.data(), argument.data(), nullptr};
    rlimit limit{};
    const int highestDescriptor =
        getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536
            ? static_cast<int> (limit.rlim_cur)
            : 65536;

    const pid_t child = fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        // A grandchild runs the opener and is adopted by init when this child ends at once: the
        // program never waits for the file manager, and no zombie is left.
        if (fork() == 0)
        {
            setsid();
            for (int descriptor = 3; descriptor < highestDescriptor; ++descriptor)
                close (descriptor);
            execv (arguments[0], arguments);
            _exit (127);
        }
        _exit (0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
