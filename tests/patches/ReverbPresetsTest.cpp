// The reverb panel's five presets: which file each number reads, and how its values are taken.
#include "patches/ReverbPresets.h"

#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "processor/ProcessorTestHost.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::makeProcessor;
using vorda::test::plainValue;
using vorda::test::setParameter;

// Writes preset files into the reverb presets folder, has a processor load them by number and
// compares the plain parameter values before and after. A test first puts the file on disk, from
// hand-made elements or from the bank's own writer, then calls loadReverbPreset and reads the
// parameters back. Numbers count from 0 while the file names count from 01, so number 2 reads "03
// Reverb - Medium.xml". The fixture is built anew for each test, so parameter values set in one do
// not reach the next.
class ReverbPresetTest : public ::testing::Test
{
protected:
    // The elements go in as they stand, with nothing escaped, so a test can pass elements of odd
    // shapes.
    void writePreset (const char* fileName, const juce::String& elements)
    {
        vorda::test::writeTextFile (juce::File (getReverbPresetsDirectory()).getChildFile (fileName),
                                    "<?xml version=\"1.0\"?>\n<ReverbPreset>" + elements + "</ReverbPreset>");
    }

    // The order matters: the ID comes first and the value second, since loading takes the value
    // from the second attribute.
    static juce::String element (const char* id, const char* value)
    {
        return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
    }

    // Stands before the processor because members are destroyed in reverse order: JUCE is up
    // before the processor is made and goes down after it.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = makeProcessor (48000.0, 256);
};

TEST_F (ReverbPresetTest, APresetSetsTheEightReverbParameters)
{
    writePreset ("03 Reverb - Medium.xml",
                 element ("MatrixReverbSplit", "2") + element ("MatrixReverbPreDelay", "0.05") +
                     element ("MatrixReverbSize", "0.55") + element ("MatrixReverbDecay", "0.65") +
                     element ("MatrixReverbModFrequency", "2.5") + element ("MatrixReverbModDepth", "0.4") +
                     element ("MatrixReverbDamping", "-0.3") + element ("MatrixReverbMix", "0.35") +
                     element ("DelayMix", "0.9"));

    ASSERT_TRUE (processor->loadReverbPreset (2).wasOk());

    const std::pair<const char*, float> expected[] = {
        {"MatrixReverbSplit", 2.0f},    {"MatrixReverbPreDelay", 0.05f},    {"MatrixReverbSize", 0.55f},
        {"MatrixReverbDecay", 0.65f},   {"MatrixReverbModFrequency", 2.5f}, {"MatrixReverbModDepth", 0.4f},
        {"MatrixReverbDamping", -0.3f}, {"MatrixReverbMix", 0.35f}};
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (plainValue (*processor, id), value, 1.0e-6f) << id;
    // Nothing here sets DelayMix, so 0.45 is what it held before the load; a loader taking any
    // known ID would leave the file's 0.9.
    EXPECT_FLOAT_EQ (plainValue (*processor, "DelayMix"), 0.45f) << "only the reverb's parameters";
}

// The value is the element's second attribute whatever its name; what is no number there, or
// missing, reads as 0; every value is taken into the parameter's range.
TEST_F (ReverbPresetTest, TheValueIsTheSecondAttributeAndIsClampedIntoTheRange)
{
    struct Case
    {
        const char* id;
        const char* element; // with "%" for the ID
        float written;       // the plain value it stands for, before clamping
    };
    // In the second row the second attribute is the ID's own text, which is no number, so 0 is
    // expected and not 0.9.
    const Case cases[] = {{"MatrixReverbSize", "<PARAM id=\"%\" amount=\"5\"/>", 5.0f},   // any name
                          {"MatrixReverbDecay", "<PARAM value=\"0.9\" id=\"%\"/>", 0.0f}, // the ID in second place
                          {"MatrixReverbDamping", "<PARAM id=\"%\"/>", 0.0f},             // only the ID
                          {"MatrixReverbMix", "<PARAM id=\"%\" value=\"-3\" extra=\"1\"/>", -3.0f}, // below the range
                          {"MatrixReverbPreDelay", "<PARAM id=\"%\" value=\"short\"/>", 0.0f},      // no number
                          {"MatrixReverbModFrequency", "<PARAM id=\"%\" value=\"\"/>", 0.0f},       // empty
                          {"MatrixReverbSplit", "<PARAM id=\"%\" value=\"2x\"/>", 2.0f}}; // a number, then text

    juce::String elements;
    for (const auto& testCase : cases)
    {
        // Moves the parameter away first, so that an element skipped altogether is not mistaken
        // for one read as 0.
        setParameter (*processor, testCase.id, 0.7f);
        elements << juce::String (testCase.element).replace ("%", testCase.id);
    }
    setParameter (*processor, "MatrixReverbModDepth", 0.2f);
    elements << "<PARAM id=\"matrixreverbmoddepth\" value=\"0.9\"/>"; // IDs match exactly
    writePreset ("05 Reverb - Fucking Large.xml", elements);

    ASSERT_TRUE (processor->loadReverbPreset (4).wasOk());

    for (const auto& testCase : cases)
    {
        auto& parameter = vorda::test::hostParameter (*processor, testCase.id);
        // Goes to the 0 to 1 scale, is held there and comes back: the -3 for MatrixReverbMix ends
        // at the lower end of its range.
        const float expected =
            parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (testCase.written)));
        EXPECT_FLOAT_EQ (plainValue (*processor, testCase.id), expected) << testCase.id;
    }
    EXPECT_FLOAT_EQ (plainValue (*processor, "MatrixReverbModDepth"), 0.2f) << "a missing element keeps its value";
}

