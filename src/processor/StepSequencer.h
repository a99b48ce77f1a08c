// The eight-step sequencer: per-step notes, gates, velocities and swing, a clock that ticks once per
// output sample, direction modes, octave range, scale quantiser, keyboard transpose and an optional
// lock to the host's transport. It plays voice module 8 alone or goes through the voice allocator.
// The processor owns one and drives it from its audio callback; every member runs on the audio
// thread except the constructor, setSampleRate (preparation) and getCurrentStep (editor).
#pragma once

#include "engine/LockFreeQueue.h"
#include "engine/NoteLengths.h"
#include "engine/RuntimeRandom.h"

#include <algorithm>
#include <array>
#include <atomic>

class SimpleObject;

class StepSequencer
{
public:
    static constexpr int numSteps = 8;
    static constexpr int numRates = NoteLengths::noteLengthCount;
    static constexpr int numScales = 48;

    enum Mode
    {
        forwards = 0,
        backwards = 1,
        pingPong = 2,
        random = 3,
        chord = 4
    };

    enum HoldMode
    {
        noTranspose = 0,
        transposeByLastKey = 1,
        playWhileKeyHeld = 2
    };

    // What the sequencer needs of the voice allocator besides notes. Audio thread.
    class VoiceCycle
    {
    public:
        virtual ~VoiceCycle() = default;
        // Where the allocator hands out the next module (0-based, 0..7).
        virtual void setCyclePosition (int moduleIndex) = 0;
        // True when the allocator's "Continuous" cycling reads exactly 1.
        virtual bool cyclesContinuously() const = 0;
        // Keeps module 8 out of keyboard play (true) or gives all eight modules back (false).
        virtual void setLastVoiceReserved (bool reserved) = 0;
    };

    struct Connections
    {
        // Voice module 8, played alone while the output is "module 8".
        SimpleObject* module8 = nullptr;
        // The node whose noteOn/noteOff reach the voice allocator (the processor's root node);
        // note -1 to its noteOff releases everything that sounds.
        SimpleObject* allocator = nullptr;
        // May be null (no cycling, no reservation).
        VoiceCycle* voiceCycle = nullptr;
        // Step lights: codes 8 and 9 go here only while *editorActive is true. Either may be null.
        LockFreeQueue<int>* uiEvents = nullptr;
        const std::atomic<bool>* editorActive = nullptr;
    };

    // The host's transport as the processor saw it at the start of a block.
    struct HostTransport
    {
        double ppqPosition = 0.0;
        bool isPlaying = false;
        // The position differs from the previous block's.
        bool positionMoved = false;
        // The playing state differs from the previous block's.
        bool transportChanged = false;
    };

    explicit StepSequencer (const Connections& connections, std::uint32_t randomSeed = RuntimeRandom::defaultSeed);

    StepSequencer (const StepSequencer&) = delete;
    StepSequencer& operator= (const StepSequencer&) = delete;

    // --- clock (preparation thread / audio thread) ---

    // Preparation: the processor node's sample rate. Recomputes the step rate.
    void setSampleRate (double newSampleRate) noexcept;
    // Audio thread: tempo in beats per minute. Recomputes the step rate.
    void setTempo (double beatsPerMinute) noexcept;
    // Audio thread: "SEQ Rate" (choice index 0..15). Recomputes the step rate.
    void setRate (float rateChoice) noexcept;
    // Audio thread: rate index, quarter notes per step and steps per sample from the rate choice,
    // the tempo and the sample rate.
    void updateSequencerRate() noexcept;

    // Quarter notes per step of a rate choice; 0 outside 0..15.
    static float beatsPerStepForRate (int rateIndex) noexcept;

    // --- audio callback steps (audio thread) ---

    // Block start, after tempo: the transport reset when the playing state changed, then the host
    // sync while following the transport. Decides whether the clock may run in this block.
    void beginBlock (const HostTransport& transport) noexcept;

    // Once per output sample: draws the sample's random value, then ticks the clock when it runs.
    void processSample() noexcept;

    // How many of the next processSample calls (at most `limit`) will neither start nor end a note,
    // so the voices may render those samples in one piece. Changes nothing.
    int quietSamples (int limit) const noexcept;

    // Back to the start step; the allocator restarts at the start module.
    void resetTransport() noexcept;

    // The start step begins when the step in progress ends (switching on, a new key in hold mode 2,
    // a record press that sets the length).
    void restartFromStart() noexcept;

    // --- settings, from the engine parameters' change actions (audio thread) ---

    // "SEQ On": restarts, reserves module 8 or moves the allocator to the start module; switched
    // off it frees module 8 and releases every note.
    void setSequencerOn (float value) noexcept;
    // "SEQ Sync": switched on it releases every note.
    void setFollowHostTransport (float value) noexcept;
    // "SEQ Output": 0 plays module 8 alone, any other value goes through the allocator.
    void setOutput (float value) noexcept;
    void setStepNote (int step, float value) noexcept;
    void setStepGate (int step, float value) noexcept;
    void setStepVelocity (int step, float value) noexcept;
    // "SEQ 2 Swing": odd steps last 1.8 s + 0.1, even steps 2 minus that.
    void setSwing (float value) noexcept;
    // "SEQ Length" (releases every note first), "SEQ Start" (1-based), "SEQ Start KVO" (1-based).
    void setLength (float value) noexcept;
    // Step recording that sets the length from the keys held: 1..8 steps, notes keep sounding.
    void setRecordedLength (int steps) noexcept { sequencerLength = std::clamp (steps, 1, numSteps); }
    void setStart (float value) noexcept;
    void setStartModule (float value) noexcept;
    void setHold (float value) noexcept;
    void setMode (float value) noexcept;
    void setOctaves (float value) noexcept;
    // "SEQ Scale": 0 off, 1..48 the scales by type then root.
    void setScale (float value) noexcept;

