/*
 * Draws buttons from a strip picture that holds the off face in its left half and the on face in
 * its right. The framed buttons paint in layers: shadow, coloured fill, strip half, caption and,
 * in learn mode, the overlay on top. Presses and gestures come from the base button, while the
 * flip and zoom buttons replace the release. The zoom button chooses its face from its selected,
 * latched and lock flags and not from its value.
 */
#include "widgets/QVJuce_ImageButton.h"

#include "widgets/ActionMessages.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/Palette.h"
#include "widgets/PicturesAtDrawnSize.h"

void QVJuce_ImageButton::setStripImage (const juce::Image& image)
{
    stripImage = image;
    repaint();
}

void QVJuce_ImageButton::drawStripHalf (juce::Graphics& g, juce::Rectangle<int> area, bool onHalf) const
{
    // Without a valid strip nothing is drawn, and whatever the caller painted beneath stays
    // visible.
    if (!stripImage.isValid())
        return;

    // An 80-pixel strip is read from 0 to 40 or from 40 to 80. With an odd width the last column
    // is left out.
    const int halfWidth = stripImage.getWidth() / 2;
    PicturesAtDrawnSize::draw (g, stripImage, {onHalf ? halfWidth : 0, 0, halfWidth, stripImage.getHeight()},
                               area.toFloat());
}

void QVJuce_ImageButton::paint (juce::Graphics& g)
{
    drawStripHalf (g, getLocalBounds(), value == maximum);

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}

//==============================================================================
QVJuce_VORDA_ImageButton::QVJuce_VORDA_ImageButton()
{
    colours[foregroundColour] = Palette::keyFace;
    onColour = Palette::litCorner;
    litColour = Palette::litKey;
    stripImage = EmbeddedPictures::imageButtonFaces();
}

void QVJuce_VORDA_ImageButton::paintShadow (juce::Graphics& g) const
{
    // Cast by the whole bounds, one pixel down. The face drawn later covers the middle, so the
    // shadow remains visible in the border strip.
    if (borderWidth > 0)
        juce::DropShadow (juce::Colour (shadowColour), borderWidth, {0, 1}).drawForRectangle (g, getLocalBounds());
}

juce::Rectangle<int> QVJuce_VORDA_ImageButton::innerArea() const
{
    // The border comes off both sides: 40 by 40 with a border of 3 leaves 34 by 34 starting at 3,
    // 3.
    return {borderWidth, borderWidth, getWidth() - 2 * borderWidth, getHeight() - 2 * borderWidth};
}

void QVJuce_VORDA_ImageButton::paintCaption (juce::Graphics& g, juce::Rectangle<int> area,
                                             const juce::Font& captionFontToUse) const
{
    if (!showText)
        return;

    g.setColour (juce::Colours::black);
    g.setFont (captionFontToUse);
    g.drawText (text, area, juce::Justification::centred, true);
}

void QVJuce_VORDA_ImageButton::paint (juce::Graphics& g)
{
    paintShadow (g);
    const auto inner = innerArea();
    // Read once, so that the fill and the strip half agree. It follows the press instead of the
    // value after setShowsPressedState.
    const bool on = looksOn();

    if (on)
        g.setColour (litColour.withBrightness (1.0f).withMultipliedSaturation (0.8f));
    else
        g.setColour (colours[foregroundColour].withBrightness (0.725f).withMultipliedSaturation (0.4f));
    g.fillRect (inner);
    drawStripHalf (g, inner, on);

    paintCaption (g, inner, captionFont (0.7f * static_cast<float> (getHeight()), true));

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}

//==============================================================================
void QVJuce_VORDA_GlobalFlipImageButton::mouseUp (const juce::MouseEvent&)
{
    // Learn mode suppresses the step but not the message below, which then repeats the current
    // value.
    if (!midiLearnMode)
    {
        pressed = false;
        stepValue();
    }

    endParameterGesture();
    sendActionMessage (ActionMessages::compose (ActionMessages::globalFlip, getValue()));
    repaint();
}

//==============================================================================
QVJuce_VORDA_ZoomImageButton::QVJuce_VORDA_ZoomImageButton()
{
    value = 0.0f;
    colours[backgroundColour] = juce::Colour (0xFF808080);
    colours[foregroundColour] = Palette::litKey;
}

void QVJuce_VORDA_ZoomImageButton::setValue (float newValue)
{
    // A selected button at 1 refuses each new value, even 0. To switch it off, call setSelected
    // (false) before setValue (0).
    if (selected && value == 1.0f)
        return;

    value = newValue;
    repaint();
}

void QVJuce_VORDA_ZoomImageButton::setSelected (bool shouldBeSelected)
{
    // Leaves the value alone; it changes the face and arms or releases the guard in setValue.
    selected = shouldBeSelected;
    repaint();
}

void QVJuce_VORDA_ZoomImageButton::setLatched (bool shouldBeLatched)
{
    latched = shouldBeLatched;
    repaint();
}

void QVJuce_VORDA_ZoomImageButton::setLockMode (bool shouldShowLocks)
{
    lockMode = shouldShowLocks;
    repaint();
}

void QVJuce_VORDA_ZoomImageButton::mouseUp (const juce::MouseEvent&)
{
    if (!midiLearnMode)
    {
        pressed = false;
        // Goes through setValue, so clicking a selected button that is at 1 leaves it at 1.
        setValue (getValue() == 0.0f ? 1.0f : 0.0f);
    }

    endParameterGesture();

    // The gesture is already closed, so the callback may delete the button; the repaint is then
    // skipped. The callback runs in learn mode too.
    juce::Component::BailOutChecker checker (this);
    if (onRelease)
        onRelease();
    if (!checker.shouldBailOut())
        repaint();
}

void QVJuce_VORDA_ZoomImageButton::paint (juce::Graphics& g)
{
    paintShadow (g);
    const auto inner = innerArea();
    const juce::Colour white (0xFFFFFFFF);

    juce::Colour face;
    bool onHalf;
    // Outside lock mode, selected wins over latched, and a button with both flags shows the off
    // half in the selected colour. In lock mode selected is ignored and latched alone decides.
    // Each branch must set both the fill and the half, as neither has a useful starting value.
    if (!lockMode)
    {
        if (selected)
        {
            face = colours[foregroundColour];
            onHalf = false;
        }
        else if (latched)
        {
            face = white.withBrightness (0.9f);
            onHalf = true;
        }
        else
        {
            face = colours[backgroundColour].withBrightness (0.725f);
            onHalf = false;
        }
    }
    else
    {
        face = latched ? white.withBrightness (0.9f) : colours[foregroundColour].withBrightness (1.0f);
        onHalf = latched;
    }

    g.setColour (face);
    g.fillRect (inner);
    drawStripHalf (g, inner, onHalf);

    paintCaption (g, inner, captionFont (0.7f * static_cast<float> (getHeight()), true));

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}
