/*
 * Passes tree events and timer ticks on to function objects, where an empty tree callback means
 * the event is ignored. A replay sends the current properties through the same callbacks as real
 * changes, parents before their children.
 */
#include "widgets/TavrinAdapters.h"

namespace tavrin
{
ValueTreeListener::~ValueTreeListener()
{
    // The pointer is used here, so the tree object must outlive this listener unless tree is set
    // back to null.
    if (tree != nullptr)
        tree->removeListener (this);
}

void ValueTreeListener::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    if (onPropertyChanged)
        onPropertyChanged (changedTree, property);
}

void ValueTreeListener::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (onChildAdded)
        onChildAdded (parent, child);
}

void ValueTreeListener::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex)
{
    if (onChildRemoved)
        onChildRemoved (parent, child, formerIndex);
}

void ValueTreeListener::notifyAllProperties()
{
    if (tree == nullptr)
        return;

    for (int i = 0; i < tree->getNumProperties(); ++i)
        valueTreePropertyChanged (*tree, tree->getPropertyName (i));

    announceDescendants (*tree);
}

void ValueTreeListener::announceDescendants (juce::ValueTree& parent)
{
    for (auto child : parent)
    {
        for (int i = 0; i < child.getNumProperties(); ++i)
            child.sendPropertyChangeMessage (child.getPropertyName (i));

        announceDescendants (child);
    }
}

Timer::~Timer()
{
    // Stops the ticks while callback still exists, since members go before the base class.
    stopTimer();
}

void Timer::timerCallback()
{
    // An empty callback is tested first, as calling it would throw.
    if (!callback || callback())
        stopTimer();
}
} // namespace tavrin
