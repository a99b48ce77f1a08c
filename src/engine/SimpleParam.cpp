#include "engine/SimpleParam.h"

#include "engine/CutoffLaw.h"
#include "engine/SimpleObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace
{
// Whole-number display of a value: truncation toward zero, like a plain integer conversion.
std::string wholeNumber (double v)
{
    return std::to_string (static_cast<int> (v));
}

// Texts for a control centred at 0.5 that blends two things, "Off" in the middle.
std::string blendText (const std::string& name, float v, const char* belowHalf, const char* aboveHalf)
{
    if (v < 0.5f)
        return name + ":" + wholeNumber ((0.5 - v) * 2 * 100) + belowHalf;
    if (v > 0.5f)
        return name + ":" + wholeNumber ((v - 0.5) * 2 * 100) + aboveHalf;
    return name + ":Off";
}

// The host parameter whose held value this thread is announcing: its engine parameters already
// have it. The audio thread reads it too (its own parameter writes come back through the listener):
// the initial-exec model keeps it in the static block, so even inside a plug-in loaded at run time
// the first read on a thread allocates nothing, as a dynamically allocated block would.
__attribute__ ((tls_model ("initial-exec"))) thread_local const juce::AudioProcessorParameter* announcedParameter =
    nullptr;
} // namespace

SimpleParam::SimpleParam (std::string parameterName, float defaultPlainValue, float minimumValue, float maximumValue,
                          int parameterKind, bool smoothed, const std::string& code)
    : SimpleParam (std::move (parameterName), defaultPlainValue, minimumValue, maximumValue, parameterKind, smoothed,
                   ParameterUnits::fromCode (code))
{
    unitCode = code;
}

SimpleParam::SimpleParam (std::string parameterName, float defaultPlainValue, float minimumValue, float maximumValue,
                          int parameterKind, bool smoothed, ParameterUnit parameterUnit)
    : minimum (minimumValue), maximum (maximumValue), kind (parameterKind), name (std::move (parameterName)),
      unit (parameterUnit), unitCode (ParameterUnits::codeOf (parameterUnit)), lastHostValue (defaultPlainValue),
      defaultValue (defaultPlainValue), value (defaultPlainValue), rampCurrent (defaultPlainValue),
      rampTarget (defaultPlainValue), rampTime (smoothed ? smoothingTime : 0.0f)
{
    rampLength = static_cast<int> (std::floor (initialRampSampleRate * static_cast<double> (rampTime)));
}

SimpleParam::~SimpleParam()
{
    if (hostParameter != nullptr)
        hostParameter->removeListener (this);
}

// --- host side ---

void SimpleParam::parameterValueChanged (int, float normalisedValue)
{
    if (!std::isfinite (normalisedValue) || locked.load() ||
        (hostParameter != nullptr && announcedParameter == hostParameter))
        return;

    applyHostValue (normalisedValue);

    const auto mode = groupMode.load();
    if (mode == linkedGroup)
        propagateLinked (normalisedValue);
    else if (mode == offsetGroup)
        propagateOffset (normalisedValue);

    lastHostValue.store (normalisedValue);
}

void SimpleParam::applyHostValue (float normalisedValue)
{
    if (!std::isfinite (normalisedValue))
        return;

    // The value is stored before the notify callback tests the queued flag, so a drain that
    // finds the flag already set still reads this value.
    value.store (plainFromNormalised (juce::jlimit (0.0f, 1.0f, normalisedValue)));
    notify();
}

void SimpleParam::propagateLinked (float normalisedValue)
{
    for (auto* member : group)
    {
        if (member == nullptr || member->isLocked())
            continue;

        // The silent setter: neither the host nor the member's listeners hear it now; the message
        // thread tells them later.
        if (member->hostParameter != nullptr)
        {
            member->hostParameter->setValue (normalisedValue);
            member->markHostBehind();
        }

        member->applyHostValue (normalisedValue);
        member->lastHostValue.store (normalisedValue);
    }
}

void SimpleParam::propagateOffset (float normalisedValue)
{
    const float delta = normalisedValue - lastHostValue.load();

    for (auto* member : group)
    {
        if (member == nullptr || member->isLocked())
            continue;

        const float current = member->hostParameter != nullptr ? member->hostParameter->getValue()
                                                               : member->normalisedFromPlain (member->getValue());
        const float wanted = current + delta - member->groupOffset.load();

        // A member pinned at a limit remembers how far past it the move would have gone, so a
        // move back first uses up that distance before the member leaves the limit.
        float overshoot = (wanted > 1.0f || wanted < 0.0f) ? current - wanted : 0.0f;
        member->groupOffset.store (juce::jlimit (-1.0f, 1.0f, overshoot));

        const float reached = juce::jlimit (0.0f, 1.0f, wanted);
        if (member->hostParameter != nullptr)
        {
            member->hostParameter->setValue (reached);
            member->markHostBehind();
        }

        member->applyHostValue (reached);
        member->lastHostValue.store (wanted);
    }
}

