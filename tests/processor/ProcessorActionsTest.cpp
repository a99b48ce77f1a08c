// The processor's parameter actions as a host meets them: which host parameters an action writes
// back, the message thread's share of the rhythm presets and reset buttons (with their undo steps),
// the tempo's hold on the delay times, and the real-time rules for writes made on the audio thread.
#include "processor/VordaAudioProcessor.h"

#include "engine/vordavoice.h"
#include "patches/PatchTree.h"
#include "processor/ProcessorTestHost.h"
#include "processor/SequencerRhythms.h"
#include "support/AllocationGuard.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace vorda::test;

namespace
{
// The expected delay lengths below are sample counts at this rate: 0.2 s is 8820 samples and an
// eighth at 120 bpm is 11025, so those figures must change with it.
constexpr double hostSampleRate = 44100.0;
using Values = std::map<juce::String, float>;

// Reads the parameters as a host holds them and converts them to plain units, so a velocity
// compares as 64 and not as a 0 to 1 fraction. A parameter that is no RangedAudioParameter is left
// out of the map.
Values hostValues (VordaAudioProcessor& processor)
{
    Values values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());
    return values;
}

// Host parameters whose value differs between two snapshots, with their new values.
Values changedBetween (const Values& before, const Values& after)
{
    // Walks the later snapshot and looks its ids up with at(), which throws on an unknown id, so
    // both snapshots must come from the same set of parameters. A write that repeats the value
    // already there leaves no trace here, which is why the cases start from values unlike the ones
    // they expect.
    Values changed;
    for (const auto& [id, value] : after)
        if (std::abs (before.at (id) - value) > 1.0e-5f)
            changed[id] = value;
    return changed;
}

// Blocks on the audio thread with the message thread's writes in between, until the writes that an
// action makes have come back through their own actions.
void settle (VordaAudioProcessor& processor)
{
    // The block comes first, so that an action can ask for its writes before the message thread's
    // turn carries them out. The next round's block then runs the actions of the values just
    // written. One round would stop at the first writes and miss any that follow from them.
    for (int round = 0; round < 4; ++round)
    {
        run (processor, 512, 512);
        processor.applyRequestedParameterWrites();
    }
}

// Steps count from 1 in the ids: stepId (3, "Velo") gives "Sequencer3Velo".
juce::String stepId (int step, const char* what)
{
    return "Sequencer" + juce::String (step) + what;
}

// The first array entry belongs to step 1. An empty list gives eight zeros, which is enough where
// a test needs just the ids.
Values eachStep (const char* what, std::array<float, 8> values)
{
    Values result;
    for (int step = 1; step <= 8; ++step)
        result[stepId (step, what)] = values[static_cast<std::size_t> (step - 1)];
    return result;
}

// Covers four neighbouring modules: (5, "mute", 1.0f) gives voice5mute to voice8mute, and a first
// module of 1 gives the lower group.
Values moduleGroup (int firstModule, const char* suffix, float value)
{
    Values result;
    for (int n = firstModule; n < firstModule + 4; ++n)
        result["voice" + juce::String (n) + suffix] = value;
    return result;
}

// Takes its first map by value, so the caller's copy stays as it was. insert does not overwrite,
// so on a shared id the value from the first map wins.
Values merged (Values a, const Values& b)
{
    a.insert (b.begin(), b.end());
    return a;
}

// Swing belongs to the even steps, so entry i is the parameter of step 2 * (i + 1). The rhythm's
// swings are read in this same order.
const char* const swingIds[] = {"Sequencer2Swing", "Sequencer4Swing", "Sequencer6Swing", "Sequencer8Swing"};

Values swings (std::array<float, 4> values)
{
    Values result;
    for (std::size_t i = 0; i < 4; ++i)
        result[swingIds[i]] = values[i];
    return result;
}

