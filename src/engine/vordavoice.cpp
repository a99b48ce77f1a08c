#include "engine/vordavoice.h"

#include "engine/PolyBlepOscillator.h"
#include "engine/VoiceModuleConstants.h"

#include <algorithm>
#include <cmath>

using vorda::voice::ModuleSpreadConstants;

namespace
{
constexpr float tableScale = 65536.0f;
constexpr double compensationIndexScale = 65535.0 / 11500.0;

enum class HostBinding
{
    perModule, // "voice" + module number + suffix
    global,    // one host parameter shared by all modules
    internal   // no host parameter
};

template <typename T> T clampValue (T x, T low, T high)
{
    return std::min (std::max (x, low), high);
}

// Signed power used by the velocity terms: the magnitude shaped, the sign kept.
float signedShape (float x, float exponent, float curveValue)
{
    return x >= 0.0f ? std::pow (x, exponent) * curveValue : -std::pow (std::abs (x), exponent) * curveValue;
}

const std::array<float, 16> noteLengthBeats{16.0f, 12.0f, 8.0f, 7.0f,  6.0f, 5.0f,    4.0f,  3.0f,
                                            2.0f,  1.5f,  1.0f, 0.75f, 0.5f, 0.3333f, 0.25f, 0.125f};
} // namespace

const double vordavoice::silentRing[vorda::voice::noiseRingLength] = {};

struct vordavoice::ParameterRow
{
    const char* name;
    HostBinding binding;
    const char* hostId;
    float minimum, maximum, defaultValue;
    int kind;
    bool smoothed;
    const char* unit;
    void (*action) (vordavoice&, float);
};

// The module's engine parameters as data, in creation order. Each action runs on the audio thread
// with the parameter's new (smoothed) value.
const std::array<vordavoice::ParameterRow, vordavoice::parameterCount>& vordavoice::parameterRows()
{
    using V = vordavoice;
    constexpr auto C = SimpleParam::continuous;
    constexpr auto S = SimpleParam::stepped;
    constexpr auto T = SimpleParam::toggle;
    constexpr auto perModule = HostBinding::perModule;
    constexpr auto global = HostBinding::global;
    constexpr auto internal = HostBinding::internal;

    // clang-format off
    static const std::array<ParameterRow, parameterCount> rows { {
        { "Portamento", global, "GlobalPortamento", 0, 5, 0, C, true, "", [] (V& v, float x) { v.applyPortamento (x); } },
        { "Pitchbend Amount", global, "GlobalBendRange", 0, 48, 2, S, false, "", [] (V& v, float x) { v.applyPitchbendAmount (x); } },
        { "Pitchbend", internal, "", -1, 1, 0, C, true, "", nullptr },
        { "Pan", perModule, "pan", 0, 1, 0.5f, C, true, "pn", [] (V& v, float) { v.setPan(); } },
        { "VCO1 Amplitude Velocity", perModule, "VCO1V", -1, 1, 0, C, true, "", [] (V& v, float) { v.updateVco1Velocity(); } },
        { "LFO Wave", perModule, "LFOWV", 0, 5, 0, S, false, "", [] (V& v, float x) { v.applyLfoWave (x); } },
        { "LFO Rate", perModule, "lforate", 0.1f, 12, 2, C, true, "Hz", [] (V& v, float x) { v.applyLfoRate (x); } },
        { "LFO Depth", internal, "", 0, 1, 0.4f, C, false, "", nullptr },
        { "LFO Sync", perModule, "lfosync", 0, 1, 0, T, false, "", [] (V& v, float x) { v.updateLfoRate (x); } },
        { "LFO Sync Rate", perModule, "LFOSYNCRATE", 0, 15, 10, S, false, "", [] (V& v, float x) { v.applyLfoSyncRate (x); } },
        { "LFO Retrigger", perModule, "LFORetrigger", 0, 1, 0, T, false, "", [] (V&, float) {} },
        { "LFO Intro", perModule, "LFOINT", 0, 10, 0, C, true, "ms", [] (V& v, float x) { v.applyLfoIntro (x); } },
        { "VCO1 Frequency", perModule, "vco1frequency", -24, 24, 0, C, true, "", [] (V& v, float) { v.updateVco1Pitch(); } },
        { "VCO1 Pulse Width", perModule, "vco1pulse", 0, 1, 0.5f, C, true, "%", [] (V& v, float x) { v.applyVco1PulseWidth (x); } },
        { "VCO2 Pulse Width", perModule, "vco2pulse", 0, 1, 0.5f, C, true, "%", [] (V& v, float x) { v.applyVco2PulseWidth (x); } },
        { "VCO1 Mix", perModule, "vco1mix", 0, 1, 0, C, true, "wx", [] (V& v, float x) { v.applyVco1Mix (x); } },
        { "VCO2 Mix", perModule, "vco2mix", 0, 1, 0.5f, C, true, "wx", [] (V& v, float x) { v.applyVco2Mix (x); } },
        { "VCO1 Modulation", perModule, "vco1mod", 0, 1, 0.5f, C, true, "mx", [] (V& v, float x) { v.applyVco1Modulation (x); } },
        { "VCO2 Modulation", perModule, "vco2mod", 0, 1, 0.5f, C, true, "mx", [] (V& v, float x) { v.applyVco2Modulation (x); } },
        { "VCO1 Modulation Source", perModule, "vco1modsource", 0, 2, 0, S, false, "", [] (V& v, float x) { v.applyModulationSource (v.vco1Source, ModulationSource::envelope1, x); } },
        { "VCO2 Modulation Source", perModule, "vco2modsource", 0, 2, 0, S, false, "", [] (V& v, float x) { v.applyModulationSource (v.vco2Source, ModulationSource::envelope2, x); } },
        { "VCO2 Frequency", perModule, "vco2frequency", -24, 24, 0, C, true, "", [] (V& v, float) { v.updateVco2Pitch(); } },
        { "FQ Scale", internal, "", 0, 17, 6, S, false, "", nullptr },
        { "Filter Cutoff", perModule, "vcfcutoff", 0, 1, 0.7f, C, true, "cf", [] (V& v, float x) { v.applyFilterCutoff (x); } },
        { "Filter Resonance", perModule, "vcfresonance", 0, 1, 0, C, true, "", [] (V& v, float x) { v.applyFilterResonance (x); } },
        { "Filter Mode", perModule, "vcfmode", 0, 1, 0, C, true, "pn", [] (V& v, float) { v.updateFilterMode(); } },
        { "Filter Modulation Depth", perModule, "vcfmoddepth", 0, 1, 0.5f, C, true, "fm", [] (V& v, float x) { v.applyFilterModulationDepth (x); } },
        { "Filter Modulation Source", perModule, "vcfmodsource", 0, 2, 0, S, false, "", [] (V& v, float x) { v.applyModulationSource (v.filterSource, ModulationSource::envelope2, x); } },
        { "Filter Velocity", perModule, "vcfvelocity", -1, 1, 0, C, true, "", [] (V& v, float) { v.updateFilterTracking(); } },
        { "Filter Vel Fnc", perModule, "VCFVELFUNC", 0, 17, 9, S, false, "", [] (V& v, float x) { v.applyVelocityCurve (x); } },
        { "Filter Keyscale", perModule, "vcfkeyscale", -1, 1, 0, C, true, "", [] (V& v, float) { v.updateFilterTracking(); } },
        { "Filter Keyscale Centre", perModule, "vcfkeyscalecentre", 0, 127, 64, S, false, "", [] (V& v, float x) { v.applyKeyscaleCentre (x); } },
        { "Filter Keyscale Centre", perModule, "vcfkeyscalecurve", 0, 1, 0, T, false, "", [] (V& v, float x) { v.setKeyscaleMode (x); } },
        { "VCO Sync", perModule, "oscsync", 0, 1, 0, T, false, "", [] (V& v, float x) { v.hardSync = x != 0.0f; } },
        { "Amplitude", perModule, "master", 0, 1, 0.6f, C, true, "%", [] (V& v, float) { v.updateAmplitude(); } },
        { "Mute", perModule, "mute", 0, 1, 0, T, false, "", [] (V& v, float x) { v.applyMute (x); } },
        { "Solo", perModule, "solo", 0, 1, 0, T, false, "", [] (V& v, float x) { v.host.setModuleSolo (v.getModuleIndex(), x != 0.0f); } },
        { "Lock", perModule, "lock", 0, 1, 0, T, false, "", [] (V& v, float x) { v.setLocked (x != 0.0f); } },
        { "Octave", global, "GlobalOctaveShift", -1, 1, 0, S, false, "", [] (V& v, float x) { v.applyOctave (x); } },
        { "Bandpass", perModule, "Bandpass", 0, 1, 0, T, false, "", [] (V& v, float x) { v.bandPassOutput = x != 0.0f; } },
        { "VCO2 Velocity", perModule, "VCO2V", -1, 1, 0, C, false, "", [] (V& v, float) { v.updateVco2Velocity(); } },
        { "VCO3 Mix", perModule, "VCO3MX", 0, 1, 0.5f, C, true, "3x", [] (V& v, float x) { v.applyVco3Mix (x); } },
        { "VCO3 Velocity", perModule, "VCO3V", -1, 1, 0, C, false, "", [] (V& v, float) { v.updateVco3Velocity(); } },
        { "VCO3 Frequency", perModule, "VCO3FQ", -24, 24, 0, C, true, "", [] (V& v, float) { v.updateVco3Pitch(); } },
        { "VCO3 External Source", perModule, "VCO3EXT", 0, 1, 0, T, false, "", [] (V& v, float x) { v.applyVco3ExternalSource (x); } },
        { "VCO3 Lfo Mode", perModule, "VCO3LFOMODE", 0, 2, 0, S, false, "", [] (V&, float) {} },
        { "VCO3 Env Source", perModule, "VCO3ENVSOURCE", 0, 2, 1, S, false, "", [] (V& v, float x) { v.applyVco3EnvSource (x); } },
        { "VCO3 Out Wave", perModule, "VCO3WAVEOUT", 0, 2, 1, S, false, "", [] (V& v, float x) { v.applyVco3OutWave (x); } },
        { "Pressure Amount", perModule, "PRESSUREAMOUNT", -1, 1, 1, C, false, "", [] (V& v, float x) { v.applyPressureTrim (x); } },
        { "Pressure Destination", perModule, "PRESSUREDEST", 0, 4, 0, S, false, "", [] (V&, float) {} },
        { "Filter Resonance Velocity", perModule, "VCFRESVEL", -1, 1, 0, C, false, "", [] (V& v, float) { v.updateResonance(); } },
        { "Filter Mode Velocity", perModule, "VCFMODEVEL", -1, 1, 0, C, false, "", [] (V& v, float) { v.updateFilterMode(); } },
        { "VCO1 Modulation Velocity", perModule, "VCO1MODVEL", -1, 1, 0, C, false, "", [] (V& v, float) { v.updateVco1ModVelocity(); } },
        { "VCO2 Modulation Velocity", perModule, "VCO2MODVEL", -1, 1, 0, C, false, "", [] (V& v, float) { v.updateVco2ModVelocity(); } },
        { "ENV1 Velocity", perModule, "ENV1VEL", -1, 1, 0, C, false, "", [] (V& v, float x) { v.updateEnv1Velocity (x); } },
        { "ENV2 Velocity", perModule, "ENV2VEL", -1, 1, 0, C, false, "", [] (V& v, float x) { v.updateEnv2Velocity (x); } },
        { "Global Tune", global, "GlobalTune", 430, 450, 440, S, true, "", [] (V& v, float x) { v.applyGlobalTune (x); } },
        { "VCO1 Coarse", global, "VCO1GlobalFrequency", 0, 12, 0, S, false, "", [] (V& v, float) { v.applyCoarse (v.vco1, &V::updateVco1Pitch); } },
        { "VCO2 Coarse", global, "VCO2GlobalFrequency", 0, 12, 0, S, false, "", [] (V& v, float) { v.applyCoarse (v.vco2, &V::updateVco2Pitch); } },
        { "VCO3 Intro", perModule, "VCO3Intro", 0, 10, 0, C, true, "ms", [] (V& v, float x) { v.applyVco3Intro (x); } },
        { "VCO3 Retrigger", perModule, "VCO3Retrigger", 0, 1, 0, T, false, "", [] (V&, float) {} },
        { "Amplitude Velocity", perModule, "AmpVelocity", -1, 1, 0, C, false, "", [] (V& v, float) { v.updateAmplitude(); } },
        { "Amplitude Pressure", perModule, "AmpPressureTrim", -1, 1, 0, C, false, "", [] (V& v, float x) { v.applyPressureTrim (x); } },
        { "VCO1 Modulation Pressure", perModule, "V1MPressureTrim", -1, 1, 0, C, false, "", [] (V& v, float x) { v.applyPressureTrim (x); } },
        { "VCO2 Modulation Pressure", perModule, "V2MPressureTrim", -1, 1, 0, C, false, "", [] (V& v, float x) { v.applyPressureTrim (x); } },
        { "LFO Rate Pressure", perModule, "LFORatePressureTrim", -1, 1, 0, C, false, "", [] (V& v, float x) { v.applyPressureTrim (x); } },
        { "LFO Sync Intro", perModule, "LFOSYNCINTRO", 0, 15, 0, S, false, "", [] (V& v, float x) { v.applyLfoSyncIntro (x); } },
        { "VCO3 Sync Rate", perModule, "VCO3SYNCFREQ", 0, 15, 10, S, false, "", [] (V& v, float) { v.updateVco3Pitch(); } },
        { "VCO3 Sync Intro", perModule, "VCO3SYNCINTRO", 0, 15, 0, S, false, "", [] (V& v, float x) { v.applyVco3SyncIntro (x); } },
        { "VCO3 Lfo Rate", perModule, "VCO3LFOFREQ", 0.1f, 12, 2, C, true, "Hz", [] (V& v, float) { v.updateVco3Pitch(); } },
    } };
    // clang-format on
    return rows;
}

