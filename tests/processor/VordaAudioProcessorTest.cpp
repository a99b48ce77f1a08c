/*
 * Tests the whole synthesiser from the host's side: parameters are set, MIDI is sent in, and the
 * rendered sound or the modules' state is examined. The fixture builds seeded, prepared
 * processors, and render cuts a long stretch of time and its events into blocks. Settings are
 * mostly taken up while a block is rendered, so many tests render one block before they play a
 * note. Some tests compare two processors sample by sample, which works only because both start
 * from the same seed and go through the same steps.
 */
#include "processor/VordaAudioProcessor.h"

#include "processor/ProcessorTestHost.h"

#include "engine/vordavoice.h"
#include "patches/PatchTree.h"
#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <set>

#include <cmath>
#include <memory>

using namespace vorda::test;

namespace
{
// Both signals have one entry per sample; for a mono processor they hold the same channel.
struct Rendered
{
    Signal left, right;
};

// Equal temperament around note 69 at 440 Hz: note 57 gives 220 Hz and note 60 about 261.63 Hz.
double noteFrequency (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// Drives processors through the framework interface, as a host does.
class ProcessorTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    static std::unique_ptr<VordaAudioProcessor> makeProcessor (int outputChannels = 2, double rate = sampleRate,
                                                               int maximumBlock = blockSize)
    {
        auto processor = std::make_unique<VordaAudioProcessor>();

        // The bus layout is chosen before prepareToPlay, so the processor is prepared with its
        // final channel count.
        if (outputChannels == 1)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            EXPECT_TRUE (processor->setBusesLayout (layout));
        }

        // A fixed seed, set before the rings are filled, gives separate instances the same noise,
        // so their outputs can be subtracted.
        processor->getNoiseSource().seed (1234);
        processor->getNoiseSource().fillRings();
        processor->setRateAndBufferSizeDetails (rate, maximumBlock);
        processor->prepareToPlay (rate, maximumBlock);
        return processor;
    }

    // Renders in blocks, handing each block the events that fall inside it.
    static Rendered render (VordaAudioProcessor& processor, int numSamples, const juce::MidiBuffer& midi = {},
                            int block = blockSize)
    {
        const int channels = processor.getTotalNumOutputChannels();
        Rendered out;
        juce::AudioBuffer<float> buffer (channels, block);

        for (int start = 0; start < numSamples; start += block)
        {
            // The last block is shorter when numSamples is no multiple of the block size: 4800
            // samples are 18 blocks of 256 and one of 192.
            const int length = std::min (block, numSamples - start);
            buffer.setSize (channels, length, false, false, true);
            juce::MidiBuffer blockMidi;
            for (const auto event : midi)
                if (event.samplePosition >= start && event.samplePosition < start + length)
                    blockMidi.addEvent (event.getMessage(), event.samplePosition - start);

            processor.processBlock (buffer, blockMidi);

            for (int i = 0; i < length; ++i)
            {
                out.left.push_back (buffer.getSample (0, i));
                // With one channel this is channel 0 again, so a mono render needs no special
                // case.
                out.right.push_back (buffer.getSample (channels - 1, i));
            }
        }
        return out;
    }

    static juce::MidiBuffer noteOnAt (int note, int position)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), position);
        return midi;
    }
};

TEST_F (ProcessorTest, NewInstanceRendersSilence)
{
    auto processor = makeProcessor();
    const auto out = render (*processor, 48000);

    EXPECT_LT (peak (out.left), 1.0e-5);
    EXPECT_LT (peak (out.right), 1.0e-5);
}

