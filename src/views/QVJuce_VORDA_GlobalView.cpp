#include "views/QVJuce_VORDA_GlobalView.h"

#include "engine/ParameterCatalogue.h"
#include "engine/ParameterStateSync.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/Palette.h"
#include "widgets/PanelLayout.h"

using namespace panel_layout;
using ParameterCatalogue::ProcessorRow;
using ParameterCatalogue::VoiceModuleRow;
using GlobalPanel = QVJuce_VORDA_GlobalView;

namespace
{
enum class GlobalBox
{
    vco1,
    vco2,
    portamento,
    vibrato,
    tune,
    panel
};

struct GlobalCaptionRow
{
    GlobalPanel::Caption caption;
    const char* text;
    GlobalBox box;
    bool title;
};

// One row per caption: its text, its box and whether it is the box's title.
constexpr GlobalCaptionRow globalPanelCaptions[] = {
    {GlobalPanel::vco1Title, "VCO1", GlobalBox::vco1, true},
    {GlobalPanel::vco1Frequency, "FREQUENCY", GlobalBox::vco1, false},
    {GlobalPanel::vco2Title, "VCO2", GlobalBox::vco2, true},
    {GlobalPanel::vco2Frequency, "FREQUENCY", GlobalBox::vco2, false},
    {GlobalPanel::portamentoTitle, "PORTAMENTO", GlobalBox::portamento, true},
    {GlobalPanel::portamentoUpper, "UPPER", GlobalBox::portamento, false},
    {GlobalPanel::portamentoBoth, "BOTH", GlobalBox::portamento, false},
    {GlobalPanel::portamentoLower, "LOWER", GlobalBox::portamento, false},
    {GlobalPanel::vibratoTitle, "VIBRATO", GlobalBox::vibrato, true},
    {GlobalPanel::vibratoRate, "RATE", GlobalBox::vibrato, false},
    {GlobalPanel::vibratoAmount, "AMOUNT", GlobalBox::vibrato, false},
    {GlobalPanel::vibratoUpper, "UPPER", GlobalBox::vibrato, false},
    {GlobalPanel::vibratoBoth, "BOTH", GlobalBox::vibrato, false},
    {GlobalPanel::vibratoLower, "LOWER", GlobalBox::vibrato, false},
    {GlobalPanel::tuneTitle, "TUNE", GlobalBox::tune, true},
    {GlobalPanel::detune, "DETUNE", GlobalBox::tune, false},
    {GlobalPanel::vintage, "VINTAGE", GlobalBox::tune, false},
    {GlobalPanel::octaveUp, "UP OCT", GlobalBox::tune, false},
    {GlobalPanel::octaveDown, "DOWN OCT", GlobalBox::tune, false},
    {GlobalPanel::referenceTone, "REFERENCE\nTONE", GlobalBox::tune, false},
    {GlobalPanel::bendRange, "BEND RANGE", GlobalBox::tune, false},
    {GlobalPanel::globalTune, "GLOBAL", GlobalBox::tune, false},
    {GlobalPanel::undoCaption, "UNDO", GlobalBox::panel, false},
    {GlobalPanel::redoCaption, "REDO", GlobalBox::panel, false},
    {GlobalPanel::flipCaption, "FLIP", GlobalBox::panel, false},
    {GlobalPanel::groupCaption, "GROUP", GlobalBox::panel, false},
    {GlobalPanel::offsetCaption, "OFFSET", GlobalBox::panel, false},
};
static_assert (std::size (globalPanelCaptions) == GlobalPanel::numCaptions, "one row per caption");

constexpr std::uint8_t learnedHere = ControlRows::Lists::learnable;
} // namespace

