/*
 * Paints the key from back to front: shadow, dark rim, face, a white wash, then either a neutral
 * sheen or the lit colour with a glow, and last the caption and the MIDI-learn overlay. The held
 * and on states are inherited from the base button and only read here. The drag key shares all of
 * this drawing and answers a drag with an action message.
 */
#include "widgets/QVJuce_VORDA_Button.h"

#include "widgets/ActionMessages.h"
#include "widgets/Palette.h"

QVJuce_VORDA_Button::QVJuce_VORDA_Button() : faceColour (Palette::keyFace)
{
    outlineWidth = 1;
    cornerSize = 2;
    borderWidth = 1;
    colours[backgroundColour] = Palette::panel;
    colours[outlineColour] = juce::Colour (0xFF000000);
    colours[foregroundColour] = Palette::keyMark;
    onColour = juce::Colour (0x00FFFFFF);
    litColour = Palette::litKey;
}

void QVJuce_VORDA_Button::setFaceColour (juce::Colour colour)
{
    faceColour = colour;
    repaint();
}

void QVJuce_VORDA_Button::paint (juce::Graphics& g)
{
    outlineWidth = 1;

    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto border = static_cast<float> (borderWidth);

    // The rim touches the top edge but leaves one border free at each side and two below, so the
    // shadow, shifted one pixel down, has room to show.
    const auto rim = juce::Rectangle<float> (border, 0.0f, width - 2.0f * border, height - 2.0f * border);
    if (rim.getWidth() == 0.0f || rim.getHeight() == 0.0f)
        return;

    // A key that is down (held or on) casts no shadow.
    const int shadowRadius = static_cast<int> (0.08f * height);
    // The radius is truncated: a key 12 pixels high gets 0 and no shadow, one 13 high gets 1. A
    // JUCE drop shadow needs a radius above 0.
    if (!pressed && value != maximum && borderWidth > 0 && shadowRadius > 0)
    {
        juce::Path shadowShape;
        shadowShape.addRoundedRectangle (rim, static_cast<float> (cornerSize));
        juce::DropShadow (juce::Colour (shadowColour), shadowRadius, {0, 1}).drawForPath (g, shadowShape);
    }

    g.setColour (colours[outlineColour]);
    g.fillRoundedRectangle (rim, 0.1f * height);

    // Half a pixel smaller than the rim on every side, so a thin line of the outline colour stays
    // visible around the face.
    const auto face =
        juce::Rectangle<float> (border + 0.5f, 0.5f, width - 2.0f * border - 1.0f, height - 2.0f * border - 1.0f);
    const float faceCorner = 0.15f * height;
    g.setColour (faceColour);
    g.fillRoundedRectangle (face, faceCorner);
    // withAlpha replaces the alpha, so the fully transparent white set in the constructor still
    // gives a 20 percent wash.
    g.setColour (onColour.withAlpha (0.2f));
    g.fillRoundedRectangle (face, faceCorner);

    const auto centre = face.getCentre();
    if (!looksOn())
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x1A808080), centre, juce::Colour (0x66FFFFFF),
                                                 {face.getWidth() / 3.0f, 0.0f}, true));
        g.fillRoundedRectangle (face, faceCorner);
    }
    else
    {
        g.setColour (litColour);
        g.fillRoundedRectangle (face, faceCorner);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x80FFFFFF), centre, juce::Colour (0x33FFFFFF),
                                                 {face.getWidth() / 4.0f, 0.0f}, true));
        g.fillRoundedRectangle (face, faceCorner);
    }

    if (showText)
    {
        g.setColour (colours[textColour]);
        g.setFont (font);
        g.drawText (text, face, juce::Justification::centred, true);
    }

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}

void QVJuce_VORDA_MidiDragButton::mouseDrag (const juce::MouseEvent&)
{
    sendActionMessage (ActionMessages::midiDrag);
}
