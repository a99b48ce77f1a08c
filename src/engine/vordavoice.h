// One of the instrument's eight synthesiser modules: three polyBLEP oscillators with hard sync
// and FM, a 2x oversampled state-variable filter, two envelopes, an LFO, glide, and a pan stage
// with two short delay lines. Built and bound on the processor's constructing thread; parameter
// actions, notes and rendering run on the audio thread.
#pragma once

#include "engine/AllocatedVoice.h"
#include "engine/AnalogEnvelope.h"
#include "engine/ModDelayLine.h"
#include "engine/ModWaveTables.h"
#include "engine/OversampledStateVariableFilter.h"
#include "engine/ParameterCatalogue.h"
#include "engine/RuntimeRandom.h"
#include "engine/SimpleObject.h"
#include "engine/SimpleParam.h"
#include "engine/VoiceModuleConstants.h"
#include "engine/VoiceModuleHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class vordavoice : public SimpleObject, public AllocatedVoice, public juce::ChangeBroadcaster
{
public:
    // The module's own engine parameters, in creation order: the catalogue's voice-module rows.
    enum Parameter
    {
        VORDA_VOICE_MODULE_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR) parameterCount
    };

    using ParamIdMap = std::map<juce::String, SimpleParam*>;

    vordavoice (const ModWaveTables& tables, int moduleNumber, juce::AudioProcessorValueTreeState& parameterState,
                VoiceModuleHost& host);
    ~vordavoice() override;

    // --- SimpleObject --------------------------------------------------------------------------
    bool addParamWithCallback (SimpleParam* parameter, std::function<void (float)> action, const juce::String& hostId,
                               bool notifyNow) override;
    void setSampleRate (double rate) override;
    void setTempo (double beatsPerMinute, double secondValue) override; // audio thread
    void noteOn (int note, int velocity, int sampleOffset) override;    // audio thread
    void noteOff (int note, int velocity) override;                     // audio thread
    void reset() override;                                              // audio thread
    void renderSample (double* left, double* right) override;           // audio thread

    // Audio thread. A note-off that takes effect at `sampleOffset` samples into the current block,
    // shifted by the same start delay as a note-on there, so a note keeps its played length even
    // when it starts and ends inside one block. A later note-on makes a release still pending
    // happen first: its note-off came earlier.
    void noteOffAt (int note, int velocity, int sampleOffset) noexcept override;
    bool holdsNoteAfterPendingRelease() const noexcept override
    {
        return note != -1 && !(releasePending && !sustainHold);
    }

    // --- links set by the processor once, before audio runs --------------------------------------
    void setVibratoSource (const float* multiplier) noexcept { vibratoMultiplier = multiplier; }
    void setDriftTable (const double* ring) noexcept { driftRing = ring; }
    void setNoiseTable (const double* ring) noexcept { noiseRing = ring; }
    void setNoiseReadIndex (int index) noexcept { vco3ReadPosition = index; }
    void setVco1DriftIndex (int index) noexcept { vco1Settings.driftReadPosition = index; }
    void setVco2DriftIndex (int index) noexcept { vco2Settings.driftReadPosition = index; }

    // --- grouped editing and lock ------------------------------------------------------------------
    // Message or audio thread: the module's parameter bound to a per-module host ID, or null. Never
    // inserts anything into the map.
    SimpleParam* paramForId (const juce::String& hostId) const;
    void linkParameterGroups();
    void setLocked (bool shouldBeLocked) noexcept;
    bool isLocked() const noexcept { return locked; }
    void setEditMode (int mode) noexcept;
    int getEditMode() const noexcept { return editMode.load(); }

    // --- notes, pitch and velocity terms (audio thread) --------------------------------------------
    void triggerNote (int note, int velocity) noexcept;
    void finishNote() noexcept;
    void updateVco1Pitch() noexcept;
    void updateVco2Pitch() noexcept;
    void updateVco3Pitch() noexcept;
    void updateVco1Velocity() noexcept;
    void updateVco2Velocity() noexcept;
    void updateVco3Velocity() noexcept;
    void updateAmplitude() noexcept;
    void updateFilterTracking() noexcept;
    void updateResonance() noexcept;
    void updateFilterMode() noexcept;
    void updateVco1ModVelocity() noexcept;
    void updateVco2ModVelocity() noexcept;
    void updateEnv1Velocity (float amount) noexcept;
    void updateEnv2Velocity (float amount) noexcept;
    void setKeyscaleMode (float value) noexcept;
    void refreshKeyscaleIfChanged() noexcept;
    void setPan() noexcept;

    // --- LFO and modulation (audio thread) ------------------------------------------------------------
    float syncRateToSamples (float noteLengthIndex) noexcept;
    void updateLfoRate (float syncValue) noexcept;
    void buildLfoTable (int waveIndex, float depth) noexcept;

    // --- analogue spread and performance inputs (audio thread) ------------------------------------
    void setDetune (float amount) noexcept;
    void setVintage (float amount) noexcept;
    void setPressure (float pressure) noexcept;
    void setSustain (bool on) noexcept override;

    // Flags the voice allocator and the processor set on the module.
    void setLegato (bool on) noexcept { legato = on; }
    void setRestartOnNextNote (bool on) noexcept override { restartOnNextNote = on; }
    void setSkipGlide (bool on) noexcept override { skipGlide = on; }

    // Mono legato keyboard mode: legato notes change pitch without restarting the envelopes.
    void setKeyboardLegato (bool on) noexcept override;
    void setGlideBypass (bool on) noexcept { glideBypass = on; }
    void setMidiBendTarget (double target) noexcept { midiBendTarget = target; }

    // --- read-only views for the processor, the editor and tests -----------------------------------
    SimpleParam& getParameter (Parameter which) const noexcept { return *parameters[which]; }
    AnalogEnvelope& getEnvelope1() const noexcept { return *env1Settings.envelope; }
    AnalogEnvelope& getEnvelope2() const noexcept { return *env2Settings.envelope; }
    const ParamIdMap& getParamIdMap() const noexcept { return paramIdMap; }
    int getModuleNumber() const noexcept { return moduleNumber; }
    int getModuleIndex() const noexcept { return moduleNumber - 1; }
    const juce::String& getTreeId() const noexcept { return treeId; }
    int getBendRange() const noexcept { return bendRange; }
    int getPitchNote() const noexcept { return pitchNote; }
    bool isActive() const noexcept { return active; }
    bool isSustainHeld() const noexcept { return sustainHold; }
    bool isMuted() const noexcept { return muted; }
    int getGlideLength() const noexcept { return glideLength; }
    double getVco1Target() const noexcept { return vco1Settings.glide.target; }
    double getVco2Target() const noexcept { return vco2Settings.glide.target; }
    double getVco3Target() const noexcept { return vco3.target; }
    float getVco1Current() const noexcept { return vco1Settings.glide.current; }
    float getVco2Current() const noexcept { return vco2Settings.glide.current; }
    float getVco3Current() const noexcept { return vco3.current; }
    float getLeftGain() const noexcept { return leftGain; }
    float getRightGain() const noexcept { return rightGain; }
    int getVelocityIndex() const noexcept { return velocityIndex; }
    int getKeyscaleIndex() const noexcept { return keyscaleIndex; }
    float getCutoffOffset() const noexcept { return cutoffOffset; }
    float getAmplitudeTotal() const noexcept { return amplitudeTotal; }
    float getResonanceTotal() const noexcept { return resonanceTotal; }
    float getHighPassWeight() const noexcept { return highPassWeight; }
    float getFilterCoefficientG() const noexcept { return static_cast<float> (filter.coefficientG()); }
    std::array<float, 3> getRandomFrequencyOffsets() const noexcept
    {
        return {vco1Settings.randomOffset, vco2Settings.randomOffset, vco3RandomOffset};
    }

    static constexpr float panLaw = 0.7f;
    // The pan lines delay the far channel by at most 1 ms (with room to spare) and go down to the
    // delay line's 3-sample floor instead of its usual 10 ms, which would make every note late.
    static constexpr double panLineLongestDelaySeconds = 0.002;
    static constexpr int tableSize = ModWaveTables::tableSize;

