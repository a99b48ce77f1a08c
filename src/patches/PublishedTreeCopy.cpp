/*
 * Each heard change swaps in a new deep copy; a reader still holding the previous one keeps it
 * alive and unchanged.
 */
#include "patches/PublishedTreeCopy.h"

#include <atomic>

PublishedTreeCopy::PublishedTreeCopy (juce::ValueTree& tree) : followed (tree)
{
    // Fills latest at once, so get() has a copy before any change.
    republish();
    followed.addListener (this);
}

PublishedTreeCopy::~PublishedTreeCopy()
{
    followed.removeListener (this);
}

std::shared_ptr<const juce::ValueTree> PublishedTreeCopy::get() const
{
    return std::atomic_load (&latest);
}

void PublishedTreeCopy::republish()
{
    std::atomic_store (&latest, std::shared_ptr<const juce::ValueTree> (
                                    std::make_shared<const juce::ValueTree> (followed.createCopy())));
}
