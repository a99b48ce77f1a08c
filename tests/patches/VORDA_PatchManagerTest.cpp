// The instrument's patch manager on a whole processor: capture and apply round trips, what the locks
// keep, the edit mode and the standalone rule, entries a patch must never set, and the default
// patch of a new instance.
#include "patches/VORDA_PatchManager.h"

#include "engine/ParameterIdTables.h"
#include "engine/vordavoice.h"
#include "patches/FolderScheme.h"
#include "patches/PatchParameterAccess.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "processor/ProcessorTestHost.h"
#include "processor/QV_AudioParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using vorda::test::hostParameter;
using vorda::test::makeProcessor;
using vorda::test::plainValue;
using vorda::test::setParameter;

// Parameters a user presses rather than sets: they start work of their own when they change.
bool isCommandButton (const juce::String& id)
{
    // randomise leaves these ids out of its random values. The tests that need one pressed write
    // it themselves, as the sequencer lock test does with SequencerGatesReset.
    return id == "SequencerGatesReset" || id == "SequencerVelosReset" || id == "SequencerSwingReset";
}

// A null pointer gives false, because dynamic_cast of null is null.
bool isPlaceholder (juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<QV_AudioParameterPlaceholder*> (parameter) != nullptr;
}

// The list keeps the processor's own parameter order, placeholders included. The pointers belong
// to the processor and must not outlive it. A parameter that is not a RangedAudioParameter would
// go in as null, and the callers dereference without checking, so the helper relies on all of them
// being ranged.
std::vector<juce::RangedAudioParameter*> hostParameters (VordaAudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> list;
    for (auto* parameter : processor.getParameters())
        list.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));
    return list;
}

// Every host parameter but the command buttons at a random legal value, written in normal editing
// so no link group moves one value onto another; the edit mode itself last.
void randomise (VordaAudioProcessor& processor, juce::Random& random)
{
    // Mode 1 is normal editing. It has to be set before the loop, because link groups act at the
    // moment a value is written.
    setParameter (processor, "EditMode", 1.0f);
    for (auto* parameter : hostParameters (processor))
    {
        const auto id = parameter->getParameterID();
        // A module's lock switch locks it against loads as the lock tree does: the tests lock
        // modules on purpose only.
        if (isCommandButton (id) || id == "EditMode" || PatchParameterAccess::isLockSwitch (id))
            continue;

        const auto& range = parameter->getNormalisableRange();
        // The random position is turned into plain units, snapped to a legal step and turned back.
        // Without the snap, a stepped parameter could hold a position between two steps, and a
        // later comparison with a captured and reloaded value would differ by more than rounding.
        const float plain = range.snapToLegalValue (range.convertFrom0to1 (random.nextFloat()));
        parameter->setValueNotifyingHost (range.convertTo0to1 (plain));
    }
    // nextInt (3) gives 0, 1 or 2, so a randomised sound can end in any of the three modes, group
    // editing (0) included. Written any earlier, a 0 would let the remaining writes of the loop
    // move linked modules.
    setParameter (processor, "EditMode", static_cast<float> (random.nextInt (3)));
}

std::map<juce::String, float> normalisedValues (VordaAudioProcessor& processor)
{
    // Holds 0 to 1 values rather than plain units, for placeholders and command buttons as well.
    // It is a snapshot: later changes to the processor do not reach it.
    std::map<juce::String, float> values;
    for (auto* parameter : hostParameters (processor))
        values[parameter->getParameterID()] = parameter->getValue();
    return values;
}

juce::ValueTree capturePatch (VORDA_PatchManager& manager, const juce::String& name = "Captured")
{
    // Starting from the empty patch tree gives the capture the same layout as the hand-made
    // patches. The captured children are copied into its parameter data, so the patch stays as it
    // is when the processor is randomised again.
    auto patch = createEmptyPatchTree();
    patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, name, nullptr);
    patch.getChildWithName (PatchIds::parameterData)
        .copyPropertiesAndChildrenFrom (manager.captureParameterData(), nullptr);
    return patch;
}