namespace
{
struct ChoiceList
{
    vordavoice::Parameter parameter;
    std::vector<const char*> names;
};

const std::vector<ChoiceList>& choiceLists()
{
    static const std::vector<const char*> noteLengths{"16/4", "12/4", "8/4", "7/4",  "6/4", "5/4",  "4/4",  "3/4",
                                                      "2/4",  "3/8",  "1/4", "3/16", "1/8", "1/8T", "1/16", "1/32"};
    static const std::vector<const char*> introLengths (noteLengths.rbegin(), noteLengths.rend());
    static const std::vector<ChoiceList> lists{
        {vordavoice::lfoWave, {"Triangle", "Sine", "Ramp", "Half Square", "Square", "Noise"}},
        {vordavoice::lfoSyncRate, noteLengths},
        {vordavoice::vco3SyncRate, noteLengths},
        {vordavoice::lfoSyncIntro, introLengths},
        {vordavoice::vco3SyncIntro, introLengths},
        {vordavoice::vco1ModulationSource, {"ENV1", "EXT SRC", "LFO"}},
        {vordavoice::vco2ModulationSource, {"ENV2", "EXT SRC", "LFO"}},
        {vordavoice::vco3OutWave, {"Saw", "Sine", "Square"}},
        {vordavoice::pressureDestination, {"Filter", "Amplitude", "VCO1 MOD", "VCO2 MOD", "LFO Rate"}},
    };
    return lists;
}
} // namespace

