// Copying one voice module onto another through the processor, undoing the paste in one step, and
// the edit mode's hold on the modules' link groups.
#include "processor/ModuleClipboard.h"

#include "engine/ParameterIdTables.h"
#include "processor/ProcessorTestHost.h"

#include <gtest/gtest.h>

#include <map>

using namespace vorda::test;

namespace
{
using Values = std::map<juce::String, float>;

juce::String moduleParameterId (int moduleNumber, const char* suffix)
{
    return "voice" + juce::String (moduleNumber) + suffix;
}

// Every host parameter of a module (the voice table's and the per-module commands), by suffix, as
// the parameter state holds it.
Values moduleValues (VordaAudioProcessor& processor, int moduleNumber)
{
    Values values;
    auto add = [&] (const char* suffix)
    {
        if (const auto* held =
                processor.getParameterState().getRawParameterValue (moduleParameterId (moduleNumber, suffix)))
            values[suffix] = held->load();
    };
    for (const char* suffix : ParameterIdTables::voiceParameterTable)
        add (suffix);
    for (const char* suffix : {"copy", "paste", "lock", "zoom"})
        add (suffix);
    return values;
}

bool keptByEachModule (const juce::String& suffix)
{
    return suffix == "master" || suffix == "pan";
}

class ModuleClipboardTest : public ::testing::Test
{
protected:
    std::unique_ptr<VordaAudioProcessor> processor = makeProcessor (48000.0);
    juce::UndoManager& undoManager = *processor->getParameterState().undoManager;