juce::ValueTree patchWithValues (const std::vector<std::pair<juce::String, juce::var>>& entries)
{
    // Entries are appended in the order given and duplicates are kept, which the tests of repeated
    // ids and of the edit mode's position depend on.
    auto patch = createEmptyPatchTree();
    patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, "Made", nullptr);
    auto data = patch.getChildWithName (PatchIds::parameterData);
    for (const auto& [id, value] : entries)
    {
        juce::ValueTree entry (PatchIds::param);
        entry.setProperty (PatchIds::id, id, nullptr);
        // A void value, written {} in the tests, leaves an entry that has an id but no value
        // property. That is a different case from an id missing from the patch, and loads treat
        // the two differently.
        if (!value.isVoid())
            entry.setProperty (PatchIds::value, value, nullptr);
        data.appendChild (entry, nullptr);
    }
    return patch;
}

// A ValueTree passed by value still refers to the same underlying node, so the caller's patch is
// changed even where it is declared const. The same holds for setEntry.
void removeEntries (juce::ValueTree patch, const std::function<bool (const juce::String&)>& matches)
{
    auto data = patch.getChildWithName (PatchIds::parameterData);
    // Counting down keeps the indices right: removing child i shifts only the children after it,
    // which have been visited already.
    for (int i = data.getNumChildren(); --i >= 0;)
        if (matches (data.getChild (i)[PatchIds::id].toString()))
            data.removeChild (i, nullptr);
}

// Changes the first entry with this id and adds none: the id must already be in the patch,
// otherwise nothing is set.
void setEntry (juce::ValueTree patch, const juce::String& id, const juce::var& value)
{
    patch.getChildWithName (PatchIds::parameterData)
        .getChildWithProperty (PatchIds::id, id)
        .setProperty (PatchIds::value, value, nullptr);
}

// Module numbers count from 1. Module 3 with the suffix vcfcutoff gives voice3vcfcutoff.
// Deactivated suffixes are left out, since the callers look each id up as a live host parameter.
std::vector<juce::String> moduleParameterIds (int moduleNumber)
{
    std::vector<juce::String> ids;
    for (const char* suffix : ParameterIdTables::voiceParameterTable)
        if (!ParameterIdTables::isDeactivated (suffix))
            ids.push_back ("voice" + juce::String (moduleNumber) + suffix);
    return ids;
}

// Sets the lock in the per-instance state and does not write the module's lock parameter. The
// module's node is found by its number as text, counted from 1, while getVoiceModules() is indexed
// from 0.
void lockModuleInTree (VordaAudioProcessor& processor, int moduleNumber)
{
    processor.getPerInstanceState()
        .getChildWithProperty ("id", juce::String (moduleNumber))
        .setProperty ("lock", 1, nullptr);
}

// The child is named by its type, SequencerLockState or FXLockState, and lives in the parameter
// state itself. A capture therefore carries it along after the PARAM entries.
void setGroupLock (VordaAudioProcessor& processor, const char* child, bool locked)
{
    processor.getParameterState().state.getChildWithName (child).setProperty ("State", locked, nullptr);
}

// A loaded parameter: its value came back to float rounding.
constexpr float tolerance = 1.0e-6f;

class PatchManagerTest : public ::testing::Test
{
protected:
    // Declared first so that it is built before the processor and destroyed after it: JUCE's
    // message manager has to exist for the processor's whole life.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = makeProcessor (48000.0, 256);
    // A reference into the processor above, so it must be declared after it, and a test must not
    // replace the fixture's processor.
    VORDA_PatchManager& manager = processor->getPatchManager();
    // The fixed seed repeats the same sounds on each run. GoogleTest builds a new fixture for each
    // test, so the values a test sees depend only on its own order of randomise calls.
    juce::Random random{20240521};
};

