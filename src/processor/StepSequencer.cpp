#include "processor/StepSequencer.h"

#include "engine/SimpleObject.h"
#include "processor/QueueItems.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace
{
constexpr int lowestNote = 0;
constexpr int highestNote = 127;

// How far each pitch class above the scale's root lies from the nearest scale note, for the major,
// harmonic minor, natural minor and melodic minor scales.
using ScaleOffsets = std::array<int, 12>;
constexpr std::array<ScaleOffsets, 4> scaleOffsetTables{{
    {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0},
    {0, 1, 0, 0, 1, 0, 1, 0, 0, -1, 1, 0},
    {0, 1, 0, 0, -1, 0, 1, 0, 0, -1, 0, -1},
    {0, 1, 0, 0, -1, 0, 1, 0, 1, 0, 1, 0},
}};

// Transpose keys whose pitch class pushes notes outside the scale upwards rather than downwards.
bool roundsUpForMajor (int keyClass) noexcept
{
    return keyClass == 0 || keyClass == 1 || keyClass == 3 || keyClass == 5 || keyClass == 8 || keyClass == 10;
}

bool roundsUpForHarmonicMinor (int keyClass) noexcept
{
    return keyClass == 1 || keyClass == 3 || keyClass == 5 || keyClass == 8 || keyClass == 10;
}

// Step notes, octaves and a far transpose can leave the MIDI range; whole octaves bring the note
// back so it keeps its pitch class (and so its place in the chosen scale).
int foldIntoNoteRange (int note) noexcept
{
    if (note < lowestNote)
        note += 12 * ((lowestNote - note + 11) / 12);
    if (note > highestNote)
        note -= 12 * ((note - highestNote + 11) / 12);
    return note;
}

int truncateClamped (float value, int minimum, int maximum) noexcept
{
    if (!(value > static_cast<float> (minimum)))
        return minimum;
    if (value >= static_cast<float> (maximum))
        return maximum;
    return static_cast<int> (value);
}
} // namespace

StepSequencer::StepSequencer (const Connections& connections, std::uint32_t randomSeed)
    : module8 (connections.module8), allocator (connections.allocator), voiceCycle (connections.voiceCycle),
      uiEvents (connections.uiEvents), editorActive (connections.editorActive), randomSource (randomSeed)
{
    assert (module8 != nullptr && allocator != nullptr);
    stepNotes.fill (60);
    stepGates.fill (0.5f);
    stepVelocities.fill (64);
    stepLengths.fill (1.0f);
    playingNotes.fill (-1);
    updateSequencerRate();
}

// ---------------------------------------------------------------------------------------------
// Clock

float StepSequencer::beatsPerStepForRate (int rateIndex) noexcept
{
    return NoteLengths::noteLengthBeats (rateIndex);
}

void StepSequencer::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateSequencerRate();
}

// Audio thread.
void StepSequencer::setTempo (double beatsPerMinute) noexcept
{
    tempo = beatsPerMinute;
    updateSequencerRate();
}

// Audio thread.
void StepSequencer::setRate (float newRateChoice) noexcept
{
    rateChoice = newRateChoice;
    updateSequencerRate();
}

// Audio thread.
void StepSequencer::updateSequencerRate() noexcept
{
    sequencerRateIndex = std::isfinite (rateChoice) ? static_cast<int> (rateChoice) : -1;
    beatsPerStep = beatsPerStepForRate (sequencerRateIndex);

    // A stopped tempo or an unknown rate holds the clock still instead of feeding it inf or NaN.
    if (!(tempo > 0.0) || !(sampleRate > 0.0) || beatsPerStep <= 0.0f)
    {
        sequencerPhaseIncrement = 0.0;
        return;
    }

    // Samples per step are formed in single precision, as the instrument has always timed them.
    const auto samplesPerBeat = static_cast<float> (sampleRate / (tempo / 60.0));
    const float samplesPerStep = beatsPerStep * samplesPerBeat;
    sequencerPhaseIncrement = 1.0 / static_cast<double> (samplesPerStep);
}

// ---------------------------------------------------------------------------------------------
// Audio callback steps

// Audio thread.
void StepSequencer::resetTransport() noexcept
{
    sequencerStep = sequencerStart;
    stepCounter = -1;
    clockFollowsHost = false;
    if (!sequencerUsesModule8 && voiceCycle != nullptr)
        voiceCycle->setCyclePosition (startModule);
}

