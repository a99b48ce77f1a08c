/*
 * Turns vertical mouse movement into a rotary value and draws the knob, its rings, cap and
 * highlight glow. A press opens the gesture and stores the value, position and modifiers; drags
 * work from that stored start, and the release closes the gesture. Learn mode takes the press for
 * itself and opens no gesture. The drawing helpers build on normalisedValue and one angle mapping,
 * so rings and flutes turn together. Paths from buildRings go to strokeRings, which picks colours
 * from the same two ring amounts.
 */
#include "widgets/QVJuce_Knob.h"

#include <cmath>

namespace
{
constexpr float radians (float value) noexcept
{
    return value * juce::MathConstants<float>::pi / 180.0f;
}
} // namespace

QVJuce_Knob::QVJuce_Knob() = default;

// Writes the fields directly, without setters or a repaint. It overwrites the value, ring amounts
// and colours, so a knob's own settings have to come after this call.
void QVJuce_Knob::applyProductDefaults()
{
    outlineWidth = 5;
    cornerSize = 0;
    dashedOutline = false;
    alertHighlight = false;
    colours[alertColour] = juce::Colour::fromFloatRGBA (1.0f, 0.0f, 0.0f, 1.0f);
    value = 0.5f;
    ringColour = juce::Colour::fromFloatRGBA (0.9254902f, 0.93933463f, 0.078431375f, 1.0f);
    secondRingColour = juce::Colour::fromFloatRGBA (0.0f, 0.7f, 1.0f, 1.0f);
    overlapRingColour = juce::Colour::fromFloatRGBA (0.0f, 1.0f, 0.3f, 0.85f);
    showRing = showSecondRing = showRings = showCap = true;
    ringAmount = secondRingAmount = 0.0f;
    shadeColour = juce::Colour (0x00000000);
    fineMode = false;
    pointerHalfAngle = 14.0f;
}

//==============================================================================
void QVJuce_Knob::mouseDown (const juce::MouseEvent& event)
{
    if (disabled)
        return;

    if (midiLearnMode)
    {
        // The attachments take a press in learn mode as the choice of the learn target.
        handleAsyncUpdate();
        return;
    }

    beginParameterGesture();

    // The handlers run inside this call and may delete the knob, so the checker is asked before
    // any member is touched again. The drag start is stored afterwards and so includes a value
    // changed by a handler.
    juce::Component::BailOutChecker checker (this);
    handleAsyncUpdate();
    if (checker.shouldBailOut())
        return;

    dragStartValue = value;
    mouseDownPosition = event.position;
    mouseDownModifiers = event.mods.getRawFlags();

    fineMode = event.mods.isShiftDown();
    if (centreFineMode)
    {
        // Fine mode also starts within 18 % of the width from the middle: on a 100 pixel knob, a
        // press up to 18 pixels from (50, 50).
        const auto centre =
            juce::Point<float> (static_cast<float> (getWidth() / 2), static_cast<float> (getHeight() / 2));
        if (event.position.getDistanceFrom (centre) <= 0.18f * static_cast<float> (getWidth()))
            fineMode = true;
    }
}

