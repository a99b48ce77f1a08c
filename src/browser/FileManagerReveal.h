// Shows a file's folder in the desktop's file manager, as "Show Patch File" does, and tells when
// nothing could show it. The framework's reveal hands the folder to a shell inside double quotes, so
// a folder named with "$(...)" or a quote (a downloaded patch pack may bring one) would run commands:
// here the opener gets the folder as one argument and no shell sees it. The opener (xdg-open from
// PATH) is started detached, so nobody waits for it and it leaves no zombie; a small process of its
// own waits for it and writes its exit status into a pipe the message thread reads. Message thread.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace FileManagerReveal
{
// xdg-open from PATH; an invalid File when there is none.
juce::File findOpener();

// Opens the file's folder (a folder itself) with the opener: its only argument is the folder's full
// path. False when the folder is gone, there is no opener or no process could start. statusPipe,
// when given, receives the read end of a pipe (non-blocking, closed on exec) on which one byte
// arrives when the opener ends: its exit status, 127 when it could not be run; the caller closes it.
bool revealInFileManager (const juce::File& file, const juce::File& opener = findOpener(), int* statusPipe = nullptr);

// Shows files' folders one at a time and watches each opener from the message thread: onFailed
// hears the file when nothing could start (at once: no opener on PATH, the folder gone) or the
// opener ended with an error (xdg-open finds no program that shows folders). The opener is watched
// until it ends, however long that takes: on a busy machine its answer can come many seconds late,
// and an opener that runs the file manager in the foreground ends only when the musician closes it
// (with success). A new reveal stops watching the one before.
class Opener : private juce::Timer
{
public:
    Opener() = default;
    ~Opener() override;

    void reveal (const juce::File& file);
    bool isWatching() const { return isTimerRunning(); }

    std::function<void (const juce::File&)> onFailed;

    static constexpr int checkMilliseconds = 100;

private:
    void timerCallback() override;
    void stopWatching();
    void fail();

    juce::File shown;
    int statusPipe = -1;

    JUCE_DECLARE_NON_COPYABLE (Opener)
};
} // namespace FileManagerReveal
