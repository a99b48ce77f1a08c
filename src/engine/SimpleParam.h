// The engine's copy of one host parameter: it hears host changes on whatever thread makes them,
// keeps the plain value in an atomic, carries the change to its link group and queues itself for
// the audio thread, which runs its change callback at the start of the next block. A value it was
// given without the host hearing of it (a link group's move) is marked, and the message thread
// tells the host later. Unbound parameters are plain (optionally smoothed) values that their node
// sets itself.
#pragma once

#include "engine/LockFreeQueue.h"
#include "engine/ParameterUnit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class SimpleObject;

class SimpleParam : public juce::AudioProcessorParameter::Listener
{
public:
    enum Kind
    {
        continuous = 0,
        stepped = 1,
        toggle = 2
    };

    // The same numbers as the instrument's edit mode.
    enum GroupMode
    {
        linkedGroup = 0,
        ungrouped = 1,
        offsetGroup = 2
    };

    using ChangeCallback = std::function<void (float)>;
    using NotifyCallback = std::function<void()>;

    // Smoothed parameters ramp over 1 ms, counted in steps of the rate given to setSampleRate
    // (48 steps until then).
    static constexpr float smoothingTime = 0.001f;
    static constexpr double initialRampSampleRate = 48000.0;

    SimpleParam (std::string name, float defaultValue, float minimum, float maximum, int kind, bool smoothed,
                 ParameterUnit unit);

    // The same with the unit given by its code text ("%", "cf", "ae", ...); a code that names no
    // unit is kept and shown after the number.
    SimpleParam (std::string name, float defaultValue, float minimum, float maximum, int kind, bool smoothed,
                 const std::string& unitCode);

    // Stops listening to the host parameter, so no host change can reach a destroyed parameter.
    ~SimpleParam() override;

    SimpleParam (const SimpleParam&) = delete;
    SimpleParam& operator= (const SimpleParam&) = delete;

    // --- host side (any thread) ---

    // Listener callback: normalised value x of the bound host parameter. Ignored while locked, when
    // x is not finite or when it announces a value this parameter already holds; otherwise stores
    // the value, moves the link group and queues.
    void parameterValueChanged (int parameterIndex, float normalisedValue) override;
    void parameterGestureChanged (int, bool) override {}

    // Stores the plain value of normalised x (clamped, converted with the host range and snapped)
    // and calls the notify callback.
    void applyHostValue (float normalisedValue);

    // Unbound: stores the value as given. Bound: clamps, normalises and sets the host parameter
    // (set, then set-and-notify), so the change returns through parameterValueChanged, and marks
    // the host as behind (the change actions call it on the audio thread, where a host hears of no
    // change). Ignored while locked or when the value is not finite.
    virtual void setValue (float plainValue);

    // For the units "ae" and "s" the position is cubed first (a cube-law control).
    void setNormalisedValue (float normalisedValue);

    // The target value, not smoothed.
    float getValue() const noexcept { return value.load(); }

    // --- callbacks and queueing ---

    // Construction time: the change callback and the ID of the host parameter to bind.
    void setChangeCallback (ChangeCallback callback, const juce::String& hostParameterId);
    void setNotifyCallback (NotifyCallback callback);

    // Installs a notify callback that puts this parameter into the queue through queueIn.
    void notifyThroughQueue (LockFreeQueue<SimpleParam*>& queue);

    // Any thread. Pushes this parameter unless it already waits in a queue, so each parameter
    // holds at most one entry: the value travels in the atomic, one entry is enough to apply the
    // newest one. Returns true when this call pushed it.
    bool queueIn (LockFreeQueue<SimpleParam*>& queue) noexcept;

    // Calls the notify callback, if any. Any thread.
    void notify();

    bool hasChangeCallback() const noexcept { return static_cast<bool> (changeCallback); }
    bool hasNotifyCallback() const noexcept { return static_cast<bool> (notifyCallback); }
    bool isQueued() const noexcept { return queued.load(); }

    // Audio thread: the drain runs this for each entry it took from the changed-parameter queue.
    // Marks the parameter as no longer queued before reading its value, runs the change callback
    // with the next smoothed value, and queues again while a ramp is still running.
    void notifyChange();

    // Runs the change callback, if any, with the given value. Audio thread.
    void runChangeCallback (float newValue);

    // --- host binding (construction thread) ---

    const juce::String& getHostParameterId() const noexcept { return hostParameterId; }

    // Listens to the host parameter, takes its range as minimum and maximum, and its current
    // value as this parameter's value.
    void attachHostParameter (juce::RangedAudioParameter* parameter);
    juce::RangedAudioParameter* getHostParameter() const noexcept { return hostParameter; }

    // --- smoothing (audio thread) ---

