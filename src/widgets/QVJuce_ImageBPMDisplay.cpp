/*
 * Keeps a tempo value and the label that shows it in step, and turns drags and clicks into changes
 * of that value. The label holds its own copy of the text, so the methods here that change the
 * value or the sync mode also refresh it. A press sends a begin message and the release an end
 * message, with the dragged values between them. Because setValue does not clamp here, the drag
 * and the release apply the limits themselves. Painting draws the background and the picture; the
 * label, as a child, appears on top.
 */
#include "widgets/QVJuce_ImageBPMDisplay.h"

#include "widgets/ActionMessages.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/Palette.h"
#include "widgets/PicturesAtDrawnSize.h"

#include <cmath>

QVJuce_ImageBPMDisplay::QVJuce_ImageBPMDisplay() : backgroundPicture (EmbeddedPictures::tempoScreen())
{
    minimum = 0.0f;
    maximum = 127.0f;
    defaultValue = 60.0f;
    continuous = false;
    colours[backgroundColour] = Palette::ink;
    colours[outlineColour] = Palette::ink;
    colours[foregroundColour] = juce::Colour (0xFFFF4500);
    // Names the base version, so the label is not written before it is set up; updateCaption fills
    // it at the end.
    QVJuce_View::setValue (60.0f);

    captionGlow.setGlowProperties (glowRadius, juce::Colour (0xFFF5F5F5));
    caption.setEditable (false, false, false);
    caption.setWantsKeyboardFocus (false);
    // Lets clicks pass through the label, which covers most of the display and would otherwise
    // take the presses and drags.
    caption.setInterceptsMouseClicks (false, false);
    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    caption.setJustificationType (juce::Justification::centred);
    caption.setComponentEffect (&captionGlow);
    addAndMakeVisible (caption);
    updateCaption();
}

QVJuce_ImageBPMDisplay::~QVJuce_ImageBPMDisplay()
{
    // The label keeps a plain pointer to the effect. captionGlow is declared after caption and so
    // destroyed before it; without this line the label would briefly point at a dead object.
    caption.setComponentEffect (nullptr);
}

juce::String QVJuce_ImageBPMDisplay::captionText() const
{
    // The fraction is cut off, not rounded: 120.9 shows as "120". Sync mode hides the number but
    // leaves the value alone.
    return syncMode ? juce::String ("SYNC") : juce::String (static_cast<int> (std::trunc (value)));
}

void QVJuce_ImageBPMDisplay::updateCaption()
{
    caption.setText (captionText(), juce::dontSendNotification);
}

void QVJuce_ImageBPMDisplay::setValue (float newValue)
{
    // The value as given: no clamping, as a bound parameter's maximum may lie above the display's.
    value = newValue;
    updateCaption();
}

void QVJuce_ImageBPMDisplay::setNormalisedValue (float newPosition)
{
    QVJuce_View::setNormalisedValue (newPosition);
    updateCaption();
}

void QVJuce_ImageBPMDisplay::setSyncMode (bool on)
{
    syncMode = on;
    updateCaption();
    repaint();
}

void QVJuce_ImageBPMDisplay::sendMessage (const char* head)
{
    sendActionMessage (ActionMessages::compose (head, widgetNumber));
}

void QVJuce_ImageBPMDisplay::mouseDown (const juce::MouseEvent& event)
{
    if (!mouseEnabled)
        return;

    if (dragMode)
    {
        mouseDownPosition = event.position;
        dragStartValue = value;
    }
    else
    {
        pressed = true;
        stepUp = static_cast<float> (getHeight() / 2) > event.position.y;
    }

    sendMessage (ActionMessages::gestureBegin);
    handleAsyncUpdate();
}

void QVJuce_ImageBPMDisplay::mouseDrag (const juce::MouseEvent& event)
{
    if (disabled || !dragMode)
        return;

    // A drag over the full 147 pixels does not cover the range. With 0 to 127 it gives a travel of
    // 127 and a change of 0.001 * 127 * 127, about 16.1, so one step takes about 9 pixels.
    const float travel = (mouseDownPosition.y - event.position.y) / pixelsPerSpan * (maximum - minimum);
    float newValue = dragStartValue + 0.001f * maximum * travel;
    newValue = std::min (maximum, std::max (minimum, newValue));
    if (!continuous)
        newValue = std::trunc (newValue);

    setValue (newValue);
    repaint();
    // This message starts with the value and has no head word, unlike the begin and end messages
    // around it.
    sendActionMessage (juce::String (getValue()) + "," + juce::String (widgetNumber));
    handleAsyncUpdate();
}

void QVJuce_ImageBPMDisplay::mouseUp (const juce::MouseEvent&)
{
    pressed = false;

    if (!dragMode && !continuous)
        value += stepUp ? 1.0f : -1.0f;
    // Clamped after the step, so 127 plus one stays 127. The value is written directly here, which
    // is why the caption needs its own refresh.
    value = std::min (maximum, std::max (minimum, value));
    updateCaption();

    repaint();
    sendMessage (ActionMessages::gestureEnd);
    handleAsyncUpdate();
}

void QVJuce_ImageBPMDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    if (!mouseEnabled || !dragMode)
        return;

    setValue (defaultValue);
    // A listener may delete the display, and the repaint and message that follow still need it.
    juce::Component::BailOutChecker checker (this);
    handleAsyncUpdate();
    if (checker.shouldBailOut())
        return;

    repaint();
    sendActionMessage (ActionMessages::compose (ActionMessages::lampGesture, getValue(), widgetNumber));
}

void QVJuce_ImageBPMDisplay::resized()
{
    const int w = getWidth(), h = getHeight();
    font = juce::Font (getMenloTypeface())
               .withHeight (juce::jlimit (0.1f, 10000.0f, textHeightFraction * static_cast<float> (h)));
    caption.setFont (
        juce::Font (getMenloTypeface()).withHeight (juce::jlimit (0.1f, 10000.0f, 0.5f * static_cast<float> (h))));

    // The label is three quarters of the height, with its centre 65% of the way down: 40 high
    // gives a label of 30 starting at 26 - 15 = 11.
    const int captionHeight = static_cast<int> (0.75 * h);
    caption.setBounds (static_cast<int> (0.01 * w), static_cast<int> (0.65 * h) - captionHeight / 2,
                       static_cast<int> (0.99 * w), captionHeight);
}

void QVJuce_ImageBPMDisplay::paint (juce::Graphics& g)
{
    g.setColour (colours[backgroundColour]);
    // Filled first, so that a plain background remains when there is no valid picture.
    g.fillRect (getLocalBounds());
    if (backgroundPicture.isValid())
        PicturesAtDrawnSize::draw (g, backgroundPicture, getLocalBounds().toFloat());
}
