/*
 * Turns keyboard events into calls on the engine, the voice allocator, the sequencer and the voice
 * modules. For notes the sequencer decides the path: unless it takes the keyboard they go straight
 * to engine and allocator, otherwise they transpose it or, with recording armed, are written into
 * its step parameters. The held key list and the record step carry state from one note to the
 * next, and setRecordMode sets the step back to the beginning. Bend and pressure skip this choice
 * and go to the modules on the event's channel.
 */
#include "processor/KeyboardInput.h"

#include "engine/SimpleObject.h"
#include "engine/SimpleVoice.h"
#include "engine/vordavoice.h"

#include <cmath>

// Audio thread.
void KeyboardInput::noteOn (int noteNumber, int noteVelocity, int midiChannel, int samplePosition) noexcept
{
    auto& sequencer = *connections.sequencer;
    // Comes before the note is passed on, so the allocator already has this note's channel.
    connections.allocator->setCurrentChannel (midiChannel);

    if (!sequencer.takesKeyboard())
    {
        connections.engine->noteOn (noteNumber, noteVelocity, samplePosition);
        return;
    }

    // The keys belong to the sequencer: they transpose it, or record into its steps.
    if (heldKeyCount < static_cast<int> (heldKeys.size()))
        heldKeys[static_cast<std::size_t> (heldKeyCount++)] = noteNumber;

    if (!recordArmed)
    {
        sequencer.setTransposeKey (noteNumber);
        if (sequencer.getHold() == StepSequencer::playWhileKeyHeld)
        {
            sequencer.restartFromStart();
            if (sequencer.getLength() == 1)
                recordStep = sequencer.getStart();
        }
        return;
    }

    connections.allocator->setCyclePosition (sequencer.getStartModule());

    if (recordSetsLength)
    {
        // Keys held together set the length: while a third key joins two held ones, it becomes 3.
        sequencer.setRecordedLength (juce::jlimit (1, StepSequencer::numSteps, heldKeyCount));
        sequencer.restartFromStart();
        if (heldKeyCount <= 1)
            recordStep = sequencer.getStart();
    }

    // Keeps the array index valid whatever recordStep was set to.
    const auto step = static_cast<std::size_t> (juce::jlimit (0, StepSequencer::numSteps - 1, recordStep));
    if (auto* noteParameter = connections.stepNotes[step])
        noteParameter->setValueNotifyingHost (static_cast<float> (noteNumber) / 127.0f);
    if (auto* velocityParameter = connections.stepVelocities[step])
        velocityParameter->setValueNotifyingHost (static_cast<float> (noteVelocity) / 127.0f);
    if (step == 0)
        sequencer.setTransposeKey (noteNumber);

    // After the last step recording wraps to step 0 and overwrites from there.
    recordStep = recordStep >= StepSequencer::numSteps - 1 ? 0 : recordStep + 1;
}

// Removes the first match and closes the gap, keeping the order of the rest. A key that isn't
// listed changes nothing.
void KeyboardInput::removeHeldKey (int noteNumber) noexcept
{
    for (int i = 0; i < heldKeyCount; ++i)
        if (heldKeys[static_cast<std::size_t> (i)] == noteNumber)
        {
            for (int j = i + 1; j < heldKeyCount; ++j)
                heldKeys[static_cast<std::size_t> (j - 1)] = heldKeys[static_cast<std::size_t> (j)];
            --heldKeyCount;
            return;
        }
}

// Audio thread.
void KeyboardInput::noteOff (int noteNumber, int samplePosition) noexcept
{
    auto& sequencer = *connections.sequencer;
    // Runs before the routing check, so a key pressed for the sequencer leaves the list even if
    // the sequencer has since given up the keyboard.
    removeHeldKey (noteNumber);

    if (!sequencer.takesKeyboard())
    {
        // At its own sample position, so a note that starts and ends inside one block still sounds.
        connections.allocator->noteOff (noteNumber, 0, samplePosition);
        return;
    }

    if (recordSetsLength)
    {
        if (heldKeyCount == 0)
            sequencer.setTransposeKey (-1);
    }
    else if (noteNumber == sequencer.getTransposeKey() && sequencer.getHold() == StepSequencer::playWhileKeyHeld)
    {
        sequencer.setTransposeKey (-1);
    }
}

// Audio thread.
void KeyboardInput::allNotesOff() noexcept
{
    heldKeyCount = 0;
    connections.engine->noteOff (-1, 0);
    connections.sequencer->setTransposeKey (-1);
}

// Audio thread. The allocator holds or releases the keyboard's modules; the sequencer's module 8 is
// never sustained while the sequencer plays it.
void KeyboardInput::sustain (bool on) noexcept
{
    connections.allocator->setSustain (on);
}

// Audio thread.
void KeyboardInput::pitchBend (int midiChannel, int value) noexcept
{
    // The centre 8192 gives 0 and value 0 gives -1. With a range of 2, a full downward bend is the
    // factor 2^(-2/12), about 0.89.
    const float bend = static_cast<float> (value - 8192) / 8192.0f;

    for (auto* module : connections.modules)
        if (module->channel == midiChannel)
            module->setMidiBendTarget (std::pow (2.0, module->getBendRange() * bend / 12.0));
}

// Audio thread.
void KeyboardInput::channelPressure (int midiChannel, int value) noexcept
{
    // Squared below for finer control at light pressure: 64 gives about 0.50, then 0.25.
    const float amount = static_cast<float> (value) / 127.0f;

    for (auto* module : connections.modules)
        if (module->channel == midiChannel)
            module->setPressure (amount * amount);
}

// Audio thread.
void KeyboardInput::polyPressure (int midiChannel, int noteNumber, int value) noexcept
{
    const float amount = static_cast<float> (value) / 127.0f;

    for (auto* module : connections.modules)
        if (module->channel == midiChannel && module->getNote() == noteNumber)
            module->setPressure (amount * amount);
}

// Audio thread.
bool KeyboardInput::setRecordMode (int mode) noexcept
{
    // An unknown mode is refused before any state changes.
    if (mode < 0 || mode > 2)
        return false;

    // Recording and hold exclude each other: the processor takes the hold off when this arms.
    recordArmed = mode != 1;
    // Mode 0 records into the steps and leaves the length alone, 1 disarms, 2 also sets the
    // length.
    recordSetsLength = mode == 2;
    recordStep = 0;
    return true;
}