    // Gives module n a setting of its own in every parameter: the same position `where` of each
    // range, so no two modules set up with different positions share a value.
    void giveModuleItsOwnSettings (int moduleNumber, float where)
    {
        for (const char* suffix : ParameterIdTables::voiceParameterTable)
            if (auto* parameter =
                    processor->getParameterState().getParameter (moduleParameterId (moduleNumber, suffix)))
                parameter->setValueNotifyingHost (where);
    }
};

TEST_F (ModuleClipboardTest, PasteBeforeAnyCopyChangesNothing)
{
    giveModuleItsOwnSettings (5, 0.3f);
    const auto before = moduleValues (*processor, 5);
    processor->getParameterState().copyState();
    undoManager.clearUndoHistory();

    processor->pasteModule (5);

    EXPECT_FALSE (processor->getModuleClipboard().isValid());
    EXPECT_EQ (moduleValues (*processor, 5), before);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (ModuleClipboardTest, PasteCopiesEverythingButLevelAndPanAndUndoesInOneStep)
{
    giveModuleItsOwnSettings (2, 0.7f);
    giveModuleItsOwnSettings (5, 0.2f);
    const auto source = moduleValues (*processor, 2);
    const auto target = moduleValues (*processor, 5);
    const auto neighbour = moduleValues (*processor, 6);

    processor->copyModule (2);
    processor->pasteModule (5);

    const auto pasted = moduleValues (*processor, 5);
    int copied = 0;
    for (const auto& [suffix, value] : pasted)
    {
        const bool inTable =
            std::find_if (ParameterIdTables::voiceParameterTable.begin(), ParameterIdTables::voiceParameterTable.end(),
                          [&] (const char* entry)
                          { return suffix == entry; }) != ParameterIdTables::voiceParameterTable.end();
        if (inTable && !keptByEachModule (suffix))
        {
            EXPECT_EQ (value, source.at (suffix)) << suffix;
            copied += value != target.at (suffix) ? 1 : 0;
        }
        else
        {
            EXPECT_EQ (value, target.at (suffix)) << suffix << " stays with module 5";
        }
    }
    EXPECT_GT (copied, 50) << "the two modules differed almost everywhere before";
    EXPECT_EQ (moduleValues (*processor, 6), neighbour);
    EXPECT_EQ (moduleValues (*processor, 2), source);

    // The engine hears the pasted values through the parameter road.
    run (*processor, 512, 512);
    EXPECT_EQ (plainValue (*processor, "voice5vcfcutoff"), plainValue (*processor, "voice2vcfcutoff"));

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (moduleValues (*processor, 5), target);
    EXPECT_EQ (moduleValues (*processor, 2), source);

    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (moduleValues (*processor, 5), pasted);
}

TEST_F (ModuleClipboardTest, TheClipboardSurvivesPastingAndOnlyModulesOneToEightCopy)
{
    giveModuleItsOwnSettings (3, 0.8f);
    processor->copyModule (3);
    processor->copyModule (0);
    processor->copyModule (9);

    for (const int target : {7, 1, 3})
    {
        processor->pasteModule (target);
        EXPECT_EQ (plainValue (*processor, moduleParameterId (target, "vcfresonance")),
                   plainValue (*processor, "voice3vcfresonance"))
            << "module " << target;
    }

    // Pasting a module onto itself changes nothing; the other two pastes are an undo step each.
    EXPECT_TRUE (undoManager.undo());
    EXPECT_NE (plainValue (*processor, "voice1vcfresonance"), plainValue (*processor, "voice3vcfresonance"));
    EXPECT_EQ (plainValue (*processor, "voice7vcfresonance"), plainValue (*processor, "voice3vcfresonance"));
    EXPECT_TRUE (undoManager.undo());
    EXPECT_NE (plainValue (*processor, "voice7vcfresonance"), plainValue (*processor, "voice3vcfresonance"));
}

TEST_F (ModuleClipboardTest, CopyTakesValuesThatALinkGroupMovedSilently)
{
    // In group mode a module's change moves the same parameter of the others without telling the
    // parameter state; the copy must still see where they are.
    setParameter (*processor, "EditMode", 0.0f);
    setParameter (*processor, "voice1vcfcutoff", 0.25f);
    const float moved = plainValue (*processor, "voice2vcfcutoff");
    ASSERT_NEAR (moved, plainValue (*processor, "voice1vcfcutoff"), 1.0e-6f);
    setParameter (*processor, "EditMode", 1.0f);

    processor->copyModule (2);

    const auto& entries = processor->getModuleClipboard().getEntries();
    const auto cutoff =
        std::find_if (entries.begin(), entries.end(), [] (const auto& e) { return e.suffix == "vcfcutoff"; });
    ASSERT_NE (cutoff, entries.end());
    EXPECT_NEAR (cutoff->value, moved, 1.0e-6f);
    EXPECT_NEAR (*processor->getParameterState().getRawParameterValue ("voice2vcfcutoff"), moved, 1.0e-6f);
}

TEST_F (ModuleClipboardTest, EditModeLinksEveryParameterButTheLevel)
{
    auto position = [this] (const char* id) { return hostParameter (*processor, id).getValue(); };

    setParameter (*processor, "EditMode", 2.0f); // offset
    EXPECT_EQ (processor->getEditMode(), 2);
    hostParameter (*processor, "voice2vcfcutoff").setValueNotifyingHost (0.3f);
    hostParameter (*processor, "voice1vcfcutoff").setValueNotifyingHost (0.5f);
    const float cutoffBefore = position ("voice2vcfcutoff");
    hostParameter (*processor, "voice1vcfcutoff").setValueNotifyingHost (0.6f);
    EXPECT_NEAR (position ("voice2vcfcutoff") - cutoffBefore, 0.1f, 1.0e-5f) << "others move by the same amount";

    const float levelBefore = position ("voice2master");
    hostParameter (*processor, "voice1master").setValueNotifyingHost (0.1f);
    EXPECT_EQ (position ("voice2master"), levelBefore) << "each module keeps its own level";

    setParameter (*processor, "EditMode", 1.0f); // normal: one module at a time
    EXPECT_EQ (processor->getEditMode(), 1);
    const float unlinked = position ("voice2vcfcutoff");
    hostParameter (*processor, "voice1vcfcutoff").setValueNotifyingHost (0.9f);
    EXPECT_EQ (position ("voice2vcfcutoff"), unlinked);
}
} // namespace
