// What a collection may be called. Its name is written into every patch file of the collection and
// names its exported file, so it follows the rules of a patch name (not empty, no "/" or "\", no
// control character such as a line break, no leading dot, no longer than a file name may be), holds
// no ".." and is neither of the rows the Collection column keeps for itself ("ALL", "Init"), in any
// case and with any spaces around it. Any thread.
#pragma once

#include <juce_core/juce_core.h>

// A collection name as it is kept: without the spaces around it. Every name taken from the user or
// from a file (the save form, a rename, an import) goes through it before it is checked.
juce::String tidyCollectionName (const juce::String& typed);

// Ok, or a message that says what is wrong with the name, in the user's words.
juce::Result checkCollectionName (const juce::String& name);