// Compares complete snapshots taken around one parameter change, so a missing write, a wrong value
// and a write to an unrelated parameter each fail. The cases with an empty list are actions that
// must write nothing back.
TEST (ProcessorActionsTest, ActionsWriteExactlyTheParametersTheyServe)
{
    // The setup is applied and settled before the first snapshot, so its own effects do not count
    // as writes of the action under test.
    struct Case
    {
        const char* what;
        Values setup;
        const char* id;
        float value;
        Values expectedWrites;
    };
    // The expected lists hold changes, not everything an action writes: a parameter that already
    // has the target value must not be listed. For the same reason the setups for the resets avoid
    // the reset value at every step, so that all eight gates or velocities, or all four swings,
    // show up.
    const Case cases[] = {
        {"lower solo", {}, "LowerModuleSolo", 1.0f, moduleGroup (1, "solo", 1.0f)},
        {"lower mute", {}, "LowerModuleMute", 1.0f, moduleGroup (1, "mute", 1.0f)},
        {"lower lock", {}, "LowerModuleLock", 1.0f, moduleGroup (1, "lock", 1.0f)},
        {"upper solo", {}, "UpperModuleSolo", 1.0f, moduleGroup (5, "solo", 1.0f)},
        {"upper mute", {}, "UpperModuleMute", 1.0f, moduleGroup (5, "mute", 1.0f)},
        {"upper lock", {}, "UpperModuleLock", 1.0f, moduleGroup (5, "lock", 1.0f)},
        {"upper mute off", {{"UpperModuleMute", 1.0f}}, "UpperModuleMute", 0.0f, moduleGroup (5, "mute", 0.0f)},
        {"recording with length clears hold",
         {{"SequencerHold", 1.0f}},
         "SequencerSet",
         2.0f,
         {{"SequencerHold", 0.0f}}},
        {"recording clears hold", {{"SequencerHold", 2.0f}}, "SequencerSet", 0.0f, {{"SequencerHold", 0.0f}}},
        {"hold ends recording", {{"SequencerSet", 0.0f}}, "SequencerHold", 2.0f, {{"SequencerSet", 1.0f}}},
        {"rhythm 10", {}, "SequencerRhythm", 10.0f, eachStep ("Velo", {0, 127, 0, 127, 0, 127, 0, 127})},
        {"rhythm 14",
         {},
         "SequencerRhythm",
         14.0f,
         // "SEQ 8 Swing" keeps its 0.5.
         merged (eachStep ("Velo", {127, 127, 127, 127, 0, 127, 127, 127}),
                 {{"Sequencer2Swing", 0.75f}, {"Sequencer4Swing", 0.25f}, {"Sequencer6Swing", 0.25f}})},
        {"gate reset", eachStep ("Gate", {0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f}), "SequencerGatesReset", 1.0f,
         eachStep ("Gate", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f})},
        {"velocity reset", eachStep ("Velo", {100, 1, 100, 1, 100, 1, 100, 1}), "SequencerVelosReset", 1.0f,
         eachStep ("Velo", {64, 64, 64, 64, 64, 64, 64, 64})},
        {"swing reset", swings ({0.8f, 0.1f, 0.3f, 0.9f}), "SequencerSwingReset", 1.0f,
         swings ({0.5f, 0.5f, 0.5f, 0.5f})},
        {"delay mix", {}, "DelayMix", 0.9f, {}},
        {"sequencer on", {}, "SequencerOn", 1.0f, {}},
        {"tempo", {}, "GlobalTempo", 90.0f, {}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        auto processor = makeProcessor (hostSampleRate);
        // Lets the actions of a new instance run out first, so that nothing they write is taken
        // for part of the setup or the case.
        settle (*processor);
        for (const auto& [id, value] : testCase.setup)
            setParameter (*processor, id, value);
        // The setup can cause writes of its own. In the "upper mute off" case the four module
        // mutes must have reached 1 before the snapshot, or switching the group off would change
        // nothing.
        settle (*processor);

        const auto before = hostValues (*processor);
        setParameter (*processor, testCase.id, testCase.value);
        settle (*processor);

        auto changed = changedBetween (before, hostValues (*processor));
        // The parameter that was set is no write of the action. A reset button has already sprung
        // back to 0 and is then not in the map at all, and erasing an absent id does nothing.
        changed.erase (testCase.id);
        EXPECT_EQ (changed.size(), testCase.expectedWrites.size());
        for (const auto& [id, value] : testCase.expectedWrites)
        {
            // The check stops the test before changed[id] is reached, because operator[] would
            // insert a zero for an absent id and the loop below would then report it as an
            // unexpected write.
            ASSERT_TRUE (changed.count (id) == 1) << id;
            EXPECT_NEAR (changed[id], value, 1.0e-5f) << id;
        }
        for (const auto& [id, value] : changed)
            EXPECT_TRUE (testCase.expectedWrites.count (id) == 1) << "unexpected write of " << id;
    }
}

