/*
 * Checks that the program's global data file survives being written, damaged, overfilled and read
 * again. The tests share one fixture: a tree goes to dataFile, either through
 * GlobalDataFile::write, saved directly, or as hand-made compressed bytes, and a manager or a
 * whole processor is then built on it and asked what it holds. Helpers build the inputs:
 * dataFileWith writes raw tree bytes of any count, and mostADataFileKeeps fills each bound
 * exactly. Many tests close an inner scope before reading again, so that one instance is gone, and
 * its writing done, before the next start is played out.
 */
#include "patches/GlobalDataFile.h"

#include "patches/BinaryTreeWriter.h"
#include "patches/DataFileTexts.h"
#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "patches/PresetsRootMove.h"
#include "patches/QVJuce_UniversalPatchManager.h"
#include "processor/ProcessorTestHost.h"
#include "support/TemporaryXdgFolders.h"
#include "support/TextShapes.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// GoogleTest builds a new fixture for each test, so no manager, host or folder object carries over
// from one test to the next.
class GlobalData : public ::testing::Test
{
protected:
    // Hands over only the file, so the manager has to get its stored state from there by itself.
    // The larger tests call the constructor with one more argument, a tree already read. The
    // folder list is passed separately; tests that don't look at folders give an empty one.
    std::unique_ptr<QVJuce_UniversalPatchManager> makeManager (juce::Array<juce::File> folderList)
    {
        return std::make_unique<QVJuce_UniversalPatchManager> (host.state, folderList, getDefaultPresetDirectories(),
                                                               dataFile, getMetadataLibraryFile());
    }

    static juce::ValueTree settings()
    {
        juce::ValueTree user ("user");
        user.setProperty ("width", 900, nullptr);
        // Stored as true so that the false expected after reading is not simply the value that
        // went in.
        user.setProperty ("isBrowserVisible", true, nullptr);
        return user;
    }

    vorda::test::PatchTestHost host;
    vorda::test::TemporaryXdgFolders folders;
    // Members are built in the order they are declared, so this path is asked for only once the
    // temporary folders exist. Keep it below them.
    const juce::File dataFile{getGlobalDataFile()};
};

TEST_F (GlobalData, ASlotTheSortStateAndThreeFoldersComeBack)
{
    const juce::Array<juce::File> threeFolders{folders.root.getChildFile ("a"), folders.root.getChildFile ("b"),
                                               folders.root.getChildFile ("c")};
    {
        // Starts from the default folders, so the three folders found later can only have come
        // through setDirectoryList and the file.
        auto manager = makeManager (getDefaultPresetDirectories());
        manager->setDirectoryList (threeFolders);
        // A ValueTree is a handle to shared data, so setting a property on the returned child
        // changes the manager's own tree. Index 4 is the fifth slot.
        manager->getProgramChangeSlots().getChild (4).setProperty ("assigned_patch", "Bass", nullptr);
        manager->getPatchSortState().setProperty ("id", 2, nullptr);
        manager->getAndOrStates().setProperty ("typeAndFilterState", "and", nullptr);
        ASSERT_TRUE (GlobalDataFile::write (settings(), manager->createBrowserStateForSaving(), dataFile));
    }

    EXPECT_EQ (loadPresetDirectoryList(), threeFolders);
    const auto directories =
        GlobalDataFile::findBrowserStateChild (GlobalDataFile::read (dataFile), "GlobalDirectoryList");
    // Folders are stored as properties of one tree, one for each folder, so three folders mean
    // three properties and a leftover from a longer list would show here.
    EXPECT_EQ (directories.getNumProperties(), 3);

    // The first manager is gone by now, so what this one shows comes from the file and the list
    // passed in.
    auto manager = makeManager (loadPresetDirectoryList());
    EXPECT_EQ (manager->getProgramChangeSlots().getChild (4)["assigned_patch"].toString(), "Bass");
    EXPECT_EQ (manager->getProgramChangeSlots().getNumChildren(), 128);
    EXPECT_EQ (static_cast<int> (manager->getPatchSortState()["id"]), 2);
    EXPECT_EQ (manager->getAndOrStates()["typeAndFilterState"].toString(), "and");
    EXPECT_EQ (manager->getDirectoryList(), threeFolders);

    // The browser always starts closed; other settings come back as they were.
    const auto user = GlobalDataFile::readUserSettings (dataFile);
    EXPECT_FALSE (static_cast<bool> (user["isBrowserVisible"]));
    EXPECT_EQ (static_cast<int> (user["width"]), 900);
}

