// The voice module's engine parameters: created from the parameter catalogue's voice-module rows
// (construction thread), and the change actions those rows name (audio thread).
#include "engine/vordavoice.h"

#include "engine/VoiceModuleMath.h"

using vorda::voice::clampValue;

// The change actions of the catalogue's voice-module rows, in row order. Audio thread.
const std::array<vordavoice::Action, vordavoice::parameterCount>& vordavoice::parameterActions()
{
// Each row becomes a lambda without captures, and the unary plus turns it into a plain function
// pointer. The action text may use v for the module and x for the new value; a row that ignores
// either compiles without a warning.
#define VORDA_VOICE_MODULE_ACTION(name, row, action)                                                                   \
    +[] ([[maybe_unused]] vordavoice& v, [[maybe_unused]] float x) { action; },
    // The position in this array is the parameter's index, so it must stay in step with the
    // Parameter enum and with voiceModuleRows, which createParameters reads at the same index.
    static constexpr std::array<Action, parameterCount> actions{
        VORDA_VOICE_MODULE_PARAMETERS (VORDA_VOICE_MODULE_ACTION)};
#undef VORDA_VOICE_MODULE_ACTION
    return actions;
}

// Creates the parameters strictly in row order and calls afterParameterCreated after each one.
// That hook reads parameters made earlier, so moving a row can break the setup that depends on it.
void vordavoice::createParameters()
{
    const auto& actions = parameterActions();

    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& row = ParameterCatalogue::voiceModuleRows[i];
        const auto which = static_cast<Parameter> (i);
        // release() gives up the smart pointer's ownership; from here on the raw pointer is stored
        // in parameters and passed on when it is registered.
        auto* parameter = ParameterCatalogue::createEngineParameter (row, moduleNumber).release();
        parameters[i] = parameter;
        // Holds the row's default until the callback below stores a newer value.
        appliedValues[i] = row.engineDefault;

        if (!row.hasHostParameter())
        {
            addParam (parameter);
        }
        else
        {
            addParamWithCallback (
                parameter,
                [this, which, action = actions[i]] (float newValue)
                {
                    // Stored before the action runs, so that anything the action calls already
                    // finds the new value in appliedValues.
                    appliedValues[static_cast<std::size_t> (which)] = newValue;
                    action (*this, newValue);
                },
                ParameterCatalogue::engineHostIdOf (row, moduleNumber),
                row.queueing == ParameterCatalogue::FirstQueueing::atConstruction);
        }

        afterParameterCreated (which);
    }
}

// What the module sets up between its parameters, at the points where later ones rely on it.
void vordavoice::afterParameterCreated (Parameter which)
{
    if (which == vco1AmplitudeVelocity)
    {
        // Depth 0 fills the table with zeros, so it has defined contents before the later rows are
        // created.
        buildLfoTable (0, 0.0f);
    }
    else if (which == lfoIntro)
    {
        lfoIntroCurve = tables.curve (ModWaveTables::power3);
        // The envelopes are built at this point in the sequence, which fixes where their
        // parameters land in the params list.
        createEnvelope (env1Settings, "1");
        createEnvelope (env2Settings, "2");
    }
    else if (which == fqScale)
    {
        const float* curve = tables.curve (static_cast<int> (parameters[fqScale]->getValue()));
        // Stores the complement of the chosen curve: where the curve is 0.3, the table holds 0.7.
        for (int i = 0; i < tableSize; ++i)
            compensationTable[static_cast<std::size_t> (i)] = 1.0f - curve[i];
    }
    else if (which == filterKeyscaleCentre)
    {
        // Reads filterVelocityFunction through its pointer, so that row must come before
        // filterKeyscaleCentre.
        velocityCurve = tables.curve (static_cast<int> (parameters[filterVelocityFunction]->getValue()));
        keyscaleCurve = tables.curve (ModWaveTables::sinePower1_5);
    }
    else if (which == amplitude)
    {
        // Both pan lines must exist by now. They start empty with no feedback or modulation;
        // setPan later changes just their delay and damping.
        for (auto* line : {leftLine.get(), rightLine.get()})
        {
            line->setFeedback (0.0);
            line->setMix (1.0);
            line->setDamping (1.0);
            line->disableModulation();
            line->clear();
        }
    }
    else if (which == vco3Intro)
    {
        vco3IntroCurve = tables.curve (ModWaveTables::power3);
    }
}

// The envelope joins the module as a child; its parameters join the module's list too.
void vordavoice::createEnvelope (EnvelopeSettings& settings, const char* envelopeName)
{
    settings.envelope =
        new AnalogEnvelope (envelopeName, static_cast<unsigned int> (moduleNumber), host.getChangedParameterQueue());
    settings.envelope->setName (settings.envelope->getEnvelopeName());
    addChild (settings.envelope);

    // The list receives the envelope's own parameter pointers, not copies.
    for (std::size_t i = 0; i < settings.envelope->getNumParams(); ++i)
        params.push_back (settings.envelope->getParam (i));
}

