/*
 * Checks that a list of rows is enough to set up a view's controls: their parents, parameter IDs,
 * widget numbers, listing by binding and bounds. SmallView describes its controls in rows, and the
 * test hands those rows to one ControlRows function after another. The frames get their bounds
 * before placing, because positions are fractions of a frame's size.
 */
#include "widgets/ControlRows.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using ControlRows::Binding;
using ControlRows::Row;

// A view of global controls as the performance views declare theirs: whole IDs, numbers from 0.
struct SmallView : juce::Component
{
    // These values index the sizes array given to placeControls: 0 is 40 by 40, 1 is 11 by 11.
    enum Size
    {
        knobSize,
        keySize
    };

    SmallView()
    {
        addAndMakeVisible (left);
        addAndMakeVisible (right);
        rows.emplace_back (tune).in (left).bound (Binding::single, "GlobalTune").numbered (7).at (0.5, 0.25, knobSize);
        // Sits in right but is measured by left: 0.5 of left's 200 puts its centre at x 100, where
        // right's own width of 100 would give 50.
        rows.emplace_back (glide)
            .in (right)
            .bound (Binding::single, "GlobalPortamento")
            .at (0.5, 0.5, knobSize)
            .measuredBy (left);
        rows.emplace_back (key).bound (Binding::none, "DrumMode").numbered (9).at (0.25, 0.9, keySize);
        rows.emplace_back (lamp);
    }

    juce::Component left, right;
    QVJuce_View tune, glide, key, lamp;
    ControlRows::Rows rows;
};

TEST (ControlRows, AViewAddsNamesNumbersListsAndPlacesItsControlsFromItsRows)
{
    // Declared before the view so that it is destroyed after it; components need the framework
    // running.
    juce::ScopedJuceInitialiser_GUI framework;
    SmallView view;
    ControlRows::addControls (view.rows, view);
    // The rows already hold whole IDs, so the mapping returns them unchanged.
    ControlRows::assignParameterIds (view.rows, [] (const juce::String& id) { return id; });
    ControlRows::numberWidgets (view.rows, 100);

    EXPECT_EQ (view.tune.getParentComponent(), &view.left);
    EXPECT_EQ (view.glide.getParentComponent(), &view.right);
    EXPECT_EQ (view.key.getParentComponent(), &view);
    EXPECT_TRUE (view.lamp.isVisible());
    EXPECT_EQ (view.key.getParameterID(), "DrumMode");
    EXPECT_TRUE (view.lamp.getParameterID().isEmpty());
    // The base of 100 plus the row's 7.
    EXPECT_EQ (view.tune.getWidgetNumber(), 107);
    EXPECT_EQ (view.glide.getWidgetNumber(), -1) << "unnumbered rows keep no number";
    // The key has a parameter ID but is bound as none, so it is not listed.
    EXPECT_EQ (ControlRows::controlsBound (view.rows, {Binding::single}),
               (std::vector<QVJuce_View*>{&view.tune, &view.glide}));
    EXPECT_EQ (ControlRows::findRow (view.rows, view.key)->parameter, "DrumMode");

    view.setBounds (0, 0, 400, 200);
    view.left.setBounds (0, 0, 200, 100);
    view.right.setBounds (200, 0, 100, 50);
    const std::array<juce::Point<int>, 2> sizes{{{40, 40}, {11, 11}}};
    ControlRows::placeControls (view.rows, sizes);

    // Centre at 0.5 of 200 and 0.25 of 100, which is (100, 25); less half of 40 gives (80, 5).
    EXPECT_EQ (view.tune.getBounds(), juce::Rectangle<int> (80, 5, 40, 40));
    // Fractions of the left frame's size, inside the right frame.
    EXPECT_EQ (view.glide.getBounds(), juce::Rectangle<int> (80, 30, 40, 40));
    // With no frame named, the view itself is the measure: the centre is (100, 180), and half of
    // 11 counts as 5.
    EXPECT_EQ (view.key.getBounds(), juce::Rectangle<int> (95, 175, 11, 11));
    EXPECT_TRUE (view.lamp.getBounds().isEmpty()) << "a row without a place is the view's to lay out";
}
} // namespace