// Audio thread.
void StepSequencer::restartFromStart() noexcept
{
    // The step in progress runs to its end; the advance that follows starts the start step.
    sequencerStep = sequencerStart;
    stepCounter = -1;
    clockFollowsHost = false;
}

// Audio thread.
void StepSequencer::beginBlock (const HostTransport& transport) noexcept
{
    if (transport.transportChanged)
        resetTransport();

    sequencerMayRun = true;
    samplesBeforeSongStart = 0;
    // Free running, the clock waits out a host's pre-roll; following, it counts down to the song's
    // start instead, so the first step starts on the sample where the position reaches 0.
    positionNotNegative = transport.ppqPosition >= 0.0 || followHostTransport;

    if (!followHostTransport)
        return;

    if (!transport.isPlaying)
    {
        sequencerMayRun = false;
        if (hostWasPlaying)
        {
            pushUiEvent (static_cast<int> (UiEventCode::transportStoppedWhileFollowing));
            hostWasPlaying = false;
        }
        if (transport.transportChanged)
            releaseEverything();
        return;
    }

    if (transport.positionMoved || transport.transportChanged)
    {
        hostWasPlaying = true;
        if (transport.ppqPosition < 0.0)
            waitForSongStart (transport.ppqPosition);
        else
            syncToHost (transport.ppqPosition);
    }
}

// Audio thread.
void StepSequencer::processSample() noexcept
{
    sequencerRandom = static_cast<float> (randomSource.next() * (1.0 / 32768.0));

    if (sequencerOn.load (std::memory_order_relaxed) == 0 || !sequencerMayRun || !positionNotNegative)
        return;

    if (samplesBeforeSongStart > 0)
    {
        --samplesBeforeSongStart;
        return;
    }

    tick();
}

// Audio thread. Follows processSample and tick on copies of the clock.
int StepSequencer::quietSamples (int limit) const noexcept
{
    if (sequencerOn.load (std::memory_order_relaxed) == 0 || !sequencerMayRun || !positionNotNegative)
        return limit;

    const auto sounding = static_cast<std::size_t> (currentStep.load (std::memory_order_relaxed));
    const bool gateOpen = playingNotes[sounding] >= 0;
    const auto gateEnd = static_cast<double> (currentStepLength * currentGate);
    const auto stepEnd = static_cast<double> (currentStepLength);
    long waiting = samplesBeforeSongStart;
    double phase = sequencerPhase;

    for (int k = 0; k < limit; ++k)
    {
        if (waiting > 0)
        {
            --waiting;
            continue;
        }
        phase += sequencerPhaseIncrement;
        if ((gateOpen && phase >= gateEnd) || phase >= stepEnd)
            return k;
    }
    return limit;
}

// Audio thread.
void StepSequencer::tick() noexcept
{
    sequencerPhase += sequencerPhaseIncrement;

    const int sounding = currentStep.load (std::memory_order_relaxed);
    if (sequencerPhase >= static_cast<double> (currentStepLength * currentGate) &&
        playingNotes[static_cast<std::size_t> (sounding)] >= 0)
        endGate();

    if (sequencerPhase >= static_cast<double> (currentStepLength))
        advance();
}

// Audio thread.
void StepSequencer::endGate() noexcept
{
    const auto step = static_cast<std::size_t> (currentStep.load (std::memory_order_relaxed));

    if (sequencerUsesModule8)
    {
        module8->noteOff (playingNotes[step], 0);
    }
    else if (sequencerMode == chord)
    {
        // Every entry of the chord is released; an empty entry (-1) releases whatever sounds.
        for (const int note : playingNotes)
            allocator->noteOff (note, 0);
        advanceOctave();
    }
    else
    {
        allocator->noteOff (playingNotes[step], 0);
    }

    playingNotes[step] = -1;
}

