#include "patches/PresetsRootMove.h"

#include "patches/FolderScheme.h"
#include "patches/GlobalDataFile.h"
#include "support/TemporaryXdgFolders.h"

#include <gtest/gtest.h>

namespace
{
// Paths of an old home's presets root, and of this home's, in folders the test makes.
class PresetsRootMoves : public ::testing::Test
{
protected:
    vorda::test::TemporaryXdgFolders folders;
    const juce::String oldRoot =
        folders.root.getChildFile ("old-home/.local/share").getFullPathName() + presetsRootBelowDataHome;
    const juce::String newRoot = getPresetsRootDirectory();
};

// Where a stored path lands: below the recorded root it moves unless only the old place is there;
// without a record (an earlier version's file), or outside the recorded root, it moves by its place
// below a presets root of ours only where the new place is there, and a path still there that a
// record does not cover stays.
TEST_F (PresetsRootMoves, AStoredPathLandsInTheHomeTheProgramRunsIn)
{
    enum Recorded
    {
        oldRootRecorded,
        nothingRecorded,
        thisRootRecorded
    };
    struct Case
    {
        const char* what;
        Recorded recorded;
        bool oldThere, newThere, moves;
    };
    const Case cases[] = {
        {"a recorded root's folder moves, though the old home is still there", oldRootRecorded, true, true, true},
        {"a recorded root's folder moves where nothing is yet", oldRootRecorded, false, false, true},
        {"a recorded root's folder still there and nowhere else stays", oldRootRecorded, true, false, false},
        {"an earlier file's folder gone moves where its place is there", nothingRecorded, false, true, true},
        {"an earlier file's folder moves beside the old home", nothingRecorded, true, true, true},
        {"an earlier file's folder with nowhere to go stays", nothingRecorded, false, false, false},
        {"a folder the record does not cover and still there stays", thisRootRecorded, true, true, false},
        {"a folder the record does not cover and gone moves", thisRootRecorded, false, true, true},
    };

    int number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto place = "/User/Case " + juce::String (++number);
        const juce::File oldFolder (oldRoot + place), newFolder (newRoot + place);
        ASSERT_TRUE (!c.oldThere || oldFolder.createDirectory().wasOk());
        ASSERT_TRUE (!c.newThere || newFolder.createDirectory().wasOk());

        const PresetsRootMove move (c.recorded == oldRootRecorded    ? oldRoot
                                    : c.recorded == thisRootRecorded ? newRoot
                                                                     : juce::String(),
                                    newRoot);
        EXPECT_EQ (move.apply (oldFolder.getFullPathName()), (c.moves ? newFolder : oldFolder).getFullPathName());
    }

    // What names no presets root of ours, or this one, stays as it is.
    const PresetsRootMove move (oldRoot, newRoot);
    for (const juce::String path :
         {juce::String(), juce::String ("User/Bass.xml"), newRoot + "/User/Bass.xml",
          folders.root.getChildFile ("Elsewhere/Bass.xml").getFullPathName(), oldRoot + "Extra/Bass.xml"})
        EXPECT_EQ (move.apply (path), path);
}

// The factory and user rows of a list an old home wrote become this home's, and an extra row that
// lands on a folder listed before it goes; rows the move leaves alone stay, twice listed or not.
TEST_F (PresetsRootMoves, AFolderListBecomesThisHomesWithoutListingAFolderTwice)
{
    const auto elsewhere = folders.root.getChildFile ("Elsewhere");
    const juce::Array<juce::File> stored{juce::File (oldRoot + "/Presets"),
                                         juce::File (oldRoot + "/User"),
                                         juce::File (oldRoot + "/User"),
                                         elsewhere,
                                         elsewhere,
                                         juce::File (oldRoot + "/Mine")};
    const juce::Array<juce::File> moved{juce::File (newRoot + "/Presets"), juce::File (newRoot + "/User"), elsewhere,
                                        elsewhere, juce::File (newRoot + "/Mine")};
    EXPECT_EQ (PresetsRootMove (oldRoot, newRoot).applyToFolders (stored), moved);

    // The same list read from a data file that records the old root.
    juce::ValueTree props ("props"), browser ("UPB_Props"), list ("GlobalDirectoryList");
    for (int row = 0; row < stored.size(); ++row)
        list.setProperty ("Dir" + juce::String (row), stored[row].getFullPathName(), nullptr);
    browser.appendChild (list, nullptr);
    browser.appendChild (
        juce::ValueTree (GlobalDataIds::presetsRoot).setProperty (GlobalDataIds::presetsRootPath, oldRoot, nullptr),
        nullptr);
    props.appendChild (browser, nullptr);
    EXPECT_EQ (loadPresetDirectoryList (props), moved);
}
} // namespace