// Every action, switched in turn on one instance, writes no host parameter outside those it serves.
TEST (ProcessorActionsTest, NoActionWritesParametersItDoesNotServe)
{
    // One instance serves the whole walk, so the settings of earlier rows stay in force for later
    // ones. This covers combinations that the single cases above do not reach.
    auto processor = makeProcessor (hostSampleRate);
    settle (*processor);

    using P = VordaAudioProcessor;
    // Collects the ids that a row may write besides its own; the values in the maps are ignored. A
    // row without a branch here gets an empty set, so an action that gains a write needs an entry.
    auto servedBy = [] (int row)
    {
        std::set<juce::String> served;
        auto addAll = [&served] (const Values& values)
        {
            for (const auto& [id, value] : values)
                served.insert (id);
        };
        // Maps a group switch to its first module and the suffix of the settings it drives, so {5,
        // "lock"} stands for voice5lock to voice8lock.
        const std::map<int, std::pair<int, const char*>> groupSettings{
            {P::lowerModuleSolo, {1, "solo"}}, {P::lowerModuleMute, {1, "mute"}}, {P::lowerModuleLock, {1, "lock"}},
            {P::upperModuleSolo, {5, "solo"}}, {P::upperModuleMute, {5, "mute"}}, {P::upperModuleLock, {5, "lock"}}};
        if (const auto group = groupSettings.find (row); group != groupSettings.end())
            addAll (moduleGroup (group->second.first, group->second.second, 0.0f));
        else if (row == P::sequencerSet)
            served.insert ("SequencerHold");
        else if (row == P::sequencerHold)
            served.insert ("SequencerSet");
        else if (row == P::sequencerRhythm)
            addAll (merged (eachStep ("Velo", {}), swings ({})));
        else if (row == P::resetGates)
            addAll (eachStep ("Gate", {}));
        else if (row == P::resetVelocities)
            addAll (eachStep ("Velo", {}));
        else if (row == P::resetSwing)
            addAll (swings ({}));
        return served;
    };

    // The index serves both as the position in processorRows and as the value compared with the
    // P:: constants in servedBy, so the table's order has to match those constants.
    for (int rowIndex = 0; rowIndex < P::engineParameterCount; ++rowIndex)
    {
        const auto& row = ParameterCatalogue::processorRows[(std::size_t)rowIndex];
        // Such a row has no entry in the snapshot, and before.at would throw for it.
        if (!row.hasHostParameter())
            continue;
        SCOPED_TRACE (row.id);

        const auto before = hostValues (*processor);
        // Moves the parameter to the end of its range where it is not already: a switch at 0 goes
        // to 1, and one at its maximum goes to its minimum. Either way the value changes, whatever
        // the earlier rows left behind.
        const float current = before.at (row.id);
        setParameter (*processor, row.id, current == row.maximum ? row.minimum : row.maximum);
        settle (*processor);

        // This is a one-way check: a served parameter may stay unchanged, as it does when a reset
        // finds the steps at their reset value, but an id outside the set is a failure.
        auto changed = changedBetween (before, hostValues (*processor));
        changed.erase (row.id);
        const auto served = servedBy (rowIndex);
        for (const auto& [id, value] : changed)
            EXPECT_TRUE (served.count (id) == 1) << "unexpected write of " << id;
    }
}

// Follows a button through press, undo and second press, with the steps starting away from the
// reset value so that both directions can be seen.
TEST (ProcessorActionsTest, ResetButtonsAreOneUndoStepAndSpringBack)
{
    // The description is the name that the undo manager gives the step, so changing that text in
    // the processor breaks the test. One reset value holds for all the parameters of a button.
    struct Case
    {
        const char* button;
        const char* description;
        Values before;
        float resetValue;
    };
    const Case cases[] = {
        {"SequencerGatesReset", "Seq Reset Gate", eachStep ("Gate", {0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f}),
         0.5f},
        {"SequencerVelosReset", "Seq Reset Vel", eachStep ("Velo", {100, 1, 100, 1, 100, 1, 100, 1}), 64.0f},
        {"SequencerSwingReset", "Seq Reset Swing", swings ({0.8f, 0.1f, 0.3f, 0.9f}), 0.5f},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.button);
        auto processor = makeProcessor (hostSampleRate);
        auto& undoManager = *processor->getParameterState().undoManager;
        for (const auto& [id, value] : testCase.before)
            setParameter (*processor, id, value);
        // The starting values are settled before the press, so that the latest undo step
        // afterwards is the one made by the reset.
        settle (*processor);

        setParameter (*processor, testCase.button, 1.0f);
        settle (*processor);

        EXPECT_EQ (plainValue (*processor, testCase.button), 0.0f) << "the button springs back";
        for (const auto& [id, value] : testCase.before)
            EXPECT_NEAR (plainValue (*processor, id), testCase.resetValue, 1.0e-5f) << id;
        EXPECT_EQ (undoManager.getUndoDescription(), testCase.description);

        // A single undo has to bring back all the steps, which it can do only if their writes
        // share one transaction. With one transaction for each step, just the last one written
        // would return.
        ASSERT_TRUE (undoManager.undo());
        // Runs the audio thread again before looking. Had the undo put the button back to 1, its
        // action would now reset the restored steps a second time.
        settle (*processor);
        for (const auto& [id, value] : testCase.before)
            EXPECT_NEAR (plainValue (*processor, id), value, 1.0e-5f) << id << " after undo";
        EXPECT_EQ (plainValue (*processor, testCase.button), 0.0f) << "undo does not press the button again";

        // The button works again after it sprang back.
        setParameter (*processor, testCase.button, 1.0f);
        settle (*processor);
        for (const auto& [id, value] : testCase.before)
            EXPECT_NEAR (plainValue (*processor, id), testCase.resetValue, 1.0e-5f) << id << " second press";
    }
}

// The patch "Steps": step velocities, gates and swings unlike any rhythm preset or reset, as a patch
// tree and as the state chunk of an instance that plays it.
struct StepsPatch
{
    // The values that must be found after a load, by host parameter id; the tree and the chunk
    // below carry the same values by two different routes.
    Values loaded;
    juce::ValueTree patch;
    juce::MemoryBlock chunk;
};