// Audio thread.
void StepSequencer::advance() noexcept
{
    ++stepCounter;
    if (stepCounter >= sequencerLength)
    {
        stepCounter = 0;
        if (sequencerMode == pingPong)
            pingPongBackwards = !pingPongBackwards;
        if (sequencerMode != chord)
            advanceOctave();
    }

    sequencerStep = chooseStep();
    const auto step = static_cast<std::size_t> (sequencerStep);

    if (!sequencerUsesModule8 && voiceCycle != nullptr && voiceCycle->cyclesContinuously())
        voiceCycle->setCyclePosition (wrapStep (startModule + sequencerStep));

    // The overshoot past the step's end is dropped; a host sync re-places the clock every block.
    sequencerPhase = 0.0;

    const int note = stepNotes[step] + 12 * octaveIndex;
    currentGate = stepGates[step];
    currentStepLength = stepLengths[step];
    const int velocity = stepVelocities[step];
    currentStep.exchange (sequencerStep);

    pushUiEvent (static_cast<int> (UiEventCode::sequencerStepChanged));

    const bool transposing = transposeKey >= 0 && sequencerHold >= transposeByLastKey;
    const int offset = transposing ? transposeKey - stepNotes[0] : 0;
    const int keyClass = transposeKey % 12;

    if (velocity == 0 || (sequencerHold == playWhileKeyHeld && transposeKey == -1))
    {
        playingNotes[step] = -1;
        return;
    }

    if (sequencerUsesModule8)
    {
        const int played = foldIntoNoteRange (quantiseToScale (offset + note, keyClass));
        playingNotes[step] = played;
        module8->noteOn (played, velocity, 0);
    }
    else if (sequencerMode == chord)
    {
        // Every step of the pass sounds at once, with the current step's velocity.
        for (int j = 0; j < sequencerLength; ++j)
        {
            const auto k = static_cast<std::size_t> (stepOfPass (j));
            const int played = foldIntoNoteRange (quantiseToScale (offset + stepNotes[k] + 12 * octaveIndex, keyClass));
            playingNotes[k] = played;
            allocator->noteOn (played, velocity, 0);
        }
    }
    else
    {
        const int played = foldIntoNoteRange (quantiseToScale (offset + note, keyClass));
        playingNotes[step] = played;
        allocator->noteOn (played, velocity, 0);
    }
}

int StepSequencer::chooseStep() const noexcept
{
    if (sequencerMode == backwards || pingPongBackwards)
        return wrapStep (sequencerStart - stepCounter - 1 + sequencerLength);

    if (sequencerMode == random)
    {
        const auto offset = static_cast<int> (static_cast<float> (sequencerLength) * sequencerRandom);
        return wrapStep (offset + sequencerStart);
    }

    return wrapStep (sequencerStart + stepCounter);
}

void StepSequencer::advanceOctave() noexcept
{
    ++octaveIndex;
    if (octaveIndex >= sequencerOctaves)
        octaveIndex = 0;
}

// ---------------------------------------------------------------------------------------------
// Host sync

double StepSequencer::passLength() const noexcept
{
    double total = 0.0;
    for (int j = 0; j < sequencerLength; ++j)
        total += static_cast<double> (stepLengths[static_cast<std::size_t> (stepOfPass (j))]);
    return total;
}

double StepSequencer::lengthAtPassIndex (int passIndex, bool backwardsPass) const noexcept
{
    const int step =
        backwardsPass ? wrapStep (sequencerStart - passIndex - 1 + sequencerLength) : stepOfPass (passIndex);
    return static_cast<double> (stepLengths[static_cast<std::size_t> (step)]);
}

double StepSequencer::positionInPass() const noexcept
{
    if (stepCounter < 0)
        return sequencerPhase - static_cast<double> (currentStepLength);

    const bool backwardsPass = sequencerMode == backwards || pingPongBackwards;
    double start = 0.0;
    for (int j = 0; j < stepCounter; ++j)
        start += lengthAtPassIndex (j, backwardsPass);
    return start + sequencerPhase;
}

void StepSequencer::placeAtStepBoundary (int passIndex, bool backwardsPass) noexcept
{
    // The clock sits at the very end of the step before, so the next tick starts passIndex.
    const int before = passIndex == 0 ? sequencerLength - 1 : passIndex - 1;
    stepCounter = passIndex - 1;
    sequencerPhase = lengthAtPassIndex (before, backwardsPass);
    currentStepLength = static_cast<float> (sequencerPhase);
}

