/*
 * Turns presses and releases into value changes, onClick calls and action messages, and paints the
 * lamp from one of two frames of an image strip. A press calls onClick before the value becomes 1;
 * a release sets 0 first and then calls onClick. Since the callback may delete the lamp, both
 * handlers check for that before touching members again.
 */
#include "widgets/QVJuce_VORDA_LED.h"

#include "widgets/ActionMessages.h"
#include "widgets/Palette.h"
#include "widgets/PicturesAtDrawnSize.h"

QVJuce_VORDA_LED::QVJuce_VORDA_LED()
{
    borderWidth = 1;
    colours[backgroundColour] = Palette::panel;
    colours[foregroundColour] = Palette::panel;
    stripImage = imageSet.getImage (0);
}

void QVJuce_VORDA_LED::sendState()
{
    sendActionMessage (ActionMessages::compose (ActionMessages::lampGesture, getValue(), widgetNumber));
}

void QVJuce_VORDA_LED::mouseDown (const juce::MouseEvent&)
{
    if (disabled || midiLearnMode)
        return;

    pressed = true;
    juce::Component::BailOutChecker checker (this);
    if (onClick)
        onClick (1.0f);
    if (checker.shouldBailOut())
        return;

    setValue (1.0f);
    sendState();
    repaint();
}

void QVJuce_VORDA_LED::mouseUp (const juce::MouseEvent&)
{
    // In learn mode a release leaves the value alone and skips onClick, but still sends the
    // current value.
    if (!midiLearnMode)
    {
        pressed = false;
        setValue (0.0f);

        juce::Component::BailOutChecker checker (this);
        if (onClick)
            onClick (0.0f);
        if (checker.shouldBailOut())
            return;
    }

    sendState();
    repaint();
}

void QVJuce_VORDA_LED::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    // A tenth of the height, rounded down: height 24 gives 2, and below 10 there is neither halo
    // nor inset.
    borderWidth = static_cast<int> (0.1f * static_cast<float> (height));

    if (width == 0 || height == 0)
        return;

    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    if (borderWidth > 0)
    {
        juce::Path halo;
        halo.addCentredArc (0.5f * w, 0.5f * h, 0.25f * w, 0.25f * w, 0.0f, 0.0f, juce::MathConstants<float>::twoPi,
                            true);
        halo.closeSubPath();
        juce::DropShadow (juce::Colours::black, borderWidth, {0, 1}).drawForPath (g, halo);
    }

    if (!stripImage.isValid())
        return;

    const int frameWidth = stripImage.getWidth() / 2;
    // The left half of the strip is shown unless value equals maximum exactly.
    const int sourceX = value == maximum ? frameWidth : 0;
    PicturesAtDrawnSize::draw (
        g, stripImage, {sourceX, 0, frameWidth, stripImage.getHeight()},
        juce::Rectangle<int> (borderWidth, 0, width - 2 * borderWidth, height - 2 * borderWidth).toFloat());
}
