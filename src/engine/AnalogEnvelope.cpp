/*
 * Produces a voice's envelope sample by sample, by stepping one level through attack,
 * decay-sustain and release. Parameter callbacks turn control times into per-sample coefficients,
 * noteOn and noteOff set the stage and note, and renderSample applies both. A note-on does not
 * begin the attack itself: it leaves the stage in release with a countdown that renderSample runs
 * down.
 */
#include "engine/AnalogEnvelope.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace law = vorda::voice::envelopelaw;

namespace
{
constexpr double timeScale = 2.2;
constexpr double startDelaySeconds = 0.001;
constexpr double fastReleaseSeconds = 0.01;
} // namespace

AnalogEnvelope::AnalogEnvelope (std::string nameOfEnvelope, unsigned int moduleNumber,
                                LockFreeQueue<SimpleParam*>& changedParameterQueue)
    : SimpleObject (&changedParameterQueue), voiceNumber (moduleNumber), envelopeName (std::move (nameOfEnvelope))
{
    setName (envelopeName);

    // ENV1 takes the catalogue's first four envelope rows, ENV2 the next four.
    const std::size_t firstRow = envelopeName == "2" ? ParameterCatalogue::parametersPerEnvelope : 0;
    // Must keep the order of the catalogue rows, since part indexes both.
    const std::array<std::unique_ptr<SimpleParam>*, ParameterCatalogue::parametersPerEnvelope> members{
        &attackParam, &decayParam, &sustainParam, &scaleParam};

    for (std::size_t part = 0; part < members.size(); ++part)
    {
        const auto& row = ParameterCatalogue::envelopeRows[firstRow + part];
        *members[part] = ParameterCatalogue::createEngineParameter (row, static_cast<int> (voiceNumber));
        auto* parameter = members[part]->get();

        if (!row.hasHostParameter())
            addParam (parameter);
        else
            addParamWithCallback (
                parameter,
                [this, action = parameterActions()[firstRow + part]] (float value) { action (*this, value); },
                ParameterCatalogue::engineHostIdOf (row, static_cast<int> (voiceNumber)),
                row.queueing == ParameterCatalogue::FirstQueueing::atConstruction);
    }

    // Usable before the first block has run the queued callbacks.
    updateAttack();
    updateDecay (decayParam->getValue());
}

AnalogEnvelope::~AnalogEnvelope() = default;

// The change actions of the catalogue's envelope rows, in row order. Audio thread.
const std::array<AnalogEnvelope::Action, AnalogEnvelope::parameterCount>& AnalogEnvelope::parameterActions()
{
// The plus sign turns each captureless lambda into a plain function pointer; the action text uses
// the names e and x.
#define VORDA_ENVELOPE_ACTION(name, row, action)                                                                       \
    +[] ([[maybe_unused]] AnalogEnvelope& e, [[maybe_unused]] float x) { action; },
    static constexpr std::array<Action, parameterCount> actions{VORDA_ENVELOPE_PARAMETERS (VORDA_ENVELOPE_ACTION)};
#undef VORDA_ENVELOPE_ACTION
    return actions;
}

// A one-pole time constant: after this time about 37 % of the distance is left. At 48 kHz, 0.01 s
// is 480 samples, giving exp(-1/480), about 0.9979. The time must not be 0.
double AnalogEnvelope::coefficientFor (double seconds) const
{
    return std::exp (-1.0 / (seconds * sampleRate));
}

// Audio thread.
void AnalogEnvelope::updateAttack()
{
    // The parameter's minimum bounds the sum, so negative modulation cannot shorten the attack
    // further. A sum of 0.5 gives 0.5 * 2.2 + 0.002 = 1.102 s.
    const float control = attackParam->getSmoothedValue() + scale + attackModulation;
    const double seconds = std::max (attackParam->getMinimum(), control) * timeScale + attackOffset;
    attackCoef = coefficientFor (seconds);
    attackInput = 1.0 - attackCoef;
}

