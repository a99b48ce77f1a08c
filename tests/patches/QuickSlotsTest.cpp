// The quick slots across runs: the defaults of a first start, the file each instance leaves behind,
// and what becomes of a "presets.xml" that is not one.
#include "patches/QuickSlots.h"

#include "patches/FolderScheme.h"
#include "processor/ProcessorTestHost.h"
#include "support/TextShapes.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::makeProcessor;
using vorda::test::pathOfBytes;
using vorda::test::textOfBytes;
using vorda::test::TextShape;

// Lines the program writes to its log meanwhile.
struct LogLines : juce::Logger
{
    LogLines() { juce::Logger::setCurrentLogger (this); }
    ~LogLines() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

class QuickSlotsFile : public ::testing::Test
{
protected:
    juce::ValueTree slotsOf (VordaAudioProcessor& processor)
    {
        return processor.getParameterState().state.getChildWithName ("PresetBrowser");
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File file{getQuickSlotsFile()};
};

TEST_F (QuickSlotsFile, AFirstStartGivesTheFourFactoryPatchesAndLeavesExactlyThemInTheFile)
{
    const auto root = getPresetsRootDirectory();
    const juce::String folder = root + "/Presets/Alpha Patches V2/";
    const juce::StringArray expectedPaths{folder + "Dovozara Ze Rir Adavizaru Da Vozaro D2.xml",
                                          folder + "Ooo-quorlan Poly V2.xml", folder + "Distant Lights V2.xml",
                                          folder + "Beauty Gongs in C V2.xml"};
    {
        auto processor = makeProcessor (48000.0);
        const auto slots = slotsOf (*processor);
        ASSERT_EQ (slots.getNumChildren(), 4);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_TRUE (slots.getChild (i).hasType ("Button"));
            EXPECT_EQ (slots.getChild (i)["name"].toString(), "m" + juce::String (i + 1));
            EXPECT_EQ (slots.getChild (i)["path"].toString(), expectedPaths[i]);
        }
        EXPECT_FALSE (file.exists()) << "nothing is written before the end of the run";
    }

    juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PresetBrowser>\r\n";
    for (int i = 0; i < 4; ++i)
        expected << "  <Button name=\"m" << (i + 1) << "\" path=\"" << expectedPaths[i] << "\"/>\r\n";
    expected << "</PresetBrowser>\r\n";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), expected);
}

TEST_F (QuickSlotsFile, AnEditedSlotIsThereAgainAtTheNextStart)
{
    {
        auto processor = makeProcessor (48000.0);
        slotsOf (*processor).getChildWithProperty ("name", "m2").setProperty ("path", "/patches/Bass One.xml", nullptr);
    }

    auto processor = makeProcessor (48000.0);
    const auto slots = slotsOf (*processor);
    EXPECT_EQ (slots.getChildWithProperty ("name", "m2")["path"].toString(), "/patches/Bass One.xml");
    EXPECT_EQ (slots.getNumChildren(), 4);
    EXPECT_EQ (processor->getParameterState().state.getChildWithName ("PresetBrowser"), slots);
}