StepsPatch makeStepsPatch()
{
    StepsPatch steps;
    // The velocity of step 1 equals the velocity reset value of 64, so a stray velocity reset
    // shows on the other seven steps. None of the gates or swings is at 0.5, so a stray gate or
    // swing reset shows on all of them.
    steps.loaded = merged (merged (eachStep ("Velo", {64, 70, 80, 90, 100, 110, 120, 127}),
                                   eachStep ("Gate", {0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f})),
                           swings ({0.8f, 0.3f, 0.6f, 0.9f}));
    auto source = makeProcessor (hostSampleRate);
    for (const auto& [id, value] : steps.loaded)
        setParameter (*source, id, value);
    // The patch is named and made current before the chunk is taken, so that the state is saved
    // with "Steps" as the patch being played. A ValueTree is a handle to shared data, so setting
    // the property on the returned child changes the tree itself; the null undo manager keeps this
    // out of the history.
    auto named = createEmptyPatchTree();
    named.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, "Steps", nullptr);
    source->getPatchManager().setCurrentPatch (named);
    source->getStateInformation (steps.chunk);
    steps.patch = source->getPatchManager().getCurrentPatchTree();
    return steps;
}

// A rhythm or a reset the audio thread asked for before a state restore or a patch load is written
// on the message thread's next turn, after the load: it must not write over what the load brought.
TEST (ProcessorActionsTest, ARestoreOrAPatchLoadAfterARhythmOrResetComesOutAsLoaded)
{
    const auto steps = makeStepsPatch();
    const auto& loaded = steps.loaded;
    const auto& patch = steps.patch;
    const auto& chunk = steps.chunk;

    // A parameter and the value that makes the audio thread ask for writes; the writes themselves
    // wait for the message thread.
    struct Request
    {
        const char* id;
        float value;
    };
    const Request requests[] = {{"SequencerRhythm", 7.0f},
                                {"SequencerVelosReset", 1.0f},
                                {"SequencerGatesReset", 1.0f},
                                {"SequencerSwingReset", 1.0f}};
    // Both ways of loading are tried with each of the four requests, eight fresh instances in
    // total. The ASSERT inside the lambda returns from the lambda alone, so after a failed load
    // the value checks still run.
    const std::pair<const char*, std::function<void (VordaAudioProcessor&)>> loads[] = {
        {"state restore",
         [&] (VordaAudioProcessor& p) { p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize())); }},
        {"patch load", [&] (VordaAudioProcessor& p) { ASSERT_TRUE (p.getPatchManager().loadPatch (patch)); }},
    };

    for (const auto& request : requests)
        for (const auto& [loadName, load] : loads)
        {
            SCOPED_TRACE (juce::String (request.id) + " then " + loadName);
            auto processor = makeProcessor (hostSampleRate);
            // The order is the point of the test: the block turns the press into a waiting
            // request, the load arrives while it waits, and then the message thread takes its
            // turn. If that turn came before the load, there would be no request left to drop.
            setParameter (*processor, request.id, request.value);
            run (*processor, 512, 512); // the audio thread asks for the writes

            load (*processor);
            processor->applyRequestedParameterWrites(); // the message thread's next turn
            for (const auto& [id, value] : loaded)
                EXPECT_NEAR (plainValue (*processor, id), value, 1.0e-5f) << id;

            // Goes on for four more rounds, because a write could also come back later, when the
            // audio thread runs the actions of the values just loaded.
            settle (*processor);
            for (const auto& [id, value] : loaded)
                EXPECT_NEAR (plainValue (*processor, id), value, 1.0e-5f) << id << " later";
        }
}