    // Next value of the smoothing ramp; each call advances the ramp one step. Stepped and toggle
    // parameters read as whole numbers (truncated toward zero).
    float getSmoothedValue() noexcept;

    // (smoothed value - minimum) / range; its cube root for the units "ae" and "s".
    float getNormalisedValue() noexcept;

    void setSampleRate (double sampleRate) noexcept;
    int getRampLength() const noexcept { return rampLength; }
    int getRampRemaining() const noexcept { return rampRemaining; }

    // --- link group ---

    // Message thread (edit mode changes); read by the host threads that propagate changes.
    void setGroupMode (int mode);
    int getGroupMode() const noexcept { return groupMode.load(); }

    // Construction time.
    void addToGroup (SimpleParam* member);
    const std::vector<SimpleParam*>& getGroup() const noexcept { return group; }

    float getGroupOffset() const noexcept { return groupOffset.load(); }
    float getLastHostValue() const noexcept { return lastHostValue.load(); }

    // Audio thread: ends any ramp at the value itself, for a value nothing has sounded with yet.
    void jumpToTarget() noexcept
    {
        rampCurrent = rampTarget = value.load();
        rampRemaining = 0;
    }

    // --- telling the host (a host hears of a change only when it is made on the message thread) ---

    // Any thread: the host parameter moved without the host being told (a link group moved it,
    // setValue set it, or its owner set it on the audio thread).
    void markHostBehind() noexcept { hostBehind.store (true); }

    // Message thread: when the host parameter moved without the host being told, tells the host
    // (and the parameter's other listeners) the value it holds now. Whether it told.
    bool tellHostIfBehind();

    // Tells the host and every listener of the host parameter the value it holds, which the engine
    // parameters bound to it already have: they let this announcement pass, so it never moves a
    // link group. Any thread but the audio thread.
    static void announceHeldValue (juce::AudioProcessorParameter& parameter);

    // While locked, host changes and group propagation pass this parameter by.
    void setLocked (bool shouldBeLocked) noexcept { locked.store (shouldBeLocked); }
    bool isLocked() const noexcept { return locked.load(); }

    // --- description ---

    void setOwner (SimpleObject* newOwner) noexcept { owner = newOwner; }
    SimpleObject* getOwner() const noexcept { return owner; }

    const std::string& getName() const noexcept { return name; }
    ParameterUnit getUnit() const noexcept { return unit; }
    const std::string& getUnitCode() const noexcept { return unitCode; }
    int getKind() const noexcept { return kind; }
    float getMinimum() const noexcept { return minimum; }
    float getMaximum() const noexcept { return maximum; }
    float getDefaultValue() const noexcept { return defaultValue; }

    // The owner's path followed directly by the name.
    virtual std::string getFullName() const;

    // Display text for the current smoothed value (reading it advances the ramp). Throws
    // std::out_of_range for a choice index outside the choice names.
    virtual std::string getText();

    // Replaces the unit and tells the owner.
    virtual void setUnit (ParameterUnit newUnit);
    void setUnit (const std::string& newUnitCode);

    void setUsesChoiceNames (bool shouldUseChoiceNames) noexcept { usesChoiceNames = shouldUseChoiceNames; }
    void addChoiceName (std::string choiceName) { choiceNames.push_back (std::move (choiceName)); }
    bool getUsesChoiceNames() const noexcept { return usesChoiceNames; }
    const std::vector<std::string>& getChoiceNames() const noexcept { return choiceNames; }

private:
    float plainFromNormalised (float normalisedValue) const;
    float normalisedFromPlain (float plainValue) const;
    void propagateLinked (float normalisedValue);
    void propagateOffset (float normalisedValue);

    ChangeCallback changeCallback;
    NotifyCallback notifyCallback;
    juce::RangedAudioParameter* hostParameter = nullptr;
    juce::String hostParameterId;
    bool usesChoiceNames = false;
    std::vector<std::string> choiceNames;
    float minimum;
    float maximum;
    int kind;
    std::string name;
    ParameterUnit unit;
    std::string unitCode;
    SimpleObject* owner = nullptr;
    std::atomic<float> groupOffset{0.0f};
    std::atomic<int> groupMode{ungrouped};
    std::atomic<float> lastHostValue;
    std::vector<SimpleParam*> group;
    std::atomic<bool> locked{false};
    float defaultValue;
    std::atomic<float> value;
    std::atomic<bool> queued{false};
    std::atomic<bool> hostBehind{false};
    float rampCurrent;
    float rampTarget;
    float rampSampleRate = static_cast<float> (initialRampSampleRate);
    int rampRemaining = 0;
    int rampLength;
    float rampStep = 0.0f;
    float rampTime;
};
