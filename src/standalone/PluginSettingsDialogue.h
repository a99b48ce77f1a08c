// The settings dialogue every build opens from the editor: the logo, a title line naming the build
// and the version, a "Manual" button and one label-and-choice row per preference; in the standalone
// program the audio and MIDI settings stand above the rows, in a scrolling view. Each row writes the
// chosen index into the shared "user" settings tree, whose listeners react at once.
// PluginSettingsComponent holds the rows, PluginSettingsWindow the rows and the audio and MIDI
// section, and PluginSettingsDialogue the whole with its own look. Message thread only.
#pragma once

#include "standalone/AudioMidiSettingsSource.h"
#include "standalone/UserManual.h"
#include "widgets/InWindowMenus.h"
#include "widgets/QVDialogLF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace tavrin::gui
{
// One preference: the texts offered, the row's caption (shown with a colon) and the settings key; the
// stored value is the chosen text's index.
struct PluginSetting
{
    juce::StringArray choices;
    juce::String name;
    juce::Identifier property;
};

class PluginSettingsComponent : public juce::Component, public juce::ValueTree::Listener
{
public:
    PluginSettingsComponent (std::shared_ptr<juce::ValueTree> settings, const std::vector<PluginSetting>& rows);
    ~PluginSettingsComponent() override;

    void resized() override;

    const int rowHeight = 24;

    juce::ComboBox& getChoice (int row) { return rows[static_cast<std::size_t> (row)]->choice; }
    juce::Label& getLabel (int row) { return rows[static_cast<std::size_t> (row)]->label; }
    int getNumRows() const noexcept { return static_cast<int> (rows.size()); }

private:
    struct SettingRow
    {
        InWindowComboBox choice;
        int storedIndex = 0;
        juce::Label label;
    };

    std::shared_ptr<juce::ValueTree> settings;
    std::vector<std::unique_ptr<SettingRow>> rows;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsComponent)
};

class PluginSettingsWindow : public juce::Component, private juce::ComponentListener
{
public:
    // The section comes from the standalone program's main window, found on the desktop unless a
    // source is given (a tool drawing the dialogue has no desktop); a plug-in has none.
    PluginSettingsWindow (std::shared_ptr<juce::ValueTree> settings, const std::vector<PluginSetting>& rows,
                          juce::AudioProcessor& processor, AudioMidiSettingsSource* source = nullptr);
    ~PluginSettingsWindow() override;

    void resized() override;

    PluginSettingsComponent& getSettingsComponent() noexcept { return settingsComponent; }
    // The audio and MIDI section (standalone program only), or null.
    AudioMidiSettingsSection* getAudioMidiSettings() const noexcept { return audioMidiSettings.get(); }
    juce::ComboBox* getMidiChannelSelector() const noexcept { return midiChannelSelector.get(); }

    // The height the rows and the section take: rows x 1.5 row heights + the section + 12.
    int getContentHeight() const;
    // Inside a scrolling view the window follows its content's height as the section grows.
    void setFitsHeightToContent (bool shouldFit) { fitsHeightToContent = shouldFit; }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
    void placeRows();

    juce::AudioProcessor& processor;
    PluginSettingsComponent settingsComponent;
    std::unique_ptr<AudioMidiSettingsSection> audioMidiSettings;
    std::shared_ptr<juce::ComboBox> midiChannelSelector;
    std::shared_ptr<juce::ValueTree> settings;
    bool fitsHeightToContent = false;
    bool isLayingOut = false;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsWindow)
};

class PluginSettingsDialogue : public juce::Component
{
public:
    PluginSettingsDialogue (std::shared_ptr<juce::ValueTree> settings, std::vector<PluginSetting> rows,
                            juce::AudioProcessor& processor, AudioMidiSettingsSource* source = nullptr);
    ~PluginSettingsDialogue() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    PluginSettingsWindow& getSettingsWindow() noexcept { return settingsWindow; }
    QVDialogLF& getDialogLookAndFeel() noexcept { return lookAndFeel; }
    juce::String getTitleText() const { return titleLabel.getText(); }
    juce::TextButton& getManualButton() noexcept { return manualButton; }
    UserManual::Opener& getManualOpener() noexcept { return manualOpener; }
    // The scrolling view around the settings (standalone program only), or null.
    juce::Viewport* getViewport() noexcept { return usesViewport ? &viewport : nullptr; }

    // "Vorda (VST3) - v2.5.1": the build named by the framework's wrapper type, and the version.
    static juce::String titleFor (juce::AudioProcessor::WrapperType wrapperType);

private:
    // Says that the manual could not be opened, and where it is.
    void showManualNotOpened();

    QVDialogLF lookAndFeel;
    juce::Image logo;
    juce::Label titleLabel;
    juce::TextButton manualButton{"Manual"};
    UserManual::Opener manualOpener{UserManual::find()};
    PluginSettingsWindow settingsWindow;
    juce::Viewport viewport{"viewport"};
    const bool usesViewport;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsDialogue)
};
} // namespace tavrin::gui