//==============================================================================
TEST_F (PatchManagerTest, ACaptureHoldsEveryParameterButThePlaceholdersInPlainUnits)
{
    // This position is written raw, without snapping, so the host holds a value that need not lie
    // on a step. The capture below must still give a whole 64.
    hostParameter (*processor, "voice2vcfkeyscalecentre").setValueNotifyingHost (0.5037f);
    setParameter (*processor, "voice2vcfcutoff", 0.123456f);
    setParameter (*processor, "GlobalTune", 443.5f);
    // Only one of the two locks is set, so the checks below can tell whether each child carries
    // its own state.
    setGroupLock (*processor, "FXLockState", true);

    const auto data = manager.captureParameterData();

    int params = 0;
    for (const auto& child : data)
    {
        if (!child.hasType (PatchIds::param))
            continue;
        ++params;
        EXPECT_FALSE (isPlaceholder (processor->getParameterState().getParameter (child[PatchIds::id].toString())))
            << child[PatchIds::id].toString();
    }
    // The round trip test counts 753 host parameters, so 96 of them have no entry in a capture.
    EXPECT_EQ (params, 657);

    // The parameter state's own order, the lock states after the last PARAM.
    EXPECT_EQ (data.getChild (0)[PatchIds::id].toString(), "DelayBypass");
    // With the PARAMs first, params is also the index of the child after them: 656 is the last
    // PARAM, 657 the sequencer lock and 658 the effects lock.
    EXPECT_EQ (data.getChild (params - 1)[PatchIds::id].toString(), "voice8zoom");
    EXPECT_TRUE (data.getChild (params).hasType ("SequencerLockState"));
    EXPECT_FALSE (static_cast<bool> (data.getChild (params)["State"]));
    EXPECT_TRUE (data.getChild (params + 1).hasType ("FXLockState"));
    EXPECT_TRUE (static_cast<bool> (data.getChild (params + 1)["State"]));

    auto valueOf = [&data] (const char* id)
    { return static_cast<double> (data.getChildWithProperty (PatchIds::id, id)[PatchIds::value]); };
    EXPECT_EQ (valueOf ("voice2vcfkeyscalecentre"), 64.0) << "a stepped value is captured as a whole step";
    // Compared exactly: the captured number is the parameter's float widened to double, with no
    // rounding through text.
    EXPECT_EQ (valueOf ("voice2vcfcutoff"), static_cast<double> (plainValue (*processor, "voice2vcfcutoff")));
    EXPECT_DOUBLE_EQ (valueOf ("GlobalTune"), 443.5) << "captured, although no load takes it";
    EXPECT_EQ (valueOf ("EditMode"), 1.0);
}

TEST_F (PatchManagerTest, ALoadBringsBackEveryParameterACaptureHeld)
{
    // The first random sound is the one captured. The second, further down, moves the instance
    // away from it, so a load that did nothing could not pass.
    randomise (*processor, random);
    const auto patch = capturePatch (manager);
    const auto captured = normalisedValues (*processor);

    // Through a file into a fresh instance too.
    const auto file = juce::File (getUserPresetsDirectory()).getChildFile ("Captured.xml");
    ASSERT_TRUE (writePatchFile (patch, file));

    randomise (*processor, random);
    // The reference for parameters that a load must leave alone: they keep what the second
    // randomise gave them, not what the patch holds.
    const auto beforeLoad = normalisedValues (*processor);
    ASSERT_TRUE (manager.loadPatch (patch));

    auto fresh = makeProcessor (48000.0, 256);
    // Taken before the load, so the fresh instance is measured against its own starting values and
    // not against those of the first one.
    const auto freshDefaults = normalisedValues (*fresh);
    ASSERT_TRUE (fresh->getPatchManager().loadPatchFile (file.getFullPathName()));

    for (auto* instance : {processor.get(), fresh.get()})
    {
        const auto& untouched = instance == processor.get() ? beforeLoad : freshDefaults;
        int compared = 0;

        for (auto* parameter : hostParameters (*instance))
        {
            const auto id = parameter->getParameterID();
            const float value = parameter->getValue();
            ++compared;

            // Placeholders come first because they follow neither of the other rules: randomise
            // wrote to them as well, yet they must read their default.
            if (isPlaceholder (parameter))
                EXPECT_EQ (value, parameter->getDefaultValue()) << id;
            else if (parameter->isMetaParameter() || id == "GlobalTune" || id == "LowerModuleLock" ||
                     id == "UpperModuleLock")
                EXPECT_EQ (value, untouched.at (id)) << id << " is never taken from a patch";
            else
                EXPECT_NEAR (value, captured.at (id), tolerance) << id;
        }

        // Makes sure the loop really covered the full parameter list. Adding or removing a host
        // parameter changes this number, and possibly the 657 captured entries too.
        EXPECT_EQ (compared, 753);
    }
}

