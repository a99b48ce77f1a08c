/*
 * Keeps a tree of nodes and passes events down it depth first: a node updates its own state, then
 * calls the same method on its children in list order. The base class produces no sound itself, so
 * subclasses override the virtual methods to act on an event. Children are owned and deleted here,
 * while parameters are only listed. Parameters get their callbacks and IDs before
 * bindHostParameters connects them to the host.
 */
#include "engine/SimpleObject.h"

#include <algorithm>
#include <stdexcept>

SimpleObject::SimpleObject (LockFreeQueue<SimpleParam*>* changedParameterQueue) : changedQueue (changedParameterQueue)
{
}

SimpleObject::~SimpleObject()
{
    // Only the first occurrence of a pointer deletes it: with children {a, b, a}, index 2 finds a
    // at index 0 and skips it.
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        auto* child = children[i];
        const auto first = std::find (children.begin(), children.end(), child);
        if (first == children.begin() + static_cast<std::ptrdiff_t> (i))
            delete child;
    }
}

bool SimpleObject::addChild (SimpleObject* child)
{
    children.push_back (child);
    child->parent = this;
    return true;
}

bool SimpleObject::isValidChildIndex (std::size_t index) const
{
    return index < children.size();
}

bool SimpleObject::removeChild (SimpleObject* child)
{
    // The remaining children keep their order, which is also the order events reach them. A
    // pointer not in the list changes nothing and still returns true.
    children.erase (std::remove (children.begin(), children.end(), child), children.end());
    return true;
}

bool SimpleObject::addParam (SimpleParam* parameter)
{
    params.push_back (parameter);
    parameter->setOwner (this);
    return true;
}

bool SimpleObject::addParamWithCallback (SimpleParam* parameter, SimpleParam::ChangeCallback changeCallback,
                                         const juce::String& hostParameterId, bool notifyNow)
{
    parameter->setChangeCallback (std::move (changeCallback), hostParameterId);

    if (changedQueue != nullptr)
    {
        // Must precede notify(), which does nothing until a notify callback is installed. Without
        // a queue, notifyNow has no effect.
        parameter->notifyThroughQueue (*changedQueue);
        if (notifyNow)
            parameter->notify();
    }

    return addParam (parameter);
}

SimpleParam* SimpleObject::getParam (std::size_t index) const
{
    if (index >= params.size())
        throw std::out_of_range ("invalid vector subscript");
    return params[index];
}

void SimpleObject::bindHostParameters (juce::AudioProcessorValueTreeState& parameterState)
{
    for (auto* parameter : params)
    {
        const auto& id = parameter->getHostParameterId();
        if (id.isEmpty())
            continue;

        auto* hostParameter = parameterState.getParameter (id);
        // Parameters earlier in the list stay bound when this throws.
        if (hostParameter == nullptr)
            throw std::invalid_argument ("no host parameter with the ID " + id.toStdString());

        parameter->attachHostParameter (hostParameter);
    }
}

void SimpleObject::setSampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto* child : children)
        child->setSampleRate (newSampleRate);
}

void SimpleObject::settleParameterRamps() noexcept
{
    for (auto* parameter : params)
        parameter->jumpToTarget();
    for (auto* child : children)
        child->settleParameterRamps();
}

void SimpleObject::setTempo (double beatsPerMinute, double secondValue)
{
    for (auto* child : children)
        child->setTempo (beatsPerMinute, secondValue);
}

// Audio thread.
void SimpleObject::noteOn (int noteNumber, int noteVelocity, int sampleOffset)
{
    idle = false;
    note = noteNumber;
    velocity = noteVelocity;
    for (auto* child : children)
        child->noteOn (noteNumber, noteVelocity, sampleOffset);
}

// Audio thread.
void SimpleObject::noteOff (int noteNumber, int noteVelocity)
{
    // Any note-off clears the state, whichever note number it carries.
    idle = true;
    note = -1;
    velocity = 0;
    for (auto* child : children)
        child->noteOff (noteNumber, noteVelocity);
}

// Audio thread.
void SimpleObject::reset()
{
    for (auto* child : children)
        child->reset();
}

// Audio thread.
void SimpleObject::renderSample (double* left, double* right)
{
    for (auto* child : children)
        child->renderSample (left, right);
}

std::string SimpleObject::getPath() const
{
    // Recurses up to the root without adding a separator: "osc" under a root "voice" gives
    // "voiceosc".
    return parent != nullptr ? parent->getPath() + name : name;
}