    // Key that transposes the sequence, -1 for none (the processor's note handlers).
    void setTransposeKey (int key) noexcept { transposeKey = key; }
    int getTransposeKey() const noexcept { return transposeKey; }

    // The note n moved into the chosen scale; keyClass is the transpose key's pitch class or -1.
    int quantiseToScale (int note, int keyClass) const noexcept;

    // --- state ---

    // Any thread: the step last started (0..7).
    int getCurrentStep() const noexcept { return currentStep.load(); }

    bool isOn() const noexcept { return sequencerOn.load() != 0; }
    bool usesModule8() const noexcept { return sequencerUsesModule8; }
    // True while keys go to the sequencer instead of the allocator.
    bool takesKeyboard() const noexcept { return isOn() && !sequencerUsesModule8; }
    bool followsHostTransport() const noexcept { return followHostTransport; }
    bool mayRun() const noexcept { return sequencerMayRun; }

    int getStart() const noexcept { return sequencerStart; }
    int getLength() const noexcept { return sequencerLength; }
    int getHold() const noexcept { return sequencerHold; }
    int getStartModule() const noexcept { return startModule; }
    int getRateIndex() const noexcept { return sequencerRateIndex; }
    float getBeatsPerStep() const noexcept { return beatsPerStep; }
    double getPhaseIncrement() const noexcept { return sequencerPhaseIncrement; }
    double getPhase() const noexcept { return sequencerPhase; }
    // Length (in step units) of the step in progress; the next step starts when the phase reaches it.
    float getRunningStepLength() const noexcept { return currentStepLength; }
    int getStepCounter() const noexcept { return stepCounter; }
    int getOctaveIndex() const noexcept { return octaveIndex; }
    float getStepLength (int step) const noexcept { return stepLengths[static_cast<std::size_t> (step & 7)]; }
    float getRandomValue() const noexcept { return sequencerRandom; }

private:
    static int wrapStep (int step) noexcept { return ((step % numSteps) + numSteps) % numSteps; }
    // Index of the j-th step of the pass.
    int stepOfPass (int j) const noexcept { return wrapStep (sequencerStart + j); }
    // Step index the pass position stepCounter plays in the current direction.
    int chooseStep() const noexcept;
    // Position of the clock inside the pass, in steps (a pass starts at 0).
    double positionInPass() const noexcept;
    double passLength() const noexcept;

    void tick() noexcept;
    void endGate() noexcept;
    void advance() noexcept;
    void syncToHost (double ppqPosition) noexcept;
    void waitForSongStart (double ppqPosition) noexcept;
    // Length of the step a pass plays at passIndex, going forwards or backwards.
    double lengthAtPassIndex (int passIndex, bool backwardsPass) const noexcept;
    void placeAtStepBoundary (int passIndex, bool backwardsPass) noexcept;
    void advanceOctave() noexcept;
    void releaseEverything() noexcept;
    void pushUiEvent (int code) noexcept;

    SimpleObject* module8;
    SimpleObject* allocator;
    VoiceCycle* voiceCycle;
    LockFreeQueue<int>* uiEvents;
    const std::atomic<bool>* editorActive;
    RuntimeRandom randomSource;

    std::atomic<int> sequencerOn{0};
    bool followHostTransport = false;
    std::array<int, numSteps> stepNotes;
    std::array<float, numSteps> stepGates;
    std::array<int, numSteps> stepVelocities;
    std::array<float, numSteps> stepLengths;
    int sequencerLength = 8;
    int sequencerStart = 0;
    int sequencerHold = noTranspose;
    bool sequencerUsesModule8 = true;
    int startModule = 0;
    int sequencerMode = forwards;
    bool pingPongBackwards = false;
    int sequencerOctaves = 1;
    int scale = 0;

    float rateChoice = 12.0f;
    int sequencerRateIndex = 12;
    float beatsPerStep = 0.5f;
    double tempo = 120.0;
    double sampleRate = 44100.0;
    double sequencerPhaseIncrement = 0.0;

    int sequencerStep = 0;
    std::atomic<int> currentStep{0};
    int stepCounter = -1;
    double sequencerPhase = 0.0;
    float currentStepLength = 1.0f;
    float currentGate = 0.5f;
    int octaveIndex = 0;
    std::array<int, numSteps> playingNotes;
    int transposeKey = -1;
    float sequencerRandom = 0.0f;

    bool hostWasPlaying = true;
    bool sequencerMayRun = true;
    bool positionNotNegative = true;
    long samplesBeforeSongStart = 0;
    // False until a host placement has set the clock and after anything else moved it; while true
    // a placement within a sample or two of the clock is taken as the same timeline.
    bool clockFollowsHost = false;
};
