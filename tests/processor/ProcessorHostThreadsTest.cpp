// What a plug-in host does on threads of its own while the instance's message loop runs beside it:
// a VST3 on Linux has the framework's message thread until an editor opens, so instances are
// built, restored and saved there while the processor's timers, the parameter state's flush and
// the patch manager's deliveries run on the message thread. The test thread is the message thread
// and pumps its loop until the host's thread is done; instances end on the host's thread under the
// message manager's lock, as the VST3 wrapper ends them.
#include "processor/VordaAudioProcessor.h"

#include "patches/FolderScheme.h"
#include "patches/LegacyFixtures.h"
#include "patches/PatchTree.h"
#include "processor/ProcessorTestHost.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
namespace legacy = vorda::test::legacy;
using vorda::test::makeProcessor;

// Runs the host's work on a thread of its own while this (the message) thread keeps its loop
// running and does `onMessageThread` between slices, until the host's work is done.
void runOnHostThread (const std::function<void()>& hostWork, const std::function<void()>& onMessageThread = {})
{
    std::atomic<bool> done{false};
    std::thread host (
        [&]
        {
            hostWork();
            done.store (true);
        });

    const bool finished = vorda::test::loopMessagesUntil (
        [&]
        {
            if (!done.load() && onMessageThread)
                onMessageThread();
            return done.load();
        },
        vorda::test::waitLimitMilliseconds, 1);
    EXPECT_TRUE (finished) << "the host's work did not finish";
    vorda::test::joinWithinLimit (host, "the host's thread");
}

// As the VST3 wrapper ends an instance: on the host's thread, holding the message manager's lock.
void destroyAsTheWrapperDoes (std::unique_ptr<VordaAudioProcessor>& processor)
{
    const juce::MessageManagerLock lock;
    processor.reset();
}

void renderBlock (VordaAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
}

bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

// The host parameter's plain value.
float plainValueOf (VordaAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

int countParameters (const juce::MemoryBlock& chunk)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
    if (xml == nullptr)
        return -1;
    const auto state = juce::ValueTree::fromXml (*xml);
    return state.getChildWithName (PatchIds::patch).getChildWithName (PatchIds::parameterData).getNumChildren();
}

// An earlier version's chunk of random values, with a sequencer rhythm and the reset switches
// among them, so a restore asks the message thread for the writes those switches make.
juce::MemoryBlock randomLegacyChunk (juce::Random& random, bool longForm)
{
    std::map<int, float> spots;
    for (int number = 0; number < 694; ++number)
        spots[number] = random.nextFloat();
    spots[675] = static_cast<float> (random.nextInt (15)); // the sequencer rhythm
    for (int number : {677, 678, 679})                     // the gate, velocity and swing resets
        spots[number] = random.nextBool() ? 1.0f : 0.0f;

    if (!longForm)
        return legacy::shortChunk (spots);
    return legacy::longChunk (legacy::numbered (704, spots),
                              legacy::legacyTail ("Earlier " + juce::String (random.nextInt (100)),
                                                  {{"DelayMix", random.nextInt (128)}, {"voice3vcfcutoff", 7}}));
}
} // namespace

//==============================================================================
// A host creating instances on its own thread: each selects the default patch through the library
// while the message thread flushes the parameter state of the instance beside it and of itself.
TEST (ProcessorHostThreadConcurrency, InstancesBuiltOnAHostThreadBesideARunningMessageLoopStartWithTheDefaultPatch)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto beside = makeProcessor (48000.0, 256);

    // The default patch in the factory folder, and no library yet: the next instance scans.
    auto patch = createDefaultValuesPatch (beside->getPatchManager());
    patch.getChildWithName (PatchIds::metadata)
        .setProperty (PatchIds::name, getDefaultPatchName(), nullptr)
        .setProperty (PatchIds::collection, "Test", nullptr);
    patch.getChildWithName (PatchIds::parameterData)
        .getChildWithProperty (PatchIds::id, "DelayMix")
        .setProperty (PatchIds::value, 0.75, nullptr);
    ASSERT_TRUE (writePatchFile (
        patch, juce::File (getFactoryPresetsDirectory()).getChildFile ("Test/" + getDefaultPatchName() + ".xml")));
    ASSERT_TRUE (getMetadataLibraryFile().deleteFile());

    constexpr int instances = 4;
    std::atomic<int> withTheDefaultPatch{0}, playing{0};
    juce::AudioBuffer<float> besideBuffer (2, 256);

    runOnHostThread (
        [&]
        {
            for (int i = 0; i < instances; ++i)
            {
                auto processor = std::make_unique<VordaAudioProcessor>();
                if (processor->getPatchManager().getCurrentPatchName() == getDefaultPatchName() &&
                    std::abs (plainValueOf (*processor, "DelayMix") - 0.75f) < 1.0e-6f)
                    ++withTheDefaultPatch;

                processor->setRateAndBufferSizeDetails (48000.0, 256);
                processor->prepareToPlay (48000.0, 256);
                juce::AudioBuffer<float> buffer (2, 256);
                renderBlock (*processor, buffer);
                playing += isFinite (buffer) ? 1 : 0;

                destroyAsTheWrapperDoes (processor);
            }
        },
        [&]
        {
            renderBlock (*beside, besideBuffer);
            beside->applyRequestedParameterWrites();
        });

    EXPECT_EQ (withTheDefaultPatch.load(), instances);
    EXPECT_EQ (playing.load(), instances);
}

