#include "views/QVJuce_VORDA_KeyPatchView.h"

#include "engine/ParameterCatalogue.h"
#include "patches/SectionLockTree.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/Palette.h"
#include "widgets/PanelLayout.h"

using namespace panel_layout;

namespace
{
// White captions on the dark strip.
void styleStripLabel (juce::Label& label, const juce::String& text)
{
    styleLabel (label, text);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
}
} // namespace

QVJuce_VORDA_KeyPatchView::QVJuce_VORDA_KeyPatchView (VordaAudioProcessor& processorToUse, juce::Component& browser)
    : patchNameSource (processorToUse.getPatchManager()), parameterDisplay (processorToUse, &patchNameSource),
      keyboard (processorToUse.getKeyboardState(), processorToUse.getParameterState()), sequencerPanel (processorToUse),
      processor (processorToUse), parameterState (processorToUse.getParameterState()),
      userSettings (processorToUse.getUserSettings()), patchBrowser (browser)
{
    setBufferedToImage (false);
    setWantsKeyboardFocus (true);
    setBackgroundColour (getStripColour());
    setOutlineWidth (0);

    addAndMakeVisible (parameterDisplay);
    styleStripLabel (displayCaption, "PARAMETER DISPLAY");
    addAndMakeVisible (displayCaption);

    browseButton.setBorderWidth (2);
    browseButton.onClick = [this] (float on) { userSettings.setProperty ("isBrowserVisible", on != 0.0f, nullptr); };
    addAndMakeVisible (browseButton);
    styleStripLabel (browseCaption, "BROWSE");
    addAndMakeVisible (browseCaption);

    for (int slot = 0; slot < QuickSlots::numSlots; ++slot)
    {
        auto& button = quickSlotButtons[static_cast<std::size_t> (slot)];
        button = std::make_unique<QVJuce_VORDA_PatchRecallButton> (parameterState, "m" + juce::String (slot + 1));
        button->setBorderWidth (2);
        button->addActionListener (this);
        addAndMakeVisible (*button);
        auto& caption = quickSlotCaptions[static_cast<std::size_t> (slot)];
        styleStripLabel (caption, "M-" + juce::String (slot + 1));
        addAndMakeVisible (caption);
    }

    for (auto* button : {&learnButton, &clearButton, &fxLockButton})
    {
        button->setBorderWidth (2);
        addAndMakeVisible (*button);
    }
    clearButton.setShowsPressedState();
    styleStripLabel (learnCaption, "CC");
    styleStripLabel (clearCaption, "CLEAR");
    styleStripLabel (fxCaption, "FX");
    styleStripLabel (fxLockCaption, "LOCK");
    styleStripLabel (learnLabel, "MIDI LEARN");
    learnLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFFFA500));
    learnLabel.setJustificationType (juce::Justification::centredLeft);
    for (auto* label : {&learnCaption, &clearCaption, &fxCaption, &fxLockCaption, &learnLabel})
        addAndMakeVisible (*label);
    setClearButtonVisible (false);

    fxLockButton.onClick = [this] (float on)
    {
        writeLockState (SectionLockTree::effects, on != 0.0f);
        sequencerPanel.setEffectsLocked (on != 0.0f);
    };
    sequencerPanel.lockButton.onClick = [this] (float on)
    {
        writeLockState (SectionLockTree::sequencer, on != 0.0f);
        sequencerPanel.setSequencerLocked (on != 0.0f);
    };

    settingsButton.setName ("button");
    settingsButton.setPicturesFromSvg (EmbeddedPictures::settingsIconSvg());
    settingsButton.setColours (juce::Colour (0xFFB5B5B1), juce::Colour (0xFFB5B5B1));
    addAndMakeVisible (settingsButton);

    viewSwitchButton.setMirrored (true);
    viewSwitchButton.setBorderWidth (3);
    viewSwitchButton.setOutlineWidth (1);
    viewSwitchButton.setValue (0.0f);
    viewSwitchButton.setBackgroundColour (Palette::knob);
    viewSwitchButton.setForegroundColour (colourFromHexString ("A68700"));
    viewSwitchButton.setOnColour (Palette::litCorner);
    viewSwitchButton.onClick = [this] (float page) { showLowerArea (static_cast<int> (page)); };
    addAndMakeVisible (viewSwitchButton);
    styleStripLabel (viewSwitchCaption, "SEQ/FX");
    addAndMakeVisible (viewSwitchCaption);

    learnableControls = {&fxLockButton};
    sequencerPanel.addActionListener (this);

    if (juce::JUCEApplicationBase::isStandaloneApp())
        setUpTempoDisplay();
    styleStripLabel (tempoCaption, "BPM");
    addChildComponent (tempoCaption);
    tempoCaption.setVisible (showsTempo);

    keyboardTabs.setTabBarDepth (0);
    keyboardTabs.setOutline (0);
    keyboardTabs.addTab ("Keyboard", Palette::ink, &keyboard, false);
    keyboardTabs.addTab ("Sequencer", Palette::panel, &sequencerPanel, false);
    addAndMakeVisible (keyboardTabs);

    patchBrowser.addComponentListener (this);
}