void SimpleParam::setValue (float plainValue)
{
    if (locked.load() || !std::isfinite (plainValue))
        return;

    if (hostParameter == nullptr)
    {
        value.store (plainValue);
        return;
    }

    const auto& range = hostParameter->getNormalisableRange();
    const float normalised = range.convertTo0to1 (juce::jlimit (minimum, maximum, plainValue));
    hostParameter->setValue (normalised);
    hostParameter->setValueNotifyingHost (normalised);
    markHostBehind();
}

bool SimpleParam::tellHostIfBehind()
{
    // Cleared before the value is read: a move after this point marks the parameter again.
    if (hostParameter == nullptr || !hostBehind.load() || !hostBehind.exchange (false))
        return false;

    announceHeldValue (*hostParameter);
    return true;
}

void SimpleParam::announceHeldValue (juce::AudioProcessorParameter& parameter)
{
    const auto* outer = announcedParameter;
    announcedParameter = &parameter;
    // Told, not set again: a host's write on another thread at this moment is never undone.
    parameter.sendValueChangedMessageToListeners (parameter.getValue());
    announcedParameter = outer;
}

void SimpleParam::setNormalisedValue (float normalisedValue)
{
    if (!std::isfinite (normalisedValue))
        return;

    if (ParameterUnits::usesCubeLaw (unit))
        normalisedValue = normalisedValue * normalisedValue * normalisedValue;

    setValue (minimum + (maximum - minimum) * normalisedValue);
}

float SimpleParam::plainFromNormalised (float normalisedValue) const
{
    if (hostParameter == nullptr)
        return minimum + (maximum - minimum) * normalisedValue;

    const auto& range = hostParameter->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (normalisedValue));
}

float SimpleParam::normalisedFromPlain (float plainValue) const
{
    if (hostParameter == nullptr)
        return maximum > minimum ? juce::jlimit (0.0f, 1.0f, (plainValue - minimum) / (maximum - minimum)) : 0.0f;

    const auto& range = hostParameter->getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (plainValue));
}

// --- callbacks and queueing ---

void SimpleParam::setChangeCallback (ChangeCallback callback, const juce::String& parameterId)
{
    changeCallback = std::move (callback);
    hostParameterId = parameterId;
}

void SimpleParam::setNotifyCallback (NotifyCallback callback)
{
    notifyCallback = std::move (callback);
}

void SimpleParam::notifyThroughQueue (LockFreeQueue<SimpleParam*>& queue)
{
    notifyCallback = [this, &queue] { queueIn (queue); };
}

bool SimpleParam::queueIn (LockFreeQueue<SimpleParam*>& queue) noexcept
{
    if (queued.exchange (true))
        return false;

    if (queue.push (this))
        return true;

    // Not in the queue after all; the next change must be able to try again.
    queued.store (false);
    return false;
}

void SimpleParam::notify()
{
    if (notifyCallback)
        notifyCallback();
}

// Audio thread.
void SimpleParam::notifyChange()
{
    // Cleared before the value is read: a producer that stores a newer value after this point
    // either finds the flag clear and queues again, or its value is the one read below.
    queued.store (false);

    if (changeCallback)
        changeCallback (getSmoothedValue());

    if (rampRemaining >= 1)
        notify();
}

// Audio thread.
void SimpleParam::runChangeCallback (float newValue)
{
    if (changeCallback)
        changeCallback (newValue);
}

// --- host binding ---

void SimpleParam::attachHostParameter (juce::RangedAudioParameter* parameter)
{
    if (parameter == hostParameter)
        return;

    if (hostParameter != nullptr)
        hostParameter->removeListener (this);

    hostParameter = parameter;
    if (hostParameter == nullptr)
        return;

    hostParameter->addListener (this);

    const auto& range = hostParameter->getNormalisableRange();
    minimum = range.start;
    maximum = range.end;

    const float normalised = hostParameter->getValue();
    if (std::isfinite (normalised))
        value.store (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised))));
}

// --- smoothing ---