TEST_F (ReverbPresetTest, OtherNumbersAndMissingOrBrokenFilesChangeNothing)
{
    // A good file that no number below should reach: if -1 were pulled up to 0, the mix would
    // become 0.9.
    writePreset ("01 Reverb - Slapback.xml", element ("MatrixReverbMix", "0.9"));
    // The root element is never closed, so the XML does not parse, though the element inside it is
    // complete.
    vorda::test::writeTextFile (juce::File (getReverbPresetsDirectory()).getChildFile ("02 Reverb - Small.xml"),
                                "<ReverbPreset><PARAM id=\"MatrixReverbMix\" value=\"0.9\"/>");

    // -1 and 5 lie just outside the presets 0 to 4, 1 is the broken file and 3 has no file written
    // for it.
    for (const int number : {-1, 5, 1, 3})
    {
        EXPECT_TRUE (processor->loadReverbPreset (number).failed()) << number;
        EXPECT_FLOAT_EQ (plainValue (*processor, "MatrixReverbMix"), 0.2f) << number;
    }

    EXPECT_EQ (ReverbPresets::getPresetFile (0).getFileName(), "01 Reverb - Slapback.xml");
    EXPECT_EQ (ReverbPresets::getPresetFile (0).getParentDirectory().getFullPathName(), getReverbPresetsDirectory());
    EXPECT_EQ (ReverbPresets::getPresetFile (5), juce::File());
}

// What the factory bank's writer makes of a preset is what the panel reads back: every one of the
// five files with each parameter at either end of its range and at a value of many digits.
TEST_F (ReverbPresetTest, PresetsAsTheBankWritesThemReadBackWholeAtEitherEndOfEveryRange)
{
    const auto ids = ReverbPresets::getParameterIds();
    // Must stop the test on a mismatch: the loops below index the fixed-size array by the number
    // of IDs.
    ASSERT_EQ (ids.size(), ReverbPresets::numberOfParameters);

    // A third has no finite decimal form, so it shows whether the written text keeps enough
    // digits.
    for (const double where : {0.0, 1.0, 1.0 / 3.0})
    {
        std::array<double, ReverbPresets::numberOfParameters> values{};
        for (int i = 0; i < ids.size(); ++i)
        {
            const auto& range = vorda::test::hostParameter (*processor, ids[i]).getNormalisableRange();
            // Each value stands at its ID's index, the order the writer is given them in. In a
            // range from -1 to 1, a third of the way is about -0.333.
            values[static_cast<std::size_t> (i)] = range.start + where * (range.end - range.start);
        }

        for (int number = 0; number < ReverbPresets::numberOfPresets; ++number)
        {
            SCOPED_TRACE ("preset " + juce::String (number) + " at " + juce::String (where));
            vorda::test::writeTextFile (ReverbPresets::getPresetFile (number),
                                        ReverbPresets::createPresetText (values));
            // Sends each parameter to the end away from the value to come: 0 and 1/3 start from
            // the top, 1 from the bottom. Without this, values left by the preset before would let
            // a load that did nothing pass.
            for (const auto& id : ids)
                vorda::test::hostParameter (*processor, id).setValueNotifyingHost (where < 0.5 ? 1.0f : 0.0f);

            ASSERT_TRUE (processor->loadReverbPreset (number).wasOk());
            for (int i = 0; i < ids.size(); ++i)
            {
                auto& parameter = vorda::test::hostParameter (*processor, ids[i]);
                const auto written = static_cast<float> (values[static_cast<std::size_t> (i)]);
                // The same conversion there and back is applied to the expected value, so rounding
                // or steps in the parameter's range do not count as a loss in the file.
                EXPECT_FLOAT_EQ (plainValue (*processor, ids[i]),
                                 parameter.convertFrom0to1 (parameter.convertTo0to1 (written)))
                    << ids[i];
            }
        }
    }
}
} // namespace