// Each module's three oscillators start off by small random amounts (up to 0.005 Hz either way), drawn
// in turn from one generator as the modules are built, so the eight modules differ from each other.
TEST_F (ProcessorTest, TheModulesRandomOffsetsSpreadAcrossTheModules)
{
    auto processor = makeProcessor();
    // A set merges equal values, so a size of eight later proves that no two modules share a VCO1
    // offset.
    std::set<float> vco1Offsets;
    // Both start outside the range of ±0.005, so the first offset replaces them.
    float lowest = 1.0f, highest = -1.0f;

    for (auto* module : processor->getVoiceModules())
    {
        for (const float offset : module->getRandomFrequencyOffsets())
        {
            EXPECT_LE (std::abs (offset), 0.005f);
            lowest = std::min (lowest, offset);
            highest = std::max (highest, offset);
        }
        vco1Offsets.insert (module->getRandomFrequencyOffsets()[0]);
    }

    EXPECT_EQ (vco1Offsets.size(), 8u);
    // The widest possible span is 0.01, from -0.005 to 0.005; the eight values must cover more
    // than 0.004 of it.
    EXPECT_GT (*vco1Offsets.rbegin() - *vco1Offsets.begin(), 0.004f) << "the VCO1 offsets hardly differ";
    EXPECT_GT (highest - lowest, 0.006f);
}

TEST_F (ProcessorTest, NoteOnAtASampleOffsetSoundsExactlyThatManySamplesLater)
{
    // The onset is where the render first departs from an identical processor given no note.
    auto onsetFor = [] (int offset)
    {
        auto silent = makeProcessor();
        auto playing = makeProcessor();
        // Both processors get the same settings and the same first block, so the note is the only
        // difference left between them.
        for (auto* processor : {silent.get(), playing.get()})
        {
            makeAudible (*processor);
            render (*processor, blockSize);
        }

        const auto reference = render (*silent, 4096);
        const auto out = render (*playing, 4096, noteOnAt (60, offset));

        for (std::size_t i = 0; i < out.left.size(); ++i)
            if (out.left[i] != reference.left[i])
                return static_cast<long> (i);
        // Stands for no difference at all, which the ASSERT_GE on the first onset turns into a
        // failure.
        return -1L;
    };

    const long firstSounding = onsetFor (0);
    ASSERT_GE (firstSounding, 0);
    // The envelopes start 1 ms after the note; the pan stage's delay lines add their few-sample floor.
    EXPECT_GE (firstSounding, 48);
    // 1 ms at 48 kHz is 48 samples, and up to 4 more are allowed.
    EXPECT_LE (firstSounding, 48 + 4);

    // Offsets 255 and 256 lie on either side of a block border, and 700 falls in the third block
    // at position 188. Taking off the onset for offset 0 removes the fixed delay.
    for (const int offset : {1, 37, 200, 255, 256, 700})
        EXPECT_EQ (onsetFor (offset) - firstSounding, offset) << "offset " << offset;
}

TEST_F (ProcessorTest, EightNotesSoundEightPitches)
{
    auto processor = makeProcessor();
    makeAudible (*processor);
    setParameter (*processor, "KeyboardVoiceMode", 0.0f); // polyphonic
    render (*processor, blockSize);

    // No two of these notes are an octave or a twelfth apart, so a strong second or third harmonic
    // of one cannot pass for another that is missing.
    const int notes[] = {50, 53, 57, 61, 66, 70, 75, 79};
    juce::MidiBuffer midi;
    for (const int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);

    const auto out = render (*processor, 48000, midi);
    // Leaves out the first sixth of a second, so the attacks do not blur the spectrum.
    const Signal tail (out.left.begin() + 8000, out.left.end());

    int sounding = 0;
    for (auto* module : processor->getVoiceModules())
        sounding += module->isIdle() ? 0 : 1;
    EXPECT_EQ (sounding, 8);

    for (const int note : notes)
        EXPECT_GT (amplitudeAt (tail, sampleRate, noteFrequency (note)), 0.005) << "note " << note;
}

