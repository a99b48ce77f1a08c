/*
 * Turns a list of preferences into combo boxes tied to a shared settings tree, and stacks them
 * below the standalone program's audio and MIDI section, a title, a logo and a manual button. A
 * choice goes one way: the box's callback writes its index into the tree, and the tree tells its
 * listeners. Layout runs from the dialogue down to the rows, except that a section changing its
 * own height makes the window around it move the rows and, in the scrolling view, resize itself.
 * The tree is shared and may outlive these components, so what they register with it is removed in
 * their destructors.
 */
#include "standalone/PluginSettingsDialogue.h"

#include "standalone/UserManual.h"
#include "widgets/EditorModalScope.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/ProductInfo.h"

#include <iterator>

namespace tavrin::gui
{
PluginSettingsComponent::PluginSettingsComponent (std::shared_ptr<juce::ValueTree> settingsTree,
                                                  const std::vector<PluginSetting>& settingRows)
    : settings (std::move (settingsTree))
{
    for (const auto& setting : settingRows)
    {
        // Each row lives on the heap because its callback keeps a pointer to it, which must stay
        // good while the vector grows.
        auto row = std::make_unique<SettingRow>();
        auto* rowPointer = row.get();
        addAndMakeVisible (row->choice);
        // Item ids start at 1 because a combo box keeps 0 for "nothing selected"; the tree holds
        // indices, which start at 0.
        row->choice.addItemList (setting.choices, 1);
        row->choice.setJustificationType (juce::Justification::centredLeft);

        row->label.setText (setting.name + ":", juce::dontSendNotification);
        row->label.setJustificationType (juce::Justification::centredRight);
        // Attaching also makes the label a child of this component, so a row adds two children;
        // getContentHeight() relies on that.
        row->label.attachToComponent (&row->choice, true);

        row->storedIndex = static_cast<int> (settings->getProperty (setting.property, 0));
        // A stored index outside the choices leaves the box empty, and the stored value stays as
        // it is until something is picked.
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
        // Rows shrink rather than overrun the height: 100 pixels give rows at 0, 36 and 72, the
        // third followed by a gap of only 4, and a fourth row gets height 0.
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
                                            juce::AudioProcessor& processorToUse, AudioMidiSettingsSource* source)
    : processor (processorToUse), settingsComponent (settingsTree, settingRows), settings (std::move (settingsTree))
{
    addAndMakeVisible (settingsComponent);

    // Leaving here or at the checks below keeps audioMidiSettings null, which the other methods
    // take to mean that there are only rows.
    if (juce::PluginHostType::jucePlugInClientCurrentWrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;
    if (source == nullptr)
        source = AudioMidiSettingsSource::findOnDesktop();
    if (source == nullptr)
        return;
    audioMidiSettings = source->createAudioMidiSettings();
    if (audioMidiSettings == nullptr)
        return;

    settings->addListener (audioMidiSettings.get());
    midiChannelSelector = audioMidiSettings->getMidiChannelSelector();

    // The box shows the stored channel; anything outside 0 to 16 shows, and is stored as, "ALL".
    // The selection is announced once the window stands, so the stored value is written back then.
    const int stored = static_cast<int> (settings->getProperty ("activeMidiChannel", 0));
    const int index = juce::isPositiveAndBelow (stored, midiChannelSelector->getNumItems()) ? stored : 0;
    midiChannelSelector->onChange = [this]
    {
        const int chosen = midiChannelSelector->getSelectedItemIndex();
        // The section listens to this property too, so it is left out when the change came from
        // its own box; the tree's other listeners still hear it.
        settings->setPropertyExcludingListener (audioMidiSettings.get(), "activeMidiChannel", chosen, nullptr);
    };
    // A combo box announces nothing when its selection stays the same. Clearing it first makes the
    // next call a change even if the section had already selected that item.
    midiChannelSelector->setSelectedId (0, juce::dontSendNotification);
    midiChannelSelector->setSelectedItemIndex (index, juce::sendNotificationAsync);

    addAndMakeVisible (*audioMidiSettings);
    audioMidiSettings->addComponentListener (this);
}

PluginSettingsWindow::~PluginSettingsWindow()
{
    if (audioMidiSettings == nullptr)
        return;
    audioMidiSettings->removeComponentListener (this);
    settings->removeListener (audioMidiSettings.get());
    // The box is held by a shared pointer and may outlive this window, which its callback uses.
    if (midiChannelSelector != nullptr)
        midiChannelSelector->onChange = nullptr;
}

void PluginSettingsWindow::resized()
{
    if (audioMidiSettings == nullptr)
    {
        settingsComponent.setBounds (getLocalBounds());
        return;
    }

    // The section's own size changes while it is laid out here; only later changes move the rows
    // and resize this window.
    const juce::ScopedValueSetter<bool> layingOut (isLayingOut, true);
    // The height of 50 is provisional: the next call keeps the width set here and replaces the
    // height.
    audioMidiSettings->setBounds (0, 0, getWidth(), 50);
    audioMidiSettings->setToRecommendedSize();
    placeRows();
}

void PluginSettingsWindow::placeRows()
{
    // Needs a section. The rows get the window's whole height although they start lower, so their
    // own layout does not shrink them for the space the section takes; what reaches past the
    // window's bottom is clipped.
    settingsComponent.setBounds (0, audioMidiSettings->getBottom() + 24, getWidth(), getHeight());
}

int PluginSettingsWindow::getContentHeight() const
{
    const int sectionHeight = audioMidiSettings != nullptr ? audioMidiSettings->getHeight() : 0;
    // Half the children is the number of rows. Five rows under a section 200 high give 5 x 36 +
    // 200 + 12 = 392; placeRows() starts them at 224, and the fifth, 144 further down and 24 high,
    // ends at 392.
    return std::max (0, settingsComponent.getNumChildComponents() / 2 *
                                (settingsComponent.rowHeight + settingsComponent.rowHeight / 2) +
                            sectionHeight + 12);
}

void PluginSettingsWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (!wasResized)
        return;
    placeRows();
    // setSize() runs resized(), which sizes the section again and so comes back here; isLayingOut
    // keeps that inner call from resizing the window once more.
    if (fitsHeightToContent && !isLayingOut && getHeight() != getContentHeight())
        setSize (getWidth(), getContentHeight());
}

//==============================================================================
juce::String PluginSettingsDialogue::titleFor (juce::AudioProcessor::WrapperType wrapperType)
{
    // The framework's names, and none for a wrapper type newer than these.
    static const char* const names[] = {"Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity"};
    // The value serves as an index, so the table must keep the order of the framework's
    // enumeration: VST3 is 2 and picks names[2]. A value past the end leaves the parentheses
    // empty.
    const auto index = static_cast<int> (wrapperType);
    const juce::String name =
        juce::isPositiveAndBelow (index, static_cast<int> (std::size (names))) ? names[index] : "";
    return juce::String (ProductInfo::name) + " (" + name + ") - v" + ProductInfo::version;
}

PluginSettingsDialogue::PluginSettingsDialogue (std::shared_ptr<juce::ValueTree> settings,
                                                std::vector<PluginSetting> rows, juce::AudioProcessor& processor,
                                                AudioMidiSettingsSource* source)
    : settingsWindow (settings, rows, processor, source), usesViewport (juce::JUCEApplicationBase::isStandaloneApp())
{
    setLookAndFeel (&lookAndFeel);
    logo = EmbeddedPictures::alertLogo();
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFFFE5000));

