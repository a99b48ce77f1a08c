// The standalone program's application object: it marks the process as the standalone build,
// keeps the settings file ("Vorda.settings" in $XDG_CONFIG_HOME/Tavrin/Vorda; one it cannot use is
// set aside as "Vorda.settings.bad" before anything reads it, or never read when it cannot be set
// aside: this run's settings then stay in memory; a run whose settings cannot be written says so),
// opens the main window, and quits as the close button does on a system request, Ctrl+C in the
// terminal (SIGINT) or SIGTERM: the plug-in state is saved first, and open modal components are
// dismissed without running any of their answers. Message thread only (the signal handler only
// wakes it).
#pragma once

#include "program/SettingsFileCheck.h"
#include "program/StandaloneFilterWindow.h"

namespace tavrin
{
class PluginStandalone : public juce::JUCEApplication
{
public:
    PluginStandalone();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    virtual StandaloneFilterWindow* createWindow();

    // The settings file's options: the folder under $XDG_CONFIG_HOME (the framework's Linux default
    // would be the home folder itself).
    static juce::PropertiesFile::Options settingsOptions();

    // Takes every modal component out of its modal state, oldest first, with result 0; whether
    // there was any. The in-editor alerts have no modal callback, so none of their buttons' actions
    // runs.
    static bool dismissModalComponents();

    StandaloneFilterWindow* getMainWindow() const noexcept { return mainWindow.get(); }

private:
    void installQuitSignals();
    void removeQuitSignals();

    std::unique_ptr<StandaloneSettings> settings;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
    int signalPipe[2] = {-1, -1};
};
} // namespace tavrin