// Defaults stand in for a whole missing tree but are not mixed into one that is there. The stored
// slots tree has one child and keeps one, not 128, and the settings keep their single property,
// while the sort state, absent from the file, gets its default id of 4.
TEST_F (GlobalData, AStoredTreeIsTakenAsItIsWithoutMergingDefaults)
{
    juce::ValueTree props ("props");
    juce::ValueTree user ("user");
    user.setProperty ("width", 640, nullptr);
    props.appendChild (user, nullptr);
    juce::ValueTree browser ("UPB_Props");
    juce::ValueTree slots ("ProgChangeSlots");
    slots.appendChild (juce::ValueTree ("Slot1"), nullptr);
    browser.appendChild (slots, nullptr);
    props.appendChild (browser, nullptr);
    ASSERT_TRUE (saveCompressedTree (props, dataFile));

    auto manager = makeManager ({});
    EXPECT_EQ (manager->getProgramChangeSlots().getNumChildren(), 1);
    EXPECT_EQ (static_cast<int> (manager->getPatchSortState()["id"]), 4); // missing: the default
    EXPECT_EQ (GlobalDataFile::readUserSettings (dataFile).getNumProperties(), 1);
}

TEST_F (GlobalData, ATruncatedDataFileGivesTheDefaults)
{
    {
        auto manager = makeManager ({});
        // Differs from the default of 4, so finding 4 after the cut shows that nothing of the
        // damaged file was used.
        manager->getPatchSortState().setProperty ("id", 1, nullptr);
        ASSERT_TRUE (GlobalDataFile::write (settings(), manager->createBrowserStateForSaving(), dataFile));
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (dataFile.loadFileAsData (bytes));
    // Cuts the compressed file as it lies on disk, so the reader meets a stream that ends early.
    // The size is unsigned, so the file must hold at least 8 bytes.
    ASSERT_TRUE (dataFile.replaceWithData (bytes.getData(), bytes.getSize() - 8));

    EXPECT_FALSE (GlobalDataFile::readUserSettings (dataFile).isValid());
    auto manager = makeManager ({});
    EXPECT_EQ (static_cast<int> (manager->getPatchSortState()["id"]), 4);
    EXPECT_EQ (manager->getProgramChangeSlots().getNumChildren(), 128);
}

// Makes two changes one after the other, then compares by content the state meant for saving with
// the tree built directly. A saving copy that lagged behind by either change would differ from it.
TEST_F (GlobalData, ASavingThreadSeesTheLatestFinishedChange)
{
    auto manager = makeManager ({});
    manager->getQuickSaveConfirmationState().setProperty ("state", false, nullptr);
    manager->getProgramChangeSlots().getChild (0).setProperty ("assigned_patch", "Lead", nullptr);

    const auto saved = manager->createBrowserStateForSaving();
    EXPECT_TRUE (saved.isEquivalentTo (manager->createBrowserStateTree()));
}

using vorda::test::BinaryTreeWriter;

// A tree of a slot's shape and size: what the extra children are made of.
const juce::MemoryBlock slotShaped =
    BinaryTreeWriter().tree ("S", 2).property ("assigned_patch", "Empty").property ("path", "").children (0).block();

// A data file of our shape with as many extra children, folders and bytes of folder path as asked.
juce::MemoryBlock dataFileWith (int settingsChildren, int folders, int folderPathBytes, int extraSlots,
                                int flagChildren, const juce::MemoryBlock& extraChild = slotShaped)
{
    BinaryTreeWriter writer (static_cast<size_t> (largestDataFileBytes));
    // Counts come before what they count: tree() gives the number of properties and children() the
    // number of child trees that must follow. Here these are the settings and UPB_Props, which in
    // turn announces its three trees. Adding a tree or property below means raising the matching
    // count, or the reader would take the following bytes for something else.
    writer.tree ("props", 0).children (2);
    writer.tree ("user", 1).property ("width", 900).children (settingsChildren);
    writer.repeat (extraChild, settingsChildren);

    writer.tree ("UPB_Props", 0).children (3);
    writer.tree ("GlobalDirectoryList", folders);
    // The slash adds one byte to the length asked for. With 3,000 folders of 1,300 the paths alone
    // take 3,000 x 1,301 = 3,903,000 bytes, which still fits a file of 4 MB.
    const auto path = "/" + juce::String::repeatedString ("f", folderPathBytes);
    for (int i = 0; i < folders; ++i)
        writer.property ("Dir" + juce::String (i), path);
    writer.children (0);

    // The 128 named slots come first and the extra ones after them, so a reader that keeps the
    // usual slots has to stop in the middle of the list.
    writer.tree ("ProgChangeSlots", 0).children (128 + extraSlots);
    for (int slot = 1; slot <= 128; ++slot)
        writer.tree ("Slot" + juce::String (slot), 2)
            .property ("assigned_patch", "Empty")
            .property ("path", "")
            .children (0);
    writer.repeat (extraChild, extraSlots);

    writer.tree ("AndOrStates", 1).property ("typeAndFilterState", "and").children (flagChildren);
    writer.repeat (extraChild, flagChildren);
    return writer.block();
}

// Data files at the 4 MB cap shaped as ours but holding far more: what is read keeps to what our
// files hold (so every later copy of the live trees costs what ours do), counted in what the
// instance ends up with. A file of a million empty trees or of hundreds of thousands of distinct
// names is refused before the framework's reader makes or pools any, and set aside.
TEST_F (GlobalData, DataFilesAtTheCapAreReadWithinWhatOurFilesHold)
{
    constexpr int cap = static_cast<int> (largestDataFileBytes);
    // The 8,192 bytes held back make room for the fixed part of the file: the 128 named slots, the
    // short folder list and the tree headers. What is left is divided by the size of one extra
    // child, so the whole stays under the cap.
    const int extra = (cap - 8192) / static_cast<int> (slotShaped.getSize()); // 100,000
    struct Case
    {
        const char* what;
        // A function rather than the bytes themselves, so that each file of several megabytes is
        // made only when its turn comes and freed before the next.
        std::function<juce::MemoryBlock()> make;
        bool readable;
        // Refused files have zeros here, which are not compared: the loop moves on before it
        // reaches these checks.
        int settingsChildren, folders, slots, flagChildren; // what the instance takes
    };
    // The lambdas that use extra capture it because it is worked out at run time. cap is
    // constexpr, so those that need only its value can do without a capture.
    const Case cases[] = {
        {"our own shape", [] { return dataFileWith (0, 3, 40, 0, 0); }, true, 0, 3, 128, 0},
        {"100,000 children of the settings", [&] { return dataFileWith (extra, 3, 40, 0, 0); }, true, 0, 3, 128, 0},
        {"3,000 folders of a kilobyte", [] { return dataFileWith (0, 3000, 1300, 0, 0); }, true, 0, mostListedFolders,
         128, 0},
        {"100,000 program-change slots", [&] { return dataFileWith (0, 3, 40, extra, 0); }, true, 0, 3, 128, 0},
        {"100,000 children of a flag tree", [&] { return dataFileWith (0, 3, 40, 0, extra); }, true, 0, 3, 128, 0},
        {"a million empty program-change slots",
         [] { return dataFileWith (0, 3, 40, (cap - 8192) / 4, 0, BinaryTreeWriter().leaf ("S").block()); }, false, 0,
         0, 0, 0},
        {"4 MB of distinct names, sorting downwards",
         []
         {
             // Each leaf takes six bytes: three characters, the ending zero, and one byte each for
             // no properties and no children. The characters are the base-127 digits of i, each
             // raised by one, so none is zero, which would end the name early, and each stays a
             // single byte in UTF-8. For i = 130 they are 1, 2 and 4. Names are distinct as long
             // as i stays below 127 x 127 x 127 = 2,048,383, and counting down makes each sort
             // before the one written ahead of it.
             BinaryTreeWriter writer (static_cast<size_t> (largestDataFileBytes));
             const int count = (cap - 64) / 6;
             writer.tree ("props", 0).children (count);
             for (int i = count; --i >= 0;) // three characters of 1 to 127 each
                 writer.leaf (juce::String::charToString (1 + i / 16129 % 127) +
                              juce::String::charToString (1 + i / 127 % 127) +
                              juce::String::charToString (1 + i % 127));
             return writer.block();
         },
         false, 0, 0, 0, 0},
    };

    for (const auto& c : cases)
    {
        dataFile.deleteFile();
        // A file set aside by an earlier case would otherwise be taken for this one's.
        dataFile.getSiblingFile ("data.tavrin.bad").deleteFile();
        const auto bytes = c.make();
        // This is the size before compression; the file on disk may be far smaller.
        ASSERT_LE (static_cast<juce::int64> (bytes.getSize()), largestDataFileBytes) << c.what;
        ASSERT_TRUE (BinaryTreeWriter().repeat (bytes).writeCompressedTo (dataFile)) << c.what;

        // Read once, and the same tree then serves the settings, the folder list and the manager
        // below, so all counts are of one reading.
        const auto props = GlobalDataFile::readAtStart (dataFile);
        EXPECT_EQ (props.isValid(), c.readable) << c.what;
        // The two outcomes exclude each other: a readable file stays where it is, a refused one
        // must be found under the other name.
        EXPECT_EQ (dataFile.getSiblingFile ("data.tavrin.bad").existsAsFile(), !c.readable) << c.what;
        if (!c.readable)
            continue;

        EXPECT_EQ (GlobalDataFile::userSettingsOf (props).getNumChildren(), c.settingsChildren) << c.what;
        EXPECT_EQ (loadPresetDirectoryList (props).size(), c.folders) << c.what;
        auto manager = std::make_unique<QVJuce_UniversalPatchManager> (host.state, juce::Array<juce::File>(),
                                                                       getDefaultPresetDirectories(), dataFile,
                                                                       getMetadataLibraryFile(), props);
        EXPECT_EQ (manager->getProgramChangeSlots().getNumChildren(), c.slots) << c.what;
        EXPECT_EQ (manager->getAndOrStates().getNumChildren(), c.flagChildren) << c.what;
        EXPECT_EQ (manager->getAndOrStates()["typeAndFilterState"].toString(), "and") << c.what;
    }
}

using vorda::test::pathOfBytes;
using vorda::test::textOfBytes;
using vorda::test::TextShape;

// Lines the program writes to its log meanwhile.
struct DataFileLog : juce::Logger
{
    // JUCE keeps only a plain pointer to the current logger, so it has to be cleared before this
    // object goes. A logger set earlier is not put back. Declare the log before any instance whose
    // lines it should catch, so that it also outlives that instance.
    DataFileLog() { juce::Logger::setCurrentLogger (this); }
    ~DataFileLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// The most a data file keeps, with every text of that shape: the settings and the browser's flag
// trees with their own properties and the most others, each other's name and text of a path's
// length; the 128 slots naming patches and files of that length; the 64 folders of that length.
juce::ValueTree mostADataFileKeeps (TextShape shape)
{
    const auto longest = DataFileTexts::longestPathBytes;
    // The tree is passed by value but shares its data, so the properties land in the caller's tree
    // as well.
    const auto withOthers = [&] (juce::ValueTree tree)
    {
        // The name is one byte short of the longest so that a one-digit index fills it up exactly.
        // An index of 10 or more would push it over the bound, and the tree would no longer be one
        // that is kept whole.
        for (int i = 0; i < GlobalDataFile::mostOtherProperties; ++i)
            tree.setProperty (textOfBytes (shape, longest - 1) + juce::String (i), textOfBytes (shape, longest),
                              nullptr);
        return tree;
    };

    juce::ValueTree props ("props");
    props.appendChild (withOthers (GlobalDataFile::createDefaultSettings()), nullptr);
    // isEquivalentTo compares children by position, and what an instance writes back is compared
    // with this tree. The order in which the children are added here therefore has to match the
    // order they come back in.
    juce::ValueTree browser ("UPB_Props");
    juce::ValueTree folders ("GlobalDirectoryList");
    // Each path is a byte shorter than the one before, from the longest for Dir0 down, so no two
    // folders in the list are the same.
    for (int i = 0; i < mostListedFolders; ++i)
        folders.setProperty ("Dir" + juce::String (i), pathOfBytes (shape, longest - i), nullptr);
    browser.appendChild (folders, nullptr);
    juce::ValueTree slots ("ProgChangeSlots");
    for (int i = 0; i < 128; ++i)
        slots.appendChild (juce::ValueTree ("Slot" + juce::String (i + 1))
                               .setProperty ("assigned_patch", textOfBytes (shape, longest - i), nullptr)
                               .setProperty ("path", pathOfBytes (shape, longest), nullptr),
                           nullptr);
    browser.appendChild (slots, nullptr);
    browser.appendChild (withOthers (juce::ValueTree ("AndOrStates")
                                         .setProperty ("typeAndFilterState", "and", nullptr)
                                         .setProperty ("timbreAndFilterState", "or", nullptr)),
                         nullptr);
    for (const char* flag : {"QsConfimationState", "ProgChangeOverwriteState"})
        browser.appendChild (withOthers (juce::ValueTree (flag).setProperty ("state", false, nullptr)), nullptr);
    browser.appendChild (withOthers (juce::ValueTree ("PatchSortState").setProperty ("id", 2, nullptr)), nullptr);
    browser.appendChild (withOthers (juce::ValueTree ("LegacyQuestionState").setProperty ("state", false, nullptr)),
                         nullptr);
    // Written anew by every instance: the presets root of the home it runs in.
    browser.appendChild (PresetsRootMove::createRecord(), nullptr);
    props.appendChild (browser, nullptr);
    return props;
}

// The most a data file keeps, in every shape of text, is read whole, and what an instance writes
// back from it reads back whole again at the next start.
TEST_F (GlobalData, TheMostADataFileKeepsInEveryShapeComesBackWhole)
{
    for (const auto& shape : vorda::test::textShapes)
    {
        SCOPED_TRACE (shape.what);
        const auto most = mostADataFileKeeps (shape.shape);
        ASSERT_TRUE (saveCompressedTree (most, dataFile));

        // Made anew for every shape and kept through both reads and the write between them, so the
        // empty log at the end speaks for all three steps.
        DataFileLog log;
        const auto read = GlobalDataFile::readAtStart (dataFile);
        EXPECT_TRUE (read.isEquivalentTo (most));
        {
            auto manager = std::make_unique<QVJuce_UniversalPatchManager> (host.state, loadPresetDirectoryList (read),
                                                                           getDefaultPresetDirectories(), dataFile,
                                                                           getMetadataLibraryFile(), read);
            EXPECT_EQ (manager->getDirectoryList().size(), mostListedFolders);
            ASSERT_TRUE (GlobalDataFile::write (GlobalDataFile::userSettingsOf (read),
                                                manager->createBrowserStateForSaving(), dataFile));
        }

        // Compared with the tree first built, not with the first reading, so a loss in either
        // round would show.
        EXPECT_TRUE (GlobalDataFile::readAtStart (dataFile).isEquivalentTo (most));
        EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        EXPECT_FALSE (dataFile.getSiblingFile ("data.tavrin.bad").exists());
    }
}

// Past what a data file keeps, what an instance would write back and could not read again is left
// out where the file is read, and the log says so; the rest is used, and what the instance writes
// at its end reads back whole at the next start. So does a file of four megabytes of a setting,
// which an instance used to write back past the cap and the next start set aside.
TEST_F (GlobalData, WhatADataFileHoldsPastItsBoundsIsLeftOutWhenReadAndTheRestLasts)
{
    const auto longest = DataFileTexts::longestPathBytes;
    // These return handles into the tree they are given, so the same helpers serve to change a
    // file before it is saved and to look at it after it is read.
    const auto settingsOf = [] (const juce::ValueTree& props) { return props.getChildWithName ("user"); };
    const auto slotsOf = [] (const juce::ValueTree& props)
    { return props.getChildWithName ("UPB_Props").getChildWithName ("ProgChangeSlots"); };
    const auto foldersOf = [] (const juce::ValueTree& props)
    { return props.getChildWithName ("UPB_Props").getChildWithName ("GlobalDirectoryList"); };

    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> change; // of the most a file keeps
        std::function<bool (const juce::ValueTree&)> isLeftOut;
    };
    // Every case breaks exactly one bound, since the log is expected to report one thing left out.
    // The property "later" is tiny but comes on top of a full set of others, so it is the number
    // that is too high, not the size. For the folder, the check wants an empty file at index 5, so
    // the folders behind it must not move up into its place.
    const Case cases[] = {
        {"a slot's file one byte longer than a path",
         [&] (juce::ValueTree& p)
         { slotsOf (p).getChild (7).setProperty ("path", pathOfBytes (TextShape::escaped, longest + 1), nullptr); },
         [&] (const juce::ValueTree& p) { return !slotsOf (p).getChild (7).hasProperty ("path"); }},
        {"a setting one byte longer",
         [&] (juce::ValueTree& p)
         { settingsOf (p).setProperty ("width", textOfBytes (TextShape::nonAscii, longest + 1), nullptr); },
         [&] (const juce::ValueTree& p) { return !settingsOf (p).hasProperty ("width"); }},
        {"a setting beyond the others kept",
         [&] (juce::ValueTree& p) { settingsOf (p).setProperty ("later", 1, nullptr); },
         [&] (const juce::ValueTree& p) { return !settingsOf (p).hasProperty ("later"); }},
        {"a slot of a name of its own",
         [&] (juce::ValueTree& p)
         {
             auto slots = slotsOf (p);
             // The odd slot takes the place of the fourth instead of being added at the end, so
             // the total stays 128 and only its name is out of bounds. After reading, a Slot4 has
             // to stand at this index again.
             slots.removeChild (3, nullptr);
             slots.addChild (juce::ValueTree ("Four").setProperty ("assigned_patch", "Lead", nullptr), 3, nullptr);
         },
         [&] (const juce::ValueTree& p) { return slotsOf (p).getChild (3).hasType ("Slot4"); }},
        {"a folder one byte longer than a path",
         [&] (juce::ValueTree& p)
         { foldersOf (p).setProperty ("Dir5", pathOfBytes (TextShape::asciiWords, longest + 1), nullptr); },
         [] (const juce::ValueTree& p) { return loadPresetDirectoryList (p)[5] == juce::File(); }},
        {"four megabytes of a setting",
         [&] (juce::ValueTree& p)
         {
             // Leaves the settings as the only tree. The 2,000 bytes kept free below hold the
             // names and default settings, so the file stays within the cap and is read rather
             // than refused, while the one text is far past the longest kept.
             p.removeAllChildren (nullptr);
             p.appendChild (GlobalDataFile::createDefaultSettings().setProperty (
                                "notes",
                                textOfBytes (TextShape::asciiWords, static_cast<int> (largestDataFileBytes) - 2000),
                                nullptr),
                            nullptr);
         },
         [&] (const juce::ValueTree& p) { return !settingsOf (p).hasProperty ("notes"); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starting from a file filled to its bounds also shows that the rest is still kept when
        // one thing is too much.
        auto file = mostADataFileKeeps (TextShape::asciiWords);
        c.change (file);
        ASSERT_TRUE (saveCompressedTree (file, dataFile));
        // Comes after the file is saved and before the processor is made, so it catches what the
        // processor logs from its construction to its end.
        DataFileLog log;
        {
            // A whole processor this time, since both its start and its end matter: it reads the
            // file when made, and the closing brace ends it, which writes the file that is read
            // next.
            auto processor = vorda::test::makeProcessor (48000.0);
            EXPECT_EQ (log.lines.size(), 1);
            // A StringArray gives an empty string for an index it doesn't have, so with no line
            // logged this fails as a check and does not crash.
            EXPECT_TRUE (log.lines[0].contains ("data.tavrin holds more than this version keeps; 1 of its trees, "
                                                "settings and texts was left out."))
                << log.lines[0];
        }

        const auto readBack = GlobalDataFile::readAtStart (dataFile);
        ASSERT_TRUE (readBack.isValid());
        EXPECT_TRUE (c.isLeftOut (readBack));
        EXPECT_FALSE (dataFile.getSiblingFile ("data.tavrin.bad").exists());
        // Still the one line from the first start: neither writing at the processor's end nor
        // reading again added another.
        EXPECT_EQ (log.lines.size(), 1) << "nothing more is left out at the next start";
    }
}
} // namespace