// An instance that has loaded a patch (as a new one loads its start-up patch): a rhythm or a reset
// pressed after that load is written, and one asked for before it stays dropped, also when a later
// press is written on the same turn of the message thread.
TEST (ProcessorActionsTest, APressAfterAPatchLoadIsWrittenAndOneBeforeItStaysDropped)
{
    // Here the press comes after the load, so dropping everything would fail as surely as writing
    // everything.
    const auto steps = makeStepsPatch();
    // The expected values are read from the preset table itself, so this test is about whether a
    // rhythm gets written and not about what rhythm 7 contains.
    const auto& rhythm = *SequencerRhythms::applyRhythm (7.0f);
    Values rhythmWrites;
    for (int step = 0; step < SequencerRhythms::numSteps; ++step)
        rhythmWrites[stepId (step + 1, "Velo")] =
            static_cast<float> (rhythm.velocities[static_cast<std::size_t> (step)]);
    // The loop runs to numSwings but indexes swingIds, so that list must have at least as many
    // entries.
    for (std::size_t i = 0; i < SequencerRhythms::numSwings; ++i)
        rhythmWrites[swingIds[i]] = rhythm.swings[i];

    // The last field holds what the later press writes; the remaining parameters of the patch must
    // stay as loaded.
    struct Case
    {
        const char* before; // pressed before the load, or none
        const char* after;
        float afterValue;
        Values written;
    };
    // Where there is an earlier press, it serves other parameters than the later one, so its
    // writes cannot hide behind the expected ones. With a velocity reset before and a gate reset
    // after, the gates go to 0.5 while the velocities must still be 64, 70, 80 and so on.
    const Case cases[] = {
        {nullptr, "SequencerGatesReset", 1.0f, eachStep ("Gate", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f})},
        {nullptr, "SequencerRhythm", 7.0f, rhythmWrites},
        {"SequencerVelosReset", "SequencerGatesReset", 1.0f,
         eachStep ("Gate", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f})},
        {"SequencerSwingReset", "SequencerVelosReset", 1.0f, eachStep ("Velo", {64, 64, 64, 64, 64, 64, 64, 64})},
        {"SequencerGatesReset", "SequencerSwingReset", 1.0f, swings ({0.5f, 0.5f, 0.5f, 0.5f})},
        {"SequencerGatesReset", "SequencerRhythm", 7.0f, rhythmWrites},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.before != nullptr ? c.before : "nothing") + ", a load, then " + c.after);
        auto processor = makeProcessor (hostSampleRate);
        if (c.before != nullptr)
        {
            setParameter (*processor, c.before, 1.0f);
            run (*processor, 512, 512); // the audio thread asks for the writes
        }
        // Loads with no message thread turn since the block above, so the earlier request is still
        // waiting at this point.
        ASSERT_TRUE (processor->getPatchManager().loadPatch (steps.patch));

        // The later press is taken up by the first block of settle, and the turn right after it
        // finds both requests together. It has to tell them apart by which side of the load they
        // came from.
        setParameter (*processor, c.after, c.afterValue);
        settle (*processor);
        for (const auto& [id, value] : steps.loaded)
        {
            // Checks the patch's twenty parameters: those served by the press must have its value,
            // the others the loaded one. After a gate reset Sequencer2Gate is expected at 0.5 and
            // Sequencer2Velo at 70.
            const auto written = c.written.find (id);
            EXPECT_NEAR (plainValue (*processor, id), written != c.written.end() ? written->second : value, 1.0e-5f)
                << id;
        }
    }
}

// A controller's button (or a host's automation) that presses a reset switch and lets it go again
// before the audio thread's next block, right after a patch load: the press is a press all the same,
// and it resets the patch just loaded.
TEST (ProcessorActionsTest, AResetSwitchPressedAndLetGoBeforeTheNextBlockStillResets)
{
    // Loading first gives the reset something to change, and also shows that a press after the
    // load is not dropped along with older requests.
    const auto steps = makeStepsPatch();
    struct Case
    {
        const char* button;
        Values written;
    };
    const Case cases[] = {
        {"SequencerGatesReset", eachStep ("Gate", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f})},
        {"SequencerVelosReset", eachStep ("Velo", {64, 64, 64, 64, 64, 64, 64, 64})},
        {"SequencerSwingReset", swings ({0.5f, 0.5f, 0.5f, 0.5f})},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        auto processor = makeProcessor (hostSampleRate);
        ASSERT_TRUE (processor->getPatchManager().loadPatch (steps.patch));
        // No block runs between these two calls, so the audio thread finds the switch at 0, just
        // as it was before the press. Comparing the switch's value from block to block would miss
        // the press.
        setParameter (*processor, c.button, 1.0f);
        setParameter (*processor, c.button, 0.0f);

        settle (*processor);
        for (const auto& [id, value] : steps.loaded)
        {
            const auto written = c.written.find (id);
            EXPECT_NEAR (plainValue (*processor, id), written != c.written.end() ? written->second : value, 1.0e-5f)
                << id;
        }
        EXPECT_EQ (plainValue (*processor, c.button), 0.0f);
    }
}

