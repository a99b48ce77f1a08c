/*
 * Turns a press and release into one change of a stepped value, and paints the face for that
 * value. The press sets a flag and, if a parameter is attached, opens a gesture; the release
 * clears the flag, sets the value, runs the callback, then tells the listeners, and closes the
 * gesture last so that the change falls inside it. The setters store a field and ask for a
 * repaint, and painting reads those fields. The diagonal buttons keep this press and replace the
 * drawing or the release.
 */
#include "widgets/QVJuce_Button.h"

#include "widgets/ActionMessages.h"
#include "widgets/Palette.h"

//==============================================================================
void QVJuce_Button::mouseDown (const juce::MouseEvent&)
{
    if (disabled || midiLearnMode)
        return;

    pressed = true;
    if (parameterAttachment != nullptr)
        beginParameterGesture();
    repaint();
}

void QVJuce_Button::abandonPress()
{
    // Closed before the flag is tested, because setPressedForDrawing (false) may have cleared the
    // flag while the gesture was still open.
    endParameterGesture();
    if (pressed)
    {
        pressed = false;
        repaint();
    }
}

void QVJuce_Button::mouseUp (const juce::MouseEvent&)
{
    // The state may have changed while the button was held, so a release can arrive here after a
    // normal press.
    if (disabled || midiLearnMode)
    {
        abandonPress();
        return;
    }

    pressed = false;
    // Exactly 1 goes to 0 and everything else to 1, so a value of 0.4 switches on.
    setValue (value == 1.0f ? 0.0f : 1.0f);

    // The callback and the listeners may delete this button. The checker notices that, and it is
    // asked after each of the two calls before a member is touched again.
    juce::Component::BailOutChecker checker (this);
    if (onClick)
        onClick (value);
    if (checker.shouldBailOut())
        return;

    handleAsyncUpdate();
    if (checker.shouldBailOut())
        return;

    endParameterGesture();
    repaint();
}

void QVJuce_Button::stepValue()
{
    // With a range of 0 to 3, 2 becomes 3 and 3 returns to 0. The comparison is exact, so the wrap
    // happens when a step lands on the maximum itself.
    setValue (getValue() != maximum ? value + 1.0f : minimum);
}

bool QVJuce_Button::looksOn() const noexcept
{
    return showsValue ? value == maximum : pressed;
}

void QVJuce_Button::setOnColour (juce::Colour colour)
{
    onColour = colour;
    repaint();
}

void QVJuce_Button::setLitColour (juce::Colour colour)
{
    litColour = colour;
    repaint();
}

void QVJuce_Button::setShowsPressedState()
{
    showsValue = false;
    repaint();
}

void QVJuce_Button::setPressedForDrawing (bool isDown)
{
    pressed = isDown;
    repaint();
}

void QVJuce_Button::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto border = static_cast<float> (borderWidth), outline = static_cast<float> (outlineWidth);
    // The halving is in whole pixels. At width 40 and border 5 the face starts at 2 and is 35
    // wide, leaving 3 pixels on the right.
    const auto halfBorder = static_cast<float> (borderWidth / 2);

    const auto area = juce::Rectangle<float> (halfBorder, halfBorder, width - border, height - border);
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // Drawn first so that the face covers its middle. A pressed button loses the shadow and looks
    // pushed in; the width test is there because a DropShadow needs a positive radius.
    if (!pressed && borderWidth > 0)
        juce::DropShadow (juce::Colour (shadowColour), borderWidth, {}).drawForRectangle (g, area.toNearestInt());

    g.setColour (colours[backgroundColour]);
    g.fillRect (area);

    // The inner face leaves a rim of background as its frame: at width 40, border 4 and outline 2,
    // the background spans 2 to 38 and this rectangle 4 to 36.
    g.setColour (getValue() == maximum ? onColour : colours[foregroundColour]);
    g.fillRoundedRectangle (halfBorder + outline, halfBorder + outline, width - border - 2.0f * outline,
                            height - border - 2.0f * outline, static_cast<float> (cornerSize));

    if (showText && text.isNotEmpty())
    {
        g.setColour (colours[textColour]);
        g.setFont (font);
        g.drawText (text,
                    juce::Rectangle<float> (width / 2.0f - 0.4f * width, 0.5f * height - 0.2f * height, 0.8f * width,
                                            0.4f * height),
                    juce::Justification::centred, true);
    }

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}

//==============================================================================
QVJuce_DiagonalButton::QVJuce_DiagonalButton()
{
    colours[backgroundColour] = Palette::keyFace;
    onColour = Palette::litKey;
    colours[outlineColour] = juce::Colour (0xFF000000);
    colours[foregroundColour] = Palette::keyMark;
}

void QVJuce_DiagonalButton::setMirrored (bool shouldMirror)
{
    mirrored = shouldMirror;
    repaint();
}

void QVJuce_DiagonalButton::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto b = static_cast<float> (borderWidth), m = static_cast<float> (outlineWidth);

    // Both forms share the diagonal from top right to bottom left. In square bounds a larger inset
    // shortens that edge but keeps it on the same line, so the rim between the two triangles shows
    // along the straight sides only.
    const auto triangle = [&] (float inset)
    {
        juce::Path shape;
        if (!mirrored)
            shape.addTriangle (width - inset, inset, inset, height - inset, inset, inset);
        else
            shape.addTriangle (inset, height - inset, width - inset, inset, width - inset, height - inset);
        return shape;
    };

    const auto outer = triangle (b);
    // Truncation makes this 0 below a height of 13, and then no shadow is drawn. The border width
    // only switches the shadow on or off here.
    const int shadowRadius = static_cast<int> (0.08f * height);
    if (!pressed && borderWidth > 0 && shadowRadius > 0)
        juce::DropShadow (juce::Colour (shadowColour), shadowRadius, {}).drawForPath (g, outer);

    g.setColour (colours[backgroundColour]);
    g.fillPath (outer);

    g.setColour (value == maximum ? onColour : colours[foregroundColour]);
    g.fillPath (triangle (b + m));
}

//==============================================================================
void QVJuce_VORDA_KvoFlipDiagonalButton::mouseUp (const juce::MouseEvent&)
{
    // Learn mode skips the step only: the gesture is still closed and the message still goes out,
    // carrying the unchanged value.
    if (!midiLearnMode)
    {
        pressed = false;
        stepValue();
    }

    // The press may have opened a gesture on a bound parameter; the release closes it.
    endParameterGesture();
    sendActionMessage (ActionMessages::compose (ActionMessages::flipModule, getValue()));
    repaint();
}