TEST_F (PatchManagerTest, TheDefaultValuesPatchDoesNotDependOnTheCurrentSound)
{
    // Made before and after the sound is replaced by a random one and reloaded. If current values
    // leaked into the default patch, the two trees would differ.
    const auto first = createDefaultValuesPatch (manager);
    randomise (*processor, random);
    ASSERT_TRUE (manager.loadPatch (capturePatch (manager, "Something")));
    const auto second = createDefaultValuesPatch (manager);

    EXPECT_TRUE (first.isEquivalentTo (second));

    const auto metadata = second.getChildWithName (PatchIds::metadata);
    EXPECT_EQ (metadata[PatchIds::name].toString(), "");
    EXPECT_EQ (metadata[PatchIds::favourite].toString(), "0");

    const auto data = second.getChildWithName (PatchIds::parameterData);
    // This counts all children, not only PARAMs. The two lock states that a capture adds after its
    // 657 PARAMs would make it 659, so the default patch carries no locks.
    EXPECT_EQ (data.getNumChildren(), 657);
    // The expected value is the float 0.7f widened to double, about 0.699999988. The decimal 0.7
    // is some 1.2e-8 away, far more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ (
        static_cast<double> (data.getChildWithProperty (PatchIds::id, "voice4vcfcutoff")[PatchIds::value]), 0.7f);
    EXPECT_EQ (static_cast<double> (data.getChildWithProperty (PatchIds::id, "SequencerRate")[PatchIds::value]), 12.0);
}

//==============================================================================
// Locks