TEST_F (QuickSlotsFile, AFileThatIsNoSlotFileIsSetAsideAndTheDefaultsLastAgain)
{
    const std::pair<const char*, const char*> cases[] = {
        {"another tree",
         "<?xml version=\"1.0\"?>\n<PARAM id=\"GlobalTune\" value=\"430\"><Button name=\"m1\"/></PARAM>"},
        {"not XML", "m1=/patches/Lead.xml"},
        {"empty", ""}};

    for (const auto& [what, content] : cases)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (content, false, false, "\n"));
        const auto aside = file.getSiblingFile ("presets.xml.bad");
        aside.deleteFile();
        {
            auto processor = makeProcessor (48000.0);
            const auto state = processor->getParameterState().state;
            EXPECT_EQ (slotsOf (*processor).getNumChildren(), 4) << what;
            EXPECT_EQ (slotsOf (*processor).getChild (0)["path"].toString(), QuickSlots::getDefaultPatchPaths()[0])
                << what;
            int globalTuneEntries = 0;
            for (const auto& child : state)
                if (child["id"].toString() == "GlobalTune")
                    ++globalTuneEntries;
            EXPECT_EQ (globalTuneEntries, 1) << what << ": nothing of the file enters the parameter state";

            EXPECT_TRUE (aside.existsAsFile()) << what;
            EXPECT_EQ (aside.loadFileAsString(), juce::String (content)) << what;
            slotsOf (*processor).getChildWithProperty ("name", "m4").setProperty ("path", "/patches/Pad.xml", nullptr);
        }

        const auto written = QuickSlots::readFile (file);
        ASSERT_TRUE (written.slots.isValid()) << what;
        EXPECT_EQ (written.slots.getChildWithProperty ("name", "m4")["path"].toString(), "/patches/Pad.xml") << what;
        file.deleteFile();
    }
}
// The slot tree joins the parameter state, which every state request writes out whole: a file of
// more elements than ours hold (the four slots and a "Patch") is no slot file, up to the 4 MB cap;
// one that holds no "Patch" keeps room for the one an instance adds.
TEST_F (QuickSlotsFile, SlotFilesOfMoreElementsThanOursHoldAreSetAsideUpToTheCap)
{
    const auto slotFile = [] (int slots, const juce::String& inside = {})
    {
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PresetBrowser>";
        for (int i = 0; i < slots; ++i)
            text << "<Button name=\"m" << (i % 4 + 1) << "\" path=\"\">" << inside << "</Button>";
        text << "</PresetBrowser>";
        return text.toString();
    };
    const auto slotBytes = static_cast<int> (slotFile (1).length() - slotFile (0).length());
    const int slotsInCap = static_cast<int> (largestDataFileBytes - 256) / slotBytes;

    struct Case
    {
        const char* what;
        juce::String text;
        int slots; // read, or -1 when set aside
    };
    const Case cases[] = {
        {"our four slots", slotFile (4), 4},
        // The root, the slots and the "Patch" an instance adds when it loads a patch file.
        {"as many elements as allowed", slotFile (QuickSlots::mostTrees - 2), QuickSlots::mostTrees - 2},
        {"one more", slotFile (QuickSlots::mostTrees - 1), -1},
        {"4 MB of slots", slotFile (slotsInCap), -1},
        {"four slots holding 4 MB of elements",
         slotFile (4, juce::String::repeatedString ("<a/>", static_cast<int> (largestDataFileBytes) / 20)), -1},
    };

    for (const auto& c : cases)
    {
        ASSERT_LE (c.text.getNumBytesAsUTF8(), static_cast<size_t> (largestDataFileBytes)) << c.what;
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, "\n"));
        const auto content = QuickSlots::readFile (file);
        EXPECT_EQ (content.unreadable, c.slots < 0) << c.what;
        EXPECT_EQ (content.slots.isValid() ? content.slots.getNumChildren() : -1, c.slots) << c.what;
    }
}

// What an instance writes back must read back whole at the next start, however many bytes the
// writer's references make of it: every slot and the current patch holding the longest path there
// is, and the longest patch name, in every shape.
TEST_F (QuickSlotsFile, TheLongestPathsInEveryShapeComeBackWholeAtTheNextStart)
{
    const auto aside = file.getSiblingFile ("presets.xml.bad");
    for (const auto& shape : vorda::test::textShapes)
    {
        SCOPED_TRACE (shape.what);
        file.deleteFile();
        juce::ValueTree expected;
        {
            auto processor = makeProcessor (48000.0);
            auto slots = slotsOf (*processor);
            for (auto slot : slots)
                slot.setProperty ("path", pathOfBytes (shape.shape, DataFileTexts::longestPathBytes), nullptr);
            auto patch = slots.getOrCreateChildWithName ("Patch", nullptr);
            patch.setProperty ("path", pathOfBytes (shape.shape, DataFileTexts::longestPathBytes), nullptr);
            patch.setProperty ("name", textOfBytes (shape.shape, 251), nullptr);
            expected = slots.createCopy();
        }

        auto processor = makeProcessor (48000.0);
        EXPECT_TRUE (slotsOf (*processor).isEquivalentTo (expected));
        EXPECT_FALSE (aside.exists());
    }
}