QVJuce_VORDA_KeyPatchView::~QVJuce_VORDA_KeyPatchView()
{
    stopTimer();
    patchBrowser.removeComponentListener (this);
    dawSyncListener.callback = nullptr;
    sequencerPanel.removeActionListener (this);
    for (auto& button : quickSlotButtons)
        button->removeActionListener (this);
    attachments.clear();
    keyboardTabs.clearTabs();
}

juce::Colour QVJuce_VORDA_KeyPatchView::getStripColour() const
{
    const auto base = styleSheet.getBackgroundColour();
    return juce::Colour::fromFloatRGBA (base.getFloatRed() * 0.8f, base.getFloatGreen() * 0.8f,
                                        base.getFloatBlue() * 0.8f, base.getFloatAlpha());
}

void QVJuce_VORDA_KeyPatchView::setUpTempoDisplay()
{
    showsTempo = true;
    tempoDisplay.setBackgroundColour (juce::Colours::teal.withBrightness (0.3f));
    tempoDisplay.setOutlineColour (juce::Colours::black);
    tempoDisplay.setForegroundColour (juce::Colours::white);
    addAndMakeVisible (tempoDisplay);

    if (auto* tempo = parameterState.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::ProcessorRow::tempo)))
        tempoDisplay.setValue (tempo->convertFrom0to1 (tempo->getValue()));

    if (auto* dawSync =
            parameterState.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::ProcessorRow::sequencerSync)))
    {
        dawSyncListener.attachToParameter (dawSync);
        dawSyncListener.callback = [this] { updateTempoDisplayText(); };
        updateTempoDisplayText();
    }
}

void QVJuce_VORDA_KeyPatchView::updateTempoDisplayText()
{
    tempoDisplay.setSyncMode (dawSyncListener.getValue() != 0.0f);
    tempoDisplay.repaint();
}

void QVJuce_VORDA_KeyPatchView::createAttachments (juce::AudioProcessorValueTreeState& state,
                                                   QVJuce_TextDisplay* display)
{
    attachments.clear();
    if (showsTempo)
        if (auto* tempo = state.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::ProcessorRow::tempo)))
            attachments.push_back (std::make_unique<GUIAttachment> (*tempo, tempoDisplay, getUndoManager(), display));
}

void QVJuce_VORDA_KeyPatchView::refreshAttachments()
{
    for (auto& attachment : attachments)
        attachment->refreshFromParameter();
}

void QVJuce_VORDA_KeyPatchView::writeLockState (const juce::Identifier& section, bool locked)
{
    SectionLockTree::setLocked (parameterState.state, section, locked, nullptr);
}

void QVJuce_VORDA_KeyPatchView::setClearButtonVisible (bool shouldBeVisible)
{
    clearButton.setVisible (shouldBeVisible);
    clearCaption.setVisible (shouldBeVisible);
    learnLabel.setVisible (shouldBeVisible);
}

void QVJuce_VORDA_KeyPatchView::showLowerArea (int page)
{
    keyboardTabs.setCurrentTabIndex (juce::jlimit (0, 1, page));
    viewSwitchCaption.setText (page == 1 ? "KBD" : "SEQ/FX", juce::dontSendNotification);
}

void QVJuce_VORDA_KeyPatchView::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

void QVJuce_VORDA_KeyPatchView::setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state)
{
    for (auto* control : learnableControls)
        control->setMidiLearnMode (on, state);
}

void QVJuce_VORDA_KeyPatchView::timerCallback()
{
    stopTimer();
}

void QVJuce_VORDA_KeyPatchView::componentVisibilityChanged (juce::Component& component)
{
    if (&component != &patchBrowser)
        return;

    browseButton.setValue (patchBrowser.isVisible() ? 1.0f : 0.0f);
    userSettings.setProperty ("isBrowserVisible", patchBrowser.isVisible(), nullptr);
}

