/*
 * Pins the parameters that the processor gives a host: their order, IDs, names, ranges, defaults,
 * flags and texts. Each fixture test builds a fresh VordaAudioProcessor and reaches its parameters
 * by host index through at() or by walking the list, then compares them with tables and totals
 * written out by hand. kindOf() turns an object's class into a tag that a table row can hold. The
 * entries and lookup functions of HostParameterLayout are checked against the live processor, the
 * saved state and an older ID table, so a change to the list has to keep these in step.
 */
#include "processor/HostParameterLayout.h"
#include "engine/ParameterIdTables.h"
#include "processor/QV_AudioParameters.h"
#include "processor/VordaAudioProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// F and F01 are the same framework class, told apart only by the step of the range. The other tags
// each stand for a class of their own.
enum class Kind
{
    QI,  // QV_AudioParameterInt
    QB,  // QV_AudioParameterBool
    QP,  // QV_AudioParameterPlaceholder
    F,   // continuous float with its own texts
    F01, // float in steps of 0.01
    B,   // framework bool
    I    // framework int
};

// Tries one class after another and returns the tag of the first cast that succeeds. The QV_
// classes are asked for before the framework's, so that one deriving from a framework class would
// still get its own tag.
Kind kindOf (juce::AudioProcessorParameter* parameter)
{
    if (dynamic_cast<QV_AudioParameterInt*> (parameter) != nullptr)
        return Kind::QI;
    if (dynamic_cast<QV_AudioParameterBool*> (parameter) != nullptr)
        return Kind::QB;
    if (dynamic_cast<QV_AudioParameterPlaceholder*> (parameter) != nullptr)
        return Kind::QP;
    // A step of exactly 0 means a continuous range. Any other step gives F01 whatever its size, so
    // the 0.01 itself is checked separately, in StepsFollowTheClass.
    if (auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter))
        return floatParameter->range.interval == 0.0f ? Kind::F : Kind::F01;
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        return Kind::B;
    if (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
        return Kind::I;
    // ADD_FAILURE marks the test as failed without leaving the function, so some tag still has to
    // be returned. The one below is only a filler.
    ADD_FAILURE() << "unknown parameter class";
    return Kind::I;
}

class HostParameterLayoutTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so JUCE is up before the processor
    // is made and stays up until it is gone. Keep the initialiser first.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = std::make_unique<VordaAudioProcessor>();

    // The index has to lie within the list and the parameter has to be a ranged one, because the
    // result of the cast is dereferenced at once. An ID that findHostIndex answers with -1 must
    // not be passed on to here.
    juce::RangedAudioParameter& at (int index)
    {
        return *dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[index]);
    }
};

// Rows copied by hand from the published parameter list, spread over every block and every class.
struct ExpectedRow
{
    int index;
    const char* id;
    const char* name;
    Kind kind;
    // In the parameter's own units, not in the host's 0 to 1. GlobalTune, for example, runs from
    // 430 to 450 with a default of 440, which the host sees as 0.5.
    float minimum, maximum, defaultValue;
    // The last three fields have defaults, so a row spells them out only where it differs. As they
    // are filled in order, a row that sets automatable must also give the version hint: the
    // placeholder rows end in 1, false.
    int versionHint = 1;
    bool automatable = true;
    bool meta = false;
};