// A host restoring projects of this and the earlier versions on its own thread while blocks render
// (the random values raise the rhythm and reset requests the message thread answers with parameter
// writes and undo steps) and the editor switches module locks on the message thread.
TEST (ProcessorHostThreadConcurrency, ChunksRestoredOnAHostThreadWhileTheMessageThreadWritesParameters)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = makeProcessor (48000.0, 256);
    auto& locks = processor->getPerInstanceState();

    juce::MemoryBlock current;
    processor->getStateInformation (current);

    std::atomic<int> restored{0};
    int toggles = 0;
    runOnHostThread (
        [&]
        {
            juce::Random random (0x1ea5);
            juce::AudioBuffer<float> buffer (2, 256);
            for (int i = 0; i < 40; ++i)
            {
                const auto chunk = i % 5 == 4 ? current : randomLegacyChunk (random, i % 2 == 1);
                processor->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
                renderBlock (*processor, buffer);
                renderBlock (*processor, buffer);
                ++restored;
            }
        },
        [&]
        {
            // The editor's lock button, and the timer that answers the sequencer's requests.
            ModuleLockTree::findModule (locks, 1 + toggles % 8)
                .setProperty (ModuleLockTree::locked, (toggles / 8) % 2, processor->getParameterState().undoManager);
            ++toggles;
            processor->applyRequestedParameterWrites();
        });

    EXPECT_EQ (restored.load(), 40);

    juce::AudioBuffer<float> buffer (2, 256);
    renderBlock (*processor, buffer);
    EXPECT_TRUE (isFinite (buffer));

    runOnHostThread ([&] { destroyAsTheWrapperDoes (processor); });
}

// A host reopening a project into a running instance on its own thread: once the message thread
// has taken what the restore handed it, undo cannot step back to the sound before the project,
// however the parameter state's timer and the restore's hand-over fell on the message thread.
TEST (ProcessorHostThreadConcurrency, UndoAfterARestoreOnAHostThreadKeepsTheRestoredProject)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto project = makeProcessor (48000.0, 256);
    vorda::test::setParameter (*project, "GlobalTune", 443.0f);
    vorda::test::setParameter (*project, "voice1vcfcutoff", 0.3f);
    vorda::test::setParameter (*project, "SequencerSteps", 5.0f);
    juce::MemoryBlock chunk;
    project->getStateInformation (chunk);

    auto processor = makeProcessor (48000.0, 256);
    auto& state = processor->getParameterState();
    auto& undoManager = *state.undoManager;
    // What the musician did in this run: one edit in the history.
    vorda::test::setParameter (*processor, "voice1vcfcutoff", 0.8f);
    state.copyState();
    undoManager.beginNewTransaction();
    ASSERT_TRUE (undoManager.canUndo());

    runOnHostThread (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            renderBlock (*processor, buffer);
            processor->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
            renderBlock (*processor, buffer);
        },
        [&] { state.copyState(); });

    // Whatever the restore handed to the message thread was posted before this.
    std::atomic<bool> handedOver{false};
    juce::MessageManager::callAsync ([&] { handedOver = true; });
    ASSERT_TRUE (vorda::test::loopMessagesUntil ([&] { return handedOver.load(); }));

    state.copyState();
    undoManager.beginNewTransaction();
    undoManager.undo();
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (plainValueOf (*processor, "GlobalTune"), 443.0f);
    EXPECT_NEAR (plainValueOf (*processor, "voice1vcfcutoff"), 0.3f, 1.0e-5f);
    EXPECT_EQ (plainValueOf (*processor, "SequencerSteps"), 5.0f);

    runOnHostThread ([&] { destroyAsTheWrapperDoes (processor); });
}

