// The standalone program's settings file ("Vorda.settings") is read by the framework's properties
// file, which opens whatever has the name and waits on it (a pipe never answers), reads it whole
// however large, and parses it and the XML kept in its values without a depth limit. So the
// program looks at the file first and sets one it cannot use aside as "Vorda.settings.bad": the
// user's sound and device setup stay on disk, and the program starts with its defaults. When it
// cannot be set aside either (a folder the user may not write to), the program never opens it and
// keeps this run's settings in memory only. Message thread, before the settings are first read.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace tavrin
{
enum class SettingsFileVerdict
{
    missing, // nothing there: the defaults stand
    usable,
    unusable // a folder, a pipe, a device, too large, unreadable, not a settings document, or nested too deep
};

// A regular file of at most the data files' size holding a "PROPERTIES" document, itself and each
// value that holds XML text within the XML depth check.
SettingsFileVerdict checkSettingsFile (const juce::File& settingsFile);

// Moves a file aside; returns where it went, or an empty File when it could not be moved.
using MoveFileAside = std::function<juce::File (const juce::File&)>;

// Moves an unusable settings file aside (to its name + ".bad", numbered when that is taken) and
// logs it; returns where it went, or an empty File when the file was usable, missing or could not
// be moved.
juce::File setAsideUnusableSettingsFile (const juce::File& settingsFile);

// The settings of a run whose settings file could neither be used nor set aside: held in memory
// and never written, with the reason the program gives for it.
class RunOnlySettings : public juce::PropertySet
{
public:
    explicit RunOnlySettings (juce::String whyNotKept) : reason (std::move (whyNotKept)) {}

    const juce::String reason;
};

// What the program keeps its settings in: the settings file once it has been checked (an unusable
// one set aside first), or, when an unusable file is in the way and cannot be set aside, a
// RunOnlySettings, so the file is never read.
class StandaloneSettings
{
public:
    // `moveAside` is what sets an unusable file aside (tests make it fail).
    explicit StandaloneSettings (const juce::PropertiesFile::Options& options, MoveFileAside moveAside = {});

    // The settings file (opened and read on first use) or this run's own settings.
    juce::PropertySet* getSettings();
    // Writes the settings file if it changed; nothing for this run's own settings.
    void saveIfNeeded();
    // Why this run's settings will not be kept; empty when they will.
    juce::String getProblem() const;

private:
    juce::PropertiesFile::Options options;
    std::unique_ptr<juce::PropertiesFile> file;
    std::unique_ptr<RunOnlySettings> runOnly;
};
} // namespace tavrin
