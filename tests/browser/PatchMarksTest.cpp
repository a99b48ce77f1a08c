/*
 * Sets a favourite or an alpha rank through PatchMarks and then looks at the places that hold the
 * patch's metadata: the patch file, the library record, the stage tree, the form and the manager's
 * current metadata. A mark starts from a copy of a library row; when the file cannot be marked,
 * the tests expect the library record unchanged too. The fixture selects Choir beforehand, so a
 * mark on Choir concerns the current patch and one on Pad or Brass does not.
 */
#include "browser/PatchMarks.h"

#include "BrowserTestRig.h"
#include "patches/PatchTree.h"

namespace
{
using vorda::test::writeTextFile;

class PatchMarksTest : public ::testing::Test
{
protected:
    PatchMarksTest()
    {
        rig.manager->selectPatchByName ("Choir");
        // Counted after Choir is selected, so that the load made by the fixture itself is not
        // taken for one made by a mark.
        loadsBefore = rig.loads.loads;
        stage.appendChild (juce::ValueTree ("Patch").setProperty (PatchIds::name, "Choir", nullptr), nullptr);
        // Copies of a juce::ValueTree share one node, so a mark written to the tree held here can
        // be read back through stage.
        copies.filterStageTrees.add (stage);
        copies.formTree = juce::ValueTree ("IVT").setProperty (PatchIds::name, "Choir", nullptr);
    }

    // A detached copy: a mark written to the row alone would not show in the library record that
    // the tests look up afterwards.
    juce::ValueTree rowOf (const juce::String& name) { return rig.library().findRecord (name).createCopy(); }
    // Reads the file anew at each call, so the checks see what reached the disk and not a tree in
    // memory.
    juce::ValueTree metadataInFile (const juce::String& name)
    {
        return readPatchFile (rig.factory.getChildFile (name + ".xml")).getChildWithName (PatchIds::metadata);
    }

    vorda::test::BrowserTestRig rig{{{"Brass"}, {"Choir", 0, 3}, {"Pad"}}};
    juce::ValueTree stage{"Col_FVT"};
    PatchMarkCopies copies;
    int loadsBefore = 0;
};

TEST_F (PatchMarksTest, AFavouriteReachesTheFileAndEveryCopy)
{
    ASSERT_TRUE (PatchMarks::updateFavourite (true, rowOf ("Choir"), *rig.manager, copies).wasOk());

    EXPECT_EQ (metadataInFile ("Choir")[PatchIds::favourite].toString(), "1");
    EXPECT_EQ (static_cast<int> (rig.library().findRecord ("Choir")[PatchIds::favourite]), 1);
    EXPECT_EQ (static_cast<int> (stage.getChild (0)[PatchIds::favourite]), 1);
    EXPECT_TRUE (static_cast<bool> (copies.formTree[PatchIds::favourite]));
    EXPECT_TRUE (static_cast<bool> (rig.manager->getCurrentMetadata()[PatchIds::favourite]));
    EXPECT_TRUE (static_cast<bool> (rig.library().getSelectedRecord()[PatchIds::favourite]));

    // It survives a restart of the library and a rescan.
    ASSERT_TRUE (rig.library().loadLibrary());
    EXPECT_EQ (static_cast<int> (rig.library().findRecord ("Choir")[PatchIds::favourite]), 1);
    rig.manager->rescanDirectories (nullptr);
    EXPECT_EQ (static_cast<int> (rig.library().findRecord ("Choir")[PatchIds::favourite]), 1);
}

TEST_F (PatchMarksTest, AnAlphaRankNeitherSelectsNorLoadsAndRemovingItClearsEveryCopy)
{
    ASSERT_TRUE (PatchMarks::updateAlpha (2, rowOf ("Pad"), *rig.manager, copies).wasOk());
    EXPECT_EQ (metadataInFile ("Pad")[BrowserIds::alpha].toString(), "2");
    EXPECT_EQ (static_cast<int> (rig.library().findRecord ("Pad")[BrowserIds::alpha]), 2);
    // Pad is not the current patch, so marking it may neither load it nor move the selection away
    // from Choir.
    EXPECT_EQ (rig.loads.loads, loadsBefore);
    EXPECT_EQ (rig.library().getSelectedRecord()[PatchIds::name].toString(), "Choir");

    // A rank of -1 takes the property away altogether. The checks therefore ask hasProperty, which
    // a stored 0 or -1 would not satisfy.
    ASSERT_TRUE (PatchMarks::updateAlpha (-1, rowOf ("Choir"), *rig.manager, copies).wasOk());
    EXPECT_FALSE (metadataInFile ("Choir").hasProperty (BrowserIds::alpha));
    EXPECT_FALSE (rig.library().findRecord ("Choir").hasProperty (BrowserIds::alpha));
    EXPECT_FALSE (copies.formTree.hasProperty (BrowserIds::alpha));
    EXPECT_FALSE (rig.manager->getCurrentMetadata().hasProperty (BrowserIds::alpha));
    EXPECT_EQ (rig.loads.loads, loadsBefore);
}

TEST_F (PatchMarksTest, AMissingOrForeignFileIsLeftAloneAndNothingElseChanges)
{
    // Taken before the file is deleted, so the row still names a path where nothing exists any
    // more.
    const auto row = rowOf ("Brass");
    rig.factory.getChildFile ("Brass.xml").deleteFile();
    EXPECT_TRUE (PatchMarks::updateFavourite (true, row, *rig.manager, copies).failed());
    EXPECT_FALSE (rig.factory.getChildFile ("Brass.xml").exists());
    EXPECT_EQ (static_cast<int> (rig.library().findRecord ("Brass")[PatchIds::favourite]), 0);

    // A file that no longer reads as a patch is never rewritten.
    const auto foreign = writeTextFile (rig.factory.getChildFile ("Pad.xml"), "<notes>mine</notes>");
    EXPECT_TRUE (PatchMarks::updateAlpha (5, rowOf ("Pad"), *rig.manager, copies).failed());
    EXPECT_EQ (foreign.loadFileAsString(), "<notes>mine</notes>");
    EXPECT_FALSE (rig.library().findRecord ("Pad").hasProperty (BrowserIds::alpha));
}

// As a deletion would refuse it, a mark leaves alone a file outside the listed patch folders that
// a record points to, and changes no copy either.
TEST_F (PatchMarksTest, AFileOutsideTheListedFoldersIsNeitherMarkedNorChanged)
{
    const auto outside = writeTextFile (rig.folders.root.getChildFile ("Elsewhere/Brass.xml"),
                                        vorda::test::patchText (vorda::test::standardMetadata ("Brass")));
    const auto before = outside.loadFileAsString();
    // Only this copy is pointed outside. The library's own record of Brass keeps its path, so it
    // can still be checked for a mark that got through.
    auto row = rowOf ("Brass");
    row.setProperty (PatchIds::path, outside.getFullPathName(), nullptr);

    EXPECT_TRUE (PatchMarks::updateFavourite (true, row, *rig.manager, copies).failed());
    EXPECT_TRUE (PatchMarks::updateAlpha (4, row, *rig.manager, copies).failed());
    EXPECT_EQ (outside.loadFileAsString(), before);
    EXPECT_EQ (static_cast<int> (rig.library().findRecord ("Brass")[PatchIds::favourite]), 0);
    EXPECT_FALSE (rig.library().findRecord ("Brass").hasProperty (BrowserIds::alpha));
}
} // namespace