void QVJuce_Knob::mouseDrag (const juce::MouseEvent& event)
{
    if (disabled)
        return;

    lastDragPosition = event.position;
    // Moving up raises the value, since y grows downwards. With a maximum of 1, 73.5 pixels up add
    // 0.5, or 0.1 in fine mode with the default factor of 0.2. The distance is taken from the
    // press, not from the last event, so small moves add up even when each result is cut to a
    // whole number.
    const auto delta = static_cast<float> ((static_cast<double> (mouseDownPosition.y) - event.position.y) /
                                           pixelsForFullRange * maximum);

    float newValue;
    if (fineMode)
    {
        newValue = dragStartValue + delta * fineFactor;
    }
    else if (midiLearnMode)
    {
        // Outside fine mode, a drag in learn mode feeds the current value back in, so the pointer
        // does not move the knob.
        dragStartValue = normalisedValue;
        newValue = value;
    }
    else
    {
        newValue = dragStartValue + delta;
    }

    newValue = juce::jlimit (minimum, maximum, newValue);

    // The modifiers are those of the press, so pressing or letting go of Ctrl during a drag does
    // not switch stepping on or off.
    const juce::ModifierKeys pressModifiers (mouseDownModifiers);
    const bool stepWithModifiers =
        stepDragWithModifiers && (pressModifiers.isRightButtonDown() || pressModifiers.isCtrlDown());
    // Cuts towards zero after the clamp: 2.9 becomes 2, so a top step of 3 is reached only when
    // the drag gets to 3 in full.
    if (stepWithModifiers || !continuous)
        newValue = std::trunc (newValue);

    setValue (newValue);
    handleAsyncUpdate();
}

void QVJuce_Knob::mouseUp (const juce::MouseEvent&)
{
    // A gesture opened before the knob was disabled or switched to learn mode still ends here.
    if (midiLearnMode || disabled)
    {
        endParameterGesture();
        return;
    }

    fineMode = false;
    endParameterGesture();
}

//==============================================================================
void QVJuce_Knob::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto border = static_cast<float> (borderWidth), outline = static_cast<float> (outlineWidth);

    if (borderWidth > 0)
    {
        juce::Path shadowShape;
        shadowShape.addEllipse (border, border, width - 2.0f * border, height - 2.0f * border);
        juce::DropShadow (juce::Colour (shadowColour), borderWidth, {}).drawForPath (g, shadowShape);
    }

    // The outline is stroked along the edge of this ellipse, half on each side. With a border of 2
    // and an outline of 4 the body starts at 6 and the stroke covers 4 to 8, just clear of the
    // border.
    const auto body =
        juce::Rectangle<float> (border + outline, border + outline, width - 2.0f * border - 2.0f * outline,
                                height - 2.0f * border - 2.0f * outline);
    g.setColour (colours[backgroundColour]);
    g.fillEllipse (body);
    g.setColour (colours[outlineColour]);
    g.drawEllipse (body, outline);

    // The plain look points by the value and assumes a square knob.
    const float angle = startAngle + sweepAngle * value;
    // With the default start and sweep, value 0 gives 135 degrees, which is the lower left as y
    // grows downwards; 0.5 gives 270, straight up, and 1 the lower right.
    const float half = height / 2.0f;
    g.setColour (colours[foregroundColour]);
    g.drawLine (half, half, half + std::cos (angle) * (half - border), half + std::sin (angle) * (half - border),
                outline);

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}

void QVJuce_Knob::paintMidiLearnOverlay (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    // The half width is cut to a whole number before the insets come off, and again after them.
    // Width 60, border 2, pointer length 4.5 and ring inset 3 give 28, then 23, then 20. If
    // nothing is left, the disc is skipped but the text is still drawn.
    const int radius =
        static_cast<int> (static_cast<int> ((width - 2 * borderWidth) * 0.5f) - extraInset - pointerLength) - ringInset;

    if (radius > 0)
    {
        g.setColour (juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.5f));
        g.fillEllipse (static_cast<float> (width / 2 - radius), static_cast<float> (height / 2 - radius), 2.0f * radius,
                       2.0f * radius);
    }

    g.setColour (midiLearnTextColour());
    g.setFont (captionFont (static_cast<float> (width) * 0.25f));
    const auto box = juce::Rectangle<int> (static_cast<int> (static_cast<float> (width / 2) - 0.2f * width),
                                           static_cast<int> (static_cast<float> (height / 2) - 0.1f * height),
                                           static_cast<int> (0.4f * width), static_cast<int> (0.2f * height));
    g.drawText (midiLearnText(), box, juce::Justification::centred, true);
}