private:
    using Action = void (*) (vordavoice&, float);
    static const std::array<Action, parameterCount>& parameterActions();

    // A glided oscillator frequency: the target, where the glide has reached and its step.
    struct GlidedFrequency
    {
        double target = 0.0;
        float current = 0.0f;
        float increment = 0.0f;
        int counter = 0;
    };

    enum class ModulationSource
    {
        envelope1,
        envelope2,
        vco3Signal,
        lfo,
        constantOne
    };

    // Everything VCO1 or VCO2 keeps: the parameters it reads, its per-module constants and random
    // offset, its pitch glide, its wave levels and width, its modulation source and amounts, its
    // velocity, pressure and spread terms, its drift read position and its phase. The two
    // oscillators differ only in these values, so every action and update takes one of them.
    struct OscillatorSettings
    {
        struct Parameters
        {
            Parameter frequency, coarse, pulseWidth, velocity, modulationVelocity, modulationPressure;
        };

        struct SpreadRows
        {
            const vorda::voice::ModuleSpreadRow* tracking; // forwards: tracking spread; reversed: pitch offset
            const vorda::voice::ModuleSpreadRow* width;
            const vorda::voice::ModuleSpreadRow* reference; // Hz the tracking spread pivots on
        };

        OscillatorSettings (Parameters parametersToRead, SpreadRows rows, ModulationSource initialSource,
                            float initialSawLevel)
            : sawLevel (initialSawLevel), source (initialSource), frequencyParameter (parametersToRead.frequency),
              coarseParameter (parametersToRead.coarse), pulseWidthParameter (parametersToRead.pulseWidth),
              velocityParameter (parametersToRead.velocity),
              modulationVelocityParameter (parametersToRead.modulationVelocity),
              modulationPressureParameter (parametersToRead.modulationPressure), trackingRow (rows.tracking),
              widthRow (rows.width), referenceRow (rows.reference)
        {
        }

        // Read every sample: kept together, first.
        double phase = 0.0;
        GlidedFrequency glide;
        double fmAmount = 0.0, pwmAmount = 0.0;
        float sawLevel, pulseLevel = 0.0f;
        float width = 0.5f;
        float sawVelocity = 0.0f, pulseVelocity = 0.0f, widthVelocity = 0.0f, fmVelocity = 0.0f;
        float fmPressure = 0.0f, widthPressure = 0.0f;
        ModulationSource source;
        int driftReadPosition = 0;

        // Read when a note starts or a setting changes.
        const Parameter frequencyParameter, coarseParameter, pulseWidthParameter, velocityParameter,
            modulationVelocityParameter, modulationPressureParameter;
        const vorda::voice::ModuleSpreadRow* const trackingRow;
        const vorda::voice::ModuleSpreadRow* const widthRow;
        const vorda::voice::ModuleSpreadRow* const referenceRow;
        float randomOffset = 0.0f;
        float trackingSpread = 0.0f, pitchOffset = 0.0f, widthSpread = 0.0f;
    };

    // What ENV1 or ENV2 brings to the module: the envelope itself, its velocity parameter, its
    // Vintage spread rows with their scaling (amount x perAmount + floor), and its latest output.
    struct EnvelopeSettings
    {
        struct Spread
        {
            const vorda::voice::ModuleSpreadRow* row;
            float perAmount;
            float floor;

            float at (float amount, int moduleNumber) const noexcept
            {
                return (perAmount * amount + floor) * row->forModule (moduleNumber);
            }
        };

        EnvelopeSettings (Parameter velocity, Spread gainSpread, Spread attackSpread, Spread decaySpread)
            : velocityParameter (velocity), gain (gainSpread), attack (attackSpread), decay (decaySpread)
        {
        }

        const Parameter velocityParameter;
        const Spread gain, attack, decay;
        AnalogEnvelope* envelope = nullptr; // a child: owned through the node tree
        double output = 0.0;
    };

    void createParameters();
    void afterParameterCreated (Parameter which);
    void createEnvelope (EnvelopeSettings& settings, const char* envelopeName);
    void buildParamMap();
    float value (Parameter which) const noexcept { return appliedValues[which]; }
    float glideSamples (float seconds);

    // Parameter actions (audio thread).
    void applyPortamento (float seconds) noexcept;
    void applyPitchbendAmount (float range) noexcept;
    void applyOctave (float octaveValue) noexcept;
    void applyCoarse (OscillatorSettings& oscillator) noexcept;
    void applyGlobalTune (float tuningHz) noexcept;
    void applyWaveMix (OscillatorSettings& oscillator, float mix) noexcept;
    void applyVco3Mix (float mix) noexcept;
    void applyPulseWidth (OscillatorSettings& oscillator, float width) noexcept;
    void applyModulationAmount (OscillatorSettings& oscillator, float amount) noexcept;
    void applyModulationSource (ModulationSource& source, ModulationSource envelope, float selection) noexcept;
    void applyFilterCutoff (float cutoff) noexcept;
    void applyFilterResonance (float resonance) noexcept;
    void applyFilterModulationDepth (float depth) noexcept;
    void applyVelocityCurve (float curveIndex) noexcept;
    void applyKeyscaleCentre (float centre) noexcept;
    void applyMute (float muteValue) noexcept;
    void applyLfoWave (float wave) noexcept;
    void applyLfoRate (float rate) noexcept;
    void applyLfoSyncRate (float index) noexcept;
    void applyLfoIntro (float seconds) noexcept;
    void applyLfoSyncIntro (float index) noexcept;
    void applyVco3Intro (float seconds) noexcept;
    void applyVco3SyncIntro (float index) noexcept;
    void applyVco3OutWave (float wave) noexcept;
    void applyVco3ExternalSource (float external) noexcept;
    void applyVco3EnvSource (float source) noexcept;
    void applyPressureTrim (float) noexcept { setPressure (pressure); }

    // The shared steps of VCO1 and VCO2 (audio thread).
    void updateOscillatorPitch (OscillatorSettings& oscillator) noexcept;
    void updateOscillatorVelocity (OscillatorSettings& oscillator) noexcept;
    void updateOscillatorModVelocity (OscillatorSettings& oscillator) noexcept;
    void updateOscillatorPressure (OscillatorSettings& oscillator, float newPressure) noexcept;
    void updateOscillatorDetune (OscillatorSettings& oscillator, float amount) noexcept;
    void updateOscillatorWidth (OscillatorSettings& oscillator) noexcept;
    void updateEnvelopeVelocity (EnvelopeSettings& envelope, float amount) noexcept;
    void updateEnvelopeVintage (EnvelopeSettings& envelope, float amount) noexcept;

    void startGlide (GlidedFrequency& oscillator) noexcept;
    void jumpToTarget (GlidedFrequency& oscillator, bool keepRoundingRemainder) noexcept;
    int computeKeyscaleIndex (int note) const noexcept;
    float velocityCurveValue() const noexcept;
    void postActivity (bool isNowActive) noexcept;
    double readDrift (int& position) const noexcept;
    double modulationValue (ModulationSource source) const noexcept;
    float compensationGain (double frequency) const noexcept;
    void releaseNow (int note, int velocity) noexcept;
    float syncedSamplesOfIntro (float introValue) noexcept;

    // Audio thread: the renderer's steps for one sample.
    void advanceNoteTiming() noexcept;
    void advanceGlides() noexcept;
    void advanceLfo() noexcept;
    double renderVco3 (double bend) noexcept;
    double renderVco1AndVco2 (double bend) noexcept;
    double renderFilter (double input) noexcept;
    double renderAmplifiedSample() noexcept;

    // Audio thread: one sample up to the amplifier (steps 2 to 24), then the note's end when ENV1 has
    // died away; the pan stage is the caller's. The voice allocator's block rendering uses it for
    // the samples it does not render across modules.
    double renderModuleSample() noexcept;

    // The block rendering reads and writes the per-sample state directly.
    friend class VoiceLaneRenderer;

    // --- links ---
    const ModWaveTables& tables;
    const int moduleNumber;
    juce::AudioProcessorValueTreeState& parameterState;
    VoiceModuleHost& host;
    const juce::String treeId;
    std::atomic<int> editMode{1};
    ParamIdMap paramIdMap;

    // --- owned ---
    std::array<SimpleParam*, parameterCount> parameters{};
    std::array<float, parameterCount> appliedValues{};
    std::unique_ptr<ModDelayLine> leftLine, rightLine;
    std::unique_ptr<float[]> lfoTable;
    std::unique_ptr<float[]> compensationTable;
    std::unique_ptr<WaveTableRef> cosineTable;
    RuntimeRandom& random; // the host's, shared by all modules

    // --- the two main oscillators and the two envelopes ---
    // VCO1 starts as a full-level sawtooth modulated by ENV1, VCO2 silent and modulated by ENV2,
    // until their actions run.
    OscillatorSettings vco1Settings{{vco1Frequency, vco1Coarse, vco1PulseWidth, vco1AmplitudeVelocity,
                                     vco1ModulationVelocity, vco1ModulationPressure},
                                    {&vorda::voice::ModuleSpreadConstants::vco1Tracking,
                                     &vorda::voice::ModuleSpreadConstants::vco1Width,
                                     &vorda::voice::ModuleSpreadConstants::vco1ReferenceHz},
                                    ModulationSource::envelope1,
                                    1.0f};
    OscillatorSettings vco2Settings{
        {vco2Frequency, vco2Coarse, vco2PulseWidth, vco2Velocity, vco2ModulationVelocity, vco2ModulationPressure},
        {&vorda::voice::ModuleSpreadConstants::vco2Tracking, &vorda::voice::ModuleSpreadConstants::vco2Width,
         &vorda::voice::ModuleSpreadConstants::vco2ReferenceHz},
        ModulationSource::envelope2,
        0.0f};
    EnvelopeSettings env1Settings{env1Velocity,
                                  {&vorda::voice::ModuleSpreadConstants::env1Gain, 0.11f, 0.02f},
                                  {&vorda::voice::ModuleSpreadConstants::env1Attack, 0.01f, 0.001f},
                                  {&vorda::voice::ModuleSpreadConstants::env1Decay, 0.01f, 0.002f}};
    EnvelopeSettings env2Settings{env2Velocity,
                                  {&vorda::voice::ModuleSpreadConstants::env2Gain, 0.3f, 0.05f},
                                  {&vorda::voice::ModuleSpreadConstants::env2Attack, 0.011f, 0.001f},
                                  {&vorda::voice::ModuleSpreadConstants::env2Decay, 0.011f, 0.001f}};

    // --- links set after construction ---
    const float* vibratoMultiplier = &unityVibrato;
    const double* driftRing = silentRing;
    const double* noiseRing = silentRing;
    int vco3ReadPosition = 0;
    static constexpr float unityVibrato = 1.0f;
    static const double silentRing[];

    // --- rates ---
    double sampleRateReciprocal = 1.0 / 44100.0;
    double doubleSampleRate = 88200.0;
    double tempo = 0.0, tempoSecondValue = 0.0;

    // --- notes and pitch ---
    int pendingNote = -1, pendingVelocity = 0, pendingOffset = 0, sampleCounter = 0;
    bool notePending = false;
    int pendingReleaseNote = -1, pendingReleaseVelocity = 0, releaseCountdown = 0;
    bool releasePending = false;
    int pitchNote = 0;
    bool sustainHold = false, legato = false, restartOnNextNote = true, skipGlide = false, glideBypass = false;
    bool active = false, muted = false, locked = false;
    int velocityIndex = 0, keyscaleIndex = 0, keyscaleCentre = 64;
    std::atomic<std::uint8_t> keyscaleExponential{0}, keyscaleChanged{0};
    float keyscaleRatio = 1.0f;
    const float* velocityCurve = nullptr;
    const float* keyscaleCurve = nullptr;
    GlidedFrequency vco3;
    float vco3RandomOffset = 0.0f;
    int glideLength = 150;
    float octaveFactor = 1.0f;
    int bendRange = 2;
    double internalBendFactor = 1.0, internalBend = 1.0, midiBendTarget = 1.0, midiBend = 1.0;

    // --- velocity terms of VCO3, the amplifier and the filter ---
    float vco3WaveVelocity = 0, vco3NoiseVelocity = 0, amplitudeVelocityTerm = 0, cutoffOffset = 0;
    float resonanceVelocityTerm = 0, modeVelocityTerm = 0;
    float amplitudeTotal = 1.0f;

    // --- spread offsets of the filter and the LFO (set by Vintage; zero until then) ---
    float cutoffSpread = 0, resonanceSpread = 0, modeSpread = 0, lfoSpread = 0;

    // --- pressure ---
    float pressure = 0, pressureFilterTerm = 0, pressureAmplitudeTerm = 0, lfoPressureTerm = 0;

    // --- VCO3 and sync ---
    double vco3Phase = 0;
    float vco3WaveLevel = 0, vco3NoiseLevel = 0;
    bool hardSync = false;
    ModulationSource filterSource = ModulationSource::envelope2;

    // --- LFO and VCO3 modulator ---
    int lfoWaveIndex = 0;
    float lfoPhase = 0, lfoIncrement = 0, lfoPeriod = 1, lfoIntroPhase = 0, lfoIntroIncrement = tableSize;
    bool lfoSynced = false;
    double lfoValue = 0;
    const float* lfoIntroCurve = nullptr;
    float vco3IntroPhase = 0, vco3IntroIncrement = tableSize;
    const float* vco3IntroCurve = nullptr;
    int vco3WaveChoice = 1;
    bool vco3UsesNoise = false;
    ModulationSource vco3EnvelopeInput = ModulationSource::constantOne;
    double vco3ModulationSignal = 0;
    double vco3Saw = 0, vco3Square = 0, vco3Sine = 0, vco3Noise = 0;

    // --- filter and amplifier ---
    vorda::voice::OversampledStateVariableFilter filter;
    double smoothedCutoff = 0;
    float cutoffTerm = 0.49f, filterDepth = 0, highPassWeight = 0, lowPassWeight = 1;
    float resonanceTerm = 0, resonanceTotal = 0;
    bool bandPassOutput = false;
    float smoothedAmplitude = 0;

    // --- pan ---
    float leftGain = 1, rightGain = 1;
    int leftLineDelay = -1, rightLineDelay = -1; // last delays asked of the pan lines

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (vordavoice)
};