TEST_F (PatchManagerTest, ALockedModuleKeepsItsValuesAndItsEngineLockThroughAnyPatch)
{
    randomise (*processor, random);
    const auto patch = capturePatch (manager);
    const auto patchValues = normalisedValues (*processor);

    randomise (*processor, random);
    // randomise may have left group editing on. Normal editing is restored first so that each lock
    // switch written below changes its own module only.
    setParameter (*processor, "EditMode", 1.0f);
    for (int n = 1; n <= 8; ++n)
        setParameter (*processor, "voice" + juce::String (n) + "lock", 0.0f);
    for (const char* groupLock : {"LowerModuleLock", "UpperModuleLock"})
        setParameter (*processor, groupLock, 0.0f);
    vorda::test::run (*processor, 512, 256);
    // With all the switches off, this is the one lock in force. Audio is run again afterwards, and
    // the assertion then confirms that the engine has taken the lock over, since the rest of the
    // test means nothing without it.
    lockModuleInTree (*processor, 3);
    vorda::test::run (*processor, 512, 256);
    ASSERT_TRUE (processor->getVoiceModules()[2]->isLocked());
    // Taken once the lock is in place and just before the load, so these are the values module 3
    // has to keep.
    const auto before = normalisedValues (*processor);

    // Written the way the factory files are: without the modules' lock switches. It lacks one of
    // module 3's values too, and would lock the lower group.
    removeEntries (patch, [] (const juce::String& id) { return id.endsWith ("lock") && id.startsWith ("voice"); });
    // A parameter that a patch lacks normally goes to its default, 0.7 for a cutoff. A locked
    // module must not be reset that way either.
    removeEntries (patch, [] (const juce::String& id) { return id == "voice3vcfcutoff"; });
    setEntry (patch, "LowerModuleLock", 1.0);
    setEntry (patch, "UpperModuleLock", 1.0);

    ASSERT_TRUE (manager.loadPatch (patch));
    vorda::test::run (*processor, 1024, 256);

    const auto moduleThree = moduleParameterIds (3);
    // Guards the loop below against an empty or shortened id table, with which it would pass
    // without checking anything.
    ASSERT_EQ (moduleThree.size(), 66u);
    // Compared exactly, unlike the other modules: a locked value must not be touched, so no
    // rounding from plain units and back is allowed for.
    for (const auto& id : moduleThree)
        EXPECT_EQ (hostParameter (*processor, id).getValue(), before.at (id)) << id;

    for (int n : {1, 2, 4, 5, 6, 7, 8})
        for (const auto& id : moduleParameterIds (n))
            EXPECT_NEAR (hostParameter (*processor, id).getValue(), patchValues.at (id), tolerance) << id;

    for (const char* groupLock : {"LowerModuleLock", "UpperModuleLock"})
        EXPECT_EQ (plainValue (*processor, groupLock), 0.0f) << groupLock;

    // The engine's locks still follow the module lock tree.
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ (processor->getVoiceModules()[static_cast<std::size_t> (n - 1)]->isLocked(), n == 3) << n;
}

// Each list serves twice, as the group that is kept in one case and as the group that is loaded in
// the other. This shows that one lock does not hold back the other group.
TEST_F (PatchManagerTest, ALockedSequencerOrLockedEffectsKeepAllTheirParameters)
{
    randomise (*processor, random);
    const auto patch = capturePatch (manager);
    const auto patchValues = normalisedValues (*processor);

    const std::vector<juce::String> sequencer{
        "SequencerOn",         "SequencerOutput", "SequencerSet",     "SequencerHold",       "Sequencer1",
        "Sequencer2",          "Sequencer3",      "Sequencer4",       "Sequencer5",          "Sequencer6",
        "Sequencer7",          "Sequencer8",      "Sequencer1Gate",   "Sequencer2Gate",      "Sequencer3Gate",
        "Sequencer4Gate",      "Sequencer5Gate",  "Sequencer6Gate",   "Sequencer7Gate",      "Sequencer8Gate",
        "Sequencer1Velo",      "Sequencer2Velo",  "Sequencer3Velo",   "Sequencer4Velo",      "Sequencer5Velo",
        "Sequencer6Velo",      "Sequencer7Velo",  "Sequencer8Velo",   "SequencerGatesReset", "SequencerVelosReset",
        "SequencerSwingReset", "SequencerScale",  "SequencerDawSync", "SequencerMode",       "SequencerOctaves",
        "SequencerStartKvo",   "SequencerSteps",  "SequencerStart",   "SequencerRate",       "Sequencer2Swing",
        "Sequencer4Swing",     "Sequencer6Swing", "Sequencer8Swing"};
    const std::vector<juce::String> effects{"DelayBypass",          "DelaySync",
                                            "DelayCrossover",       "DelaySplit",
                                            "DelayTimeLeft",        "DelayTimeRight",
                                            "DelayTimeLeftSynced",  "DelayTimeRightSynced",
                                            "DelayLFODepth",        "DelayLFORate",
                                            "DelayFeedback",        "DelayMix",
                                            "DelayHighpass",        "MatrixReverbSplit",
                                            "MatrixReverbPreDelay", "MatrixReverbSize",
                                            "MatrixReverbDecay",    "MatrixReverbModFrequency",
                                            "MatrixReverbModDepth", "MatrixReverbDamping",
                                            "MatrixReverbMix"};
    ASSERT_EQ (sequencer.size(), 43u);

    struct Case
    {
        // The two list members are references, so both vectors must stay alive for as long as the
        // cases are used.
        const char* lockChild;
        const std::vector<juce::String>& kept;
        const std::vector<juce::String>& loaded;
    };
    for (const auto& lock : {Case{"SequencerLockState", sequencer, effects}, Case{"FXLockState", effects, sequencer}})
    {
        // The previous case loaded the patch, so the sound is moved away from it again. Otherwise
        // kept and loaded values would be the same for the unlocked group.
        randomise (*processor, random);
        // The reset buttons are left alone by the randomiser; a locked sequencer keeps them too.
        setParameter (*processor, "SequencerGatesReset", 1.0f);
        // Both locks are cleared before one is set, because the first case leaves the sequencer
        // lock on and it would still hold during the second.
        setGroupLock (*processor, "SequencerLockState", false);
        setGroupLock (*processor, "FXLockState", false);
        setGroupLock (*processor, lock.lockChild, true);
        const auto before = normalisedValues (*processor);

        ASSERT_TRUE (manager.loadPatch (patch));

        for (const auto& id : lock.kept)
            EXPECT_EQ (hostParameter (*processor, id).getValue(), before.at (id)) << lock.lockChild << " " << id;
        for (const auto& id : lock.loaded)
            EXPECT_NEAR (hostParameter (*processor, id).getValue(), patchValues.at (id), tolerance)
                << lock.lockChild << " " << id;
        // A module parameter belongs to neither group and has to load under either lock.
        EXPECT_NEAR (hostParameter (*processor, "voice6vcfcutoff").getValue(), patchValues.at ("voice6vcfcutoff"),
                     tolerance);
    }
}

