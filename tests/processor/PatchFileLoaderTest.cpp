// Whole-state files named by path: older parameter state XML and ".aupreset" files become the
// current patch, named after the file; anything else is refused and changes nothing.
#include "processor/VordaAudioProcessor.h"

#include "patches/LegacyFixtures.h"
#include "patches/QuickSlots.h"
#include "processor/ProcessorTestHost.h"

#include <gtest/gtest.h>

namespace
{
namespace legacy = vorda::test::legacy;
using vorda::test::hostParameter;
using vorda::test::makeProcessor;
using vorda::test::plainValue;
using vorda::test::setParameter;

class PatchFileLoaderTest : public ::testing::Test
{
protected:
    // Must stay declared before the processor: members are built in order and destroyed in
    // reverse, so JUCE is running for the processor's whole life.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = makeProcessor (48000.0, 256);
    // Supplies a unique path that serves as a folder; the test files are written as its children.
    juce::TemporaryFile folder;

    juce::File write (const juce::String& name, const juce::String& text)
    {
        return legacy::writeFile (folder.getFile().getChildFile (name), text);
    }

    // A ValueTree is a handle to shared data, so setting a property on the result changes the
    // processor's own state. The patch entry is created if it does not exist yet.
    juce::ValueTree recordedPatch()
    {
        return processor->getParameterState()
            .state.getChildWithName (QuickSlots::tree)
            .getOrCreateChildWithName (QuickSlots::patch, nullptr);
    }

    // Besides ordinary values this holds an id that no parameter has and a value of "nan"; neither
    // may make the load fail. Tempo and root tag can be varied for the tests below.
    static juce::String brightLeadText (const juce::String& tempo = "133.0",
                                        const juce::String& rootTag = "savedParams")
    {
        return legacy::savedParamsText ({{"voice1vcfcutoff", "0.3"},
                                         {"voice2vcfcutoff", "0.3"},
                                         {"GlobalDetune", "0.25"},
                                         {"DelayMix", "0.5"},
                                         {"GlobalTempo", tempo},
                                         {"SequencerSteps", "4"},
                                         {"NoSuchParameter", "1"},
                                         {"GlobalVibratoRate", "nan"},
                                         {"KeyboardVoiceMode", "2"}},
                                        rootTag);
    }
};

TEST_F (PatchFileLoaderTest, AnOlderStateFileBecomesTheCurrentPatchNamedAfterIt)
{
    // The file has no entry for this parameter, so 0.9 must give way to the default of 0.2; a load
    // that only wrote the listed values would leave it.
    setParameter (*processor, "MatrixReverbSize", 0.9f);
    const auto file = write ("Bright Lead.xml", brightLeadText());

    ASSERT_TRUE (processor->loadPatchFromPath (file).wasOk());
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), "Bright Lead");
    EXPECT_EQ (recordedPatch()[QuickSlots::name].toString(), "Bright Lead");
    EXPECT_EQ (recordedPatch()[QuickSlots::path].toString(), file.getFullPathName());

    EXPECT_NEAR (plainValue (*processor, "voice2vcfcutoff"), 0.3f, 1.0e-6f);
    EXPECT_NEAR (plainValue (*processor, "GlobalDetune"), 0.25f, 1.0e-6f);
    EXPECT_EQ (plainValue (*processor, "GlobalTempo"), 133.0f);
    EXPECT_EQ (plainValue (*processor, "KeyboardVoiceMode"), 2.0f);
    // What the file lacks, or holds no number for, starts at its default.
    EXPECT_NEAR (plainValue (*processor, "MatrixReverbSize"), 0.2f, 1.0e-6f);
    EXPECT_EQ (hostParameter (*processor, "GlobalVibratoRate").getValue(),
               hostParameter (*processor, "GlobalVibratoRate").getDefaultValue());
    // No block has been rendered since the load, and the flag is still set.
    EXPECT_TRUE (processor->stateLoading.load());
}

