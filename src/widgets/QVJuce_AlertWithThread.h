// Runs one long job on a worker thread of its own while an in-editor alert with a progress bar and a
// changing message covers its owner, and reports the end on the message thread. Subclasses supply
// the work (run, on the worker) and the completion (threadComplete, on the message thread); this
// class supplies the thread, a 100 ms check, the alert and cancellation.
//
// A worker is never killed: stopping only asks (threadShouldExit, also the BackgroundTask exit
// request), every job polls that flag often, and whoever stops the job waits until it has returned.
// A killed thread could leave a lock held or a library file half written. The message thread does
// not block while a cancelled job winds down: the check runs on until the worker has returned.
#pragma once

#include "patches/BackgroundTask.h"
#include "widgets/QVJuce_UPB_Alert.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QVJuce_AlertWithThread : public juce::Thread, public juce::Timer, public BackgroundTask
{
public:
    QVJuce_AlertWithThread (juce::String title, AlertManager& manager);
    // Stops the worker (stopWorker) and removes the alert at once, without completion: nothing of it
    // (its progress bar reads this object) is left for a later turn of the message loop.
    ~QVJuce_AlertWithThread() override;

    // Asks a running job to stop and waits until it has returned, however long its next poll takes;
    // never kills it. The most derived class calls this first thing in its destructor: the job's
    // polls (isExitRequested) and its reads of the subclass's members must end before any destructor
    // re-points the object's virtual table or frees a member.
    void stopWorker();

    // Worker thread. Polls threadShouldExit (or isExitRequested) often; writes progress with
    // setProgress and the message with setStatusMessage; touches no component.
    void run() override = 0;
    // Message thread, after the worker has returned and the alert has gone: cancelled when the job
    // was stopped before it finished.
    virtual void threadComplete (bool jobWasCancelled) { juce::ignoreUnused (jobWasCancelled); }

    // Message thread: starts the worker and the check, shows the alert.
    void launchThread();
    // Message thread: every 100 ms, shows the newest message and progress; closes once the worker
    // has finished, or stops it when the alert is no longer modal (an alert still waiting for its
    // first message to come up counts as open).
    void timerCallback() override;

    bool isExitRequested() const override { return threadShouldExit(); }

    // Any thread: the text under the title.
    void setStatusMessage (const juce::String& text);
    juce::String getStatusMessage() const;

    QVJuce_UPB_Alert* getAlert() const noexcept { return alert.getComponent(); }
    // What the alert's progress bar shows (the worker's progress as the last check took it).
    double getShownProgress() const noexcept { return shownProgress; }
    bool getWasCancelled() const noexcept { return wasCancelled; }
    // Set before launchThread to show the alert without a progress bar.
    bool showProgressBar = true;

    static constexpr int checkIntervalMs = 100;

protected:
    const juce::String title;

private:
    // Dismisses the alert and has the manager remove it now.
    void closeAlert();
    void finish();

    AlertManager& alertManager;
    juce::Component::SafePointer<QVJuce_UPB_Alert> alert;
    juce::String message;
    juce::CriticalSection messageLock;
    // The progress bar's copy, written only on the message thread by the check.
    double shownProgress = 0.0;
    bool wasCancelled = false;
    bool stopRequested = false;

    JUCE_DECLARE_NON_COPYABLE (QVJuce_AlertWithThread)
};
