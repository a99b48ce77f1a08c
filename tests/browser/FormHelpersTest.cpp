/*
 * Exercises three small interface helpers: the outline of a triangle button, the ticking of a menu
 * item by its id, and the request sent for a folder chooser. The triangle and menu tests set a
 * public field, call the helper and inspect the resulting path or menu. The chooser test passes in
 * its own factory, which records the request and later lets the test play the dialogue's closing.
 */
#include "browser/FolderChooser.h"
#include "browser/QVJuce_UPB_PopupMenu.h"
#include "browser/TriangleButton.h"

#include <gtest/gtest.h>

namespace
{
class FormHelpersTest : public ::testing::Test
{
protected:
    // Built afresh for each test before its body runs, so JUCE's message manager exists for as
    // long as the components in that body.
    juce::ScopedJuceInitialiser_GUI framework;
};

TEST_F (FormHelpersTest, TheTrianglePointsUpOrDownInItsBox)
{
    TriangleButton arrow;
    EXPECT_EQ (arrow.getName(), "Triangle");
    const auto up = arrow.updateShape();
    EXPECT_EQ (up.getBounds(), juce::Rectangle<float> (10.0f, 25.0f, 45.0f, 20.0f));
    EXPECT_TRUE (up.contains (32.5f, 43.0f)) << "wide at the bottom";
    // Both directions share the same bounds, so points inside the box tell them apart: this upper
    // left corner lies outside now and inside once pointsDown is set.
    EXPECT_FALSE (up.contains (14.0f, 26.5f));

    arrow.pointsDown = true;
    const auto down = arrow.updateShape();
    EXPECT_EQ (down.getBounds(), juce::Rectangle<float> (10.0f, 25.0f, 45.0f, 20.0f));
    EXPECT_TRUE (down.contains (14.0f, 26.5f)) << "wide at the top";
    EXPECT_FALSE (down.contains (12.0f, 43.0f));
}

TEST_F (FormHelpersTest, TheTickedItemIsTheOnlyTickedOneAlsoInSubMenus)
{
    QVJuce_UPB_PopupMenu sort;
    juce::PopupMenu more;
    more.addItem (3, "Favourites", true, false);
    more.addItem (4, "Alpha Patches", true, true);
    sort.menu.addItem (1, "A - Z", true, true);
    sort.menu.addItem (2, "Z - A");
    sort.menu.addSubMenu ("More", more);

    const auto ticked = [&sort]
    {
        juce::Array<int> ids;
        // The true makes the iterator enter sub-menus; without it item 4 would be missed.
        for (juce::PopupMenu::MenuItemIterator items (sort.menu, true); items.next();)
            if (items.getItem().isTicked)
                ids.add (items.getItem().itemID);
        return ids;
    };

    sort.applyTick();
    EXPECT_EQ (ticked(), juce::Array<int> ({1, 4})) << "with no ticked id the ticks stay as they are";

    // Id 3 sits in the sub-menu, so its tick must be set there while 1 at the top level and 4
    // beside it are cleared.
    sort.tickedItemId = 3;
    sort.applyTick();
    EXPECT_EQ (ticked(), juce::Array<int> ({3}));
}

TEST_F (FormHelpersTest, TheFolderChooserAsksForAFolderThroughTheFactory)
{
    struct RecordingFactory : PresetChooserFactory
    {
        std::unique_ptr<PresetChooser> launch (const PresetChooserRequest& request,
                                               std::function<void (const juce::File&)> onClosed) override
        {
            requests.push_back (request);
            // Kept so that the test can report a choice itself, with no user involved.
            closed = std::move (onClosed);
            return std::make_unique<PresetChooser>();
        }
        std::vector<PresetChooserRequest> requests;
        std::function<void (const juce::File&)> closed;
    } factory;

    juce::File chosen;
    juce::Component owner;
    const auto start = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    auto dialogue = createFolderChooser (factory, owner, "Choose a folder", start,
                                         [&chosen] (const juce::File& file) { chosen = file; });
    ASSERT_NE (dialogue, nullptr);
    ASSERT_EQ (factory.requests.size(), 1u);
    EXPECT_EQ (factory.requests[0].title, "Choose a folder");
    EXPECT_EQ (factory.requests[0].owner, &owner);
    EXPECT_EQ (factory.requests[0].startFolder, start);
    EXPECT_TRUE (factory.requests[0].patterns.isEmpty());
    // The flags are a bit mask, so each is tested alone and others may be set too.
    EXPECT_NE (factory.requests[0].flags & juce::FileBrowserComponent::canSelectDirectories, 0);
    EXPECT_NE (factory.requests[0].flags & juce::FileBrowserComponent::openMode, 0);

    factory.closed (start);
    EXPECT_EQ (chosen, start);
}
} // namespace