TEST_F (PatchManagerTest, TheEditModeComesLastAfterValuesWrittenInNormalEditing)
{
    setParameter (*processor, "EditMode", 0.0f); // group editing: one module's change would move the others
    // The edit mode is the first entry on purpose: applying entries in patch order would switch
    // the mode before the cutoffs are written. Four different cutoffs make it visible if a linked
    // write moves one module's value onto another.
    const auto patch = patchWithValues ({{"EditMode", "2.0"},
                                         {"voice1vcfcutoff", "0.1"},
                                         {"voice2vcfcutoff", "0.2"},
                                         {"voice3vcfcutoff", "0.3"},
                                         {"voice4vcfcutoff", "0.4"}});
    ASSERT_TRUE (manager.loadPatch (patch));

    EXPECT_EQ (processor->getEditMode(), 2);
    EXPECT_EQ (plainValue (*processor, "EditMode"), 2.0f);
    for (int n = 1; n <= 4; ++n)
    {
        const float expected = 0.1f * static_cast<float> (n);
        const auto id = "voice" + juce::String (n) + "vcfcutoff";
        EXPECT_NEAR (plainValue (*processor, id), expected, 1.0e-6f) << id;
        // Read straight after the load with no audio run in between, so the load itself has to
        // bring the values to the engine.
        EXPECT_NEAR (processor->getVoiceModules()[static_cast<std::size_t> (n - 1)]
                         ->getParameter (vordavoice::filterCutoff)
                         .getValue(),
                     expected, 1.0e-6f)
            << "engine " << id;
    }

    // The mode was 2 after the load above, so a result of 1 shows that the missing entry reset it
    // and did not just leave it alone.
    ASSERT_TRUE (manager.loadPatch (patchWithValues ({{"voice1vcfcutoff", "0.5"}})));
    EXPECT_EQ (processor->getEditMode(), 1) << "a patch without an edit mode leaves its default";
    // An edit mode entry without a value gives 0, neither the default 1 nor the current mode.
    // Other parameters differ here: for them an entry without a value is skipped.
    ASSERT_TRUE (manager.loadPatch (patchWithValues ({{"EditMode", {}}})));
    EXPECT_EQ (processor->getEditMode(), 0) << "an edit mode without a value is group editing";
}

