#include "browser/CollectionName.h"

#include "browser/BrowserIds.h"
#include "patches/PatchFileName.h"

juce::Result checkCollectionName (const juce::String& name)
{
    if (name.trim().isEmpty())
        return juce::Result::fail ("A collection needs a name.");

    if (name == BrowserIds::allRow || name == BrowserIds::initRow)
        return juce::Result::fail ("\"" + name +
                                   "\" is kept for the Collection column's own row: please choose "
                                   "another collection name.");

    if (name.contains (".."))
        return juce::Result::fail ("A collection name cannot contain \"..\".");

    // The patch name's own rules, said of a collection.
    if (const auto asPatchName = checkPatchName (name); asPatchName.failed())
        return juce::Result::fail (asPatchName.getErrorMessage().replace ("patch name", "collection name"));

    return juce::Result::ok();
}
