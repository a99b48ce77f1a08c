/*
 * Carries notes both ways between a keyboard state and the audio thread through two queues.
 * Registered as the state's listener, the object queues each key change for playing, while host
 * messages are queued by one thread and applied to the state by another. Applying them triggers
 * the same listener, so a thread ID marks those changes as not to be played.
 */
#include "processor/OnScreenKeyboard.h"

OnScreenKeyboard::OnScreenKeyboard (juce::MidiKeyboardState& stateToFollow) : state (stateToFollow)
{
    state.addListener (this);
}

OnScreenKeyboard::~OnScreenKeyboard()
{
    state.removeListener (this);
}

// Message thread (whichever thread presses the key), with the keyboard state's lock held.
void OnScreenKeyboard::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (showingThread.load() != juce::Thread::getCurrentThreadId())
        keysToPlay.push ({channel, note, velocity, true});
}

void OnScreenKeyboard::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (showingThread.load() != juce::Thread::getCurrentThreadId())
        keysToPlay.push ({channel, note, velocity, false});
}

// Audio thread.
void OnScreenKeyboard::showHostMessage (const juce::MidiMessage& message) noexcept
{
    // A note-on with velocity 0 counts as a note-off in JUCE, so it takes the second branch.
    if (message.isNoteOn())
        notesToShow.push ({message.getChannel(), message.getNoteNumber(), message.getFloatVelocity(), true});
    else if (message.isNoteOff())
        notesToShow.push ({message.getChannel(), message.getNoteNumber(), message.getFloatVelocity(), false});
    else if (message.isAllNotesOff() || message.isAllSoundOff())
        notesToShow.push ({message.getChannel(), -1, 0.0f, false});
}

// Message thread.
void OnScreenKeyboard::showHostNotes()
{
    const int count = notesToShow.popAll (takenNotes.data());
    if (count == 0)
        return;

    // The state calls its listeners inside noteOn, noteOff and allNotesOff, on this thread, so the
    // mark must stand until the loop ends.
    showingThread = juce::Thread::getCurrentThreadId();
    for (int i = 0; i < count; ++i)
    {
        const auto& note = takenNotes[static_cast<std::size_t> (i)];
        if (note.note < 0)
            state.allNotesOff (note.channel);
        else if (note.down)
            state.noteOn (note.channel, note.note, note.velocity);
        else
            state.noteOff (note.channel, note.note, note.velocity);
    }
    showingThread = nullptr;
}
