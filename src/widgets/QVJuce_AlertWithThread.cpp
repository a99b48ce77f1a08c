#include "widgets/QVJuce_AlertWithThread.h"

QVJuce_AlertWithThread::QVJuce_AlertWithThread (juce::String titleToShow, AlertManager& manager)
    : juce::Thread ("QVJuce_AlertWithThread"), title (std::move (titleToShow)), alertManager (manager)
{
}

QVJuce_AlertWithThread::~QVJuce_AlertWithThread()
{
    stopWorker();
    // The alert goes with its task: its progress bar reads shownProgress on a timer of its own, which
    // keeps running while a dismissed alert waits for the next turn of the message loop to be removed.
    closeAlert();
}

void QVJuce_AlertWithThread::stopWorker()
{
    stopTimer();
    // A negative time-out waits as long as the job takes to see the request.
    stopThread (-1);
}

void QVJuce_AlertWithThread::setStatusMessage (const juce::String& text)
{
    const juce::ScopedLock lock (messageLock);
    message = text;
}

juce::String QVJuce_AlertWithThread::getStatusMessage() const
{
    const juce::ScopedLock lock (messageLock);
    return message;
}

void QVJuce_AlertWithThread::launchThread()
{
    wasCancelled = false;
    stopRequested = false;
    // Every run starts from nothing: the last run's progress would show until the first tick.
    setProgress (0.0);
    shownProgress = 0.0;

    startThread();
    startTimer (checkIntervalMs);

    alertManager.presentAlert ([] (int) {}, title, {}, {}, {}, {}, true, false);
    if (alertManager.getAlerts().empty())
        return;
    alert = alertManager.getAlerts().back().get();

    if (showProgressBar)
        alert->setProgressBar (std::make_unique<juce::ProgressBar> (shownProgress));

    alert->setMessage (getStatusMessage());
}

void QVJuce_AlertWithThread::timerCallback()
{
    auto* shown = alert.getComponent();
    // The alert becomes modal with its first message. A check that comes before it (the message
    // thread busy since the launch, with another timer's call already queued) must not take the
    // alert for closed and stop the job at once.
    const bool alertOpen = shown != nullptr && (shown->isCurrentlyModal (false) || shown->isUpdatePending());

    if (!stopRequested && isThreadRunning() && alertOpen)
    {
        shownProgress = getProgress();
        shown->setMessage (getStatusMessage());
        return;
    }

    if (!stopRequested)
    {
        stopRequested = true;
        wasCancelled = isThreadRunning();
        signalThreadShouldExit();
    }

    // The job returns at its next poll of the exit request; until then the check keeps coming back.
    if (isThreadRunning())
        return;

    finish();
}

void QVJuce_AlertWithThread::closeAlert()
{
    // Removed at once, not on the next message-loop turn as after a click (the alert has no button
    // whose click could still be running). The manager outlives its alerts, so it is still there
    // while the alert is.
    if (auto* shown = alert.getComponent())
    {
        shown->dismiss();
        while (alertManager.removeDismissed())
        {
        }
    }
    alert = nullptr;
}

void QVJuce_AlertWithThread::finish()
{
    stopTimer();
    stopThread (-1); // already returned: this only tidies up

    // The completion may show a new alert on the same manager and must find this one gone.
    closeAlert();
    stopRequested = false;

    threadComplete (wasCancelled);
}
