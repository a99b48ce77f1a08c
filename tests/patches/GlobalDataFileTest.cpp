#include "patches/GlobalDataFile.h"

#include "patches/FolderScheme.h"
#include "patches/PatchTestHost.h"
#include "patches/QVJuce_UniversalPatchManager.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

namespace
{
class GlobalData : public ::testing::Test
{
protected:
    std::unique_ptr<QVJuce_UniversalPatchManager> makeManager (juce::Array<juce::File> folderList)
    {
        return std::make_unique<QVJuce_UniversalPatchManager> (host.state, folderList, getDefaultPresetDirectories(),
                                                               dataFile, getMetadataLibraryFile());
    }

    static juce::ValueTree settings()
    {
        juce::ValueTree user ("user");
        user.setProperty ("width", 900, nullptr);
        user.setProperty ("isBrowserVisible", true, nullptr);
        return user;
    }

    vorda::test::PatchTestHost host;
    vorda::test::TemporaryXdgFolders folders;
    const juce::File dataFile{getGlobalDataFile()};
};

TEST_F (GlobalData, ASlotTheSortStateAndThreeFoldersComeBack)
{
    const juce::Array<juce::File> threeFolders{folders.root.getChildFile ("a"), folders.root.getChildFile ("b"),
                                               folders.root.getChildFile ("c")};
    {
        auto manager = makeManager (getDefaultPresetDirectories());
        manager->setDirectoryList (threeFolders);
        manager->getProgramChangeSlots().getChild (4).setProperty ("assigned_patch", "Bass", nullptr);
        manager->getPatchSortState().setProperty ("id", 2, nullptr);
        manager->getAndOrStates().setProperty ("typeAndFilterState", "and", nullptr);
        ASSERT_TRUE (GlobalDataFile::write (settings(), manager->createBrowserStateForSaving(), dataFile));
    }

    EXPECT_EQ (loadPresetDirectoryList(), threeFolders);
    const auto directories =
        GlobalDataFile::findBrowserStateChild (GlobalDataFile::read (dataFile), "GlobalDirectoryList");
    EXPECT_EQ (directories.getNumProperties(), 3);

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
        manager->getPatchSortState().setProperty ("id", 1, nullptr);
        ASSERT_TRUE (GlobalDataFile::write (settings(), manager->createBrowserStateForSaving(), dataFile));
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (dataFile.loadFileAsData (bytes));
    ASSERT_TRUE (dataFile.replaceWithData (bytes.getData(), bytes.getSize() - 8));

    EXPECT_FALSE (GlobalDataFile::readUserSettings (dataFile).isValid());
    auto manager = makeManager ({});
    EXPECT_EQ (static_cast<int> (manager->getPatchSortState()["id"]), 4);
    EXPECT_EQ (manager->getProgramChangeSlots().getNumChildren(), 128);
}

TEST_F (GlobalData, ASavingThreadSeesTheLatestFinishedChange)
{
    auto manager = makeManager ({});
    manager->getQuickSaveConfirmationState().setProperty ("state", false, nullptr);
    manager->getProgramChangeSlots().getChild (0).setProperty ("assigned_patch", "Lead", nullptr);

    const auto saved = manager->createBrowserStateForSaving();
    EXPECT_TRUE (saved.isEquivalentTo (manager->createBrowserStateTree()));
}

} // namespace
