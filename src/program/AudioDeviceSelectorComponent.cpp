/*
 * Shows and edits the audio device type, the settings panel for that type, the MIDI inputs and a
 * MIDI channel, around one shared juce::AudioDeviceManager. A choice of device type or MIDI input
 * is written to the manager or the JACK type, and updateAllControls() reads the state back, on the
 * manager's change message or on the timer. It replaces the device panel when the type has
 * changed, refills the MIDI list and ends in resized(), which stacks the rows and derives the
 * component's own height from them. The MIDI list reaches the manager and the open JACK device
 * through its owner, so it must not outlive the selector.
 */
#include "program/AudioDeviceSelectorComponent.h"

#include "program/JackAudioIODeviceType.h"
#include "widgets/InWindowMenus.h"

namespace tavrin::gui
{
namespace
{
// Null when the manager offers no JACK type, so callers test the result. The manager owns the
// type; the pointer is looked up for each use and not stored.
JackAudioIODeviceType* findJackType (juce::AudioDeviceManager& manager)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (auto* jack = dynamic_cast<JackAudioIODeviceType*> (type))
            return jack;
    return nullptr;
}
} // namespace

//==============================================================================
AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::MidiInputSelectorComponentListBox (
    AudioDeviceSelectorComponent& selector, const juce::String& emptyText)
    : juce::ListBox ({}, nullptr), owner (selector), noItemsText (emptyText)
{
    // This runs while the owner is still under construction. It works because getOpenJackDevice()
    // needs nothing but owner.deviceManager, which is declared before the list and so is already
    // bound.
    updateDevices();
    setModel (this);
    setOutlineThickness (1);
}

// Replaces the whole list, so a row number from before the call may now name another input or
// none. The row methods check their index for that reason.
void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::updateDevices()
{
    items = juce::MidiInput::getAvailableDevices();
    // Appended last, so the port's coming and going leaves the positions of the other rows alone.
    if (auto* jack = owner.getOpenJackDevice())
        items.add ({"JACK: " + jack->getMidiPortName(), jackMidiIdentifier});
    updateContent();
}

juce::StringArray AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getRowNames() const
{
    juce::StringArray names;
    for (const auto& item : items)
        names.add (item.name);
    return names;
}

int AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getBestHeight (int preferredHeight)
{
    const auto extra = getOutlineThickness() * 2;
    // Never less than two rows, even if preferredHeight is negative. With 22-pixel rows and a
    // 1-pixel outline, five rows want 112; a preferred height of 70 gives 70, and one of 10 gives
    // the minimum of 46.
    return std::max (getRowHeight() * 2 + extra, std::min (getRowHeight() * getNumRows() + extra, preferredHeight));
}