TEST_F (PatchManagerTest, TheStandaloneProgramKeepsItsSequencerRunningOrStoppedAndNeverFollowsAHost)
{
    struct Case
    {
        bool standalone;
        float sequencerOnAfter;
        float dawSyncAfter;
    };
    for (const auto& rule : {Case{true, 1.0f, 0.0f}, Case{false, 0.0f, 1.0f}})
    {
        // Replaces the manager's check for running standalone, so both rules can be tested in one
        // program. The lambda copies rule, because the manager goes on using it after this
        // statement.
        manager.setStandaloneTest ([rule] { return rule.standalone; });
        // Both start at the opposite of what the patch asks for. Standalone, the sequencer stays
        // at 1 and the host sync at 0; as a plug-in, the patch's 0 and 1 are taken.
        setParameter (*processor, "SequencerOn", 1.0f);
        setParameter (*processor, "SequencerDawSync", 0.0f);

        ASSERT_TRUE (manager.loadPatch (patchWithValues ({{"SequencerOn", "0"}, {"SequencerDawSync", "1"}})));

        EXPECT_EQ (plainValue (*processor, "SequencerOn"), rule.sequencerOnAfter) << rule.standalone;
        EXPECT_EQ (plainValue (*processor, "SequencerDawSync"), rule.dawSyncAfter) << rule.standalone;
    }
}

TEST_F (PatchManagerTest, TuningMetaParametersAndBadValuesNeverComeFromAPatch)
{
    // The starting values of the tuning, the lower solo and the cutoff differ from their defaults
    // (445 against 440, 1 against 0, 0.42 against 0.7), so a kept value cannot be mistaken for a
    // reset one.
    setParameter (*processor, "GlobalTune", 445.0f);
    setParameter (*processor, "LowerModuleSolo", 1.0f);
    setParameter (*processor, "voice2vcfcutoff", 0.42f);
    setParameter (*processor, "voice2vcfresonance", 0.3f);
    setParameter (*processor, "voice2lforate", 3.0f);
    setParameter (*processor, "voice2VCO3FQ", 5.0f);
    setParameter (*processor, "voice2vco1mix", 0.2f);

    // The bad values fail in different ways: nan and inf are not finite, 1e999 is beyond the range
    // of a double, and fast holds no number, which a plain juce::String conversion would turn into
    // 0. None of them, nor the unknown id, makes the load as a whole fail.
    ASSERT_TRUE (manager.loadPatch (patchWithValues ({{"GlobalTune", "432"},
                                                      {"LowerModuleSolo", "0"},
                                                      {"UpperModuleSolo", "1"},
                                                      {"voice2vcfcutoff", "nan"},
                                                      {"voice2vcfresonance", "inf"},
                                                      {"voice2lforate", "fast"},
                                                      {"voice2VCO3FQ", "1e999"},
                                                      {"NoSuchParameter", "1"},
                                                      {"voice2vco1mix", {}}})));

    EXPECT_EQ (plainValue (*processor, "GlobalTune"), 445.0f);
    EXPECT_EQ (plainValue (*processor, "LowerModuleSolo"), 1.0f);
    EXPECT_EQ (plainValue (*processor, "UpperModuleSolo"), 0.0f);
    EXPECT_NEAR (plainValue (*processor, "voice2vcfcutoff"), 0.42f, 1.0e-6f);
    EXPECT_NEAR (plainValue (*processor, "voice2vcfresonance"), 0.3f, 1.0e-6f);
    // Wider than for the parameters that lie between 0 and 1, because float rounding grows with
    // the size of the plain value.
    EXPECT_NEAR (plainValue (*processor, "voice2lforate"), 3.0f, 1.0e-5f);
    EXPECT_NEAR (plainValue (*processor, "voice2VCO3FQ"), 5.0f, 1.0e-5f);
    EXPECT_NEAR (plainValue (*processor, "voice2vco1mix"), 0.2f, 1.0e-6f) << "an entry without a value is skipped";

    // What a patch lacks goes to its default: the tuning and meta parameters included.
    ASSERT_TRUE (manager.loadPatch (patchWithValues ({})));
    // An entry that is refused leaves the current value, but a missing entry resets it. The tuning
    // stayed at 445 after the first load and goes to 440 after this one.
    EXPECT_EQ (plainValue (*processor, "GlobalTune"), 440.0f);
    EXPECT_EQ (plainValue (*processor, "LowerModuleSolo"), 0.0f);
    EXPECT_NEAR (plainValue (*processor, "voice2vcfcutoff"), 0.7f, 1.0e-6f);
}