// A slot file is read only when it can be written back, with the most an instance puts into it,
// and read again whole: each text a path's length at most, and the file as it is written back
// within 1 MB and the checked parse. At each bound the file reads back whole after an instance
// that gave its slots and current patch the costliest paths wrote it; past it the file is set
// aside when it is read, and the log says why.
TEST_F (QuickSlotsFile, SlotFilesPastTheirTextBoundsAreSetAsideWhenReadAndSaySo)
{
    // Written as the instance writes it, or with the path as it is, not spelled as references.
    const auto slotFile = [] (int slots, const juce::String& path, int attributes = 0, bool asItIs = false)
    {
        juce::ValueTree tree ("PresetBrowser");
        for (int i = 0; i < slots; ++i)
        {
            juce::ValueTree slot ("Button");
            slot.setProperty ("name", "m" + juce::String (i % 4 + 1), nullptr);
            slot.setProperty ("path", asItIs ? "PATH" : path, nullptr);
            for (int a = 0; a < attributes; ++a)
                slot.setProperty ("a" + juce::String (a), path, nullptr);
            tree.appendChild (slot, nullptr);
        }
        const auto text = QuickSlots::createFileText (tree);
        return asItIs ? text.replace ("PATH", path) : text;
    };
    const auto longest = DataFileTexts::longestPathBytes;
    const auto costliest = DataFileTexts::costliestText (longest);
    // Paths of double quotes are the longest written back (each quote "&quot;"): as many as the
    // reader takes beside those an instance writes (found by trying), and one more.
    const auto quotedPathsAtTheBound = [&]
    {
        file.getParentDirectory().createDirectory();
        int slots = 1;
        while (slots < QuickSlots::mostTrees && file.replaceWithText (slotFile (slots + 1, costliest)) &&
               !QuickSlots::readFile (file).unreadable)
            ++slots;
        return slots;
    }();
    ASSERT_GE (quotedPathsAtTheBound, 4) << "an instance's own costliest slots are read back";

    struct Case
    {
        const char* what;
        juce::String text;
        const char* why; // in the log when set aside, or nullptr when read
    };
    const Case cases[] = {
        {"paths of a path's length", slotFile (4, pathOfBytes (TextShape::escaped, longest)), nullptr},
        {"a path one byte longer", slotFile (4, pathOfBytes (TextShape::escaped, longest + 1)),
         "a text of 4,097 bytes, more than the 4,096"},
        {"four megabytes of a path beyond ASCII",
         slotFile (1, pathOfBytes (TextShape::nonAscii, static_cast<int> (largestDataFileBytes) - 200), 0, true),
         "a text of 4,194,104 bytes"},
        {"paths of double quotes up to the parse's bound", slotFile (quotedPathsAtTheBound, costliest), nullptr},
        {"one path of double quotes more", slotFile (quotedPathsAtTheBound + 1, costliest), "written back it would"},
        {"plain texts under 1 MB written back", slotFile (50, pathOfBytes (TextShape::asciiWords, 2048), 8), nullptr},
        {"plain texts of 1 MB written back", slotFile (60, pathOfBytes (TextShape::asciiWords, 2048), 8),
         "written back it would take"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, nullptr));
        ASSERT_LE (file.getSize(), largestDataFileBytes);
        const auto aside = file.getSiblingFile ("presets.xml.bad");
        aside.deleteFile();

        LogLines log;
        juce::ValueTree written;
        {
            auto processor = makeProcessor (48000.0);
            auto slots = slotsOf (*processor);
            EXPECT_EQ (aside.existsAsFile(), c.why != nullptr);
            if (c.why != nullptr)
            {
                EXPECT_TRUE (slots.isEquivalentTo (QuickSlots::createDefaultTree()));
                ASSERT_EQ (log.lines.size(), 1);
                EXPECT_TRUE (log.lines[0].contains (c.why)) << log.lines[0];
                EXPECT_TRUE (log.lines[0].contains ("presets.xml.bad")) << log.lines[0];
            }

            for (int number = 1; number <= 4; ++number)
                slots.getChildWithProperty ("name", "m" + juce::String (number))
                    .setProperty ("path", costliest, nullptr);
            auto patch = slots.getOrCreateChildWithName ("Patch", nullptr);
            patch.setProperty ("path", costliest, nullptr);
            patch.setProperty ("name", DataFileTexts::costliestText (255), nullptr);
            written = slots.createCopy();
        }

        const auto readBack = QuickSlots::readFile (file);
        EXPECT_FALSE (readBack.unreadable) << readBack.whyUnreadable;
        EXPECT_TRUE (readBack.slots.isEquivalentTo (written));
    }
}

