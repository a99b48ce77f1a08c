// Two small adapters that let views react to value trees and timers through function objects instead
// of deriving from the framework's listener and timer classes. Message thread only.
#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace tavrin
{
// Forwards a tree's events to callbacks, and can replay the tree's current state. The owner sets
// `tree`, adds the listener to that tree and assigns the callbacks it needs.
class ValueTreeListener : public juce::ValueTree::Listener
{
public:
    ValueTreeListener() = default;
    // Leaves the watched tree before the callbacks go.
    ~ValueTreeListener() override;

    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

    // The tree's own properties reach this listener only; then every property of every descendant,
    // depth first, is announced on its tree, so every listener of the descendant or of an ancestor
    // hears it.
    void notifyAllProperties();

    std::function<void (juce::ValueTree&, const juce::Identifier&)> onPropertyChanged;
    std::function<void (juce::ValueTree&, juce::ValueTree&)> onChildAdded;
    std::function<void (juce::ValueTree&, juce::ValueTree&, int)> onChildRemoved;
    juce::ValueTree* tree = nullptr;

private:
    static void announceDescendants (juce::ValueTree& parent);

    JUCE_DECLARE_NON_COPYABLE (ValueTreeListener)
};

// Runs `callback` on every tick until it returns true (or is empty), then stops itself.
class Timer : public juce::Timer
{
public:
    Timer() = default;
    ~Timer() override;

    void timerCallback() override;

    std::function<bool()> callback;

private:
    JUCE_DECLARE_NON_COPYABLE (Timer)
};
} // namespace tavrin
