// The voice allocator: decides which of the eight voice modules (its children, modules 1 to 8 in
// order) play each note, by keyboard mode (poly, mono, mono legato), unison, rotation, keyboard
// split, drum mapping, solo, sustain and the sequencer's reservation of module 8. Built on the
// processor's constructing thread; every other call comes from the audio thread, which it never
// makes allocate or wait: the held-note stacks are fixed arrays.
#pragma once

#include "engine/AllocatedVoice.h"
#include "engine/LockFreeQueue.h"
#include "engine/ParameterCatalogue.h"
#include "engine/SimpleObject.h"
#include "engine/SimpleParam.h"
#include "engine/VoiceBlockContext.h"
#include "engine/VoiceLaneRenderer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class SimpleVoice : public SimpleObject
{
public:
    static constexpr int moduleCount = 8;
    static constexpr int modulesPerHalf = 4;
    static constexpr int reservedModuleIndex = moduleCount - 1;
    static constexpr int firstDrumNote = 48;
    // Every MIDI note fits: a key struck again moves to the top instead of taking a second slot.
    static constexpr int heldNoteCapacity = 128;

    // The allocator's parameters, in creation order (rows of the parameter catalogue).
    enum Parameter
    {
        VORDA_ALLOCATOR_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR) parameterCount
    };

    enum KeyboardMode
    {
        polyphonic = 0,
        mono = 1,
        monoLegato = 2
    };

    // voiceCount: modules the allocator may take (at most eight), also the unison width. With a
    // parameter state the four keyboard parameters are bound to their host parameters; with a queue
    // their actions run on the audio thread at the start of the first block.
    SimpleVoice (int voiceCount, juce::AudioProcessorValueTreeState* parameterState,
                 LockFreeQueue<SimpleParam*>* changedParameterQueue);
    ~SimpleVoice() override;

    // Construction thread: refused once voiceCount modules are there.
    bool addChild (SimpleObject* module) override;

    // --- notes (audio thread) ---

    // sampleOffset: where the note starts inside the block. Negative notes are ignored.
    void noteOn (int noteNumber, int noteVelocity, int sampleOffset) override;

    // Releases at once; note -1 releases everything.
    void noteOff (int noteNumber, int noteVelocity) override;

    // Releases `sampleOffset` samples into the block, on modules that support it; note -1
    // releases everything at that position.
    void noteOff (int noteNumber, int noteVelocity, int sampleOffset);

    // Every module that sounds, the sequencer's included, receives note -1; the held-note stacks
    // are emptied.
    void releaseAll();

    // releaseAll, then every module's own reset.
    void reset() override;

    // --- rendering (audio thread) ---

    // Samples start .. start + numSamples - 1 of the context's piece: what calling renderSample on
    // every module that is not idle would add to the groups' sums (modules 1 to 4 the lower group, 5 to
    // 8 the upper), sample by sample. Voice modules render side by side in the lane renderer; other
    // children sample by sample.
    void renderBlock (const vorda::voice::VoiceBlockContext& context, int start, int numSamples) noexcept;

    // Tests and benchmarks choose the lane renderer's instruction set here.
    VoiceLaneRenderer& getLaneRenderer() noexcept { return laneRenderer; }

    // --- settings (audio thread: parameter actions and the processor's own actions) ---
    // Changing the keyboard mode, unison, split, split note or drum mapping ends what the keyboard
    // plays and forgets the held keys, leaving a reserved module 8 to the sequencer; reserving or
    // freeing module 8 releases everything.

    void setKeyboardMode (float mode);
    void setUnison (float value);
    void setContinuous (bool on) noexcept { continuous = on; }
    void setCyclePosition (int position) noexcept;
    // Message thread (a module's activity lamp): the keyboard's next note starts at this module
    // (0..7), placed as setCyclePosition places it. The audio thread takes it at its next note-on,
    // so the start positions are only ever written there.
    void requestCyclePosition (int position) noexcept { requestedCyclePosition.store (position); }
    int getRequestedCyclePosition() const noexcept { return requestedCyclePosition.load(); }
    void setSplit (bool on);
    void setSplitNote (int noteNumber);
    void setLastVoiceReserved (bool on);
    void setDrumMapping (bool on);
    void setSolo (int moduleIndex, bool on) noexcept;

    // Pedal: holds every module the keyboard may play (module 8 too unless the sequencer has it).
    // Lifting it releases the modules whose keys are up.
    void setSustain (bool on) noexcept;

    // MIDI channel of the note about to be allocated; stored in the modules it starts.
    void setCurrentChannel (int midiChannel) noexcept { currentChannel = midiChannel; }

    // Any thread (the message thread writes the user setting).
    void setLegatoPortamento (bool on) noexcept { legatoPortamento.exchange (on); }

    // --- state, for the processor, the editor and tests ---

    bool isMono() const noexcept { return monoMode; }
    bool isLegato() const noexcept { return legato; }
    bool isContinuous() const noexcept { return continuous; }
    bool isSplit() const noexcept { return split; }
    int getSplitNote() const noexcept { return splitNote; }
    // The note that started the keys now held (-1 while none is held, 60 before the first note): the
    // sequencer panel writes it into a step. Written by the audio thread, read by the editor.
    const std::atomic<int>& getCurrentNote() const noexcept { return currentNote; }
    bool isLastVoiceReserved() const noexcept { return lastVoiceReserved; }
    bool isSustainOn() const noexcept { return sustain; }
    bool isDrumMapping() const noexcept { return drumMapping; }
    bool isLegatoPortamento() const noexcept { return legatoPortamento.load(); }
    int getVoicesPerNote() const noexcept { return voicesPerNote; }
    int getMaxVoices() const noexcept { return maxVoices; }
    int getSoloCount() const noexcept { return soloCount; }
    int getLowerStart() const noexcept { return lower.start; }
    int getUpperStart() const noexcept { return upper.start; }
    int getHeldNoteCount (bool upperHalf) const noexcept { return (upperHalf ? upper : lower).heldCount; }
    int getCurrentChannel() const noexcept { return currentChannel; }

    SimpleParam& getParameter (Parameter which) const noexcept { return *parameters[which]; }
    SimpleParam& getKeyboardModeParam() const noexcept { return getParameter (keyboardMode); }
    SimpleParam& getUnisonParam() const noexcept { return getParameter (unison); }
    SimpleParam& getContinuousParam() const noexcept { return getParameter (continuousRotation); }
    SimpleParam& getCyclePositionParam() const noexcept { return getParameter (cyclePosition); }