QVJuce_VORDA_GlobalView::QVJuce_VORDA_GlobalView (VordaAudioProcessor& processorToUse) : processor (processorToUse)
{
    setBackgroundColour (Palette::panel);
    setOutlineColour (Palette::ink);
    setOutlineWidth (1);
    setBufferedToImage (false);

    for (auto* box : {&vco1Section, &vco2Section, &portamentoSection, &tuneSection})
        styleFrame (*box, Palette::panel);
    styleFrame (vibratoSection, juce::Colour (0x00000000));
    editSection.setBackgroundColour (Palette::ink);
    editSection.setOutlineColour (Palette::ink);
    editSection.setCornerSize (10);
    editSection.setBufferedToImage (false);
    for (auto* box : {&vco1Section, &vco2Section, &portamentoSection, &vibratoSection, &tuneSection, &editSection})
        addAndMakeVisible (*box);

    const std::array<QVJuce_View*, 6> boxes{&vco1Section,    &vco2Section, &portamentoSection,
                                            &vibratoSection, &tuneSection, this};
    for (const auto& row : globalPanelCaptions)
    {
        auto& label = getCaption (row.caption);
        styleLabel (label, row.text);
        boxes[static_cast<std::size_t> (row.box)]->addAndMakeVisible (label);
    }
    for (auto caption : {portamentoUpper, portamentoBoth, portamentoLower, vibratoUpper, vibratoBoth, vibratoLower})
        getCaption (caption).setJustificationType (juce::Justification::centredLeft);

    vco1Knob.setContinuous (false);
    vco2Knob.setContinuous (false);
    portamentoKnob.setCubeSkew (true);
    octaveSwitch.setMinimum (-1.0f);
    undoButton.setShowsPressedState();
    redoButton.setShowsPressedState();
    groupButton.setForegroundColour (colourFromHexString ("717c60"));
    groupButton.setOnColour (Palette::solo);
    groupButton.setLitColour (Palette::solo);
    offsetButton.setForegroundColour (colourFromHexString ("745c4e"));
    offsetButton.setOnColour (colourFromHexString ("d47e2d"));
    offsetButton.setLitColour (colourFromHexString ("d47e2d"));

    rows = makeRows();
    ControlRows::addControls (rows, *this);
    ControlRows::numberWidgets (rows, 0);
    for (auto* button :
         {&undoButton, &redoButton, &groupButton, &offsetButton, static_cast<QVJuce_VORDA_ImageButton*> (&flipButton)})
        button->setBorderWidth (1);
    learnableControls = ControlRows::controlsListed (rows, ControlRows::Lists::learnable);
    flipButton.addActionListener (this);

    makerLogoImage.setImage (EmbeddedPictures::ledSetPicture (2, false), juce::RectanglePlacement::centred);
    makerLogoImage.setInterceptsMouseClicks (false, false);
    tuneSection.addAndMakeVisible (makerLogoImage);
}

QVJuce_VORDA_GlobalView::~QVJuce_VORDA_GlobalView()
{
    editModeListener.callback = nullptr;
    flipButton.removeActionListener (this);
    attachments.clear();
}

ControlRows::Rows QVJuce_VORDA_GlobalView::makeRows()
{
    using ControlRows::Binding;
    // Global rows the voice module's table holds: each module reads them.
    const auto moduleRow = [] (VoiceModuleRow row) { return juce::String (ParameterCatalogue::idOf (row)); };
    const auto global = [] (ProcessorRow row) { return juce::String (ParameterCatalogue::idOf (row)); };
    ControlRows::Rows made;

    // In the order of their attachments; the first ten take part in learning.
    made.emplace_back (vco1Knob)
        .in (vco1Section)
        .bound (Binding::single, moduleRow (VoiceModuleRow::vco1Coarse))
        .listed (learnedHere);
    made.emplace_back (vco2Knob)
        .in (vco2Section)
        .bound (Binding::single, moduleRow (VoiceModuleRow::vco2Coarse))
        .listed (learnedHere);
    made.emplace_back (portamentoKnob)
        .in (portamentoSection)
        .bound (Binding::single, moduleRow (VoiceModuleRow::portamento))
        .listed (learnedHere);
    made.emplace_back (portamentoSplitSwitch)
        .in (portamentoSection)
        .bound (Binding::single, global (ProcessorRow::portamentoSplit))
        .listed (learnedHere);
    made.emplace_back (vibratoRateKnob)
        .in (vibratoSection)
        .bound (Binding::single, global (ProcessorRow::vibratoRate))
        .listed (learnedHere);
    made.emplace_back (vibratoAmountKnob)
        .in (vibratoSection)
        .bound (Binding::single, global (ProcessorRow::vibratoAmount))
        .listed (learnedHere);
    made.emplace_back (vibratoSplitSwitch)
        .in (vibratoSection)
        .bound (Binding::single, global (ProcessorRow::vibratoSplit))
        .listed (learnedHere);
    made.emplace_back (detuneKnob)
        .in (tuneSection)
        .bound (Binding::single, global (ProcessorRow::detune))
        .listed (learnedHere);
    made.emplace_back (vintageKnob)
        .in (tuneSection)
        .bound (Binding::single, global (ProcessorRow::vintage))
        .listed (learnedHere);
    made.emplace_back (octaveSwitch)
        .in (tuneSection)
        .bound (Binding::single, moduleRow (VoiceModuleRow::octave))
        .listed (learnedHere);
    made.emplace_back (referenceToneButton)
        .in (tuneSection)
        .bound (Binding::single, global (ProcessorRow::referenceTone));
    made.emplace_back (bendRangeDisplay)
        .in (tuneSection)
        .bound (Binding::single, moduleRow (VoiceModuleRow::pitchbendAmount));
    made.emplace_back (globalTuneDisplay)
        .in (tuneSection)
        .bound (Binding::single, moduleRow (VoiceModuleRow::globalTune));
    for (auto* button :
         std::initializer_list<QVJuce_View*>{&undoButton, &redoButton, &flipButton, &groupButton, &offsetButton})
        made.emplace_back (*button).in (editSection);
    return made;
}

