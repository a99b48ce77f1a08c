/*
 * Turns a press and release into a note-on and note-off for one module, each posted to the
 * processor's queue. soundingNote is set only once a note-on was accepted and cleared only once
 * its note-off was, so a refused release stays on record and the timer repeats it.
 */
#include "editor/ModuleAudition.h"

#include "processor/VordaAudioProcessor.h"

ModuleAudition::ModuleAudition (VordaAudioProcessor& processorToUse, int module)
    : processor (processorToUse), moduleNumber (module)
{
}

ModuleAudition::~ModuleAudition()
{
    stopTimer();
    if (soundingNote >= 0)
        sendRelease();
}

bool ModuleAudition::post (const juce::MidiMessage& message)
{
    auto stamped = message;
    stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    return processor.postUiMidiMessage (moduleNumber, stamped);
}

bool ModuleAudition::sendRelease()
{
    if (!post (juce::MidiMessage::noteOff (1, soundingNote, static_cast<juce::uint8> (0))))
        return false;

    soundingNote = -1;
    releasePending = false;
    stopTimer();
    return true;
}

void ModuleAudition::start (int noteNumber)
{
    // A second press without a release (a release lost to a mode change) must not strand the first.
    if (soundingNote >= 0)
    {
        stop();
        // Still sounding means the queue refused the release: the new note is dropped, as
        // recording it would overwrite the number still owed a note-off.
        if (soundingNote >= 0)
            return;
    }

    noteNumber &= 0x7f;
    if (post (juce::MidiMessage::noteOn (1, noteNumber, static_cast<juce::uint8> (127))))
        soundingNote = noteNumber;
}

void ModuleAudition::stop()
{
    if (soundingNote < 0 || sendRelease())
        return;

    releasePending = true;
    startTimer (retryMilliseconds);
}

void ModuleAudition::timerCallback()
{
    if (soundingNote < 0 || sendRelease())
        stopTimer();
}
