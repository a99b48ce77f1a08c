// The settings dialogue every build opens from the editor, in its smallest form until the full
// dialogue (with the standalone program's audio and MIDI settings) replaces it: the title line, the
// logo and one label-and-choice row per preference. Each row writes the chosen index into the shared
// "user" settings tree, whose listeners react at once. PluginSettingsComponent holds the rows,
// PluginSettingsWindow the rows component (and, later, the audio and MIDI settings), and
// PluginSettingsDialogue the whole with its own look. Message thread only.
#pragma once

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
        juce::ComboBox choice;
        int storedIndex = 0;
        juce::Label label;
    };

    std::shared_ptr<juce::ValueTree> settings;
    std::vector<std::unique_ptr<SettingRow>> rows;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsComponent)
};

class PluginSettingsWindow : public juce::Component
{
public:
    PluginSettingsWindow (std::shared_ptr<juce::ValueTree> settings, const std::vector<PluginSetting>& rows,
                          juce::AudioProcessor& processor);

    void resized() override;

    PluginSettingsComponent& getSettingsComponent() noexcept { return settingsComponent; }
    // The audio and MIDI section: none yet in any build.
    juce::Component* getAudioMidiSettings() const noexcept { return nullptr; }

private:
    juce::AudioProcessor& processor;
    PluginSettingsComponent settingsComponent;
    std::shared_ptr<juce::ValueTree> settings;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsWindow)
};

class PluginSettingsDialogue : public juce::Component
{
public:
    PluginSettingsDialogue (std::shared_ptr<juce::ValueTree> settings, std::vector<PluginSetting> rows,
                            juce::AudioProcessor& processor);
    ~PluginSettingsDialogue() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    PluginSettingsWindow& getSettingsWindow() noexcept { return settingsWindow; }
    QVDialogLF& getDialogLookAndFeel() noexcept { return lookAndFeel; }
    juce::String getTitleText() const { return titleLabel.getText(); }

private:
    QVDialogLF lookAndFeel;
    juce::Image logo;
    juce::Label titleLabel;
    PluginSettingsWindow settingsWindow;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsDialogue)
};
} // namespace tavrin::gui
