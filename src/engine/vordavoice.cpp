// The voice module's construction, grouped editing and lock, preparation, notes, pitch and the
// velocity terms. Its parameters are in vordavoiceParameters.cpp, the LFO, VCO3 modulator, spread
// and pressure in vordavoiceModulation.cpp, the per-sample rendering in vordavoiceRendering.cpp.
#include "engine/vordavoice.h"

#include "engine/ModuleParameterId.h"
#include "engine/VoiceModuleMath.h"

#include <algorithm>
#include <cmath>

using vorda::voice::clampValue;
using vorda::voice::ModuleSpreadConstants;
using vorda::voice::signedShape;

// Turns notes and parameter values into the figures the renderer reads: oscillator glides,
// velocity terms, filter tracking and envelope scales. noteOn starts the envelopes and records a
// pending note, noteOffAt records a pending release; triggerNote and releaseNow then do the main
// work, and finishNote parks the module. The update methods read pitchNote, velocityIndex and
// keyscaleIndex, so these must be current before they run. The zero-filled ring is what driftRing
// and noiseRing point to until the processor links its own, so early reads give silence and never
// meet a null pointer.
const double vordavoice::silentRing[vorda::voice::noiseRingLength] = {};

//==================================================================================================
vordavoice::vordavoice (const ModWaveTables& waveTables, int number, juce::AudioProcessorValueTreeState& state,
                        VoiceModuleHost& owner)
    : SimpleObject (&owner.getChangedParameterQueue()), tables (waveTables), moduleNumber (number),
      parameterState (state), host (owner), treeId (ModuleParameterId::compose (number, {})),
      random (owner.getRuntimeRandom())
{
    setName ("KVO" + std::to_string (number) + "/");

    // The pan lines need only the far channel's 1 ms, and no 10 ms floor on the near channel.
    leftLine = std::make_unique<ModDelayLine> (panLineLongestDelaySeconds, 0.0);
    rightLine = std::make_unique<ModDelayLine> (panLineLongestDelaySeconds, 0.0);
    lfoTable = std::make_unique<float[]> (tableSize);
    compensationTable = std::make_unique<float[]> (tableSize);
    cosineTable = tables.makeRef();

    // Each offset lies within about 0.005 Hz of zero: a draw of 0 gives -0.005 and 16384 gives 0.
    // The generator is shared, so adding, dropping or reordering draws changes the values every
    // later draw receives.
    for (auto* offset : {&vco1Settings.randomOffset, &vco2Settings.randomOffset, &vco3RandomOffset})
        *offset = (static_cast<float> (random.next()) / 32768.0f - 0.5f) * 0.01f;

    // The first glide of VCO1 starts from here; the other two oscillators start from 0 Hz.
    vco1Settings.glide.current = 440.0f;
    // Both curve pointers are null until now, and velocityCurveValue and updateFilterTracking read
    // through them unchecked, so they are set before any parameter exists.
    keyscaleCurve = tables.curve (ModWaveTables::sinePower1_5);
    velocityCurve = tables.curve (ModWaveTables::power1_5);

    // The order matters: the map is built from the created parameters, and the envelope pointers
    // used for binding below start out null.
    createParameters();
    buildParamMap();

    bindHostParameters (parameterState);
    env1Settings.envelope->bindHostParameters (parameterState);
    env2Settings.envelope->bindHostParameters (parameterState);

    // The engine reads the values the actions were last given; until the first block runs them,
    // those are the bound host values.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        appliedValues[i] = parameters[i]->getValue();
}

vordavoice::~vordavoice()
{
    // Deletes the module's own parameters; the envelopes are children and are released through the
    // node tree.
    for (auto* parameter : parameters)
        delete parameter;
}

//==================================================================================================
// Grouped editing and lock

SimpleParam* vordavoice::paramForId (const juce::String& hostId) const
{
    const auto found = paramIdMap.find (hostId);
    return found == paramIdMap.end() ? nullptr : found->second;
}

