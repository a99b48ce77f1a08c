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

class ReverbPresetTest : public ::testing::Test
{
protected:
    void writePreset (const char* fileName, const juce::String& elements)
    {
        vorda::test::writeTextFile (juce::File (getReverbPresetsDirectory()).getChildFile (fileName),
                                    "<?xml version=\"1.0\"?>\n<ReverbPreset>" + elements + "</ReverbPreset>");
    }

    static juce::String element (const char* id, const char* value)
    {
        return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
    }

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
    EXPECT_FLOAT_EQ (plainValue (*processor, "DelayMix"), 0.45f) << "only the reverb's parameters";
}

TEST_F (ReverbPresetTest, TheValueIsTheSecondAttributeAndIsClampedIntoTheRange)
{
    setParameter (*processor, "MatrixReverbDecay", 0.3f);
    setParameter (*processor, "MatrixReverbDamping", 0.1f);
    setParameter (*processor, "MatrixReverbModDepth", 0.2f);
    writePreset ("05 Reverb - Fucking Large.xml",
                 "<PARAM id=\"MatrixReverbSize\" amount=\"5\"/>"            // any name: the maximum
                 "<PARAM value=\"0.9\" id=\"MatrixReverbDecay\"/>"          // the ID is in second place
                 "<PARAM id=\"MatrixReverbDamping\"/>"                      // no value at all
                 "<PARAM id=\"MatrixReverbMix\" value=\"-3\" extra=\"1\"/>" // the minimum
                 "<PARAM id=\"matrixreverbmoddepth\" value=\"0.9\"/>");     // IDs match exactly

    ASSERT_TRUE (processor->loadReverbPreset (4).wasOk());

    EXPECT_FLOAT_EQ (plainValue (*processor, "MatrixReverbSize"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "MatrixReverbDecay"), 0.3f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "MatrixReverbDamping"), 0.1f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "MatrixReverbMix"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "MatrixReverbModDepth"), 0.2f) << "a missing element keeps its value";
}

TEST_F (ReverbPresetTest, OtherNumbersAndMissingOrBrokenFilesChangeNothing)
{
    writePreset ("01 Reverb - Slapback.xml", element ("MatrixReverbMix", "0.9"));
    vorda::test::writeTextFile (juce::File (getReverbPresetsDirectory()).getChildFile ("02 Reverb - Small.xml"),
                                "<ReverbPreset><PARAM id=\"MatrixReverbMix\" value=\"0.9\"/>");

    for (const int number : {-1, 5, 1, 3})
    {
        EXPECT_TRUE (processor->loadReverbPreset (number).failed()) << number;
        EXPECT_FLOAT_EQ (plainValue (*processor, "MatrixReverbMix"), 0.2f) << number;
    }

    EXPECT_EQ (ReverbPresets::getPresetFile (0).getFileName(), "01 Reverb - Slapback.xml");
    EXPECT_EQ (ReverbPresets::getPresetFile (0).getParentDirectory().getFullPathName(), getReverbPresetsDirectory());
    EXPECT_EQ (ReverbPresets::getPresetFile (5), juce::File());
}
} // namespace
