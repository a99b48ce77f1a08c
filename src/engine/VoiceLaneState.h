// The voice modules' per-sample state laid out across modules: one lane per sounding module, every
// field an array of eight values, so one vector register holds a field of two, four or eight modules.
// VoiceLaneRenderer fills it from the modules before a stretch of samples and writes it back after;
// the vectorised kernel (one build per instruction set) advances it. Audio thread; plain data only.
#pragma once

namespace vorda::voice::lanes
{
inline constexpr int laneCount = 8;
inline constexpr int maximumSamples = 512;

// Fields the kernel advances every sample, then the settings it only reads (held for the stretch).
// Every value is a double; where the per-sample code keeps a float, the kernel rounds to float
// wherever that code does, so the lanes hold exactly the float values.
// clang-format off
#define VORDA_VOICE_LANE_ADVANCED_FIELDS(X) \
    X (glide1Current) X (glide1Counter) X (glide2Current) X (glide2Counter) X (glide3Current) X (glide3Counter) \
    X (phase1) X (phase2) X (phase3) \
    X (intro3Phase) X (lfoIntroPhase) X (lfoPhase) X (lfoValue) \
    X (internalBend) X (midiBend) \
    X (vco3Signal) \
    X (smoothedCutoff) X (filterS1) X (filterS2) X (filterPrevious) X (filterG) X (filterK) X (filterH) \
    X (smoothedAmplitude)
#define VORDA_VOICE_LANE_SETTING_FIELDS(X) \
    X (glide1Target) X (glide1Increment) X (glide2Target) X (glide2Increment) X (glide3Target) X (glide3Increment) \
    X (glideLength) \
    X (widthModulation1) X (width1) X (fmModulation1) X (sawLevel1) X (pulseLevel1) X (source1) \
    X (widthModulation2) X (width2) X (fmModulation2) X (sawLevel2) X (pulseLevel2) X (source2) \
    X (hardSync) \
    X (waveLevel3) X (noiseLevel3) X (waveChoice3) X (usesNoise3) X (envelopeInput3) X (intro3Increment) \
    X (lfoStep) X (lfoIntroIncrement) X (lfoIsNoise) \
    X (internalBendFactor) X (midiBendTarget) X (followsVibrato) X (ownVibrato) \
    X (cutoffTarget) X (filterDepth) X (filterSource) X (cutoffSpread) X (keyscaleExponential) \
    X (keyscaleRatio) X (keyscaleAmount) X (keyscaleRemainder) X (resonance) X (ceilingHz) X (bandPass) \
    X (highPassWeight) X (lowPassWeight) \
    X (amplitudeTarget) \
    X (sampleRateReciprocal) X (doubleSampleRate)
#define VORDA_VOICE_LANE_FIELDS(X) VORDA_VOICE_LANE_ADVANCED_FIELDS (X) VORDA_VOICE_LANE_SETTING_FIELDS (X)

// The same for each of a module's two envelopes (released: 1 once its note is off).
#define VORDA_ENVELOPE_LANE_ADVANCED_FIELDS(X) X (level) X (stage) X (output)
#define VORDA_ENVELOPE_LANE_SETTING_FIELDS(X) \
    X (attackCoef) X (attackInput) X (decayCoef) X (decayInput) X (sustain) X (releaseCoef) X (released) X (gain)
#define VORDA_ENVELOPE_LANE_FIELDS(X) VORDA_ENVELOPE_LANE_ADVANCED_FIELDS (X) VORDA_ENVELOPE_LANE_SETTING_FIELDS (X)
// clang-format on

#define VORDA_VOICE_LANE_ARRAY(name) alignas (64) double name[laneCount];

struct EnvelopeLaneState
{
    VORDA_ENVELOPE_LANE_FIELDS (VORDA_VOICE_LANE_ARRAY)
};

// ENV1 and ENV2, in that order.
inline constexpr int envelopeCount = 2;

struct LaneState
{
    VORDA_VOICE_LANE_FIELDS (VORDA_VOICE_LANE_ARRAY)
    EnvelopeLaneState envelopes[envelopeCount];
};

#undef VORDA_VOICE_LANE_ARRAY

// Codes of the modulation sources as the lanes hold them.
enum SourceCode
{
    sourceEnvelope1 = 0,
    sourceEnvelope2 = 1,
    sourceVco3Signal = 2,
    sourceLfo = 3,
    sourceConstantOne = 4
};

// The tables each lane reads (the modules' own, or shared ones).
struct LaneTables
{
    const float* lfoTable[laneCount];
    const float* lfoIntroCurve[laneCount];
    const float* vco3IntroCurve[laneCount];
    const float* compensation[laneCount];
    const float* cosine[laneCount];
};

// What the lanes read per sample: the vibrato factor (shared) and the noise each lane reads at its own
// positions (pink for the three oscillators' drift and VCO3's noise, white for the sample-and-hold LFO).
struct LaneSamples
{
    alignas (64) double vibrato[maximumSamples];
    alignas (64) double drift1[maximumSamples][laneCount];
    alignas (64) double drift2[maximumSamples][laneCount];
    alignas (64) double drift3[maximumSamples][laneCount];
    alignas (64) double white[maximumSamples][laneCount];
};

// What the kernel gives back: each lane's amplifier output per sample, the sample on which a lane's
// ENV1 died away (-1 for none; the lane's state at the end of that sample is in the finished state),
// and whether ENV2 reached its floor.
struct LaneResults
{
    alignas (64) double amplified[maximumSamples][laneCount];
    int finishedAt[laneCount];
    bool envelope2Floored[laneCount];
};

// One build of the kernel per instruction set: lanes 0 .. activeLanes - 1 of `state` advance
// numSamples samples. Lanes from activeLanes up to the register width must hold copies of a real
// lane (they are advanced and thrown away).
using KernelFunction = void (*) (LaneState& state, LaneState& finished, const LaneTables& tables,
                                 const LaneSamples& samples, int activeLanes, int numSamples, LaneResults& results);

void renderLanesSse2 (LaneState&, LaneState&, const LaneTables&, const LaneSamples&, int, int, LaneResults&);
void renderLanesAvx2 (LaneState&, LaneState&, const LaneTables&, const LaneSamples&, int, int, LaneResults&);
void renderLanesAvx512 (LaneState&, LaneState&, const LaneTables&, const LaneSamples&, int, int, LaneResults&);
} // namespace vorda::voice::lanes
