/*
 * Builds and lays out a framed sequencer section: a title, a row of numbered step lamps and four
 * captioned buttons. The constructor parents the widgets to the section, and resized places them
 * in its coordinates, so they scale with it. Clicks leave as action messages to this view's own
 * listeners: LOAD and SAVE compose theirs here, while the MIDI button's are passed on as received.
 */
#include "views/QVJuce_VORDA_SequencerDelayView.h"

#include "processor/VordaAudioProcessor.h"
#include "widgets/ActionMessages.h"
#include "widgets/Palette.h"
#include "widgets/PanelLayout.h"

using namespace panel_layout;

QVJuce_VORDA_SequencerDelayView::QVJuce_VORDA_SequencerDelayView (VordaAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    setBackgroundColour (Palette::panel);
    setOutlineColour (Palette::ink);
    setBufferedToImage (false);

    styleFrame (sequencerSection, juce::Colour (0x00000000));
    sequencerSection.setOutlineColour (Palette::ink);
    addAndMakeVisible (sequencerSection);
    styleLabel (titleLabel, "MIDI SEQUENCER");
    sequencerSection.addAndMakeVisible (titleLabel);

    for (int step = 0; step < numSteps; ++step)
    {
        auto& light = stepLights[static_cast<std::size_t> (step)];
        light.setBorderWidth (1);
        sequencerSection.addAndMakeVisible (light);
        auto& label = stepLabels[static_cast<std::size_t> (step)];
        // Steps count from 0 in the arrays but from 1 on screen, so stepLights[0] sits under "1".
        styleLabel (label, juce::String (step + 1));
        sequencerSection.addAndMakeVisible (label);
    }

    // The captions pair with the buttons by index, and resized repeats this order; change all
    // three lists together or a caption lands under the wrong button.
    const std::array<QVJuce_VORDA_Button*, 4> buttons{&lockButton, &loadButton, &saveButton, &midiDragButton};
    const char* captions[] = {"LOCK", "LOAD", "SAVE", "MIDI"};
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->setBorderWidth (2);
        sequencerSection.addAndMakeVisible (*buttons[i]);
        styleLabel (buttonLabels[i], captions[i]);
        sequencerSection.addAndMakeVisible (buttonLabels[i]);
    }
    loadButton.setShowsPressedState();
    saveButton.setShowsPressedState();
    midiDragButton.setShowsPressedState();
    // The click value is ignored; the message is the head plus a bare comma, "loadSeqPreset,".
    loadButton.onClick = [this] (float)
    { sendActionMessage (ActionMessages::compose (ActionMessages::loadSequencerPreset)); };
    saveButton.onClick = [this] (float)
    { sendActionMessage (ActionMessages::compose (ActionMessages::saveSequencerPreset)); };
    midiDragButton.addActionListener (this);
}

QVJuce_VORDA_SequencerDelayView::~QVJuce_VORDA_SequencerDelayView()
{
    // Unregisters while the button, a member, still exists.
    midiDragButton.removeActionListener (this);
    attachments.clear();
}

void QVJuce_VORDA_SequencerDelayView::createAttachments (juce::AudioProcessorValueTreeState&)
{
    attachments.clear();
}

void QVJuce_VORDA_SequencerDelayView::refreshAttachments()
{
    for (auto& attachment : attachments)
        attachment->refreshFromParameter();
}

void QVJuce_VORDA_SequencerDelayView::setSequencerLocked (bool locked)
{
    sequencerLocked = locked;
    // Keeps the button's shown value in step with the flag when the lock is set from code.
    lockButton.setValue (locked ? 1.0f : 0.0f);
}

void QVJuce_VORDA_SequencerDelayView::setEffectsLocked (bool locked)
{
    effectsLocked = locked;
}

void QVJuce_VORDA_SequencerDelayView::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

void QVJuce_VORDA_SequencerDelayView::setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state)
{
    for (auto* control : learnableControls)
        control->setMidiLearnMode (on, state);
}

void QVJuce_VORDA_SequencerDelayView::paint (juce::Graphics& g)
{
    fillBackground (getLocalBounds(), g);
}

void QVJuce_VORDA_SequencerDelayView::resized()
{
    const double W = getWidth(), H = getHeight();
    // Must come before bw and bh are read below, since everything inside is sized from the
    // section, not the panel.
    sequencerSection.setBounds (truncated (0.01 * W), truncated (0.04 * H), truncated (0.6 * W), truncated (0.88 * H));
    sequencerSection.setCornerSize (truncated (0.01 * W));
    sequencerSection.setDashLength (static_cast<float> (truncated (0.00375 * W)));
    sequencerSection.setDashGap (static_cast<float> (truncated (0.00225 * W)));
    // Left untruncated because it is below one pixel at ordinary sizes: a 1000-wide panel gives
    // 0.3, which truncation would turn into 0.
    sequencerSection.setDashedOutlineWidth (static_cast<float> (0.0003 * W));

    const double bw = sequencerSection.getWidth(), bh = sequencerSection.getHeight();
    titleLabel.setFont (captionFont (0.14 * bh));
    centre (titleLabel, truncated (bw), truncated (0.2 * bh), truncated (0.5 * bw), truncated (0.14 * bh));

    // The step lamps in a row across the box, their numbers above them.
    const int lampSide = truncated (std::min (0.09 * bw, 0.2 * bh));
    const auto numberFont = captionFont (0.09 * bh);
    for (int step = 0; step < numSteps; ++step)
    {
        // Spreads the centres from 0.1 to 0.9 of the width. The product 0.8 * step is a double, so
        // the division keeps its fraction: in a 700-wide section step 0 is at 70, step 7 at 630.
        const int x = truncated ((0.1 + 0.8 * step / (numSteps - 1)) * bw);
        auto& light = stepLights[static_cast<std::size_t> (step)];
        centre (light, lampSide, lampSide, x, truncated (0.48 * bh));
        auto& label = stepLabels[static_cast<std::size_t> (step)];
        label.setFont (numberFont);
        centre (label, lampSide * 2, truncated (0.1 * bh), x, truncated (0.48 * bh - 0.5 * lampSide - 0.07 * bh));
    }

    // LOCK, LOAD, SAVE and MIDI along the bottom, captions below them.
    const std::array<QVJuce_VORDA_Button*, 4> buttons{&lockButton, &loadButton, &saveButton, &midiDragButton};
    const int side = truncated (0.15 * bh);
    const auto captionFontForButtons = captionFont (0.08 * bh);
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        // Centres fall at 0.2, 0.4, 0.6 and 0.8 of the width.
        const int x = truncated ((0.2 + 0.2 * static_cast<double> (i)) * bw);
        centre (*buttons[i], truncated (1.6 * side), side, x, truncated (0.76 * bh));
        buttonLabels[i].setFont (captionFontForButtons);
        // One button height below the button's centre: with bh 200 the button spans 137 to 167 and
        // its caption 172 to 192.
        centre (buttonLabels[i], 3 * side, truncated (0.1 * bh), x, truncated (0.76 * bh + 1.0 * side));
    }
}
