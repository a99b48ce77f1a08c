/*
 * Draws the rotary knobs in layers, with angles, flutes, rings and glow supplied by the base knob.
 * Every size is a fraction of the width, worked out at each paint for the small and amp knobs and
 * at each resize for the plain large knob, which caches it in a shared geometry record. The amp
 * knob reuses the large knob's disc, inner parts and pointer and differs in its shadow, rings and
 * glow. A small knob can also drive the ring amounts of up to two linked knobs.
 */
#include "widgets/QVJuce_VORDA_Knobs.h"

#include "widgets/Palette.h"

#include <cmath>

namespace
{
constexpr float degrees (float value) noexcept
{
    return value * juce::MathConstants<float>::pi / 180.0f;
}

juce::Rectangle<float> disc (float cx, float cy, float radius)
{
    return {cx - radius, cy - radius, 2.0f * radius, 2.0f * radius};
}

const juce::Colour lightGrey (0xFFD3D3D3);
} // namespace

//==============================================================================
QVJuce_VORDA_SmallKnob::QVJuce_VORDA_SmallKnob() : knobColour (Palette::knob)
{
    // The shared defaults go first, so that the settings below stand whatever those defaults
    // contain.
    applyProductDefaults();
    borderWidth = 1;
    colours[backgroundColour] = Palette::panel;
    // JUCE then sets no clip region for this component, so paint has to stay inside the bounds
    // itself; anything beyond them would land on neighbouring components.
    setPaintingIsUnclipped (true);
}

// A disabled knob ignores the change entirely, and its linked knob is left alone too. The base
// class must store the position before the link is updated, because updateLinkedKnob reads the
// value back through getValue.
void QVJuce_VORDA_SmallKnob::setNormalisedValue (float newPosition)
{
    if (disabled)
        return;

    QVJuce_Knob::setNormalisedValue (newPosition);

    if (linkedKnob != nullptr)
        updateLinkedKnob();
}

// Unlike the second link, this one does not check for a disabled knob: called directly, it still
// passes the current value on.
void QVJuce_VORDA_SmallKnob::updateLinkedKnob()
{
    if (linkedKnob != nullptr)
        linkedKnob->setRingAmount (getValue());
}

// setNormalisedValue does not call this, so the second ring follows a change of value only when
// this is called separately.
void QVJuce_VORDA_SmallKnob::updateSecondLinkedKnob()
{
    if (disabled || secondLinkedKnob == nullptr)
        return;

    secondLinkedKnob->setSecondRingAmount (getValue());
}

void QVJuce_VORDA_SmallKnob::setArrowDecoration()
{
    showArrows = true;
    repaint();
}

void QVJuce_VORDA_SmallKnob::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    // A knob 60 wide gets a margin of 3, a pointer 8.4 long, and, after truncation, a ring inset
    // of 22 and a ring thickness of 2. The radii below depend on these fields, so they have to be
    // set first.
    extraInset = 0;
    edgeMargin = 0.05f * width;
    pointerLength = 0.14f * width;
    ringInset = static_cast<int> (0.38f * width);
    ringThickness = static_cast<int> (0.04f * width);
    pointerHalfAngle = 14.0f;

    if (getWidth() == 0 || getHeight() == 0)
        return;

    const float cx = centreX(), cy = centreY();
    const float position = normalisedValue;
    const float pointerAngle = angleForPosition (position);

    // Body.
    const float bodyRadius = static_cast<float> (0.38 * width) - static_cast<float> (extraInset) - pointerLength;
    juce::Path body;
    body.addEllipse (disc (cx, cy, bodyRadius));
    // A border width of 0 switches off the shadows of both the body and the pointer.
    if (borderWidth > 0)
        juce::DropShadow (juce::Colour (shadowColour), static_cast<int> (0.05f * height), {0, 2}).drawForPath (g, body);
    g.setColour (juce::Colours::black);
    g.fillPath (body);

    // Pointer, darkened towards both ends of the travel by the shade colour.
    const float pointerBase =
        static_cast<float> (0.43 * width) - static_cast<float> (extraInset) - edgeMargin - pointerLength;
    juce::Path pointer;
    // At a width of 60 the base radius is 25.8 - 3 - 8.4 = 14.4, equal to the body radius, so the
    // pointer stands on the edge of the body and its tip reaches 22.8.
    pointer.startNewSubPath (pointOnCircle (pointerBase, pointerAngle - degrees (pointerHalfAngle)));
    pointer.lineTo (pointOnCircle (pointerBase + pointerLength, pointerAngle));
    pointer.lineTo (pointOnCircle (pointerBase, pointerAngle + degrees (pointerHalfAngle)));
    pointer.closeSubPath();
    if (borderWidth > 0)
        juce::DropShadow (juce::Colour (shadowColour), borderWidth, {0, 2}).drawForPath (g, pointer);
    g.setColour (juce::Colour (0xFF555555).withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillPath (pointer);
    // Runs from 1 at the start of the travel through 0 in the middle to -1 at the end. Squaring it
    // makes both halves alike: position 0.75 gives -0.5 and an alpha of 64, the middle 0 and
    // either end 255.
    const float distanceFromMiddle = 1.0f - 2.0f * position;
    const int shadeAlpha = juce::jlimit (0, 255, juce::roundToInt (255.0f * distanceFromMiddle * distanceFromMiddle));
    g.setColour (shadeColour.withAlpha (static_cast<juce::uint8> (shadeAlpha)));
    g.fillPath (pointer);
    g.setColour (knobColour);
    g.strokePath (pointer, juce::PathStrokeType (0.02f * width));

    // Flutes.
    buildFlutePath (flutePath);
    // Bright at the top and dark from 65 percent of the height downwards, as if lit from above.
    g.setGradientFill (juce::ColourGradient (lightGrey.withBrightness (0.95f), cx, 0.0f,
                                             lightGrey.withBrightness (0.25f), cx, 0.65f * height, false));
    g.strokePath (flutePath, juce::PathStrokeType (0.02f * width));

    if (showCap)
        paintCap (g, knobColour);

    paintHighlightGlow (g);

    buildRings (ringPath, secondRingPath, false);
    strokeRings (g, ringPath, secondRingPath);

    if (showArrows)
        paintArrows (g, bodyRadius);

    // Painted last so that the overlay covers every other layer.
    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}