    titleLabel.setJustificationType (juce::Justification::topRight);
    titleLabel.setText (titleFor (juce::PluginHostType::jucePlugInClientCurrentWrapperType),
                        juce::dontSendNotification);

    const auto& manual = manualOpener.manual;
    // Looked up while the dialogue is built, so a manual that appears later does not enable the
    // button; open() checks again and does nothing if the file has gone.
    manualButton.setEnabled (manual.existsAsFile());
    manualButton.setTooltip (manual.existsAsFile() ? manual.getFullPathName()
                                                   : juce::String ("The manual is not installed beside the program"));
    manualButton.onClick = [this] { manualOpener.open(); };
    // Runs either inside open(), when the opener cannot be started, or later from its timer, which
    // stops when this member is destroyed.
    manualOpener.onFailed = [this] { showManualNotOpened(); };

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (manualButton);

    if (usesViewport)
    {
        viewport.setScrollBarsShown (true, false, false, false);
        // The view must not delete the settings window, which is a member of the dialogue.
        viewport.setViewedComponent (&settingsWindow, false);
        settingsWindow.setFitsHeightToContent (true);
        addAndMakeVisible (viewport);
    }
    else
    {
        addAndMakeVisible (settingsWindow);
    }
}

PluginSettingsDialogue::~PluginSettingsDialogue()
{
    viewport.setViewedComponent (nullptr, false);
    // The look is a member too and is destroyed after this body, so the component must let go of
    // it first.
    setLookAndFeel (nullptr);
}

