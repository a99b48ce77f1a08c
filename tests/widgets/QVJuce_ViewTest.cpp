/*
 * Checks how a view turns a position from 0 to 1 into a value, which calls reach its listeners,
 * and how it follows a controller number held in a parameter state. The value cases set range,
 * rounding and skew, then place the view and read three getters back. The learn tests put a
 * mapping tree into a processor state and edit it after the view has entered learn mode, so later
 * numbers have to arrive as tree changes. Fixtures that create views keep a JUCE initialiser alive
 * around them.
 */
#include "widgets/QVJuce_View.h"

#include "engine/TestParameterHost.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vorda::test::mouseEvent;

struct PositionCase
{
    float minimum, maximum;
    bool continuous, cubeSkew;
    float position;
    // With cube skew the three differ. Position 0.125 has the cube root 0.5, which is 5 on a 0..10
    // scale, while the reported value cubes 0.5 back to 0.125 and gives 1.25.
    float expectedValue, expectedPosition, expectedReported;
};

class ViewValueModel : public ::testing::TestWithParam<PositionCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
};

TEST_P (ViewValueModel, PositionGivesTheValueTheRangeAndRoundingCallFor)
{
    const auto& c = GetParam();
    QVJuce_View view;
    // The range and modes go in before the position, so that the position is converted under the
    // case's own settings.
    view.setMinimum (c.minimum);
    view.setMaximum (c.maximum);
    view.setContinuous (c.continuous);
    view.setCubeSkew (c.cubeSkew);

    view.setNormalisedValue (c.position);

    EXPECT_FLOAT_EQ (view.getPositionValue(), c.expectedValue);
    // Rounding touches the value and not the position: 0.5 of 0..3 is 1.5 and reads as 2, yet the
    // position stays 0.5 instead of moving to 2/3.
    EXPECT_FLOAT_EQ (view.getNormalisedValue(), c.expectedPosition);
    EXPECT_FLOAT_EQ (view.getValue(), c.expectedReported);
}

INSTANTIATE_TEST_SUITE_P (Cases, ViewValueModel,
                          ::testing::Values (
                              // Ties go to the even neighbour: 1.5 and 2.5 both give 2.
                              PositionCase{0.0f, 3.0f, false, false, 0.5f, 2.0f, 0.5f, 2.0f},
                              PositionCase{0.0f, 5.0f, false, false, 0.5f, 2.0f, 0.5f, 2.0f},
                              PositionCase{0.0f, 127.0f, false, false, 0.5f, 64.0f, 0.5f, 64.0f},
                              PositionCase{-24.0f, 24.0f, true, false, 0.25f, -12.0f, 0.25f, -12.0f},
                              // Cube skew: the position is the cube root of the parameter's 0..1 value.
                              PositionCase{0.0f, 10.0f, true, true, 0.125f, 5.0f, 0.5f, 1.25f}),
                          [] (const auto& testCase) { return "case" + std::to_string (testCase.index); });

class ViewTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
};

TEST_F (ViewTest, SetValueStoresOutOfRangeValuesUnchangedWithAClampedPosition)
{
    QVJuce_View view;
    view.setMaximum (10.0f);
    view.setValue (12.0f);
    // 12 lies above the maximum of 10 and is still reported as 12; the position alone is held at
    // 1.
    EXPECT_FLOAT_EQ (view.getValue(), 12.0f);
    EXPECT_FLOAT_EQ (view.getNormalisedValue(), 1.0f);

    view.setCubeSkew (true);
    // Under cube skew setValue takes a number on the position scale, not the reported one: 5 of
    // 0..10 is position 0.5, and 0.5 cubed times 10 reads back as 1.25.
    view.setValue (5.0f);
    EXPECT_FLOAT_EQ (view.getNormalisedValue(), 0.5f);
    EXPECT_FLOAT_EQ (view.getValue(), 1.25f);
}

TEST_F (ViewTest, ValueSettersNeverNotifyListeners)
{
    QVJuce_View view;
    vorda::test::ListenerRecorder recorder (view);
    view.setValue (0.7f);
    view.setNormalisedValue (0.2f);
    EXPECT_EQ (recorder.valueChanges, 0);

    // The reset does notify, which also proves that the recorder was attached while the two
    // setters stayed silent.
    view.resetToDefault();
    EXPECT_EQ (recorder.valueChanges, 1);
}

TEST_F (ViewTest, DoubleClickResetsOrInLearnModeForgetsTheController)
{
    QVJuce_View view;
    view.setDefaultValue (0.25f);
    view.setValue (0.9f);
    vorda::test::ListenerRecorder recorder (view);

    view.setDisabled (true);
    view.mouseDoubleClick (mouseEvent (view, {}));
    EXPECT_FLOAT_EQ (view.getValue(), 0.9f) << "a disabled view ignores the double-click";

    view.setDisabled (false);
    view.mouseDoubleClick (mouseEvent (view, {}));
    EXPECT_FLOAT_EQ (view.getValue(), 0.25f);
    // The count covers both double-clicks, so the one on the disabled view told nobody.
    EXPECT_EQ (recorder.valueChanges, 1);
}