void vordavoice::linkParameterGroups()
{
    // Links run one way, from this module's parameters to their siblings, so every module has to
    // make this call for itself. Modules that do not exist yet are passed over without notice, so
    // call it after all of them have been built.
    for (const auto& [hostId, parameter] : paramIdMap)
    {
        const auto id = ModuleParameterId::parse (hostId);
        if (!id.has_value())
            continue;

        for (int other = 1; other <= ParameterCatalogue::numberOfModules; ++other)
        {
            if (other == moduleNumber)
                continue;
            if (auto* module = host.getVoiceModule (other))
                if (auto* sibling = module->paramForId (id->withModule (other).toString()))
                    parameter->addToGroup (sibling);
        }
    }
}

// Audio thread (the "Lock" action and the pending lock actions).
void vordavoice::setLocked (bool shouldBeLocked) noexcept
{
    locked = shouldBeLocked;

    // The index serves both arrays, so the parameters must stay in the same order as the catalogue
    // rows.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (ParameterCatalogue::voiceModuleRows[i].lockedWithModule)
            parameters[i]->setLocked (shouldBeLocked);

    // The row counter runs on across both envelopes: if ENV1 has n parameters, the first parameter
    // of ENV2 reads row n. Resetting it between them would apply ENV1's lock flags to ENV2.
    std::size_t envelopeRow = 0;
    for (const auto* settings : {&env1Settings, &env2Settings})
        for (std::size_t i = 0; i < settings->envelope->getNumParams(); ++i)
            if (ParameterCatalogue::envelopeRows[envelopeRow++].lockedWithModule)
                settings->envelope->getParam (i)->setLocked (shouldBeLocked);
}

// Message thread (or whichever thread changes the edit mode), while the audio thread renders: the map
// was filled at construction and is only read here, and each group mode is an atomic exchange.
void vordavoice::setEditMode (int mode) noexcept
{
    editMode.store (mode);
    // The amplitude parameter is left out, so its group mode is not changed from here.
    for (const auto& entry : paramIdMap)
        if (entry.second != parameters[amplitude])
            entry.second->setGroupMode (mode);
}

//==================================================================================================
// Preparation

void vordavoice::setSampleRate (double rate)
{
    leftLine->setSampleRate (rate);
    rightLine->setSampleRate (rate);
    // Delays counted in samples lose their meaning at a new rate; -1 matches no real delay, so the
    // remembered ones are forgotten.
    leftLineDelay = rightLineDelay = -1;
    sampleRateReciprocal = 1.0 / rate;
    doubleSampleRate = 2.0 * rate;
    filter.setSampleRate (rate);
    SimpleObject::setSampleRate (rate);

    // The callbacks come last, so that an action deriving sample counts or increments finds the
    // new rate already in place.
    for (auto* parameter : params)
    {
        parameter->setSampleRate (rate);
        if (parameter->hasNotifyCallback())
            parameter->notify();
    }
}

void vordavoice::setTempo (double beatsPerMinute, double secondValue)
{
    tempo = beatsPerMinute;
    tempoSecondValue = secondValue;
    updateLfoRate (value (lfoSync));
}

void vordavoice::reset()
{
    SimpleObject::reset();

    // Let go of the pedal first: a held note would otherwise survive the reset on an idle module.
    sustainHold = false;
    notePending = false;
    releasePending = false;
    // With -1 the early return in releaseNow is not taken, so even a module holding no note clears
    // its pressure, reports itself inactive and releases its envelopes.
    noteOff (-1, 0);
    finishNote();
    leftLine->clear();
    rightLine->clear();

    vco1Settings.phase = random.next() / 32768.0;
    vco2Settings.phase = random.next() / 32768.0;
    vco3Phase = random.next() / 32768.0;

    lfoPhase = 0.0f;
    filter.reset();
    pressure = 0.0f;
    pressureFilterTerm = pressureAmplitudeTerm = 0.0f;
    for (auto* oscillator : {&vco1Settings, &vco2Settings})
        oscillator->fmPressure = oscillator->widthPressure = 0.0f;
    channel = 0;
    // Both the target and the smoothed value go to 1, which is no bend. Setting the target alone
    // would leave the old bend fading out: at 0.99 per sample, about 37% of it remains after 100
    // samples.
    midiBendTarget = midiBend = 1.0;
}