//==================================================================================================
vordavoice::vordavoice (const ModWaveTables& waveTables, int number, juce::AudioProcessorValueTreeState& state,
                        VoiceModuleHost& owner)
    : SimpleObject (&owner.getChangedParameterQueue()), tables (waveTables), moduleNumber (number),
      parameterState (state), host (owner), treeId ("voice" + juce::String (number)),
      random (static_cast<std::uint32_t> (number))
{
    setName ("KVO" + std::to_string (number) + "/");

    // The pan lines need only the far channel's 1 ms, and no 10 ms floor on the near channel.
    leftLine = std::make_unique<ModDelayLine> (panLineLongestDelaySeconds, 0.0);
    rightLine = std::make_unique<ModDelayLine> (panLineLongestDelaySeconds, 0.0);
    lfoTable = std::make_unique<float[]> (tableSize);
    compensationTable = std::make_unique<float[]> (tableSize);
    cosineTable = tables.makeRef();

    for (auto& offset : randomOffsets)
        offset = (static_cast<float> (random.next()) / 32768.0f - 0.5f) * 0.01f;

    vco1.current = 440.0f;
    keyscaleCurve = tables.curve (8);
    velocityCurve = tables.curve (9);

    createParameters();
    buildParamMap();

    bindHostParameters (parameterState);
    envelope1->bindHostParameters (parameterState);
    envelope2->bindHostParameters (parameterState);

    // The engine reads the values the actions were last given; until the first block runs them,
    // those are the bound host values.
    for (int i = 0; i < parameterCount; ++i)
        appliedValues[static_cast<std::size_t> (i)] = parameters[static_cast<std::size_t> (i)]->getValue();
}

vordavoice::~vordavoice()
{
    for (auto* parameter : parameters)
        delete parameter;
}

void vordavoice::createParameters()
{
    const auto& rows = parameterRows();

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& row = rows[static_cast<std::size_t> (i)];
        const auto which = static_cast<Parameter> (i);
        std::string parameterName = row.name;
        if (which == solo || which == lock)
            parameterName += std::to_string (moduleNumber);

        auto* parameter = new SimpleParam (parameterName, row.defaultValue, row.minimum, row.maximum, row.kind,
                                           row.smoothed, row.unit);
        parameters[static_cast<std::size_t> (i)] = parameter;
        appliedValues[static_cast<std::size_t> (i)] = row.defaultValue;

        for (const auto& list : choiceLists())
        {
            if (list.parameter != which)
                continue;
            parameter->setUsesChoiceNames (true);
            for (const auto* choice : list.names)
                parameter->addChoiceName (choice);
        }

        if (row.binding == HostBinding::internal)
        {
            addParam (parameter);
        }
        else
        {
            const auto hostId = row.binding == HostBinding::perModule ? treeId + row.hostId : juce::String (row.hostId);
            auto action = row.action;
            addParamWithCallback (
                parameter,
                [this, which, action] (float newValue)
                {
                    appliedValues[static_cast<std::size_t> (which)] = newValue;
                    action (*this, newValue);
                },
                hostId, which != mute);
        }

        afterParameterCreated (which);
    }
}

void vordavoice::afterParameterCreated (Parameter which)
{
    if (which == vco1AmplitudeVelocity)
    {
        buildLfoTable (0, 0.0f);
    }
    else if (which == lfoIntro)
    {
        lfoIntroCurve = tables.curve (13);
        auto& queue = host.getChangedParameterQueue();
        envelope1 = new AnalogEnvelope ("1", static_cast<unsigned int> (moduleNumber), queue);
        envelope2 = new AnalogEnvelope ("2", static_cast<unsigned int> (moduleNumber), queue);
        for (auto* envelope : {envelope1, envelope2})
        {
            envelope->setName (envelope->getEnvelopeName());
            addChild (envelope);
            for (std::size_t i = 0; i < envelope->getNumParams(); ++i)
                params.push_back (envelope->getParam (i));
        }
    }
    else if (which == fqScale)
    {
        const float* curve = tables.curve (static_cast<int> (parameters[fqScale]->getValue()));
        for (int i = 0; i < tableSize; ++i)
            compensationTable[static_cast<std::size_t> (i)] = 1.0f - curve[i];
    }
    else if (which == filterKeyscaleCentre)
    {
        velocityCurve = tables.curve (static_cast<int> (parameters[filterVelocityFunction]->getValue()));
        keyscaleCurve = tables.curve (8);
    }
    else if (which == amplitude)
    {
        for (auto* line : {leftLine.get(), rightLine.get()})
        {
            line->setFeedback (0.0);
            line->setMix (1.0);
            line->setDamping (1.0);
            line->disableModulation();
            line->clear();
        }
    }
    else if (which == vco3Intro)
    {
        vco3IntroCurve = tables.curve (13);
    }
}

bool vordavoice::addParamWithCallback (SimpleParam* parameter, std::function<void (float)> action,
                                       const juce::String& hostId, bool notifyNow)
{
    return SimpleObject::addParamWithCallback (parameter, std::move (action), hostId, notifyNow);
}

void vordavoice::buildParamMap()
{
    auto add = [this] (SimpleParam* parameter) { paramIdMap.emplace (parameter->getHostParameterId(), parameter); };
    auto addOwn = [this, &add] (std::initializer_list<Parameter> list)
    {
        for (auto which : list)
            add (parameters[which]);
    };

    addOwn ({vco1Frequency, vco1Modulation, vco1ModulationSource, vco1PulseWidth, vcoSync, vco2Frequency,
             vco2Modulation, vco2ModulationSource, vco2PulseWidth});
    add (&envelope1->getAttackParam());
    add (&envelope1->getDecayParam());
    add (&envelope1->getSustainParam());
    addOwn ({lfoRate, filterCutoff, filterResonance, filterMode, filterModulationDepth, filterModulationSource, vco1Mix,
             vco2Mix});
    add (&envelope2->getAttackParam());
    add (&envelope2->getDecayParam());
    add (&envelope2->getSustainParam());
    addOwn ({filterKeyscale,
             filterVelocity,
             filterKeyscaleMode,
             vco1AmplitudeVelocity,
             vco2Velocity,
             bandpass,
             vco3Mix,
             vco3Velocity,
             vco3Frequency,
             lfoSync,
             lfoSyncRate,
             lfoWave,
             lfoIntro,
             vco3ExternalSource,
             lfoRetrigger,
             vco3LfoMode,
             vco3EnvSource,
             vco3OutWave,
             filterVelocityFunction,
             filterKeyscaleCentre,
             pressureAmount,
             pressureDestination,
             filterModeVelocity,
             filterResonanceVelocity,
             vco1ModulationVelocity,
             vco2ModulationVelocity,
             env1Velocity,
             env2Velocity,
             vco3Retrigger,
             amplitudeVelocity,
             amplitudePressure,
             vco1ModulationPressure,
             vco2ModulationPressure,
             lfoRatePressure,
             lfoSyncIntro,
             vco3SyncRate,
             vco3Intro,
             vco3SyncIntro,
             vco3LfoRate,
             amplitude});
}

SimpleParam* vordavoice::paramForId (const juce::String& hostId) const
{
    const auto found = paramIdMap.find (hostId);
    return found == paramIdMap.end() ? nullptr : found->second;
}

void vordavoice::linkParameterGroups()
{
    for (const auto& [hostId, parameter] : paramIdMap)
    {
        const auto baseId = hostId.substring (6);
        for (int other = 1; other <= 8; ++other)
        {
            if (other == moduleNumber)
                continue;
            if (auto* module = host.getVoiceModule (other))
                if (auto* sibling = module->paramForId ("voice" + juce::String (other) + baseId))
                    parameter->addToGroup (sibling);
        }
    }
}