private:
    // One keyboard half (all modules without split): its held keys oldest first, where its next
    // note starts, and its latest note and velocity.
    struct Half
    {
        std::array<int, heldNoteCapacity> held{};
        int heldCount = 0;
        int start = 0;
        int velocity = 0;
        int lastNote = -1;
        int previousStart = -1; // where the latest mono note started its modules

        int top() const noexcept { return heldCount > 0 ? held[static_cast<std::size_t> (heldCount - 1)] : -1; }
        void push (int noteNumber) noexcept;
        void remove (int noteNumber) noexcept;
    };

    // The half a note falls in: its first module, its size and how many modules one note takes.
    struct Group
    {
        Half& half;
        int base;
        int size;
        int count;
    };

    static constexpr int releaseNow = -1;

    Group groupFor (int noteNumber) noexcept;
    SimpleObject* module (int index) const noexcept;
    AllocatedVoice* controls (int index) const noexcept;
    bool holdsNote (int index) const noexcept;
    bool isKeyboardModule (int index) const noexcept { return index < maxVoices; }

    // Keeps a start position where all of a note's modules fit inside the group, so no note
    // reaches past the group (and never into the reserved module).
    static void wrapStart (int& start, const Group& group) noexcept;
    static void advance (int& start, const Group& group) noexcept;

    int startModules (const Group& group, int start, int noteNumber, int noteVelocity, int sampleOffset) noexcept;
    void releaseModule (int index, int noteNumber, int noteVelocity, int sampleOffset) noexcept;
    void releaseEverything (int sampleOffset) noexcept;
    void releaseKeyboardModules() noexcept;

    void polyphonicNoteOn (const Group& group, int noteNumber, int noteVelocity, int sampleOffset) noexcept;
    void monoNoteOn (const Group& group, int noteNumber, int noteVelocity, int sampleOffset, bool overlapping) noexcept;
    void monoNoteOff (const Group& group, int noteNumber, int noteVelocity, int sampleOffset, int previousTop) noexcept;

    Half lower, upper;
    std::array<AllocatedVoice*, moduleCount> moduleControls{};

    // The children the lane renderer takes; rendering goes through it while every child is a voice
    // module.
    std::array<vordavoice*, moduleCount> voiceModules{};
    bool allChildrenAreVoiceModules = true;
    VoiceLaneRenderer laneRenderer;

    using Action = void (*) (SimpleVoice&, float);
    static const std::array<Action, parameterCount>& parameterActions();

    std::array<std::unique_ptr<SimpleParam>, parameterCount> parameters;

    const int voiceCount;
    bool monoMode = true;
    bool legato = false;
    bool continuous = false;
    int voicesPerNote;
    int maxVoices;
    int unisonVoices;
    int soloCount = 0;
    bool lastVoiceReserved = false;
    int currentChannel = 0;
    bool split = false;
    int splitNote = 60;
    bool sustain = false;
    bool drumMapping = false;
    std::atomic<bool> legatoPortamento{false};
    std::atomic<int> requestedCyclePosition{-1}; // -1: none waiting
    std::atomic<int> currentNote{60};
};