void QVJuce_VORDA_KeyPatchView::paint (juce::Graphics& g)
{
    fillBackground (getLocalBounds(), g);

    // The bracket under the display that the patch row hangs from.
    const auto d = parameterDisplay.getBounds().toFloat();
    juce::Path bracket;
    bracket.startNewSubPath (d.getX() + 0.02f * d.getWidth(), d.getY() + 1.25f * d.getHeight());
    bracket.lineTo (d.getX() + 0.02f * d.getWidth(), d.getY() + 1.15f * d.getHeight());
    bracket.lineTo (d.getX() + 0.98f * d.getWidth(), d.getY() + 1.15f * d.getHeight());
    bracket.lineTo (d.getX() + 0.98f * d.getWidth(), d.getY() + 1.25f * d.getHeight());
    g.setColour (juce::Colour (0xFF808080));
    g.strokePath (bracket, juce::PathStrokeType (1.0f));
}

void QVJuce_VORDA_KeyPatchView::resized()
{
    const double W = getWidth(), H = getHeight();
    const auto labelFont = panelFont (captionHeight::stripCaption, H);
    const int captionWidth = truncated (0.332 * H), captionHeight = truncated (0.04 * H);
    const auto captionBelow = [&] (juce::Label& label, const juce::Component& c)
    {
        label.setFont (labelFont);
        centre (label, captionWidth, captionHeight, c.getX() + c.getWidth() / 2,
                truncated (c.getY() + 1.3 * c.getHeight()));
    };
    const auto captionAbove = [&] (juce::Label& label, const juce::Component& c)
    {
        label.setFont (labelFont);
        centre (label, captionWidth, captionHeight, c.getX() + c.getWidth() / 2,
                truncated (c.getY() - 0.15 * c.getHeight()));
    };

    centre (parameterDisplay, truncated (0.42 * W), truncated (0.095 * H), truncated (W / 2), truncated (0.11 * H));
    captionAbove (displayCaption, parameterDisplay);
    centre (tempoDisplay, truncated (0.04 * W), truncated (0.095 * H), truncated (0.74 * W), truncated (0.11 * H));
    captionAbove (tempoCaption, tempoDisplay);

    const auto& d = parameterDisplay;
    const double S = 0.066 * d.getWidth(), R = 0.038 * d.getWidth();
    const int U = truncated (0.8 * S);
    const auto patchRowCentre = [&] (int i)
    {
        return juce::Point<int> (truncated (d.getX() + S * (i + 0.5) + R * i),
                                 truncated (d.getY() + 1.82 * d.getHeight()));
    };
    const auto placeRowButton = [&] (juce::Component& button, int i)
    {
        const auto at = patchRowCentre (i);
        centre (button, truncated (S), truncated (S), at.x, at.y);
    };
    placeRowButton (browseButton, 0);
    captionBelow (browseCaption, browseButton);
    for (int slot = 0; slot < QuickSlots::numSlots; ++slot)
    {
        placeRowButton (*quickSlotButtons[static_cast<std::size_t> (slot)], 4 + slot);
        captionBelow (quickSlotCaptions[static_cast<std::size_t> (slot)],
                      *quickSlotButtons[static_cast<std::size_t> (slot)]);
    }

    const int keyboardSectionHeight = truncated (0.325 * H);
    const int band = std::min (truncated (H), truncated ((H - keyboardSectionHeight) * 0.25));
    learnButton.setBounds (12, 15, U, U);
    clearButton.setBounds (12, band + 15, U, U);
    captionBelow (learnCaption, learnButton);
    captionBelow (clearCaption, clearButton);
    learnLabel.setFont (panelFont (captionHeight::stripNotice, H));
    learnLabel.setBounds (learnButton.getRight() + U / 2, learnButton.getY(), truncated (0.2 * W), U);

    const int y0 = truncated (0.38 * H);
    centre (fxLockButton, U, U, truncated (0.785 * W), y0);
    fxCaption.setFont (panelFont (captionHeight::stripNotice, H));
    centre (fxCaption, truncated (0.166 * H), truncated (0.08 * H), truncated (fxLockButton.getX() - 0.9 * U), y0);
    fxLockCaption.setFont (labelFont);
    centre (fxLockCaption, truncated (0.166 * H), captionHeight, truncated (fxLockButton.getX() + 1.8 * U), y0);

    const int switchSide = truncated (0.85 * S);
    centre (viewSwitchButton, switchSide, switchSide, truncated (0.9875 * W), y0);
    viewSwitchCaption.setFont (labelFont);
    centre (viewSwitchCaption, truncated (0.6 * 0.332 * H), captionHeight,
            truncated (viewSwitchButton.getX() - 1.1 * viewSwitchButton.getWidth()), y0);

    centre (settingsButton, U, U, truncated (0.9875 * W), truncated (0.05 * H));

    keyboardTabs.setBounds (0, truncated (0.43 * H), truncated (W), truncated (0.57 * H));
}
