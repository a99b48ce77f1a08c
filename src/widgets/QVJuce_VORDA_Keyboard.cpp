/*
 * Stacks a split slider over a JUCE MIDI keyboard and keeps both in proportion to the widget.
 * Mouse notes go straight from the JUCE keyboard into the shared keyboard state, so no note
 * handling is done here. The slider reaches back through its owner pointer to ask the keys where
 * its triangle belongs. Drum Mode arrives through a parameter listener that only triggers a
 * repaint; paint then reads the current value and draws the mark behind the child components.
 */
#include "widgets/QVJuce_VORDA_Keyboard.h"

#include "engine/ParameterCatalogue.h"

QVJuce_VORDA_Keyboard::kboardSplit::kboardSplit()
{
    vertical = false;
    continuous = false;
    // The range is 36 to 85: the upper end lies one above the top key.
    minimum = static_cast<float> (lowestNote);
    maximum = static_cast<float> (highestNote + 1);
    setValue (60.0f);
}

float QVJuce_VORDA_Keyboard::kboardSplit::getTriangleTipX() const
{
    // There is no owner until the keyboard's constructor sets it, and without one there are no
    // keys to measure.
    if (owner == nullptr)
        return 0.0f;

    auto& keys = owner->keyboardComponent;
    const int note = static_cast<int> (getValue());
    // Adding 12 before the second remainder keeps the pitch class in 0 to 11 even for a negative
    // note. The listed classes are D, E, G, A and B, the white keys with a black key on their
    // left. Note 62 is class 2, so the tip lies at the start of key 61 plus one black key width;
    // note 60 uses its own start.
    switch (((note % 12) + 12) % 12)
    {
    case 2:
    case 4:
    case 7:
    case 9:
    case 11:
        return keys.getKeyStartPosition (note - 1) + keys.getKeyWidth() * keys.getBlackNoteWidthProportion();
    default:
        return keys.getKeyStartPosition (note);
    }
}

void QVJuce_VORDA_Keyboard::kboardSplit::paint (juce::Graphics& g)
{
    const auto h = static_cast<float> (getHeight());
    g.fillAll (juce::Colours::black);

    const float x = getTriangleTipX();
    juce::Path triangle;
    // In a strip 20 high the tip touches the bottom edge at y 20, and the upper corners lie at y
    // 10, 5 pixels to either side.
    triangle.startNewSubPath (x, h);
    triangle.lineTo (x - 0.25f * h, 0.5f * h);
    triangle.lineTo (x + 0.25f * h, 0.5f * h);
    triangle.closeSubPath();
    g.setColour (juce::Colour (markColour));
    g.fillPath (triangle);
}

//==============================================================================
QVJuce_VORDA_Keyboard::QVJuce_VORDA_Keyboard (juce::MidiKeyboardState& state,
                                              juce::AudioProcessorValueTreeState& parameters)
    : keyboardState (&state), keyboardComponent (state, juce::KeyboardComponentBase::horizontalKeyboard),
      parameterState (&parameters)
{
    // The keys change with every press: nothing to keep.
    setBufferedToImage (false);
    splitSlider.owner = this;

    using Keys = juce::MidiKeyboardComponent;
    // Fully transparent, which hides the note names; the mouse-over colour below removes the hover
    // tint in the same way.
    keyboardComponent.setColour (Keys::textLabelColourId, juce::Colour (0x00FFFFFF));
    keyboardComponent.setColour (Keys::keyDownOverlayColourId, juce::Colour (0xFFD3D3D3));
    keyboardComponent.setColour (Keys::mouseOverKeyOverlayColourId, juce::Colour (0x00FFFFFF));
    keyboardComponent.setAvailableRange (lowestNote, highestNote);
    keyboardComponent.setBlackNoteLengthProportion (0.6f);
    keyboardComponent.setBlackNoteWidthProportion (0.6f);
    keyboardComponent.setColour (Keys::keySeparatorLineColourId, juce::Colours::black);
    keyboardComponent.setColour (Keys::whiteNoteColourId, colourFromHexString ("F2EDE6"));
    // The display mask has one bit per channel, with channel 1 at bit 0, while setMidiChannel
    // takes the channel number itself.
    keyboardComponent.setMidiChannelsToDisplay (1 << (midiChannel - 1));
    keyboardComponent.setMidiChannel (midiChannel);
    keyboardComponent.setOpaque (true);
    // Keyboard focus stays with the editor's commands; the computer keys play nothing here.
    keyboardComponent.setWantsKeyboardFocus (false);
    keyboardComponent.clearKeyMappings();
    keyboardComponent.setScrollButtonsVisible (false);

    addAndMakeVisible (keyboardComponent);
    addAndMakeVisible (splitSlider);

    // If the parameter is missing or of another type, the listener stays unattached and
    // showsDrumModeMark returns false.
    if (auto* drumMode = dynamic_cast<juce::RangedAudioParameter*> (
            parameters.getParameter (ParameterCatalogue::idOf (ParameterCatalogue::ProcessorRow::drumMode))))
    {
        drumModeListener.attachToParameter (drumMode);
        drumModeListener.callback = [this] { repaint(); };
    }
}