void QVJuce_VORDA_SmallKnob::paintArrows (juce::Graphics& g, float bodyRadius) const
{
    const auto width = static_cast<float> (getWidth());
    const float thickness = 0.01f * width;
    // 0.39 of the width in all, just outside the pointer's tip at 0.38.
    const float radius = 0.15f * width + bodyRadius;
    const float cx = centreX(), cy = centreY();

    g.setColour (juce::Colours::black);

    // Draws one arc, then an arrow from the arc's end to a tip ten degrees further on. JUCE
    // measures arc angles clockwise from the top and adds the rotation to them.
    const auto arrowArc = [&] (float rotation, float from, float to, float headAngle)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, rotation, degrees (from), degrees (to), true);
        g.strokePath (arc, juce::PathStrokeType (thickness));

        juce::Path head;
        // With y pointing down, plus cosine measures this angle from the bottom, anticlockwise:
        // headAngle 50 is 130 degrees clockwise from the top.
        const auto tip = juce::Point<float> (cx + radius * std::sin (degrees (headAngle)),
                                             cy + radius * std::cos (degrees (headAngle)));
        head.addArrow ({arc.getCurrentPosition(), tip}, thickness, 0.05f * width, 0.1f * width);
        g.fillPath (head);
    };

    // Runs clockwise from 40 to 120 degrees with its tip at 130. The second call mirrors it on the
    // left, from -40 to -120 with its tip at -130, so a change to one needs the matching change to
    // the other.
    arrowArc (-juce::MathConstants<float>::halfPi, 130.0f, 210.0f, 50.0f);
    arrowArc (degrees (-140.0f), 100.0f, 20.0f, 310.0f);
}

//==============================================================================
QVJuce_VORDA_LargeKnob::QVJuce_VORDA_LargeKnob()
{
    applyProductDefaults();
    borderWidth = 2;
    colours[backgroundColour] = Palette::knob;
}

// Fills the cached geometry that the painting methods read. The inset and pointer length must be
// assigned before the radii, which subtract them.
void QVJuce_VORDA_LargeKnob::layOut()
{
    const double width = getWidth(), height = getHeight();
    edgeMargin = static_cast<float> (0.05 * width);
    extraInset = 0;
    ringInset = static_cast<int> (0.2 * width);
    ringThickness = static_cast<int> (0.08 * width);
    pointerLength = static_cast<float> (0.14 * width);
    pointerHalfAngle = 14.0f;

    geometry.width = static_cast<float> (width);
    geometry.height = static_cast<float> (height);
    geometry.centreX = static_cast<float> (0.5 * width);
    geometry.centreY = static_cast<float> (0.5 * height);
    geometry.outerRadius = static_cast<float> (0.4 * width);
    geometry.innerRadius = geometry.outerRadius - static_cast<float> (extraInset) - pointerLength;
    // At a width of 200 this is 90 - 10 - 28 = 52, the same as the inner radius, so the pointer
    // spans the ring between the inner disc and the outer edge at 80.
    geometry.pointerRadius =
        static_cast<float> (0.45 * width) - static_cast<float> (extraInset) - edgeMargin - pointerLength;
    geometry.capOuter = static_cast<float> (0.19 * width);
    geometry.capRim = static_cast<float> (0.18 * width);
    geometry.capInner = static_cast<float> (0.175 * width);
}