// A patch from elsewhere may name one parameter any number of times: the parameter is written
// once, with the last value the patch gives it, so the host and the engine hear one change.
TEST_F (PatchManagerTest, AParameterNamedByManyEntriesIsWrittenOnceWithTheLastValue)
{
    // Counts value changes as a host would hear them. Gestures are ignored, but the listener
    // interface requires the method.
    struct Writes : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override {}
        int count = 0;
    } writes;

    std::vector<std::pair<juce::String, juce::var>> entries;
    // The loop ends on an odd i, 99999, so its last entry is 0.5. The 0.375 added afterwards
    // differs from both repeated values and from the default 0.7, so the result shows which entry
    // was used.
    for (int i = 0; i < 100000; ++i)
        entries.emplace_back ("voice2vcfcutoff", i % 2 == 0 ? "0.25" : "0.5");
    entries.emplace_back ("voice2vcfcutoff", "0.375");
    const auto patch = patchWithValues (entries);

    auto& cutoff = hostParameter (*processor, "voice2vcfcutoff");
    // Added only now, so the count covers the load alone.
    cutoff.addListener (&writes);
    ASSERT_TRUE (manager.loadPatch (patch));
    // JUCE keeps a bare pointer to the listener, and the processor outlives this local object, so
    // it is taken off before the test ends.
    cutoff.removeListener (&writes);

    EXPECT_NEAR (plainValue (*processor, "voice2vcfcutoff"), 0.375f, tolerance);
    // Writing the default first and the patch's value afterwards would already count 2, so the
    // final value has to be settled before the parameter is touched.
    EXPECT_EQ (writes.count, 1);
}

//==============================================================================
TEST (PatchManagerStart, ANewInstancePlaysThePatchBearingTheDefaultName)
{
    // Does not use the fixture, which would build its processor before the body runs: the default
    // patch must be on disk before the instance is made.
    juce::ScopedJuceInitialiser_GUI framework;
    const auto name = getDefaultPatchName();
    vorda::test::writePatch (
        juce::File (getFactoryPresetsDirectory()).getChildFile ("Alpha Patches V2"), name + ".xml", name,
        "<PARAM id=\"voice3vcfcutoff\" value=\"0.25\"/><PARAM id=\"GlobalTempo\" value=\"97.0\"/>");

    // No load is called here. The name and values checked next must come from construction and
    // preparation alone.
    auto processor = makeProcessor (48000.0, 256);
    EXPECT_EQ (processor->getPatchManager().getCurrentPatchName(), name);
    EXPECT_FLOAT_EQ (plainValue (*processor, "voice3vcfcutoff"), 0.25f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "GlobalTempo"), 97.0f);

    vorda::test::run (*processor, 256, 256);
    // Index 2 is module 3. The engine's own value is read after a block has run, so the patch has
    // to survive the start of processing.
    EXPECT_FLOAT_EQ (processor->getVoiceModules()[2]->getParameter (vordavoice::filterCutoff).getValue(), 0.25f);
}
} // namespace