TEST_F (PatchFileLoaderTest, ATempoAtItsMinimumBecomes120)
{
    // Only loading replaces the tempo: the parameter itself can hold 0, as the refusal test below
    // relies on.
    ASSERT_TRUE (processor->loadPatchFromPath (write ("Slow.xml", brightLeadText ("0.0"))).wasOk());
    EXPECT_EQ (plainValue (*processor, "GlobalTempo"), 120.0f);
}

TEST_F (PatchFileLoaderTest, AnEarlierAupresetLoadsInTheCompleteForm)
{
    setParameter (*processor, "MatrixReverbSize", 0.9f);
    // The values go by number: 25 arrives as GlobalDetune and 19 as GlobalZoomState. The 694
    // numbers end before 697, MatrixReverbSize, so the reverb size set above must fall back to
    // 0.2.
    const auto file =
        write ("Old Organ.aupreset",
               legacy::aupresetText (legacy::pairBlock (legacy::numbered (694, {{25, 0.5f}, {18, 1.0f}, {19, 3.0f}}))));

    ASSERT_TRUE (processor->loadPatchFromPath (file).wasOk());
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), "Old Organ");
    EXPECT_NEAR (plainValue (*processor, "GlobalDetune"), 0.5f, 1.0e-6f);
    EXPECT_EQ (plainValue (*processor, "GlobalZoomState"), 3.0f);
    // The short form's reverb as those versions sounded.
    EXPECT_NEAR (plainValue (*processor, "MatrixReverbSize"), 0.2f, 1.0e-6f);
    EXPECT_NEAR (plainValue (*processor, "MatrixReverbPreDelay"), 0.1f, 1.0e-6f);
}

TEST_F (PatchFileLoaderTest, AnythingElseIsRefusedAndChangesNothing)
{
    setParameter (*processor, "GlobalDetune", 0.9f);
    // A sensitive probe: a load that went through would turn this 0 into 133 from the file, or
    // into 120 as a tempo at its minimum.
    setParameter (*processor, "GlobalTempo", 0.0f);
    // Marks the recorded patch, so that a refused file which still wrote its name there would
    // show.
    recordedPatch().setProperty (QuickSlots::name, "Kept", nullptr);
    const auto name = processor->getPatchManager().getCurrentPatchName();

    // Random bytes from a fixed seed, the same on every run, to be wrapped as the content of a
    // well-formed preset file.
    juce::MemoryBlock anotherProgram (3000);
    juce::Random (3).fillBitsRandomly (anotherProgram.getData(), anotherProgram.getSize());

    // Several of these hold text that loads under a proper name, so the name alone must refuse
    // them: the extension is compared with its case, and a leading dot is not accepted.
    // "Missing.xml" is never written.
    const std::pair<const char*, juce::File> cases[] = {
        {"upper-case extension", write ("Loud.XML", brightLeadText())},
        {"another extension", write ("Loud.txt", brightLeadText())},
        {"no extension", write ("Loud", brightLeadText())},
        {"another root", write ("Patch.xml", brightLeadText ("133.0", "patch"))},
        {"not XML", write ("Broken.xml", "<savedParams><PARAM id=")},
        {"missing", folder.getFile().getChildFile ("Missing.xml")},
        {"another program's aupreset", write ("Other.aupreset", legacy::aupresetText (anotherProgram))},
        {"a hidden file's name", write (".hidden.xml", brightLeadText())},
    };

    // Nothing is reset between the cases, so a change that slips through also fails the cases
    // after it; the first label reported is the one to look at.
    for (const auto& [what, file] : cases)
    {
        EXPECT_TRUE (processor->loadPatchFromPath (file).failed()) << what;
        EXPECT_NEAR (plainValue (*processor, "GlobalDetune"), 0.9f, 1.0e-6f) << what;
        EXPECT_EQ (plainValue (*processor, "GlobalTempo"), 0.0f) << what;
        EXPECT_EQ (recordedPatch()[QuickSlots::name].toString(), "Kept") << what;
        EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), name) << what;
    }
}
} // namespace