TEST_F (ProcessorTest, ReferenceToneSoundsAtTheGlobalTuning)
{
    auto processor = makeProcessor();
    setParameter (*processor, "GlobalTune", 432.0f);
    setParameter (*processor, "GlobalReferenceTone", 1.0f);

    const auto out = render (*processor, 48000);
    const Signal settled (out.left.begin() + 4800, out.left.end());

    // No note is played, so the tone alone makes the sound. A tuning stuck at 440 Hz would miss
    // the half-hertz tolerance.
    EXPECT_NEAR (frequencyBySpectrum (settled, sampleRate, 100.0, 2000.0), 432.0, 0.5);
    EXPECT_GT (rms (settled), 0.01);
}

TEST_F (ProcessorTest, MonoOutputIsLeftPlusHalfTheRight)
{
    auto stereo = makeProcessor (2);
    auto mono = makeProcessor (1);

    for (auto* processor : {stereo.get(), mono.get()})
    {
        makeAudible (*processor);
        // Panning module 1 off centre makes left and right differ; with equal channels, any mix
        // with the same total weight would pass.
        setParameter (*processor, "voice1pan", 0.2f);
        render (*processor, blockSize);
    }

    const auto stereoOut = render (*stereo, 8192, noteOnAt (64, 10));
    const auto monoOut = render (*mono, 8192, noteOnAt (64, 10));

    // Rules out an empty match between two silent renders.
    ASSERT_GT (peak (stereoOut.left), 0.01);
    double largestError = 0.0;
    for (std::size_t i = 0; i < monoOut.left.size(); ++i)
        largestError =
            std::max (largestError, std::abs (monoOut.left[i] - (stereoOut.left[i] + 0.5 * stereoOut.right[i])));
    EXPECT_LT (largestError, 1.0e-6);
}

TEST_F (ProcessorTest, LowerGroupVolumeStepsDownOverFortyEightBlocks)
{
    // Once a note has sounded: before that, settings take effect at once.
    auto processor = makeProcessor();
    makeAudible (*processor);
    render (*processor, blockSize, noteOnAt (60, 0));
    render (*processor, blockSize);
    ASSERT_FLOAT_EQ (processor->getLowerVolume(), 1.0f);

    setParameter (*processor, "LowerModuleAmp", 0.0f);

    for (int block = 1; block <= 48; ++block)
    {
        render (*processor, blockSize);
        // Each block takes off 1/48, so after 12 blocks the volume is 0.75 and after 48 it is zero
        // but for rounding.
        EXPECT_NEAR (processor->getLowerVolume(), 1.0f - block / 48.0f, 1.0e-5) << "block " << block;
    }

    render (*processor, blockSize);
    // One block after the ramp the volume must be exactly zero, with no rounding remainder left
    // over.
    EXPECT_EQ (processor->getLowerVolume(), 0.0f);
}

TEST_F (ProcessorTest, SecondPrepareSilencesSoundingNotes)
{
    auto processor = makeProcessor();
    makeAudible (*processor);
    render (*processor, blockSize);
    render (*processor, 4800, noteOnAt (60, 0));
    ASSERT_FALSE (processor->getVoiceModules()[0]->isIdle());

    // The second prepare also changes the sample rate, while the note is still held and no
    // note-off has been sent.
    processor->prepareToPlay (44100.0, blockSize);
    const auto out = render (*processor, 44100);

    for (auto* module : processor->getVoiceModules())
        EXPECT_TRUE (module->isIdle());
    EXPECT_LT (peak (out.left, 22050), 1.0e-5);
}

