#include "engine/AnalogEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double attackAim = 1.05; // the attack aims past full level, like a charging capacitor
constexpr double attackEnd = 0.99;
constexpr double releaseFloor = 0.0005;
constexpr double timeScale = 2.2;
constexpr double startDelaySeconds = 0.001;
constexpr double fastReleaseSeconds = 0.01;
} // namespace

AnalogEnvelope::AnalogEnvelope (std::string nameOfEnvelope, unsigned int moduleNumber,
                                LockFreeQueue<SimpleParam*>& changedParameterQueue)
    : SimpleObject (&changedParameterQueue), voiceNumber (moduleNumber), envelopeName (std::move (nameOfEnvelope))
{
    setName (envelopeName);

    const std::string parameterPrefix = "ENV" + envelopeName;
    const juce::String hostPrefix = "voice" + juce::String (voiceNumber) + "env" + juce::String (envelopeName);

    attackParam = std::make_unique<SimpleParam> (parameterPrefix + "/Attack", 0.0f, 0.0f, 2.2f, SimpleParam::continuous,
                                                 false, "ae");
    decayParam = std::make_unique<SimpleParam> (parameterPrefix + "/Decay", 0.1f, 0.0f, 4.5f, SimpleParam::continuous,
                                                false, "ae");
    sustainParam = std::make_unique<SimpleParam> (parameterPrefix + "/Sustain", 1.0f, 0.0f, 1.0f,
                                                  SimpleParam::continuous, false, "%");
    scaleParam = std::make_unique<SimpleParam> ("Scale", 0.0f, -1.0f, 1.0f, SimpleParam::continuous, false, "");

    addParamWithCallback (
        attackParam.get(), [this] (float) { updateAttack(); }, hostPrefix + "attack", true);
    addParamWithCallback (
        decayParam.get(), [this] (float decay) { updateDecay (decay); }, hostPrefix + "decay", true);
    addParamWithCallback (
        sustainParam.get(), [this] (float sustain) { sustainLevel = sustain; }, hostPrefix + "sustain", true);
    addParam (scaleParam.get());

    // Usable before the first block has run the queued callbacks.
    updateAttack();
    updateDecay (decayParam->getValue());
}

AnalogEnvelope::~AnalogEnvelope() = default;

double AnalogEnvelope::coefficientFor (double seconds) const
{
    return std::exp (-1.0 / (seconds * sampleRate));
}

// Audio thread.
void AnalogEnvelope::updateAttack()
{
    const float control = attackParam->getSmoothedValue() + scale + attackModulation;
    const double seconds = std::max (attackParam->getMinimum(), control) * timeScale + attackOffset;
    attackCoef = coefficientFor (seconds);
    attackInput = 1.0 - attackCoef;
}

// Audio thread.
void AnalogEnvelope::updateDecay (float decayControl)
{
    if (decayControl > 0.0f)
        decayControl += decayModulation;

    const double seconds = std::max (0.0f, decayControl) * timeScale + decayOffset;
    decayCoef = coefficientFor (seconds);
    decayInput = 1.0 - decayCoef;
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
    startCountdown = static_cast<int> (sampleRate * startDelaySeconds + sampleOffset);
    releaseCoef = decayCoef;
}

// Audio thread.
void AnalogEnvelope::noteOff (int noteNumber, int)
{
    if (noteNumber == -1)
        releaseCoef = coefficientFor (fastReleaseSeconds);

    stage = releaseStage;
    startPending = false;
    note = -1;
}

// Audio thread.
void AnalogEnvelope::reset()
{
    level = 0.0;
}

// Audio thread.
void AnalogEnvelope::renderSample (double* output, double*)
{
    switch (stage)
    {
    case attackStage:
        if (level >= attackEnd)
        {
            stage = decaySustainStage;
            level = attackEnd;
        }
        else
        {
            level = level * attackCoef + attackInput * attackAim;
        }
        break;

    case decaySustainStage:
        level = sustainLevel * decayInput + decayCoef * level;
        break;

    case releaseStage:
        if (level <= releaseFloor && note == -1)
        {
            level = 0.0;
            idle = true;
        }
        else
        {
            level *= releaseCoef;
        }
        break;

    default:
        break;
    }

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

    const double squared = level * level;
    const auto shaped = static_cast<float> (squared * squared * gain);
    *output = static_cast<double> (std::clamp (shaped, 0.0f, 1.0f));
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
    attackModulation = attackPosition * attackPosition * attackPosition * attackDepth;
    decayModulation = decayPosition * decayPosition * decayPosition * decayDepth;

    attackParam->runChangeCallback (attackParam->getSmoothedValue());
    decayParam->runChangeCallback (decayParam->getSmoothedValue());
}

// Audio thread.
void AnalogEnvelope::applyScale()
{
    scale = scaleParam->getSmoothedValue();
    attackParam->runChangeCallback (attackParam->getSmoothedValue());
}