void vordavoice::setLocked (bool shouldBeLocked) noexcept
{
    locked = shouldBeLocked;

    for (auto which : {vco1Frequency,
                       vco1Modulation,
                       vco1ModulationSource,
                       vco1PulseWidth,
                       vcoSync,
                       vco2Frequency,
                       vco2Modulation,
                       vco2ModulationSource,
                       vco2PulseWidth,
                       lfoRate,
                       filterCutoff,
                       filterResonance,
                       filterMode,
                       filterModulationDepth,
                       filterModulationSource,
                       vco1Mix,
                       vco2Mix,
                       filterKeyscale,
                       filterVelocity,
                       vco1AmplitudeVelocity,
                       vco2Velocity,
                       bandpass,
                       vco3Mix,
                       vco3Velocity,
                       vco3Frequency,
                       lfoSync,
                       lfoWave,
                       lfoIntro,
                       vco3ExternalSource,
                       lfoRetrigger,
                       vco3LfoMode,
                       vco3EnvSource,
                       vco3OutWave,
                       filterVelocityFunction,
                       filterKeyscaleCentre,
                       pressureAmount,
                       pressureDestination,
                       filterModeVelocity,
                       filterResonanceVelocity,
                       vco1ModulationVelocity,
                       vco2ModulationVelocity,
                       env1Velocity,
                       env2Velocity,
                       vco3Retrigger,
                       amplitudeVelocity,
                       amplitudePressure,
                       vco1ModulationPressure,
                       vco2ModulationPressure,
                       lfoRatePressure,
                       lfoSyncIntro,
                       vco3SyncRate,
                       vco3SyncIntro,
                       vco3LfoRate})
        parameters[which]->setLocked (shouldBeLocked);

    for (auto* envelope : {envelope1, envelope2})
    {
        envelope->getAttackParam().setLocked (shouldBeLocked);
        envelope->getDecayParam().setLocked (shouldBeLocked);
        envelope->getSustainParam().setLocked (shouldBeLocked);
    }
}

// Message thread (or whichever thread changes "EditMode"), while the audio thread renders: the map
// was filled at construction and is only read here, and each group mode is an atomic exchange.
void vordavoice::setEditMode (int mode) noexcept
{
    editMode.store (mode);
    for (const auto& entry : paramIdMap)
        if (entry.second != parameters[amplitude])
            entry.second->setGroupMode (mode);
}

//==================================================================================================
void vordavoice::setSampleRate (double rate)
{
    leftLine->setSampleRate (rate);
    rightLine->setSampleRate (rate);
    leftLineDelay = rightLineDelay = -1;
    sampleRateReciprocal = 1.0 / rate;
    doubleSampleRate = 2.0 * rate;
    filter.setSampleRate (rate);
    SimpleObject::setSampleRate (rate);

    for (auto* parameter : params)
    {
        parameter->setSampleRate (rate);
        if (parameter->hasNotifyCallback())
            parameter->notify();
    }
}

void vordavoice::setTempo (double beatsPerMinute, double secondValue)
{
    tempo = beatsPerMinute;
    tempoSecondValue = secondValue;
    updateLfoRate (value (lfoSync));
}

void vordavoice::reset()
{
    SimpleObject::reset();

    // Let go of the pedal first: a held note would otherwise survive the reset on an idle module.
    sustainHold = false;
    notePending = false;
    releasePending = false;
    noteOff (-1, 0);
    finishNote();
    leftLine->clear();
    rightLine->clear();

    vco1Phase = random.next() / 32768.0;
    vco2Phase = random.next() / 32768.0;
    vco3Phase = random.next() / 32768.0;

    lfoPhase = 0.0f;
    filter.reset();
    pressure = 0.0f;
    pressureFilterTerm = pressureAmplitudeTerm = 0.0f;
    vco1FmPressure = vco1WidthPressure = vco2FmPressure = vco2WidthPressure = 0.0f;
    channel = 0;
    midiBendTarget = midiBend = 1.0;
}

//==================================================================================================
// Notes

void vordavoice::noteOn (int noteNumber, int noteVelocity, int sampleOffset)
{
    pendingNote = noteNumber;
    pendingVelocity = noteVelocity;
    pendingOffset = sampleOffset;
    sampleCounter = 0;
    notePending = true;
    releasePending = false;

    idle = false;
    note = noteNumber;
    velocity = noteVelocity;

    envelope1->noteOn (noteNumber, noteVelocity, sampleOffset);
    envelope2->noteOn (noteNumber, noteVelocity, sampleOffset);
}

void vordavoice::noteOff (int noteNumber, int noteVelocity)
{
    releasePending = false;
    releaseNow (noteNumber, noteVelocity);
}

void vordavoice::noteOffAt (int noteNumber, int noteVelocity, int sampleOffset) noexcept
{
    if (note == -1 && noteNumber != -1)
    {
        pitchNote = noteNumber;
        return;
    }

    pendingReleaseNote = noteNumber;
    pendingReleaseVelocity = noteVelocity;
    // The envelopes start a note 1 ms after its offset; releasing on the same schedule keeps the
    // sounding length equal to the played length.
    releaseCountdown = std::max (0, sampleOffset) + static_cast<int> (sampleRate * 0.001);
    releasePending = true;
}

void vordavoice::releaseNow (int noteNumber, int noteVelocity) noexcept
{
    if (note == -1 && noteNumber != -1)
    {
        pitchNote = noteNumber;
        return;
    }

    velocity = 0;
    if (sustainHold)
        return;

    note = -1;
    setPressure (0.0f);
    postActivity (false);

    envelope1->noteOff (noteNumber, noteVelocity);
    envelope2->noteOff (noteNumber, noteVelocity);
    restartOnNextNote = true;
}

void vordavoice::triggerNote (int noteNumber, int noteVelocity) noexcept
{
    pitchNote = noteNumber;
    leftLine->setJumpOnDelayChange (false);
    rightLine->setJumpOnDelayChange (false);

    if (!legato || restartOnNextNote)
    {
        lfoIntroPhase = 0.0f;
        vco3IntroPhase = 0.0f;
    }

    lfoValue = 0.0;
    if (value (vco3Retrigger) == 1.0f)
        vco3Phase = 0.0;

    if (!muted || value (solo) != 0.0f)
        postActivity (true);

    velocityIndex = static_cast<int> (noteVelocity / 127.0 * 65535.0);
    keyscaleIndex = computeKeyscaleIndex (noteNumber);

    updateVco1Pitch();
    updateVco2Pitch();
    updateVco3Pitch();
    updateVco1Velocity();
    updateVco2Velocity();
    updateVco3Velocity();
    updateAmplitude();

    if (value (lfoRetrigger) == 1.0f)
        lfoPhase = 0.0f;

    updateFilterTracking();
    updateResonance();
    updateFilterMode();
    updateVco1ModVelocity();
    updateVco2ModVelocity();
    updateEnv1Velocity (value (env1Velocity));
    updateEnv2Velocity (value (env2Velocity));
}

void vordavoice::finishNote() noexcept
{
    for (auto [oscillator, update] :
         {std::pair{&vco1, &vordavoice::updateVco1Pitch}, std::pair{&vco2, &vordavoice::updateVco2Pitch},
          std::pair{&vco3, &vordavoice::updateVco3Pitch}})
    {
        (this->*update)();
        oscillator->current = static_cast<float> (oscillator->target);
        oscillator->increment = 0.0f;
    }

    pitchNote = -1;
    idle = true;
    leftLine->setJumpOnDelayChange (true);
    rightLine->setJumpOnDelayChange (true);
}

void vordavoice::postActivity (bool isNowActive) noexcept
{
    active = isNowActive;
    host.postModuleActivity (getModuleIndex(), isNowActive);
}

int vordavoice::computeKeyscaleIndex (int noteNumber) const noexcept
{
    const float position = static_cast<float> (noteNumber + keyscaleCentre - 64) / 127.0f;
    return static_cast<int> (clampValue (position, 0.0f, 1.0f) * 65535.0f);
}

void vordavoice::setSustain (bool on) noexcept
{
    sustainHold = on;
    if (!on && velocity == 0 && note != -1)
        noteOff (0, 0);
}

//==================================================================================================
// Pitch and glide