// A host saving the project (an auto-save) while automation presses the sequencer's rhythm and
// reset switches: the message thread answers each press with parameter writes meanwhile.
TEST (ProcessorHostThreadConcurrency, SavesOnAHostThreadWhileTheRhythmAndResetSwitchesAreAutomated)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = makeProcessor (48000.0, 256);
    auto& state = processor->getParameterState();
    auto* rhythm = state.getParameter ("SequencerRhythm");
    const std::array<juce::RangedAudioParameter*, 3> resets{state.getParameter ("SequencerGatesReset"),
                                                            state.getParameter ("SequencerVelosReset"),
                                                            state.getParameter ("SequencerSwingReset")};

    std::atomic<bool> saving{true};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::Random random (0xa070);
            while (saving.load())
            {
                rhythm->setValueNotifyingHost (rhythm->convertTo0to1 (static_cast<float> (1 + random.nextInt (14))));
                for (auto* reset : resets)
                    reset->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
                renderBlock (*processor, buffer);
            }
        });

    std::atomic<int> wholeSaves{0};
    constexpr int saves = 40;
    runOnHostThread (
        [&]
        {
            for (int i = 0; i < saves; ++i)
            {
                juce::MemoryBlock chunk;
                processor->getStateInformation (chunk);
                if (countParameters (chunk) == 659) // every parameter but the placeholders, and two lock states
                    ++wholeSaves;
            }
        },
        [&] { processor->applyRequestedParameterWrites(); });

    saving.store (false);
    vorda::test::joinWithinLimit (audio, "the audio thread");
    EXPECT_EQ (wholeSaves.load(), saves);

    runOnHostThread ([&] { destroyAsTheWrapperDoes (processor); });
}

namespace
{
// What a VST3 host shows of an instance: its own writes, and what the instance tells it on the
// message thread (the framework's VST3 wrapper passes nothing else on as an edit).
class HostViewAcrossThreads : private juce::AudioProcessorListener
{
public:
    explicit HostViewAcrossThreads (VordaAudioProcessor& processorToWatch)
        : processor (processorToWatch), shown (static_cast<std::size_t> (processorToWatch.getParameters().size()))
    {
        for (auto* parameter : processor.getParameters())
            shown[static_cast<std::size_t> (parameter->getParameterIndex())].store (parameter->getValue());
        processor.addListener (this);
    }

    ~HostViewAcrossThreads() override { processor.removeListener (this); }

    // Automation, on the host's audio thread.
    void write (juce::AudioProcessorParameter& parameter, float normalisedValue)
    {
        parameter.setValueNotifyingHost (normalisedValue);
        shown[static_cast<std::size_t> (parameter.getParameterIndex())].store (parameter.getValue());
    }

    float shownValue (int index) const { return shown[static_cast<std::size_t> (index)].load(); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread() && index >= 0 &&
            static_cast<std::size_t> (index) < shown.size())
            shown[static_cast<std::size_t> (index)].store (value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    VordaAudioProcessor& processor;
    std::vector<std::atomic<float>> shown;
};
} // namespace

// Automation on the audio thread presses the group switches, moves one module in group editing and
// sets the sequencer's hold, while the message thread tells the host of what the instrument moved
// on its own meanwhile. Once the automation has stopped and the message thread has had its turn,
// the host shows every parameter as the instance holds it.
TEST (ProcessorHostThreadConcurrency, TheHostHearsWhatTheInstrumentMovedWhileAutomationRuns)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = makeProcessor (48000.0, 256);
    vorda::test::setParameter (*processor, "EditMode", 0.0f);
    auto host = std::make_unique<HostViewAcrossThreads> (*processor);

    std::vector<juce::RangedAudioParameter*> automated;
    for (const char* id : {"LowerModuleSolo", "UpperModuleMute", "LowerModuleLock", "voice1vco2mix", "SequencerHold"})
        automated.push_back (processor->getParameterState().getParameter (id));

    runOnHostThread (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::Random random (0x4057);
            for (int block = 0; block < 600; ++block)
            {
                auto* parameter =
                    automated[static_cast<std::size_t> (random.nextInt (static_cast<int> (automated.size())))];
                host->write (*parameter, random.nextFloat());
                renderBlock (*processor, buffer);
            }
        },
        [&] { processor->tellHostOfOwnChanges(); });

    juce::AudioBuffer<float> buffer (2, 256);
    renderBlock (*processor, buffer);
    processor->tellHostOfOwnChanges();

    for (auto* parameter : processor->getParameters())
        EXPECT_EQ (host->shownValue (parameter->getParameterIndex()), parameter->getValue()) << parameter->getName (64);

    host.reset();
    runOnHostThread ([&] { destroyAsTheWrapperDoes (processor); });
}