bool vordavoice::addParamWithCallback (SimpleParam* parameter, std::function<void (float)> action,
                                       const juce::String& hostId, bool notifyNow)
{
    return SimpleObject::addParamWithCallback (parameter, std::move (action), hostId, notifyNow);
}

// The parameters the link groups and the editor address by host ID.
void vordavoice::buildParamMap()
{
    auto add = [this] (SimpleParam* parameter) { paramIdMap.emplace (parameter->getHostParameterId(), parameter); };

    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (ParameterCatalogue::voiceModuleRows[i].linkedAcrossModules)
            add (parameters[i]);

    // Runs on across both envelopes without a reset, and advances for unlinked rows too. If the
    // first envelope has 5 parameters, the second starts at row 5, so envelopeRows must follow
    // getParam order, envelope 1 first.
    std::size_t envelopeRow = 0;
    for (const auto* settings : {&env1Settings, &env2Settings})
        for (std::size_t i = 0; i < settings->envelope->getNumParams(); ++i)
            if (ParameterCatalogue::envelopeRows[envelopeRow++].linkedAcrossModules)
                add (settings->envelope->getParam (i));
}

//==================================================================================================
// Pitch actions

float vordavoice::glideSamples (float seconds)
{
    // Each call draws a new random number, so equal settings give slightly different glide times.
    // A draw of 16384 stretches by 1.18: 0.1 s at 48000 Hz becomes 4800 * 1.18 + 1 = 5665 samples.
    const float stretch = 1.0f + 0.36f * static_cast<float> (random.next()) / 32768.0f;
    return stretch * static_cast<float> (seconds * sampleRate) + 1.0f;
}

void vordavoice::applyPortamento (float seconds) noexcept
{
    // The glide length is kept at one sample or more, and is set before the pitch updates.
    glideLength = std::max (1, static_cast<int> (glideSamples (seconds)));
    updateVco1Pitch();
    updateVco2Pitch();
    updateVco3Pitch();
}

void vordavoice::applyPitchbendAmount (float range) noexcept
{
    bendRange = static_cast<int> (range);
    // Truncated to whole cents: a bend of 0.5 with a range of 2 gives 100 cents, a factor of about
    // 1.059.
    const int cents = static_cast<int> (parameters[pitchbend]->getValue() * range * 100.0f);
    internalBendFactor = std::pow (2.0, cents / 1200.0);
}

void vordavoice::applyOctave (float octaveValue) noexcept
{
    // Only exactly 1 and -1 shift the pitch; any other value means no shift.
    octaveFactor = octaveValue == 1.0f ? 2.0f : (octaveValue == -1.0f ? 0.5f : 1.0f);
    updateVco1Pitch();
    updateVco2Pitch();
    updateVco3Pitch();
    // The jumps follow the pitch updates so that they land on the new targets instead of gliding
    // there.
    jumpToTarget (vco1Settings.glide, true);
    jumpToTarget (vco2Settings.glide, true);
    jumpToTarget (vco3, false);
}

void vordavoice::applyCoarse (OscillatorSettings& oscillator) noexcept
{
    // Update first, then jump, for the same reason as in applyOctave.
    updateOscillatorPitch (oscillator);
    jumpToTarget (oscillator.glide, true);
}

void vordavoice::applyGlobalTune (float tuningHz) noexcept
{
    updateVco1Pitch();
    updateVco2Pitch();
    updateVco3Pitch();
    host.setReferenceToneTuning (tuningHz);
}

//==================================================================================================
// Velocity curve and key tracking actions

void vordavoice::applyVelocityCurve (float curveIndex) noexcept
{
    velocityCurve = tables.curve (static_cast<int> (curveIndex));
}

void vordavoice::applyKeyscaleCentre (float centre) noexcept
{
    keyscaleCentre = static_cast<int> (centre);
    // The index is worked out again for the current note with the new centre, before the filter
    // tracking is updated.
    keyscaleIndex = computeKeyscaleIndex (pitchNote);
    updateFilterTracking();
}

void vordavoice::setKeyscaleMode (float modeValue) noexcept
{
    // The mode is stored before the flag, so a reader that sees the flag also sees the new mode.
    // The tracking itself is left to refreshKeyscaleIfChanged.
    keyscaleExponential.store (modeValue != 0.0f ? 1 : 0);
    keyscaleChanged.store (1);
}

void vordavoice::refreshKeyscaleIfChanged() noexcept
{
    if (keyscaleChanged.load() != 0)
    {
        updateFilterTracking();
        keyscaleChanged.store (0);
    }
}

//==================================================================================================
// Oscillator, filter and amplifier actions

void vordavoice::applyWaveMix (OscillatorSettings& oscillator, float mix) noexcept
{
    // Saw alone at mix 0, silence at 0.5, then saw and inverted pulse rising together: a mix of
    // 0.75 gives 0.5 and -0.5.
    oscillator.sawLevel = mix <= 0.5f ? (0.5f - mix) * 2.0f : (mix - 0.5f) * 2.0f;
    oscillator.pulseLevel = mix <= 0.5f ? 0.0f : -oscillator.sawLevel;
}

