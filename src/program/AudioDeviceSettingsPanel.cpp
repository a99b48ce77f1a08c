/*
 * Shows the output device, its active channels, sample rate and buffer size for one device type,
 * and writes each choice back to the shared juce::AudioDeviceManager. The boxes lead to
 * updateConfig() and the channel list to its own flipEnablement(); both take a copy of the
 * manager's setup, change part of it and hand it back, which may reopen the device.
 * updateAllControls() goes the other way, creating, refilling or dropping controls to match the
 * current device. It ends in resized(), which also sets the panel's height, so the owner reads the
 * height after that call. The manager and the type are held by reference and must outlive the
 * panel.
 */
#include "program/AudioDeviceSettingsPanel.h"

#include "widgets/InWindowMenus.h"
#include "widgets/QVDialogLF.h"

namespace tavrin::gui
{
namespace
{
juce::String noDeviceText()
{
    return "<< " + TRANS ("none") + " >>";
}

// "playback_1" and "playback_2" become "playback_1 + 2", split only at a space as the framework
// does ("input 11" and "input 12" stay whole).
juce::String nameForChannelPair (const juce::String& first, const juce::String& second)
{
    juce::String common;
    // Finds the longest shared beginning, ignoring case and always shorter than the first name.
    // "input 11" and "input 12" share "input 1".
    for (int j = 0; j < first.length(); ++j)
        if (first.substring (0, j).equalsIgnoreCase (second.substring (0, j)))
            common = first.substring (0, j);
    // Backs up to the last space, so "input 1" becomes "input " and the pair reads "input 11 +
    // 12". If the shared part has no space it ends up empty and the second name is kept whole.
    while (common.isNotEmpty() && !juce::CharacterFunctions::isWhitespace (common.getLastCharacter()))
        common = common.dropLastCharacters (1);
    return first.trim() + " + " + second.substring (common.length()).trim();
}

// Toggles one channel, or one pair, while keeping the number of active ones within the limits.
// Switching off at the minimum does nothing; switching on at the maximum first drops another bit.
void flipBit (juce::BigInteger& channels, int index, int minimum, int maximum)
{
    const auto active = channels.countNumberOfSetBits();
    if (channels[index])
    {
        if (active > minimum)
            channels.setBit (index, false);
        return;
    }
    if (active >= maximum)
    {
        // The lowest bit gives way to a higher index, otherwise the highest does. With a maximum
        // of 2, bits 0 and 1 set and index 3 flipped, 0 is dropped and 1 and 3 remain; with 2 and
        // 3 set and index 0 flipped, 3 is dropped and 0 and 2 remain.
        const auto first = channels.findNextSetBit (0);
        channels.clearBit (index > first ? first : channels.getHighestBit());
    }
    channels.setBit (index, true);
}

} // namespace

//==============================================================================
void AudioDeviceSettingsPanel::drawTickRow (juce::ListBox& list, juce::Graphics& g, const juce::String& text, int width,
                                            int height, bool ticked)
{
    // The box ends at one row height from the left, which is the area the lists' click handlers
    // test. For a 22-pixel row it is 16.5 wide, from 5.5 to 22, and the text starts at 27.
    const int tickX = list.getRowHeight();
    const auto tickSize = static_cast<float> (height) * 0.75f;
    auto& look = list.getLookAndFeel();
    look.drawTickBox (g, list, static_cast<float> (tickX) - tickSize, (static_cast<float> (height) - tickSize) * 0.5f,
                      tickSize, tickSize, ticked, true, true, false);
    g.setColour (list.findColour (juce::ListBox::textColourId).withMultipliedAlpha (ticked ? 1.0f : 0.6f));
    g.setFont (listFont (list, height));
    g.drawFittedText (text, tickX + 5, 0, width - tickX - 5, height, juce::Justification::centredLeft, 1);
}

juce::Font AudioDeviceSettingsPanel::listFont (juce::Component& list, int rowHeight)
{
    // The dialogue's own font is used at a larger share of the row than the default one: 18.7
    // against 13.2 for a 22-pixel row.
    if (auto* dialogueLook = dynamic_cast<QVDialogLF*> (&list.getLookAndFeel()))
        return dialogueLook->dialogueFont().withHeight (static_cast<float> (rowHeight) * 0.85f);
    return juce::Font (static_cast<float> (rowHeight) * 0.6f);
}

AudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (juce::AudioDeviceManager& managerToUse,
                                                                          Limits channelLimits,
                                                                          const juce::String& emptyText)
    : juce::ListBox ({}, nullptr), manager (managerToUse), limits (channelLimits), noItemsText (emptyText)
{
    refresh();
    setModel (this);
    setOutlineThickness (1);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    items.clear();
    if (auto* device = manager.getCurrentAudioDevice())
    {
        const auto names = device->getOutputChannelNames();
        // Row r stands for channels 2r and 2r + 1, a mapping isRowEnabled() and flipEnablement()
        // rely on. Five channels give three rows, the last with a single name. Without a device
        // the list stays empty and noItemsText is painted.
        if (limits.useStereoPairs)
            for (int i = 0; i < names.size(); i += 2)
                items.add (i + 1 < names.size() ? nameForChannelPair (names[i], names[i + 1]) : names[i].trim());
        else
            items = names;
    }
    updateContent();
    repaint();
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getBestHeight (int maximumHeight)
{
    const int height = std::max (1, getRowHeight());
    // Whole rows only, at least two and at most as many as fit. With 22-pixel rows and a maximum
    // of 100, four fit: one channel row gives 46 pixels and ten give 90, outline included.
    return height * juce::jlimit (2, std::max (2, maximumHeight / height), getNumRows()) + getOutlineThickness() * 2;
}

bool AudioDeviceSettingsPanel::ChannelSelectorListBox::isRowEnabled (int row) const
{
    const auto channels = manager.getAudioDeviceSetup().outputChannels;
    // A pair counts as ticked when either of its channels is active.
    return limits.useStereoPairs ? (channels[row * 2] || channels[row * 2 + 1]) : channels[row];
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                                         int height, bool)
{
    if (!juce::isPositiveAndBelow (row, items.size()))
        return;
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
    drawTickRow (*this, g, items[row], width, height, isRowEnabled (row));
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);
    if (e.x < getRowHeight())
        flipEnablement (row);
}

// Over the rows' viewport, which the list makes opaque with its background.
void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);
    if (!items.isEmpty())
        return;
    g.setColour (juce::Colour (0xff808080));
    g.setFont (listFont (*this, getRowHeight()));
    g.drawText (noItemsText, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement (int row)
{
    if (!juce::isPositiveAndBelow (row, items.size()))
        return;

    auto config = manager.getAudioDeviceSetup();
    // While this flag is set the manager picks the channels itself and would ignore the ones
    // chosen here.
    config.useDefaultOutputChannels = false;
    auto& channels = config.outputChannels;
    if (limits.useStereoPairs)
    {
        // Folds channels into pairs so that flipBit() counts pairs: bit 1 is set if channel 2 or 3
        // is active.
        juce::BigInteger pairs;
        for (int i = 0; i < 256; i += 2)
            pairs.setBit (i / 2, channels[i] || channels[i + 1]);
        // The limits are in channels and are halved to match: 2 to 8 channels become 1 to 4 pairs.
        // The maximum stays at least 1, so there is always a pair to swap.
        flipBit (pairs, row, limits.minimumOutputChannels / 2, std::max (1, limits.maximumOutputChannels / 2));
        // Writes both channels of each pair alike, so a pair with one active channel becomes fully
        // active as soon as any row is changed.
        for (int i = 0; i < 256; ++i)
            channels.setBit (i, pairs[i / 2]);
    }
    else
    {
        flipBit (channels, row, limits.minimumOutputChannels, limits.maximumOutputChannels);
    }
    manager.setAudioDeviceSetup (config, true);
}

//==============================================================================
AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& typeToShow,
                                                    juce::AudioDeviceManager& managerToUse, Limits channelLimits,
                                                    int rowHeight)
    : type (typeToShow), manager (managerToUse), limits (channelLimits), itemHeight (rowHeight)
{
    // JUCE requires a scan before a type is asked for its device names, which updateOutputsBox()
    // does.
    type.scanForDevices();
    manager.addChangeListener (this);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    manager.removeChangeListener (this);
}