void QVJuce_VORDA_LargeKnob::resized()
{
    layOut();
}

void QVJuce_VORDA_LargeKnob::paintOuterDisc (juce::Graphics& g, int shadowRadius) const
{
    const float cx = geometry.centreX, height = geometry.height;
    juce::Path outer;
    outer.addEllipse (disc (cx, geometry.centreY, geometry.outerRadius));
    if (shadowRadius > 0)
        juce::DropShadow (juce::Colour (shadowColour), shadowRadius, {0, 2}).drawForPath (g, outer);

    // A radial gradient centred near the top edge: at a height of 200 its centre is at y 2 and it
    // reaches full darkness 70 pixels away, which puts the highlight on the upper rim.
    g.setGradientFill (juce::ColourGradient (
        lightGrey, cx, 0.01f * height, colours[backgroundColour].withBrightness (0.1f), cx, 0.36f * height, true));
    g.fillPath (outer);
}

void QVJuce_VORDA_LargeKnob::paintInnerParts (juce::Graphics& g)
{
    const float cx = geometry.centreX, cy = geometry.centreY;

    g.setColour (colours[backgroundColour].withBrightness (0.1f));
    g.fillEllipse (disc (cx, cy, geometry.innerRadius));

    buildFlutePath (flutePath);
    g.setGradientFill (juce::ColourGradient (lightGrey.withBrightness (0.7f), cx, 0.0f,
                                             lightGrey.withBrightness (0.15f), cx, 0.65f * geometry.height, false));
    g.strokePath (flutePath, juce::PathStrokeType (0.02f * geometry.width));

    if (showCap)
        paintCap (g, capColour);
}

void QVJuce_VORDA_LargeKnob::paintPointer (juce::Graphics& g) const
{
    const float angle = angleForPosition (normalisedValue);
    const float halfAngle = degrees (pointerHalfAngle);
    const float base = geometry.pointerRadius;

    // The base dips towards the tip in the middle.
    juce::Path pointer;
    // All three base points have the same radius. At 52, a straight base between the corners would
    // pass the middle at about 50.5, so the extra point pushes it outwards by about 1.5.
    pointer.startNewSubPath (pointOnCircle (base, angle));
    pointer.lineTo (pointOnCircle (base, angle - halfAngle));
    pointer.lineTo (pointOnCircle (base + pointerLength, angle));
    pointer.lineTo (pointOnCircle (base, angle + halfAngle));
    pointer.closeSubPath();

    g.setColour (juce::Colour (0xB2FFFFFF));
    g.fillPath (pointer);
}

void QVJuce_VORDA_LargeKnob::paint (juce::Graphics& g)
{
    if (getWidth() == 0 || getHeight() == 0)
        return;

    // The border width serves as the shadow radius here, so this shadow does not grow with the
    // knob.
    paintOuterDisc (g, borderWidth);
    paintInnerParts (g);

    // Only rings with a length; nothing at all when both are 0.
    buildRings (ringPath, secondRingPath, true);
    if (ringAmount != 0.0f || secondRingAmount != 0.0f)
        strokeRings (g, ringPath, secondRingPath);

    // The pointer goes over the rings, and the glow over both.
    paintPointer (g);
    paintHighlightGlow (g);

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}

//==============================================================================
void QVJuce_VORDA_LargeAmpKnob::paint (juce::Graphics& g)
{
    // Repeated at each paint, so the drawing never depends on what the last resize left in the
    // geometry.
    layOut();

    if (getWidth() == 0 || getHeight() == 0)
        return;

    // This shadow scales with the knob: 3 for a height of 60, and none below 20, where the radius
    // truncates to 0.
    paintOuterDisc (g, static_cast<int> (0.05f * static_cast<float> (getHeight())));
    paintInnerParts (g);

    buildRings (ringPath, secondRingPath, false);
    strokeRings (g, ringPath, secondRingPath);

    paintPointer (g);

    // A silent module shows no Edit Mode glow.
    if (value != 0.0f)
        paintHighlightGlow (g);

    if (midiLearnMode)
        paintMidiLearnOverlay (g);
}