// Audio thread.
void StepSequencer::syncToHost (double ppqPosition) noexcept
{
    const double stepsPerPass = passLength();
    const double beatsPerPass = stepsPerPass * static_cast<double> (beatsPerStep);
    if (!(beatsPerPass > 0.0) || !std::isfinite (ppqPosition))
        return;

    // Double precision and a floored pass count keep the placement exact far into a song and
    // before its start (negative positions count back from the first pass).
    const double passes = ppqPosition / beatsPerPass;
    const double passNumber = std::floor (passes);
    const double position = (passes - passNumber) * stepsPerPass;

    const auto octaves = static_cast<long long> (sequencerOctaves);
    const auto wholePasses = static_cast<long long> (passNumber);
    const bool hostBackwards = sequencerMode == pingPong && (wholePasses & 1) != 0;
    // With swing a backwards pass meets its steps' lengths in the reverse order.
    const bool backwardsPass = sequencerMode == backwards || hostBackwards;

    int passIndex = 0;
    double stepStart = 0.0;
    for (; passIndex < sequencerLength; ++passIndex)
    {
        const double stepEnd = stepStart + lengthAtPassIndex (passIndex, backwardsPass);
        if (position <= stepEnd)
            break;
        stepStart = stepEnd;
    }
    if (passIndex == sequencerLength) // rounding put the position past the pass's last step
    {
        passIndex = sequencerLength - 1;
        stepStart -= lengthAtPassIndex (passIndex, backwardsPass);
    }
    const double intoStep = position - stepStart;

    const int hostOctave = sequencerMode == chord ? passIndex % sequencerOctaves
                                                  : static_cast<int> (((wholePasses % octaves) + octaves) % octaves);

    // Inside a block the clock drops up to one sample per step, and the host's position is only
    // as fine as its block starts. A placement within this much of the clock is the same timeline:
    // it must neither skip the step the host has just reached nor start again the one the clock
    // has just started.
    const double tolerance = 2.0 * sequencerPhaseIncrement;

    // The host reports where the block's first sample lies; the clock's phase is where the last
    // tick left it, one sample earlier, and the first tick of the block moves it onto the host's.
    const double intoStepBeforeTick = intoStep - sequencerPhaseIncrement;

    if (clockFollowsHost)
    {
        double drift = position - (positionInPass() + sequencerPhaseIncrement);
        drift -= stepsPerPass * std::floor (drift / stepsPerPass + 0.5);

        if (std::abs (drift) <= tolerance)
        {
            if (passIndex == stepCounter)
                sequencerPhase = std::max (0.0, intoStepBeforeTick);
            else if (drift > 0.0)
                placeAtStepBoundary (passIndex, backwardsPass);
            else
                return; // the clock has already started the host's next step

            octaveIndex = hostOctave;
            if (sequencerMode == pingPong)
                pingPongBackwards = hostBackwards;
            return;
        }
    }

    if (intoStep <= tolerance)
    {
        placeAtStepBoundary (passIndex, backwardsPass);
    }
    else
    {
        // Inside a step: the clock continues from there; the step's note is not started.
        stepCounter = passIndex;
        sequencerPhase = intoStepBeforeTick;
        currentStepLength = static_cast<float> (lengthAtPassIndex (passIndex, backwardsPass));
    }

    octaveIndex = hostOctave;
    if (sequencerMode == pingPong)
        pingPongBackwards = hostBackwards;
    clockFollowsHost = true;
}

// Audio thread.
void StepSequencer::waitForSongStart (double ppqPosition) noexcept
{
    placeAtStepBoundary (0, sequencerMode == backwards);
    octaveIndex = 0;
    pingPongBackwards = false;
    clockFollowsHost = false;

    // The first step starts on the first sample at or after the song's start.
    const double stepsToGo = -ppqPosition / static_cast<double> (beatsPerStep);
    const double samplesToGo = sequencerPhaseIncrement > 0.0 ? std::ceil (stepsToGo / sequencerPhaseIncrement) : 0.0;
    if (sequencerPhaseIncrement <= 0.0 || samplesToGo > 1.0e9)
        samplesBeforeSongStart = std::numeric_limits<long>::max();
    else
        samplesBeforeSongStart = static_cast<long> (samplesToGo);
}

// ---------------------------------------------------------------------------------------------
// Settings

// Audio thread.
void StepSequencer::setSequencerOn (float value) noexcept
{
    const int on = std::isfinite (value) ? static_cast<int> (value) : 0;
    sequencerOn.store (on);
    restartFromStart();

    if (on != 0)
    {
        if (voiceCycle != nullptr)
        {
            voiceCycle->setLastVoiceReserved (sequencerUsesModule8);
            if (!sequencerUsesModule8)
                voiceCycle->setCyclePosition (startModule);
        }
    }
    else
    {
        if (voiceCycle != nullptr)
            voiceCycle->setLastVoiceReserved (false);
        releaseEverything();
    }
}

