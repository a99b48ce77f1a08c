// The standalone program's settings file ("Vorda.settings") is read by the framework's properties
// file, which opens whatever has the name and waits on it (a pipe never answers), reads it whole
// however large, parses it and the XML kept in its values without a depth limit, and looks up each
// value among those read before it. So the program looks at the file first and sets one it cannot
// use aside as "Vorda.settings.bad": the user's sound and device setup stay on disk, and the
// program starts with its defaults. When it cannot be set aside either (a folder the user may not
// write to), the program never opens it and keeps this run's settings in memory only. A usable
// file in a folder that refuses writes is read, and the run says its settings will not be kept, as
// it does when the save at the end fails. Message thread, before the settings are first read.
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
    unusable // a folder, a pipe, a device, too large, unreadable, not a settings document, nested too deep,
             // or of far more values than the program writes
};

// The program writes five values, the device setup among them with an element per MIDI input in
// use: a few dozen elements. A thousand leave room for any studio, and keep the framework's work
// on them small: it looks up each value among those read before it, and appends each element of a
// setup it writes by walking the ones before it (half a million steps at most).
constexpr int mostSettingsElements = 1000;

// A regular file of at most the data files' size holding a "PROPERTIES" document, itself and each
// value that holds XML text within the XML depth check, of at most mostSettingsElements elements
// in all (those its values hold as text counted too).
SettingsFileVerdict checkSettingsFile (const juce::File& settingsFile);

// Moves a file aside; returns where it went, or an empty File when it could not be moved.
using MoveFileAside = std::function<juce::File (const juce::File&)>;

// Whether the user may make and rename files in the folder (the settings are saved through a
// temporary file beside the old one), or, when it is missing, in the nearest folder that is there.
using MayWriteFolder = std::function<bool (const juce::File&)>;
bool mayWriteFolder (const juce::File& folder);

// Moves an unusable settings file aside (to its name + ".bad", numbered when that is taken) and
// logs it; returns where it went, or an empty File when the file was usable, missing or could not
// be moved.
juce::File setAsideUnusableSettingsFile (const juce::File& settingsFile);

// Why a run's settings will not be kept, carried beside the settings themselves so that the plug-in
// holder, which is handed only the settings, can show it in the audio and MIDI settings.
class SettingsKeeping
{
public:
    virtual ~SettingsKeeping() = default;
    // Empty while the settings will be kept.
    juce::String whyNotKept;
};

// The settings of a run whose settings file could neither be used nor set aside: held in memory
// and never written.
class RunOnlySettings : public juce::PropertySet, public SettingsKeeping
{
public:
    explicit RunOnlySettings (juce::String reason) { whyNotKept = std::move (reason); }
};

// The settings file itself.
class SettingsFile : public juce::PropertiesFile, public SettingsKeeping
{
public:
    using juce::PropertiesFile::PropertiesFile;
};

// What the program keeps its settings in: the settings file once it has been checked (an unusable
// one set aside first), or, when an unusable file is in the way and cannot be set aside, a
// RunOnlySettings, so the file is never read.
class StandaloneSettings
{
public:
    // `moveAside` is what sets an unusable file aside, `mayWrite` what tells whether the settings
    // folder takes a save (tests make them fail: root may write anywhere).
    explicit StandaloneSettings (const juce::PropertiesFile::Options& options, MoveFileAside moveAside = {},
                                 MayWriteFolder mayWrite = mayWriteFolder);

    // The settings file (opened and read on first use) or this run's own settings.
    juce::PropertySet* getSettings();
    // Writes the settings file if it changed; false, and a line in the log naming the file, when
    // that failed. Nothing to write for this run's own settings.
    bool saveIfNeeded();
    // Why this run's settings will not be kept; empty when they will.
    juce::String getProblem() const;

private:
    juce::PropertiesFile::Options options;
    std::unique_ptr<SettingsFile> file;
    std::unique_ptr<RunOnlySettings> runOnly;
    juce::String whyNotKept;
};
} // namespace tavrin