// Any slot may be given the longest path while an instance runs, whatever it holds when read: a
// file is read only when, written back with the costliest path in every slot, it stays within its
// bound. Each case holds a short path in one slot and the costliest in the others, with plain text
// beside them so that the file written back with the costliest path in that slot too, and the
// current patch an instance adds, takes exactly the bound, or one byte more.
TEST_F (QuickSlotsFile, AFileIsReadOnlyWhenItStaysWithinItsBoundWithTheLongestPathInAnySlot)
{
    const auto longest = DataFileTexts::longestPathBytes;
    const auto costliest = DataFileTexts::costliestText (longest);
    const auto bound = QuickSlots::fileTextBounds.mostWrittenBytes;
    const auto bytesOf = [] (const juce::ValueTree& tree)
    { return static_cast<juce::int64> (QuickSlots::createFileText (tree).getNumBytesAsUTF8()); };
    const auto plain = [] (juce::int64 bytes) { return juce::String::repeatedString ("a", static_cast<int> (bytes)); };

    // The most an instance leaves in the file, with plain attributes on the root up to the bound.
    juce::ValueTree mostWritten ("PresetBrowser");
    for (int number = 1; number <= 4; ++number)
        mostWritten.appendChild (
            juce::ValueTree ("Button", {{"name", "m" + juce::String (number)}, {"path", costliest}}), nullptr);
    mostWritten.appendChild (
        juce::ValueTree ("Patch", {{"path", costliest}, {"name", DataFileTexts::costliestText (255)}}), nullptr);
    int attributes = 0;
    const auto addPlain = [&] (juce::int64 bytes)
    { mostWritten.setProperty ("a" + juce::String (attributes++), plain (bytes), nullptr); };
    // Each attribute takes its text and a few dozen bytes of layout.
    for (auto missing = bound - bytesOf (mostWritten); missing > 2 * longest; missing = bound - bytesOf (mostWritten))
        for (auto count = missing / (longest + 64); count > 0; --count)
            addPlain (longest);
    addPlain ((bound - bytesOf (mostWritten)) / 2);
    addPlain (1);
    const juce::Identifier last ("a" + juce::String (attributes - 1));
    mostWritten.setProperty (last, plain (1 + bound - bytesOf (mostWritten)), nullptr);
    ASSERT_EQ (bytesOf (mostWritten), bound);

    for (int number = 1; number <= 4; ++number)
        for (const int over : {0, 1})
        {
            SCOPED_TRACE ("slot " + juce::String (number) + ", " + juce::String (over) + " byte over");
            auto asStored = mostWritten.createCopy();
            asStored.setProperty (last, plain (mostWritten[last].toString().length() + over), nullptr);
            asStored.removeChild (asStored.getChildWithName ("Patch"), nullptr);
            asStored.getChildWithProperty ("name", "m" + juce::String (number))
                .setProperty ("path", "/patches/Pad.xml", nullptr);
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (QuickSlots::createFileText (asStored), false, false, nullptr));
            ASSERT_LT (file.getSize(), bound - longest) << "well within the bound as it is";

            const auto content = QuickSlots::readFile (file);
            EXPECT_EQ (content.unreadable, over > 0);
            EXPECT_EQ (content.whyUnreadable.contains ("written back it would take"), over > 0)
                << content.whyUnreadable;
        }
}
} // namespace