void vordavoice::applyVco3Mix (float mix) noexcept
{
    // The two halves do not overlap: wave alone below 0.5, noise alone above it, and both silent
    // at exactly 0.5.
    vco3WaveLevel = mix <= 0.5f ? (0.5f - mix) * 2.0f : 0.0f;
    vco3NoiseLevel = mix >= 0.5f ? (mix - 0.5f) * 2.0f : 0.0f;
}

void vordavoice::applyPulseWidth (OscillatorSettings& oscillator, float width) noexcept
{
    // Uses the width passed in, with the same limits as updateOscillatorWidth, which reads the
    // parameter instead.
    oscillator.width = clampValue (width + oscillator.widthSpread, 0.02f, 0.9f);
}

// FM to the left of centre, pulse-width modulation to the right, a dead zone from 0.49 to 0.51.
void vordavoice::applyModulationAmount (OscillatorSettings& oscillator, float amount) noexcept
{
    // The power of 2.5 makes FM gentle near the centre: an amount of 0.24 gives about 0.18, and 0
    // gives about 0.95. Pulse-width modulation is linear and reaches 0.49 at an amount of 1.
    oscillator.fmAmount = amount <= 0.49f ? static_cast<float> (std::pow ((0.49f - amount) * 2.0f, 2.5f)) : 0.0f;
    oscillator.pwmAmount = amount >= 0.51f ? static_cast<float> (amount - 0.51f) : 0.0f;
}

void vordavoice::applyModulationSource (ModulationSource& source, ModulationSource envelope, float selection) noexcept
{
    // The caller supplies the envelope that selection 0 stands for, and an unknown selection
    // leaves the source as it was.
    switch (static_cast<int> (selection))
    {
    case 0:
        source = envelope;
        break;
    case 1:
        source = ModulationSource::vco3Signal;
        break;
    case 2:
        source = ModulationSource::lfo;
        break;
    default:
        break;
    }
}

void vordavoice::applyFilterCutoff (float cutoff) noexcept
{
    cutoffTerm = cutoff * cutoff;
}

void vordavoice::applyFilterResonance (float resonance) noexcept
{
    // The cube gives finer steps at the low end: 0.5 becomes 0.125.
    resonanceTerm = resonance * resonance * resonance;
    updateResonance();
}

void vordavoice::applyFilterModulationDepth (float depth) noexcept
{
    // Maps 0 to 1 onto -1 to 1, so 0.5 means no modulation and 0.25 gives -0.5.
    filterDepth = 2.0f * depth - 1.0f;
}

void vordavoice::applyMute (float muteValue) noexcept
{
    muted = muteValue != 0.0f;
    // The mute state is always stored, but activity is posted only for a module that is not idle,
    // and not while the host is loading state.
    if (!idle && !host.isStateLoading())
        postActivity (!muted);
}

void vordavoice::setPan() noexcept
{
    // The clamp keeps both bases of the powers below from going negative, where a fractional
    // exponent would give NaN.
    const float p = clampValue (value (pan), 0.0f, 1.0f);
    // Neither side falls below a gain of 0.25, even with the pan hard over to the other side.
    leftGain = std::pow (1.0f - p, panLaw) * 0.75f + 0.25f;
    rightGain = std::pow (p, panLaw) * 0.75f + 0.25f;

    // Samples in one millisecond, the longest delay the far side can get.
    const auto unit = static_cast<float> (sampleRate * 0.001);
    const float d = (p - 0.5f) * 2.0f;
    ModDelayLine& nearLine = d < 0.0f ? *leftLine : *rightLine;
    ModDelayLine& farLine = d < 0.0f ? *rightLine : *leftLine;

    // At 48000 Hz a pan of 0.75 gives d = 0.5, so the left line is delayed by 24 samples and the
    // right by none. At the centre both delays are 0, so it does not matter that the right line
    // counts as near.
    const int farDelay = static_cast<int> (std::abs (d) * unit);
    const bool leftIsNear = d < 0.0f;
    const int leftDelay = leftIsNear ? 0 : farDelay;
    const int rightDelay = leftIsNear ? farDelay : 0;

    // The action runs once per block while the pan value ramps; asking again for the delay a line
    // already glides to would restart its glide from wherever it has got to.
    if (leftDelay != leftLineDelay)
        leftLine->setDelayWithGlide (leftLineDelay = leftDelay);
    if (rightDelay != rightLineDelay)
        rightLine->setDelayWithGlide (rightLineDelay = rightDelay);
    nearLine.setDamping (0.0);
    // Damping on the far side grows with the distance from the centre, up to 0.25. The near line
    // is reset to 0 because it may have been the far one before.
    farLine.setDamping (std::abs (d) * 0.25);
}
