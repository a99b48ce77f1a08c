// Patches load on the message thread while the audio thread renders: the audio thread keeps
// rendering without touching the heap, and once the loads are over the engine plays the last patch.
#include "patches/PatchTree.h"
#include "patches/VORDA_PatchManager.h"
#include "processor/ProcessorTestHost.h"
#include "support/AllocationGuard.h"

#include "engine/vordavoice.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using vorda::test::makeProcessor;
using vorda::test::setParameter;

// Sets the values on the live processor and captures them from there, so the processor is left
// holding them afterwards. A ValueTree refers to shared data, so filling the child trees fills the
// patch that is returned.
juce::ValueTree captureWithCutoff (VordaAudioProcessor& processor, float cutoff, float delayMix)
{
    for (int n = 1; n <= 8; ++n)
        setParameter (processor, "voice" + juce::String (n) + "vcfcutoff", cutoff);
    setParameter (processor, "DelayMix", delayMix);

    auto patch = createEmptyPatchTree();
    patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, juce::String (cutoff), nullptr);
    patch.getChildWithName (PatchIds::parameterData)
        .copyPropertiesAndChildrenFrom (processor.getPatchManager().captureParameterData(), nullptr);
    return patch;
}

TEST (PatchLoadConcurrency, PatchesLoadWhileTheAudioThreadRendersWithoutTouchingTheHeap)
{
    // Declared before the processor so that the message system outlives it.
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = makeProcessor (48000.0, 256);
    vorda::test::makeAudible (*processor);
    setParameter (*processor, "DelayBypass", 1.0f);
    const auto dark = captureWithCutoff (*processor, 0.3f, 0.2f);
    // Captured second, so the processor now holds the bright values and the first load, the dark
    // patch, is a real change.
    const auto bright = captureWithCutoff (*processor, 0.9f, 0.6f);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    // A plain variable is enough: the audio thread writes it once before it ends, and it is read
    // here only after the join.
    std::size_t allocations = 0;

    std::thread audio (
        [&]
        {
            // The buffers and the chord are made before the guard starts, so their own allocations
            // aren't counted.
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer chord, none;
            for (const int note : {48, 55, 60, 64})
                chord.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);

            vorda::test::AllocationGuard guard;
            processor->processBlock (buffer, chord);
            while (!stop.load())
            {
                processor->processBlock (buffer, none);
                if (!std::isfinite (buffer.getMagnitude (0, 256)))
                    finite.store (false);
                // Counted after the block is rendered, so the loading loop sees finished blocks
                // only.
                blocks.fetch_add (1);
            }
            allocations = guard.allocations();
            guard.dismiss();
        });

    auto& manager = processor->getPatchManager();
    for (int load = 0; load < 40; ++load)
    {
        // Loads 0 to 39 alternate, and the last one, 39, is odd and therefore bright.
        EXPECT_TRUE (manager.loadPatch (load % 2 == 0 ? dark : bright));
        // Let the audio thread take this load's changes before the next one starts.
        const int seen = blocks.load();
        // One more block isn't enough, as it may have begun before the count was read. If 10 is
        // seen while the next block is under way, reaching 12 means a whole block began after the
        // load.
        if (!vorda::test::yieldUntil ([&] { return blocks.load() >= seen + 2; }))
        {
            // Leaves the loop rather than the test, because the thread must still be stopped and
            // joined; destroying a joinable std::thread ends the program.
            ADD_FAILURE() << "the audio thread rendered no block";
            break;
        }
    }

    stop.store (true);
    vorda::test::joinWithinLimit (audio, "the audio thread");

    EXPECT_TRUE (finite.load());
    if (vorda::test::AllocationGuard::isActive())
        EXPECT_EQ (allocations, 0u) << "the audio thread allocated while patches loaded";

    // The last load was the bright patch; the engine has it.
    vorda::test::run (*processor, 256, 256);
    // Each voice module must hold the bright cutoff, 0.9; 0.3 would mean the dark patch was still
    // in place.
    for (auto* module : processor->getVoiceModules())
        EXPECT_FLOAT_EQ (module->getParameter (vordavoice::filterCutoff).getValue(), 0.9f);
    EXPECT_FALSE (processor->patchLoading.load());
}
} // namespace
