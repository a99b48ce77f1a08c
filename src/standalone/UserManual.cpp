#include "standalone/UserManual.h"

namespace tavrin::UserManual
{
juce::File findFor (const juce::File& binary)
{
    const auto folder = binary.getParentDirectory();
    // Beside the program; in a bundle: Contents/<architecture>/Vorda.so beside Contents/Resources.
    for (const auto& candidate :
         {folder.getChildFile (fileName), folder.getSiblingFile ("Resources").getChildFile (fileName)})
        if (candidate.existsAsFile())
            return candidate;
    return {};
}

juce::File find()
{
    return findFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

Opener::~Opener()
{
    stopTimer();
}

void Opener::open()
{
    if (!manual.existsAsFile())
        return;

    auto arguments = command;
    arguments.add (manual.getFullPathName());
    process = std::make_unique<juce::ChildProcess>();
    if (!process->start (arguments, 0))
    {
        process.reset();
        stopTimer();
        if (onFailed)
            onFailed();
        return;
    }
    startTimer (checkMilliseconds);
}

void Opener::timerCallback()
{
    if (process == nullptr)
    {
        stopTimer();
        return;
    }

    if (process->isRunning())
        return;

    // An opener that cannot run its program (none installed) ends at once with an error.
    stopTimer();
    const bool failed = process->getExitCode() != 0;
    process.reset();
    if (failed && onFailed)
        onFailed();
}
} // namespace tavrin::UserManual
