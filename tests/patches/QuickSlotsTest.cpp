// The quick slots across runs: the defaults of a first start, the file each instance leaves behind,
// and what becomes of a "presets.xml" that is not one.
#include "patches/QuickSlots.h"

#include "patches/FolderScheme.h"
#include "processor/ProcessorTestHost.h"

#include <gtest/gtest.h>

namespace
{
using vorda::test::makeProcessor;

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
// more elements than ours hold (the four slots and a "Patch") is no slot file, up to the 4 MB cap.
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
        {"as many elements as allowed", slotFile (QuickSlots::mostTrees - 1), QuickSlots::mostTrees - 1},
        {"one more", slotFile (QuickSlots::mostTrees), -1},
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
} // namespace
