/*
 * Checks the flags, ranges and text conversions of the placeholder, integer and boolean parameter
 * classes. Each test builds its parameters directly, without a processor, and reads them back.
 * Texts and normalised values are read through a juce::AudioProcessorParameter reference, the
 * interface a host calls.
 */
#include "processor/QV_AudioParameters.h"

#include <gtest/gtest.h>

namespace
{
TEST (QV_AudioParameters, PlaceholderIsNeverAutomatableAndIgnoresItsTexts)
{
    // Both callbacks would give answers other than "Off" and 0, and the label is not empty, so the
    // expectations below show that all three are ignored.
    QV_AudioParameterPlaceholder placeholder (
        "fqpo", 1, "fqpo", false, "unit", [] (bool, int) { return juce::String ("custom"); },
        [] (const juce::String&) { return true; });

    EXPECT_FALSE (placeholder.isAutomatable());
    EXPECT_FALSE (placeholder.isMetaParameter());
    EXPECT_EQ (placeholder.paramID, "fqpo");
    EXPECT_EQ (placeholder.getName (100), "fqpo");
    EXPECT_EQ (placeholder.getLabel(), juce::String());
    juce::AudioProcessorParameter& hosted = placeholder;
    EXPECT_EQ (hosted.getText (0.0f, 100), "Off");
    EXPECT_FLOAT_EQ (hosted.getValueForText ("custom"), 0.0f);
    EXPECT_FLOAT_EQ (hosted.getDefaultValue(), 0.0f);
}

TEST (QV_AudioParameters, IntegerFlagsStartAutomatableAndNotMeta)
{
    // A new object for each case, because the setters change the object they are called on: a
    // shared one would carry the meta flag into the hidden case.
    const auto make = []
    {
        return std::make_unique<QV_AudioParameterInt> ("SequencerRhythm", 1, "Sequencer Rhythm", 0, 14, 0,
                                                       juce::String(), nullptr, nullptr);
    };

    auto plain = make();
    EXPECT_TRUE (plain->isAutomatable());
    EXPECT_FALSE (plain->isMetaParameter());

    auto meta = make();
    meta->setMetaParameter();
    EXPECT_TRUE (meta->isMetaParameter());
    EXPECT_TRUE (meta->isAutomatable());

    auto hidden = make();
    hidden->setNotAutomatable();
    EXPECT_FALSE (hidden->isAutomatable());
    EXPECT_FALSE (hidden->isMetaParameter());
}

TEST (QV_AudioParameters, IntegerPassesVersionHintRangeAndTexts)
{
    QV_AudioParameterInt parameter (
        "voice1vcfkeyscalecurve", 2, "Filter Tracking Curve", 0, 15, 12, juce::String(),
        [] (int value, int) { return "step " + juce::String (value); },
        [] (const juce::String& text) { return text.fromFirstOccurrenceOf ("step ", false, false).getIntValue(); });

    EXPECT_EQ (parameter.getVersionHint(), 2);
    EXPECT_EQ (parameter.paramID, "voice1vcfkeyscalecurve");
    EXPECT_EQ (parameter.get(), 12);
    juce::AudioProcessorParameter& hosted = parameter;
    // The host side works with normalised values: 12 in the range 0 to 15 is 0.8, which must map
    // back to 12 before the callback sees it.
    EXPECT_EQ (hosted.getText (hosted.getValue(), 100), "step 12");
    // The callback reads 3 from the text, and 3 / 15 gives 0.2.
    EXPECT_FLOAT_EQ (hosted.getValueForText ("step 3"), 0.2f);

    // With null callbacks the text falls back to the plain number.
    QV_AudioParameterInt framework ("EditMode", 1, "Edit Mode", 0, 2, 1, juce::String(), nullptr, nullptr);
    juce::AudioProcessorParameter& hostedFramework = framework;
    EXPECT_EQ (hostedFramework.getText (hostedFramework.getValue(), 100), "1");
}

TEST (QV_AudioParameters, BooleanMetaFlagComesFromTheConstructor)
{
    // The default value comes before the meta flag. The two parameters use opposite pairs, so
    // swapping the arguments would fail.
    QV_AudioParameterBool meta ("UpperModuleSolo", 1, "Upper Module Solo", false, true, juce::String(), nullptr,
                                nullptr);
    QV_AudioParameterBool plain ("voice1lock", 1, "KVO 1 Lock", true, false, juce::String(), nullptr, nullptr);

    EXPECT_TRUE (meta.isMetaParameter());
    EXPECT_TRUE (meta.isAutomatable());
    EXPECT_FALSE (plain.isMetaParameter());
    EXPECT_TRUE (plain.get());
}
} // namespace
