// The standalone program's settings file ("Vorda.settings") is read by the framework's properties
// file, which opens whatever has the name and waits on it (a pipe never answers), reads it whole
// however large, and parses it and the XML kept in its values without a depth limit. So the
// program looks at the file first and sets one it cannot use aside as "Vorda.settings.bad": the
// user's sound and device setup stay on disk, and the program starts with its defaults. Message
// thread, before the settings are first read.
#pragma once

#include <juce_core/juce_core.h>

namespace tavrin
{
enum class SettingsFileVerdict
{
    missing, // nothing there (or a folder): the defaults stand
    usable,
    unusable // a pipe, a device, too large, unreadable, not a settings document, or nested too deep
};

// A regular file of at most the data files' size holding a "PROPERTIES" document, itself and each
// value that holds XML text within the XML depth check.
SettingsFileVerdict checkSettingsFile (const juce::File& settingsFile);

// Moves an unusable settings file aside (to its name + ".bad", numbered when that is taken); returns
// where it went, or an empty File when the file was usable, missing or could not be moved.
juce::File setAsideUnusableSettingsFile (const juce::File& settingsFile);
} // namespace tavrin
