// Plays the processor's part around the eight voice modules for tests and benchmarks: the host
// parameter state with the real layout, the changed-parameter queue drained at each block start,
// the modulation tables, the noise rings (zeroed or filled) and the preparation calls the
// processor makes before its first block. Everything runs on the calling thread.
#pragma once

#include "engine/LockFreeQueue.h"
#include "engine/ModWaveTables.h"
#include "engine/VoiceModuleHost.h"
#include "engine/vordavoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace vorda::test
{
struct StereoSignal
{
    std::vector<double> left;
    std::vector<double> right;
};

class VoiceModuleHarness : public VoiceModuleHost
{
public:
    static constexpr int blockSize = 64;

    explicit VoiceModuleHarness (double sampleRate = 48000.0);
    ~VoiceModuleHarness() override;

    vordavoice& module (int moduleNumber) { return *modules[static_cast<std::size_t> (moduleNumber - 1)]; }

    // What the processor's prepareToPlay does for the modules: rate, reset, then the spread amounts
    // its Detune and Vintage actions hand every module.
    void prepare (double sampleRate, float detune = 0.0f, float vintage = 0.0f);

    // Sets a host parameter by its plain value, as an editor control or a patch load does.
    void setParameter (const juce::String& id, float plainValue);
    float getParameter (const juce::String& id) const;
    juce::RangedAudioParameter& hostParameter (const juce::String& id) const;

    // Block start: runs the change actions of every queued parameter, then the keyscale refresh.
    void drainChangedParameters();

    // Drains block after block until no parameter is still ramping: a smoothed parameter moves one
    // ramp step per block, so its action sees the final value only after its ramp length in blocks.
    void settleParameters();

    // Renders numSamples samples of one module in blocks of blockSize (drain at each block start),
    // reserving the output first so the render loop itself allocates nothing.
    StereoSignal render (int moduleNumber, int numSamples);

    // Renders into existing buffers, draining only at block starts. Audio-path test helper.
    void renderInto (int moduleNumber, StereoSignal& output, int numSamples);

    // One block's worth of rendering without draining (after a drain done by the caller).
    void renderSamples (int moduleNumber, double* left, double* right, int numSamples);

    void zeroNoiseRings();
    void fillNoiseRings (unsigned int seed);

    double getSampleRate() const noexcept { return sampleRate; }
    float getReferenceToneTuning() const noexcept { return referenceToneTuning; }
    int getActivityEventCount (int moduleNumber) const noexcept
    {
        return activityEvents[static_cast<std::size_t> (moduleNumber - 1)];
    }
    bool getLastActivity (int moduleNumber) const noexcept
    {
        return lastActivity[static_cast<std::size_t> (moduleNumber - 1)];
    }
    void setStateLoading (bool loading) noexcept { stateLoading = loading; }

    // --- VoiceModuleHost ---
    LockFreeQueue<SimpleParam*>& getChangedParameterQueue() noexcept override { return changedParameterQueue; }
    void postModuleActivity (int moduleIndex, bool active) noexcept override;
    bool isStateLoading() const noexcept override { return stateLoading; }
    void setModuleSolo (int moduleIndex, bool soloed) noexcept override;
    void setReferenceToneTuning (float tuningHz) noexcept override { referenceToneTuning = tuningHz; }
    vordavoice* getVoiceModule (int moduleNumber) noexcept override;
    RuntimeRandom& getRuntimeRandom() noexcept override { return runtimeRandom; }

private:
    class TestProcessor;

    double sampleRate;
    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<juce::AudioProcessorValueTreeState> parameterState;
    LockFreeQueue<SimpleParam*> changedParameterQueue;
    std::vector<SimpleParam*> drainBuffer;
    ModWaveTables tables;
    RuntimeRandom runtimeRandom;
    std::vector<double> driftRing, noiseRing;
    float vibratoMultiplier = 1.0f;
    std::array<std::unique_ptr<vordavoice>, 8> modules;
    std::array<int, 8> activityEvents{};
    std::array<bool, 8> lastActivity{};
    int soloCount = 0;
    bool stateLoading = false;
    float referenceToneTuning = 0.0f;
};
} // namespace vorda::test
