// Attack, decay-sustain and release envelope of a voice module, built from one-pole exponential
// segments like an analogue circuit; output is the fourth power of the internal level. Every note
// start waits 1 ms plus its offset inside the block, while the previous sound keeps releasing.
// Constructed with its voice module; everything else runs on the audio thread.
#pragma once

#include "engine/AnalogEnvelopeLaw.h"
#include "engine/ParameterCatalogue.h"
#include "engine/SimpleObject.h"

#include <array>
#include <memory>
#include <string>

class AnalogEnvelope : public SimpleObject
{
public:
    // Both envelopes' parameters, in catalogue order: ENV1's four, then ENV2's.
    enum Parameter
    {
        VORDA_ENVELOPE_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR) parameterCount
    };

    enum Stage
    {
        attackStage = vorda::voice::envelopelaw::attackStage,
        decaySustainStage = vorda::voice::envelopelaw::decaySustainStage,
        releaseStage = vorda::voice::envelopelaw::releaseStage
    };

    // envelopeName is "1" or "2" (which of the catalogue's envelope rows it takes); voiceNumber 1 to 8
    // forms the host IDs ("voice" + module number + the row's base ID).
    // The attack, decay and sustain parameters queue themselves in changedParameterQueue at once,
    // so their callbacks run at the start of the first block; the voice module binds them.
    AnalogEnvelope (std::string envelopeName, unsigned int voiceNumber,
                    LockFreeQueue<SimpleParam*>& changedParameterQueue);
    ~AnalogEnvelope() override;

    // An envelope has no children.
    bool addChild (SimpleObject*) override { return false; }

    // Audio thread. Ignored for velocity -1, and while a note is held with no-retrigger set.
    void noteOn (int noteNumber, int noteVelocity, int sampleOffset) override;

    // Audio thread. Note -1 releases with a fixed 10 ms time constant instead of the decay time.
    void noteOff (int noteNumber, int noteVelocity) override;

    // Audio thread.
    void reset() override;

    // Audio thread. Advances one sample and assigns (not adds) the output, 0 to 1, to *output.
    // Relies on the caller's flush-to-zero: a held note at sustain 0 decays towards denormals.
    void renderSample (double* output, double* unused) override;

    // The coefficients keep the old rate until the parameters' callbacks next run.
    void setSampleRate (double newSampleRate) override;

    // Audio thread. gain := 1 + gainOffset; the attack and decay controls are offset by the
    // control position times the depth, then both coefficients are recomputed.
    void setModulation (float gainOffset, float attackDepth, float decayDepth);

    // Audio thread. Takes the "Scale" parameter's value as attack-time offset and recomputes the
    // attack coefficient.
    void applyScale();

    // Audio thread. Mono legato: a note-on while a note is held is ignored.
    void setNoRetrigger (bool shouldIgnoreRetrigger) noexcept { noRetrigger = shouldIgnoreRetrigger; }
    bool getNoRetrigger() const noexcept { return noRetrigger; }

    SimpleParam& getAttackParam() noexcept { return *attackParam; }
    SimpleParam& getDecayParam() noexcept { return *decayParam; }
    SimpleParam& getSustainParam() noexcept { return *sustainParam; }
    SimpleParam& getScaleParam() noexcept { return *scaleParam; }

    const std::string& getEnvelopeName() const noexcept { return envelopeName; }
    unsigned int getVoiceNumber() const noexcept { return voiceNumber; }
    int getStage() const noexcept { return stage; }
    double getLevel() const noexcept { return level; }
    float getGain() const noexcept { return gain; }
    bool isStartPending() const noexcept { return startPending; }
    int getStartCountdown() const noexcept { return startCountdown; }

    // Seconds added to every attack and decay time.
    static constexpr float attackOffset = 0.002f;
    static constexpr float decayOffset = 0.005f;

private:
    // The voice allocator's block rendering advances the level and stage of many envelopes at once.
    friend class VoiceLaneRenderer;

    using Action = void (*) (AnalogEnvelope&, float);
    static const std::array<Action, parameterCount>& parameterActions();

    void updateAttack();
    void updateDecay (float decayControl);
    double coefficientFor (double seconds) const;

    unsigned int voiceNumber;
    std::string envelopeName;
    int stage = releaseStage;
    double level = 0.0;
    std::unique_ptr<SimpleParam> attackParam;
    double attackCoef = 0.0;
    double attackInput = 1.0;
    std::unique_ptr<SimpleParam> decayParam;
    double decayCoef = 0.0;
    double decayInput = 1.0;
    std::unique_ptr<SimpleParam> sustainParam;
    float sustainLevel = 1.0f;
    double releaseCoef = 0.0;
    bool startPending = false;
    int startCountdown = 0;
    std::unique_ptr<SimpleParam> scaleParam;
    float scale = 0.0f;
    bool noRetrigger = false;
    float attackModulation = 0.0f;
    float decayModulation = 0.0f;
    float gain = 0.0f;
};
