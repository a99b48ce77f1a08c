// Keeps a deep copy of a value tree that other threads may read while the tree's own thread edits
// the original. The global data file is written from a host's state thread and from the thread
// that destroys the processor, while the editor changes the settings and browser trees on the
// message thread: the writer reads only these copies. The copy is renewed synchronously, on the
// thread that changed the original, so it never lags behind a finished change; readers take the
// latest copy with one atomic load.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class PublishedTreeCopy : private juce::ValueTree::Listener
{
public:
    // Follows `tree` (the handle itself, so a reassignment of it is followed too) until destroyed.
    explicit PublishedTreeCopy (juce::ValueTree& tree);
    ~PublishedTreeCopy() override;

    // Any thread: the copy as of the latest finished change. Never modify it.
    std::shared_ptr<const juce::ValueTree> get() const;

    // The thread that edits the tree: renews the copy (changes made through listeners-excluded
    // writes are not heard and need this).
    void republish();

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { republish(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { republish(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { republish(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { republish(); }
    void valueTreeRedirected (juce::ValueTree&) override { republish(); }

    juce::ValueTree& followed;
    std::shared_ptr<const juce::ValueTree> latest;

    JUCE_DECLARE_NON_COPYABLE (PublishedTreeCopy)
};
