#include "standalone/PluginSettingsDialogue.h"

#include "widgets/EmbeddedPictures.h"

namespace tavrin::gui
{
PluginSettingsComponent::PluginSettingsComponent (std::shared_ptr<juce::ValueTree> settingsTree,
                                                  const std::vector<PluginSetting>& settingRows)
    : settings (std::move (settingsTree))
{
    for (const auto& setting : settingRows)
    {
        auto row = std::make_unique<SettingRow>();
        auto* rowPointer = row.get();
        addAndMakeVisible (row->choice);
        row->choice.addItemList (setting.choices, 1);
        row->choice.setJustificationType (juce::Justification::centredLeft);

        row->label.setText (setting.name + ":", juce::dontSendNotification);
        row->label.setJustificationType (juce::Justification::centredRight);
        row->label.attachToComponent (&row->choice, true);

        row->storedIndex = static_cast<int> (settings->getProperty (setting.property, 0));
        if (row->storedIndex >= 0 && row->storedIndex < setting.choices.size())
            row->choice.setSelectedItemIndex (row->storedIndex, juce::dontSendNotification);

        const auto property = setting.property;
        row->choice.onChange = [this, rowPointer, property]
        {
            const int index = rowPointer->choice.getSelectedItemIndex();
            settings->setProperty (property, index, nullptr);
            rowPointer->storedIndex = index;
        };
        rows.push_back (std::move (row));
    }

    settings->addListener (this);
}

PluginSettingsComponent::~PluginSettingsComponent()
{
    settings->removeListener (this);
}

void PluginSettingsComponent::resized()
{
    int y = 0, remaining = getHeight();
    for (auto& row : rows)
    {
        const int h = std::min (remaining, rowHeight);
        row->choice.setBounds (juce::roundToInt (getWidth() * 0.5), y, juce::roundToInt (getWidth() * 0.45), h);
        const int gap = std::min (remaining - h, rowHeight / 2);
        remaining -= h + gap;
        y += h + gap;
    }
}

//==============================================================================
PluginSettingsWindow::PluginSettingsWindow (std::shared_ptr<juce::ValueTree> settingsTree,
                                            const std::vector<PluginSetting>& settingRows,
                                            juce::AudioProcessor& processorToUse)
    : processor (processorToUse), settingsComponent (settingsTree, settingRows), settings (std::move (settingsTree))
{
    addAndMakeVisible (settingsComponent);
}

void PluginSettingsWindow::resized()
{
    settingsComponent.setBounds (getLocalBounds());
}

//==============================================================================
PluginSettingsDialogue::PluginSettingsDialogue (std::shared_ptr<juce::ValueTree> settings,
                                                std::vector<PluginSetting> rows, juce::AudioProcessor& processor)
    : settingsWindow (settings, rows, processor)
{
    setLookAndFeel (&lookAndFeel);
    logo = EmbeddedPictures::alertLogo();
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFFFE5000));

    titleLabel.setJustificationType (juce::Justification::topRight);
    titleLabel.setText ("Vorda (" +
                            juce::String (juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType)) +
                            ") - v2.5.1",
                        juce::dontSendNotification);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (settingsWindow);
}

PluginSettingsDialogue::~PluginSettingsDialogue()
{
    setLookAndFeel (nullptr);
}

void PluginSettingsDialogue::paint (juce::Graphics& g)
{
    const float width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    g.setColour (juce::Colour (0xFFFE5000));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, width * 0.005f);
    g.setColour (juce::Colour (0xFF1F201F));
    g.fillRoundedRectangle (width * 0.005f, width * 0.005f, width - width * 0.01f, height - width * 0.01f,
                            width * 0.01f);

    const float logoWidth = std::max (width - 48.0f, 0.0f) * 0.25f;
    const float logoHeight = std::min (std::max (height - 48.0f, 0.0f), 100.0f);
    g.setOpacity (1.0f);
    g.drawImageWithin (logo, 24, 24, static_cast<int> (logoWidth), static_cast<int> (logoHeight),
                       juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop);
}

void PluginSettingsDialogue::resized()
{
    const int innerWidth = std::max (getWidth() - 48, 0);
    const int band = std::min (std::max (getHeight() - 48, 0), 100);

    const int labelWidth = std::min (innerWidth, static_cast<int> (innerWidth * 0.65));
    const int labelHeight = std::min (band, static_cast<int> (band * 0.3));
    titleLabel.setBounds (innerWidth - labelWidth + 24, 24, labelWidth, labelHeight);

    const int top = std::min (getHeight(), 110) + 24;
    settingsWindow.setBounds (24, top, innerWidth, std::max (getHeight() - std::min (getHeight(), 110) - 48, 0));
}
} // namespace tavrin::gui
