/*
 * Builds the edit row, five buttons with captions under them, and keeps GROUP and OFFSET in step
 * with the Edit Mode parameter. A press writes a mode through editModeListener, and the listener's
 * callback lights the two buttons from the value it reads back, so a change made elsewhere takes
 * the same path. Action messages from FLIP are passed on to this view's own listeners.
 */
#include "views/QVJuce_VORDA_GlobalView.h"

#include "engine/ParameterCatalogue.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/Palette.h"
#include "widgets/PanelLayout.h"

using namespace panel_layout;

QVJuce_VORDA_GlobalView::QVJuce_VORDA_GlobalView (VordaAudioProcessor& processorToUse) : processor (processorToUse)
{
    setBackgroundColour (Palette::panel);
    setOutlineColour (Palette::ink);
    setOutlineWidth (1);
    setBufferedToImage (false);

    styleFrame (editSection, Palette::panel);
    addAndMakeVisible (editSection);

    undoButton.setShowsPressedState();
    redoButton.setShowsPressedState();
    const std::array<QVJuce_View*, 5> buttons{&undoButton, &redoButton, &flipButton, &groupButton, &offsetButton};
    const char* captions[] = {"UNDO", "REDO", "FLIP", "GROUP", "OFFSET"};
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->setBorderWidth (2);
        editSection.addAndMakeVisible (*buttons[i]);
        styleLabel (editLabels[i], captions[i]);
        addAndMakeVisible (editLabels[i]);
    }
    flipButton.addActionListener (this);

    // GROUP and OFFSET are the two ways out of normal mode; pressing the lit one goes back to it.
    groupButton.onClick = [this] (float on) { setEditMode (on != 0.0f ? 0.0f : 1.0f); };
    // The mode is 0 for GROUP, 1 for normal and 2 for OFFSET. With OFFSET lit, pressing GROUP
    // writes 0 and editModeChanged() puts OFFSET out; pressing GROUP again writes 1.
    offsetButton.onClick = [this] (float on) { setEditMode (on != 0.0f ? 2.0f : 1.0f); };

    if (auto* editMode = processor.getParameterState().getParameter (
            ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::editMode)))
    {
        editModeListener.attachToParameter (editMode);
        editModeListener.callback = [this] { editModeChanged(); };
    }
}

QVJuce_VORDA_GlobalView::~QVJuce_VORDA_GlobalView()
{
    // The callback captures this view, so it is emptied before the rest is torn down.
    editModeListener.callback = nullptr;
    flipButton.removeActionListener (this);
    attachments.clear();
}

void QVJuce_VORDA_GlobalView::createAttachments (juce::AudioProcessorValueTreeState&)
{
    attachments.clear();
}

void QVJuce_VORDA_GlobalView::refreshAttachments()
{
    for (auto& attachment : attachments)
        attachment->refreshFromParameter();
}

void QVJuce_VORDA_GlobalView::setEditMode (float mode)
{
    editModeListener.setValue (mode);
}

void QVJuce_VORDA_GlobalView::editModeChanged()
{
    const int mode = static_cast<int> (editModeListener.getValue());
    // Both buttons are set from the same value, so they are not lit together; mode 1 matches
    // neither and puts both out.
    groupButton.setValue (mode == 0 ? 1.0f : 0.0f);
    offsetButton.setValue (mode == 2 ? 1.0f : 0.0f);
}

void QVJuce_VORDA_GlobalView::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

void QVJuce_VORDA_GlobalView::setMidiLearnMode (bool on, juce::AudioProcessorValueTreeState& state)
{
    for (auto* control : learnableControls)
        control->setMidiLearnMode (on, state);
}

void QVJuce_VORDA_GlobalView::paint (juce::Graphics& g)
{
    fillBackground (getLocalBounds(), g);
    g.setColour (Palette::ink);
    g.drawRect (getLocalBounds(), 1);
}

void QVJuce_VORDA_GlobalView::resized()
{
    const double W = getWidth(), H = getHeight();
    editSection.setBounds (truncated (0.06 * W), truncated (0.785 * H), truncated (0.43 * W), truncated (0.135 * H));
    // The corner and the dashes are fractions of the panel's width, so the frame keeps its look at
    // other sizes.
    editSection.setCornerSize (truncated (0.01593 * W));
    editSection.setDashedOutlineWidth (static_cast<float> (0.000425 * W));
    editSection.setDashLength (static_cast<float> (truncated (0.01023 * W)));
    editSection.setDashGap (static_cast<float> (truncated (0.006138 * W)));

    const int b = truncated (0.35 * 0.152 * W);
    const int side = truncated (1.2 * b);
    const int bw = editSection.getWidth(), bh = editSection.getHeight();
    const std::array<QVJuce_View*, 5> buttons{&undoButton, &redoButton, &flipButton, &groupButton, &offsetButton};
    const double across[] = {0.1, 0.3, 0.5, 0.7, 0.9};
    const auto labelFont = panelFont (captionHeight::stripCaption, H);
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        // The buttons are children of editSection but the captions are children of the panel, so
        // only the captions add the section's position. In a panel 1000 wide the section starts at
        // 60 and is 430 wide: UNDO is centred 43 inside it, its caption at 103.
        centre (*buttons[i], side, side, truncated (across[i] * bw), bh / 2);
        editLabels[i].setFont (labelFont);
        centre (editLabels[i], truncated (0.2 * W), truncated (0.04 * H),
                truncated (editSection.getX() + across[i] * bw), truncated (editSection.getY() + 1.2 * bh));
    }
}