// Audio thread.
float SimpleParam::getSmoothedValue() noexcept
{
    const float target = value.load();

    if (target != rampTarget || std::isnan (rampTarget))
    {
        // A change mid-ramp starts a new full-length ramp from where the ramp is now.
        rampTarget = target;
        rampRemaining = rampLength;
        if (rampLength > 0)
            rampStep = (target - rampCurrent) / static_cast<float> (rampLength);
        else
            rampCurrent = target;
    }

    float result = rampTarget;
    if (rampRemaining > 0)
    {
        --rampRemaining;
        // The last step lands on the target itself rather than on an accumulated sum.
        rampCurrent = rampRemaining == 0 ? rampTarget : rampCurrent + rampStep;
        result = rampCurrent;
    }

    if (kind == stepped || kind == toggle)
        result = std::trunc (result);

    return result;
}

// Audio thread.
float SimpleParam::getNormalisedValue() noexcept
{
    const float span = maximum - minimum;
    const float smoothed = getSmoothedValue();
    if (span == 0.0f)
        return 0.0f;

    const float position = (smoothed - minimum) / span;
    return ParameterUnits::usesCubeLaw (unit) ? std::cbrt (position) : position;
}

void SimpleParam::setSampleRate (double sampleRate) noexcept
{
    if (!(sampleRate > 0.0) || !std::isfinite (sampleRate))
        return;

    rampSampleRate = static_cast<float> (sampleRate);
    rampLength = static_cast<int> (std::floor (sampleRate * static_cast<double> (rampTime)));
}

// --- link group ---

void SimpleParam::setGroupMode (int mode)
{
    groupMode.store (mode);

    if (mode == offsetGroup)
    {
        groupOffset.store (0.0f);
        lastHostValue.store (normalisedFromPlain (value.load()));
    }
}

void SimpleParam::addToGroup (SimpleParam* member)
{
    group.push_back (member);
}

// --- description ---

std::string SimpleParam::getFullName() const
{
    return owner != nullptr ? owner->getPath() + name : name;
}

void SimpleParam::setUnit (ParameterUnit newUnit)
{
    unit = newUnit;
    unitCode = ParameterUnits::codeOf (newUnit);
    if (owner != nullptr)
        owner->paramUnitChanged (this);
}

void SimpleParam::setUnit (const std::string& newUnitCode)
{
    setUnit (ParameterUnits::fromCode (newUnitCode));
    unitCode = newUnitCode;
}

std::string SimpleParam::getText()
{
    if (kind != continuous && kind != stepped && kind != toggle)
        return {};

    const float v = getSmoothedValue();

    if (kind == stepped || kind == toggle)
    {
        const int index = static_cast<int> (v);
        if (usesChoiceNames)
        {
            if (index < 0 || static_cast<std::size_t> (index) >= choiceNames.size())
                throw std::out_of_range ("invalid vector subscript");
            return name + ":" + choiceNames[static_cast<std::size_t> (index)];
        }
        return name + ":" + std::to_string (index) + unitCode;
    }

    switch (unit)
    {
    case ParameterUnit::percent:
        return name + ":" + wholeNumber (v * 100) + "%";

    case ParameterUnit::cutoff:
        return name + ":" + wholeNumber (static_cast<float> (CutoffLaw::hertzFromPosition (v))) + "Hz";

    case ParameterUnit::waveMix:
        return blendText (name, v, "% Saw", "% Square");

    case ParameterUnit::vco3Mix:
        return blendText (name, v, "% VCO3 Wave", "% Noise");

    case ParameterUnit::modulationMix:
        return blendText (name, v, "% Freq", "% Pulse");

    case ParameterUnit::filterModulation:
        if (v < 0.5f)
            return name + ":-" + wholeNumber ((0.5 - v) * 200) + "%";
        if (v > 0.5f)
            return name + ":+" + wholeNumber ((v - 0.5) * 200) + "%";
        return name + ":Off";

    case ParameterUnit::pan:
    {
        const int right = static_cast<int> (v * 100);
        return name + ":" + std::to_string (100 - right) + "/" + std::to_string (right);
    }

    case ParameterUnit::envelopeTime:
        return name + ":" + wholeNumber (v * 3 * 1000) + "ms";

    case ParameterUnit::milliseconds:
        return name + ":" + wholeNumber (v * 1000) + "ms";

    case ParameterUnit::none:
    case ParameterUnit::seconds:
    case ParameterUnit::hertz:
    case ParameterUnit::lowercaseHertz:
    case ParameterUnit::other:
        break;
    }

    char number[64];
    std::snprintf (number, sizeof (number), "%.4f", static_cast<double> (v));
    return name + ":" + number + unitCode;
}
