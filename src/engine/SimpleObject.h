// Base of every node of the synthesis engine's tree (processor, voice allocator, voice modules,
// envelopes): its engine parameters, its owned children, and the events that enter at the root and
// travel down. Built and bound on the thread that creates the processor; everything else runs on
// the audio thread and never locks or allocates.
#pragma once

#include "engine/LockFreeQueue.h"
#include "engine/SimpleParam.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <string>
#include <vector>

class SimpleObject
{
public:
    // Nodes whose parameters follow host parameters pass the processor's changed-parameter queue;
    // addParamWithCallback then makes each such parameter queue itself there when it changes.
    explicit SimpleObject (LockFreeQueue<SimpleParam*>* changedParameterQueue = nullptr);

    // Deletes the children (each once, even if added twice). Parameters belong to the subclass
    // that created them.
    virtual ~SimpleObject();

    SimpleObject (const SimpleObject&) = delete;
    SimpleObject& operator= (const SimpleObject&) = delete;

    // --- tree (construction thread) ---

    // Appends the child, takes ownership and becomes its parent. Subclasses may refuse.
    virtual bool addChild (SimpleObject* child);
    virtual bool isValidChildIndex (std::size_t index) const;

    // Removes every occurrence of the pointer and hands ownership back to the caller.
    virtual bool removeChild (SimpleObject* child);

    // --- parameters (construction thread) ---

    // Appends the parameter and becomes its owner (the node still has to delete it).
    virtual bool addParam (SimpleParam* parameter);

    // Installs the change callback and host ID, then adds the parameter. With a changed-parameter
    // queue the parameter also queues itself there on every change, and notifyNow queues it at
    // once so its callback first runs at the start of the first audio block.
    virtual bool addParamWithCallback (SimpleParam* parameter, SimpleParam::ChangeCallback changeCallback,
                                       const juce::String& hostParameterId, bool notifyNow);

    // Throws std::out_of_range ("invalid vector subscript") for an index at or beyond the count.
    SimpleParam* getParam (std::size_t index) const;
    std::size_t getNumParams() const noexcept { return params.size(); }

    // Binds every parameter with a host ID to that host parameter of the state, in list order.
    // An ID the state lacks is a programming error: throws std::invalid_argument naming it.
    void bindHostParameters (juce::AudioProcessorValueTreeState& parameterState);

    // --- events (audio thread, except setSampleRate and setTempo at preparation) ---

    virtual bool isIdle() const { return idle; }
    virtual bool hasNote() const { return note != -1; }
    virtual void paramUnitChanged (SimpleParam*) {}
    virtual void setSampleRate (double newSampleRate);
    virtual void setTempo (double beatsPerMinute, double secondValue);
    // Preparation, while no block renders and nothing sounds: every smoothed parameter of this node
    // and its children stands at its target, so a value set before it (a restored state) owes no
    // glide from the one it replaced.
    void settleParameterRamps() noexcept;

    // sampleOffset: where the event lies inside the current block, in samples.
    virtual void noteOn (int noteNumber, int noteVelocity, int sampleOffset);

    // Note -1 releases whatever sounds; it is passed on unchanged.
    virtual void noteOff (int noteNumber, int noteVelocity);
    virtual void reset();

    // Each renderer adds its sample into the two accumulators.
    virtual void renderSample (double* left, double* right);

    // --- naming ---

    // The parent's path followed directly by this node's name.
    std::string getPath() const;
    void setName (std::string newName) { name = std::move (newName); }
    const std::string& getName() const noexcept { return name; }

    // Sets the parent without touching any child list.
    void setParent (SimpleObject* newParent) noexcept { parent = newParent; }
    SimpleObject* getParent() const noexcept { return parent; }

    std::size_t getNumChildren() const noexcept { return children.size(); }
    SimpleObject* getChild (std::size_t index) const noexcept
    {
        return index < children.size() ? children[index] : nullptr;
    }

    double getSampleRate() const noexcept { return sampleRate; }
    int getNote() const noexcept { return note; }
    int getVelocity() const noexcept { return velocity; }

    LockFreeQueue<SimpleParam*>* getChangedParameterQueue() const noexcept { return changedQueue; }

    // Written by the voice allocator (solo handling, the MIDI channel of the note it started),
    // read by the allocator, the voice modules and the processor's pressure handling.
    bool mutedBySolo = false;
    bool soloed = false;
    int channel = 0;

protected:
    void setChangedParameterQueue (LockFreeQueue<SimpleParam*>* queue) noexcept { changedQueue = queue; }

    std::vector<SimpleParam*> params;
    std::vector<SimpleObject*> children;
    SimpleObject* parent = nullptr;
    std::string name = "unnamed";
    bool idle = true;
    double sampleRate = 44100.0;
    int note = -1;
    int velocity = 0;

private:
    LockFreeQueue<SimpleParam*>* changedQueue = nullptr;
};