void vordavoice::startGlide (GlidedFrequency& oscillator) noexcept
{
    if (skipGlide || glideBypass)
        oscillator.current = static_cast<float> (oscillator.target);
    oscillator.counter = 0;
    oscillator.increment = static_cast<float> ((oscillator.target - oscillator.current) / glideLength);
}

void vordavoice::jumpToTarget (GlidedFrequency& oscillator, bool keepRoundingRemainder) noexcept
{
    oscillator.current = static_cast<float> (oscillator.target);
    oscillator.counter = 0;
    oscillator.increment =
        keepRoundingRemainder
            ? static_cast<float> ((oscillator.target - static_cast<float> (oscillator.target)) / glideLength)
            : 0.0f;
}

void vordavoice::updateVco1Pitch() noexcept
{
    const double semitones = value (vco1Frequency) + value (vco1Coarse) + pitchNote + vco1PitchOffset - 69.0;
    const auto base = static_cast<float> (std::pow (2.0, semitones / 12.0) * value (globalTune));
    const float spread = vco1TrackingSpread;
    const float reference = ModuleSpreadConstants::vco1ReferenceHz.forModule (moduleNumber);
    vco1.target = ((spread + 1.0f) * base - spread * reference) * octaveFactor + randomOffsets[0];
    startGlide (vco1);
}

void vordavoice::updateVco2Pitch() noexcept
{
    const double semitones = value (vco2Frequency) + value (vco2Coarse) + pitchNote + vco2PitchOffset - 69.0;
    const auto base = static_cast<float> (std::pow (2.0, semitones / 12.0) * value (globalTune));
    const float spread = vco2TrackingSpread;
    const float reference = ModuleSpreadConstants::vco2ReferenceHz.forModule (moduleNumber);
    vco2.target = ((spread + 1.0f) * base - spread * reference) * octaveFactor + randomOffsets[1];
    startGlide (vco2);
}

void vordavoice::updateVco3Pitch() noexcept
{
    auto frequency =
        static_cast<float> (std::pow (2.0, (value (vco3Frequency) + pitchNote - 69.0) / 12.0) * value (globalTune));
    const int mode = static_cast<int> (value (vco3LfoMode));
    if (mode == 1)
        frequency = value (vco3LfoRate);
    if (mode == 2)
        frequency = static_cast<float> (sampleRate / syncRateToSamples (value (vco3SyncRate)));

    vco3.target = frequency * octaveFactor + randomOffsets[2];
    startGlide (vco3);
}

float vordavoice::glideSamples (float seconds)
{
    const float stretch = 1.0f + 0.36f * static_cast<float> (random.next()) / 32768.0f;
    return stretch * static_cast<float> (seconds * sampleRate) + 1.0f;
}

void vordavoice::applyPortamento (float seconds) noexcept
{
    glideLength = std::max (1, static_cast<int> (glideSamples (seconds)));
    updateVco1Pitch();
    updateVco2Pitch();
    updateVco3Pitch();
}

void vordavoice::applyPitchbendAmount (float range) noexcept
{
    bendRange = static_cast<int> (range);
    const int cents = static_cast<int> (parameters[pitchbend]->getValue() * range * 100.0f);
    internalBendFactor = std::pow (2.0, cents / 1200.0);
}

void vordavoice::applyOctave (float octaveValue) noexcept
{
    octaveFactor = octaveValue == 1.0f ? 2.0f : (octaveValue == -1.0f ? 0.5f : 1.0f);
    updateVco1Pitch();
    updateVco2Pitch();
    updateVco3Pitch();
    jumpToTarget (vco1, true);
    jumpToTarget (vco2, true);
    jumpToTarget (vco3, false);
}

void vordavoice::applyCoarse (GlidedFrequency& oscillator, void (vordavoice::*update)() noexcept) noexcept
{
    (this->*update)();
    jumpToTarget (oscillator, true);
}

void vordavoice::applyGlobalTune (float tuningHz) noexcept
{
    updateVco1Pitch();
    updateVco2Pitch();
    updateVco3Pitch();
    host.setReferenceToneTuning (tuningHz);
}

//==================================================================================================
// Velocity terms

float vordavoice::velocityCurveValue() const noexcept
{
    return velocityCurve[clampValue (velocityIndex, 0, tableSize - 1)];
}

void vordavoice::updateVco1Velocity() noexcept
{
    const float a = 1.3f * velocityCurveValue();
    const float x = value (vco1AmplitudeVelocity);
    vco1SawVelocity = std::abs (x) * a;
    vco1PulseVelocity = x >= 0.0f ? x * a : 0.0f;
}

void vordavoice::updateVco2Velocity() noexcept
{
    const float a = 1.3f * velocityCurveValue();
    const float x = value (vco2Velocity);
    vco2SawVelocity = std::abs (x) * a;
    vco2PulseVelocity = x >= 0.0f ? x * a : 0.0f;
}

void vordavoice::updateVco3Velocity() noexcept
{
    const float a = 1.3f * velocityCurveValue();
    const float x = value (vco3Velocity);
    vco3WaveVelocity = x >= 0.0f ? 0.0f : std::abs (x) * a;
    vco3NoiseVelocity = x >= 0.0f ? x * a : 0.0f;
}

void vordavoice::updateAmplitude() noexcept
{
    amplitudeVelocityTerm = signedShape (value (amplitudeVelocity), 1.0f, 1.3f * velocityCurveValue());
    amplitudeTotal = std::max (0.0f, value (amplitude) + amplitudeVelocityTerm);
}

void vordavoice::updateResonance() noexcept
{
    resonanceVelocityTerm = signedShape (value (filterResonanceVelocity), 3.0f, velocityCurveValue());
    resonanceTotal = clampValue (resonanceSpread + resonanceTerm + resonanceVelocityTerm, 0.0f, 1.0f);
}

void vordavoice::updateFilterMode() noexcept
{
    modeVelocityTerm = signedShape (value (filterModeVelocity), 2.5f, velocityCurveValue());
    highPassWeight = clampValue (value (filterMode) + modeVelocityTerm + modeSpread, 0.0f, 1.0f);
    lowPassWeight = 1.0f - highPassWeight;
}

void vordavoice::updateVco1ModVelocity() noexcept
{
    const float a = 0.5f * velocityCurveValue();
    const float x = value (vco1ModulationVelocity);
    vco1WidthVelocity = x >= 0.0f ? x * a : 0.0f;
    vco1FmVelocity = x >= 0.0f ? 0.0f : std::pow (std::abs (x), 2.5f) * a;
}

void vordavoice::updateVco2ModVelocity() noexcept
{
    const float a = 0.5f * velocityCurveValue();
    const float x = value (vco2ModulationVelocity);
    vco2WidthVelocity = x >= 0.0f ? x * a : 0.0f;
    vco2FmVelocity = x >= 0.0f ? 0.0f : std::pow (std::abs (x), 2.5f) * a;
}

void vordavoice::updateEnv1Velocity (float amount) noexcept
{
    envelope1->getScaleParam().setValue (static_cast<float> (amount * amount * amount * velocityCurveValue()));
    envelope1->applyScale();
}

void vordavoice::updateEnv2Velocity (float amount) noexcept
{
    envelope2->getScaleParam().setValue (static_cast<float> (amount * amount * amount * velocityCurveValue()));
    envelope2->applyScale();
}

void vordavoice::updateFilterTracking() noexcept
{
    if (keyscaleExponential.load() != 0)
    {
        int centre = keyscaleCentre;
        if (value (octave) == -1.0f)
            centre += 12;
        else if (value (octave) == 1.0f)
            centre -= 12;
        keyscaleRatio = std::pow (2.0f, static_cast<float> (pitchNote - centre) * 5461.3335f / 65536.0f);
    }

    const float d = signedShape (value (filterVelocity), 1.0f, velocityCurveValue());

    float e = 0.0f;
    if (keyscaleExponential.load() == 0)
    {
        const float g = value (filterKeyscale);
        const float q = keyscaleCurve[clampValue (keyscaleIndex, 0, tableSize - 1)];
        e = g >= 0.0f ? (q - 0.5f) * 2.0f * g : (1.0f - q - 0.5f) * 2.0f * std::abs (g);
    }

    cutoffOffset = std::abs (d) * d + e;
}