// The modules' blocks are 67 entries long and start at 92, so module 5 starts at 92 + 4 * 67 = 360
// and its voice5VCFVELFUNC, at 405, is entry 45 of the block. Inserting a parameter anywhere
// shifts all indices after it and breaks the rows behind that place.
const ExpectedRow expectedRows[] = {
    {0, "KeyboardVoiceMode", "Keyboard Voice Mode", Kind::QI, 0, 2, 1},
    {3, "GlobalCyclePosition", "Global Cycle Position", Kind::QI, 0, 7, 1},
    {4, "GlobalPortamento", "Global Portamento", Kind::F, 0, 5, 0},
    {6, "fqpo", "fqpo", Kind::QP, 0, 1, 0, 1, false},
    {7, "GlobalBendRange", "Global Bend Range", Kind::QI, 0, 48, 2},
    {8, "GlobalTune", "Global Tune", Kind::F, 430, 450, 440},
    {11, "UpperModuleAmp", "Upper Module Amp", Kind::F01, 0, 1, 1},
    {12, "LowerModuleAmp", "Lower Module Amp", Kind::F01, 0, 1, 1},
    {13, "kvoCopy", "kvoCopy", Kind::QP, 0, 1, 0, 1, false},
    {20, "KeyboardSplit", "Keyboard Split", Kind::B, 0, 1, 0},
    {21, "KeyboardSplitPosition", "Keyboard Split Position", Kind::QI, 36, 84, 60},
    {26, "GlobalVibratoRate", "Global Vibrato Rate", Kind::F, 0.1f, 12, 5},
    {54, "kP_GlobalVCAVelocity", "kP_GlobalVCAVelocity", Kind::QP, 0, 1, 0, 1, false},
    {55, "GlobalOctaveShift", "Global Octave Shift", Kind::I, -1, 1, 0},
    {56, "kP_GlobalBandpass", "kP_GlobalBandpass", Kind::QP, 0, 1, 0, 1, false},
    {91, "kP_GLOBALVCO3LFOFREQ", "kP_GLOBALVCO3LFOFREQ", Kind::QP, 0, 1, 0, 1, false},
    {92, "kvo1", "kvo1", Kind::QP, 0, 1, 0, 1, false},
    {93, "voice1vco1frequency", "KVO 1 VCO1 Frequency", Kind::F01, -24, 24, 0},
    {129, "voice1VCO3EXT", "KVO 1 VCO3 Modulation Source", Kind::QI, 0, 1, 0},
    {135, "voice1VCO3ENVSOURCE", "KVO 1 VCO3 Modulation Source", Kind::QI, 0, 2, 1},
    {158, "voice1VCO3LFOFREQ", "KVO 1 VCO3 LFO Frequency", Kind::F, 0.1f, 12, 2},
    {159, "kvo2", "kvo2", Kind::QP, 0, 1, 0, 1, false},
    {171, "voice2vcfcutoff", "KVO 2 VCF Cutoff", Kind::F, 0, 1, 0.7f},
    {245, "voice3env1attack", "KVO 3 ENV1 Attack", Kind::F, 0, 2.2f, 0},
    {298, "voice4vco1mix", "KVO 4 VCO1 Mix", Kind::F, 0, 1, 0.5f},
    {405, "voice5VCFVELFUNC", "KVO 5 Filter Cutoff Velocity Function", Kind::F01, 0, 17, 9},
    {406, "voice5vcfkeyscalecentre", "KVO 5 VCF Filter Track Centre", Kind::QI, 0, 127, 64},
    {455, "voice6master", "KVO 6 Amp", Kind::F, 0, 1, 0.7f},
    {526, "vcfTypePlaceholder7", "vcfTypePlaceholder7", Kind::QP, 0, 1, 0, 1, false},
    {561, "kvo8", "kvo8", Kind::QP, 0, 1, 0, 1, false},
    {602, "voice8LFORetrigger", "KVO 8 LFO Retrigger", Kind::B, 0, 1, 0},
    {623, "voice8LFOSYNCRATE", "KVO 8 LFO Rate", Kind::QI, 0, 15, 10},
    {627, "voice8VCO3LFOFREQ", "KVO 8 VCO3 LFO Frequency", Kind::F, 0.1f, 12, 2},
    {628, "kP_lock1", "kP_lock1", Kind::QP, 0, 1, 0, 1, false},
    {635, "kP_lock8", "kP_lock8", Kind::QP, 0, 1, 0, 1, false},
    {636, "SequencerOn", "Sequencer On", Kind::QI, 0, 1, 0},
    {645, "Sequencer8", "Sequencer 8", Kind::QI, 0, 127, 60},
    {650, "Sequencer5Gate", "Sequencer 5 Gate", Kind::F01, 0, 1, 0.5f},
    {661, "Sequencer8Velo", "Sequencer 8 Velo", Kind::QI, 0, 127, 64},
    {665, "Sequencer8Swing", "Sequencer 8 Swing", Kind::F01, 0, 1, 0.5f},
    {666, "SequencerRate", "Sequencer Rate", Kind::QI, 0, 15, 12},
    {671, "seqGate", "seqGate", Kind::QP, 0, 1, 0, 1, false},
    {675, "SequencerRhythm", "Sequencer Rhythm", Kind::QI, 0, 14, 0, 1, true, true},
    {679, "SequencerSwingReset", "Sequencer Swing Reset", Kind::B, 0, 1, 0},
    {680, "DelayBypass", "FX Bypass", Kind::QI, 0, 1, 0},
    {681, "DelayTimeLeft", "Delay Time Left", Kind::F, 0.01f, 1, 0.2f},
    {685, "DelayLFODepth", "Delay LFO Depth", Kind::F01, 0, 0.25f, 0.2f},
    {686, "DelayLFORate", "Delay LFO Rate", Kind::F01, 0.05f, 7, 0.1f},
    {691, "DelayTimeRightSynced", "Delay Time Right Synced", Kind::QI, 0, 13, 5},
    {692, "DelayHighpass", "Delay Highpass", Kind::F01, 0, 1, 0},
    {693, "voice1copy", "KVO 1 Copy", Kind::B, 0, 1, 0},
    {709, "voice5copy", "KVO 5 Copy", Kind::B, 0, 1, 0},
    {711, "voice5lock", "KVO 5 Lock", Kind::QB, 0, 1, 0, 1, true, true},
    {724, "voice8zoom", "KVO 8 Zoom", Kind::B, 0, 1, 0},
    {725, "MatrixReverbSplit", "Matrix Reverb Split", Kind::QI, 0, 2, 1},
    {726, "MatrixReverbPreDelay", "Matrix Reverb Pre Delay", Kind::F, 0, 1, 0.1f},
    {731, "MatrixReverbDamping", "Matrix Reverb Damping", Kind::F01, -1, 1, 0},
    {733, "GlobalZoomState", "Global Zoom State", Kind::QI, 0, 8, 0, 1, false, false},
    {735, "GlobalTempo", "Global Tempo", Kind::F01, 0, 200, 120},
    {736, "UpperModuleSolo", "Upper Module Solo", Kind::QB, 0, 1, 0, 1, true, true},
    {739, "LowerModuleMute", "Lower Module Mute", Kind::QB, 0, 1, 0, 1, true, true},
    {740, "UpperModuleLock", "Upper Module Lock", Kind::B, 0, 1, 0},
    {743, "SequencerScale", "Sequencer Scale", Kind::QI, 0, 48, 0},
    {744, "voice1vcfkeyscalecurve", "Filter Tracking Curve", Kind::QI, 0, 1, 0, 2},
    {748, "voice5vcfkeyscalecurve", "Filter Tracking Curve", Kind::QI, 0, 1, 0, 2},
    {751, "voice8vcfkeyscalecurve", "Filter Tracking Curve", Kind::QI, 0, 1, 0, 2},
    {752, "GlobalLegatoPortamento", "Legato Portamento", Kind::B, 0, 1, 0, 2},
};

