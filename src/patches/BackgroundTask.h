// What the library scan and the preset import need of the patch browser's background task: an exit
// request read before each file and a progress value written after each. The browser's alert with
// its own thread implements it (its exit request is juce::Thread::threadShouldExit); tests bring
// their own. The job writes progress on the task's thread; the alert's timer reads it on the
// message thread.
#pragma once

#include <atomic>

class BackgroundTask
{
public:
    virtual ~BackgroundTask() = default;

    // True once the task has been asked to stop; a job ends its loop early when it reads true.
    virtual bool isExitRequested() const = 0;

    // 0 at construction; the fraction of the job done, 0 to 1.
    double getProgress() const noexcept { return progress.load (std::memory_order_relaxed); }
    void setProgress (double fractionDone) noexcept { progress.store (fractionDone, std::memory_order_relaxed); }

private:
    std::atomic<double> progress{0.0};
};