TEST_F (ViewTest, ParameterSuffixDropsTheModulePrefix)
{
    QVJuce_View view;
    // The prefix is "voice" and one digit, and the rest keeps its case. An id that is nothing but
    // the prefix, or empty, gives an empty suffix.
    for (const auto& [id, suffix] : {std::pair<const char*, const char*>{"voice3vcfcutoff", "vcfcutoff"},
                                     {"voice8LFOINT", "LFOINT"},
                                     {"voice1", ""},
                                     {"", ""}})
    {
        view.setParameterID (id);
        EXPECT_EQ (view.getParameterSuffix(), juce::String (suffix)) << id;
    }
}

TEST_F (ViewTest, HighlightsExcludeEachOtherAsTheEditModesDo)
{
    QVJuce_View view;
    view.setOffsetHighlight (true);
    view.setGroupHighlight (true);
    EXPECT_TRUE (view.hasGroupHighlight());
    EXPECT_FALSE (view.hasOffsetHighlight());
    // The exclusion has to work in both directions, so the first highlight is turned on again over
    // the second.
    view.setOffsetHighlight (true);
    EXPECT_FALSE (view.hasGroupHighlight());
}

TEST (ColourFromHexString, ReadsSixDigitsAsAnOpaqueColourAndRejectsShortText)
{
    EXPECT_EQ (colourFromHexString ("EAE2D6").getARGB(), 0xFFEAE2D6u);
    EXPECT_EQ (colourFromHexString ("f8d576").getARGB(), 0xFFF8D576u);
    EXPECT_THROW (colourFromHexString ("EAE"), std::invalid_argument);
    // This text has the full six characters, so its digits are what must be refused; the kind of
    // exception is left open.
    EXPECT_ANY_THROW (colourFromHexString ("ZZZZZZ"));
}

// The learned controller comes from the state's "MidiCCMappings" tree and follows its changes.
class ViewLearnTest : public ::testing::Test
{
protected:
    ViewLearnTest()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"voice3vcfcutoff", 1}, "Cutoff",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        host = std::make_unique<vorda::test::TestParameterHost> (std::move (layout));

        juce::ValueTree mappings ("MidiCCMappings");
        mapping.setProperty ("ParameterID", "voice3vcfcutoff", nullptr);
        mapping.setProperty ("CCNumber", 21, nullptr);
        mappings.appendChild (mapping, nullptr);
        host->state.state.appendChild (mappings, nullptr);
    }

    // Declared before the host, so the framework outlives the state and its listeners during
    // destruction.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<vorda::test::TestParameterHost> host;
    // A ValueTree is a handle to shared data. Once the constructor has appended this one it is the
    // node inside the state, and setting a property here changes the state itself.
    juce::ValueTree mapping{"Mapping"};
};

TEST_F (ViewLearnTest, LearnModeReadsTheControllerAndFollowsLaterChanges)
{
    QVJuce_View view;
    view.setParameterID ("voice3vcfcutoff");
    view.setMidiLearnMode (true, host->state);
    EXPECT_TRUE (view.isInMidiLearnMode());
    EXPECT_EQ (view.getMidiCCNumber(), 21);

    mapping.setProperty ("CCNumber", -1, nullptr);
    EXPECT_EQ (view.getMidiCCNumber(), -1) << "a cleared mapping shows as none";

    // Switching learn mode again does not register twice: one change, one update.
    view.setMidiLearnMode (false, host->state);
    view.setMidiLearnMode (true, host->state);
    mapping.setProperty ("CCNumber", 7, nullptr);
    EXPECT_EQ (view.getMidiCCNumber(), 7);
}

TEST_F (ViewLearnTest, ViewWithoutAnIdKeepsItsNumberAndADeadViewHearsNothing)
{
    QVJuce_View unbound;
    unbound.setMidiCCNumber (5);
    unbound.setMidiLearnMode (true, host->state);
    // With no parameter id there is no mapping to match, so learn mode must leave the 5 alone and
    // not replace it with 21 or -1.
    EXPECT_EQ (unbound.getMidiCCNumber(), 5);

    {
        QVJuce_View bound;
        bound.setParameterID ("voice3vcfcutoff");
        bound.setMidiLearnMode (true, host->state);
    }
    mapping.setProperty ("CCNumber", 9, nullptr); // the destroyed view left the tree's listeners
    // Arriving here is the result: a registration left behind would have called into the destroyed
    // view when the number changed.
    SUCCEED();
}

TEST_F (ViewLearnTest, LearnModeDoubleClickAsksToForgetAndShowsNone)
{
    QVJuce_View view;
    view.setParameterID ("voice3vcfcutoff");
    view.setMidiLearnMode (true, host->state);
    vorda::test::ListenerRecorder recorder (view);

    view.mouseDoubleClick (mouseEvent (view, {}));
    EXPECT_EQ (recorder.clearRequests, 1);
    EXPECT_EQ (recorder.valueChanges, 0);
    // The recorder only counts the request and leaves the tree at 21, so the -1 is set by the view
    // itself.
    EXPECT_EQ (view.getMidiCCNumber(), -1);
}
} // namespace