// Checks a preset by its effect on the running sequencer: the step lengths it gives and which
// steps make module 8 play.
TEST (ProcessorActionsTest, RhythmPresetsSetTheStepsAndTheirTiming)
{
    constexpr int stepEvent = static_cast<int> (UiEventCode::sequencerStepChanged);
    // The sounding flags are indexed by step from 0. The long step is the length of the first step
    // of a pair in units of an even step, and the two lengths of a pair add up to 2.
    struct Case
    {
        int preset;
        std::array<bool, 8> sounding;
        float longStep;
    };
    // Preset 10 silences the odd steps and has no swing, so its steps have length 1. In preset 14
    // step 5 is silent, and the first pair is 1.45 and 0.55 long.
    const Case cases[] = {
        {10, {false, true, false, true, false, true, false, true}, 1.0f},
        {14, {true, true, true, true, false, true, true, true}, 1.45f},
        {6, {true, true, true, true, false, true, true, false}, 1.45f},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE ("preset " + std::to_string (testCase.preset));
        auto processor = makeProcessor (hostSampleRate);
        processor->editorActive = true;
        setParameter (*processor, "voice8vco1mix", 0.0f);
        setParameter (*processor, "SequencerRate", 15.0f); // "1/32"
        setParameter (*processor, "SequencerRhythm", static_cast<float> (testCase.preset));
        settle (*processor);

        auto& sequencer = processor->getSequencer();
        EXPECT_FLOAT_EQ (sequencer.getStepLength (0), testCase.longStep);
        EXPECT_NEAR (sequencer.getStepLength (1), 2.0f - testCase.longStep, 1.0e-6f);

        // Switches the sequencer on and then throws away the events gathered so far, so that the
        // list starts with events of the run below.
        setParameter (*processor, "SequencerOn", 1.0f);
        takeUiEvents (*processor);
        // Holds the step reported at an event, and whether module 8 had a note at that moment.
        std::vector<std::pair<int, bool>> played;
        // Switched on from rest, the first step starts once a step's time has passed.
        run (*processor, 9 * 2756 + 1000, 1, nullptr,
             [&] (int, int)
             {
                 for (const auto code : takeUiEvents (*processor))
                     if (code == stepEvent)
                         played.emplace_back (sequencer.getCurrentStep(),
                                              processor->getVoiceModules()[7]->getNote() >= 0);
             });

        // Guards the indexing below; the run may also record the start of a ninth step, which is
        // not looked at.
        ASSERT_GE (played.size(), 8u);
        // Looks up the expectation by the step that was reported and not by k, so the result does
        // not depend on where the sequence begins.
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ (played[k].second, testCase.sounding[static_cast<std::size_t> (played[k].first)])
                << "step " << played[k].first + 1;
    }
}

// Reads the delay lengths from the lines themselves, so a wrong time is found apart from any
// effect of mix or feedback on the sound.
TEST (ProcessorActionsTest, DelayTimesFollowTheTempoWhenSynced)
{
    // A row sets both the free times and the synced choices, and the sync value decides which pair
    // must win. The choices are positions in the list of note lengths: 2 is 1/16, 5 is 1/8, 6 is
    // 1/8d and 8 is 1/4.
    struct Case
    {
        const char* what;
        float sync, leftSeconds, rightSeconds, leftChoice, rightChoice;
        double bpm;
        double leftSamples, rightSamples;
    };
    // Free times ignore the tempo: 0.2 s is 8820 samples at 120 and at 90 bpm. Synced ones stretch
    // with it: an eighth at 90 lasts 60 / 90 / 2 = 0.333 s, or 14700 samples, and a dotted eighth
    // is half as long again, 22050.
    const Case cases[] = {
        {"free at 120", 0, 0.2f, 0.25f, 5, 5, 120.0, 8820.0, 11025.0},
        {"free at 90", 0, 0.2f, 0.25f, 5, 5, 90.0, 8820.0, 11025.0},
        {"1/8 and 1/4 at 120", 1, 0.2f, 0.25f, 5, 8, 120.0, 11025.0, 22050.0},
        {"1/8 and 1/4 at 90", 1, 0.2f, 0.25f, 5, 8, 90.0, 14700.0, 29400.0},
        {"1/8d and 1/16 at 90", 1, 0.2f, 0.25f, 6, 2, 90.0, 22050.0, 7350.0},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        auto processor = makeProcessor (hostSampleRate);
        ManualPlayHead playHead;
        playHead.bpm = testCase.bpm;
        processor->setPlayHead (&playHead);
        setParameter (*processor, "DelaySync", testCase.sync);
        setParameter (*processor, "DelayTimeLeft", testCase.leftSeconds);
        setParameter (*processor, "DelayTimeRight", testCase.rightSeconds);
        setParameter (*processor, "DelayTimeLeftSynced", testCase.leftChoice);
        setParameter (*processor, "DelayTimeRightSynced", testCase.rightChoice);
        run (*processor, 44100, 512, &playHead); // free times may glide there

        for (const int line : {0, 2})
            EXPECT_NEAR (processor->getDelayLine (line).getDelay(), testCase.leftSamples, 1.0) << "line " << line + 1;
        for (const int line : {1, 3})
            EXPECT_NEAR (processor->getDelayLine (line).getDelay(), testCase.rightSamples, 1.0) << "line " << line + 1;
        // The play head is declared after the processor and so is destroyed before it; clearing
        // the pointer keeps the processor from holding a dangling one.
        processor->setPlayHead (nullptr);
    }
}