//==================================================================================================
// Notes

void vordavoice::noteOn (int noteNumber, int noteVelocity, int sampleOffset)
{
    // A release still waiting belongs to a note-off that came before this note.
    if (releasePending)
    {
        // releaseNow does not compare note numbers, so a release left waiting would end the new
        // note. At 44.1 kHz, a note-off at offset 100 falls due at sample 144; a note-on at offset
        // 120 must not be cut by it.
        releasePending = false;
        releaseNow (pendingReleaseNote, pendingReleaseVelocity);
    }

    // Pitch and velocity terms stay as they are for now; triggerNote computes them from the values
    // handed to it.
    pendingNote = noteNumber;
    pendingVelocity = noteVelocity;
    pendingOffset = sampleOffset;
    sampleCounter = 0;
    notePending = true;

    // The note is claimed at once, before it sounds, because holdsNoteAfterPendingRelease and the
    // release code look at the note field.
    idle = false;
    note = noteNumber;
    velocity = noteVelocity;

    env1Settings.envelope->noteOn (noteNumber, noteVelocity, sampleOffset);
    env2Settings.envelope->noteOn (noteNumber, noteVelocity, sampleOffset);
}

void vordavoice::noteOff (int noteNumber, int noteVelocity)
{
    // Drops any waiting release, which would otherwise fire a second time later.
    releasePending = false;
    releaseNow (noteNumber, noteVelocity);
}

void vordavoice::noteOffAt (int noteNumber, int noteVelocity, int sampleOffset) noexcept
{
    if (note == -1 && noteNumber != -1)
    {
        pitchNote = noteNumber;
        return;
    }

    // One release can wait at a time; a second call replaces the first. At 48 kHz, offset 100
    // gives a countdown of 100 + 48 = 148 samples, and a negative offset counts as 0.
    pendingReleaseNote = noteNumber;
    pendingReleaseVelocity = noteVelocity;
    // The envelopes start a note 1 ms after its offset; releasing on the same schedule keeps the
    // sounding length equal to the played length.
    releaseCountdown = std::max (0, sampleOffset) + static_cast<int> (sampleRate * 0.001);
    releasePending = true;
}

// Ends whatever note the module holds, whichever number is passed, so the caller must have picked
// the right module. The idle flag is left alone, so the envelopes' release can still sound until
// finishNote.
void vordavoice::releaseNow (int noteNumber, int noteVelocity) noexcept
{
    if (note == -1 && noteNumber != -1)
    {
        pitchNote = noteNumber;
        return;
    }

    // Zero velocity marks the key as up. It is set before the pedal check because setSustain looks
    // for it, together with a note still held, to know that a release is owed when the pedal
    // lifts.
    velocity = 0;
    if (sustainHold)
        return;

    note = -1;
    setPressure (0.0f);
    postActivity (false);

    env1Settings.envelope->noteOff (noteNumber, noteVelocity);
    env2Settings.envelope->noteOff (noteNumber, noteVelocity);
    restartOnNextNote = true;
}

void vordavoice::triggerNote (int noteNumber, int noteVelocity) noexcept
{
    // Must come before the updates below: the pitch and filter tracking methods read this field,
    // not the argument.
    pitchNote = noteNumber;
    leftLine->setJumpOnDelayChange (false);
    rightLine->setJumpOnDelayChange (false);

    // Legato notes let the LFO and VCO3 intros run on, unless a release has asked for a restart.
    if (!legato || restartOnNextNote)
    {
        lfoIntroPhase = 0.0f;
        vco3IntroPhase = 0.0f;
    }

    lfoValue = 0.0;
    if (value (vco3Retrigger) == 1.0f)
        vco3Phase = 0.0;

    // A muted module that is not soloed skips this, so neither its active flag nor the host
    // changes.
    if (!muted || value (solo) != 0.0f)
        postActivity (true);

    // Velocity 0 maps to the first table entry and 127 to the last. This and the keyscale index
    // must be set before the velocity and filter updates that look them up.
    velocityIndex = static_cast<int> (noteVelocity / 127.0 * (tableSize - 1));
    keyscaleIndex = computeKeyscaleIndex (noteNumber);

    updateVco1Pitch();
    updateVco2Pitch();
    updateVco3Pitch();
    updateVco1Velocity();
    updateVco2Velocity();
    updateVco3Velocity();
    updateAmplitude();

    if (value (lfoRetrigger) == 1.0f)
        lfoPhase = 0.0f;

    updateFilterTracking();
    updateResonance();
    updateFilterMode();
    updateVco1ModVelocity();
    updateVco2ModVelocity();
    updateEnv1Velocity (value (env1Velocity));
    updateEnv2Velocity (value (env2Velocity));
}

