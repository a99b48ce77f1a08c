/*
 * Exercises a value-tree listener and a timer that hand their events to assignable callbacks. The
 * listener gets a pointer to its tree and is also registered with that tree by the caller; the
 * tests do both before they expect events. The timer's tick is called by hand, so no test waits
 * for real time.
 */
#include "widgets/TavrinAdapters.h"

#include <gtest/gtest.h>

namespace
{
struct Heard
{
    juce::String tree;
    juce::String property;
};

TEST (TavrinValueTreeListener, ReplaysTheTreesOwnPropertiesThenEachDescendantsInOrder)
{
    juce::ValueTree root ("perInstanceState");
    root.setProperty ("a", 1, nullptr);
    root.setProperty ("b", 2, nullptr);
    juce::ValueTree child ("voice");
    child.setProperty ("lock", true, nullptr);
    juce::ValueTree grandchild ("detail");
    grandchild.setProperty ("x", 0, nullptr);
    child.appendChild (grandchild, nullptr);
    root.appendChild (child, nullptr);

    std::vector<Heard> heard;
    tavrin::ValueTreeListener listener;
    listener.tree = &root;
    // The properties were set before this registration, so all that is heard later comes from
    // notifyAllProperties.
    root.addListener (&listener);
    listener.onPropertyChanged = [&heard] (juce::ValueTree& tree, const juce::Identifier& property) {
        heard.push_back ({tree.getType().toString(), property.toString()});
    };

    listener.notifyAllProperties();

    // Stops the test here if fewer calls came, since the lines below index the vector. The four
    // are a and b of the root, then lock, then x one level deeper.
    ASSERT_EQ (heard.size(), 4u);
    EXPECT_EQ (heard[0].property, "a");
    EXPECT_EQ (heard[1].property, "b");
    EXPECT_EQ (heard[2].tree, "voice");
    EXPECT_EQ (heard[2].property, "lock");
    EXPECT_EQ (heard[3].tree, "detail");
}

TEST (TavrinValueTreeListener, EmptyTreeCallsNothingAndTheListenerLeavesItsTreeWhenDestroyed)
{
    juce::ValueTree tree ("empty");
    // The counter and the tree live outside the inner scope, so both can still be used after the
    // listener is gone.
    int calls = 0;
    {
        tavrin::ValueTreeListener listener;
        listener.tree = &tree;
        tree.addListener (&listener);
        listener.onPropertyChanged = [&calls] (juce::ValueTree&, const juce::Identifier&) { ++calls; };
        listener.notifyAllProperties();
        EXPECT_EQ (calls, 0);

        tree.setProperty ("later", 1, nullptr);
        EXPECT_EQ (calls, 1);
    }
    tree.setProperty ("after", 1, nullptr); // reaches no destroyed listener
    EXPECT_EQ (calls, 1);
}

TEST (TavrinValueTreeListener, ForwardsChildEventsToTheirCallbacks)
{
    juce::ValueTree tree ("parent");
    tavrin::ValueTreeListener listener;
    listener.tree = &tree;
    tree.addListener (&listener);
    // Starting at -1 tells a removal that was never reported from one at index 0; removing "two"
    // must report 1.
    int added = 0, removedIndex = -1;
    listener.onChildAdded = [&added] (juce::ValueTree&, juce::ValueTree&) { ++added; };
    listener.onChildRemoved = [&removedIndex] (juce::ValueTree&, juce::ValueTree&, int index) { removedIndex = index; };

    tree.appendChild (juce::ValueTree ("one"), nullptr);
    tree.appendChild (juce::ValueTree ("two"), nullptr);
    tree.removeChild (1, nullptr);
    EXPECT_EQ (added, 2);
    EXPECT_EQ (removedIndex, 1);
}

TEST (TavrinTimer, StopsWhenTheCallbackSaysItIsDoneAndOtherwiseKeepsTicking)
{
    juce::ScopedJuceInitialiser_GUI framework;

    tavrin::Timer oneShot;
    int shots = 0;
    // Returning true means done. The first call raises shots to 1, which is above 0, so the timer
    // stops after one tick.
    oneShot.callback = [&shots] { return ++shots > 0; };
    // No message loop runs in this test, so the timer cannot fire by itself and the direct calls
    // are the only ticks counted.
    oneShot.startTimer (1000);
    oneShot.timerCallback();
    EXPECT_EQ (shots, 1);
    EXPECT_FALSE (oneShot.isTimerRunning());

    tavrin::Timer repeating;
    int ticks = 0;
    repeating.callback = [&ticks]
    {
        ++ticks;
        return false;
    };
    repeating.startTimer (1000);
    for (int i = 0; i < 3; ++i)
        repeating.timerCallback();
    EXPECT_EQ (ticks, 3);
    EXPECT_TRUE (repeating.isTimerRunning());

    tavrin::Timer empty;
    empty.startTimer (1000);
    // Without a callback there is nothing to ask, and the timer must stop rather than tick on.
    empty.timerCallback();
    EXPECT_FALSE (empty.isTimerRunning());
}
} // namespace