// Where the first echo of a short note lands: the output with the delay's wet part, compared with
// the same instance's twin that mixes none of it in.
long measuredEchoDelay (float sync, double bpm)
{
    // Index 0 is the dry twin and index 1 the wet one. They get the same settings, note and
    // blocks, and differ in DelayMix alone.
    std::unique_ptr<VordaAudioProcessor> twins[] = {makeProcessor (hostSampleRate), makeProcessor (hostSampleRate)};
    ManualPlayHead playHead;
    playHead.bpm = bpm;
    std::vector<Signal> outputs;

    for (std::size_t i = 0; i < 2; ++i)
    {
        auto& processor = *twins[i];
        processor.setPlayHead (&playHead);
        setParameter (processor, "voice1vco1mix", 0.0f);
        // The echo is measured with this at 1, so that value leaves the delay running, whatever
        // the name suggests.
        setParameter (processor, "DelayBypass", 1.0f);
        // With the reverb, the modulation of the delay time and the feedback at zero, the first
        // sound in the wet part is a plain echo at a steady distance from the note.
        setParameter (processor, "MatrixReverbMix", 0.0f);
        setParameter (processor, "DelayLFODepth", 0.0f);
        setParameter (processor, "DelayFeedback", 0.0f);
        setParameter (processor, "DelayMix", i == 0 ? 0.0f : 1.0f);
        setParameter (processor, "DelaySync", sync);
        setParameter (processor, "DelayTimeLeft", 0.2f);
        setParameter (processor, "DelayTimeLeftSynced", 5.0f); // "1/8"
        // One second of running lets the delay time arrive at its setting before the note starts;
        // a time still gliding would shift the echo.
        run (processor, 44100, 512, &playHead);

        processor.postUiMidiMessage (1, juce::MidiMessage::noteOn (1, 57, static_cast<juce::uint8> (100)));
        Signal left;
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // 120 blocks of 256 make 30720 samples, which leaves room for the longest echo expected,
        // 14700. The note is released after 8 blocks, or 2048 samples, well before the earliest
        // echo at 8820.
        for (int block = 0; block < 120; ++block)
        {
            if (block == 8)
                processor.postUiMidiMessage (1, juce::MidiMessage::noteOff (1, 57));
            processor.processBlock (buffer, midi);
            for (int s = 0; s < 256; ++s)
                left.push_back (buffer.getSample (0, s));
        }
        outputs.push_back (left);
        processor.setPlayHead (nullptr);
    }

    const long dryOnset = firstSampleAbove (outputs[0], 1.0e-4);
    Signal wet (outputs[0].size());
    // The dry sound cancels out in the difference and leaves the delay's part. This relies on the
    // mix adding the echo without changing the dry level; otherwise the difference would start
    // with the note itself and the result would be near 0.
    for (std::size_t s = 0; s < wet.size(); ++s)
        wet[s] = outputs[1][s] - outputs[0][s];
    const long wetOnset = firstSampleAbove (wet, 1.0e-4);
    // Gives -1 when either signal stays below the threshold, which is far from any expected delay,
    // so silence fails the comparison.
    return dryOnset < 0 || wetOnset < 0 ? -1 : wetOnset - dryOnset;
}

// Listens to the output where the test above reads the delay lines. The tolerance of 4 samples
// allows for the threshold being crossed slightly sooner or later on the echo than on the note.
TEST (ProcessorActionsTest, EchoesArriveAfterTheDelayTime)
{
    EXPECT_NEAR (measuredEchoDelay (0.0f, 120.0), 8820.0, 4.0) << "free 0.2 s";
    EXPECT_NEAR (measuredEchoDelay (0.0f, 90.0), 8820.0, 4.0) << "free 0.2 s does not follow the tempo";
    EXPECT_NEAR (measuredEchoDelay (1.0f, 120.0), 11025.0, 4.0) << "an eighth at 120";
    EXPECT_NEAR (measuredEchoDelay (1.0f, 90.0), 14700.0, 4.0) << "an eighth at 90";
}

// Runs the cases on one instance, so the feedback has to glide both up and down to reach its
// targets.
TEST (ProcessorActionsTest, FeedbackSetsEveryLineAndDarkensLongTails)
{
    struct Case
    {
        float feedback;
        double damping;
    };
    // The damping figures fit 0.3 + 0.2 * (feedback - 0.5), with 0.3 as the floor: 0.9 gives 0.38
    // and 0.2 stays at 0.3. At 1.0 the lines' feedback stops at 0.97 while the damping is still
    // 0.4, so it follows the amount before the limit.
    const Case cases[] = {{0.9f, 0.38}, {0.7f, 0.34}, {0.2f, 0.3}, {1.0f, 0.4}};

    auto processor = makeProcessor (hostSampleRate);
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.feedback);
        setParameter (*processor, "DelayFeedback", testCase.feedback);
        run (*processor, 64 * 64, 64); // the feedback glides, one ramp step a block
        for (int line = 0; line < 4; ++line)
        {
            EXPECT_NEAR (processor->getDelayLine (line).getFeedback(), std::min (testCase.feedback, 0.97f), 1.0e-6);
            EXPECT_NEAR (processor->getDelayLine (line).getDamping(), testCase.damping, 1.0e-6);
        }
    }

    // The crossover moves the amount to the partner path, and back.
    setParameter (*processor, "DelayFeedback", 0.7f);
    // Brings the feedback down from the last case's 1.0 first, so that the crossover is tested
    // with an amount that has come to rest.
    run (*processor, 64 * 64, 64);
    setParameter (*processor, "DelayCrossover", 1.0f);
    // One block is enough here: the crossover takes the whole amount over at once, while a change
    // of the feedback itself needs many blocks to glide.
    run (*processor, 512, 512);
    for (int line = 0; line < 4; ++line)
    {
        EXPECT_NEAR (processor->getDelayLine (line).getCrossFeedback(), 0.7, 1.0e-6);
        EXPECT_EQ (processor->getDelayLine (line).getFeedback(), 0.0);
    }
    setParameter (*processor, "DelayCrossover", 0.0f);
    run (*processor, 512, 512);
    for (int line = 0; line < 4; ++line)
    {
        EXPECT_NEAR (processor->getDelayLine (line).getFeedback(), 0.7, 1.0e-6);
        EXPECT_EQ (processor->getDelayLine (line).getCrossFeedback(), 0.0);
    }
}