void vordavoice::finishNote() noexcept
{
    // Each update recomputes the target and starts a glide, which is then cancelled by landing on
    // the target. The next note therefore glides from this note's final pitch.
    for (auto [oscillator, update] :
         {std::pair{&vco1Settings.glide, &vordavoice::updateVco1Pitch},
          std::pair{&vco2Settings.glide, &vordavoice::updateVco2Pitch}, std::pair{&vco3, &vordavoice::updateVco3Pitch}})
    {
        (this->*update)();
        oscillator->current = static_cast<float> (oscillator->target);
        oscillator->increment = 0.0f;
    }

    // Cleared after the loop, since the pitch updates above still need the old note.
    pitchNote = -1;
    idle = true;
    leftLine->setJumpOnDelayChange (true);
    rightLine->setJumpOnDelayChange (true);
}

void vordavoice::postActivity (bool isNowActive) noexcept
{
    active = isNowActive;
    host.postModuleActivity (getModuleIndex(), isNowActive);
}

// Moving the centre up by 12 has the effect of playing 12 notes higher: note 60 with centre 76
// reads position 72/127. Note 120 with centre 84 would reach 140/127, so the clamp holds it at the
// table's end.
int vordavoice::computeKeyscaleIndex (int noteNumber) const noexcept
{
    const float position = static_cast<float> (noteNumber + keyscaleCentre - 64) / 127.0f;
    return static_cast<int> (clampValue (position, 0.0f, 1.0f) * static_cast<float> (tableSize - 1));
}

void vordavoice::setSustain (bool on) noexcept
{
    // Stored before the release below, which would otherwise see the pedal as still down and
    // return early. The note number 0 is arbitrary, as releaseNow does not match it.
    sustainHold = on;
    if (!on && velocity == 0 && note != -1)
        noteOff (0, 0);
}

void vordavoice::setKeyboardLegato (bool on) noexcept
{
    legato = on;
    env1Settings.envelope->setNoRetrigger (on);
    env2Settings.envelope->setNoRetrigger (on);
}

//==================================================================================================
// Pitch and glide

void vordavoice::startGlide (GlidedFrequency& oscillator) noexcept
{
    // Skipping a glide puts the current value on the target first, so the step computed below
    // shrinks to the rounding difference between double and float.
    if (skipGlide || glideBypass)
        oscillator.current = static_cast<float> (oscillator.target);
    oscillator.counter = 0;
    // The glide is linear in Hz and starts from wherever the last one had got to: 220 to 440 Hz
    // over 150 samples is about 1.47 Hz per sample. glideLength must not be zero.
    oscillator.increment = static_cast<float> ((oscillator.target - oscillator.current) / glideLength);
}

// With keepRoundingRemainder, the step equals the one startGlide leaves when a glide is skipped;
// without it, the frequency stands still.
void vordavoice::jumpToTarget (GlidedFrequency& oscillator, bool keepRoundingRemainder) noexcept
{
    oscillator.current = static_cast<float> (oscillator.target);
    oscillator.counter = 0;
    oscillator.increment =
        keepRoundingRemainder
            ? static_cast<float> ((oscillator.target - static_cast<float> (oscillator.target)) / glideLength)
            : 0.0f;
}

