/*
 * Wraps the device selector in a section that sizes itself to it: the selector's own resize
 * arrives through the component listener and sets the section's height, while a layout from
 * outside gives the selector the height left under the mute row. One flag keeps these two
 * directions from calling each other in a loop.
 */
#include "program/AudioMidiSettingsWindow.h"

#include "program/StandalonePluginHolder.h"

namespace tavrin::gui
{
AudioMidiSettingsWindow::AudioMidiSettingsWindow (StandalonePluginHolder& holderToUse,
                                                  juce::AudioDeviceManager& manager, int maximumInputChannels,
                                                  int maximumOutputChannels)
    : selector (manager, 0, maximumInputChannels, 0, maximumOutputChannels), holder (holderToUse)
{
    setOpaque (true);
    selector.setJackMidiInputEnabled = [this] (bool enabled) { holder.setJackMidiInputEnabled (enabled); };
    selector.describeDeviceProblem = [this]
    {
        juce::StringArray problems{holder.getDeviceProblem(), holder.getSettingsProblem()};
        problems.removeEmptyStrings();
        return problems.joinIntoString ("\n");
    };
    // Filled again here because the two hooks above could not be set while the selector was being
    // constructed.
    selector.updateAllControls();

    muteToggle.setClickingTogglesState (true);
    // Both sides share one value: a click writes to the holder, and a change there moves the
    // toggle.
    muteToggle.getToggleStateValue().referTo (holder.getMuteInputValue());

    addAndMakeVisible (selector);
    if (holder.getProcessorHasPotentialFeedbackLoop())
    {
        addAndMakeVisible (muteToggle);
        addAndMakeVisible (muteLabel);
        muteLabel.attachToComponent (&muteToggle, true);
    }
    selector.addComponentListener (this);
}

AudioMidiSettingsWindow::~AudioMidiSettingsWindow()
{
    selector.removeComponentListener (this);
}

void AudioMidiSettingsWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (separatorColour));
    g.fillRect (selector.getX(), selector.getBottom() - 1, selector.getWidth(), 2);
}

void AudioMidiSettingsWindow::resized()
{
    const juce::ScopedValueSetter<bool> layingOut (isLayingOut, true);
    const int itemHeight = selector.getItemHeight();
    int taken = 0;
    if (holder.getProcessorHasPotentialFeedbackLoop())
    {
        muteToggle.setBounds (static_cast<int> (getWidth() * 0.35), itemHeight / 2, static_cast<int> (getWidth() * 0.6),
                              itemHeight);
        // With rows of 24 the toggle spans 12 to 36, so 36 is taken; the cap keeps the selector's
        // height from going negative.
        taken = std::min (itemHeight + itemHeight / 2, getHeight());
    }
    selector.setBounds (0, taken, getWidth(), getHeight() - taken);
}

void AudioMidiSettingsWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && !isLayingOut)
        setToRecommendedSize();
}

void AudioMidiSettingsWindow::setToRecommendedSize()
{
    const int itemHeight = selector.getItemHeight();
    const int extra = holder.getProcessorHasPotentialFeedbackLoop() ? itemHeight + itemHeight / 2 : 0;
    // The inverse of resized(): a selector of 300 with rows of 24 gives 336, which lays it out at
    // 300 again.
    setSize (getWidth(), selector.getHeight() + extra);
}

void AudioMidiSettingsWindow::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != juce::Identifier ("activeMidiChannel"))
        return;
    auto& box = *selector.midiChannelSelector;
    const int index = static_cast<int> (tree.getProperty (property));
    // The property is a zero-based index, not an item id; one out of range clears the selection.
    if (juce::isPositiveAndBelow (index, box.getNumItems()))
        box.setSelectedItemIndex (index, juce::dontSendNotification);
    else
        box.setSelectedId (0, juce::dontSendNotification);
}
} // namespace tavrin::gui