void vordavoice::applyVelocityCurve (float curveIndex) noexcept
{
    velocityCurve = tables.curve (static_cast<int> (curveIndex));
}

void vordavoice::applyKeyscaleCentre (float centre) noexcept
{
    keyscaleCentre = static_cast<int> (centre);
    keyscaleIndex = computeKeyscaleIndex (pitchNote);
    updateFilterTracking();
}

void vordavoice::setKeyscaleMode (float modeValue) noexcept
{
    keyscaleExponential.store (modeValue != 0.0f ? 1 : 0);
    keyscaleChanged.store (1);
}

void vordavoice::refreshKeyscaleIfChanged() noexcept
{
    if (keyscaleChanged.load() != 0)
    {
        updateFilterTracking();
        keyscaleChanged.store (0);
    }
}

//==================================================================================================
// Oscillator, filter and amplifier settings

void vordavoice::applyVco1Mix (float mix) noexcept
{
    vco1SawLevel = mix <= 0.5f ? (0.5f - mix) * 2.0f : (mix - 0.5f) * 2.0f;
    vco1PulseLevel = mix <= 0.5f ? 0.0f : -vco1SawLevel;
}

void vordavoice::applyVco2Mix (float mix) noexcept
{
    vco2SawLevel = mix <= 0.5f ? (0.5f - mix) * 2.0f : (mix - 0.5f) * 2.0f;
    vco2PulseLevel = mix <= 0.5f ? 0.0f : -vco2SawLevel;
}

void vordavoice::applyVco3Mix (float mix) noexcept
{
    vco3WaveLevel = mix <= 0.5f ? (0.5f - mix) * 2.0f : 0.0f;
    vco3NoiseLevel = mix >= 0.5f ? (mix - 0.5f) * 2.0f : 0.0f;
}

void vordavoice::applyVco1PulseWidth (float width) noexcept
{
    vco1Width = clampValue (width + vco1WidthSpread, 0.02f, 0.9f);
}

void vordavoice::applyVco2PulseWidth (float width) noexcept
{
    vco2Width = clampValue (width + vco2WidthSpread, 0.02f, 0.9f);
}

void vordavoice::applyVco1Modulation (float amount) noexcept
{
    vco1FmAmount = amount <= 0.49f ? static_cast<float> (std::pow ((0.49f - amount) * 2.0f, 2.5f)) : 0.0f;
    vco1PwmAmount = amount >= 0.51f ? static_cast<float> (amount - 0.51f) : 0.0f;
}

void vordavoice::applyVco2Modulation (float amount) noexcept
{
    vco2FmAmount = amount <= 0.49f ? static_cast<float> (std::pow ((0.49f - amount) * 2.0f, 2.5f)) : 0.0f;
    vco2PwmAmount = amount >= 0.51f ? static_cast<float> (amount - 0.51f) : 0.0f;
}

void vordavoice::applyModulationSource (ModulationSource& source, ModulationSource envelope, float selection) noexcept
{
    switch (static_cast<int> (selection))
    {
    case 0:
        source = envelope;
        break;
    case 1:
        source = ModulationSource::vco3Signal;
        break;
    case 2:
        source = ModulationSource::lfo;
        break;
    default:
        break;
    }
}

void vordavoice::applyFilterCutoff (float cutoff) noexcept
{
    cutoffTerm = cutoff * cutoff;
}

void vordavoice::applyFilterResonance (float resonance) noexcept
{
    resonanceTerm = resonance * resonance * resonance;
    updateResonance();
}

void vordavoice::applyFilterModulationDepth (float depth) noexcept
{
    filterDepth = 2.0f * depth - 1.0f;
}

void vordavoice::applyMute (float muteValue) noexcept
{
    muted = muteValue != 0.0f;
    if (!idle && !host.isStateLoading())
        postActivity (!muted);
}

void vordavoice::setPan() noexcept
{
    const float p = clampValue (value (pan), 0.0f, 1.0f);
    leftGain = std::pow (1.0f - p, panLaw) * 0.75f + 0.25f;
    rightGain = std::pow (p, panLaw) * 0.75f + 0.25f;

    const auto unit = static_cast<float> (sampleRate * 0.001);
    const float d = (p - 0.5f) * 2.0f;
    ModDelayLine& nearLine = d < 0.0f ? *leftLine : *rightLine;
    ModDelayLine& farLine = d < 0.0f ? *rightLine : *leftLine;

    const int farDelay = static_cast<int> (std::abs (d) * unit);
    const bool leftIsNear = d < 0.0f;
    const int leftDelay = leftIsNear ? 0 : farDelay;
    const int rightDelay = leftIsNear ? farDelay : 0;

    // The action runs once per block while the pan value ramps; asking again for the delay a line
    // already glides to would restart its glide from wherever it has got to.
    if (leftDelay != leftLineDelay)
        leftLine->setDelayWithGlide (leftLineDelay = leftDelay);
    if (rightDelay != rightLineDelay)
        rightLine->setDelayWithGlide (rightLineDelay = rightDelay);
    nearLine.setDamping (0.0);
    farLine.setDamping (std::abs (d) * 0.25);
}

//==================================================================================================
// LFO and VCO3 modulator

float vordavoice::syncRateToSamples (float noteLengthIndex) noexcept
{
    if (tempo == 0.0)
        tempo = 120.0;

    const auto beat = static_cast<float> (sampleRate / (tempo / 60.0));
    const int index = static_cast<int> (noteLengthIndex);
    if (index < 0 || index >= static_cast<int> (noteLengthBeats.size()))
        return 0.0f;
    return beat * noteLengthBeats[static_cast<std::size_t> (index)];
}

void vordavoice::updateLfoRate (float syncValue) noexcept
{
    lfoSynced = syncValue != 0.0f;
    if (lfoSynced)
    {
        lfoPeriod = syncRateToSamples (value (lfoSyncRate)) + lfoSpread * 1000.0f;
        lfoIntroIncrement =
            tableScale /
            static_cast<float> (std::max (1, static_cast<int> (syncRateToSamples (15.0f - value (lfoSyncIntro)))));
    }
    else
    {
        lfoPeriod = static_cast<float> (sampleRate / value (lfoRate)) + lfoSpread * 2000.0f;
        lfoIntroIncrement =
            tableScale / static_cast<float> (std::max (1, static_cast<int> (value (lfoIntro) * sampleRate)));
    }
    lfoPeriod = std::max (1.0f, lfoPeriod);
    lfoIncrement = tableScale / lfoPeriod;
}

// Audio thread (the "LFO Wave" action) and construction.
void vordavoice::buildLfoTable (int waveIndex, float depth) noexcept
{
    // The table is rewritten in place: the action runs on the audio thread, which must not allocate
    // or free.
    const float* wave = tables.getWave (clampValue (waveIndex, 0, tables.waveCount() - 1));
    for (int i = 0; i < tableSize; ++i)
        lfoTable[static_cast<std::size_t> (i)] = depth == 0.0f ? 0.0f : depth * wave[i];
}

void vordavoice::applyLfoWave (float wave) noexcept
{
    lfoWaveIndex = static_cast<int> (wave);
    if (lfoWaveIndex != ModWaveTables::noiseWave)
        buildLfoTable (lfoWaveIndex, parameters[lfoDepth]->getValue());
}

void vordavoice::applyLfoRate (float rate) noexcept
{
    if (!lfoSynced)
    {
        lfoPeriod = std::max (1.0f, static_cast<float> (sampleRate / rate));
        lfoIncrement = tableScale / lfoPeriod;
    }
}

