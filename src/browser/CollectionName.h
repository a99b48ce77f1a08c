// What a collection the user names may be called: a collection typed into the save form, the new
// name of a rename, and the base name an export's file is written under (which becomes the imported
// collection file's name). The export proposes such a name as its file's, so it follows the rules
// of a patch name (not empty, no "/" or "\", no control character such as a line break, no leading
// dot, no longer than a file name may be), holds no ".." and is neither of the rows the Collection
// column keeps for itself ("ALL", "Init"), in any case and with any spaces around it. The collection
// a patch already carries is metadata and is held to checkPatchCollection alone, at every entry: a
// scan, a load, a save, a restore, an export and an import. Any thread.
#pragma once

#include <juce_core/juce_core.h>

// A collection name as it is kept: without the spaces around it. Every name taken from the user or
// (the save form, a rename) goes through it before it is checked.
juce::String tidyCollectionName (const juce::String& typed);

// Ok, or a message that says what is wrong with the name, in the user's words. A name it takes also
// passes checkPatchCollection.
juce::Result checkCollectionName (const juce::String& name);