//==============================================================================
void QVJuce_VORDA_GlobalView::createAttachments (juce::AudioProcessorValueTreeState& state)
{
    // The lit one goes back to normal editing; the other one takes its place.
    groupButton.onClick = [this] (float on) { switchEditMode (on != 0.0f ? 0.0f : 1.0f, offsetButton); };
    offsetButton.onClick = [this] (float on) { switchEditMode (on != 0.0f ? 2.0f : 1.0f, groupButton); };

    if (auto* editMode =
            state.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::editMode)))
    {
        editModeListener.attachToParameter (editMode);
        editModeListener.callback = [this] { updateEditModeButtons(); };
    }

    for (const auto& row : rows)
        if ((row.lists & ControlRows::Lists::learnable) != 0)
            row.control->setParameterID (row.parameter);

    attachments.clear();
    for (const auto& row : rows)
        if (row.binding == ControlRows::Binding::single)
            if (auto* parameter = state.getParameter (row.parameter))
                attachments.push_back (
                    std::make_unique<GUIAttachment> (*parameter, *row.control, getUndoManager(), parameterDisplay));
}

void QVJuce_VORDA_GlobalView::refreshAttachments()
{
    for (auto& attachment : attachments)
        attachment->refreshFromParameter();
}

void QVJuce_VORDA_GlobalView::clearShownControllerNumbers()
{
    for (auto* control : learnableControls)
        if (control->getMidiCCNumber() != -1)
        {
            control->setMidiCCNumber (-1);
            control->repaint();
        }
}

void QVJuce_VORDA_GlobalView::switchEditMode (float mode, QVJuce_View& otherButton)
{
    // The tree takes the change at once, inside the new transaction: one undo brings the mode back.
    auto& state = processor.getParameterState();
    auto* undo = getUndoManager();
    ParameterStateSync::writePendingValuesToTree (state);
    if (undo != nullptr)
        undo->beginNewTransaction();
    ParameterStateSync::setPlainValue (
        state, ParameterCatalogue::idOf (ParameterCatalogue::HostOnlyParameter::editMode), mode, undo);
    if (otherButton.getValue() == 1.0f)
        otherButton.setValue (0.0f);
}