void vordavoice::applyLfoSyncRate (float index) noexcept
{
    if (lfoSynced)
    {
        lfoPeriod = std::max (1.0f, syncRateToSamples (index));
        lfoIncrement = tableScale / lfoPeriod;
    }
}

void vordavoice::applyLfoIntro (float seconds) noexcept
{
    if (!lfoSynced)
        lfoIntroIncrement = tableScale / static_cast<float> (std::max (1, static_cast<int> (seconds * sampleRate)));
}

void vordavoice::applyLfoSyncIntro (float index) noexcept
{
    if (lfoSynced)
        lfoIntroIncrement =
            tableScale / static_cast<float> (std::max (1, static_cast<int> (syncRateToSamples (15.0f - index))));
}

void vordavoice::applyVco3Intro (float seconds) noexcept
{
    const int mode = static_cast<int> (value (vco3LfoMode));
    if (mode == 0 || mode == 1)
        vco3IntroIncrement = tableScale / static_cast<float> (std::max (1, static_cast<int> (seconds * sampleRate)));
}

void vordavoice::applyVco3SyncIntro (float index) noexcept
{
    if (static_cast<int> (value (vco3LfoMode)) == 2)
        vco3IntroIncrement =
            tableScale / static_cast<float> (std::max (1, static_cast<int> (syncRateToSamples (15.0f - index))));
}

void vordavoice::applyVco3OutWave (float wave) noexcept
{
    const int choice = static_cast<int> (wave);
    if (choice >= 0 && choice <= 2)
        vco3WaveChoice = choice;
    vco3UsesNoise = value (vco3ExternalSource) != 0.0f;
}

void vordavoice::applyVco3ExternalSource (float external) noexcept
{
    vco3UsesNoise = external != 0.0f;
}

void vordavoice::applyVco3EnvSource (float source) noexcept
{
    switch (static_cast<int> (source))
    {
    case 0:
        vco3EnvelopeInput = ModulationSource::envelope1;
        break;
    case 1:
        vco3EnvelopeInput = ModulationSource::constantOne;
        break;
    case 2:
        vco3EnvelopeInput = ModulationSource::envelope2;
        break;
    default:
        break;
    }
}

//==================================================================================================
// Spread and pressure

void vordavoice::setDetune (float amount) noexcept
{
    using K = ModuleSpreadConstants;
    vco1TrackingSpread = 0.008f * amount * K::vco1Tracking.forModule (moduleNumber);
    vco2TrackingSpread = 0.008f * amount * K::vco2Tracking.forModule (moduleNumber);
    vco1PitchOffset = (0.05f * amount + 0.01f) * K::vco1Tracking.reversedForModule (moduleNumber);
    vco2PitchOffset = (0.05f * amount + 0.01f) * K::vco2Tracking.reversedForModule (moduleNumber);
    updateVco1Pitch();
    updateVco2Pitch();

    vco1WidthSpread = (0.05f * amount + 0.005f) * K::vco1Width.forModule (moduleNumber);
    vco1Width = clampValue (value (vco1PulseWidth) + vco1WidthSpread, 0.02f, 0.9f);
    vco2WidthSpread = (0.05f * amount + 0.005f) * K::vco2Width.forModule (moduleNumber);
    vco2Width = clampValue (value (vco2PulseWidth) + vco2WidthSpread, 0.02f, 0.9f);
}

void vordavoice::setVintage (float amount) noexcept
{
    using K = ModuleSpreadConstants;
    cutoffSpread = (0.25f * amount + 0.01f) * K::cutoffAndLfo.forModule (moduleNumber);
    lfoSpread = (amount + 0.01f) * K::cutoffAndLfo.forModule (moduleNumber);
    updateLfoRate (value (lfoSync));

    envelope1->setModulation ((0.11f * amount + 0.02f) * K::env1Gain.forModule (moduleNumber),
                              (0.01f * amount + 0.001f) * K::env1Attack.forModule (moduleNumber),
                              (0.01f * amount + 0.002f) * K::env1Decay.forModule (moduleNumber));
    envelope2->setModulation ((0.3f * amount + 0.05f) * K::env2Gain.forModule (moduleNumber),
                              (0.011f * amount + 0.001f) * K::env2Attack.forModule (moduleNumber),
                              (0.011f * amount + 0.001f) * K::env2Decay.forModule (moduleNumber));

    resonanceSpread = (0.065f * amount + 0.007f) * K::resonanceAndMode.forModule (moduleNumber);
    parameters[filterResonance]->runChangeCallback (value (filterResonance));
    modeSpread = (0.02f * amount + 0.009f) * K::resonanceAndMode.reversedForModule (moduleNumber);
    parameters[filterMode]->runChangeCallback (value (filterMode));
}

void vordavoice::setPressure (float newPressure) noexcept
{
    pressure = newPressure;
    pressureFilterTerm = newPressure * value (pressureAmount);
    pressureAmplitudeTerm = newPressure * value (amplitudePressure);

    const float trim = value (lfoRatePressure);
    if (newPressure == 0.0f || trim == 0.0f)
        lfoPressureTerm = 0.0f;
    else if (lfoSynced)
    {
        const float samples = syncRateToSamples (std::abs (trim * newPressure) * 15.99f);
        lfoPressureTerm = samples > 0.0f ? (trim > 0.0f ? 1.0f : -1.0f) * tableScale / samples : 0.0f;
    }
    else
        lfoPressureTerm = static_cast<float> (tableScale / ((1.0 / (trim * newPressure * 12.0)) * sampleRate));

    const float vco1PressureModulation = value (vco1ModulationPressure) * newPressure;
    vco1FmPressure = value (vco1ModulationPressure) >= 0.0f ? 0.0f : std::abs (vco1PressureModulation);
    vco1WidthPressure = value (vco1ModulationPressure) >= 0.0f ? vco1PressureModulation : 0.0f;
    const float vco2PressureModulation = value (vco2ModulationPressure) * newPressure;
    vco2FmPressure = value (vco2ModulationPressure) >= 0.0f ? 0.0f : std::abs (vco2PressureModulation);
    vco2WidthPressure = value (vco2ModulationPressure) >= 0.0f ? vco2PressureModulation : 0.0f;
}

//==================================================================================================
// Rendering

double vordavoice::readDrift (int& position) const noexcept
{
    const double sample = driftRing[position];
    if (++position >= vorda::voice::noiseRingLength)
        position = 0;
    return sample;
}

double vordavoice::modulationValue (ModulationSource source) const noexcept
{
    switch (source)
    {
    case ModulationSource::envelope1:
        return envelope1Output;
    case ModulationSource::envelope2:
        return envelope2Output;
    case ModulationSource::vco3Signal:
        return vco3ModulationSignal;
    case ModulationSource::lfo:
        return lfoValue;
    case ModulationSource::constantOne:
        return 1.0;
    }
    return 0.0;
}

float vordavoice::compensationGain (double frequency) const noexcept
{
    return compensationTable[static_cast<std::size_t> (frequency * compensationIndexScale)];
}

namespace
{
// Fade-in phases run from 0 to the end of their curve and stay on its last entry.
inline void advanceIntro (float& phase, float increment) noexcept
{
    if (phase < 65536.0f)
        phase += increment;
    if (phase >= 65536.0f)
        phase = 65535.0f;
}

// The remainder of a phase that has passed the end of the table; anything not finite restarts at 0.
inline float wrapLfoPhase (float phase) noexcept
{
    if (!std::isfinite (phase))
        return 0.0f;
    const float wrapped = std::fmod (phase, tableScale);
    return wrapped < tableScale ? wrapped : 0.0f;
}

inline double limitOscillatorFrequency (double frequency) noexcept
{
    // Below zero the phase would run backwards and the compensation index leave its table.
    return clampValue (frequency, 0.0, static_cast<double> (vordavoice::oscillatorFrequencyLimit));
}
} // namespace