void PluginSettingsDialogue::showManualNotOpened()
{
    juce::AlertWindow::showAsync (
        juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::WarningIcon)
            .withTitle ("Manual")
            .withMessage (juce::String (UserManual::notOpenedMessage) + "\n\n" + manualOpener.manual.getFullPathName())
            .withButton ("OK")
            .withAssociatedComponent (this),
        nullptr);
    // In a host, the message holds this instance's editor alone.
    if (auto* message = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
        EditorModalScope::holdItsEditorAlone (*message, *this);
}

void PluginSettingsDialogue::paint (juce::Graphics& g)
{
    const float width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    g.setColour (juce::Colour (0xFFFE5000));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, width * 0.005f);
    g.setColour (juce::Colour (0xFF1F201F));
    // Both insets come from the width, which keeps the orange frame equally thick on all sides: 4
    // pixels at a width of 800.
    g.fillRoundedRectangle (width * 0.005f, width * 0.005f, width - width * 0.01f, height - width * 0.01f,
                            width * 0.01f);

    // The logo takes a quarter of the inner width, and resized() gives the title 65 percent from
    // the right, so they do not meet: at a width of 848 the logo's area ends at 224 and the title
    // starts at 304.
    const float logoWidth = std::max (width - 48.0f, 0.0f) * 0.25f;
    const float logoHeight = std::min (std::max (height - 48.0f, 0.0f), 100.0f);
    g.setOpacity (1.0f);
    g.drawImageWithin (logo, 24, 24, static_cast<int> (logoWidth), static_cast<int> (logoHeight),
                       juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop);
}

void PluginSettingsDialogue::resized()
{
    const int innerWidth = std::max (getWidth() - 48, 0);
    // From a height of 148 on, the band is 100 high: the title takes 30 of it and the button 28 of
    // the remaining 70. Below 48 it is 0, never negative.
    const int band = std::min (std::max (getHeight() - 48, 0), 100);

    const int labelWidth = std::min (innerWidth, static_cast<int> (innerWidth * 0.65));
    const int labelHeight = std::min (band, static_cast<int> (band * 0.3));
    titleLabel.setBounds (innerWidth - labelWidth + 24, 24, labelWidth, labelHeight);

    const int buttonWidth = std::min (labelWidth, static_cast<int> (labelWidth * 0.25));
    const int buttonHeight = std::min (band - labelHeight, static_cast<int> ((band - labelHeight) * 0.4));
    manualButton.setBounds (innerWidth - buttonWidth + 24, labelHeight + 24, buttonWidth, buttonHeight);

    // At a height of 600 the content starts at 134 and is 442 high, which leaves a margin of 24 at
    // the bottom.
    const juce::Rectangle<int> content (24, std::min (getHeight(), 110) + 24, innerWidth,
                                        std::max (getHeight() - std::min (getHeight(), 110) - 48, 0));
    if (!usesViewport)
    {
        settingsWindow.setBounds (content);
        return;
    }

    viewport.setBounds (content);
    // The width first: the section's height follows from it.
    settingsWindow.setSize (viewport.getWidth(), std::max (1, settingsWindow.getHeight()));
    settingsWindow.setSize (viewport.getWidth(), settingsWindow.getContentHeight());
}
} // namespace tavrin::gui
