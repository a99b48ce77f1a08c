/*
 * Judges a collection name by a chain of rules, the reserved rows first and the general collection
 * check last, where the first rule broken supplies the message.
 */
#include "browser/CollectionName.h"

#include "browser/BrowserIds.h"
#include "patches/PatchFileName.h"
#include "patches/PatchTextBounds.h"

juce::String tidyCollectionName (const juce::String& typed)
{
    // Only the ends are trimmed: " My Pads " gives "My Pads".
    return typed.trim();
}

juce::Result checkCollectionName (const juce::String& name)
{
    const auto tidied = tidyCollectionName (name);
    if (tidied.isEmpty())
        return juce::Result::fail ("A collection needs a name.");

    // "all" or " Init " would stand in the lists beside the rows they look like.
    if (tidied.equalsIgnoreCase (BrowserIds::allRow))
        return juce::Result::fail ("A collection cannot be called \"ALL\": that is the Collection column's row that "
                                   "lists every patch. Please choose another name.");
    if (tidied.equalsIgnoreCase (BrowserIds::initRow))
        return juce::Result::fail (
            "A collection cannot be called \"Init\": patches saved with NO TAG as their collection are kept under "
            "that name, and the Collection column never lists it. Please choose another name.");

    // The emptiness and row checks looked at the tidied text; from here on the name is judged as
    // passed in, so a caller that keeps the tidied form has to pass that form.
    if (name.contains (".."))
        return juce::Result::fail ("A collection name cannot contain \"..\".");

    // The patch name's own rules, said of a collection.
    if (const auto asPatchName = checkPatchName (name); asPatchName.failed())
        return juce::Result::fail (asPatchName.getErrorMessage().replace ("patch name", "collection name"));

    return checkPatchCollection (name);
}