// Audio thread.
void vordavoice::renderSample (double* left, double* right)
{
    if (mutedBySolo)
        return;

    // Note start at its offset inside the block.
    if (notePending)
    {
        if (sampleCounter < pendingOffset)
            ++sampleCounter;
        if (sampleCounter == pendingOffset)
        {
            notePending = false;
            ++sampleCounter;
            triggerNote (pendingNote, pendingVelocity);
        }
    }

    if (releasePending)
    {
        if (releaseCountdown == 0)
        {
            releasePending = false;
            releaseNow (pendingReleaseNote, pendingReleaseVelocity);
        }
        else
        {
            --releaseCountdown;
        }
    }

    // Glides.
    for (auto* oscillator : {&vco1, &vco2, &vco3})
    {
        if (oscillator->counter < glideLength)
        {
            oscillator->current += oscillator->increment;
            ++oscillator->counter;
        }
        else
        {
            oscillator->current = static_cast<float> (oscillator->target);
        }
    }

    advanceIntro (vco3IntroPhase, vco3IntroIncrement);

    envelope1->renderSample (&envelope1Output, nullptr);
    envelope2->renderSample (&envelope2Output, nullptr);

    // LFO. A short synced period at a high tempo, plus the pressure term, can step more than one
    // cycle per sample: the wrap is a single remainder, so its cost never depends on the step.
    advanceIntro (lfoIntroPhase, lfoIntroIncrement);
    lfoPhase += std::max (0.0f, lfoIncrement + lfoPressureTerm);
    const bool lfoWrapped = !(lfoPhase < tableScale); // also true for a phase that is not finite
    if (lfoWrapped)
        lfoPhase = wrapLfoPhase (lfoPhase);
    const float introLevel = lfoIntroCurve[static_cast<int> (lfoIntroPhase)];
    if (lfoWaveIndex != ModWaveTables::noiseWave)
        lfoValue = introLevel * lfoTable[static_cast<std::size_t> (lfoPhase)];
    else if (lfoWrapped)
        lfoValue = introLevel * noiseRing[vco3ReadPosition]; // sample and hold: a new value per cycle

    // Bend.
    internalBend = 0.001 * internalBendFactor + 0.999 * internalBend;
    midiBend = 0.01 * midiBendTarget + 0.99 * midiBend;
    const double bend = internalBend * midiBend * *vibratoMultiplier;

    // VCO3.
    vco3Sine = cosineTable->table[static_cast<int> (65536.0 * vco3Phase) & (tableSize - 1)];
    vco3Noise = readDrift (vco3ReadPosition);
    const double f3 = limitOscillatorFrequency (vco3.current * bend + vco3Noise * 0.0005);
    const float gain3 = compensationGain (f3);
    const double dt3 = f3 * sampleRateReciprocal;
    {
        const double t = vco3Phase;
        vco3Saw = 2.0 * t - 1.0 - vorda::voice::polyBlep (t, dt3);
        const double t2 = vorda::voice::pulsePhase (t, 0.5);
        vco3Phase -= dt3;
        while (vco3Phase < 0.0)
            vco3Phase += 1.0;
        vco3Square = vco3Saw - (2.0 * t2 - 1.0 - vorda::voice::polyBlep (t2, dt3));
    }
    const double vco3Wave = vco3WaveChoice == 0 ? vco3Saw : (vco3WaveChoice == 1 ? vco3Sine : vco3Square);
    const double vco3Output =
        ((vco3WaveLevel + vco3WaveVelocity) * vco3Wave + (vco3NoiseLevel + vco3NoiseVelocity) * vco3Noise) * gain3;

    const double envelopeInput = modulationValue (vco3EnvelopeInput);
    const double modulationInput = vco3UsesNoise ? vco3Noise : vco3Wave;
    vco3ModulationSignal =
        vco3IntroCurve[static_cast<int> (vco3IntroPhase)] * modulationInput * envelopeInput + envelopeInput;

    // VCO1 and VCO2 modulation.
    const double source1 = modulationValue (vco1Source);
    const double width1 =
        clampValue ((vco1WidthVelocity + vco1PwmAmount + vco1WidthPressure) * source1 + vco1Width, 0.0, 1.0);
    const double fm1 = std::exp2 ((vco1FmVelocity + vco1FmAmount + vco1FmPressure) * source1);
    const double f1 = limitOscillatorFrequency ((fm1 * bend + readDrift (vco1ReadPosition) * 0.0005) * vco1.current);
    const float gain1 = compensationGain (f1);

    const double source2 = modulationValue (vco2Source);
    const double width2 =
        clampValue ((vco2WidthVelocity + vco2PwmAmount + vco2WidthPressure) * source2 + vco2Width, 0.0, 1.0);
    const double fm2 = std::exp2 ((vco2FmVelocity + vco2FmAmount + vco2FmPressure) * source2);
    const double f2 = limitOscillatorFrequency ((fm2 * bend + readDrift (vco2ReadPosition) * 0.0005) * vco2.current);
    const float gain2 = compensationGain (f2);

    const double dt1 = f1 * sampleRateReciprocal;
    const double dt2 = f2 * sampleRateReciprocal;
    const auto wave1 = vorda::voice::risingSawAndPulse (vco1Phase, dt1, width1);

    // A master standing still never resets the slave, so it runs free.
    const bool syncing = hardSync && f1 > 0.0;
    const auto wave2 = syncing ? vorda::voice::hardSyncedSawAndPulse (vco1Phase, f2 / f1, dt2, width2, vco2Phase)
                               : vorda::voice::fallingSawAndPulse (vco2Phase, dt2, width2);

    vco1Phase += dt1;
    while (vco1Phase > 1.0)
    {
        vco1Phase -= 1.0;
        if (syncing)
            vco2Phase = vco1Phase;
    }

    const double vco2Output = (wave2.saw * (vco2SawVelocity * (1.0f - vco2SawLevel) + vco2SawLevel) +
                               wave2.pulse * (vco2PulseVelocity * (-1.0f - vco2PulseLevel) + vco2PulseLevel)) *
                              gain2;
    const double vco1Output = (wave1.saw * (vco1SawVelocity * (1.0f - vco1SawLevel) + vco1SawLevel) +
                               wave1.pulse * (vco1PulseVelocity * (-1.0f - vco1PulseLevel) + vco1PulseLevel)) *
                              gain1;
    const double x = vco1Output + vco2Output + vco3Output;

    // Filter.
    smoothedCutoff = 0.01 * (pressureFilterTerm + cutoffTerm + cutoffOffset) + 0.99 * smoothedCutoff;
    const double control =
        clampValue (filterDepth * modulationValue (filterSource) + smoothedCutoff + cutoffSpread, 0.0, 1.0);
    double hz = control * control * 21960.0 + 40.0;
    if (keyscaleExponential.load (std::memory_order_relaxed) != 0)
    {
        const float k = clampValue (value (filterKeyscale), 0.0f, 1.0f);
        hz = static_cast<float> (static_cast<float> (keyscaleRatio * hz) * k) + (1.0f - k) * hz;
    }
    filter.setCoefficients (hz, resonanceTotal, control);
    const auto filtered = filter.process (x);
    const double y =
        bandPassOutput ? filtered.bandPass : highPassWeight * filtered.highPass + lowPassWeight * filtered.lowPass;

    // Amplifier.
    smoothedAmplitude = 0.01f * (pressureAmplitudeTerm + amplitudeTotal) + 0.99f * smoothedAmplitude;
    const double s = smoothedAmplitude * y * envelope1Output;

    // Pan.
    double leftOutput = 0.0, rightOutput = 0.0;
    leftLine->processSample (leftGain * s, leftOutput);
    rightLine->processSample (rightGain * s, rightOutput);

    if (envelope1->isIdle())
        finishNote();

    if (!muted || soloed)
    {
        *left += leftOutput;
        *right += rightOutput;
    }
}

void vordavoice::setKeyboardLegato (bool on) noexcept
{
    legato = on;
    envelope1->setNoRetrigger (on);
    envelope2->setNoRetrigger (on);
}