// Audio thread.
void StepSequencer::setFollowHostTransport (float value) noexcept
{
    followHostTransport = value != 0.0f;
    clockFollowsHost = false;
    if (followHostTransport)
        releaseEverything();
}

// Audio thread.
void StepSequencer::setOutput (float value) noexcept
{
    sequencerUsesModule8 = value == 0.0f;
    if (isOn() && voiceCycle != nullptr)
        voiceCycle->setLastVoiceReserved (sequencerUsesModule8);
}

// Audio thread.
void StepSequencer::setStepNote (int step, float value) noexcept
{
    stepNotes[static_cast<std::size_t> (wrapStep (step))] = truncateClamped (value, lowestNote, highestNote);
}

// Audio thread.
void StepSequencer::setStepGate (int step, float value) noexcept
{
    stepGates[static_cast<std::size_t> (wrapStep (step))] =
        std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.5f;
}

// Audio thread.
void StepSequencer::setStepVelocity (int step, float value) noexcept
{
    stepVelocities[static_cast<std::size_t> (wrapStep (step))] = truncateClamped (value, 0, 127);
}

// Audio thread.
void StepSequencer::setSwing (float value) noexcept
{
    const float swing = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.5f;
    const auto odd = static_cast<float> (static_cast<double> (swing) * 1.8 + 0.1);
    const auto even = static_cast<float> (2.0 - static_cast<double> (odd));
    for (std::size_t k = 0; k < stepLengths.size(); ++k)
        stepLengths[k] = (k % 2 == 0) ? odd : even;
}

// Audio thread.
void StepSequencer::setLength (float value) noexcept
{
    releaseEverything();
    sequencerLength = truncateClamped (value, 1, numSteps);
}

// Audio thread.
void StepSequencer::setStart (float value) noexcept
{
    sequencerStart = truncateClamped (value - 1.0f, 0, numSteps - 1);
}

// Audio thread.
void StepSequencer::setStartModule (float value) noexcept
{
    startModule = truncateClamped (value - 1.0f, 0, 7);
}

// Audio thread.
void StepSequencer::setHold (float value) noexcept
{
    sequencerHold = truncateClamped (value, noTranspose, playWhileKeyHeld);
}

// Audio thread.
void StepSequencer::setMode (float value) noexcept
{
    pingPongBackwards = false;
    sequencerMode = truncateClamped (value, forwards, chord);
}

// Audio thread.
void StepSequencer::setOctaves (float value) noexcept
{
    sequencerOctaves = truncateClamped (value, 1, 6);
    if (octaveIndex >= sequencerOctaves)
        octaveIndex = 0;
}

// Audio thread.
void StepSequencer::setScale (float value) noexcept
{
    scale = truncateClamped (value, 0, numScales);
}

int StepSequencer::quantiseToScale (int note, int keyClass) const noexcept
{
    if (scale <= 0)
        return note;

    const int scaleIndex = scale - 1;
    const int type = scaleIndex / 12;
    const int root = scaleIndex % 12;
    if (type >= static_cast<int> (scaleOffsetTables.size()))
        return note;

    int distance = ((note % 12) + 12) % 12 - root;
    if (distance < 0)
        distance += 12;

    auto offsets = scaleOffsetTables[static_cast<std::size_t> (type)];
    bool roundUp = true;

    if (type == 0)
    {
        if (keyClass == 6)
            offsets[11] = 1;
        else
            roundUp = roundsUpForMajor (keyClass);
    }
    else if (type == 1)
    {
        if (keyClass == 6)
        {
            offsets[11] = 1;
        }
        else if (!roundsUpForHarmonicMinor (keyClass))
        {
            offsets[9] = 1;
            offsets[10] = -1;
            roundUp = false;
        }
    }

    const int shift = offsets[static_cast<std::size_t> (distance)];
    return roundUp ? note + shift : note - shift;
}

// ---------------------------------------------------------------------------------------------

void StepSequencer::releaseEverything() noexcept
{
    allocator->noteOff (-1, 0);
    playingNotes.fill (-1);
}

void StepSequencer::pushUiEvent (int code) noexcept
{
    if (uiEvents != nullptr && editorActive != nullptr && editorActive->load (std::memory_order_relaxed))
        uiEvents->push (code);
}
