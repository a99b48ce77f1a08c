/*
 * Builds the settings dialogue on a live processor and checks that picking a choice reaches the
 * processor's settings and that rows get exact pixel bounds. The fixture's tree shares its data
 * with the processor's, since copying a juce::ValueTree copies a reference, so a write through one
 * shows in the other.
 */
#include "standalone/PluginSettingsDialogue.h"

#include "editor/QVJuce_VORDA_GUI.h"
#include "processor/ProcessorTestHost.h"

#include <gtest/gtest.h>

namespace
{
class SettingsDialogueTest : public ::testing::Test
{
protected:
    // Declared first so that JUCE is initialised before the processor is built and shut down after
    // it is destroyed.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = vorda::test::makeProcessor (48000.0, 256);
    std::shared_ptr<juce::ValueTree> settings = std::make_shared<juce::ValueTree> (processor->getUserSettings());
};

TEST_F (SettingsDialogueTest, EachRowStoresTheChosenIndex)
{
    settings->setProperty ("upbFontSize", 9, nullptr);
    settings->removeProperty ("allowTailOffOnTransportStop", nullptr);
    tavrin::gui::PluginSettingsDialogue dialogue (settings, QVJuce_VORDA_GUI::buildSettingsItems(), *processor);
    auto& rows = dialogue.getSettingsWindow().getSettingsComponent();
    ASSERT_EQ (rows.getNumRows(), 3);
    EXPECT_EQ (rows.getLabel (1).getText(), "Patch browser font scale:");
    EXPECT_EQ (rows.getChoice (0).getSelectedItemIndex(), 0) << "a missing key shows the first choice";
    EXPECT_EQ (rows.getChoice (1).getSelectedItemIndex(), -1) << "an index out of range shows nothing";
    // Showing a blank choice must not overwrite the stored value.
    EXPECT_EQ (static_cast<int> (settings->getProperty ("upbFontSize")), 9);

    struct Case
    {
        int row, index;
        const char* property;
    };
    for (const auto& c : {Case{1, 5, "upbFontSize"}, Case{2, 13, "parameterDisplayTimerLength"},
                          Case{0, 1, "allowTailOffOnTransportStop"}})
    {
        // Synchronous notification runs the change callback before this call returns, so the next
        // line can read the property without a message loop.
        rows.getChoice (c.row).setSelectedItemIndex (c.index, juce::sendNotificationSync);
        EXPECT_EQ (static_cast<int> (processor->getUserSettings().getProperty (c.property)), c.index) << c.property;
    }
    EXPECT_TRUE (dialogue.getTitleText().startsWith ("Vorda ("));
    EXPECT_TRUE (dialogue.getTitleText().endsWith (") - v2.5.1"));
}

TEST_F (SettingsDialogueTest, RowsAreTwentyFourHighWithTwelveBetween)
{
    tavrin::gui::PluginSettingsDialogue dialogue (settings, QVJuce_VORDA_GUI::buildSettingsItems(), *processor);
    dialogue.setSize (600, 266);
    auto& rows = dialogue.getSettingsWindow().getSettingsComponent();
    // Margins of 24 give 600 - 48 = 552 wide and a bottom edge at 134 + 108 = 242 = 266 - 24.
    EXPECT_EQ (dialogue.getSettingsWindow().getBounds(), juce::Rectangle<int> (24, 134, 552, 108));
    // Row 1 starts at 24 + 12 = 36.
    EXPECT_EQ (rows.getChoice (1).getBounds(), juce::Rectangle<int> (276, 36, 248, 24));
    EXPECT_LE (rows.getLabel (1).getRight(), rows.getChoice (1).getX());
}
} // namespace
