/*
 * Builds eight voice modules over one parameter state, one set of tables and two shared noise
 * rings, then drives them without an audio device. A value set on a host parameter reaches the
 * modules through the changed-parameter queue, which is emptied only by a drain, so tests settle
 * or render after setting one. Rendering alternates a drain with up to blockSize samples of one
 * module. The modules call back into the harness for activity and solo, whose bookkeeping sits at
 * the end.
 */
#include "VoiceModuleHarness.h"

#include "engine/VoiceModuleConstants.h"
#include "processor/VordaAudioProcessor.h"

#include <random>

namespace vorda::test
{
// A bare processor that only carries the host parameters.
class VoiceModuleHarness::TestProcessor : public juce::AudioProcessor
{
public:
    // The bus layout is all this needs: audio comes from the modules through renderSamples, not
    // from processBlock.
    TestProcessor() : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo())) {}

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    const juce::String getName() const override { return "VoiceModuleHarness"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

VoiceModuleHarness::VoiceModuleHarness (double rate)
    : sampleRate (rate), processor (std::make_unique<TestProcessor>()),
      drainBuffer (static_cast<std::size_t> (LockFreeQueue<SimpleParam*>::capacity)),
      driftRing (static_cast<std::size_t> (vorda::voice::noiseRingLength)),
      noiseRing (static_cast<std::size_t> (vorda::voice::noiseRingLength))
{
    parameterState = std::make_unique<juce::AudioProcessorValueTreeState> (
        *processor, nullptr, "savedParams", VordaAudioProcessor::createParameterLayout());
    // The tables are filled before any module is constructed with them.
    tables.generate();

    for (int number = 1; number <= 8; ++number)
        modules[static_cast<std::size_t> (number - 1)] =
            std::make_unique<vordavoice> (tables, number, *parameterState, *this);

    // A second loop, so that all eight modules exist and getVoiceModule finds each of them before
    // the first one links its groups.
    for (auto& voice : modules)
    {
        voice->linkParameterGroups();
        voice->setVibratoSource (&vibratoMultiplier);
        // Modules keep reading these buffers, so the ring vectors must not be resized afterwards;
        // the zero and fill methods write in place.
        voice->setDriftTable (driftRing.data());
        voice->setNoiseTable (noiseRing.data());
        const auto& positions =
            vorda::voice::moduleNoiseReadPositions[static_cast<std::size_t> (voice->getModuleIndex())];
        voice->setNoiseReadIndex (positions.noise);
        voice->setVco1DriftIndex (positions.vco1Drift);
        voice->setVco2DriftIndex (positions.vco2Drift);
    }

    prepare (rate);
}

VoiceModuleHarness::~VoiceModuleHarness()
{
    // The modules listen to the host parameters; they go first.
    for (auto& voice : modules)
        voice.reset();
}

void VoiceModuleHarness::prepare (double rate, float detune, float vintage)
{
    sampleRate = rate;
    for (auto& voice : modules)
    {
        voice->setSampleRate (rate);
        voice->reset();
        voice->setDetune (detune);
        voice->setVintage (vintage);
    }
}

juce::RangedAudioParameter& VoiceModuleHarness::hostParameter (const juce::String& id) const
{
    // The id must exist in the layout; the assertion checks this in debug builds only.
    auto* parameter = parameterState->getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

void VoiceModuleHarness::setParameter (const juce::String& id, float plainValue)
{
    auto& parameter = hostParameter (id);
    // A plain value outside the parameter's range ends up at the nearer end.
    const float normalised = juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (plainValue));
    parameter.setValue (normalised);
    parameter.setValueNotifyingHost (normalised);
}

float VoiceModuleHarness::getParameter (const juce::String& id) const
{
    // Reads the host side, so a new value shows at once, even before a drain has passed it to the
    // modules.
    auto& parameter = hostParameter (id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

void VoiceModuleHarness::drainChangedParameters()
{
    // The whole queue is popped before any action runs. A parameter that queues itself again while
    // ramping therefore waits for the next drain and moves one step per block.
    const int count = changedParameterQueue.popAll (drainBuffer.data());
    for (int i = 0; i < count; ++i)
        drainBuffer[static_cast<std::size_t> (i)]->notifyChange();

    for (auto& voice : modules)
        voice->refreshKeyscaleIfChanged();
}

void VoiceModuleHarness::settleParameters()
{
    // An empty queue returns at once, without a keyscale refresh. The limit of 4096 drains ends
    // the loop even if a parameter keeps queuing itself. No audio is rendered meanwhile.
    for (int block = 0; block < 4096 && !changedParameterQueue.isEmpty(); ++block)
        drainChangedParameters();
}

void VoiceModuleHarness::renderSamples (int moduleNumber, double* left, double* right, int numSamples)
{
    auto& voice = module (moduleNumber);
    for (int i = 0; i < numSamples; ++i)
        voice.renderSample (left + i, right + i);
}

void VoiceModuleHarness::renderInto (int moduleNumber, StereoSignal& output, int numSamples)
{
    // Clears the full vectors, so a reused buffer keeps no old samples even beyond numSamples.
    // Both must already hold at least numSamples, as nothing here resizes them.
    std::fill (output.left.begin(), output.left.end(), 0.0);
    std::fill (output.right.begin(), output.right.end(), 0.0);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        drainChangedParameters();
        // The last block may be short: 3000 samples make 46 blocks of 64 and one of 56, and the
        // next call starts a new block with its own drain.
        const int count = std::min (blockSize, numSamples - start);
        renderSamples (moduleNumber, output.left.data() + start, output.right.data() + start, count);
    }
}

StereoSignal VoiceModuleHarness::render (int moduleNumber, int numSamples)
{
    StereoSignal output;
    output.left.assign (static_cast<std::size_t> (numSamples), 0.0);
    output.right.assign (static_cast<std::size_t> (numSamples), 0.0);
    // Nothing resets the module, so successive calls continue the same note.
    renderInto (moduleNumber, output, numSamples);
    return output;
}

void VoiceModuleHarness::zeroNoiseRings()
{
    std::fill (driftRing.begin(), driftRing.end(), 0.0);
    std::fill (noiseRing.begin(), noiseRing.end(), 0.0);
}

void VoiceModuleHarness::fillNoiseRings (unsigned int seed)
{
    // White Gaussian noise (deviation 0.1) and the same noise through a pink filter.
    std::mt19937 generator (seed);
    std::normal_distribution<double> distribution (0.0, 0.1);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;

    for (std::size_t i = 0; i < driftRing.size(); ++i)
    {
        const double w = distribution (generator);
        // Six one-pole filters with different decay rates are summed to approximate a pink
        // spectrum. All start at zero, so the first output is simply about 1.647 * w.
        b0 = 0.99886 * b0 + 0.0555179 * w;
        b1 = 0.99332 * b1 + 0.0750759 * w;
        b2 = 0.969 * b2 + 0.153852 * w;
        b3 = 0.8665 * b3 + 0.3104856 * w;
        b4 = 0.55 * b4 + 0.5329522 * w;
        b5 = -0.7616 * b5 - 0.016898 * w;
        driftRing[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362 * w;
        // Updated after the sum, so b6 adds the previous white sample rather than the current one.
        b6 = 0.115926 * w;
        noiseRing[i] = w;
    }
}

void VoiceModuleHarness::postModuleActivity (int moduleIndex, bool active) noexcept
{
    // Counts each call, repeats included. The index starts at 0 while the getters take numbers
    // from 1, so index 0 is read back as module 1.
    ++activityEvents[static_cast<std::size_t> (moduleIndex)];
    lastActivity[static_cast<std::size_t> (moduleIndex)] = active;
}

void VoiceModuleHarness::setModuleSolo (int moduleIndex, bool soloed) noexcept
{
    auto& target = *modules[static_cast<std::size_t> (moduleIndex)];

    // First solo: mute all, then free the target. Soloing index 2, then 4, gives a count of 2 with
    // both audible; releasing 2 mutes it again, and releasing 4 brings the count to 0 and unmutes
    // everyone.
    if (soloCount <= 0)
    {
        if (!soloed)
            return;
        for (auto& voice : modules)
            voice->mutedBySolo = true;
        target.mutedBySolo = false;
        target.soloed = true;
        ++soloCount;
        return;
    }

    // A repeated request must not change soloCount, or the count would no longer match the number
    // of soloed modules.
    if (target.soloed == soloed)
        return;

    target.mutedBySolo = !soloed;
    target.soloed = soloed;
    soloCount += soloed ? 1 : -1;
    // Has to follow the lines above, which have just muted the module whose solo was released.
    if (soloCount == 0)
        for (auto& voice : modules)
            voice->mutedBySolo = false;
}

vordavoice* VoiceModuleHarness::getVoiceModule (int moduleNumber) noexcept
{
    // Unlike module(), this accepts any number and answers null outside 1 to 8.
    if (moduleNumber < 1 || moduleNumber > 8)
        return nullptr;
    return modules[static_cast<std::size_t> (moduleNumber - 1)].get();
}
} // namespace vorda::test