void AudioDeviceSettingsPanel::updateOutputsBox()
{
    // The box, its label and the test button are made together, once; later calls just refill the
    // box. Code that finds the box non-null may therefore use the button too.
    if (outputDeviceBox == nullptr)
    {
        outputDeviceBox = std::make_unique<InWindowComboBox>();
        outputDeviceBox->onChange = [this] { updateConfig (true, false, false); };
        addAndMakeVisible (*outputDeviceBox);
        outputDeviceLabel = std::make_unique<juce::Label> (
            juce::String(), type.hasSeparateInputsAndOutputs() ? TRANS ("Output:") : TRANS ("Device:"));
        outputDeviceLabel->setJustificationType (juce::Justification::centredRight);
        outputDeviceLabel->attachToComponent (outputDeviceBox.get(), true);

        testButton = std::make_unique<juce::TextButton> (TRANS ("Test"), TRANS ("Plays a test tone"));
        addAndMakeVisible (*testButton);
        testButton->onClick = [this] { manager.playTestSound(); };
    }

    // Refilling and selecting send no notification, as onChange would call updateConfig() and set
    // the device again.
    outputDeviceBox->clear (juce::dontSendNotification);
    const auto names = type.getDeviceNames (false);
    for (int i = 0; i < names.size(); ++i)
        outputDeviceBox->addItem (names[i], i + 1);
    // The negative id marks the entry for no device, which updateConfig() turns into an empty
    // name. Real devices have their index plus one.
    outputDeviceBox->addItem (noDeviceText(), -1);

    const auto index = type.getIndexOfDevice (manager.getCurrentAudioDevice(), false);
    outputDeviceBox->setSelectedId (index < 0 ? -1 : index + 1, juce::dontSendNotification);
    testButton->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::updateSampleRateBox (juce::AudioIODevice& device)
{
    if (sampleRateBox == nullptr)
    {
        sampleRateBox = std::make_unique<InWindowComboBox>();
        addAndMakeVisible (*sampleRateBox);
        sampleRateLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Sample rate:"));
        sampleRateLabel->setJustificationType (juce::Justification::centredRight);
        sampleRateLabel->attachToComponent (sampleRateBox.get(), true);
    }
    sampleRateBox->onChange = nullptr;
    sampleRateBox->clear (juce::dontSendNotification);
    // The id is the rate itself, so updateConfig() can use the selected id directly: 44100 gives
    // "44100 Hz" with id 44100.
    for (const auto rate : device.getAvailableSampleRates())
        sampleRateBox->addItem (juce::String (juce::roundToInt (rate)) + " Hz", juce::roundToInt (rate));
    // Selecting by text still shows the current rate when the device does not list it; the id is
    // then 0, which updateConfig() ignores.
    sampleRateBox->setText (juce::String (juce::roundToInt (device.getCurrentSampleRate())) + " Hz",
                            juce::dontSendNotification);
    sampleRateBox->onChange = [this] { updateConfig (false, true, false); };
}

void AudioDeviceSettingsPanel::updateBufferSizeBox (juce::AudioIODevice& device)
{
    if (bufferSizeBox == nullptr)
    {
        bufferSizeBox = std::make_unique<InWindowComboBox>();
        addAndMakeVisible (*bufferSizeBox);
        bufferSizeLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Audio buffer size:"));
        bufferSizeLabel->setJustificationType (juce::Justification::centredRight);
        bufferSizeLabel->attachToComponent (bufferSizeBox.get(), true);
    }
    bufferSizeBox->onChange = nullptr;
    bufferSizeBox->clear (juce::dontSendNotification);
    // A closed device may report a rate of 0, and the division below needs a positive one. At
    // 48000, 480 samples read "480 samples (10.0 ms)".
    const auto rate = device.getCurrentSampleRate() > 0 ? device.getCurrentSampleRate() : 48000.0;
    for (const auto size : device.getAvailableBufferSizes())
        bufferSizeBox->addItem (juce::String (size) + " samples (" + juce::String (size * 1000.0 / rate, 1) + " ms)",
                                size);
    bufferSizeBox->setSelectedId (device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeBox->onChange = [this] { updateConfig (false, false, true); };
}

void AudioDeviceSettingsPanel::updateAllControls()
{
    updateOutputsBox();

    if (auto* device = manager.getCurrentAudioDevice())
    {
        // The list appears only if there is something to choose: with a minimum of 2, a device
        // with two outputs gets none.
        if (limits.maximumOutputChannels > 0 && limits.minimumOutputChannels < device->getOutputChannelNames().size())
        {
            if (outputChannelList == nullptr)
            {
                outputChannelList = std::make_unique<ChannelSelectorListBox> (
                    manager, limits, TRANS ("(no audio output channels found)"));
                addAndMakeVisible (*outputChannelList);
                outputChannelLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Active output channels:"));
                outputChannelLabel->setJustificationType (juce::Justification::centredRight);
                outputChannelLabel->attachToComponent (outputChannelList.get(), true);
            }
            outputChannelList->refresh();
        }
        else
        {
            outputChannelLabel.reset();
            outputChannelList.reset();
        }
        updateSampleRateBox (*device);
        updateBufferSizeBox (*device);
    }
    else
    {
        // Each label is deleted before the component it is attached to. Without a device there are
        // no rates or sizes to offer, so those boxes go as well, and resized() has to test them
        // for null.
        outputChannelLabel.reset();
        outputChannelList.reset();
        sampleRateLabel.reset();
        bufferSizeLabel.reset();
        sampleRateBox.reset();
        bufferSizeBox.reset();
    }

    sendLookAndFeelChange();
    resized();
}

// Applies one kind of change, named by the flag that is true; if several are, the first branch
// that matches wins. The rest of the setup is sent back as the manager gave it.
void AudioDeviceSettingsPanel::updateConfig (bool outputDevice, bool sampleRate, bool bufferSize)
{
    auto config = manager.getAudioDeviceSetup();
    juce::String error;

    if (outputDevice && outputDeviceBox != nullptr)
    {
        config.outputDeviceName = outputDeviceBox->getSelectedId() < 0 ? juce::String() : outputDeviceBox->getText();
        // A type that does not separate inputs from outputs opens one device for both, so the two
        // names must agree.
        if (!type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;
        // The channels chosen for the previous device may not exist on the new one, so the manager
        // picks its defaults again.
        config.useDefaultOutputChannels = true;
        error = manager.setAudioDeviceSetup (config, true);
        // Another device brings other channels, rates and sizes. The box is refilled here too,
        // which is why its text was read first.
        updateAllControls();
    }
    else if (sampleRate && sampleRateBox != nullptr && sampleRateBox->getSelectedId() > 0)
    {
        config.sampleRate = sampleRateBox->getSelectedId();
        error = manager.setAudioDeviceSetup (config, true);
    }
    else if (bufferSize && bufferSizeBox != nullptr && bufferSizeBox->getSelectedId() > 0)
    {
        config.bufferSize = bufferSizeBox->getSelectedId();
        error = manager.setAudioDeviceSetup (config, true);
    }

    // An empty string means the setup was accepted. The message box is asynchronous, so this
    // method returns before it is closed.
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                TRANS ("Error when trying to open audio device!"), error);
}

void AudioDeviceSettingsPanel::resized()
{
    // The same column as the selector's own rows and the preference rows below them.
    juce::Rectangle<int> column (juce::roundToInt (getWidth() * 0.5), 0, juce::roundToInt (getWidth() * 0.45), 3000);
    const int space = itemHeight / 4;
    constexpr int maximumListHeight = 100;

    if (outputDeviceBox != nullptr)
    {
        auto row = column.removeFromTop (itemHeight);
        // The button takes the width its text needs, and the box gets what is left of the row
        // after a gap.
        testButton->changeWidthToFitText (itemHeight);
        testButton->setBounds (row.removeFromRight (testButton->getWidth()));
        row.removeFromRight (space);
        outputDeviceBox->setBounds (row);
        column.removeFromTop (space);
    }

    if (outputChannelList != nullptr)
    {
        outputChannelList->setRowHeight (std::min (22, itemHeight));
        outputChannelList->setBounds (column.removeFromTop (outputChannelList->getBestHeight (maximumListHeight)));
        // Comes after the list's bounds, since an attached label is moved along with its
        // component. This centres a label of one itemHeight on the list instead of stretching it
        // to the list's height.
        outputChannelLabel->setBounds (0, outputChannelList->getBounds().getCentreY() - itemHeight / 2, column.getX(),
                                       itemHeight);
        column.removeFromTop (space);
    }

    column.removeFromTop (space * 2);

    for (auto* box : {sampleRateBox.get(), bufferSizeBox.get()})
        if (box != nullptr)
        {
            box->setBounds (column.removeFromTop (itemHeight));
            column.removeFromTop (space);
        }

    // The panel is as tall as its lowest visible child plus 4. With 24-pixel items, a one-row
    // channel list and both boxes, the buffer size box ends at 148 and the panel becomes 152 high.
    // setSize() may call resized() again, but the rows do not depend on the height, so the second
    // pass gives the same result and stops.
    int lowest = 0;
    for (auto* child : getChildren())
        if (child->isVisible())
            lowest = std::max (lowest, child->getBottom());
    setSize (getWidth(), lowest + 4);
}
} // namespace tavrin::gui
