// Connects the on-screen keyboard's state with the audio thread without its lock: keys pressed on
// it (message thread) reach the audio thread through a lock-free queue and play at the start of the
// next block; the host's notes reach the keyboard the other way, through a second queue that the
// message thread applies to the keyboard state. The audio thread never touches the keyboard state.
#pragma once

#include "engine/LockFreeQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

class OnScreenKeyboard : private juce::MidiKeyboardState::Listener
{
public:
    // A key going down or up; a note of -1 lifts every key of the channel.
    struct KeyEvent
    {
        int channel = 1;
        int note = 0;
        float velocity = 0.0f;
        bool down = false;
    };

    explicit OnScreenKeyboard (juce::MidiKeyboardState& stateToFollow);
    ~OnScreenKeyboard() override;

    OnScreenKeyboard (const OnScreenKeyboard&) = delete;
    OnScreenKeyboard& operator= (const OnScreenKeyboard&) = delete;

    // Audio thread: calls play (const juce::MidiMessage&) for each key pressed or released on the
    // keyboard since the last call, oldest first. Short messages: nothing is allocated.
    template <typename Player> void takeKeys (Player&& play) noexcept
    {
        const int count = keysToPlay.popAll (takenKeys.data());
        for (int i = 0; i < count; ++i)
        {
            const auto& key = takenKeys[static_cast<std::size_t> (i)];
            play (key.down ? juce::MidiMessage::noteOn (key.channel, key.note, key.velocity)
                           : juce::MidiMessage::noteOff (key.channel, key.note, key.velocity));
        }
    }

    // Audio thread: a message the host sent, for the keyboard to show (notes and all-notes-off);
    // dropped when the message thread has not kept up.
    void showHostMessage (const juce::MidiMessage& message) noexcept;

    // Message thread: shows the host's notes that arrived since the last call on the keyboard.
    void showHostNotes();

private:
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    juce::MidiKeyboardState& state;
    LockFreeQueue<KeyEvent> keysToPlay;
    LockFreeQueue<KeyEvent> notesToShow;
    std::array<KeyEvent, LockFreeQueue<KeyEvent>::capacity> takenKeys{};
    std::array<KeyEvent, LockFreeQueue<KeyEvent>::capacity> takenNotes{};

    // The thread showing host notes, while it does, so they do not come back as pressed keys.
    std::atomic<juce::Thread::ThreadID> showingThread{nullptr};
};