// The note's pitch with the module's tracking spread, which pivots on the module's reference
// frequency, its pitch offset and its random offset.
void vordavoice::updateOscillatorPitch (OscillatorSettings& oscillator) noexcept
{
    // Note 69 with no offsets gives the global tune itself; note 81 gives twice that, 880 Hz for a
    // tune of 440.
    const double semitones = value (oscillator.frequencyParameter) + value (oscillator.coarseParameter) + pitchNote +
                             oscillator.pitchOffset - 69.0;
    const auto base = static_cast<float> (std::pow (2.0, semitones / 12.0) * value (globalTune));
    const float spread = oscillator.trackingSpread;
    const float reference = oscillator.referenceRow->forModule (moduleNumber);
    // The deviation is spread times (base - reference), so it vanishes at the reference: with
    // spread 0.01 and reference 100 Hz, a 200 Hz base becomes 201 Hz. The random offset is added
    // after the octave factor, so it stays the same number of Hz in every octave.
    oscillator.glide.target = ((spread + 1.0f) * base - spread * reference) * octaveFactor + oscillator.randomOffset;
    startGlide (oscillator.glide);
}

void vordavoice::updateVco1Pitch() noexcept
{
    updateOscillatorPitch (vco1Settings);
}

void vordavoice::updateVco2Pitch() noexcept
{
    updateOscillatorPitch (vco2Settings);
}

void vordavoice::updateVco3Pitch() noexcept
{
    auto frequency =
        static_cast<float> (std::pow (2.0, (value (vco3Frequency) + pitchNote - 69.0) / 12.0) * value (globalTune));
    // Mode 1 takes a fixed rate and mode 2 a synced one, both ignoring the note; other values keep
    // the note's pitch. In mode 2, a cycle of 24000 samples at 48 kHz gives 2 Hz.
    const int mode = static_cast<int> (value (vco3LfoMode));
    if (mode == 1)
        frequency = value (vco3LfoRate);
    if (mode == 2)
        frequency = static_cast<float> (sampleRate / syncRateToSamples (value (vco3SyncRate)));

    vco3.target = frequency * octaveFactor + vco3RandomOffset;
    startGlide (vco3);
}

//==================================================================================================
// Velocity terms

float vordavoice::velocityCurveValue() const noexcept
{
    // The index stays at the last triggered note's velocity, so a parameter changed while the note
    // sounds is recomputed for that same velocity.
    return velocityCurve[clampValue (velocityIndex, 0, tableSize - 1)];
}

// The saw responds to either sign of the amount, the pulse to positive ones alone. With a curve
// value of 1, an amount of -0.5 gives saw 0.65 and pulse 0; +0.5 gives 0.65 for both.
void vordavoice::updateOscillatorVelocity (OscillatorSettings& oscillator) noexcept
{
    const float a = 1.3f * velocityCurveValue();
    const float x = value (oscillator.velocityParameter);
    oscillator.sawVelocity = std::abs (x) * a;
    oscillator.pulseVelocity = x >= 0.0f ? x * a : 0.0f;
}

void vordavoice::updateVco1Velocity() noexcept
{
    updateOscillatorVelocity (vco1Settings);
}

void vordavoice::updateVco2Velocity() noexcept
{
    updateOscillatorVelocity (vco2Settings);
}

// The sign picks the destination: negative amounts drive the wave, positive ones the noise, and
// never both.
void vordavoice::updateVco3Velocity() noexcept
{
    const float a = 1.3f * velocityCurveValue();
    const float x = value (vco3Velocity);
    vco3WaveVelocity = x >= 0.0f ? 0.0f : std::abs (x) * a;
    vco3NoiseVelocity = x >= 0.0f ? x * a : 0.0f;
}

void vordavoice::updateAmplitude() noexcept
{
    amplitudeVelocityTerm = signedShape (value (amplitudeVelocity), 1.0f, 1.3f * velocityCurveValue());
    // A negative velocity amount can exceed the level: 0.3 - 0.65 would give -0.35, an inverted
    // signal, so the total stops at 0.
    amplitudeTotal = std::max (0.0f, value (amplitude) + amplitudeVelocityTerm);
}