bool AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::isRowEnabled (int row) const
{
    if (!juce::isPositiveAndBelow (row, items.size()))
        return false;
    const auto& identifier = items.getReference (row).identifier;
    // This identifier is the list's own and not one of the manager's, so the tick comes from the
    // JACK type instead.
    if (identifier == jackMidiIdentifier)
    {
        auto* jack = findJackType (owner.deviceManager);
        return jack != nullptr && jack->isMidiInputEnabled();
    }
    return owner.deviceManager.isMidiInputDeviceEnabled (identifier);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::flipEnablement (int row)
{
    if (!juce::isPositiveAndBelow (row, items.size()))
        return;

    // A copy, not a reference: updateDevices() reassigns items, and a refresh set off by the calls
    // below would leave a reference dangling.
    const auto identifier = items.getReference (row).identifier;
    const bool enable = !isRowEnabled (row);
    if (identifier == jackMidiIdentifier)
    {
        // The callback replaces the direct call. The tick is still read from the JACK type, so it
        // changes only if the callback passes the choice on to that type.
        if (owner.setJackMidiInputEnabled)
            owner.setJackMidiInputEnabled (enable);
        else if (auto* jack = findJackType (owner.deviceManager))
            jack->setMidiInputEnabled (enable);
    }
    else
    {
        owner.deviceManager.setMidiInputDeviceEnabled (identifier, enable);
    }
    repaint();
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::paintListBoxItem (int row, juce::Graphics& g,
                                                                                        int width, int height,
                                                                                        bool rowIsSelected)
{
    if (!juce::isPositiveAndBelow (row, items.size()))
        return;
    if (rowIsSelected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId).withMultipliedAlpha (0.3f));

    AudioDeviceSettingsPanel::drawTickRow (*this, g, items.getReference (row).name, width, height, isRowEnabled (row));
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::listBoxItemClicked (int row,
                                                                                          const juce::MouseEvent& e)
{
    selectRow (row);
    // The tick box lies within the first row height of pixels, as drawTickRow() places it; a click
    // further right just selects the row.
    if (e.x < getRowHeight())
        flipEnablement (row);
}

// Over the rows' viewport, which the list makes opaque with its background.
void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);
    if (!items.isEmpty())
        return;
    g.setColour (juce::Colour (0xff808080));
    g.setFont (AudioDeviceSettingsPanel::listFont (*this, getRowHeight()));
    g.drawText (noItemsText, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
}

//==============================================================================
AudioDeviceSelectorComponent::AudioDeviceSelectorComponent (juce::AudioDeviceManager& manager, int minimumInputs,
                                                            int maximumInputs, int minimumOutputs, int maximumOutputs)
    : deviceManager (manager), midiChannelSelector (std::make_shared<InWindowComboBox>()),
      minimumOutputChannels (minimumOutputs), maximumOutputChannels (maximumOutputs),
      minimumInputChannels (minimumInputs), maximumInputChannels (maximumInputs),
      midiInputsList (*this, "(" + TRANS ("No MIDI inputs available") + ")")
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    // With a single type there is nothing to choose and the box stays null, which is why the other
    // methods test it. Item ids are the type's index plus one, since a combo box uses 0 for no
    // selection.
    if (types.size() > 1)
    {
        deviceTypeBox = std::make_unique<InWindowComboBox>();
        for (int i = 0; i < types.size(); ++i)
            deviceTypeBox->addItem (types.getUnchecked (i)->getTypeName(), i + 1);
        addAndMakeVisible (*deviceTypeBox);
        deviceTypeBox->onChange = [this] { updateDeviceType(); };

        deviceTypeLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("Audio device type:"));
        deviceTypeLabel->setJustificationType (juce::Justification::centredRight);
        deviceTypeLabel->attachToComponent (deviceTypeBox.get(), true);
    }

    // Says which device failed; coloured like the dialogue's frame so it is not overlooked.
    deviceProblemLabel.setColour (juce::Label::textColourId, juce::Colour (0xfffe5000));
    deviceProblemLabel.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (deviceProblemLabel);

    addAndMakeVisible (midiInputsList);
    midiInputsLabel.setText (TRANS ("Active MIDI inputs:"), juce::dontSendNotification);
    midiInputsLabel.setJustificationType (juce::Justification::topRight);
    midiInputsLabel.attachToComponent (&midiInputsList, true);

    addAndMakeVisible (*midiChannelSelector);
    // Channel n has id n + 1, so channel 16 is id 17. Subtracting one from the selected id gives
    // the channel, with 0 for ALL.
    midiChannelSelector->addItem ("ALL", 1);
    for (int channel = 1; channel <= 16; ++channel)
        midiChannelSelector->addItem (juce::String (channel), channel + 1);
    midiChannelSelector->setSelectedId (1, juce::dontSendNotification);
    midiChannelLabel.setText ("Active MIDI channel", juce::dontSendNotification);
    midiChannelLabel.setJustificationType (juce::Justification::centredRight);
    midiChannelLabel.attachToComponent (midiChannelSelector.get(), true);

    deviceManager.addChangeListener (this);
    // describeDeviceProblem cannot be set yet at this point, so a problem text first appears at a
    // later refresh.
    updateAllControls();
    startTimer (refreshMilliseconds);
}

AudioDeviceSelectorComponent::~AudioDeviceSelectorComponent()
{
    // Both sources of updateAllControls() calls are cut off before the members it uses are
    // destroyed. The manager is held by reference and has to outlive this component.
    stopTimer();
    deviceManager.removeChangeListener (this);
}

JackAudioIODevice* AudioDeviceSelectorComponent::getOpenJackDevice() const
{
    auto* jack = dynamic_cast<JackAudioIODevice*> (deviceManager.getCurrentAudioDevice());
    return jack != nullptr && jack->hasClient() ? jack : nullptr;
}

void AudioDeviceSelectorComponent::timerCallback()
{
    // A JACK server that started or stopped since the last look; the device type tells the device
    // manager, whose change message rebuilds the panel.
    if (auto* jack = dynamic_cast<JackAudioIODeviceType*> (deviceManager.getCurrentDeviceTypeObject()))
        jack->refreshDevices();
    updateAllControls();
}

