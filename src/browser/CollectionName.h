// What a collection may be called. Its name is written into every patch file of the collection and
// names its exported file, so it follows the rules of a patch name (not empty, no "/" or "\", no
// control character such as a line break, no leading dot, no longer than a file name may be), holds
// no ".." and is neither of the rows the Collection column keeps for itself ("ALL", "Init"). Any
// thread.
#pragma once

#include <juce_core/juce_core.h>

// Ok, or a message that says what is wrong with the name.
juce::Result checkCollectionName (const juce::String& name);