TEST_F (ProcessorTest, ProcessBlockNeverTouchesTheHeap)
{
    if (!AllocationGuard::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (const int block : {1, 64, 512, 4096})
        {
            // The processor is told to expect at most 512 samples, so the 4096-sample blocks also
            // cover a host that exceeds the size it announced.
            auto processor = makeProcessor (2, rate, 512);
            makeAudible (*processor);
            setParameter (*processor, "DelayBypass", 1.0f);
            setParameter (*processor, "GlobalReferenceTone", 1.0f);

            // The buffers are built and filled before the guard starts, so their own allocations
            // do not count.
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer notes, empty;
            for (int note = 60; note < 68; ++note)
                notes.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (90)), 0);
            // The release falls on the block's last sample. For a block of one sample that is
            // position 0, where it still follows the note-on, because MidiBuffer keeps events of
            // equal time in the order they were added.
            notes.addEvent (juce::MidiMessage::noteOff (1, 61), block - 1);

            AllocationGuard guard;
            // A block without notes comes first, so taking up the changed settings is measured as
            // well as starting notes.
            processor->processBlock (buffer, empty);
            processor->processBlock (buffer, notes);
            for (int i = 0; i < 8; ++i)
                processor->processBlock (buffer, empty);
            EXPECT_EQ (guard.allocations(), 0u) << rate << " Hz, block " << block;
            guard.dismiss();
        }
}

TEST_F (ProcessorTest, LinkGroupsFollowTheEditModeWithoutAnEditor)
{
    auto processor = makeProcessor();

    // No block is rendered in this test, so the modules must take over the mode as part of the
    // parameter change.
    for (const int mode : {0, 2, 1})
    {
        setParameter (*processor, "EditMode", static_cast<float> (mode));
        for (auto* module : processor->getVoiceModules())
            EXPECT_EQ (module->getEditMode(), mode);
    }
}

TEST_F (ProcessorTest, PatchLoadEndsOnTheLoadingThread)
{
    auto processor = makeProcessor();
    processor->patchAboutToLoad (processor->getPatchManager());
    EXPECT_TRUE (processor->patchLoading.load());
    EXPECT_TRUE (processor->stateLoading.load());

    // The flag has to be down when this call returns, as no other thread or later callback is
    // given time to clear it.
    processor->patchLoadFinished (processor->getPatchManager());
    EXPECT_FALSE (processor->patchLoading.load());
}

TEST_F (ProcessorTest, ChangesWaitWhileAPatchLoads)
{
    auto processor = makeProcessor();
    render (*processor, blockSize);

    processor->patchAboutToLoad (processor->getPatchManager());
    setParameter (*processor, "LowerModuleAmp", 0.0f);
    // The volume was lowered during the load, so a rendered block must leave it at 1.
    render (*processor, blockSize);
    EXPECT_FLOAT_EQ (processor->getLowerVolume(), 1.0f);

    processor->patchLoadFinished (processor->getPatchManager());
    render (*processor, blockSize);
    // Only the start of the change is checked, so it makes no difference here whether the volume
    // jumps or ramps.
    EXPECT_LT (processor->getLowerVolume(), 1.0f);
}

// Reports a playing transport and a position but sets no tempo, so the optional BPM in
// PositionInfo stays empty.
class TempoFreePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setPpqPosition (3.0);
        return info;
    }
};

TEST_F (ProcessorTest, APlayHeadWithoutTempoLeavesTheTempoAlone)
{
    auto processor = makeProcessor();
    TempoFreePlayHead tempoFree;
    processor->setPlayHead (&tempoFree);
    render (*processor, blockSize * 4);

    EXPECT_DOUBLE_EQ (processor->getLastTempo(), 120.0);
    // The processor keeps only a pointer to the play head, which is declared later and therefore
    // destroyed first.
    processor->setPlayHead (nullptr);
}

TEST_F (ProcessorTest, EditorNotesForModulesOutsideOneToEightAreIgnored)
{
    auto processor = makeProcessor();
    makeAudible (*processor);
    render (*processor, blockSize);

    // Numbers count from 1, so 0 and 9 are the nearest misses on either side; a negative and a
    // very large one are tried as well.
    for (const int moduleNumber : {0, 9, -3, 1000})
        processor->postUiMidiMessage (moduleNumber, juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)));
    render (*processor, blockSize);

    for (auto* module : processor->getVoiceModules())
        EXPECT_TRUE (module->isIdle());

    // Shows that the route works for a valid number; otherwise the silence above would prove
    // nothing. Module 3 is index 2.
    processor->postUiMidiMessage (3, juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)));
    render (*processor, blockSize);
    EXPECT_FALSE (processor->getVoiceModules()[2]->isIdle());
}

