#include "browser/VORDA_PatchBrowser.h"

#include "BrowserTestRig.h"
#include "patches/PatchTree.h"

namespace
{
using vorda::test::runMessageLoop;

class PatchBrowserTest : public ::testing::Test
{
protected:
    PatchBrowserTest() { rig.manager->getPatchSortState().setProperty ("id", 1, nullptr); }

    std::unique_ptr<VORDA_PatchBrowser> open()
    {
        auto browser = std::make_unique<VORDA_PatchBrowser> (*rig.manager, std::make_unique<VORDA_UPB_StyleSheet>());
        rig.owner.addAndMakeVisible (*browser);
        browser->setBounds (0, 0, 1200, 800);
        browser->setVisible (true);
        runMessageLoop();
        return browser;
    }

    static juce::StringArray rowsOf (QVJuce_UniversalPatchBrowser& browser)
    {
        juce::StringArray names;
        for (const auto& row : browser.patchList.getRowTree())
            names.add (row.getType().toString());
        return names;
    }

    vorda::test::BrowserTestRig rig{{{"Pad"}, {"Brass"}, {"Choir"}}};
};

TEST_F (PatchBrowserTest, ThePatchColumnListsTheLibraryAndShowsTheCurrentPatchWithoutLoadingIt)
{
    ASSERT_TRUE (rig.manager->selectPatchByName ("Choir"));
    const int loads = rig.loads.loads;

    auto browser = open();
    EXPECT_EQ (rowsOf (*browser), juce::StringArray ({"Brass", "Choir", "Pad"})) << "in the stored sort order";
    EXPECT_EQ (browser->patchList.getSelectedRow(), 1);
    EXPECT_EQ (rig.loads.loads, loads);

    // The bar's Next goes through the list.
    browser->nextButton.onClick();
    EXPECT_EQ (rig.manager->getCurrentPatchName(), "Pad");
}

TEST_F (PatchBrowserTest, TheColumnFollowsTheLibrary)
{
    auto browser = open();
    const auto file =
        vorda::test::writePatch (rig.user, "Drone.xml", "Drone"); // a patch saved while the browser is open
    ASSERT_EQ (rig.library().addPatchFiles ({file}), 1);
    runMessageLoop();
    EXPECT_EQ (rowsOf (*browser), juce::StringArray ({"Brass", "Choir", "Drone", "Pad"}));

    ASSERT_TRUE (rig.library().deletePatch ("Brass").wasOk());
    runMessageLoop();
    EXPECT_EQ (rowsOf (*browser), juce::StringArray ({"Choir", "Drone", "Pad"}));
}

TEST_F (PatchBrowserTest, TheProgramChangeColumnIsKeptForTheNextEditorAndCanBeOffered)
{
    {
        auto browser = open();
        EXPECT_FALSE (browser->programChangeList.isVisible());
        browser->programChangeButton.triggerClick();
        runMessageLoop();
        EXPECT_TRUE (browser->isProgramChangeColumnShown());
        EXPECT_TRUE (browser->programChangeList.isVisible());
        EXPECT_TRUE (browser->patchList.programChangeMode);
        EXPECT_EQ (browser->patchList.getNumSelectedRows(), 0) << "no row looks chosen while rows are marked";
    }

    auto reopened = open();
    EXPECT_TRUE (reopened->isProgramChangeColumnShown()) << "the view state lives in the patch manager";
    EXPECT_TRUE (reopened->patchList.programChangeMode);

    // A build whose host never passes program changes on does not offer the column.
    reopened->setProgramChangeAvailable (false);
    EXPECT_FALSE (reopened->programChangeButton.isVisible());
    EXPECT_FALSE (reopened->programChangeList.isVisible());
    EXPECT_FALSE (reopened->patchList.programChangeMode);
}
} // namespace