// The live list and the layout's own entries are counted separately, so an entry that never
// becomes a parameter shows up here as well as a parameter without an entry.
TEST_F (HostParameterLayoutTest, PublishesSevenHundredFiftyThreeParameters)
{
    EXPECT_EQ (processor->getParameters().size(), 753);
    EXPECT_EQ (HostParameterLayout::entries().size(), 753u);
}

TEST_F (HostParameterLayoutTest, HandPickedRowsMatchThePublishedList)
{
    for (const auto& expected : expectedRows)
    {
        // Names the row in each failure below, since the expectations themselves print only
        // values.
        SCOPED_TRACE (expected.id);
        auto& parameter = at (expected.index);
        // The parameter was fetched by its place in the array; this checks that it also reports
        // that place as its own index.
        EXPECT_EQ (parameter.getParameterIndex(), expected.index);
        EXPECT_EQ (parameter.paramID, juce::String (expected.id));
        EXPECT_EQ (parameter.getName (100), juce::String (expected.name));
        EXPECT_EQ (kindOf (&parameter), expected.kind);
        EXPECT_EQ (parameter.getVersionHint(), expected.versionHint);
        EXPECT_EQ (parameter.isAutomatable(), expected.automatable);
        EXPECT_EQ (parameter.isMetaParameter(), expected.meta);
        EXPECT_EQ (parameter.getLabel(), juce::String());
        EXPECT_EQ (parameter.getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        // Hosts deal in 0 to 1, so the default is converted back to the parameter's units before
        // it is compared with the row.
        EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getDefaultValue()), expected.defaultValue);
        // Nothing has touched this processor since it was built, so its current value must still
        // be the default.
        EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getValue()), expected.defaultValue);
    }
}