// Group settings and the record/hold exclusion write host parameters on the audio thread: through
// pointers resolved at construction, without heap use, and without touching the undo history.
TEST (ProcessorActionsTest, AudioThreadWritesUseNoHeapAndNoUndoHistory)
{
    auto processor = makeProcessor (hostSampleRate);
    auto& undoManager = *processor->getParameterState().undoManager;
    settle (*processor);
    processor->getParameterState().copyState(); // everything so far is in the tree
    // Clears after the copy and not before, because bringing the tree up to date can itself record
    // undo actions.
    undoManager.clearUndoHistory();

    // Set outside the guarded part, so that the heap count covers just the blocks in which the
    // actions run. These four changes lead to writes for three module groups and for SequencerSet.
    setParameter (*processor, "LowerModuleSolo", 1.0f);
    setParameter (*processor, "UpperModuleMute", 1.0f);
    setParameter (*processor, "UpperModuleLock", 1.0f);
    setParameter (*processor, "SequencerHold", 2.0f);

    // The buffers are built before the guard starts, since creating them uses the heap.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    {
        AllocationGuard guard;
        for (int block = 0; block < 4; ++block)
            processor->processBlock (buffer, midi);
        // The count is checked only where the guard is active; elsewhere the blocks still run for
        // the value checks below.
        if (AllocationGuard::isActive())
        {
            EXPECT_EQ (guard.allocations(), 0u);
        }
        guard.dismiss();
    }

    // No message thread turn has taken place since the changes, so these values must have been
    // written within the blocks. One module stands for each group.
    EXPECT_EQ (plainValue (*processor, "voice3solo"), 1.0f);
    EXPECT_EQ (plainValue (*processor, "voice6mute"), 1.0f);
    EXPECT_EQ (plainValue (*processor, "voice8lock"), 1.0f);
    EXPECT_EQ (plainValue (*processor, "SequencerSet"), 1.0f);
    // Looks at both finished steps and the transaction still open, since a write through the undo
    // manager could show up in either.
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 0);
}

// Learned controllers press a reset switch and turn the rhythm on the audio thread: what they ask of
// the message thread is asked there without touching the heap, and written at its next turn.
TEST (ProcessorActionsTest, ControllersAskForResetsAndRhythmsOnTheAudioThreadWithoutTheHeap)
{
    auto processor = makeProcessor (hostSampleRate);
    auto& handler = processor->getMidiCCHandler();
    auto& state = processor->getParameterState();
    // Controller 20 presses the gate reset and controller 21 turns the rhythm; the events below
    // use the same numbers.
    handler.assignController ("SequencerGatesReset", {20, state.getParameter ("SequencerGatesReset")});
    handler.assignController ("SequencerRhythm", {21, state.getParameter ("SequencerRhythm")});
    for (const auto& [id, value] : eachStep ("Gate", {0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f, 0.9f, 0.1f}))
        setParameter (*processor, id, value);
    settle (*processor);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi, none;
    // The switch is pressed at sample 10 and let go at sample 20 of one block, so it is back at 0
    // by the block's end and the press has to be caught as it passes. The events are added before
    // the guard because the MIDI buffer may grow.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 0), 20);
    // The integer division gives 1270 / 14 = 90, and the added 1 makes it 91. Scaled back, 91 * 14
    // / 127 is about 10.03, which lands on 10 whether it is rounded or cut off, while 90 would
    // give 9.92.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 10 * 127 / 14 + 1), 30); // rhythm 10
    {
        AllocationGuard guard;
        processor->processBlock (buffer, midi);
        // An empty block follows, so that work left over from the controllers' block falls under
        // the guard too, without the events arriving twice.
        processor->processBlock (buffer, none);
        // Counts releases as well as allocations, since freeing memory on the audio thread breaks
        // the same rule.
        if (AllocationGuard::isActive())
            EXPECT_EQ (guard.allocations() + guard.deallocations(), 0u);
        guard.dismiss();
    }

    // The message thread's turns come after the guard, where its writes may use the heap.
    settle (*processor);
    // Both requests came from the same block, and both must be written: the gates from the reset
    // and the velocities from rhythm 10.
    for (const auto& [id, value] : merged (eachStep ("Gate", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}),
                                           eachStep ("Velo", {0, 127, 0, 127, 0, 127, 0, 127})))
        EXPECT_NEAR (plainValue (*processor, id), value, 1.0e-5f) << id;
}
} // namespace