void AudioDeviceSelectorComponent::updateAllControls()
{
    // With no device anywhere the manager may have no current type yet: its first type stands.
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    const auto typeName = type != nullptr ? type->getTypeName() : juce::String();
    // Without a notification, or every refresh could run updateDeviceType() and switch the type
    // again.
    if (deviceTypeBox != nullptr)
        deviceTypeBox->setText (typeName, juce::dontSendNotification);

    // An existing panel is kept while the type name stays the same, so the periodic refresh does
    // not destroy its boxes under the user. A null panel is always retried.
    if (devicePanel == nullptr || typeName != devicePanelType)
    {
        devicePanelType = typeName;
        devicePanel.reset();
        if (type != nullptr)
        {
            AudioDeviceSettingsPanel::Limits limits;
            limits.minimumOutputChannels = minimumOutputChannels;
            limits.maximumOutputChannels = maximumOutputChannels;
            limits.useStereoPairs = showChannelsAsStereoPairs;
            devicePanel = std::make_unique<AudioDeviceSettingsPanel> (*type, deviceManager, limits, itemHeight);
            addAndMakeVisible (*devicePanel);
            // The panel lays its rows out from its own width, so it gets one before its controls
            // are made. The height of 0 is provisional; its resized() sets the real one.
            devicePanel->setBounds (0, 0, getWidth(), 0);
            devicePanel->updateAllControls();
        }
    }

    const auto problem = describeDeviceProblem ? describeDeviceProblem() : juce::String();
    deviceProblemLabel.setText (problem, juce::dontSendNotification);
    deviceProblemLabel.setVisible (problem.isNotEmpty());

    midiInputsList.updateDevices();
    midiInputsList.repaint();
    // Called directly, because a changed label or row count does not alter this component's bounds
    // and JUCE would not call it.
    resized();
}

void AudioDeviceSelectorComponent::updateDeviceType()
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    if (auto* type = types[deviceTypeBox->getSelectedId() - 1])
    {
        // The panel refers to the old type and listens to the manager, so it goes before the
        // switch. The null pointer also makes updateAllControls() build a new one.
        devicePanel.reset();
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        updateAllControls();
    }
}

void AudioDeviceSelectorComponent::resized()
{
    const int width = getWidth();
    const int columnX = juce::roundToInt (width * 0.5), columnWidth = juce::roundToInt (width * 0.45);
    const int gap = itemHeight / 4;
    int y = 15, spaceLeft = 3000;

    // Cuts a strip off the top of the remaining space and returns its top and height; a call whose
    // result is ignored leaves a gap. With the type box shown, its strip is 15 to 39 and the gap
    // of 18 puts the panel at 57.
    auto take = [&] (int height)
    {
        const int taken = std::max (0, std::min (height, spaceLeft));
        const int top = y;
        y += taken;
        spaceLeft -= taken;
        return std::pair<int, int>{top, taken};
    };

    if (deviceTypeBox != nullptr)
    {
        const auto [top, height] = take (itemHeight);
        deviceTypeBox->setBounds (columnX, top, columnWidth, height);
        take (3 * gap);
    }

    if (devicePanel != nullptr)
    {
        devicePanel->setBounds (0, y, width, devicePanel->getHeight());
        // Forces a layout even if the bounds did not change, so that the height taken next fits
        // the rows the panel has now.
        devicePanel->resized();
        const auto [top, height] = take (devicePanel->getHeight());
        devicePanel->setBounds (0, top, width, height);
        take (gap);
    }

    if (deviceProblemLabel.isVisible())
    {
        const int x = juce::roundToInt (width * 0.05), labelWidth = columnX + columnWidth - x;
        const auto [top, height] = take (std::max (itemHeight, deviceProblemLabel.getHeightFor (labelWidth)));
        deviceProblemLabel.setBounds (x, top, labelWidth, height);
        take (gap);
    }

    const int rowHeight = std::max (1, std::min (itemHeight, 22));
    midiInputsList.setRowHeight (rowHeight);
    // Depends on the current height, which the setSize() below changes; see there.
    const int preferred = std::min (8 * itemHeight, getHeight() - y - gap - itemHeight);
    {
        const auto [top, height] = take (midiInputsList.getBestHeight (preferred));
        midiInputsList.setBounds (columnX, top, columnWidth, height);
    }
    take (gap);
    {
        const auto [top, height] = take (itemHeight);
        midiChannelSelector->setBounds (columnX, top, columnWidth, height);
    }

    take (itemHeight);
    // A new height makes JUCE call resized() again from here, until y equals the height. The list
    // can gain 24 pixels per pass, as its limit is its last height plus one itemHeight: five rows
    // wanting 112 go 46, 70, 94, 112 and then stop. The cap of 8 * itemHeight, 192, bounds the
    // growth.
    setSize (width, y);
}
} // namespace tavrin::gui