// Checks the first and last entry of each block, where a block of the wrong length shows at once.
// Module blocks are 67 long (92 to 158, then 159), and the copy, paste, lock and zoom groups are 4
// long (693 to 696, then 697).
TEST_F (HostParameterLayoutTest, BlockBoundariesHoldTheirIds)
{
    const std::pair<int, const char*> boundaries[] = {{0, "KeyboardVoiceMode"},
                                                      {91, "kP_GLOBALVCO3LFOFREQ"},
                                                      {92, "kvo1"},
                                                      {158, "voice1VCO3LFOFREQ"},
                                                      {159, "kvo2"},
                                                      {560, "voice7VCO3LFOFREQ"},
                                                      {561, "kvo8"},
                                                      {627, "voice8VCO3LFOFREQ"},
                                                      {628, "kP_lock1"},
                                                      {692, "DelayHighpass"},
                                                      {693, "voice1copy"},
                                                      {696, "voice1zoom"},
                                                      {697, "voice2copy"},
                                                      {724, "voice8zoom"},
                                                      {725, "MatrixReverbSplit"},
                                                      {743, "SequencerScale"},
                                                      {744, "voice1vcfkeyscalecurve"},
                                                      {751, "voice8vcfkeyscalecurve"},
                                                      {752, "GlobalLegatoPortamento"}};

    for (const auto& [index, id] : boundaries)
        EXPECT_EQ (at (index).paramID, juce::String (id)) << index;
}

// The helpers compute an index from a module number counted from 1, and the IDs found there prove
// the arithmetic against the live list.
TEST_F (HostParameterLayoutTest, ModuleIndexHelpersAgreeWithTheList)
{
    // The offset counts from the block's leading placeholder, which is entry 0. Module 3 starts at
    // 92 + 2 * 67 = 226, so offset 12 is host index 238.
    EXPECT_EQ (at (HostParameterLayout::moduleParameterIndex (3, 12)).paramID, "voice3vcfcutoff");
    // Groups of four start at 693, so module 5 has its copy at 693 + 4 * 4 = 709 and its lock,
    // offset 2, at 711.
    EXPECT_EQ (at (HostParameterLayout::moduleActionIndex (5, 0)).paramID, "voice5copy");
    EXPECT_EQ (at (HostParameterLayout::moduleActionIndex (5, 2)).paramID, "voice5lock");
    EXPECT_EQ (at (HostParameterLayout::moduleFilterCurveIndex (5)).paramID, "voice5vcfkeyscalecurve");
    EXPECT_EQ (HostParameterLayout::findHostIndex ("voice5vcfkeyscalecurve"), 748);
    // Lookups are case-sensitive: the same ID in other letters is unknown and gives -1. This
    // matters because the list itself mixes cases, as in voice5VCFVELFUNC and
    // voice5vcfkeyscalecentre.
    EXPECT_EQ (HostParameterLayout::findHostIndex ("voice5VCFKEYSCALECURVE"), -1);
    EXPECT_EQ (HostParameterLayout::findEntry ("voice2Bandpass")->moduleNumber, 2);
    EXPECT_EQ (HostParameterLayout::findEntry ("deactivated"), nullptr);
}