//==============================================================================
void QVJuce_Knob::setRingAmount (float amount)
{
    // An unchanged amount costs no repaint, which matters when a linked source sends the same
    // length repeatedly.
    if (ringAmount == amount)
        return;
    ringAmount = amount;
    repaint();
}

void QVJuce_Knob::setSecondRingAmount (float amount)
{
    if (secondRingAmount == amount)
        return;
    secondRingAmount = amount;
    repaint();
}

void QVJuce_Knob::setShowRings (bool show)
{
    showRings = show;
    repaint();
}

void QVJuce_Knob::setShowRing (bool show)
{
    showRing = show;
    repaint();
}

void QVJuce_Knob::setShowSecondRing (bool show)
{
    showSecondRing = show;
    repaint();
}

void QVJuce_Knob::setShowCap (bool show)
{
    showCap = show;
    repaint();
}

void QVJuce_Knob::setShadeColour (juce::Colour colour)
{
    shadeColour = colour;
    repaint();
}

//==============================================================================
juce::Point<float> QVJuce_Knob::pointOnCircle (float radius, float angle) const
{
    // Sine goes to x and cosine is subtracted from y, so angle 0 is the top and a quarter turn is
    // the right-hand side.
    return {centreX() + radius * std::sin (angle), centreY() - radius * std::cos (angle)};
}

float QVJuce_Knob::angleForPosition (float position) const
{
    // startAngle counts from 3 o'clock, so 90 degrees are added to count from 12. The defaults
    // give 225 degrees at position 0, 360 (the top) at 0.5 and 495 (the lower right) at 1. The
    // position is not clamped here; buildRings does that for its ring ends.
    const float startDegrees = startAngle / juce::MathConstants<float>::pi * 180.0f + 90.0f;
    const float sweepDegrees = sweepAngle / juce::MathConstants<float>::pi * 180.0f;
    return radians (startDegrees + sweepDegrees * position);
}

void QVJuce_Knob::buildFlutePath (juce::Path& path) const
{
    const auto width = static_cast<float> (getWidth());
    const float fluteCircle = 0.43f * width;
    const float notch = 0.13f * fluteCircle;
    const float radius = fluteCircle - static_cast<float> (extraInset) - edgeMargin - pointerLength - notch / 3.0f;

    path.clear();
    for (int k = 0; k < 12; ++k)
    {
        const float middle = radians (15.0f + 30.0f * static_cast<float> (k));
        // Notch centres run from the bottom towards the right in 30 degree steps, and each ellipse
        // turns back by the same step, so its half arc bulges towards the knob's centre. Only the
        // first arc starts a sub-path; the others are joined to it by straight lines, which makes
        // one closed outline.
        path.addCentredArc (centreX() + radius * std::sin (middle), centreY() + radius * std::cos (middle),
                            0.3f * notch, 0.5f * notch, radians (75.0f - 30.0f * static_cast<float> (k)),
                            juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, k == 0);
    }
    path.closeSubPath();

    path.applyTransform (
        juce::AffineTransform::rotation (radians (270.0f * normalisedValue + 45.0f), centreX(), centreY()));
}

void QVJuce_Knob::buildRings (juce::Path& firstRing, juce::Path& secondRing, bool skipZeroAmounts) const
{
    firstRing.clear();
    secondRing.clear();

    const float radius = static_cast<float> (getHeight()) / 2.0f - static_cast<float> (ringInset);
    const float from = angleForPosition (normalisedValue);

    const auto addRing = [&] (juce::Path& ring, float amount)
    {
        if (skipZeroAmounts && amount == 0.0f)
            return;
        // The arc starts at the knob's position and stops at the end of the travel: position 0.8
        // with amount 0.5 ends at 1.0, not 1.3. A negative amount runs anticlockwise, so 0.8 with
        // -0.3 ends at 0.5.
        const float to = angleForPosition (juce::jlimit (0.0f, 1.0f, normalisedValue + amount));
        ring.addCentredArc (centreX(), centreY(), radius, radius, 0.0f, from, to, true);
    };

    // Both paths were cleared above, so a hidden ring leaves an empty path and strokeRings draws
    // nothing for it.
    if (showRing && showRings)
        addRing (firstRing, ringAmount);
    if (showSecondRing && showRings)
        addRing (secondRing, secondRingAmount);
}

