// Keeps one writer at a time, across every process and thread of the user's instances, between
// reading a shared data file and writing it back: an advisory lock on a hidden file beside it.
// Never waits for ever: a holder that does not let go within the patience given (a stopped
// process) is gone past, and the writer goes on without the lock. A holder that ends, killed
// among others, lets go at once. Any thread.
#pragma once

#include <juce_core/juce_core.h>

class InterProcessFileLock
{
public:
    // Takes the lock on ".<name>.lock" beside `sharedFile`, creating it (and its folder) when needed.
    // `beforeWaiting` is called once, on this thread, when another holds the lock and the wait begins
    // (also when the patience is too short to wait at all). The log line of a wait given up names
    // `subject` as what is written, or the shared file where none is given: a lock that guards no
    // file of that name (a whole folder's writing) says what it does guard.
    explicit InterProcessFileLock (const juce::File& sharedFile,
                                   juce::RelativeTime patience = juce::RelativeTime::seconds (5),
                                   const std::function<void()>& beforeWaiting = {}, const juce::String& subject = {});
    ~InterProcessFileLock();

    bool isHeld() const noexcept { return held; }

private:
    int descriptor = -1;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (InterProcessFileLock)
};