// Totals over the whole list catch a wrong flag or class on a parameter that the hand-picked rows
// leave out.
TEST_F (HostParameterLayoutTest, ClassCountsAndFlags)
{
    int automatable = 0, meta = 0, placeholders = 0, secondVersion = 0;
    std::set<juce::String> ids;

    for (auto* parameter : processor->getParameters())
    {
        automatable += parameter->isAutomatable() ? 1 : 0;
        meta += parameter->isMetaParameter() ? 1 : 0;
        placeholders += kindOf (parameter) == Kind::QP ? 1 : 0;

        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        // A set drops duplicates, so two parameters sharing an ID would leave it smaller than the
        // list.
        ids.insert (withId->paramID);

        if (withId->getVersionHint() == 2)
        {
            ++secondVersion;
            EXPECT_TRUE (withId->paramID == "GlobalLegatoPortamento" || withId->paramID.endsWith ("vcfkeyscalecurve"))
                << withId->paramID;
        }
        else
        {
            EXPECT_EQ (withId->getVersionHint(), 1) << withId->paramID;
        }
    }

    // 753 less 656 leaves 97 that cannot be automated, which agrees with the 96 placeholders plus
    // GlobalZoomState.
    EXPECT_EQ (automatable, 656);
    EXPECT_EQ (meta, 13);
    EXPECT_EQ (placeholders, 96);
    // Eight filter tracking curves, one for each module, and GlobalLegatoPortamento.
    EXPECT_EQ (secondVersion, 9);
    EXPECT_EQ (ids.size(), 753u);
}

// Display names are not unique, so code that has to find one parameter must go by ID. The repeats
// belong to the published list and are pinned here so that nobody tidies them away.
TEST_F (HostParameterLayoutTest, DisplayNamesRepeatWhereTheListRepeatsThem)
{
    std::map<juce::String, int> names;

    for (auto* parameter : processor->getParameters())
        ++names[parameter->getName (100)];

    EXPECT_EQ (names["Filter Tracking Curve"], 8);
    // Two parameters of a module carry this name; rows 129 and 135 of the table show the pair for
    // module 1.
    EXPECT_EQ (names["KVO 3 VCO3 Modulation Source"], 2);
    EXPECT_EQ (names["KVO 3 LFO Rate"], 2);
    EXPECT_EQ (names["KVO 3 VCF Cutoff"], 1);
}

TEST_F (HostParameterLayoutTest, StepsFollowTheClass)
{
    const auto interval = [this] (const char* id)
    { return at (HostParameterLayout::findHostIndex (id)).getNormalisableRange().interval; };

    EXPECT_FLOAT_EQ (interval ("GlobalTempo"), 0.01f);
    EXPECT_FLOAT_EQ (interval ("GlobalTune"), 0.0f);
    EXPECT_FLOAT_EQ (interval ("voice1vcfcutoff"), 0.0f);
    EXPECT_FLOAT_EQ (interval ("SequencerRate"), 1.0f);
    // Both ends count: 0 to 15 gives 16 steps, and the -1 to 1 of GlobalOctaveShift gives 3.
    EXPECT_EQ (at (HostParameterLayout::findHostIndex ("SequencerRate")).getNumSteps(), 16);
    EXPECT_EQ (at (HostParameterLayout::findHostIndex ("GlobalOctaveShift")).getNumSteps(), 3);
}

// The texts come from each parameter's own conversion, so they show that the right one is
// attached. The default of 0.7 that the master rows carry, for instance, reads as 20 * log10 (0.7)
// = -3.10 dB.
TEST_F (HostParameterLayoutTest, DefaultsShowTheirTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SequencerRate", "1/8"},      {"DelayTimeLeftSynced", "1/8"},    {"SequencerMode", "->"},
        {"voice1LFOSYNCINTRO", "5/4"}, {"voice1LFOSYNCRATE", "1/4"},      {"GlobalTune", "440Hz"},
        {"GlobalPortamento", "0s"},    {"MatrixReverbPreDelay", "0.1s"},  {"DelayTimeLeft", "200ms"},
        {"voice1vcfcutoff", "5313Hz"}, {"voice1env1sustain", "+0.00 dB"}, {"voice1master", "-3.10 dB"},
        {"voice1pan", "50/50"},        {"voice1vcfmode", "100/0"},        {"voice1vco1mix", "Off"},
        {"voice1vco1pulse", "50 %"},   {"voice1env1attack", "0ms"},       {"voice1copy", "Off"},
        {"voice1paste", "Off"},
    };

    for (const auto& [id, text] : cases)
    {
        auto& parameter = at (HostParameterLayout::findHostIndex (id));
        EXPECT_EQ (parameter.getText (parameter.getDefaultValue(), 100), juce::String (text)) << id;
    }
}