void QVJuce_Knob::strokeRings (juce::Graphics& g, const juce::Path& firstRing, const juce::Path& secondRing) const
{
    const juce::PathStrokeType stroke (static_cast<float> (ringThickness), juce::PathStrokeType::mitered,
                                       juce::PathStrokeType::butt);
    // Both rings start at the same position, so they can overlap only when their amounts have the
    // same sign. A zero amount counts as no overlap.
    const bool sameWay =
        (ringAmount > 0.0f && secondRingAmount > 0.0f) || (ringAmount < 0.0f && secondRingAmount < 0.0f);

    if (sameWay)
    {
        // The shorter ring has to be stroked last or the longer would cover it. Amounts 0.5 and
        // 0.2 show the overlap colour up to 0.2 and the first ring's colour from there to 0.5.
        if (std::abs (ringAmount) > std::abs (secondRingAmount))
        {
            g.setColour (ringColour);
            g.strokePath (firstRing, stroke);
            g.setColour (overlapRingColour);
            g.strokePath (secondRing, stroke);
        }
        else
        {
            g.setColour (secondRingColour);
            g.strokePath (secondRing, stroke);
            g.setColour (overlapRingColour);
            g.strokePath (firstRing, stroke);
        }
        return;
    }

    g.setColour (ringColour);
    g.strokePath (firstRing, stroke);
    g.setColour (secondRingColour);
    g.strokePath (secondRing, stroke);
}

void QVJuce_Knob::paintCap (juce::Graphics& g, juce::Colour capColour)
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    // At width 100 with no margin or pointer the radii are 38, 37 and 36.5. Each disc is painted
    // over the one before, leaving thin bands visible at the edge, so the order matters.
    const float outer = static_cast<float> (0.38 * width) - edgeMargin - pointerLength;
    const float rim = outer - 0.01f * width;
    const float inner = rim - 0.005f * width;
    const float cx = centreX(), cy = centreY();

    const auto disc = [cx, cy] (float radius)
    { return juce::Rectangle<float> (cx - radius, cy - radius, 2 * radius, 2 * radius); };

    g.setColour (capColour);
    g.fillEllipse (disc (outer));
    g.setColour (juce::Colour (0xFF808080).withAlpha (static_cast<juce::uint8> (0x4C)));
    g.fillEllipse (disc (rim));
    g.setGradientFill (juce::ColourGradient (capColour, cx, 0.2f * height, juce::Colours::black, cx, height, false));
    g.fillEllipse (disc (inner));

    // Keeps the cap radius of the latest paint, which is why this method is not const.
    capRadius = outer;
}

void QVJuce_Knob::paintHighlightGlow (juce::Graphics& g) const
{
    if (disabled)
        return;

    juce::Colour glow;
    // Only one glow shows at a time: alert comes before group, and group before offset.
    if (alertHighlight)
        glow = colours[alertColour];
    else if (groupHighlight)
        glow = colours[groupColour];
    else if (offsetHighlight)
        glow = colours[offsetColour];
    else
        return;

    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    g.setGradientFill (
        juce::ColourGradient (glow, centreX(), centreY(), juce::Colour (0x99000000), centreX(), 0.65f * height, true));
    // On a 90 pixel square knob this is a 30 pixel circle in the middle. The size is held at zero
    // or more, because a knob much wider than tall would give a negative height.
    g.fillEllipse (width / 3.0f, width / 3.0f, std::max (0.0f, width / 3.0f),
                   std::max (0.0f, height - 2.0f * width / 3.0f));
}