void vordavoice::updateResonance() noexcept
{
    // The cube makes small amounts gentle: 0.5 counts as 0.125, and -0.5 as -0.125.
    resonanceVelocityTerm = signedShape (value (filterResonanceVelocity), 3.0f, velocityCurveValue());
    resonanceTotal = clampValue (resonanceSpread + resonanceTerm + resonanceVelocityTerm, 0.0f, 1.0f);
}

void vordavoice::updateFilterMode() noexcept
{
    modeVelocityTerm = signedShape (value (filterModeVelocity), 2.5f, velocityCurveValue());
    highPassWeight = clampValue (value (filterMode) + modeVelocityTerm + modeSpread, 0.0f, 1.0f);
    // The two weights add up to 1, so the mode crossfades between low-pass and high-pass.
    lowPassWeight = 1.0f - highPassWeight;
}

// Positive amounts go linearly to pulse width, negative ones to FM through a 2.5 power. With a
// curve value of 1, +0.5 gives a width term of 0.25 and -0.5 an FM term of about 0.088.
void vordavoice::updateOscillatorModVelocity (OscillatorSettings& oscillator) noexcept
{
    const float a = 0.5f * velocityCurveValue();
    const float x = value (oscillator.modulationVelocityParameter);
    oscillator.widthVelocity = x >= 0.0f ? x * a : 0.0f;
    oscillator.fmVelocity = x >= 0.0f ? 0.0f : std::pow (std::abs (x), 2.5f) * a;
}

void vordavoice::updateVco1ModVelocity() noexcept
{
    updateOscillatorModVelocity (vco1Settings);
}

void vordavoice::updateVco2ModVelocity() noexcept
{
    updateOscillatorModVelocity (vco2Settings);
}

// The velocity lengthens or shortens the attack through the envelope's "Scale" parameter.
void vordavoice::updateEnvelopeVelocity (EnvelopeSettings& envelope, float amount) noexcept
{
    envelope.envelope->getScaleParam().setValue (static_cast<float> (amount * amount * amount * velocityCurveValue()));
    envelope.envelope->applyScale();
}

void vordavoice::updateEnv1Velocity (float amount) noexcept
{
    updateEnvelopeVelocity (env1Settings, amount);
}

void vordavoice::updateEnv2Velocity (float amount) noexcept
{
    updateEnvelopeVelocity (env2Settings, amount);
}

void vordavoice::updateFilterTracking() noexcept
{
    if (keyscaleExponential.load() != 0)
    {
        // The octave switch moves the centre the opposite way, so tracking follows the sounding
        // pitch: note 72 with centre 60 gives a ratio of 2, and one octave down the centre becomes
        // 72 and the ratio 1.
        int centre = keyscaleCentre;
        if (value (octave) == -1.0f)
            centre += 12;
        else if (value (octave) == 1.0f)
            centre -= 12;
        // 2^((note - centre) / 12), with the twelfth written as its share of the table's span.
        keyscaleRatio = std::pow (2.0f, static_cast<float> (pitchNote - centre) * 5461.3335f / tableSize);
    }

    const float d = signedShape (value (filterVelocity), 1.0f, velocityCurveValue());

    // Stays zero in exponential mode, where key tracking is carried by keyscaleRatio instead of
    // this additive term.
    float e = 0.0f;
    if (keyscaleExponential.load() == 0)
    {
        const float g = value (filterKeyscale);
        const float q = keyscaleCurve[clampValue (keyscaleIndex, 0, tableSize - 1)];
        // The curve's midpoint gives no offset, and a negative amount mirrors the slope: with q at
        // 0.75, an amount of 0.5 gives 0.25 and -0.5 gives -0.25.
        e = g >= 0.0f ? (q - 0.5f) * 2.0f * g : (1.0f - q - 0.5f) * 2.0f * std::abs (g);
    }

    // Squares the velocity term but keeps its sign, so -0.5 becomes -0.25.
    cutoffOffset = std::abs (d) * d + e;
}
