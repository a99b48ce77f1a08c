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
#include "engine/RuntimeRandom.h"
#include "engine/SimpleObject.h"
#include "engine/SimpleParam.h"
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
    // The module's own engine parameters, in creation order.
    enum Parameter
    {
        portamento,
        pitchbendAmount,
        pitchbend,
        pan,
        vco1AmplitudeVelocity,
        lfoWave,
        lfoRate,
        lfoDepth,
        lfoSync,
        lfoSyncRate,
        lfoRetrigger,
        lfoIntro,
        vco1Frequency,
        vco1PulseWidth,
        vco2PulseWidth,
        vco1Mix,
        vco2Mix,
        vco1Modulation,
        vco2Modulation,
        vco1ModulationSource,
        vco2ModulationSource,
        vco2Frequency,
        fqScale,
        filterCutoff,
        filterResonance,
        filterMode,
        filterModulationDepth,
        filterModulationSource,
        filterVelocity,
        filterVelocityFunction,
        filterKeyscale,
        filterKeyscaleCentre,
        filterKeyscaleMode,
        vcoSync,
        amplitude,
        mute,
        solo,
        lock,
        octave,
        bandpass,
        vco2Velocity,
        vco3Mix,
        vco3Velocity,
        vco3Frequency,
        vco3ExternalSource,
        vco3LfoMode,
        vco3EnvSource,
        vco3OutWave,
        pressureAmount,
        pressureDestination,
        filterResonanceVelocity,
        filterModeVelocity,
        vco1ModulationVelocity,
        vco2ModulationVelocity,
        env1Velocity,
        env2Velocity,
        globalTune,
        vco1Coarse,
        vco2Coarse,
        vco3Intro,
        vco3Retrigger,
        amplitudeVelocity,
        amplitudePressure,
        vco1ModulationPressure,
        vco2ModulationPressure,
        lfoRatePressure,
        lfoSyncIntro,
        vco3SyncRate,
        vco3SyncIntro,
        vco3LfoRate,
        parameterCount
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
    // when it starts and ends inside one block. A note-on cancels a release still pending.
    void noteOffAt (int note, int velocity, int sampleOffset) noexcept override;

    // --- links set by the processor once, before audio runs --------------------------------------
    void setVibratoSource (const float* multiplier) noexcept { vibratoMultiplier = multiplier; }
    void setDriftTable (const double* ring) noexcept { driftRing = ring; }
    void setNoiseTable (const double* ring) noexcept { noiseRing = ring; }
    void setNoiseReadIndex (int index) noexcept { vco3ReadPosition = index; }
    void setVco1DriftIndex (int index) noexcept { vco1ReadPosition = index; }
    void setVco2DriftIndex (int index) noexcept { vco2ReadPosition = index; }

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
    AnalogEnvelope& getEnvelope1() const noexcept { return *envelope1; }
    AnalogEnvelope& getEnvelope2() const noexcept { return *envelope2; }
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
    double getVco1Target() const noexcept { return vco1.target; }
    double getVco2Target() const noexcept { return vco2.target; }
    double getVco3Target() const noexcept { return vco3.target; }
    float getVco1Current() const noexcept { return vco1.current; }
    float getVco2Current() const noexcept { return vco2.current; }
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
    std::array<float, 3> getRandomFrequencyOffsets() const noexcept { return randomOffsets; }

    static constexpr float oscillatorFrequencyLimit = 11500.0f;
    static constexpr float panLaw = 0.7f;
    // The pan lines delay the far channel by at most 1 ms (with room to spare) and go down to the
    // delay line's 3-sample floor instead of its usual 10 ms, which would make every note late.
    static constexpr double panLineLongestDelaySeconds = 0.002;
    static constexpr int tableSize = 65536;

private:
    struct ParameterRow;
    static const std::array<ParameterRow, parameterCount>& parameterRows();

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

    void createParameters();
    void afterParameterCreated (Parameter which);
    void buildParamMap();
    float value (Parameter which) const noexcept { return appliedValues[which]; }
    float glideSamples (float seconds);

    // Parameter actions (audio thread).
    void applyPortamento (float seconds) noexcept;
    void applyPitchbendAmount (float range) noexcept;
    void applyOctave (float octaveValue) noexcept;
    void applyCoarse (GlidedFrequency& oscillator, void (vordavoice::*update)() noexcept) noexcept;
    void applyGlobalTune (float tuningHz) noexcept;
    void applyVco1Mix (float mix) noexcept;
    void applyVco2Mix (float mix) noexcept;
    void applyVco3Mix (float mix) noexcept;
    void applyVco1PulseWidth (float width) noexcept;
    void applyVco2PulseWidth (float width) noexcept;
    void applyVco1Modulation (float amount) noexcept;
    void applyVco2Modulation (float amount) noexcept;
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

    void startGlide (GlidedFrequency& oscillator) noexcept;
    void jumpToTarget (GlidedFrequency& oscillator, bool keepRoundingRemainder) noexcept;
    int computeKeyscaleIndex (int note) const noexcept;
    float velocityCurveValue() const noexcept;
    void postActivity (bool isNowActive) noexcept;
    double readDrift (int& position) const noexcept;
    double modulationValue (ModulationSource source) const noexcept;
    float compensationGain (double frequency) const noexcept;
    void releaseNow (int note, int velocity) noexcept;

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
    AnalogEnvelope* envelope1 = nullptr; // children: owned through the node tree
    AnalogEnvelope* envelope2 = nullptr;
    std::unique_ptr<ModDelayLine> leftLine, rightLine;
    std::unique_ptr<float[]> lfoTable;
    std::unique_ptr<float[]> compensationTable;
    std::unique_ptr<WaveTableRef> cosineTable;
    std::array<float, 3> randomOffsets{};
    RuntimeRandom random;

    // --- links set after construction ---
    const float* vibratoMultiplier = &unityVibrato;
    const double* driftRing = silentRing;
    const double* noiseRing = silentRing;
    int vco3ReadPosition = 0, vco1ReadPosition = 0, vco2ReadPosition = 0;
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
    GlidedFrequency vco1, vco2, vco3;
    int glideLength = 150;
    float octaveFactor = 1.0f;
    int bendRange = 2;
    double internalBendFactor = 1.0, internalBend = 1.0, midiBendTarget = 1.0, midiBend = 1.0;

    // --- velocity terms ---
    float vco1SawVelocity = 0, vco1PulseVelocity = 0, vco2SawVelocity = 0, vco2PulseVelocity = 0;
    float vco3WaveVelocity = 0, vco3NoiseVelocity = 0, amplitudeVelocityTerm = 0, cutoffOffset = 0;
    float resonanceVelocityTerm = 0, modeVelocityTerm = 0;
    float vco1WidthVelocity = 0, vco1FmVelocity = 0, vco2WidthVelocity = 0, vco2FmVelocity = 0;
    float amplitudeTotal = 1.0f;

    // --- spread offsets (set by Detune and Vintage; zero until then) ---
    float cutoffSpread = 0, resonanceSpread = 0, modeSpread = 0, vco1TrackingSpread = 0, vco2TrackingSpread = 0;
    float vco1PitchOffset = 0, vco2PitchOffset = 0, vco1WidthSpread = 0, vco2WidthSpread = 0, lfoSpread = 0;

    // --- pressure ---
    float pressure = 0, pressureFilterTerm = 0, pressureAmplitudeTerm = 0, lfoPressureTerm = 0;
    float vco1FmPressure = 0, vco1WidthPressure = 0, vco2FmPressure = 0, vco2WidthPressure = 0;

    // --- oscillators ---
    double vco1Phase = 0, vco2Phase = 0, vco3Phase = 0;
    float vco1SawLevel = 1, vco1PulseLevel = 0, vco2SawLevel = 0, vco2PulseLevel = 0;
    float vco3WaveLevel = 0, vco3NoiseLevel = 0;
    float vco1Width = 0.5f, vco2Width = 0.5f;
    bool hardSync = false;
    double vco1FmAmount = 0, vco1PwmAmount = 0, vco2FmAmount = 0, vco2PwmAmount = 0;
    ModulationSource vco1Source = ModulationSource::envelope1, vco2Source = ModulationSource::envelope2;
    ModulationSource filterSource = ModulationSource::envelope2;

    // --- LFO and VCO3 modulator ---
    int lfoWaveIndex = 0;
    float lfoPhase = 0, lfoIncrement = 0, lfoPeriod = 1, lfoIntroPhase = 0, lfoIntroIncrement = 65536;
    bool lfoSynced = false;
    double lfoValue = 0;
    const float* lfoIntroCurve = nullptr;
    float vco3IntroPhase = 0, vco3IntroIncrement = 65536;
    const float* vco3IntroCurve = nullptr;
    int vco3WaveChoice = 1;
    bool vco3UsesNoise = false;
    ModulationSource vco3EnvelopeInput = ModulationSource::constantOne;
    double vco3ModulationSignal = 0;
    double envelope1Output = 0, envelope2Output = 0;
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