// Whatever a host shows for a value, typed back, gives the value again; for every parameter of the list.
TEST_F (HostParameterLayoutTest, EveryParameterReadsItsOwnTextBack)
{
    for (auto* parameter : processor->getParameters())
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto& range = ranged.getNormalisableRange();

        for (const float position : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f})
        {
            // Hosts may send any position, but only a legal value can be expected back, so the
            // position is snapped first. For SequencerRate 0.13 is 1.95 of 15, which snaps to 2
            // and gives 2 / 15 = 0.133. Booleans switch at 0.5.
            const auto legal = parameter->isBoolean()
                                   ? (position >= 0.5f ? 1.0f : 0.0f)
                                   : range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (position)));
            const auto text = parameter->getText (legal, 100);
            const auto readBack = parameter->getValueForText (text);
            // The texts are compared exactly, since showing a value, typing it in and showing it
            // again must not drift. This holds for the cutoff too.
            EXPECT_EQ (parameter->getText (readBack, 100), text) << ranged.paramID;

            // The cutoff's whole hertz cannot resolve the flat bottom of its curve.
            if (!ranged.paramID.endsWith ("vcfcutoff"))
            {
                // A text rounded to whole percent can be off by half a percent, 0.005, and the
                // tolerance lies just above that.
                EXPECT_NEAR (readBack, legal, 0.0051f) << ranged.paramID << " \"" << text << "\"";
            }
        }
    }
}

TEST_F (HostParameterLayoutTest, SavedParamsHoldsOnePARAMChildPerParameter)
{
    const auto state = processor->getParameterState().state;
    EXPECT_EQ (state.getType().toString(), "savedParams");

    // Besides the parameters the state keeps the sequencer and effects lock switches.
    EXPECT_TRUE (state.getChildWithName ("SequencerLockState").isValid());
    EXPECT_TRUE (state.getChildWithName ("FXLockState").isValid());

    std::set<juce::String> ids;

    for (const auto& child : state)
    {
        // The state has children of other types, such as the two lock switches, and these carry no
        // parameter ID to look up.
        if (!child.hasType ("PARAM"))
            continue;
        const auto id = child.getProperty ("id").toString();
        ids.insert (id);

        const auto* entry = HostParameterLayout::findEntry (id);
        // This has to stop the test, because the next line dereferences the entry.
        ASSERT_NE (entry, nullptr) << id;
        // The parameter state stores values in the parameter's own units, so GlobalTune is kept as
        // 440 and not as 0.5.
        EXPECT_FLOAT_EQ ((float)child.getProperty ("value"), entry->row->hostDefault) << id;
    }

    EXPECT_EQ (ids.size(), 753u);
}

// The earlier versions numbered the parameters 0 to 692 the same way: a placeholder stands wherever the
// older numbering has no parameter, apart from the few places where the two lists are known to differ.
TEST (HostParameterLayout, OlderNumberingMatchesTheHostOrder)
{
    const auto& list = HostParameterLayout::entries();
    const auto& older = ParameterIdTables::globalParameterTable;
    // Entries 11 and 12 are exchanged between the two lists, which the end of this test checks.
    // The others here are left out of the comparison altogether.
    const std::set<int> knownDifferences{3, 11, 12, 13, 14};

    const auto check = [&] (int hostIndex, std::size_t olderEntry)
    {
        if (knownDifferences.count (hostIndex) != 0)
            return;

        const auto& entry = list[(std::size_t)hostIndex];
        const bool placeholder = entry.row->isPlaceholder();
        // Compared in both directions: a placeholder against a live older entry fails, and so does
        // a real parameter against a deactivated one.
        EXPECT_EQ (placeholder, ParameterIdTables::isDeactivated (older[olderEntry])) << hostIndex;

        if (!placeholder)
        {
            EXPECT_EQ (entry.id, juce::String (older[olderEntry])) << hostIndex;
        }
    };

    for (int index = 0; index <= 91; ++index)
        check (index, (std::size_t)index);

    // The older table has no module blocks, so its entry 92 follows directly where the host list
    // has 536 module entries in between. Host index 628 is therefore older entry 92, and 692 is
    // 156.
    for (int index = 628; index <= 692; ++index)
        check (index, (std::size_t) (92 + index - 628));

    EXPECT_EQ (list[11].id, juce::String (older[12]));
    EXPECT_EQ (list[12].id, juce::String (older[11]));
}
} // namespace
