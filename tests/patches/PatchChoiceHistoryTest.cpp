// Patch choices in the undo history, on a whole processor: each choice is one step that holds the
// patch's name and every value it brought, so that after any run of choices, knob moves, resets,
// undos and redos the name, the sound and what a host saves belong together. The parameter state's
// timer, which copies values into its tree (and so into the history) when it comes round, and the
// processor's, which writes what the sequencer's switches asked for, are run by hand: at once after
// each step, or only once a later step has begun (two choices inside one of their intervals, a knob
// grabbed before they came round).
#include "engine/vordavoice.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "patches/SectionLockTree.h"
#include "processor/ProcessorTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace patch_choice_history
{
using vorda::test::makeProcessor;
using vorda::test::plainValue;
using vorda::test::setParameter;

using Values = std::map<juce::String, float>;

// What a step leaves: the current patch's name and the values that tell the patches apart.
struct Sound
{
    juce::String name;
    Values values;
};

const juce::String knobId = "voice1vcfcutoff";

Values patchValues (float gate, float velocity, float cutoff)
{
    Values values{{knobId, cutoff}};
    for (int step = 1; step <= 8; ++step)
    {
        values["Sequencer" + juce::String (step) + "Gate"] = gate;
        values["Sequencer" + juce::String (step) + "Velo"] = velocity;
    }
    return values;
}

// Two patches whose sequencer steps lie at opposite ends, and whose filters differ as well.
const Sound seqA{"SeqA", patchValues (0.0f, 127.0f, 0.2f)};
const Sound seqB{"SeqB", patchValues (1.0f, 0.0f, 0.8f)};

// The rhythm switch is kept as it is, as a patch the instrument saved keeps it: one that moved would
// write a rhythm's steps over the patch's.
juce::String parameterElements (const Values& values)
{
    juce::String elements ("<PARAM id=\"SequencerRhythm\" value=\"0\"/>");
    for (const auto& [id, value] : values)
        elements << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    return elements;
}

// When the message thread's timers come round after a step.
enum class Timer
{
    beforeTheNextStep,
    afterTheNextStepBegan,
};

// An instance playing SeqA, with SeqA and SeqB listed and nothing to undo, and a history of what
// the steps taken since should have left.
struct ChoiceRig
{
    ChoiceRig()
    {
        const juce::File folder (getUserPresetsDirectory());
        for (const auto* sound : {&seqA, &seqB})
            files.push_back (
                vorda::test::writePatch (folder, sound->name + ".xml", sound->name, parameterElements (sound->values)));
        library.addPatchFiles ({files[0], files[1]});
        EXPECT_TRUE (manager.selectPatchByName (seqA.name));
        timer();
        undoManager.clearUndoHistory();
    }

    // The message thread's timers: the processor's, which writes what the sequencer's switches
    // asked for, and the parameter state's copy of its values into the tree.
    void timer()
    {
        processor->applyRequestedParameterWrites();
        juce::ignoreUnused (processor->getParameterState().copyState());
    }

    // The steps as the musician takes them: a row clicked, a quick slot's file, a knob turned, the
    // gates' RESET, a rhythm chosen (each of these two in a gesture of its own, as the panel's
    // controls make them), UNDO and REDO. Where the timers' turn comes after the step before, it
    // comes either at once, or once a step that takes its time has begun (a gesture's values, the
    // processor's writes after a press); a choice or UNDO happens in one go, with no turn inside.
    void act (char step, Timer when, bool nextFollowsAtOnce = false)
    {
        const auto timerOnceBegun = [this, when]
        {
            if (when == Timer::afterTheNextStepBegan)
                timer();
        };

        switch (step)
        {
        case 'A':
        case 'B':
            library.selectPatch (step == 'A' ? seqA.name : seqB.name, true);
            break;
        case 'b':
            EXPECT_TRUE (manager.loadPatchFile (files[1].getFullPathName()));
            break;
        case 'k':
            turn (knobId, 0.3f + 0.05f * static_cast<float> (++knobTurns % 8), timerOnceBegun);
            break;
        case 'x':
        case 'y':
        {
            auto& control =
                vorda::test::hostParameter (*processor, step == 'x' ? "SequencerGatesReset" : "SequencerRhythm");
            undoManager.beginNewTransaction();
            control.beginChangeGesture();
            control.setValueNotifyingHost (control.convertTo0to1 (step == 'x' ? 1.0f : 10.0f));
            control.endChangeGesture();
            // The parameter state's timer may copy the press before the processor's writes what it
            // asked for.
            timerOnceBegun();
            processor->applyRequestedParameterWrites();
            break;
        }
        case 'u':
        case 'r':
            step == 'u' ? manager.undo() : manager.redo();
            break;
        default:
            ADD_FAILURE() << "no step '" << step << "'";
        }

        if (when == Timer::beforeTheNextStep && !nextFollowsAtOnce)
            timer();
    }

    // A knob's drag as its control makes it: a gesture that opens an undo step of its own.
    void turn (const juce::String& id, float plainValue, const std::function<void()>& onceBegun = {})
    {
        auto& knob = vorda::test::hostParameter (*processor, id);
        undoManager.beginNewTransaction();
        knob.beginChangeGesture();
        if (onceBegun)
            onceBegun();
        knob.setValueNotifyingHost (knob.convertTo0to1 (plainValue));
        knob.endChangeGesture();
    }

    // What the same steps leave in a history that keeps each as one step.
    Sound expectedAfter (char step)
    {
        switch (step)
        {
        case 'u':
            position = juce::jmax (0, position - 1);
            return history[static_cast<std::size_t> (position)];
        case 'r':
            position = juce::jmin (static_cast<int> (history.size()) - 1, position + 1);
            return history[static_cast<std::size_t> (position)];
        default:
            break;
        }

        auto next = history[static_cast<std::size_t> (position)];
        if (step == 'A' || step == 'B' || step == 'b')
            next = step == 'A' ? seqA : seqB;
        else if (step == 'k')
            next.values[knobId] = plainValue (*processor, knobId);
        else if (step == 'x')
            for (int gate = 1; gate <= 8; ++gate)
                next.values["Sequencer" + juce::String (gate) + "Gate"] = 0.5f;
        else if (step == 'y')
            for (int velocity = 1; velocity <= 8; ++velocity)
                next.values["Sequencer" + juce::String (velocity) + "Velo"] = velocity % 2 == 0 ? 127.0f : 0.0f;
        history.resize (static_cast<std::size_t> (++position));
        history.push_back (next);
        return next;
    }

    // The instance's current patch is the one expected, with its values, and (where it came from a
    // file of the rig's) that file, the one a quick save writes.
    ::testing::AssertionResult plays (const Sound& expected, VordaAudioProcessor& instance, bool fromItsFile = true)
    {
        auto& patches = instance.getPatchManager();
        if (patches.getCurrentPatchName() != expected.name)
            return ::testing::AssertionFailure() << "named " << patches.getCurrentPatchName();
        const auto file = juce::File (getUserPresetsDirectory()).getChildFile (expected.name + ".xml");
        if (fromItsFile && patches.getCurrentPatchFile() != file.getFullPathName())
            return ::testing::AssertionFailure() << "from " << patches.getCurrentPatchFile();
        for (const auto& [id, value] : expected.values)
            if (std::abs (plainValue (instance, id) - value) > 1.0e-4f)
                return ::testing::AssertionFailure() << id << " is " << plainValue (instance, id) << ", not " << value;
        return ::testing::AssertionSuccess();
    }

    // The record the browser highlights is the current patch's, and no other is marked.
    ::testing::AssertionResult showsRecordOf (const juce::String& name)
    {
        juce::StringArray marked;
        for (const auto& record : library.getLibrary())
            if (static_cast<bool> (record[PatchIds::selected]))
                marked.add (record[PatchIds::name].toString());
        if (marked != juce::StringArray{name})
            return ::testing::AssertionFailure() << "marked: " << marked.joinIntoString (", ");
        return ::testing::AssertionSuccess();
    }

    // What a host saves now, restored into a new instance.
    ::testing::AssertionResult hostSaves (const Sound& expected)
    {
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        auto restored = makeProcessor (48000.0, 256);
        restored->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        return plays (expected, *restored, false);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = makeProcessor (48000.0, 256);
    VORDA_PatchManager& manager = processor->getPatchManager();
    QVJuce_UPB_MDL_Manager& library = manager.getLibrary();
    juce::UndoManager& undoManager = *processor->getParameterState().undoManager;
    std::vector<juce::File> files;
    std::vector<Sound> history{seqA};
    int position = 0, knobTurns = 0;
};

TEST (PatchChoiceHistory, NameAndSoundStayOnePatchThroughChoicesEditsUndosAndRedos)
{
    // "+": the next step follows at once, before the timers come round.
    const char* const sequences[] = {
        "B+Auurr",       // a quick second choice, taken back and brought back one at a time
        "Bkuurr",        // a knob turned just after a choice
        "k+Buurr",       // a knob turned just before a choice, its value not yet in the tree
        "k+buurr",       // the same before a quick slot's file
        "Bur",           // one choice
        "Bxuurr",        // the gates reset on the chosen patch
        "Byuurr",        // a rhythm's steps written over the chosen patch's
        "bkuurr",        // a quick slot's file
        "BuAur",         // a choice after an undo drops what could be redone
        "B+Akxuuuurrrr", // everything, all the way back and forth
    };

    for (const auto when : {Timer::beforeTheNextStep, Timer::afterTheNextStepBegan})
        for (const juce::String sequence : sequences)
        {
            const juce::String timing =
                when == Timer::beforeTheNextStep ? "timer before each step" : "timer once each step began";
            // A file loaded around the library (a quick slot's) leaves its record to the browser.
            const bool listedChoicesOnly = !sequence.containsChar ('b');
            ChoiceRig rig;
            for (int i = 0; i < sequence.length(); ++i)
            {
                const auto step = static_cast<char> (sequence[i]);
                if (step == '+')
                    continue;
                SCOPED_TRACE (sequence.substring (0, i + 1) + ", " + timing);
                rig.act (step, when, sequence[i + 1] == '+');
                const auto expected = rig.expectedAfter (step);
                EXPECT_TRUE (rig.plays (expected, *rig.processor));
                if (listedChoicesOnly)
                    EXPECT_TRUE (rig.showsRecordOf (expected.name));
                if (i + 1 == sequence.length() && when == Timer::beforeTheNextStep)
                    EXPECT_TRUE (rig.hostSaves (expected));
            }
        }
}

// A lock keeps its section as it is through every patch load, and through the undo history
// alike: a step taken back or brought back while a section is locked leaves it as it plays (and as
// its locked controls show it), the rest comes back; once unlocked, the section steps back too.
TEST (PatchChoiceHistory, UndoAndRedoLeaveALockedSectionAsItPlays)
{
    struct Case
    {
        const char* what;
        std::function<void (ChoiceRig&)> step;
        std::function<void (ChoiceRig&, bool)> lock;
        std::vector<juce::String> kept;
    };
    const auto lockSequencer = [] (ChoiceRig& rig, bool locked)
    {
        auto tree = rig.processor->getParameterState().state;
        SectionLockTree::setLocked (tree, SectionLockTree::sequencer, locked, nullptr);
    };
    std::vector<juce::String> steps;
    for (const auto& [id, value] : seqB.values)
        if (id != knobId)
            steps.push_back (id);
    const Case cases[] = {
        {"a choice, then the sequencer locked", [] (ChoiceRig& rig) { rig.act ('B', Timer::beforeTheNextStep); },
         lockSequencer, steps},
        {"a gate turned, then the sequencer locked",
         [] (ChoiceRig& rig) { rig.turn ("Sequencer3Gate", 0.75f); },
         lockSequencer,
         {"Sequencer3Gate"}},
        {"module 3's filter turned, then module 3 locked as a group switch does (outside the history)",
         [] (ChoiceRig& rig) { rig.turn ("voice3vcfcutoff", 0.42f); },
         [] (ChoiceRig& rig, bool locked)
         {
             rig.processor->getPerInstanceState().getChildWithProperty ("id", "3").setProperty ("lock", locked ? 1 : 0,
                                                                                                nullptr);
             vorda::test::run (*rig.processor, 512, 256); // the engine takes the lock at its next block
         },
         {"voice3vcfcutoff"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChoiceRig rig;
        const auto before = rig.processor->getPatchManager().getCurrentPatchTree();
        c.step (rig);
        rig.timer();
        Values after;
        for (const auto& id : c.kept)
            after[id] = plainValue (*rig.processor, id);
        const auto nameAfter = rig.manager.getCurrentPatchName();
        c.lock (rig, true);

        for (const bool forward : {false, true})
        {
            SCOPED_TRACE (forward ? "redone" : "undone");
            forward ? rig.manager.redo() : rig.manager.undo();
            rig.timer();
            EXPECT_EQ (rig.manager.getCurrentPatchName(), forward ? nameAfter : seqA.name);
            for (const auto& [id, value] : after)
                EXPECT_EQ (plainValue (*rig.processor, id), value) << id << " is kept";
            // What the engine plays of a locked module is what its host parameter says.
            vorda::test::run (*rig.processor, 256, 256);
            const auto& cutoff = rig.processor->getVoiceModules()[2]->getParameter (vordavoice::filterCutoff);
            EXPECT_NEAR (cutoff.getValue(), plainValue (*rig.processor, "voice3vcfcutoff"), 1.0e-3f);
        }

        c.lock (rig, false);
        rig.manager.undo();
        rig.timer();
        EXPECT_TRUE (rig.plays (seqA, *rig.processor)) << "unlocked, it all steps back";
        for (const auto& id : c.kept)
            EXPECT_EQ (plainValue (*rig.processor, id),
                       static_cast<float> (before.getChildWithName (PatchIds::parameterData)
                                               .getChildWithProperty (PatchIds::id, id)[PatchIds::value]))
                << id;
    }
}

// A save writes the current sound under the new name and lists it: that is where the history
// stands, and nothing of the save is undone.
TEST (PatchChoiceHistory, AnUndoAfterASaveKeepsTheSavedPatch)
{
    ChoiceRig rig;
    rig.act ('B', Timer::beforeTheNextStep);
    auto metadata = rig.manager.getCurrentMetadata().createCopy();
    metadata.setProperty (PatchIds::name, "SeqC", nullptr);
    ASSERT_TRUE (rig.manager.savePatch (metadata, getUserPresetsDirectory()).wasOk());
    rig.timer();

    rig.manager.undo();
    rig.timer();
    auto seqC = seqB;
    seqC.name = "SeqC";
    EXPECT_TRUE (rig.plays (seqC, *rig.processor));
    EXPECT_TRUE (rig.showsRecordOf ("SeqC"));
}

// The history begins with the start-up patch: there is nothing before it to go back to.
TEST (PatchChoiceHistory, ANewInstanceHasNothingToUndo)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto name = getDefaultPatchName();
    vorda::test::writePatch (juce::File (getUserPresetsDirectory()), name + ".xml", name,
                             parameterElements (seqB.values));

    auto processor = makeProcessor (48000.0, 256);
    ASSERT_EQ (processor->getPatchManager().getCurrentPatchName(), name);
    juce::ignoreUnused (processor->getParameterState().copyState());
    EXPECT_FALSE (processor->getParameterState().undoManager->canUndo());
}

// As the universal manager's: an undo or redo that is not a patch choice's brings its values back
// itself, and an apply it runs into changes nothing.
TEST (PatchChoiceHistory, TheInstrumentsApplyChangesNothingDuringAnotherUndo)
{
    ChoiceRig rig;
    struct ApplyOnUndo : juce::UndoableAction
    {
        ApplyOnUndo (VORDA_PatchManager& target, juce::ValueTree data) : manager (target), patchData (data) {}
        bool perform() override { return true; }
        bool undo() override
        {
            manager.applyPatchParameters (patchData);
            return true;
        }
        VORDA_PatchManager& manager;
        juce::ValueTree patchData;
    };

    const auto seqBData = readPatchFile (rig.files[1]).getChildWithName (PatchIds::parameterData);
    rig.undoManager.beginNewTransaction();
    rig.undoManager.perform (new ApplyOnUndo (rig.manager, seqBData));
    rig.undoManager.undo();
    EXPECT_TRUE (rig.plays (seqA, *rig.processor));
}
} // namespace patch_choice_history
