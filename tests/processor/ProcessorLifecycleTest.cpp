// What a processor plays across the steps of its life a host or the standalone program takes it
// through: a state restored into a new instance before its first preparation is the sound it plays,
// and a processor released and prepared again (a new buffer size, a device that went away and came
// back) still plays the notes it is sent.
#include "processor/VordaAudioProcessor.h"

#include "patches/FolderScheme.h"
#include "processor/ProcessorTestHost.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::makeAudible;
using vorda::test::setParameter;

constexpr double lifecycleRate = 48000.0;
constexpr int lifecycleBlock = 256;

// The left output's RMS over half a second of a held note, struck at the first sample.
double heldNoteLevel (VordaAudioProcessor& processor, int note = 60, int block = lifecycleBlock)
{
    juce::AudioBuffer<float> buffer (2, block);
    vorda::test::Signal left;
    const int total = static_cast<int> (lifecycleRate / 2);
    for (int start = 0; start < total; start += block)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (110)), 0);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
            left.push_back (buffer.getSample (0, i));
    }

    juce::MidiBuffer allOff;
    allOff.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    processor.processBlock (buffer, allOff);
    return vorda::test::rms (left);
}

// A new instance as the standalone holder and hosts make one: the chunk goes in before the first
// preparation.
std::unique_ptr<VordaAudioProcessor> restoredInstance (const juce::MemoryBlock& chunk)
{
    auto processor = std::make_unique<VordaAudioProcessor>();
    processor->getNoiseSource().seed (1234);
    processor->getNoiseSource().fillRings();
    EXPECT_TRUE (processor->restoreStateChunk (chunk.getData(), static_cast<int> (chunk.getSize())));
    processor->setRateAndBufferSizeDetails (lifecycleRate, lifecycleBlock);
    processor->prepareToPlay (lifecycleRate, lifecycleBlock);
    return processor;
}

juce::MemoryBlock stateOf (VordaAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

// The folders the user saves patches and module and sequencer presets into are there from the first
// start on a new home, so the save choosers open in them.
TEST (ProcessorLifecycle, ANewInstanceOnAFreshHomeMakesTheFoldersTheUserSavesInto)
{
    const std::pair<const char*, juce::String (*)()> folders[] = {{"Presets/User", getUserPresetsDirectory},
                                                                  {"Presets/KVOPresets", getModulePresetsDirectory},
                                                                  {"Presets/SEQPresets", getSequencerPresetsDirectory}};
    for (const auto& [name, folder] : folders)
        ASSERT_FALSE (juce::File (folder()).exists()) << name << ": the home is fresh";

    const auto processor = std::make_unique<VordaAudioProcessor>();
    for (const auto& [name, folder] : folders)
    {
        EXPECT_TRUE (juce::File (folder()).isDirectory()) << name;
        EXPECT_TRUE (folder().endsWith (name)) << folder();
    }
}

TEST (ProcessorLifecycle, ARestoredSoundIsTheSoundANewInstancePlays)
{
    auto original = vorda::test::makeProcessor (lifecycleRate, lifecycleBlock);
    makeAudible (*original);
    const auto audible = stateOf (*original);
    const double originalLevel = heldNoteLevel (*original);
    ASSERT_GT (originalLevel, 0.01);

    for (const char* id : {"LowerModuleAmp", "UpperModuleAmp"})
        setParameter (*original, id, 0.0f);
    const auto silenced = stateOf (*original);

    auto restoredAudible = restoredInstance (audible);
    EXPECT_GT (heldNoteLevel (*restoredAudible), originalLevel * 0.5) << "the restored oscillators and filter";

    auto restoredSilenced = restoredInstance (silenced);
    EXPECT_LT (heldNoteLevel (*restoredSilenced), originalLevel * 0.01) << "the restored module levels";
}

TEST (ProcessorLifecycle, NotesSoundAfterTheProcessorIsReleasedAndPreparedAgain)
{
    struct Restart
    {
        const char* what;
        int block;
    };
    for (const auto& restart : {Restart{"the same buffer", lifecycleBlock}, Restart{"a new buffer size", 128}})
    {
        auto processor = vorda::test::makeProcessor (lifecycleRate, lifecycleBlock);
        makeAudible (*processor);
        const double before = heldNoteLevel (*processor);
        ASSERT_GT (before, 0.01);

        processor->releaseResources();
        processor->setRateAndBufferSizeDetails (lifecycleRate, restart.block);
        processor->prepareToPlay (lifecycleRate, restart.block);
        EXPECT_GT (heldNoteLevel (*processor, 64, restart.block), before * 0.5) << restart.what;
    }
}
} // namespace