// Audio thread.
void AnalogEnvelope::updateDecay (float decayControl)
{
    // A decay control of 0 stays at the shortest time, 5 ms, whatever the modulation.
    if (decayControl > 0.0f)
        decayControl += decayModulation;

    const double seconds = std::max (0.0f, decayControl) * timeScale + decayOffset;
    decayCoef = coefficientFor (seconds);
    decayInput = 1.0 - decayCoef;
    // Release shares the decay time, so a decay change also alters a release under way.
    releaseCoef = decayCoef;
}

// Audio thread.
void AnalogEnvelope::noteOn (int noteNumber, int noteVelocity, int sampleOffset)
{
    if (noteVelocity == -1 || (noRetrigger && hasNote()))
        return;

    note = noteNumber;
    velocity = noteVelocity;
    stage = releaseStage;
    startPending = true;
    idle = false;
    // At 48 kHz, an offset of 16 gives 48 + 16 = 64 samples, during which the old sound keeps
    // fading.
    startCountdown = static_cast<int> (sampleRate * startDelaySeconds + sampleOffset);
    // Drops the fast coefficient that noteOff may have set for note -1, so this note's release
    // does not inherit it.
    releaseCoef = decayCoef;
}

// Audio thread.
void AnalogEnvelope::noteOff (int noteNumber, int)
{
    if (noteNumber == -1)
        releaseCoef = coefficientFor (fastReleaseSeconds);

    stage = releaseStage;
    // A note released within its start delay never reaches the attack.
    startPending = false;
    note = -1;
}

// Audio thread.
void AnalogEnvelope::reset()
{
    // The stage, the note and a pending start are left as they are.
    level = 0.0;
}

// Audio thread.
void AnalogEnvelope::renderSample (double* output, double*)
{
    switch (stage)
    {
    case attackStage:
        if (level >= law::attackEnd)
        {
            stage = decaySustainStage;
            level = law::attackEnd;
        }
        else
        {
            level = law::attackStep (level, attackCoef, attackInput);
        }
        break;

    case decaySustainStage:
        level = law::decayStep (level, static_cast<double> (sustainLevel), decayCoef, decayInput);
        break;

    case releaseStage:
        // A note waiting for its start is also in this stage; testing note keeps it from being
        // marked idle.
        if (level <= law::releaseFloor && note == -1)
        {
            level = 0.0;
            idle = true;
        }
        else
        {
            level = law::releaseStep (level, releaseCoef);
        }
        break;

    default:
        break;
    }

    // Runs after the stage step, so the first attack step falls on the sample after the one that
    // finds the countdown at 0.
    if (startPending)
    {
        if (startCountdown == 0)
        {
            stage = attackStage;
            startPending = false;
        }
        else
        {
            --startCountdown;
        }
    }

    *output = law::shapedOutput (level, static_cast<double> (gain));
}

void AnalogEnvelope::setSampleRate (double newSampleRate)
{
    SimpleObject::setSampleRate (newSampleRate);
    paramUnitChanged (attackParam.get());
    paramUnitChanged (decayParam.get());
}

// Audio thread.
void AnalogEnvelope::setModulation (float gainOffset, float attackDepth, float decayDepth)
{
    gain = 1.0f + gainOffset;

    // The "ae" unit reads normalised values as cube roots; cubing gives the control's linear
    // position in its range.
    const float attackPosition = attackParam->getNormalisedValue();
    const float decayPosition = decayParam->getNormalisedValue();
    // A normalised 0.5 is position 0.125; depth 0.8 then adds 0.1 to the control, which is 0.22 s.
    attackModulation = attackPosition * attackPosition * attackPosition * attackDepth;
    decayModulation = decayPosition * decayPosition * decayPosition * decayDepth;

    // The parameter values have not changed, so the callbacks are run by hand to bring the new
    // offsets into the coefficients.
    attackParam->runChangeCallback (attackParam->getSmoothedValue());
    decayParam->runChangeCallback (decayParam->getSmoothedValue());
}

// Audio thread.
void AnalogEnvelope::applyScale()
{
    // Feeds the sum in updateAttack only; decay and release ignore it.
    scale = scaleParam->getSmoothedValue();
    attackParam->runChangeCallback (attackParam->getSmoothedValue());
}