TEST_F (ProcessorTest, AcceptsMonoAndStereoOutputOnly)
{
    auto processor = std::make_unique<VordaAudioProcessor>();
    for (const auto& [set, accepted] :
         {std::pair{juce::AudioChannelSet::mono(), true}, std::pair{juce::AudioChannelSet::stereo(), true},
          std::pair{juce::AudioChannelSet::quadraphonic(), false}})
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        // The set's description is printed on failure, as all three layouts share this one check.
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), accepted) << set.getDescription();
    }
}
} // namespace

// A new instance whose settings are silent (levels at 0) must not sound while its levels are still
// on their way down from the defaults: a note struck in its very first block stays silent, however
// the settings came (a host's writes, a patch, a restored project).
TEST_F (ProcessorTest, ANewInstanceWithSilentSettingsIsSilentFromItsFirstBlock)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::String, float>> silent;
    };
    std::vector<std::pair<juce::String, float>> moduleLevels;
    // Fills in the level parameter of each of the eight modules, from voice1master to
    // voice8master.
    for (int n = 1; n <= 8; ++n)
        moduleLevels.emplace_back ("voice" + juce::String (n) + "master", 0.0f);
    const Case cases[] = {{"group levels at 0", {{"LowerModuleAmp", 0.0f}, {"UpperModuleAmp", 0.0f}}},
                          {"module levels at 0", moduleLevels}};

    // The three routes by which settings can arrive; the number in a failure message is the
    // position in this list, counted from 0.
    enum class Way
    {
        hostWrites,
        patch,
        restoredState
    };

    for (const auto& testCase : cases)
        for (const auto way : {Way::hostWrites, Way::patch, Way::restoredState})
        {
            auto processor = makeProcessor();
            // Made audible first, so that the zero levels are the only reason for silence.
            makeAudible (*processor);
            setParameter (*processor, "KeyboardVoiceMode", 0.0f); // polyphonic: both groups play

            if (way == Way::hostWrites)
            {
                for (const auto& [id, value] : testCase.silent)
                    setParameter (*processor, id, value);
            }
            else
            {
                // For a patch or a saved state, a second processor is given the silent settings
                // and serves as the source to copy them from.
                auto source = makeProcessor();
                makeAudible (*source);
                setParameter (*source, "KeyboardVoiceMode", 0.0f);
                for (const auto& [id, value] : testCase.silent)
                    setParameter (*source, id, value);

                if (way == Way::patch)
                {
                    auto patch = createEmptyPatchTree();
                    // The captured parameters replace the parameter branch of an empty patch,
                    // which gives loadPatch a complete tree.
                    patch.getChildWithName (PatchIds::parameterData)
                        .copyPropertiesAndChildrenFrom (source->getPatchManager().captureParameterData(), nullptr);
                    ASSERT_TRUE (processor->getPatchManager().loadPatch (patch));
                }
                else
                {
                    juce::MemoryBlock chunk;
                    source->getStateInformation (chunk);
                    // The chunk is a full save and restore between two instances, as when a host
                    // reopens a project.
                    processor->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
                }
            }

            juce::MidiBuffer midi;
            // Eight notes for eight modules, so both volume groups are in use. They are struck at
            // position 0 of the first block this processor renders, when levels still gliding down
            // from their defaults would be heard.
            for (const int note : {48, 55, 60, 64, 67, 72, 76, 79})
                midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
            const auto out = render (*processor, 24000, midi);

            const int wayNumber = static_cast<int> (way);
            EXPECT_LT (peak (out.left), 1.0e-5) << testCase.what << ", way " << wayNumber;
            EXPECT_LT (peak (out.right), 1.0e-5) << testCase.what << ", way " << wayNumber;
        }
}