void QVJuce_VORDA_GlobalView::updateEditModeButtons()
{
    switch (static_cast<int> (editModeListener.getValue()))
    {
    case 0:
        offsetButton.setValue (0.0f);
        groupButton.setValue (1.0f);
        break;
    case 1:
        groupButton.setValue (0.0f);
        offsetButton.setValue (0.0f);
        break;
    case 2:
        offsetButton.setValue (1.0f);
        groupButton.setValue (0.0f);
        break;
    default:
        break;
    }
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

//==============================================================================
void QVJuce_VORDA_GlobalView::paint (juce::Graphics& g)
{
    fillBackground (getLocalBounds(), g);
    g.setColour (Palette::ink);
    g.drawRect (getLocalBounds(), 1);

    // Joins the tops of RATE and AMOUNT, whatever the panel's size.
    const auto& v = vibratoSection;
    const auto& r = vibratoRateKnob;
    const auto& a = vibratoAmountKnob;
    const float x1 = static_cast<float> (v.getX() + r.getX() + 0.5 * r.getWidth());
    const float x2 = static_cast<float> (v.getX() + a.getX() + 0.5 * a.getWidth());
    const float y1 = static_cast<float> (v.getY() + r.getY() + 0.125 * r.getHeight());
    const float y2 = static_cast<float> (v.getY() + r.getY() + 0.065 * r.getHeight());
    vibratoBracket.clear();
    vibratoBracket.startNewSubPath (x1, y1);
    vibratoBracket.lineTo (x1, y2);
    vibratoBracket.lineTo (x2, y2);
    vibratoBracket.lineTo (x2, y1);
    g.strokePath (vibratoBracket, juce::PathStrokeType (1.0f));
}

void QVJuce_VORDA_GlobalView::resized()
{
    const double W = getWidth(), H = getHeight();
    const double k = 0.152 * W;
    const int e = truncated (k), b = truncated (0.35 * k);
    const int captionWidth = truncated (0.2 * W), captionHigh = truncated (0.04 * H);
    const int switchWidth = truncated (0.05 * W), switchHigh = truncated (0.135 * W);
    const auto captionFont = panelFont (captionHeight::stripCaption, H);
    const auto titleFont = panelFont (0.06, H);

    // The top row's y is a fraction of the width.
    const auto box = [&] (QVJuce_View& section, double x, double y, double w, double h)
    {
        section.setBounds (truncated (x), truncated (y), truncated (w), truncated (h));
        section.setDashLength (static_cast<float> (truncated (0.01023 * W)));
        section.setDashedOutlineWidth (static_cast<float> (0.000425 * W));
        section.setDashGap (static_cast<float> (truncated (0.006138 * W)));
        section.setCornerSize (truncated (0.01593 * W));
    };
    box (vco1Section, 0.05 * W, 0.03 * W, 0.235 * W, 0.34 * H);
    box (vco2Section, 0.325 * W, 0.03 * W, 0.235 * W, 0.34 * H);
    box (portamentoSection, 0.62 * W, 0.03 * W, 0.3375 * W, 0.34 * H);
    box (vibratoSection, 0.05 * W, 0.425 * H, 0.45 * W, 0.34 * H);
    box (tuneSection, 0.535 * W, 0.425 * H, 0.42 * W, 0.5 * H);
    box (editSection, 0.06 * W, 0.785 * H, 0.43 * W, 0.135 * H);

    const double V1 = vco1Section.getHeight();
    const auto title = [&] (Caption caption, const juce::Component& section)
    {
        auto& label = getCaption (caption);
        label.setFont (titleFont);
        centre (label, vco1Section.getWidth(), truncated (0.2 * V1), section.getWidth() / 2, truncated (0.11 * V1));
    };
    const auto captionAt = [&] (Caption caption, double x, double y, int width, int height)
    {
        auto& label = getCaption (caption);
        label.setFont (captionFont);
        centre (label, width, height, truncated (x), truncated (y));
    };
    const auto caption = [&] (Caption which, double x, double y)
    { captionAt (which, x, y, captionWidth, captionHigh); };
    const auto place = [] (juce::Component& c, int w, int h, double x, double y)
    { centre (c, w, h, truncated (x), truncated (y)); };

    for (auto [section, knob, titleCaption, frequency] :
         {std::tuple{&vco1Section, &vco1Knob, vco1Title, vco1Frequency},
          std::tuple{&vco2Section, &vco2Knob, vco2Title, vco2Frequency}})
    {
        place (*knob, e, e, section->getWidth() / 2, 0.62 * section->getHeight());
        title (titleCaption, *section);
        caption (frequency, section->getWidth() / 2, knob->getY());
    }

    // UPPER, BOTH and LOWER beside a group switch, top to bottom.
    const auto groupCaptions = [&] (const juce::Component& s, Caption upper, Caption both, Caption lower)
    {
        const double x = s.getX() + 1.85 * s.getWidth();
        const int width = truncated (0.1 * W);
        for (auto [which, fraction] : {std::pair{upper, 0.2}, std::pair{both, 0.5}, std::pair{lower, 0.82}})
        {
            captionAt (which, x, s.getY() + fraction * s.getHeight(), width, captionHigh);
            // The left-justified words would start on the switch's edge: a little air between them.
            getCaption (which).setBorderSize ({0, s.getRight() + s.getWidth() / 4 - getCaption (which).getX(), 0, 0});
        }
    };
    {
        const double bw = portamentoSection.getWidth(), bh = portamentoSection.getHeight();
        place (portamentoKnob, e, e, 0.3 * bw, 0.6 * bh);
        place (portamentoSplitSwitch, switchWidth, switchHigh, 0.65 * bw, 0.6 * bh);
        title (portamentoTitle, portamentoSection);
        groupCaptions (portamentoSplitSwitch, portamentoUpper, portamentoBoth, portamentoLower);
    }
    {
        const double bw = vibratoSection.getWidth(), bh = vibratoSection.getHeight();
        place (vibratoRateKnob, e, e, 0.15 * bw, 0.635 * bh);
        place (vibratoAmountKnob, e, e, 0.45 * bw, 0.635 * bh);
        place (vibratoSplitSwitch, switchWidth, switchHigh, 0.7 * bw, 0.635 * bh);
        title (vibratoTitle, vibratoSection);
        groupCaptions (vibratoSplitSwitch, vibratoUpper, vibratoBoth, vibratoLower);
        for (auto [which, knob] :
             {std::pair{vibratoRate, &vibratoRateKnob}, std::pair{vibratoAmount, &vibratoAmountKnob}})
            caption (which, knob->getX() + 0.5 * knob->getWidth(), knob->getY() + 0.85 * knob->getHeight());
    }
    {
        const double bw = tuneSection.getWidth(), bh = tuneSection.getHeight();
        place (detuneKnob, e, e, 0.2 * bw, 0.43 * bh);
        place (vintageKnob, e, e, 0.8 * bw, 0.43 * bh);
        place (octaveSwitch, switchWidth, switchHigh, 0.5 * bw, 0.43 * bh);
        const int displayWidth = truncated (0.24 * bw), displayHigh = truncated (0.2 * bh);
        place (bendRangeDisplay, displayWidth, displayHigh, 0.2 * bw, 0.8 * bh);
        place (globalTuneDisplay, displayWidth, displayHigh, 0.8 * bw, 0.8 * bh);
        const int q = truncated (0.4 * b);
        const auto& t = globalTuneDisplay;
        referenceToneButton.setBounds (t.getRight() - q, t.getY(), q, q);
        // In the display's corner: in front of it, or it could not be seen or pressed.
        referenceToneButton.toFront (false);
        place (makerLogoImage, truncated (0.27 * bw), truncated (0.23 * bh), 0.5 * bw, 0.8 * bh);

        title (tuneTitle, tuneSection);
        for (auto [which, knob] : {std::pair{detune, &detuneKnob}, std::pair{vintage, &vintageKnob}})
            caption (which, knob->getX() + 0.5 * knob->getWidth(), knob->getY() + 0.09 * knob->getHeight());
        const auto& s = octaveSwitch;
        caption (octaveUp, s.getX() + 0.5 * s.getWidth(), s.getY());
        caption (octaveDown, s.getX() + 0.5 * s.getWidth(), s.getBottom());
        const auto& r = referenceToneButton;
        // Kept inside the box, whose edge would cut the words: moved in from the edge, never narrowed.
        const double toneX = std::min (r.getX() + 0.5 * r.getWidth(), tuneSection.getWidth() - 0.5 * captionWidth);
        // Its second line ends on the display's top edge instead of running into the display.
        captionAt (referenceTone, toneX, r.getY() - 0.04 * H, captionWidth, truncated (0.08 * H));
        for (auto [which, display] :
             {std::pair{bendRange, &bendRangeDisplay}, std::pair{globalTune, &globalTuneDisplay}})
            caption (which, display->getX() + 0.5 * display->getWidth(), display->getY() + 1.25 * display->getHeight());
    }

    // The edit row, its captions just below the box.
    const int side = truncated (1.2 * b);
    const double bw = editSection.getWidth(), bh = editSection.getHeight();
    const std::array<std::pair<QVJuce_View*, Caption>, 5> editKeys{{{&undoButton, undoCaption},
                                                                    {&redoButton, redoCaption},
                                                                    {&flipButton, flipCaption},
                                                                    {&groupButton, groupCaption},
                                                                    {&offsetButton, offsetCaption}}};
    for (std::size_t i = 0; i < editKeys.size(); ++i)
    {
        const double f = 0.1 + 0.2 * static_cast<double> (i);
        place (*editKeys[i].first, side, side, f * bw, bh / 2);
        caption (editKeys[i].second, editSection.getX() + f * bw, editSection.getY() + 1.2 * bh);
    }
}