QVJuce_VORDA_Keyboard::~QVJuce_VORDA_Keyboard()
{
    // The callback captures this, so it is dropped first and cannot repaint a keyboard that is
    // being torn down.
    drumModeListener.callback = nullptr;
    // The framework keyboard lets go of its held keys when its key mappings are cleared: exactly the
    // notes it sent itself.
    keyboardComponent.clearKeyMappings();
}

float QVJuce_VORDA_Keyboard::keyWidthFor (int width)
{
    // The division is between integers, so widths 960 to 1007 all give 20 and a key width of 33.8.
    // At 978 the limit below is 978 / 29, about 33.72, and wins; at 1000 it is about 34.48, and
    // 33.8 stands.
    const auto proportional =
        static_cast<float> (static_cast<double> (static_cast<float> (width / (highestNote - lowestNote))) * 1.69);
    // The proportional width runs past the last key at some widths (978 of the design size among
    // them): no wider than lets every white key fit.
    return std::min (proportional, static_cast<float> (width) / static_cast<float> (numWhiteKeys));
}

void QVJuce_VORDA_Keyboard::resized()
{
    const int w = getWidth(), h = getHeight();
    // A tenth of the height, truncated: 9 for a height of 97. getDrumModeMarkArea repeats this sum
    // and must change with it, or the caption leaves the strip.
    const int strip = std::min (h, static_cast<int> (0.1 * h));
    splitSlider.setBounds (0, 0, w, strip);
    keyboardComponent.setBounds (0, strip, w, h - strip);

    const float keyWidth = keyWidthFor (w);
    if (keyWidth != keyboardComponent.getKeyWidth())
        keyboardComponent.setKeyWidth (keyWidth);
}

void QVJuce_VORDA_Keyboard::setSplitSliderVisible (bool shouldBeVisible)
{
    splitSlider.setVisible (shouldBeVisible);
}

bool QVJuce_VORDA_Keyboard::showsDrumModeMark() const
{
    return drumModeListener.getParameter() != nullptr && drumModeListener.getValue() == 1.0f;
}

juce::Rectangle<float> QVJuce_VORDA_Keyboard::getDrumModeMarkArea() const
{
    const float k = keyboardComponent.getKeyWidth();
    // Key 48 starts seven white keys from the left and key 55 ends at twelve, so the area begins a
    // quarter key before the first and is 5.25 keys wide.
    return {6.75f * k, 0.0f, 12.0f * k - 6.75f * k, static_cast<float> (static_cast<int> (0.1 * getHeight()))};
}

void QVJuce_VORDA_Keyboard::paint (juce::Graphics& g)
{
    if (!showsDrumModeMark())
        return;

    const float k = keyboardComponent.getKeyWidth();
    const auto h = static_cast<float> (getHeight());
    const auto area = getDrumModeMarkArea();

    juce::Path mark;
    // The triangle reaches far down the widget, but the opaque keyboard is a child and paints over
    // it, so only the part in the top strip shows.
    mark.startNewSubPath (6.75f * k, 0.0f);
    mark.lineTo (9.25f * k, 0.89285f * h);
    mark.lineTo (12.0f * k, 0.0f);
    mark.closeSubPath();
    g.setColour (juce::Colour (markColour));
    g.strokePath (mark, juce::PathStrokeType (2.0f));
    g.fillPath (mark);

    g.setColour (juce::Colours::white);
    g.setFont (captionFont (0.8f * area.getHeight()));
    g.drawText ("DRUM MODE", area, juce::Justification::centred, true);
}
